//===- HwProgramRegistry.h - Stand-in back end: programs made ---*- C++ -*-===//
#pragma once

namespace zyt_standin {

// Counts a compiled program's code block as live, so that
// KLDCleanupPolyvexHw accepts it once.
void registerHwProgram(const void *Code);

} // namespace zyt_standin
