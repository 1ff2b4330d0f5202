//===- ReplaceByValArgsPass.cpp - Private copies of by-value arguments ----===//
#include "passes/feature/ReplaceByValArgsPass.h"

#include "target/Analysis/APIKind.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/PassReporting.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

bool replaceByValArgs(Function &F) {
  if (F.isDeclaration() || !isEntryFunction(getAPIKind(*F.getParent()), &F))
    return false;
  // Every copy goes before the block's former first instruction, in
  // parameter order.
  Instruction *Start = &*F.getEntryBlock().getFirstInsertionPt();
  bool Changed = false;
  for (Argument &A : F.args()) {
    auto *PT = dyn_cast<PointerType>(A.getType());
    if (!PT || PT->getAddressSpace() != addrspace::Private || !A.hasByValAttr())
      continue;
    Type *T = A.getParamByValType();
    auto *Copy =
        new AllocaInst(T, addrspace::Private, ConstantInt::get(Type::getInt32Ty(F.getContext()), 1),
                       "ByValArgAlloca", Start);
    // The code moves to the copy. The debug description stays on the
    // argument, which holds the value the copy starts from: a copy that
    // optimisation splits up would leave the variable without a location.
    A.replaceUsesWithIf(Copy, [](Use &) { return true; });
    auto *Value = new LoadInst(T, &A, "ArgLoad", Start);
    new StoreInst(Value, Copy, Start);
    Changed = true;
  }
  return Changed;
}

PreservedAnalyses ReplaceByValArgsPass::run(Function &F, FunctionAnalysisManager &) {
  return preservedCFGAPIInfoAndCallGraphUnlessChanged(replaceByValArgs(F));
}

} // namespace pxc
