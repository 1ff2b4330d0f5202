//===- VariableDeclarations.cpp - Declaring variables ---------------------===//
//
// Every variable a shader declares passes DeclareVariable: the identifier
// rules, redeclarations, the rules of its storage, its array sizes, and
// the symbol with its place in the program's interface list.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "glsl/frontend/support/ShaderStages.h"

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/IdentifierLookup.h"
#include "glsl/frontend/sema/SemanticSupport.h"
#include "glsl/frontend/sema/StructVariants.h"
#include "glsl/frontend/sema/SymbolNames.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"
#include "glsl/frontend/sema/UniformFootprint.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <cstring>
#include <string>

namespace pxc {

namespace {

uint32_t setEntryCount(const QualifiedType &Type) {
  uint32_t Count = 0;
  for (uint32_t I = 0; I < Type.layoutEntryCount; ++I)
    Count += Type.layoutEntries[I].set != 0;
  return Count;
}

// The layouts of a global declared again: as many set entries, the same
// ids and values where both set one; an entry only the new declaration
// sets is taken over.
bool sameLayouts(ParseContext *Context, const ScannerToken *Token, const char *Name,
                 QualifiedType &Old, const QualifiedType &New) {
  GLSLInfoLog *Log = Context->log;
  if (setEntryCount(Old) != setEntryCount(New)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentLayout, Name);
    return false;
  }
  for (uint32_t I = 0; I < New.layoutEntryCount; ++I) {
    const LayoutEntry &Entry = New.layoutEntries[I];
    if (!Entry.set)
      continue;
    LayoutEntry *Mine = I < Old.layoutEntryCount ? &Old.layoutEntries[I] : nullptr;
    if (!Mine || !Mine->set) {
      if (Mine)
        *Mine = Entry;
      continue;
    }
    if (Mine->layoutId != Entry.layoutId) {
      InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentLayout, Name);
      return false;
    }
    if (Mine->value != Entry.value) {
      const char *Layout = LayoutQualifierName(Entry.layoutId);
      InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentLayoutValue, Name,
                       Layout ? Layout : "");
      return false;
    }
  }
  return true;
}

// A global declared again in the same scope: on desktop from another
// shader of the program with the same qualifiers.
SymbolId redeclareInScope(ParseContext *Context, const ScannerToken *Token, const char *Name,
                          const QualifiedType &Type, SymbolId Id) {
  GLSLInfoLog *Log = Context->log;
  auto *Existing = static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Id));
  if (!Existing || Existing->kind != SK_Variable) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclaringName, Name);
    return 0;
  }
  if (Type.arrayDimensionCount)
    return CheckArrayRedeclaration(Context, Token, Name, Type, Existing, Id);
  if (ContextApi(Context) == 1) {
    InfoLogAddDiagAt(Log, Token, DiagId::Redefinition, Name);
    return 0;
  }
  int32_t Shader = Token ? int32_t(Token->unitIndex) : -1;
  DiagId Error;
  const QualifiedType &Old = Existing->type;
  if (Existing->declaringShader == Shader)
    Error = DiagId::RedeclareDifferentShaders;
  else if (!ContextAtGlobalScope(Context))
    Error = DiagId::RedeclareGlobalShared;
  else if (Old.typeSpecifier != Type.typeSpecifier || Old.structId != Type.structId)
    Error = DiagId::RedeclareDifferentType;
  else if (Old.parameterQualifier != Type.parameterQualifier)
    Error = DiagId::RedeclareDifferentInOut;
  else if (Old.auxiliaryQualifiers != Type.auxiliaryQualifiers)
    Error = DiagId::RedeclareDifferentModifier;
  else if (Old.precision != Type.precision)
    Error = DiagId::RedeclareDifferentPrecision;
  else if (Old.storageQualifier != Type.storageQualifier)
    Error = DiagId::RedeclareDifferentStorageQualifier;
  else if (!sameLayouts(Context, Token, Name, Existing->type, Type))
    return 0;
  else {
    Existing->declaringShader = Shader;
    return Id;
  }
  InfoLogAddDiagAt(Log, Token, Error, Name);
  return 0;
}

