//===- CoeffOptPass.h - Coefficient copies into kernel-start tasks --------===//
//
// Asynchronous copies of coefficient tables from global or constant memory
// into local memory, made at the very start of a compute kernel, move with
// the address arithmetic they need into the kernel's coefficient-update
// task (CoefficientUpdateTasks.h), so that one identifiable function fills
// the tables. A barrier that only fenced those copies goes away.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace llvm {
class Value;
} // namespace llvm

namespace pxc {

class APIInfo;
class CallGraphInfo;

// Whether V can be recomputed at the kernel's start: no operand reads memory
// that an earlier write in the kernel may have changed.
bool isKernelStartInvariant(llvm::Value *V);

class CoeffOptPass : public llvm::PassInfoMixin<CoeffOptPass> {
public:
  // Force: give every compute kernel a task, whatever its work-group size
  // and whether a copy moves.
  explicit CoeffOptPass(bool Force = false) : Force(Force) {}
  static llvm::StringRef name() { return "CoeffOptPass"; }
  bool forced() const { return Force; }

  // Entry functions, then enqueued kernels; the CFG analyses and APIInfo
  // stay valid after a change.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);

  // The gate: compute stage only, small work-groups (1 to 128 invocations)
  // only when forced.
  static bool runOnFunction(llvm::Function &F, const CallGraphInfo &CallGraph, const APIInfo &Info,
                            bool Force);
  // The body; true when F changed or Force is set.
  static bool hoistCopies(llvm::Function &F, const CallGraphInfo &CallGraph, bool Force);

private:
  bool Force;
};

} // namespace pxc
