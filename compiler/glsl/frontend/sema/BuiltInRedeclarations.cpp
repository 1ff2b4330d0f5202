//===- BuiltInRedeclarations.cpp - Declaring a built-in again -------------===//
//
// A few built-ins may be declared again by a shader, to give them a
// precision, an interpolation, a layout or an array size; each under its
// own conditions. Every other built-in is refused. The built-in blocks
// gl_PerVertex may be declared again with a subset of their members.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/StructsAndBlocks.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pxc {

namespace {

// Read, or written: an assignment marks a variable assigned only.
bool varUsed(const FullySpecifiedType *BuiltIn) {
  return BuiltIn->usageFlags & (UF_Assigned | UF_Read | UF_ReadMarked | UF_Written);
}

SymbolId varRedeclared(ParseContext *Context, const ScannerToken *Token,
                       FullySpecifiedType *BuiltIn, SymbolId Id) {
  BuiltIn->declaringShader = Token ? int32_t(Token->unitIndex) : -1;
  BuiltIn->usageFlags |= UF_BuiltInRedeclared;
  Context->compilerData->state->builtInTableChanged = 1;
  return Id;
}

bool hasSetEntry(const QualifiedType &T) {
  for (uint32_t I = 0; I < T.layoutEntryCount; ++I)
    if (T.layoutEntries[I].set)
      return true;
  return false;
}

// Whether gl_FragCoord's written layout qualifiers (its origin and pixel
// centre conventions) are available here.
bool fragCoordLayoutAllowed(ParseContext *Context, const ScannerToken *Token, const char *Name) {
  if (ContextFeatureAvailable(Context, GLSLFeature::FragCoordLayout) ||
      ContextExtension(Context, EXT_ARB_fragment_coord_conventions))
    return true;
  if (ContextApi(Context) == 0)
    InfoLogAddDiagAt(Context->log, Token, DiagId::RedeclaredLayoutNeedsVersion, Name, 150);
  else
    InfoLogAddDiagAt(Context->log, Token, DiagId::RedeclaredInvalidLayout, Name);
  return false;
}

// The set layout entries of two types agree, in order.
bool sameSetEntries(const QualifiedType &A, const QualifiedType &B) {
  uint32_t I = 0, J = 0;
  for (;;) {
    while (I < A.layoutEntryCount && !A.layoutEntries[I].set)
      ++I;
    while (J < B.layoutEntryCount && !B.layoutEntries[J].set)
      ++J;
    if (I == A.layoutEntryCount || J == B.layoutEntryCount)
      return I == A.layoutEntryCount && J == B.layoutEntryCount;
    if (A.layoutEntries[I].layoutId != B.layoutEntries[J].layoutId ||
        A.layoutEntries[I].value != B.layoutEntries[J].value)
      return false;
    ++I;
    ++J;
  }
}

// The depth layouts of gl_FragDepth: core in desktop GLSL from 4.20 on,
// else through the extension.
bool conservativeDepthAvailable(ParseContext *Context) {
  return ContextFeatureAvailable(Context, GLSLFeature::FragDepthLayouts) ||
         ContextExtension(Context, EXT_EXT_conservative_depth);
}

// gl_FragCoord, gl_FragDepth and gl_LastFragData.
SymbolId redeclareFragmentBuiltIn(ParseContext *Context, const ScannerToken *Token,
                                  const char *Name, QualifiedType Type, FullySpecifiedType *BuiltIn,
                                  SymbolId Id) {
  GLSLInfoLog *Log = Context->log;
  bool Coord = !std::strcmp(Name, "gl_FragCoord"), Depth = !std::strcmp(Name, "gl_FragDepth");
  bool Last = !Coord && !Depth;
  bool Desktop = ContextApi(Context) == 0;
  if (!Last && !ContextExtension(Context, EXT_EXT_shader_io_blocks) &&
      !ContextExtension(Context, EXT_OES_shader_io_blocks) &&
      !ContextFeatureAvailable(Context, GLSLFeature::ShaderIoBlocksEs)) {
    bool Supported = Coord
                         ? ContextFeatureAvailable(Context, GLSLFeature::FragCoordRedeclaration) ||
                               ContextExtension(Context, EXT_ARB_fragment_coord_conventions)
                         : conservativeDepthAvailable(Context);
    if (!Supported) {
      InfoLogAddDiagAt(Log, Token, DiagId::RedeclaringNotSupported, Name, Name);
      return 0;
    }
  }
  if (Context->stage != BIS_Fragment) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareOnlyInFragment, Name);
    return 0;
  }
  if (!ContextAtGlobalScope(Context)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareOnlyGlobal, Name);
    return 0;
  }
  int32_t Shader = Token ? int32_t(Token->unitIndex) : -1;
  if (BuiltIn->declaringShader == Shader && !(Coord && Desktop)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentShaders, Name);
    return 0;
  }
  uint32_t Storage = Last    ? uint32_t(GSQ_None)
                     : Depth ? uint32_t(GSQ_FragmentOut)
                             : BuiltIn->type.storageQualifier;
  if (Type.storageQualifier != Storage) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentStorageQualifierBuiltIn, Name);
    return 0;
  }
  bool SameType = Type.typeSpecifier == BuiltIn->type.typeSpecifier &&
                  Type.arrayDimensionCount == BuiltIn->type.arrayDimensionCount;
  if (Last && SameType)
    SameType =
        Type.arrayDimensionCount == 1 &&
        Type.arraySizes[0] == Context->compilerData->builtInLimits[GLSL_LIMIT_MAX_DRAW_BUFFERS];
  if (!SameType) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentTypeBuiltIn, Name);
    return 0;
  }
  if (Coord && hasSetEntry(Type) && !fragCoordLayoutAllowed(Context, Token, Name))
    return 0;
  if (Type.memoryQualifiers) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclaredInvalidMemory, Name);
    return 0;
  }
  if (uint32_t Forced =
          Context->compilerData->driverWords[GLSL_DRIVER_REDECLARED_PRECISION_FRAGMENT])
    Type.precision = Forced;
  if (BuiltIn->declaringShader == -1) {
    if (varUsed(BuiltIn)) {
      InfoLogAddDiagAt(Log, Token, DiagId::RedeclareBeforeUse, Name);
      return 0;
    }
    // The origin and pixel-centre conventions live in gl_FragCoord's own
    // layout entries, where the fragment stage looks for them.
    if (Coord) {
      FreeLayoutEntries(&BuiltIn->type);
      if (!CopyLayoutEntries(&BuiltIn->type, &Type))
        return CountInternalError(Log);
    }
    if (Type.precision)
      BuiltIn->type.precision = Type.precision;
  } else if (Type.precision && Type.precision != BuiltIn->type.precision) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareMustMatch, Name, Name);
    return 0;
  } else if (Coord && !sameSetEntries(BuiltIn->type, Type)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentLayout, Name);
    return 0;
  }
  return varRedeclared(Context, Token, BuiltIn, Id);
}