// Whether a uniform or buffer declaration belongs in the interface list:
// blocks and their members of a shared layout, atomic counters, and the
// uniforms that carry a binding, a location or a format.
bool listedUniform(QualifiedType &Type) {
  uint32_t Storage = Type.storageQualifier, T = Type.typeSpecifier;
  if (Storage != GSQ_Uniform && Storage != GSQ_Buffer)
    return false;
  auto Set = [&](uint32_t Id) {
    return FindEntryByKey(Id, Type.layoutEntryCount, Type.layoutEntries, true) != nullptr;
  };
  bool Block = (T == GTS_Struct && (Type.blockFlags & 1)) || Type.blockMember;
  if (Block) // shared, std140, and for buffers std430
    return Set(1) || Set(3) || (Storage == GSQ_Buffer && Set(4));
  if (Storage != GSQ_Uniform)
    return false;
  if (T == GTS_AtomicUint)
    return true;
  if (IsSamplerType(T))
    return Set(9) || Set(7);
  if (IsImageType(T))
    return Set(7) || (Type.layoutEntryCount && Type.layoutEntries[0].set);
  return Set(7);
}

// Unsized dimensions after the first (all of them where the language has
// no implicitly sized arrays) become 1.
void declSizeInnerDimensions(ParseContext *Context, const ScannerToken *Token,
                             QualifiedType &Type) {
  uint32_t From = ContextFeatureAvailable(Context, GLSLFeature::ImplicitlySizedArrays) ? 1 : 0;
  for (uint32_t D = From; D < Type.arrayDimensionCount; ++D)
    if (Type.arraySizes[D] < 0) {
      InfoLogAddDiagAt(Context->log, Token,
                       D ? DiagId::OnlyOutermostImplicit : DiagId::ArraySizeMustBeDeclared);
      Type.arraySizes[D] = 1;
    }
}

// A struct variable's struct becomes its variant for the variable's
// storage, interpolation and layout. A vertex output of a struct whose
// members fall into several interpolation classes gets a second variable,
// "<name>@vertex_out_var", unless the driver keeps such outputs whole.
bool instantiateForStorage(ParseContext *Context, ScannerToken *Name, const char *Text,
                           FullySpecifiedType *Record) {
  QualifiedType &Type = Record->type;
  SymbolId Variant = 0;
  uint32_t FlagWord = 0;
  if (!InstantiateStructForStorage(Context, Type.blockFlags & 1, Type.structId,
                                   Type.storageQualifier, Type.auxiliaryQualifiers,
                                   Type.layoutEntryCount, Type.layoutEntries, &Variant, &FlagWord))
    return false;
  if (Variant) {
    // The block bit stays: only the variant's flag word is added.
    Type.structId = Variant;
    Type.blockFlags = FlagWord | (Type.blockFlags & 1);
  }
  // A vertex output whose members fall into several interpolation and
  // precision classes gets a second variable; an interface block gets it
  // through a copy of the block with its struct members moved to outputs.
  GLSLCompilerState *State = Context->compilerData->state;
  auto *Definition =
      static_cast<StructDefinition *>(SymTabGetData(Context->programTable, Type.structId));
  if (State->keepVertexOutputsWhole || Type.storageQualifier != GSQ_VertexOut || !Definition ||
      !(Definition->flags & SF_MixedInterpolation))
    return true;
  QualifiedType Copy = Type; // the record may move when the table grows
  if (Type.blockFlags & 1) {
    SymbolId Block = 0;
    if (!DeclareSplitOutputBlock(Context, Type.structId, &Block))
      return !(Context->log && Context->log->internalErrors);
    Copy.structId = Block;
  }
  std::string Split = std::string(Text) + "@vertex_out_var";
  return DeclareVariable(Context, Name, Split.c_str(), Copy, 0) != 0 ||
         !(Context->log && Context->log->internalErrors);
}

} // namespace

bool CheckGeometryInputSize(ParseContext *Context, const ScannerToken *Token, const char *Name,
                            int32_t Size) {
  const GLSLCompilerData *Data = Context->compilerData;
  if (Data && Data->layout.geometryInputPrimitive) {
    if (uint32_t(Size) == Data->layout.geometryInputVertexCount)
      return true;
    InfoLogAddDiagAt(Context->log, Token, DiagId::GeometryInputSizeMismatch, Name);
    return false;
  }
  if (Context->geometryInputDeclaredSize && Context->geometryInputDeclaredSize != Size) {
    InfoLogAddDiagAt(Context->log, Token, DiagId::GeometryInputSizesDiffer, Name);
    return false;
  }
  Context->geometryInputDeclaredSize = Size;
  return true;
}

bool CheckTessControlOutputSize(ParseContext *Context, const ScannerToken *Token, const char *Name,
                                int32_t Size) {
  const GLSLCompilerData *Data = Context->compilerData;
  if (!Data)
    return true;
  if (Data->layout.tessControlVerticesDeclared &&
      uint32_t(Size) != Data->layout.tessControlVertices) {
    InfoLogAddDiagAt(Context->log, Token, DiagId::TessControlOutputMismatch, Name);
    return false;
  }
  // As for any output array of the stage, with or without the layout.
  int32_t PatchVertices = Data->builtInLimits[GLSL_LIMIT_MAX_PATCH_VERTICES];
  if (Size > PatchVertices) {
    InfoLogAddDiagAt(Context->log, Token, DiagId::TessControlOutputTooLarge, Name,
                     static_cast<int>(PatchVertices));
    return false;
  }
  return true;
}

