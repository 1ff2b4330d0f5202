//===- DeclarationSupport.h - Version facts of a declaration's context ---===//
//
// What the declaration rules ask of the parse context: the language, its
// features and extensions at this point, and the scope.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/sema/GLSLTypes.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/SymbolTable.h"

namespace pxc {

// 0 desktop GLSL, 1 GLSL ES.
inline uint32_t ContextApi(const ParseContext *Context) {
  return Context->compilerData ? Context->compilerData->languageProfile : 0;
}

inline bool ContextFeatureAvailable(const ParseContext *Context, GLSLFeature Feature) {
  const GLSLCompilerData *Data = Context->compilerData;
  return isFeatureAvailable(ContextApi(Context), Context->languageVersion,
                            Data ? Data->deprecationVersion : 0, Feature);
}

// Arrays as values (initialisers and operands, ArrayValues): from desktop
// 120 and ES 300, or from desktop 110 when the driver relaxes the version
// of implicit conversions.
inline bool ContextArrayValuesAvailable(const ParseContext *Context) {
  const GLSLCompilerData *Data = Context->compilerData;
  if (Data && Data->implicitConversionOverride && ContextApi(Context) == 0 &&
      Context->languageVersion >= 110)
    return true;
  return ContextFeatureAvailable(Context, GLSLFeature::ArrayValues);
}

// A feature through the report (a warning or an error at the token);
// false when it is refused.
inline bool ContextFeatureReported(ParseContext *Context, const ScannerToken *Token,
                                   GLSLFeature Feature, const char *Name) {
  const GLSLCompilerData *Data = Context->compilerData;
  return CheckFeatureVersionAndReport(Context->log, Token, Context->languageVersion,
                                      Data ? Data->deprecationVersion : 0,
                                      getFeatureVersionWord(ContextApi(Context), Feature), Name,
                                      "");
}

// Whether the extension is enabled here (marking it used).
inline bool ContextExtension(ParseContext *Context, uint32_t Extension) {
  return CheckAndMarkExtension(Extension, Context->enabledExtensions, Context->usedExtensions);
}

inline bool ContextAtGlobalScope(const ParseContext *Context) {
  return Context->programTable->level <= Context->programTable->baseScope;
}

// Geometry, tessellation control and evaluation inputs and outputs: one
// element per vertex.
inline bool IsPerVertexStorage(uint32_t Storage) {
  return Storage >= kStorageGeometryIn && Storage <= kStorageTessEvalIn;
}

} // namespace pxc
