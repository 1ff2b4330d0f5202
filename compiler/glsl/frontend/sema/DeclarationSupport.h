//===- DeclarationSupport.h - Version facts of a declaration's context ---===//
//
// What the declaration rules ask of the parse context beyond the context
// queries: arrays as values, the scope, per-vertex storage.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/sema/ContextQueries.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

namespace pxc {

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

inline bool ContextAtGlobalScope(const ParseContext *Context) {
  return Context->programTable->level <= Context->programTable->baseScope;
}

// Geometry, tessellation control and evaluation inputs and outputs: one
// element per vertex.
inline bool IsPerVertexStorage(uint32_t Storage) {
  return Storage >= GSQ_GeometryIn && Storage <= GSQ_TessEvalIn;
}

// The storage whose variables the later stages place at a layout
// component: vertex inputs, outputs before rasterisation, fragment inputs
// and outputs.
inline bool IsPlacedAtComponents(uint32_t Storage) {
  return Storage == GSQ_VertexIn || Storage == GSQ_VertexOut || Storage == GSQ_FragmentIn ||
         Storage == GSQ_FragmentOut;
}

// The storage of the arrayed stages (per-vertex inputs, tessellation
// control per-vertex outputs, the patch outputs and inputs), whose scalars
// and vectors the later stages place at a layout component: each such
// variable is read or written through words of its own, published at its
// location x 4 + component.
inline bool IsArrayedAtComponents(uint32_t Storage) {
  return (Storage >= GSQ_GeometryIn && Storage <= GSQ_TessEvalIn) || Storage == GSQ_TessConstData ||
         Storage == GSQ_TessEvalConst;
}

// The storage whose array elements and matrix columns the later stages
// place a location each, from the component of the variable's location,
// when the variable stands at a component past 0 or shares a location
// with one that does (an arrayed stage's array beyond the vertex and a
// patch array among them).
inline bool TakesLocationsApart(uint32_t Storage) {
  return Storage == GSQ_VertexOut || Storage == GSQ_FragmentIn || IsArrayedAtComponents(Storage);
}

// The storage whose array elements and matrix columns always take a
// location each: each vertex input location is an attribute of its own,
// each fragment output location a render target of its own.
inline bool LaysElementsApart(uint32_t Storage) {
  return Storage == GSQ_VertexIn || Storage == GSQ_FragmentOut;
}

} // namespace pxc