uint32_t ForcedTypeClassPrecision(const GLSLCompilerData *Data, uint32_t Type) {
  if (!Data)
    return 0;
  uint32_t Base = TypeInfo(Type).baseType;
  int Word = IsSamplerType(Type)                       ? GLSL_DRIVER_FORCED_PRECISION_SAMPLER
             : IsImageType(Type)                       ? GLSL_DRIVER_FORCED_PRECISION_IMAGE
             : Base == GTS_Int || Base == GTS_Uint     ? GLSL_DRIVER_FORCED_PRECISION_INT
             : Base == GTS_Float || IsMatrixType(Type) ? GLSL_DRIVER_FORCED_PRECISION_FLOAT
                                                       : -1;
  return Word < 0 ? 0 : Data->driverWords[Word];
}

uint32_t ForcedPrecision(const GLSLCompilerData *Data, const QualifiedType &Type) {
  if (!Data)
    return 0;
  if (uint32_t Global = Data->driverWords[GLSL_DRIVER_FORCED_PRECISION])
    return Global;
  if (uint32_t ByType = ForcedTypeClassPrecision(Data, Type.typeSpecifier))
    return ByType;
  int Word = -1;
  switch (Type.storageQualifier) {
  case GSQ_VertexIn:
  case GSQ_FragmentIn:
  case GSQ_GeometryIn:
  case GSQ_TessCtrlIn:
  case GSQ_TessEvalIn:
  case GSQ_TessEvalConst:
  case GSQ_ComputeIn:
  case GSQ_SpecTemp:
    Word = GLSL_DRIVER_FORCED_PRECISION_INPUTS;
    break;
  case GSQ_VertexOut:
  case GSQ_FragmentOut:
  case GSQ_TessCtrlOut:
    Word = GLSL_DRIVER_FORCED_PRECISION_OUTPUTS;
    break;
  case GSQ_FragmentInOut:
    Word = GLSL_DRIVER_FORCED_PRECISION_FRAGMENT_INOUT;
    break;
  case GSQ_Uniform:
  case GSQ_SubroutineUniform:
    Word = GLSL_DRIVER_FORCED_PRECISION_UNIFORMS;
    break;
  case GSQ_Buffer:
    Word = GLSL_DRIVER_FORCED_PRECISION_BUFFERS;
    break;
  case GSQ_Shared:
    Word = GLSL_DRIVER_FORCED_PRECISION_SHARED;
    break;
  case GSQ_None:
    Word = GLSL_DRIVER_FORCED_PRECISION_NO_STORAGE;
    break;
  default:
    break;
  }
  return Word < 0 ? 0 : Data->driverWords[Word];
}

