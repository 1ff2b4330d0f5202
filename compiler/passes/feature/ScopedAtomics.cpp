//===- ScopedAtomics.cpp - Atomics with OpenCL orders ---------------------===//
#include "passes/feature/ScopedAtomics.h"

#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

// The element type of Ptr when Val has it and an atomic access can hold it.
bool fitsAtomicAccess(Value *Ptr, Value *Val) {
  // A float written through a pointer to i32 fails the comparison, and vectors and aggregates fail
  // the kind test even when the types agree.
  Type *T = getPointerElementType(Ptr->getType());
  return T && T == Val->getType() &&
         (T->isIntegerTy() || T->isFloatingPointTy() || T->isPointerTy());
}

// Pointers pass fitsAtomicAccess but no case here accepts them, so a pointer can be stored
// atomically yet not exchanged.
bool rmwTakesType(AtomicRMWInst::BinOp Op, Type *T) {
  switch (Op) {
  case AtomicRMWInst::Xchg:
    return T->isIntegerTy() || T->isFloatingPointTy();
  case AtomicRMWInst::FAdd:
  case AtomicRMWInst::FSub:
    return T->isFloatingPointTy();
  default:
    return T->isIntegerTy();
  }
}

} // namespace

AtomicOrdering toAtomicOrdering(const ConstantInt *Order) {
  if (!Order)
    return AtomicOrdering::SequentiallyConsistent;
  // Monotonic is LLVM's name for the relaxed order. The default takes 4 as well as values outside
  // the range, such as 7.
  switch (Order->getZExtValue()) {
  case 0:
    return AtomicOrdering::Monotonic;
  case 1:
    return AtomicOrdering::Acquire;
  case 2:
    return AtomicOrdering::Release;
  case 3:
    return AtomicOrdering::AcquireRelease;
  default:
    return AtomicOrdering::SequentiallyConsistent;
  }
}

// Order 3 arrives as AcquireRelease and leaves as Acquire for a load, Release for a store and
// unchanged for a read-modify-write. SequentiallyConsistent passes through for every kind.
AtomicOrdering clampOrdering(AtomicOrdering Ordering, AtomicAccess Access) {
  switch (Access) {
  case AtomicAccess::Load:
  case AtomicAccess::ExchangeFailure:
    if (Ordering == AtomicOrdering::Release)
      return AtomicOrdering::Monotonic;
    if (Ordering == AtomicOrdering::AcquireRelease)
      return AtomicOrdering::Acquire;
    return Ordering;
  case AtomicAccess::Store:
    // A store reads nothing, so an acquire has no half worth keeping and drops to Monotonic;
    // AcquireRelease keeps its release half.
    if (Ordering == AtomicOrdering::Acquire)
      return AtomicOrdering::Monotonic;
    if (Ordering == AtomicOrdering::AcquireRelease)
      return AtomicOrdering::Release;
    return Ordering;
  case AtomicAccess::ReadModifyWrite:
    return Ordering;
  }
  // Reached only by a value outside the enumerators, as each case above returns.
  return Ordering;
}

SyncScope::ID getSyncScopeId(LLVMContext &Ctx, const ConstantInt *Scope) {
  if (!Scope)
    return SyncScope::System;
  // A named scope is registered in the context on first use and yields the same ID afterwards, so
  // atomics of one scope compare equal.
  switch (Scope->getZExtValue()) {
  case 0:
    return SyncScope::SingleThread;
  case 1: // a sub-group is no wider than its work-group
  case 2:
    return Ctx.getOrInsertSyncScopeID("work_group");
  case 4:
    return Ctx.getOrInsertSyncScopeID("all_svm_devices");
  case 5:
    return Ctx.getOrInsertSyncScopeID("all_devices");
  default:
    return SyncScope::System;
  }
}

AtomicRMWInst *createAtomicRMWScoped(Instruction *InsertBefore, AtomicRMWInst::BinOp Op, Value *Ptr,
                                     Value *Val, const ConstantInt *Order,
                                     const ConstantInt *Scope) {
  // Both tests run before anything is built, because the instruction's constructor asserts on
  // mismatched types instead of reporting them.
  if (!fitsAtomicAccess(Ptr, Val) || !rmwTakesType(Op, Val->getType()))
    return nullptr;
  const DataLayout &DL = InsertBefore->getModule()->getDataLayout();
  // The clamp changes nothing for this kind of access: toAtomicOrdering yields no ordering weaker
  // than Monotonic, and an atomicrmw takes the rest.
  AtomicOrdering Ordering = clampOrdering(toAtomicOrdering(Order), AtomicAccess::ReadModifyWrite);
  return new AtomicRMWInst(Op, Ptr, Val, DL.getABITypeAlign(Val->getType()), Ordering,
                           getSyncScopeId(InsertBefore->getContext(), Scope), InsertBefore);
}

StoreInst *createAtomicStoreScoped(Instruction *InsertBefore, Value *Ptr, Value *Val,
                                   const ConstantInt *Order, const ConstantInt *Scope) {
  // No operation has to accept the type here, so pointers are stored too.
  if (!fitsAtomicAccess(Ptr, Val))
    return nullptr;
  const DataLayout &DL = InsertBefore->getModule()->getDataLayout();
  // Order 1 becomes Monotonic here and order 3 becomes Release, since the IR rejects an acquiring
  // store.
  AtomicOrdering Ordering = clampOrdering(toAtomicOrdering(Order), AtomicAccess::Store);
  return new StoreInst(Val, Ptr, /*isVolatile=*/false, DL.getABITypeAlign(Val->getType()), Ordering,
                       getSyncScopeId(InsertBefore->getContext(), Scope), InsertBefore);
}

} // namespace pxc
