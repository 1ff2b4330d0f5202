//===- HwProgramRegistry.h - Stand-in back end: programs made ---*- C++ -*-===//
#pragma once

#include <cstdint>

namespace zyt_standin {

// Counts a compiled program's code block as live, so that
// KLDCleanupPolyvexHw accepts it once.
void registerHwProgram(const void *Code);

// The words of a constant bank's mask: one bit per constant word, 32 to a
// word, as the compile input and the description lay it out.
inline uint32_t constantMaskWords(uint32_t ConstantWords) {
  return uint32_t((uint64_t(ConstantWords) + 31) / 32);
}

} // namespace zyt_standin