SymbolId CheckArrayRedeclaration(ParseContext *Context, const ScannerToken *Token, const char *Name,
                                 const QualifiedType &Type, FullySpecifiedType *Existing,
                                 SymbolId Id) {
  GLSLInfoLog *Log = Context->log;
  if (!Existing || Existing->kind != SK_Variable)
    return CountInternalError(Log);
  const QualifiedType &Old = Existing->type;
  if (!Old.arrayDimensionCount || Existing->arrayKind == AK_None) {
    InfoLogAddDiagAt(Log, Token, DiagId::NonArrayAsArray, Name);
    return 0;
  }
  bool SameShape = Old.arrayDimensionCount == Type.arrayDimensionCount &&
                   Old.typeSpecifier == Type.typeSpecifier;
  for (uint32_t D = 1; SameShape && D < Old.arrayDimensionCount; ++D)
    SameShape = Old.arraySizes[D] == Type.arraySizes[D];
  int32_t NewSize = Type.arraySizes[0];
  // A buffer block's run-time sized last member, or a uniform or buffer
  // block's member sized by its indices, that another shader of the
  // program declared alike: the shared block's member again. A size of
  // its own would part it from the block's.
  const bool InMemoryBlock = Old.blockMember && (Old.storageQualifier == GSQ_Uniform ||
                                                 Old.storageQualifier == GSQ_Buffer);
  if (Existing->arrayKind == AK_RuntimeSized ||
      (Existing->arrayKind == AK_Unsized && InMemoryBlock)) {
    int32_t Shader = Token ? int32_t(Token->unitIndex) : -1;
    if (SameShape && NewSize == -1 && ContextApi(Context) == 0 &&
        Existing->declaringShader != Shader)
      return Id;
    InfoLogAddDiagAt(Log, Token, DiagId::ArrayRedeclaredWithSize, Name);
    return 0;
  }
  if (Existing->arrayKind == AK_Unsized) {
    if (!SameShape) {
      InfoLogAddDiagAt(Log, Token, DiagId::ArrayRedeclaredDifferentType, Name);
      return 0;
    }
    // Constant indices grow the recorded size of an unsized array.
    int32_t Used =
        Existing->arraySize > Old.arraySizes[0] ? Existing->arraySize : Old.arraySizes[0];
    if (NewSize != -1 && NewSize < Used) {
      InfoLogAddDiagAt(Log, Token, DiagId::HigherIndexUsed, Name);
      return 0;
    }
    const bool DefaultUniform =
        Old.storageQualifier == GSQ_Uniform && !Old.blockMember && !(Old.blockFlags & 1);
    if (NewSize != -1 && DefaultUniform &&
        !CheckDefaultUniformFits(Context, Token, nullptr, Name, Old,
                                 UniformElementCount(Old, NewSize)))
      return 0;
    if (NewSize != -1) {
      Existing->type.arraySizes[0] = NewSize;
      Existing->arraySize = NewSize;
      Existing->arrayKind = AK_Sized;
    }
    return Id;
  }
  if (Existing->arrayKind == AK_Sized) {
    int32_t Shader = Token ? int32_t(Token->unitIndex) : -1;
    if (SameShape && (NewSize == -1 || NewSize == Old.arraySizes[0]) && ContextApi(Context) == 0 &&
        Existing->declaringShader != Shader)
      return Id;
    InfoLogAddDiagAt(Log, Token, DiagId::ArrayRedeclaredWithSize, Name);
    return 0;
  }
  return CountInternalError(Log);
}

SymbolId DeclareVariable(ParseContext *Context, const ScannerToken *Token, const char *Name,
                         const QualifiedType &Written, uint32_t UsageFlags, bool LastBufferMember) {
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  VariableFacts Facts;
  Facts.usageFlags = UsageFlags;
  Facts.lastBufferMember = LastBufferMember;
  return DeclareVariable(State, Context, Context->programTable, Token, Name, Written, Facts);
}