// gl_TexCoord and gl_ClipDistance: arrays sized again.
SymbolId redeclareArrayBuiltIn(ParseContext *Context, const ScannerToken *Token, const char *Name,
                               const QualifiedType &Type, FullySpecifiedType *BuiltIn,
                               SymbolId Id) {
  GLSLInfoLog *Log = Context->log;
  bool TexCoord = !std::strcmp(Name, "gl_TexCoord");
  uint32_t Storage = Type.storageQualifier;
  if (Storage != GSQ_VertexOut && Storage != GSQ_FragmentIn) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareForShaderType, Name);
    return 0;
  }
  if (TexCoord && !ContextFeatureReported(Context, Token,
                                          Context->stage == BIS_Vertex ? GLSLFeature::TexCoordOutput
                                                                       : GLSLFeature::TexCoordInput,
                                          "redeclare gl_TexCoord"))
    return 0;
  if (!ContextAtGlobalScope(Context)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareOnlyAtGlobalScope, Name);
    return 0;
  }
  if (!Type.arrayDimensionCount) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedefinitionNotArray, Name);
    return 0;
  }
  int32_t Limit =
      Context->compilerData
          ->builtInLimits[TexCoord ? GLSL_LIMIT_MAX_TEXTURE_COORDS : GLSL_LIMIT_MAX_CLIP_DISTANCES];
  if (Type.arraySizes[0] > Limit) {
    InfoLogAddDiagAt(Log, Token, TexCoord ? DiagId::TexCoordIndexTooLarge : DiagId::IndexTooLarge,
                     Name);
    return 0;
  }
  SymbolId Result = CheckArrayRedeclaration(Context, Token, Name, Type, BuiltIn, Id);
  return Result ? varRedeclared(Context, Token, BuiltIn, Result) : 0;
}

