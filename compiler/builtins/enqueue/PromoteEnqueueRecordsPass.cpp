//===- PromoteEnqueueRecordsPass.cpp - Enqueuers' records into values -----===//
#include "builtins/enqueue/PromoteEnqueueRecordsPass.h"

#include "builtins/enqueue/GeneratedEnqueuers.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Transforms/Scalar/SROA.h"

using namespace llvm;

namespace pxc {
namespace {

// Stops at the first direct call of generated enqueue code. An indirect call has no called
// function, so the null test passes over it.
bool callsEnqueuer(const Function &F) {
  for (const BasicBlock &BB : F)
    for (const Instruction &I : BB)
      if (const auto *Call = dyn_cast<CallBase>(&I))
        if (const Function *Callee = Call->getCalledFunction();
            Callee && isGeneratedEnqueuer(*Callee))
          return true;
  return false;
}

} // namespace

PreservedAnalyses PromoteEnqueueRecordsPass::run(Function &F, FunctionAnalysisManager &AM) {
  // Reporting everything preserved here keeps the cached analyses of functions that do not
  // enqueue.
  if (F.isDeclaration() || !callsEnqueuer(F))
    return PreservedAnalyses::all();
  // SROA's own report is handed on unchanged.
  return SROAPass().run(F, AM);
}

} // namespace pxc
