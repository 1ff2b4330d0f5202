//===- InterfaceRules.cpp - The rules of inputs and outputs ---------------===//
//
// Which types, array shapes and interpolations each stage's inputs and
// outputs may have, by language version and extension.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/sema/DeclarationSupport.h"
#include "glsl/frontend/sema/ImplicitConversions.h"
#include "glsl/frontend/sema/VariableDeclarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "glsl/frontend/support/TypeRecordCopies.h"

#include <string>

namespace pxc {

namespace {

// Deeper nesting than any definition the parser takes.
constexpr uint32_t kMaxInterfaceNesting = 64;

// Whether a struct definition has members of the flag's kind.
bool structHas(ParseContext *Context, const QualifiedType &Type, uint32_t Flag) {
  if (Type.typeSpecifier != GTS_Struct)
    return false;
  auto *Definition =
      static_cast<StructDefinition *>(SymTabGetData(Context->programTable, Type.structId));
  return Definition && Definition->kind == SK_StructDefinition && (Definition->flags & Flag);
}

// Whether a struct or block holds a double-based member, at any depth,
// that no flat on the member itself covers.
bool holdsInterpolatedDouble(ParseContext *Context, SymbolId StructId, uint32_t Depth) {
  auto *Definition =
      static_cast<StructDefinition *>(SymTabGetData(Context->programTable, StructId));
  if (!Definition || Definition->kind != SK_StructDefinition || Depth > kMaxInterfaceNesting)
    return false;
  for (uint32_t M = 0; M < Definition->memberCount; ++M) {
    const QualifiedType &T = Definition->members[M].type.type;
    if (T.auxiliaryQualifiers & AB_Flat)
      continue;
    if (TypeInfo(T.typeSpecifier).baseType == GTS_Double ||
        (T.typeSpecifier == GTS_Struct && holdsInterpolatedDouble(Context, T.structId, Depth + 1)))
      return true;
  }
  return false;
}

// The inputs and outputs between stages; vertex inputs and fragment
// outputs have rules of their own.
bool passesBetweenStages(uint32_t Storage) {
  switch (Storage) {
  case GSQ_VertexOut:
  case GSQ_FragmentIn:
  case GSQ_GeometryIn:
  case GSQ_TessCtrlIn:
  case GSQ_TessCtrlOut:
  case GSQ_TessEvalIn:
  case GSQ_TessConstData:
  case GSQ_TessEvalConst:
    return true;
  default:
    return false;
  }
}

// Why a member of a fragment input block with an instance name would be
// refused as an input of its own: an integer without flat. A block
// without an instance name has its members declared one by one.
bool refusedFragmentBlockMember(ParseContext *Context, SymbolId BlockId, DiagId &Refusal) {
  auto *Definition = static_cast<StructDefinition *>(SymTabGetData(Context->programTable, BlockId));
  if (!Definition || Definition->kind != SK_StructDefinition)
    return false;
  for (uint32_t M = 0; M < Definition->memberCount; ++M) {
    const QualifiedType &T = Definition->members[M].type.type;
    uint32_t Base = TypeInfo(T.typeSpecifier).baseType;
    bool Flat = T.auxiliaryQualifiers & AB_Flat;
    if (!Flat && (Base == GTS_Int || Base == GTS_Uint))
      Refusal = DiagId::IntegerVaryingNotFlat;
    else if (!Flat && structHas(Context, T, SF_HasInteger))
      Refusal = DiagId::IntegerStructVaryingNotFlat;
    else
      continue;
    return true;
  }
  return false;
}

// The list of types an input or output may have, as the refusal gives it.
std::string varyingTypesText(ParseContext *Context) {
  std::string Text = "may only be floating-point scalars, floating-point vectors, matrices, "
                     "signed or unsigned integers or integer vectors";
  if (DoublesAvailable(Context))
    Text += " double scalars, double vectors, double matrices";
  if (ContextFeatureAvailable(Context, GLSLFeature::StructVertexOutputs))
    Text += ContextFeatureAvailable(Context, GLSLFeature::InterfaceArraysOfArrays)
                ? " structures, arrays of any these, or arrays of arrays of these"
                : " or arrays or structures of any these";
  return Text;
}

constexpr uint32_t kYuvOutputLocationId = 7, kYuvFormatId = 100;

// A fragment output declared layout(yuv) marks its location, or location
// 0 when it has none, in the state's mask.
void noteYuvOutput(ParseContext *Context, QualifiedType &Type) {
  const LayoutEntry *Yuv =
      FindEntryByKey(kYuvFormatId, Type.layoutEntryCount, Type.layoutEntries, true);
  GLSLCompilerState *State = Context->compilerData ? Context->compilerData->state : nullptr;
  if (!Yuv || !State)
    return;
  const LayoutEntry *Location =
      FindEntryByKey(kYuvOutputLocationId, Type.layoutEntryCount, Type.layoutEntries, true);
  int32_t Bit = Location ? Location->value : 0;
  if (Bit >= 0 && Bit < 32)
    State->yuvOutputMask |= 1u << Bit;
}

} // namespace

// The interface rules of inputs and outputs (storages 4-6, 9-12, 14-20).
bool CheckInterfaceRules(ParseContext *Context, const ScannerToken *Token, const char *Name,
                         QualifiedType &Type) {
  GLSLInfoLog *Log = Context->log;
  uint32_t Storage = Type.storageQualifier;
  uint32_t T = Type.typeSpecifier;
  uint32_t Base = TypeInfo(T).baseType;
  bool Struct = T == GTS_Struct, Block = Struct && (Type.blockFlags & 1);
  bool Array = Type.arrayDimensionCount != 0;
  const char *StorageText = StorageQualifierText(Storage);
  // Structs.
  if (Struct) {
    auto *Definition =
        static_cast<StructDefinition *>(SymTabGetData(Context->programTable, Type.structId));
    if (!Definition || Definition->kind != SK_StructDefinition) {
      InfoLogAddDiagAt(Log, Token, DiagId::UndefinedStruct);
      return false;
    }
    if (!Block && !ContextFeatureAvailable(Context, GLSLFeature::StructInterfaceVariables)) {
      bool Varying = Storage == GSQ_VertexOut || Storage == GSQ_FragmentIn ||
                     Storage == GSQ_TessConstData || Storage == GSQ_TessEvalConst;
      if (Varying && Array) {
        InfoLogAddDiagAt(Log, Token, DiagId::StructArrayVarying);
        return false;
      }
      if (Varying && (Definition->flags & (SF_HasArrayMember | SF_HasStructMember))) {
        InfoLogAddDiagAt(Log, Token, DiagId::StructWithArraysVarying);
        return false;
      }
    }
  }
  bool Flat = Type.auxiliaryQualifiers & AB_Flat;
  bool Double = Base == GTS_Double;
  bool Integer = Base == GTS_Int || Base == GTS_Uint;
  bool IntegerStruct = structHas(Context, Type, SF_HasInteger);
  // GLSL 4.00 section 4.3.4: a fragment input of any double-based type is
  // flat, also as a member of a struct or block.
  if (Storage == GSQ_FragmentIn && !Flat &&
      (Double || (Struct && holdsInterpolatedDouble(Context, Type.structId, 0))))
    InfoLogAddDiagAt(Log, Token, DiagId::DoubleVaryingNotFlat);
  if ((Integer || IntegerStruct) && (Storage == GSQ_VertexOut || Storage == GSQ_FragmentIn)) {
    if (!ContextFeatureReported(Context, Token, GLSLFeature::IntegerVaryings, "integer varyings"))
      return false;
    bool Exempt = Block ||
                  (Storage == GSQ_VertexOut &&
                   !ContextFeatureAvailable(Context, GLSLFeature::FlatIntegerVertexOutputs)) ||
                  Context->stage == BIS_TessControl || Context->stage == BIS_TessEvaluation;
    if (!Flat && !Exempt)
      InfoLogAddDiagAt(Log, Token,
                       IntegerStruct ? DiagId::IntegerStructVaryingNotFlat
                                     : DiagId::IntegerVaryingNotFlat);
  }
  if (Block && Storage == GSQ_FragmentIn) {
    DiagId Refusal = DiagId::VaryingType;
    if (refusedFragmentBlockMember(Context, Type.structId, Refusal))
      InfoLogAddDiagAt(Log, Token, Refusal);
  }
  // GLSL 4.30 sections 4.3.4 and 4.3.6: inputs and outputs are numeric, or
  // arrays or structures of these, so none is or holds a bool (section
  // 4.3.9 judges block members alike). The declaration stands, so that
  // its uses report nothing more.
  const bool BoolRefused =
      passesBetweenStages(Storage) && (Base == GTS_Bool || structHas(Context, Type, SF_HasBool));
  if (BoolRefused)
    InfoLogAddDiagAt(Log, Token, DiagId::VaryingType, StorageText,
                     varyingTypesText(Context).c_str());
  if ((Integer || IntegerStruct) && Storage == GSQ_VertexIn &&
      !ContextFeatureReported(Context, Token, GLSLFeature::IntegerAttributes, "integer attributes"))
    return false;
  if ((Double || Integer || Storage == GSQ_VertexIn) && Flat)
    Type.auxiliaryQualifiers &= ~uint32_t(AB_Centroid); // centroid means nothing for them
  if (Storage == GSQ_VertexIn) {
    if (Context->stage != BIS_Vertex) {
      InfoLogAddDiagAt(Log, Token, DiagId::VertexShadersOnly, StorageText);
      return false;
    }
    bool Doubles = AllowDoubleVertexInputs(Context);
    if (!(Base == GTS_Float || Integer || IntegerStruct || (Double && Doubles))) {
      const char *Or = Doubles ? " or double" : "";
      InfoLogAddDiagAt(Log, Token, DiagId::VertexInputType, StorageText, Or, Or,
                       Doubles ? " or double matrix" : "");
      return false;
    }
    if (!Array && !ContextAtGlobalScope(Context)) {
      InfoLogAddDiagAt(Log, Token, DiagId::OnlyGlobalScope, StorageText);
      return false;
    }
    if (Array && !ContextFeatureReported(Context, Token, GLSLFeature::VertexInputArrays,
                                         "vertex shader input declared as array"))
      return false;
  }
  if ((Storage == GSQ_VertexOut || Storage == GSQ_FragmentIn) && !BoolRefused) {
    auto Extension = [&](uint32_t E) { return ContextExtension(Context, E); };
    bool ArraysOfArrays =
        Extension(EXT_EXT_shader_io_blocks) || Extension(EXT_OES_shader_io_blocks) ||
        ContextFeatureAvailable(Context, GLSLFeature::ShaderIoBlocksEs) ||
        ContextFeatureAvailable(Context, GLSLFeature::InterfaceArraysOfArrays) ||
        (ContextApi(Context) == 0 && ContextFeatureAvailable(Context, GLSLFeature::ArraysOfArrays));
    bool StructsAllowed = ContextFeatureAvailable(Context, GLSLFeature::StructVertexOutputs);
    bool Allowed = Type.arrayDimensionCount <= 1 || ArraysOfArrays;
    if (Allowed) {
      // GLSL 1.50 section 4.3.6: desktop outputs may be "arrays or
      // structures of any these", nested; GLSL ES 3.00 section 4.3.6 bars
      // arrays of structures and structures of structures.
      if (Struct && ContextApi(Context) == 0)
        Allowed = StructsAllowed;
      else if (Struct)
        Allowed = StructsAllowed &&
                  (ArraysOfArrays || (!Array && !structHas(Context, Type, SF_HasStructMember)));
      else if (Double)
        Allowed = DoublesAvailable(Context);
      else
        Allowed = Base == GTS_Float || Integer;
    }
    if (!Allowed) {
      InfoLogAddDiagAt(Log, Token, DiagId::VaryingType, StorageText,
                       varyingTypesText(Context).c_str());
      return false;
    }
  }
  if (Storage == GSQ_FragmentOut || Storage == GSQ_FragmentInOut) {
    bool Nested = ContextFeatureAvailable(Context, GLSLFeature::FragmentOutputArraysOfArrays);
    bool Allowed = Type.arrayDimensionCount <= 1 ||
                   (Nested || (ContextApi(Context) == 0 &&
                               ContextFeatureAvailable(Context, GLSLFeature::ArraysOfArrays)));
    // GLSL 1.30 section 4.3.6: matrices cannot be fragment outputs.
    Allowed = Allowed && (Base == GTS_Float || Integer) && !Struct && !IsMatrixType(T);
    if (!Allowed) {
      InfoLogAddDiagAt(Log, Token,
                       Nested ? DiagId::FragmentOutputTypeNested : DiagId::FragmentOutputType,
                       StorageText);
      return false;
    }
    noteYuvOutput(Context, Type);
  }
  if (!ContextAtGlobalScope(Context)) {
    InfoLogAddDiagAt(Log, Token, DiagId::OnlyGlobalScope, Name);
    return false;
  }
  return true;
}

} // namespace pxc