// The colour built-ins of the compatibility profile.
SymbolId redeclareColourBuiltIn(ParseContext *Context, const ScannerToken *Token, const char *Name,
                                QualifiedType Type, FullySpecifiedType *BuiltIn, SymbolId Id) {
  GLSLInfoLog *Log = Context->log;
  bool FragmentSide = !std::strcmp(Name, "gl_Color") || !std::strcmp(Name, "gl_SecondaryColor");
  std::string Feature = std::string("redeclare ") + Name;
  StrBuf Ignored;
  int32_t Check = 0;
  const GLSLCompilerData *Data = Context->compilerData;
  const uint32_t Word = getFeatureVersionWord(
      ContextApi(Context), FragmentSide ? GLSLFeature::ColorInput : GLSLFeature::ColorAttribute);
  if (StrBufInit(&Ignored, 128)) {
    Check = FormatVersionMessage(Context->languageVersion, Data->deprecationVersion, Word,
                                 Feature.c_str(), "", &Ignored);
    StrBufFree(&Ignored);
  }
  // The compatibility profile keeps the colours the core profile removed,
  // and with them their redeclarations (as the built-ins are declared).
  const uint32_t Deprecated = versionWordDeprecated(Word);
  if (Check == -1 && Data->compatibility && Deprecated && Context->languageVersion >= Deprecated &&
      Data->deprecationVersion <= Deprecated)
    Check = 0;
  if (Check == -1) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclaringNotSupported, Name, Name);
    return 0;
  }
  if (Context->stage != (FragmentSide ? 1u : 0u)) {
    InfoLogAddDiagAt(Log, Token,
                     FragmentSide ? DiagId::RedeclareOnlyInFragment : DiagId::RedeclareOnlyInVertex,
                     Name);
    return 0;
  }
  if (!ContextAtGlobalScope(Context)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareOnlyGlobal, Name);
    return 0;
  }
  int32_t Shader = Token ? int32_t(Token->unitIndex) : -1;
  if (BuiltIn->declaringShader == Shader) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentShaders, Name);
    return 0;
  }
  if (uint32_t Forced =
          Context->compilerData->driverWords[GLSL_DRIVER_REDECLARED_PRECISION_COLOURS])
    Type.precision = Forced;
  uint32_t Storage = FragmentSide ? GSQ_FragmentIn : GSQ_VertexOut;
  if (Type.storageQualifier != Storage) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentStorageQualifierBuiltIn, Name);
    return 0;
  }
  if (Type.typeSpecifier != BuiltIn->type.typeSpecifier ||
      Type.arrayDimensionCount != BuiltIn->type.arrayDimensionCount) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentTypeBuiltIn, Name);
    return 0;
  }
  if (Type.layoutEntryCount) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareWithLayout, Name);
    return 0;
  }
  if (Type.memoryQualifiers) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclaredInvalidMemory, Name);
    return 0;
  }
  // The colours are redeclared for their interpolation qualifier (flat,
  // smooth or noperspective) only; centroid and sample change where they
  // are sampled, which the redeclaration does not offer.
  if (Type.auxiliaryQualifiers & (AB_Centroid | AB_Sample)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclaredInvalidQualifier, Name);
    return 0;
  }
  if (BuiltIn->declaringShader == -1) {
    if (varUsed(BuiltIn)) {
      InfoLogAddDiagAt(Log, Token, DiagId::RedeclareBeforeUse, Name);
      return 0;
    }
    BuiltIn->type.precision = Type.precision;
    BuiltIn->type.auxiliaryQualifiers = Type.auxiliaryQualifiers;
  } else if (Type.precision != BuiltIn->type.precision ||
             Type.auxiliaryQualifiers != BuiltIn->type.auxiliaryQualifiers) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareMustMatch, Name, Name);
    return 0;
  }
  return varRedeclared(Context, Token, BuiltIn, Id);
}

