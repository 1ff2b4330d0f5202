//===- SamplerSourceTracing.cpp - Where an OpenCL sampler value comes from ===//
#include "passes/feature/SamplerSourceTracing.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {
namespace {

constexpr char SamplerInitializer[] = "__translate_sampler_initializer";

// Tracing a load walks its pointer's users, which may lead back to the same
// load (a value stored where it was loaded from): Walked holds the loads on
// the way so that such a loop ends.
Value *trace(Value *V, AllocaInst *&Slot, SmallPtrSetImpl<LoadInst *> &Walked) {
  while (true) {
    if (isa<ConstantInt>(V) || isa<Argument>(V))
      return V;
    auto *I = dyn_cast<Instruction>(V);
    if (!I)
      return nullptr;
    if (auto *SI = dyn_cast<StoreInst>(I)) {
      V = SI->getValueOperand();
      continue;
    }
    if (auto *CI = dyn_cast<CallInst>(I)) {
      Function *Callee = CI->getCalledFunction();
      if (!Callee || !Callee->isDeclaration() || Callee->getName() != SamplerInitializer ||
          CI->arg_size() < 1)
        return nullptr;
      V = CI->getArgOperand(0);
      continue;
    }
    auto *LI = dyn_cast<LoadInst>(I);
    if (!LI || !Walked.insert(LI).second)
      return nullptr;
    Value *P = LI->getPointerOperand();
    if (auto *GV = dyn_cast<GlobalVariable>(P))
      return GV->hasInitializer() ? GV->getInitializer() : nullptr;
    if (auto *AI = dyn_cast<AllocaInst>(P))
      Slot = AI;
    for (User *U : P->users()) {
      if (isa<LoadInst>(U))
        continue;
      if (Value *Source = trace(U, Slot, Walked))
        return Source;
    }
    return nullptr;
  }
}

} // namespace

Value *traceSamplerSource(Value *V, AllocaInst *&Slot) {
  SmallPtrSet<LoadInst *, 8> Walked;
  return trace(V, Slot, Walked);
}

} // namespace pxc
