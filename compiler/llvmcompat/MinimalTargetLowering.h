//===- MinimalTargetLowering.h - A TargetLowering for cost queries only ---===//
//
// Stands in for the target lowering a code-generating target would have.
// The zyt targets generate no machine code, but LLVM 14's BasicTTIImplBase
// calls getTLI() from its generic cost rules (for instance when the inliner
// or the unroller costs a call of llvm.fabs or llvm.memcpy) and crashes
// without one. This lowering has no register classes and leaves every value
// type legal, so those generic rules see a target on which every operation
// is native.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/CodeGen/TargetLowering.h"

namespace pxc {

class MinimalTargetLowering final : public llvm::TargetLowering {
public:
  explicit MinimalTargetLowering(const llvm::TargetMachine &TM) : llvm::TargetLowering(TM) {}
};

} // namespace pxc