SymbolId DeclareVariable(GLSLCompilerState *State, ParseContext *Context, SymbolTable *Table,
                         const ScannerToken *Token, const char *Name, const QualifiedType &Written,
                         const VariableFacts &Facts) {
  GLSLInfoLog *Log = Context ? Context->log : StateInfoLog(State);
  GLSLCompilerData *Data = Context ? Context->compilerData : State ? State->owner : nullptr;
  if (!State || !Table || !Data || (!Context && !Facts.builtIn))
    return CountInternalError(Log);
  QualifiedType Type = Written;
  // 1. Identifier rules.
  if (IsRefusedUnderscoreName(State, Name)) {
    InfoLogAddDiagAt(Log, Token, DiagId::DoubleUnderscore, Name);
    return 0;
  }
  if (std::strlen(Name) > 1024) {
    InfoLogAddDiagAt(Log, Token, DiagId::IdentifierTooLong, Name);
    return 0;
  }
  // 2. Redeclarations.
  SymbolId Found = 0;
  if (Facts.builtIn) {
  } else if (SymTabLookupName(Table, Name, &Found, true, false))
    return redeclareInScope(Context, Token, Name, Type, Found);
  if (Table->parent && SymTabLookupName(Table->parent, Name, &Found, false, false)) {
    auto *BuiltIn = static_cast<FullySpecifiedType *>(SymTabGetData(Table, Found));
    if (BuiltIn && BuiltIn->kind == SK_Variable && BuiltIn->builtinId)
      return RedeclareBuiltIn(Context, Token, Name, Type, BuiltIn, Found);
  }
  if (!Facts.builtIn && !std::strncmp(Name, "gl_", 3)) {
    InfoLogAddDiagAt(Log, Token, DiagId::ReservedBuiltInName);
    return 0;
  }
  if (Context && !Facts.builtIn && IsDeclaredTypeNameInScope(Context, Name)) {
    InfoLogAddDiagAt(Log, Token, DiagId::Redefinition, Name);
    return 0;
  }
  // Functions share the name space of their scope with variables too.
  SymbolId Function = 0;
  if (Context && !Facts.builtIn && SymTabPrefixLookup(Table, Name, &Function, true, false, 0)) {
    auto *Record = static_cast<const uint32_t *>(SymTabGetData(Table, Function));
    if (Record && *Record == SK_Function) {
      InfoLogAddDiagAt(Log, Token, DiagId::RedeclaringName, Name);
      return 0;
    }
  }
  uint32_t Storage = Type.storageQualifier;
  // 3. Per-vertex arrays.
  if (IsPerVertexStorage(Storage) && !Type.arrayDimensionCount && !Facts.builtInId) {
    InfoLogAddDiagAt(Log, Token, DiagId::NeedsArray, StorageQualifierText(Storage));
    return 0;
  }
  // 5. Inputs and outputs.
  bool Interface = (Storage >= GSQ_PixelLocal && Storage <= GSQ_FragmentOut) ||
                   (Storage >= GSQ_GeometryIn && Storage <= GSQ_FragmentInOut);
  if (Interface && Context && !CheckInterfaceRules(Context, Token, Name, Type))
    return 0;
  // GLSL 4.20 section 4.1.7: atomic counters, like every opaque type, are
  // uniforms or function parameters.
  if (Type.typeSpecifier == GTS_AtomicUint && Storage != GSQ_Uniform &&
      Type.parameterQualifier == GPQ_None && !Facts.builtIn) {
    InfoLogAddDiagAt(Log, Token, DiagId::AtomicCountersMustBeUniform, "atomic_uint");
    return 0;
  }
  // GLSL 4.30 section 4.3: of the storage qualifiers, local variables take
  // only const.
  bool GlobalStorage = Storage == GSQ_Uniform || Storage == GSQ_SubroutineUniform ||
                       Storage == GSQ_Shared || Storage == GSQ_TessConstData ||
                       Storage == GSQ_TessEvalConst || Storage == GSQ_Subroutine ||
                       Storage == GSQ_SubroutineType;
  if (GlobalStorage && Context && !ContextAtGlobalScope(Context)) {
    InfoLogAddDiagAt(Log, Token, DiagId::OnlyGlobalScope, Name);
    return 0;
  }
  // GLSL 4.00 section 6.1.2: a variable is subroutine only as a subroutine
  // uniform; subroutine alone, or with a list of types, declares functions.
  if (Storage == GSQ_Subroutine || Storage == GSQ_SubroutineType) {
    InfoLogAddDiagAt(Log, Token, DiagId::SubroutineVariable, Name);
    return 0;
  }
  // 6. The element count, in 64 bits: no declared size may wrap it.
  uint64_t Elements = 1;
  for (uint32_t D = IsPerVertexStorage(Storage) ? 1 : 0; D < Type.arrayDimensionCount; ++D)
    if (Type.arraySizes[D] > 0)
      Elements *= uint64_t(Type.arraySizes[D]);
  if (Elements > 0xffffffffu) {
    InfoLogAddDiagAt(Log, Token, DiagId::TooManyElements, Name);
    return 0;
  }
  if (Context && Storage == GSQ_Uniform && !Type.blockMember && !(Type.blockFlags & 1) &&
      !CheckDefaultUniformFits(Context, Token, nullptr, Name, Type, Elements))
    return 0;
  // 7. Buffers and per-sample inputs.
  if (Storage == GSQ_Buffer && !(Type.blockFlags & 1) && !Type.blockMember)
    InfoLogAddDiagAt(Log, Token, DiagId::BufferOnlyForBlocks);
  if (Storage == GSQ_FragmentIn && (Type.auxiliaryQualifiers & 16) && Context)
    Context->perSampleInput = 1;
  // 8. Layout values against the limits. The entry builder gives every
  // declaration with layout rules its entries; without them there is
  // nothing to check. An atomic counter gets entries of its own: the
  // declarators of one declaration share its entries, and each counter
  // without an offset takes the next free one.
  if (Context && Type.typeSpecifier == GTS_AtomicUint && Type.layoutEntryCount) {
    auto *Own = static_cast<LayoutEntry *>(
        AllocParserRecord(Context, Type.layoutEntryCount * sizeof(LayoutEntry)));
    if (!Own)
      return 0;
    std::memcpy(Own, Type.layoutEntries, Type.layoutEntryCount * sizeof(LayoutEntry));
    Type.layoutEntries = Own;
  }
  if (Type.layoutEntries && Context && !CheckLayoutRanges(Context, Token, Name, Type, 0, Elements))
    return 0;
  // Locations taken twice are reported and the declaration goes on; a
  // block notes its members' locations itself.
  if (Type.layoutEntries && Context && !Facts.builtIn && !Type.blockMember &&
      !(Type.blockFlags & 1))
    NoteExplicitLocation(Context, Token, Type);
  if (Context && !Facts.builtIn)
    NoteFragmentOutput(Context, Token, Type);
  // 9. void.
  if (Type.typeSpecifier == GTS_Void) {
    InfoLogAddDiagAt(Log, Token, DiagId::IllegalVoid, Name);
    return 0;
  }
  // 4 and 10. The record and its array kind.
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  Record.type = Type;
  Record.builtinId = Facts.builtInId;
  Record.usageFlags = Facts.usageFlags;
  Record.constantSize = Facts.constantValue ? Facts.constantSize : 0;
  Record.constantValue = const_cast<void *>(Facts.constantValue); // copied with the record
  Record.declaringShader = Token ? int32_t(Token->unitIndex) : -1;
  int32_t PatchVertices = Data->builtInLimits[GLSL_LIMIT_MAX_PATCH_VERTICES];
  int32_t BuiltInSize = 0; // a built-in's one dimension, until the symbol copies it
  if (!Type.arrayDimensionCount) {
    Record.arrayKind = AK_None;
    if (Storage == GSQ_GeometryIn && !Facts.builtIn) {
      InfoLogAddDiagAt(Log, Token, DiagId::GeometryInputNotArray, Name);
      return 0;
    }
  } else {
    // Sizes fixed here are the symbol's own: the declared type may serve
    // further declarators.
    int32_t *Own = !Context ? &BuiltInSize
                            : static_cast<int32_t *>(AllocParserRecord(
                                  Context, Type.arrayDimensionCount * sizeof(int32_t)));
    if (!Own || (!Context && Type.arrayDimensionCount != 1))
      return Own ? CountInternalError(Log) : 0;
    std::memcpy(Own, Type.arraySizes, Type.arrayDimensionCount * sizeof(int32_t));
    Record.type.arraySizes = Own;
    bool AllSized = true;
    for (uint32_t D = 0; D < Type.arrayDimensionCount; ++D)
      AllSized = AllSized && Type.arraySizes[D] >= 0;
    int32_t Outer = Type.arraySizes[0];
    // A built-in's size comes from the limits; the stage's layout values
    // are those of the previous compile until the parse starts.
    if (Facts.builtIn) {
      Record.arrayKind = AllSized ? AK_Sized : AK_Unsized;
    } else if (AllSized) {
      Record.arrayKind = AK_Sized;
      if ((Storage == GSQ_TessCtrlIn || Storage == GSQ_TessEvalIn) && Outer != PatchVertices) {
        InfoLogAddDiagAt(Log, Token,
                         Storage == GSQ_TessCtrlIn ? DiagId::TessControlInputSize
                                                   : DiagId::TessEvaluationInputSize,
                         Name, static_cast<int>(PatchVertices));
        return 0;
      }
      if (Storage == GSQ_GeometryIn && Context &&
          !CheckGeometryInputSize(Context, Token, Name, Outer))
        return 0;
      if (Storage == GSQ_TessCtrlOut && Context &&
          !CheckTessControlOutputSize(Context, Token, Name, Outer))
        return 0;
    } else if (Facts.lastBufferMember) {
      Record.arrayKind = AK_RuntimeSized;
    } else {
      Record.arrayKind = AK_Unsized;
      // Per-vertex arrays take their size from the stage at once.
      int32_t Size = -1;
      if (Storage == GSQ_GeometryIn)
        Size = int32_t(Data->layout.geometryInputVertexCount);
      else if (Storage == GSQ_TessCtrlIn || Storage == GSQ_TessEvalIn) {
        Size = 32;
        Data->layout.geometryInputVertexCount = 32;
      } else if (Storage == GSQ_TessCtrlOut && Data->layout.tessControlVerticesDeclared)
        Size = int32_t(Data->layout.tessControlVertices);
      if (Size > 0) {
        Record.type.arraySizes[0] = Size;
        Record.arrayKind = AK_Sized;
      }
    }
    Record.arraySize = Record.type.arraySizes[0];
  }
  // 11. Assignable or not.
  switch (Storage) {
  case GSQ_Const:
  case GSQ_PixelLocalIn:
  case GSQ_Uniform:
  case GSQ_VertexIn:
  case GSQ_FragmentIn:
  case GSQ_GeometryIn:
  case GSQ_TessCtrlIn:
  case GSQ_TessEvalIn:
  case GSQ_TessEvalConst:
  case GSQ_ComputeIn:
    Record.lvalueStatus = LVS_NotAssignable;
    break;
  default:
    Record.lvalueStatus = LVS_Assignable;
  }
  // 12. The symbol.
  SymbolId Id = 0;
  if (!ASTAddVariableSymbol(State, Table, Name, &Record, &Id) || !Id)
    return CountInternalError(Log);
  // 13. The interface list: inputs and outputs of the stages between and
  // the uniforms that carry a layout.
  bool Listed = Storage == GSQ_VertexOut || Storage == GSQ_FragmentIn ||
                (Storage >= GSQ_GeometryIn && Storage <= GSQ_TessEvalConst) || listedUniform(Type);
  size_t Length = std::strlen(Name);
  if (Storage == GSQ_VertexOut && Length >= 15 &&
      !std::strcmp(Name + Length - 15, "@vertex_out_var"))
    Listed = false;
  if (Listed && !SymbolIdListAppend(&Table->interfaceList, Id))
    CountOutOfMemory(Log);
  return Id;
}