// Every built-in but gl_Position and gl_PointSize.
SymbolId redeclareOtherBuiltIn(ParseContext *Context, const ScannerToken *Token, const char *Name,
                               const QualifiedType &Type, FullySpecifiedType *BuiltIn,
                               SymbolId Id) {
  static const char *const Fragment[] = {"gl_FragCoord", "gl_FragDepth", "gl_LastFragData"};
  static const char *const Colours[] = {
      "gl_Color",     "gl_SecondaryColor",      "gl_FrontColor",
      "gl_BackColor", "gl_FrontSecondaryColor", "gl_BackSecondaryColor"};
  for (const char *F : Fragment)
    if (!std::strcmp(Name, F))
      return redeclareFragmentBuiltIn(Context, Token, Name, Type, BuiltIn, Id);
  if (!std::strcmp(Name, "gl_TexCoord") || !std::strcmp(Name, "gl_ClipDistance"))
    return redeclareArrayBuiltIn(Context, Token, Name, Type, BuiltIn, Id);
  for (const char *C : Colours)
    if (!std::strcmp(Name, C))
      return redeclareColourBuiltIn(Context, Token, Name, Type, BuiltIn, Id);
  InfoLogAddDiagAt(Context->log, Token, DiagId::CannotRedeclareBuiltIn, Name);
  return 0;
}

} // namespace

// gl_Position and gl_PointSize here, the others by their rules above.
SymbolId RedeclareBuiltIn(ParseContext *Context, const ScannerToken *Token, const char *Name,
                          const QualifiedType &Written, FullySpecifiedType *BuiltIn,
                          SymbolId BuiltInId) {
  GLSLInfoLog *Log = Context->log;
  // A precision written on desktop has no effect there either: the
  // built-in stays highp (what the driver forces still applies below).
  QualifiedType WrittenType = Written;
  if (ContextApi(Context) == GLA_Desktop && TypeTakesPrecision(Written.typeSpecifier))
    WrittenType.precision = GP_High;
  bool PositionLike = !std::strcmp(Name, "gl_Position") || !std::strcmp(Name, "gl_PointSize");
  if (!PositionLike)
    return redeclareOtherBuiltIn(Context, Token, Name, WrittenType, BuiltIn, BuiltInId);
  if (!CheckAndMarkExtension(EXT_EXT_separate_shader_objects, Context->enabledExtensions,
                             Context->usedExtensions)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclaringNotSupported, Name, Name);
    return 0;
  }
  if (!ContextAtGlobalScope(Context)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareOnlyGlobal, Name);
    return 0;
  }
  int32_t Shader = Token ? int32_t(Token->unitIndex) : -1;
  if (BuiltIn->declaringShader == Shader) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentShaders, Name);
    return 0;
  }
  constexpr uint32_t Kept = AB_Invariant | 4u; // invariant and flat
  // A precision the driver forces on the redeclaration replaces the
  // written one.
  QualifiedType Type = WrittenType;
  if (uint32_t Forced =
          Context->compilerData->driverWords[!std::strcmp(Name, "gl_Position")
                                                 ? GLSL_DRIVER_REDECLARED_PRECISION_POSITION
                                                 : GLSL_DRIVER_REDECLARED_PRECISION_POINT_SIZE])
    Type.precision = Forced;
  if (BuiltIn->declaringShader != -1) {
    if ((Type.precision && Type.precision != BuiltIn->type.precision) ||
        (Type.auxiliaryQualifiers & ~Kept) != (BuiltIn->type.auxiliaryQualifiers & ~Kept)) {
      InfoLogAddDiagAt(Log, Token, DiagId::RedeclareMustMatch, Name, Name);
      return 0;
    }
  } else if (varUsed(BuiltIn)) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareBeforeUse, Name);
    return 0;
  } else if (Type.auxiliaryQualifiers & ~Kept) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclaredInvalidQualifier, Name);
    return 0;
  } else {
    if (Type.precision)
      BuiltIn->type.precision = Type.precision;
    BuiltIn->type.auxiliaryQualifiers = Type.auxiliaryQualifiers;
    Context->compilerData->state->builtInTableChanged = 1;
  }
  // Where the outputs form the gl_PerVertex block, only the block may be
  // declared again.
  if (BuiltIn->type.blockMember) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclarePerVertexMember, Name, Name);
    return 0;
  }
  if (Type.storageQualifier != BuiltIn->type.storageQualifier) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentStorage, Name);
    return 0;
  }
  if (Type.typeSpecifier != BuiltIn->type.typeSpecifier) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareDifferentTypeBuiltIn, Name);
    return 0;
  }
  if (Type.memoryQualifiers) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareWithMemory, Name);
    return 0;
  }
  if (Type.layoutEntryCount) {
    InfoLogAddDiagAt(Log, Token, DiagId::RedeclareWithLayout, Name);
    return 0;
  }
  BuiltIn->declaringShader = Shader;
  BuiltIn->usageFlags |= UF_BuiltInRedeclared;
  if (GLSLCompilerState *State = Context->compilerData->state)
    State->builtInTableChanged = 1;
  return BuiltInId;
}

