//===- BuiltInLimitDefaults.h - The tools' built-in limits ----------------===//
//
// The values a tool or a test takes for the built-in limits record when no
// driver gives them (the defaults of BuiltInLimits.def).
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

} // namespace pxc
