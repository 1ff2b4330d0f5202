//===- ImplicitConversions.cpp - Which types convert implicitly here ------===//
#include "glsl/frontend/sema/ImplicitConversions.h"

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/support/GLSLTypes.h"

namespace pxc {

bool DoublesAvailable(ParseContext *Context) {
  return ContextFeatureAvailable(Context, GLSLFeature::DoubleTypes) || ContextExtension(Context, EXT_ARB_gpu_shader_fp64);
}

uint32_t GetImplicitConversionFlags(ParseContext *Context) {
  const GLSLCompilerData *Data = Context->compilerData;
  bool Desktop = !Data || Data->languageProfile == GLSLApiDesktop;
  // The compiler data may make implicit conversions a desktop 110 feature.
  bool Available =
      ContextFeatureAvailable(Context, GLSLFeature::ImplicitConversions) ||
      (Data && Data->implicitConversionOverride && Desktop && Context->languageVersion >= 110);
  bool IntToUint =
      ContextFeatureAvailable(Context, GLSLFeature::IntToUintConversion) || ContextExtension(Context, EXT_ARB_gpu_shader5);
  bool Doubles = DoublesAvailable(Context);
  uint32_t Flags = 0;
  if (IntToUint)
    Flags |= kConvertIntToUint;
  if (!Available) {
    if (Doubles)
      Flags |= kConvertFloatToDouble;
  } else {
    Flags |= kConvertIntToFloat;
    if (Context->languageVersion >= 130)
      Flags |= kConvertUintToFloat;
    if (Doubles) {
      Flags |= kConvertFloatToDouble | kConvertIntToDouble;
      if (Context->languageVersion >= 130)
        Flags |= kConvertUintToDouble;
    }
  }
  if (ContextExtension(Context, EXT_EXT_shader_implicit_conversions))
    Flags |= kConvertIntToFloat | kConvertUintToFloat | kConvertIntToUint;
  return Flags;
}

bool IsImplicitlyConvertible(uint32_t From, uint32_t To, uint32_t Flags) {
  if (From == To)
    return true;
  if (!Flags || From >= kTypeSpecifierCount || To >= kTypeSpecifierCount)
    return false;
  const GLSLTypeSpecifierInfo &A = TypeInfo(From), &B = TypeInfo(To);
  if (A.components != B.components || A.columns != B.columns)
    return false;
  bool FromMatrix = IsMatrixType(From), ToMatrix = IsMatrixType(To);
  if (FromMatrix || ToMatrix)
    return FromMatrix && ToMatrix && B.baseType == kTypeDouble &&
           (A.baseType == kTypeFloat || A.baseType == kTypeDouble) &&
           (Flags & kConvertFloatToDouble);
  uint32_t Bit = 0;
  switch (A.baseType) {
  case kTypeInt:
    Bit = B.baseType == kTypeFloat    ? uint32_t(kConvertIntToFloat)
          : B.baseType == kTypeUint   ? uint32_t(kConvertIntToUint)
          : B.baseType == kTypeDouble ? uint32_t(kConvertIntToDouble)
                                      : 0;
    break;
  case kTypeUint:
    Bit = B.baseType == kTypeFloat    ? uint32_t(kConvertUintToFloat)
          : B.baseType == kTypeDouble ? uint32_t(kConvertUintToDouble)
                                      : 0;
    break;
  case kTypeFloat:
    Bit = B.baseType == kTypeDouble ? uint32_t(kConvertFloatToDouble) : 0;
    break;
  default:
    break;
  }
  return Bit && (Flags & Bit);
}

} // namespace pxc