// --- gl_PerVertex -------------------------------------------------------------

namespace {

const char *memberName(const StructMember &Member) { return Member.name ? Member.name : ""; }

// Whether member New may stand for the built-in member Old: the same name
// and type, no layout, the same dimensions and, for an array, a size no
// larger than the built-in's (a redeclared [] is size 0).
bool fitsBuiltInMember(const StructMember &New, const StructMember &Old) {
  const QualifiedType &N = New.type.type, &O = Old.type.type;
  if (std::strcmp(memberName(New), memberName(Old)) || N.typeSpecifier != O.typeSpecifier ||
      hasSetEntry(N) || N.arrayDimensionCount != O.arrayDimensionCount)
    return false;
  if (N.arrayDimensionCount == 1 && N.arraySizes && O.arraySizes)
    return N.arraySizes[0] >= -1 && N.arraySizes[0] <= O.arraySizes[0];
  return true;
}

// The size a redeclared array member writes; 0 where it leaves the
// built-in size ([] or no array).
int32_t writtenArraySize(const StructMember &Member) {
  const QualifiedType &T = Member.type.type;
  return T.arrayDimensionCount == 1 && T.arraySizes && T.arraySizes[0] > 0 ? T.arraySizes[0] : 0;
}

// A redeclaration from a later shader of the program repeats the first
// one. The block holds the sizes the first shader wrote (the built-in
// sizes where it wrote none), so a size written again must equal them.
bool repeatsEarlierList(const StructDefinition &New, const StructDefinition &Earlier) {
  if (New.memberCount != Earlier.memberCount)
    return false;
  for (uint32_t I = 0; I < New.memberCount; ++I) {
    const StructMember &N = New.members[I], &E = Earlier.members[I];
    int32_t Written = writtenArraySize(N);
    if (!fitsBuiltInMember(N, E) || !sameSetEntries(N.type.type, E.type.type) ||
        (Written && Written != E.type.type.arraySizes[0]))
      return false;
  }
  return true;
}

// A member redeclared with a size of its own (GLSL 4.30 section 7.1:
// gl_ClipDistance may be sized again) takes it, and so does the variable
// that stands for it in a block without an instance name.
void takeWrittenArraySize(StructMember &Member, int32_t Size, FullySpecifiedType *Variable) {
  QualifiedType &T = Member.type.type;
  if (!Size || T.arrayDimensionCount != 1 || !T.arraySizes)
    return;
  T.arraySizes[0] = Size;
  Member.type.arraySize = Size;
  Member.type.arrayKind = AK_Sized;
  if (!Variable || Variable->type.arrayDimensionCount != 1 || !Variable->type.arraySizes)
    return;
  Variable->type.arraySizes[0] = Size;
  Variable->arraySize = Size;
  Variable->arrayKind = AK_Sized;
}

// Byte offsets, size and element count once the member list changed.
void relayOutMembers(StructDefinition &Block) {
  uint64_t Size = 0, Elements = 0;
  for (uint32_t I = 0; I < Block.memberCount; ++I) {
    StructMember &Member = Block.members[I];
    const QualifiedType &T = Member.type.type;
    uint64_t Copies = 1;
    for (uint32_t D = 0; D < T.arrayDimensionCount && T.arraySizes; ++D)
      if (T.arraySizes[D] > 0)
        Copies = std::min<uint64_t>(Copies * uint64_t(T.arraySizes[D]), UINT32_MAX);
    Member.byteOffset = uint32_t(std::min<uint64_t>(Size, UINT32_MAX));
    Size += TypeInfo(T.typeSpecifier).sizeInBytes * Copies;
    Elements += Copies;
  }
  Block.sizeInBytes = uint32_t(std::min<uint64_t>(Size, UINT32_MAX));
  Block.elementCount = uint32_t(std::min<uint64_t>(Elements, UINT32_MAX));
}

// The member variable of a block without instance leaves the tables.
void withdrawMemberVariable(GLSLCompilerState *State, SymbolTable *Table, SymbolId Id) {
  SymbolIdList &List = Table->interfaceList;
  uint32_t Kept = 0;
  for (uint32_t I = 0; I < List.count; ++I)
    if (List.ids[I] != Id)
      List.ids[Kept++] = List.ids[I];
  List.count = Kept;
  if (State && State->positionSymbolId == Id)
    State->positionSymbolId = 0;
  SymTabRemove(Table, Id);
}

} // namespace

