//===- ForceMediumPrecisionPass.cpp - Medium precision for fragment outputs ===//
#include "passes/feature/ForceMediumPrecisionPass.h"

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Transforms/PrecisionInfo.h"
#include "target/Transforms/PrecisionInserter.h"
#include "target/Utils/AddressSpaces.h"

#include "target/Utils/PassReporting.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <deque>

using namespace llvm;

namespace pxc {

namespace {

// Walks backwards from each value stored to a fragment output, collects the instructions it is
// computed from, then marks the floating-point ones as medium precision. The answer covers the
// whole module: one contributor refused by forbidsMediumPrecision ends the walk with false. Since
// marking waits until the walk is over, such a refusal leaves the IR untouched.
unsigned pointerAddressSpace(const Value *Pointer) {
  return Pointer->getType()->getScalarType()->getPointerAddressSpace();
}

// Contributions that may not be computed at medium precision: private
// functions (and calls through pointers), and memory other than resources
// and fragment inputs.
bool forbidsMediumPrecision(const Instruction *I) {
  if (const auto *Call = dyn_cast<CallBase>(I)) {
    const Function *Callee = Call->getCalledFunction();
    return !Callee || Callee->hasPrivateLinkage();
  }
  if (const auto *Load = dyn_cast<LoadInst>(I)) {
    unsigned Space = pointerAddressSpace(Load->getPointerOperand());
    return Space != addrspace::Resource && Space != addrspace::FragmentInput;
  }
  return false;
}

} // namespace

bool forceMediumPrecision(Module &M) {
  std::deque<Value *> Queue;
  for (Function &F : M)
    for (BasicBlock &BB : F)
      for (Instruction &I : BB)
        if (auto *Store = dyn_cast<StoreInst>(&I))
          if (pointerAddressSpace(Store->getPointerOperand()) == addrspace::FragmentOutput)
            Queue.push_back(Store->getValueOperand());

  // Doubles as the visited set, so the walk ends on phi cycles, and keeps insertion order, so the
  // marking order is the same in each run.
  SetVector<Instruction *> Contributors;
  while (!Queue.empty()) {
    // Arguments are no instructions, so they give null here and end their branch without a
    // refusal.
    auto *I = dyn_cast<Instruction>(Queue.front());
    Queue.pop_front();
    // Operations that already compute at medium precision end the walk.
    if (!I || getPrecisionInfo(I).mediumPrecision || Contributors.count(I))
      continue;
    if (forbidsMediumPrecision(I))
      return false;
    Contributors.insert(I);
    // Pointer operands are not followed, so a load's address arithmetic is neither checked nor
    // marked. Other operands are, including the arguments of a permitted call.
    for (Value *Operand : I->operands())
      if (!isa<Constant>(Operand) && !Operand->getType()->isPointerTy())
        Queue.push_back(Operand);
  }

  bool Marked = false;
  for (Instruction *I : Contributors) {
    if (!isFloatingPointOperation(I))
      continue;
    PrecisionInserter::applyPrecision(getPrecisionInfo(I).fastMathFlags, /*MediumPrecision=*/true,
                                      I);
    Marked = true;
  }
  return Marked;
}

PreservedAnalyses ForceMediumPrecisionPass::run(Module &M, ModuleAnalysisManager &) {
  return preservedCFGAPIInfoAndCallGraphUnlessChanged(forceMediumPrecision(M));
}

} // namespace pxc
