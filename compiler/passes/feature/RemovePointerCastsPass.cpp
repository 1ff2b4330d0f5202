//===- RemovePointerCastsPass.cpp - Three-element slots without casts -----===//
#include "passes/feature/RemovePointerCastsPass.h"

#include "target/Utils/MetadataUtils.h"
#include "target/Utils/PassReporting.h"
#include "target/Utils/RecursiveValueEraser.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {
namespace {

// Gives the vector type of a single fixed three-element slot. Array allocations, scalable vectors
// and other element counts give null, which the caller takes as "not a candidate".
FixedVectorType *threeElementSlotType(const AllocaInst &A) {
  auto *VT = dyn_cast<FixedVectorType>(A.getAllocatedType());
  if (A.isArrayAllocation() || !VT || VT->getNumElements() != 3)
    return nullptr;
  return VT;
}

// A vector of more than three elements of Slot's element type.
bool isWiderVector(Type *T, const FixedVectorType *Slot) {
  auto *VT = dyn_cast<FixedVectorType>(T);
  return VT && VT->getElementType() == Slot->getElementType() && VT->getNumElements() > 3;
}

// Both lists are filled before any rewriting starts, because each rewrite adds a new user to the
// slot and would disturb a walk over its use list.
struct SlotAccesses {
  SmallVector<LoadInst *, 4> Loads;
  SmallVector<StoreInst *, 4> Stores;
};

// The loads and stores of A, directly or through chains of bitcasts.
SlotAccesses collectAccesses(AllocaInst &A) {
  SlotAccesses Found;
  SmallVector<Value *, 4> Worklist{&A};
  while (!Worklist.empty()) {
    Value *Ptr = Worklist.pop_back_val();
    // Users other than these, such as element addresses, are not followed, so every access found
    // starts at the slot's first byte and can use A itself as its address. A store that has Ptr as
    // its value rather than its address is no access of the slot.
    for (User *U : Ptr->users()) {
      if (auto *L = dyn_cast<LoadInst>(U))
        Found.Loads.push_back(L);
      else if (auto *S = dyn_cast<StoreInst>(U); S && S->getPointerOperand() == Ptr)
        Found.Stores.push_back(S);
      else if (auto *Cast = dyn_cast<BitCastInst>(U))
        Worklist.push_back(Cast);
    }
  }
  return Found;
}

// L reads <n x T>, n > 3: read the three elements and widen them, the lanes
// past the third undefined.
bool rewriteLoad(LoadInst &L, AllocaInst &A, FixedVectorType *SlotTy,
                 RecursiveValueEraser &Eraser) {
  auto *Wide = dyn_cast<FixedVectorType>(L.getType());
  // Volatile and atomic loads stay as they are, as do loads with another element type.
  if (!L.isSimple() || !isWiderVector(L.getType(), SlotTy))
    return false;
  auto *Narrow = new LoadInst(SlotTy, &A, "", false, A.getAlign(), &L);
  SmallVector<int, 8> Mask{0, 1, 2};
  // Index 3 picks the first lane of the undefined second operand: for eight elements the mask is
  // {0, 1, 2, 3, 3, 3, 3, 3}.
  Mask.resize(Wide->getNumElements(), 3);
  auto *Widened = new ShuffleVectorInst(Narrow, UndefValue::get(SlotTy), Mask, "", &L);
  Widened->takeName(&L);
  L.replaceAllUsesWith(Widened);
  copyInstructionMetadata(&L, Narrow);
  Eraser.insert(&L);
  return true;
}

// The three-element value V was widened from, when V is such a widening.
Value *widenedFrom(Value *V) {
  auto *Shuffle = dyn_cast<ShuffleVectorInst>(V);
  if (!Shuffle)
    return nullptr;
  auto *SourceTy = dyn_cast<FixedVectorType>(Shuffle->getOperand(0)->getType());
  ArrayRef<int> Mask = Shuffle->getShuffleMask();
  // Mask entries past the third are not checked, since the narrowed store drops those lanes: {0,
  // 1, 2, 3} matches, {2, 1, 0, 3} does not.
  if (!SourceTy || SourceTy->getNumElements() != 3 || Mask.size() < 3 || Mask[0] != 0 ||
      Mask[1] != 1 || Mask[2] != 2)
    return nullptr;
  return Shuffle->getOperand(0);
}

// S writes <m x T>, m > 3: write the first three elements.
bool rewriteStore(StoreInst &S, AllocaInst &A, FixedVectorType *SlotTy,
                  RecursiveValueEraser &Eraser) {
  Value *V = S.getValueOperand();
  if (!S.isSimple() || !isWiderVector(V->getType(), SlotTy))
    return false;
  Value *Narrow = widenedFrom(V);
  if (!Narrow)
    Narrow =
        new ShuffleVectorInst(V, UndefValue::get(V->getType()), ArrayRef<int>{0, 1, 2}, "", &S);
  auto *New = new StoreInst(Narrow, &A, false, A.getAlign(), &S);
  copyInstructionMetadata(&S, New);
  Eraser.insert(&S);
  return true;
}

} // namespace

bool removeThreeElementSlotCasts(Function &F) {
  if (F.isDeclaration())
    return false;
  SmallVector<AllocaInst *, 8> Slots;
  for (Instruction &I : F.getEntryBlock())
    if (auto *A = dyn_cast<AllocaInst>(&I); A && threeElementSlotType(*A))
      Slots.push_back(A);

  bool Changed = false;
  RecursiveValueEraser Eraser;
  for (AllocaInst *A : reverse(Slots)) {
    FixedVectorType *SlotTy = threeElementSlotType(*A);
    SlotAccesses Accesses = collectAccesses(*A);
    // Loads go first, so that a store of a value loaded from the same slot finds the widening
    // shuffle and reuses its narrow source.
    for (LoadInst *L : Accesses.Loads)
      Changed |= rewriteLoad(*L, *A, SlotTy, Eraser);
    for (StoreInst *S : Accesses.Stores)
      Changed |= rewriteStore(*S, *A, SlotTy, Eraser);
  }
  // The replaced accesses are still in their blocks until now, merely queued, so the pointers
  // collected above stay usable throughout the loop.
  Eraser.drain();
  return Changed;
}

PreservedAnalyses RemovePointerCastsPass::run(Function &F, FunctionAnalysisManager &) {
  return preservedCFGAndAPIInfoUnlessChanged(removeThreeElementSlotCasts(F));
}

} // namespace pxc