bool RedeclarePerVertexBlock(GLSLCompilerState *State, SymbolTable *Table,
                             const ScannerToken *Token, StructDefinition *Definition,
                             SymbolId *IdOut) {
  *IdOut = 0;
  GLSLInfoLog *Log = StateInfoLog(State);
  const char *Name = "gl_PerVertex";
  uint32_t Storage = Definition->blockQualifiers.storageQualifier;
  // 1. The built-in block of the storage; a stage without one has nothing
  // to declare again.
  std::string BuiltInName =
      std::string(Name) + "@" + GetStorageWord(State, Storage) + "@struct_def";
  SymbolId BlockId = 0;
  if (!SymTabLookupName(Table, BuiltInName.c_str(), &BlockId, false, true)) {
    InfoLogAddDiagAt(Log, Token, DiagId::ReservedBuiltInName);
    return false;
  }
  auto *BuiltIn = static_cast<StructDefinition *>(
      SymTabGetCheckedData(State, Table, BlockId, true, SK_StructDefinition));
  if (!BuiltIn)
    return false;
  // 2. Instance names agree.
  bool Instanced = BuiltIn->flags & SF_HasInstanceName;
  if (Instanced != bool(Definition->flags & SF_HasInstanceName)) {
    InfoLogAddDiagAt(Log, Token, DiagId::PerVertexInstanceName, Name,
                     Instanced ? "requires" : "does not allow");
    return false;
  }
  // 3. Once per shader.
  int32_t Shader = Token ? int32_t(Token->unitIndex) : -1;
  if (BuiltIn->declaringShader == Shader) {
    InfoLogAddDiagAt(Log, Token, DiagId::PerVertexTwice, Name);
    return false;
  }
  // 4. Precisions the driver forces on the position and the point size.
  const GLSLCompilerData *Data = State ? State->owner : nullptr;
  for (uint32_t I = 0; Data && I < Definition->memberCount; ++I) {
    StructMember &Member = Definition->members[I];
    int Word = !std::strcmp(memberName(Member), "gl_Position")
                   ? GLSL_DRIVER_REDECLARED_PRECISION_POSITION
               : !std::strcmp(memberName(Member), "gl_PointSize")
                   ? GLSL_DRIVER_REDECLARED_PRECISION_POINT_SIZE
                   : -1;
    if (Word >= 0 && Data->driverWords[Word])
      Member.type.type.precision = Data->driverWords[Word];
  }
  // 5. Another shader of the program declared the block again already.
  if (BuiltIn->declaringShader != -1) {
    if (!repeatsEarlierList(*Definition, *BuiltIn)) {
      InfoLogAddDiagAt(Log, Token, DiagId::PerVertexNotSame, Name);
      return false;
    }
    BuiltIn->declaringShader = Shader;
    *IdOut = BlockId;
    return true;
  }
  // 6. Not after a use of the instance or of any member variable.
  if (Instanced) {
    bool Input = Storage == GSQ_FragmentIn || Storage == GSQ_GeometryIn ||
                 Storage == GSQ_TessCtrlIn || Storage == GSQ_TessEvalIn;
    SymbolId InstanceId = 0;
    SymTabLookupName(Table, Input ? "gl_in" : "gl_out", &InstanceId, false, true);
    auto *Instance = static_cast<FullySpecifiedType *>(
        SymTabGetCheckedData(State, Table, InstanceId, true, SK_Variable));
    if (!Instance)
      return false;
    if (varUsed(Instance)) {
      InfoLogAddDiagAt(Log, Token, DiagId::RedeclareBeforeUse, Name);
      return false;
    }
  } else {
    for (uint32_t I = 0; I < BuiltIn->memberCount; ++I) {
      auto *Variable = static_cast<FullySpecifiedType *>(SymTabGetCheckedData(
          State, Table, BuiltIn->members[I].memberSymbolId, true, SK_Variable));
      if (!Variable)
        return false;
      if (varUsed(Variable)) {
        InfoLogAddDiagAt(Log, Token, DiagId::RedeclareBeforeUse, Name);
        return false;
      }
    }
  }
  // 7. A subset of the built-in members, each named once.
  std::vector<uint32_t> Matched; // built-in member of each new member
  std::vector<bool> Taken(BuiltIn->memberCount, false);
  bool Subset = Definition->memberCount <= BuiltIn->memberCount;
  for (uint32_t I = 0; Subset && I < Definition->memberCount; ++I) {
    uint32_t J = 0;
    while (J < BuiltIn->memberCount &&
           (Taken[J] ||
            std::strcmp(memberName(BuiltIn->members[J]), memberName(Definition->members[I]))))
      ++J;
    Subset =
        J < BuiltIn->memberCount && fitsBuiltInMember(Definition->members[I], BuiltIn->members[J]);
    if (Subset) {
      Taken[J] = true;
      Matched.push_back(J);
    }
  }
  if (!Subset) {
    InfoLogAddDiagAt(Log, Token, DiagId::PerVertexNotSubset, Name);
    return false;
  }
  // 8. The block becomes the named members in the order written; those
  // not named go, and without an instance so do their variables.
  uint32_t Count = Definition->memberCount;
  auto *Members =
      static_cast<StructMember *>(FrontEndCalloc(Count ? Count : 1, sizeof(StructMember)));
  if (!Members)
    return ReportOutOfMemoryZero(State);
  for (uint32_t I = 0; I < Count; ++I) {
    StructMember &Member = Members[I];
    Member = BuiltIn->members[Matched[I]];
    // The member variable is the same built-in as the member.
    auto *Variable = static_cast<FullySpecifiedType *>(
        Instanced ? nullptr : SymTabGetData(Table, Member.memberSymbolId));
    if (uint32_t Precision = Definition->members[I].type.type.precision) {
      Member.type.type.precision = Precision;
      if (Variable)
        Variable->type.precision = Precision;
    }
    takeWrittenArraySize(Member, writtenArraySize(Definition->members[I]), Variable);
  }
  for (uint32_t J = 0; J < BuiltIn->memberCount; ++J) {
    if (Taken[J])
      continue;
    StructMember &Gone = BuiltIn->members[J];
    if (!Instanced)
      withdrawMemberVariable(State, Table, Gone.memberSymbolId);
    FreeQualifiedTypeArrays(&Gone.type.type);
    std::free(Gone.name);
  }
  std::free(BuiltIn->members);
  BuiltIn->members = Members;
  BuiltIn->memberCount = Count;
  relayOutMembers(*BuiltIn);
  BuiltIn->flags |= kStructRedeclared;
  BuiltIn->declaringShader = Shader;
  if (State)
    State->builtInTableChanged = 1;
  *IdOut = BlockId;
  return true;
}

} // namespace pxc