void ApplyDefaultPrecision(ParseContext *Context, const ScannerToken *Token, QualifiedType &Type) {
  GLSLInfoLog *Log = Context->log;
  uint32_t T = Type.typeSpecifier;
  const char *Keyword = TypeKeyword(T) ? TypeKeyword(T) : "";
  bool Opaque = IsSamplerType(T) || IsImageType(T);
  bool TakesPrecision = TypeTakesPrecision(T);
  if (T == GTS_AtomicUint) {
    if (Type.precision && Type.precision != GP_High)
      InfoLogAddDiagAt(Log, Token, DiagId::AtomicCounterPrecision, "atomic_uint");
    Type.precision = GP_High;
    return;
  }
  if (!TakesPrecision) {
    if (Type.precision) {
      InfoLogAddDiagAt(Log, Token, DiagId::PrecisionNotValid, Keyword);
      Type.precision = GP_None;
    }
    return;
  }
  if (!Type.precision) {
    uint32_t Base = TypeInfo(T).baseType;
    if (Base == GTS_Int || Base == GTS_Uint)
      Type.precision = GetDefaultPrecision(Context, GTS_Int);
    else if (Base == GTS_Float || IsMatrixType(T))
      Type.precision = GetDefaultPrecision(Context, GTS_Float);
    else if (IsSamplerType(T) || (Opaque && Context->defaultPrecisionDeclared))
      Type.precision = GetDefaultPrecision(Context, T);
    else if (Opaque) // images before any precision statement: the cached word
      Type.precision = Context->opaquePrecisions[T - GTS_FirstSampler];
    // Double scalars and vectors have no default.
  }
  if (!Type.precision) {
    if (ContextFeatureAvailable(Context, GLSLFeature::PrecisionRequired))
      InfoLogAddDiagAt(Log, Token, DiagId::NoPrecisionDefined, Keyword);
    else
      Type.precision = GP_High;
  }
  Type.precision = ContextPrecision(Context, Type.precision);
  if (uint32_t Forced = ForcedPrecision(Context->compilerData, Type))
    Type.precision = Forced;
  if (Opaque && Type.storageQualifier != GSQ_Uniform && Type.parameterQualifier == GPQ_None)
    InfoLogAddDiagAt(Log, Token, DiagId::SamplersMustBeUniform, Keyword);
}

} // namespace pxc

