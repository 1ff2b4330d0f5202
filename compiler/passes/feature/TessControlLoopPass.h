//===- TessControlLoopPass.h - Loops of tessellation-control shaders ------===//
//
// A tessellation-control shader runs once per output vertex of a patch,
// and its invocations meet at "VEM::TessBarrier" calls. The pass turns each
// entry point into one invocation that does the work of all of them: the
// regions between barriers (partitions) each become a loop over the
// invocation index "VEM::LocalInvocationId", from 0 to the patch's output
// vertex count N. Values that depend on the invocation index and cross
// from one partition to another, and every stack variable, get one slot
// per invocation.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace llvm {
class DominatorTree;
} // namespace llvm

namespace pxc {

class APIInfo;

// The largest output patch the target's tessellator accepts.
constexpr unsigned MaxOutputPatchSize = 32;

// Rewrites the entry point F into partition loops; true when it changed F.
// A shader the loops cannot express fails the compile.
bool rewriteTessControlLoops(llvm::Function &F, APIInfo &Info, llvm::DominatorTree &DT);

class TessControlLoopPass : public llvm::PassInfoMixin<TessControlLoopPass> {
public:
  static llvm::StringRef name() { return "TessControlLoopPass"; }
  // Nothing preserved when any entry point changed, everything otherwise.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
