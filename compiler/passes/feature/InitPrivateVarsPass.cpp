//===- InitPrivateVarsPass.cpp - Private variables that start as zero -----===//
#include "passes/feature/InitPrivateVarsPass.h"

#include "target/Utils/PassReporting.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

PreservedAnalyses InitPrivateVarsPass::run(Function &F, FunctionAnalysisManager &) {
  // The presence of the named metadata is enough; its operands are not read.
  if (!F.getParent()->getNamedMetadata("__vem.init_private_vars"))
    return PreservedAnalyses::all();
  // Collected first, so that no stores are inserted while the instructions are being walked.
  SmallVector<AllocaInst *, 8> Slots;
  for (Instruction &I : instructions(F))
    if (auto *Slot = dyn_cast<AllocaInst>(&I))
      Slots.push_back(Slot);
  const DataLayout &DL = F.getParent()->getDataLayout();
  for (AllocaInst *Slot : Slots) {
    // An alloca is never a terminator, so a next instruction exists. Storing directly behind the
    // slot puts the zero ahead of the function's own accesses to it.
    IRBuilder<> B(Slot->getNextNode());
    Type *Ty = Slot->getAllocatedType();
    B.CreateAlignedStore(Constant::getNullValue(Ty), Slot, DL.getABITypeAlign(Ty));
  }
  return preservedCFGAndAPIInfoUnlessChanged(!Slots.empty());
}

} // namespace pxc