namespace pxc {

bool DeclareInternalVariable(GLSLCompilerState *State, SymbolTable *Table, const char *Name,
                             int32_t ArraySize, uint32_t BuiltInId, uint32_t Type, uint32_t Storage,
                             uint32_t Precision, SymbolId *IdOut) {
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  Record.type.typeSpecifier = Type;
  Record.type.storageQualifier = Storage;
  Record.type.precision = Precision;
  Record.builtinId = BuiltInId;
  Record.lvalueStatus = LVS_NotAssignable;
  int32_t Size = ArraySize;
  Record.arrayKind = ArraySize == 0 ? AK_None : ArraySize < 0 ? AK_Unsized : AK_Sized;
  Record.arraySize = ArraySize == 0 ? -1 : ArraySize;
  if (ArraySize != 0) {
    Record.type.arrayDimensionCount = 1;
    Record.type.arraySizes = &Size; // copied with the record
  }
  return CreateVariableSymbol(State, Table, Name, &Record, true, IdOut) != 0;
}

ParseTreeNode *DeclareYuvCscConstant(ParseContext *Context, ScannerToken *Token) {
  static const char *const Standards[] = {"itu_601", "itu_601_full_range", "itu_709"};
  const char *Text = Token && Token->text ? Token->text : "";
  int32_t Value = -1;
  for (int32_t I = 0; I < 3; ++I)
    if (!std::strcmp(Text, Standards[I]))
      Value = I;
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  if (Value < 0 || !State || !Context->programTable) {
    CountInternalError(Context->log);
    return nullptr;
  }
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  Record.type.typeSpecifier = GTS_YuvCscStandard;
  Record.type.storageQualifier = GSQ_Const;
  Record.arrayKind = AK_None;
  Record.lvalueStatus = LVS_NotAssignable;
  Record.constantValue = &Value;
  Record.constantSize = sizeof(Value);
  SymbolId Id = 0;
  if (!CreateVariableSymbol(State, Context->programTable, Text, &Record, true, &Id) || !Id) {
    CountInternalError(Context->log);
    return nullptr;
  }
  ParseTreeNode *Node = ASTCreateNode(Context, PNK_Leaf, Token);
  if (Node)
    Node->symbolId = Id;
  return Node;
}

bool AllowDoubleVertexInputs(ParseContext *Context) {
  if (!Context)
    return false;
  auto Extension = [&](uint32_t E) { return ContextExtension(Context, E); };
  return (ContextFeatureAvailable(Context, GLSLFeature::DoubleTypes) ||
          Extension(EXT_ARB_gpu_shader_fp64)) &&
         (ContextFeatureAvailable(Context, GLSLFeature::DoubleVertexInputs) ||
          Extension(EXT_ARB_vertex_attrib_64bit));
}

} // namespace pxc

