//===- DriverSettingDefaults.h - The tools' driver settings ---------------===//
//
// The driver settings a tool or a test takes when no driver gives them
// (the defaults of DriverSettings.def).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"

#include <cstdint>

namespace pxc {

inline void SetDefaultDriverSettings(uint32_t (&Words)[GLSL_DRIVER_WORD_COUNT]) {
  static const uint32_t Defaults[GLSL_DRIVER_SETTING_COUNT] = {
#define GLSL_DRIVER_SETTING(Word, Name, Default) Default,
#include "glsl/frontend/driver/DriverSettings.def"
#undef GLSL_DRIVER_SETTING
  };
  for (uint32_t W = 0; W < GLSL_DRIVER_SETTING_COUNT; ++W)
    Words[W] = Defaults[W];
}

} // namespace pxc
