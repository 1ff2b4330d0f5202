//===- ZYTLLVMIntrinsicLowerPass.cpp - Intrinsics the writer cannot take --===//
#include "passes/feature/ZYTLLVMIntrinsicLowerPass.h"

#include "passes/feature/IntrinsicCallFolds.h"
#include "passes/feature/MemoryIntrinsicExpansion.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/PassReporting.h"
#include "target/Utils/RecursiveValueEraser.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

bool isDroppedIntrinsic(Intrinsic::ID ID) {
  switch (ID) {
  case Intrinsic::lifetime_start:
  case Intrinsic::lifetime_end:
  case Intrinsic::stacksave:
  case Intrinsic::stackrestore:
  case Intrinsic::trap:
    return true;
  default:
    return false;
  }
}

// Handles one intrinsic call; true when it was rewritten and queued.
bool lowerIntrinsicCall(CallInst &Call, RecursiveValueEraser &Eraser, const TypeSizeInfo &Sizes) {
  if (isDroppedIntrinsic(Call.getIntrinsicID())) {
    Eraser.insert(&Call);
    return true;
  }
  if (auto *Set = dyn_cast<MemSetInst>(&Call)) {
    lowerMemSet(*Set, Eraser, Sizes);
    return true;
  }
  if (auto *Copy = dyn_cast<MemCpyInst>(&Call)) {
    lowerMemCpy(*Copy, Eraser, Sizes);
    return true;
  }
  if (auto *Move = dyn_cast<MemMoveInst>(&Call)) {
    lowerMemMove(*Move, Eraser, Sizes);
    return true;
  }
  if (Constant *Folded = foldIntrinsicCall(Call)) {
    Call.replaceAllUsesWith(Folded);
    Eraser.insert(&Call);
    return true;
  }
  return false;
}

} // namespace

PreservedAnalyses ZYTLLVMIntrinsicLowerPass::run(Module &M, ModuleAnalysisManager &) {
  SmallPtrSet<Function *, 8> LostCalls;
  SmallVector<Function *, 8> LostInOrder;
  auto Record = [&](Value *V) {
    if (auto *Call = dyn_cast<CallInst>(V))
      if (Function *Callee = Call->getCalledFunction(); Callee && Callee->isIntrinsic())
        if (LostCalls.insert(Callee).second)
          LostInOrder.push_back(Callee);
  };

  TypeSizeInfo Sizes(M);
  bool Changed = false;
  for (Function &F : M) {
    SmallVector<CallInst *, 16> Calls;
    for (Instruction &I : instructions(F))
      if (auto *Call = dyn_cast<CallInst>(&I))
        if (Function *Callee = Call->getCalledFunction(); Callee && Callee->isIntrinsic())
          Calls.push_back(Call);
    RecursiveValueEraser Eraser(0, Record);
    for (auto It = Calls.rbegin(); It != Calls.rend(); ++It)
      Changed |= lowerIntrinsicCall(**It, Eraser, Sizes);
    Eraser.drain();
  }
  for (Function *Declaration : LostInOrder)
    if (Declaration->use_empty())
      Declaration->eraseFromParent();
  return preservedAPIInfoUnlessChanged(Changed);
}

} // namespace pxc
