//===- ContextQueries.h - What the language allows at this point ----------===//
//
// The questions every check asks of the parse context: the API (desktop or
// ES), the deprecation version the driver set, whether a feature is in
// the language here, a feature required with a message, and whether an
// extension is enabled. The checks and the parser's actions ask through
// these rather than keep copies, so every check answers alike.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl_compiler.h"

namespace pxc {

// 0 desktop GLSL, 1 GLSL ES.
inline uint32_t ContextApi(const ParseContext *Context) {
  return Context->compilerData ? Context->compilerData->languageProfile : 0;
}

// The precision a written or default precision means here. Desktop GLSL
// accepts precision qualifiers for portability only, without effect on
// how values are stored or computed: low and medium mean high there,
// whatever defaults a driver gives for GLSL ES.
inline uint32_t ContextPrecision(const ParseContext *Context, uint32_t Precision) {
  bool Reduced = Precision == GP_Low || Precision == GP_Medium;
  return Reduced && ContextApi(Context) == GLA_Desktop ? uint32_t(GP_High) : Precision;
}

// The deprecation version of the compile (0 without compiler data).
inline uint32_t ContextDeprecationVersion(const ParseContext *Context) {
  return Context->compilerData ? Context->compilerData->deprecationVersion : 0;
}

inline bool ContextFeatureAvailable(const ParseContext *Context, GLSLFeature Feature) {
  return isFeatureAvailable(ContextApi(Context), Context->languageVersion,
                            ContextDeprecationVersion(Context), Feature);
}

// A feature through the report (a warning or an error at the token);
// false when it is refused.
inline bool ContextFeatureReported(ParseContext *Context, const ScannerToken *Token,
                                   GLSLFeature Feature, const char *Name) {
  return CheckFeatureVersionAndReport(
      Context->log, Token, Context->languageVersion, ContextDeprecationVersion(Context),
      getFeatureVersionWord(ContextApi(Context), Feature), Name, "");
}

// Whether the extension is enabled here (marking it used).
inline bool ContextExtension(ParseContext *Context, uint32_t Extension) {
  return CheckAndMarkExtension(Extension, Context->enabledExtensions, Context->usedExtensions);
}

// GLSL 1.50 sections 4.1.9 and 4.3.8.1: a geometry input array declared
// without a size takes it from the input layout, and until one is declared
// it may be neither indexed with a variable nor asked its length.
inline bool ContextGeometryInputsUnsized(const ParseContext *Context, uint32_t Storage) {
  return Storage == GSQ_GeometryIn && Context->stage == 3 && Context->compilerData &&
         !Context->compilerData->layout.geometryInputPrimitive &&
         !Context->geometryInputDeclaredSize;
}

} // namespace pxc
