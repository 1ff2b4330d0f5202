//===- BuiltInLimitDefaults.h - The tools' built-in limits ----------------===//
//
// The values a tool or a test takes for the built-in limits record and the
// default precisions when no driver gives them (the defaults of
// BuiltInLimits.def).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"

#include <cstdint>

namespace pxc {

inline void SetDefaultBuiltInLimits(int32_t (&Limits)[GLSL_LIMIT_WORD_COUNT]) {
  static const int32_t Defaults[GLSL_LIMIT_WORD_COUNT] = {
#define GLSL_LIMIT(Word, Name, Default) Default,
#include "glsl/frontend/builtins/BuiltInLimits.def"
#undef GLSL_LIMIT
  };
  for (uint32_t W = 0; W < GLSL_LIMIT_WORD_COUNT; ++W)
    Limits[W] = Defaults[W];
}

// The default precisions a GLSL ES driver gives each stage: the vertex
// stage highp float and int, the fragment stage mediump int and no float
// (a fragment shader must state one), lowp samplers in both.
inline void SetDriverDefaultPrecisions(GLSLCompilerData &Data) {
  Data.defaultPrecisions[GLSL_DEFAULT_PRECISION_VERTEX_FLOAT] = 3;
  Data.defaultPrecisions[GLSL_DEFAULT_PRECISION_VERTEX_INT] = 3;
  Data.defaultPrecisions[GLSL_DEFAULT_PRECISION_VERTEX_SAMPLER] = 1;
  Data.defaultPrecisions[GLSL_DEFAULT_PRECISION_FRAGMENT_FLOAT] = 0;
  Data.defaultPrecisions[GLSL_DEFAULT_PRECISION_FRAGMENT_INT] = 2;
  Data.defaultPrecisions[GLSL_DEFAULT_PRECISION_FRAGMENT_SAMPLER] = 1;
  Data.defaultPrecisions[GLSL_DEFAULT_PRECISION_ATOMIC_COUNTER] = 3;
}

} // namespace pxc