namespace pxc {

// A declarator's variable: its checks, its array dimensions, the symbol.
// The identifier node (PNK_Error when the variable was refused); null when
// the parse must end.
ParseTreeNode *DeclareSingleVariable(ParseContext *Context, const DeclaredType *Declared,
                                     ScannerToken *Name, const ArraySpecifierValue *Array,
                                     bool HasInitializer, bool LastBufferMember) {
  GLSLInfoLog *Log = Context->log;
  QualifiedType Type = Declared->type;
  const char *Text = (Name && Name->text ? Name->text : "");
  if (!CheckSamplerTypeSupport(Context, Name, &Type))
    return nullptr;
  uint32_t Storage = Type.storageQualifier;
  if (Storage == GSQ_ComputeIn)
    InfoLogAddDiagAt(Log, Name, DiagId::ComputeUserInputs, Text);
  if (Context->stage == BIS_Compute && Storage == GSQ_FragmentOut)
    InfoLogAddDiagAt(Log, Name, DiagId::ComputeUserOutputs, Text);
  if (Type.typeSpecifier == GTS_Struct && Storage != GSQ_Uniform) {
    auto *Definition =
        static_cast<StructDefinition *>(SymTabGetData(Context->programTable, Type.structId));
    if (Definition && Definition->kind == SK_StructDefinition && (Definition->flags & SF_HasOpaque))
      InfoLogAddDiagAt(Log, Name, DiagId::StructWithSamplersNotUniform, Text);
  }
  ParseTreeNode *Side = nullptr;
  if (Array || Type.arrayDimensionCount) {
    if (Storage == GSQ_Const && !ContextFeatureAvailable(Context, GLSLFeature::ArrayValues)) {
      const char *Description = TypeInfo(Type.typeSpecifier).description;
      InfoLogAddDiagAt(Log, Name, DiagId::ArraysNotInThisVersion, "const",
                       Description ? Description : "");
    }
    Side = ASTCreateNode(Context, PNK_FoldedGroup, Name);
    if (!Side)
      return nullptr;
    uint32_t Count = Type.arrayDimensionCount;
    int32_t *Sizes = Type.arraySizes;
    ASTCheckArraySizes(Context, Name, Array, false, &Count, &Sizes, Side);
    Type.arrayDimensionCount = Count;
    Type.arraySizes = Sizes;
    if (LastBufferMember) {
      for (uint32_t D = 1; D < Type.arrayDimensionCount; ++D)
        if (Type.arraySizes[D] < 0) {
          InfoLogAddDiagAt(Log, Name, DiagId::ArraySizeMustBeDeclared);
          Type.arraySizes[D] = 1;
        }
    } else if (!HasInitializer && !(Storage >= GSQ_GeometryIn && Storage <= GSQ_TessEvalIn)) {
      declSizeInnerDimensions(Context, Name, Type);
    }
  }
  ParseTreeNode *Node = DeclareIdentifier(Context, Name, true, &Type, LastBufferMember);
  if (!Node || Node->kind == PNK_Error)
    return Node;
  SymbolId Id = Node->symbolId;
  auto *Record = static_cast<FullySpecifiedType *>(SymTabGetData(Context->programTable, Id));
  // (A struct defined in place has no id until struct definitions are
  // declared.)
  if (Record && Record->type.typeSpecifier == GTS_Struct && Record->type.structId &&
      !Record->type.blockMember && !instantiateForStorage(Context, Name, Text, Record))
    return nullptr;
  if (Record && Storage == GSQ_SubroutineUniform && Record->arrayKind == AK_Sized)
    Record->usageFlags |= UF_SizedSubroutineArray;
  // The size expressions' side statements run before the declaration.
  if (Side && Side->childCount && !ASTAddChild(Log, Node, Side))
    return nullptr;
  return Node;
}

} // namespace pxc
