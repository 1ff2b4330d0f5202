//===- ImplicitConversions.cpp - Which types convert implicitly here ------===//
#include "glsl/frontend/sema/ImplicitConversions.h"

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/support/GLSLTypes.h"

namespace pxc {

// Works out which implicit conversions hold for the current parse and judges single type pairs
// against them. GetImplicitConversionFlags turns the language version, the enabled extensions and
// the compiler data into a bit set, asking DoublesAvailable for the double bits.
// IsImplicitlyConvertible then needs only that set and two type specifiers, so it reads no parse
// state itself.
bool DoublesAvailable(ParseContext *Context) {
  return ContextFeatureAvailable(Context, GLSLFeature::DoubleTypes) ||
         ContextExtension(Context, EXT_ARB_gpu_shader_fp64);
}

uint32_t GetImplicitConversionFlags(ParseContext *Context) {
  const GLSLCompilerData *Data = Context->compilerData;
  bool Desktop = !Data || Data->languageProfile == GLA_Desktop;
  // The compiler data may make implicit conversions a desktop 110 feature.
  bool Available =
      ContextFeatureAvailable(Context, GLSLFeature::ImplicitConversions) ||
      (Data && Data->implicitConversionOverride && Desktop && Context->languageVersion >= 110);
  bool IntToUint = ContextFeatureAvailable(Context, GLSLFeature::IntToUintConversion) ||
                   ContextExtension(Context, EXT_ARB_gpu_shader5);
  bool Doubles = DoublesAvailable(Context);
  uint32_t Flags = 0;
  if (IntToUint)
    Flags |= ICF_IntToUint;
  // Without the general conversions float to double still holds wherever doubles exist, but int to
  // double does not.
  if (!Available) {
    if (Doubles)
      Flags |= ICF_FloatToDouble;
  } else {
    Flags |= ICF_IntToFloat;
    if (Context->languageVersion >= 130)
      Flags |= ICF_UintToFloat;
    if (Doubles) {
      Flags |= ICF_FloatToDouble | ICF_IntToDouble;
      if (Context->languageVersion >= 130)
        Flags |= ICF_UintToDouble;
    }
  }
  // Adds its three bits whatever the version, so int to float can hold even where Available is
  // false.
  if (ContextExtension(Context, EXT_EXT_shader_implicit_conversions))
    Flags |= ICF_IntToFloat | ICF_UintToFloat | ICF_IntToUint;
  return Flags;
}

bool IsImplicitlyConvertible(uint32_t From, uint32_t To, uint32_t Flags) {
  if (From == To)
    return true;
  // The range test comes before TypeInfo is asked about either specifier.
  if (!Flags || From >= GTS_SpecifierCount || To >= GTS_SpecifierCount)
    return false;
  const GLSLTypeSpecifierInfo &A = TypeInfo(From), &B = TypeInfo(To);
  if (A.components != B.components || A.columns != B.columns)
    return false;
  bool FromMatrix = IsMatrixType(From), ToMatrix = IsMatrixType(To);
  // Matrices convert only to double matrices of the same shape, and the one bit covers them: mat3
  // to dmat3 passes with ICF_FloatToDouble, mat3 to dmat4 already failed on its columns.
  if (FromMatrix || ToMatrix)
    return FromMatrix && ToMatrix && B.baseType == GTS_Double &&
           (A.baseType == GTS_Float || A.baseType == GTS_Double) && (Flags & ICF_FloatToDouble);
  uint32_t Bit = 0;
  switch (A.baseType) {
  case GTS_Int:
    Bit = B.baseType == GTS_Float    ? uint32_t(ICF_IntToFloat)
          : B.baseType == GTS_Uint   ? uint32_t(ICF_IntToUint)
          : B.baseType == GTS_Double ? uint32_t(ICF_IntToDouble)
                                     : 0;
    break;
  case GTS_Uint:
    Bit = B.baseType == GTS_Float    ? uint32_t(ICF_UintToFloat)
          : B.baseType == GTS_Double ? uint32_t(ICF_UintToDouble)
                                     : 0;
    break;
  case GTS_Float:
    Bit = B.baseType == GTS_Double ? uint32_t(ICF_FloatToDouble) : 0;
    break;
  default:
    break;
  }
  // A pair without a bit, such as uint to int or anything from bool, leaves Bit at 0 and is
  // refused.
  return Bit && (Flags & Bit);
}

} // namespace pxc
