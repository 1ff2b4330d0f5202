//===- PromoteEnqueueRecordsPass.cpp - Enqueuers' records into values -----===//
#include "builtins/enqueue/PromoteEnqueueRecordsPass.h"

#include "target/Utils/FinishedBodies.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Transforms/Scalar/SROA.h"

using namespace llvm;

namespace pxc {
namespace {

// The generated enqueue code, not a function of the program's that took
// its name.
bool isEnqueuer(const Function *F) {
  return F && F->getName().startswith("::VEM:KernelEnqueue") && !F->isDeclaration() &&
         hasFinishedBody(*F);
}

bool callsEnqueuer(const Function &F) {
  for (const BasicBlock &BB : F)
    for (const Instruction &I : BB)
      if (const auto *Call = dyn_cast<CallBase>(&I))
        if (isEnqueuer(Call->getCalledFunction()))
          return true;
  return false;
}

} // namespace

PreservedAnalyses PromoteEnqueueRecordsPass::run(Function &F, FunctionAnalysisManager &AM) {
  if (F.isDeclaration() || !callsEnqueuer(F))
    return PreservedAnalyses::all();
  return SROAPass().run(F, AM);
}

} // namespace pxc
