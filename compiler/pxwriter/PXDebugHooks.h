//===- PXDebugHooks.h - Where the writer's debug information hooks in -*- C++ -*-===//
//
// The kernel writer tells the debug-information builder of a compile that
// asks for debug information two things: that an instruction list is about
// to be filled with a function's translation, and that a kernel's record
// holds its tables and instructions, so its debug information can be
// written into it. A compile without debug information has no hooks.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "kld_polyvex.h"

namespace llvm {
class Function;
} // namespace llvm

namespace pxc {

class PXInstList;

class PXDebugHooks {
public:
  virtual ~PXDebugHooks() = default;
  // List is current and about to receive F's instructions.
  virtual void markFunctionStart(PXInstList &List, const llvm::Function &F) = 0;
  // K is filled and holds the kernel's emitted instructions.
  virtual void finishKernel(ComputeKernel &K) = 0;
};

} // namespace pxc
