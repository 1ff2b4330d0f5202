//===- RecursiveValueEraser.cpp - Erase values with their dead users ------===//
#include "target/Utils/RecursiveValueEraser.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalValue.h"
#include "llvm/IR/Instruction.h"
#include "llvm/Transforms/Utils/Local.h"

using namespace llvm;

namespace pxc {

bool isErasableValue(const Value *V) {
  if (!V)
    return false;
  if (isa<Instruction>(V) || isa<ConstantExpr>(V) || isa<GlobalValue>(V))
    return true;
  if (auto *A = dyn_cast<Argument>(V))
    return A->getParent() == nullptr;
  return false;
}

RecursiveValueEraser::RecursiveValueEraser(size_t BucketHint, Callback OnErase)
    : Pending(static_cast<unsigned>(BucketHint)), OnErase(std::move(OnErase)) {}

RecursiveValueEraser::~RecursiveValueEraser() { drain(); }

void RecursiveValueEraser::insert(Value *V) {
  if (!isErasableValue(V))
    return;
  if (Pending.insert({V, 0}).second)
    Order.emplace_back(V);
}

// Users are queued before V's remaining uses are replaced. A constant user
// (a constant expression or an aggregate) is rebuilt or dropped when V goes
// away, so the values using it are queued here as well, while they can still
// be found.
void RecursiveValueEraser::queueUsers(Value *V) {
  SmallVector<Value *, 16> Work{V};
  SmallPtrSet<Value *, 16> SeenConstants;
  while (!Work.empty()) {
    Value *Cur = Work.pop_back_val();
    for (User *U : Cur->users()) {
      insert(U);
      if (isa<Constant>(U) && !isa<GlobalValue>(U) && SeenConstants.insert(U).second)
        Work.push_back(U);
    }
  }
}

void RecursiveValueEraser::eraseOne(Value *V) {
  if (OnErase)
    OnErase(V);
  queueUsers(V);
  if (!V->use_empty())
    V->replaceAllUsesWith(UndefValue::get(V->getType()));

  // Operands that may die with V: instructions and constant expressions.
  SmallVector<WeakVH, 16> Operands;
  if (auto *U = dyn_cast<User>(V)) {
    for (Value *Op : U->operands())
      if (isa<Instruction>(Op) || isa<ConstantExpr>(Op))
        Operands.emplace_back(Op);
  }

  if (auto *I = dyn_cast<Instruction>(V)) {
    if (I->getParent())
      I->eraseFromParent();
    else
      I->deleteValue();
  } else if (auto *CE = dyn_cast<ConstantExpr>(V)) {
    CE->destroyConstant();
  } else if (auto *GV = dyn_cast<GlobalValue>(V)) {
    if (GV->getParent())
      GV->eraseFromParent();
    else
      GV->deleteValue();
  } else {
    V->deleteValue(); // a standalone argument (placeholder)
  }

  for (WeakVH &Op : Operands) {
    Value *OpV = Op;
    if (!OpV || !OpV->use_empty())
      continue;
    if (auto *I = dyn_cast<Instruction>(OpV)) {
      if (isInstructionTriviallyDead(I))
        insert(I);
    } else {
      insert(OpV);
    }
  }
}

size_t RecursiveValueEraser::drain() {
  size_t Erased = 0;
  while (!Order.empty()) {
    Value *V = Order.front();
    Order.pop_front();
    if (!V)
      continue; // deleted while it waited
    Pending.erase(V);
    eraseOne(V);
    ++Erased;
  }
  return Erased;
}

} // namespace pxc
