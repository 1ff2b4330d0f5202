#include "passes/memory/OptimiseGenericPointerCastsPass.h"

#include "passes/memory/FunctionMemoryInfo.h"
#include "passes/memory/PointerUseReplacement.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Utils/AddressSpaces.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/ValueHandle.h"

using namespace llvm;

namespace pxc {

namespace {

bool isSingleSpace(PointerSpaces Spaces) {
  Spaces &= PSF_Global | PSF_Local | PSF_Private;
  return Spaces && !(Spaces & (Spaces - 1));
}

// The address space of a pointer or of a vector of pointers; none for other
// types.
Optional<unsigned> pointerSpaceOf(Type *T) {
  if (auto *Vec = dyn_cast<VectorType>(T))
    T = Vec->getElementType();
  if (auto *Ptr = dyn_cast<PointerType>(T))
    return Ptr->getAddressSpace();
  return None;
}

bool isNullPointer(Value *V) { return isa<ConstantPointerNull>(V); }

// Casts of K back to P's type in the successor that a select S of K guards:
// the branch on S's condition enters that block only when S picked K.
void replaceGuardedCastsBack(AddrSpaceCastInst *K, Value *P) {
  SmallVector<SelectInst *, 4> Selects;
  for (User *U : K->users())
    if (auto *S = dyn_cast<SelectInst>(U))
      Selects.push_back(S);
  for (SelectInst *S : Selects) {
    auto *Br = dyn_cast<BranchInst>(S->getParent()->getTerminator());
    if (!Br || !Br->isConditional() || Br->getCondition() != S->getCondition())
      continue;
    BasicBlock *Guarded = Br->getSuccessor(S->getTrueValue() == K ? 0 : 1);
    if (Guarded->getSinglePredecessor() != S->getParent())
      continue;
    // A cast of K back to P's own type is P wherever it stands; any other
    // type would corrupt its users.
    SmallVector<Instruction *, 4> CastsBack;
    for (User *U : K->users())
      if (auto *Back = dyn_cast<AddrSpaceCastInst>(U);
          Back && Back->getParent() == Guarded && Back->getType() == P->getType())
        CastsBack.push_back(Back);
    for (Instruction *Back : CastsBack)
      Back->replaceAllUsesWith(P);
  }
}

// A cast of K into another concrete space than P's cannot name P's memory:
// the conversions (to_global, to_local, to_private) answer null there, and
// a plain cast would be undefined. The writer has no cast between two
// concrete spaces, so such a cast becomes null.
void nullCastsToOtherSpaces(AddrSpaceCastInst *K, Value *P, ModuleMemoryInfo &Memory) {
  unsigned Own = P->getType()->getPointerAddressSpace();
  SmallVector<AddrSpaceCastInst *, 4> Casts;
  for (User *U : K->users())
    if (auto *Cast = dyn_cast<AddrSpaceCastInst>(U); Cast && Cast->getType()->isPointerTy()) {
      unsigned To = Cast->getType()->getPointerAddressSpace();
      if (To != Own && To != addrspace::Generic)
        Casts.push_back(Cast);
    }
  for (AddrSpaceCastInst *Cast : Casts) {
    Cast->replaceAllUsesWith(ConstantPointerNull::get(cast<PointerType>(Cast->getType())));
    forgetErasedPointer(Memory, Cast);
    Cast->eraseFromParent();
  }
}

// Folds the equality comparisons of V with null inside F: a global is
// never null.
void foldNullComparisons(Value *V, Function &F) {
  SmallVector<ICmpInst *, 4> Folded;
  for (User *U : V->users()) {
    auto *Cmp = dyn_cast<ICmpInst>(U);
    if (!Cmp || !Cmp->isEquality() || Cmp->getFunction() != &F)
      continue;
    if (isNullPointer(Cmp->getOperand(0)) || isNullPointer(Cmp->getOperand(1)))
      Folded.push_back(Cmp);
  }
  for (ICmpInst *Cmp : Folded) {
    bool Value = Cmp->getPredicate() == CmpInst::ICMP_NE;
    Cmp->replaceAllUsesWith(ConstantInt::getBool(Cmp->getType(), Value));
    Cmp->eraseFromParent();
  }
}

} // namespace

bool isSingleMemoryClass(Value *V, ModuleMemoryInfo &Memory) {
  Optional<unsigned> Space = pointerSpaceOf(V->getType());
  if (!Space)
    return false;
  // Every pointer of V's space derived from V must pass, each seen once (a
  // phi may lead back).
  SmallVector<Value *, 16> Work{V};
  SmallPtrSet<Value *, 16> Seen{V};
  while (!Work.empty()) {
    Value *Current = Work.pop_back_val();
    if (isa<CallBase>(Current) && !Current->use_empty())
      return false;
    for (User *U : Current->users()) {
      if (pointerSpaceOf(U->getType()) == Space) {
        if (Seen.insert(U).second)
          Work.push_back(U);
        continue;
      }
      if (auto *Cmp = dyn_cast<CmpInst>(U)) {
        PointerSpaces Compared = Memory.getPointerSpaces(Cmp->getOperand(0));
        if (!isNullPointer(Cmp->getOperand(1)))
          Compared |= Memory.getPointerSpaces(Cmp->getOperand(1));
        if (!isSingleSpace(Compared))
          return false;
      }
    }
    if (!isSingleSpace(Memory.getPointerSpaces(Current)))
      return false;
  }
  return true;
}

void optimiseGenericCast(AddrSpaceCastInst *K, ModuleMemoryInfo &Memory) {
  Function &F = *K->getFunction();
  Value *P = K->getPointerOperand();
  replaceGuardedCastsBack(K, P);
  if (P->getType()->isPointerTy())
    nullCastsToOtherSpaces(K, P, Memory);

  WeakVH Cast(K);
  if (isSingleMemoryClass(K, Memory))
    collectAndEraseValues(K, P, [&Memory](Value *V) { forgetErasedPointer(Memory, V); });

  if (isa<GlobalVariable>(P)) {
    foldNullComparisons(P, F);
    if (Cast)
      foldNullComparisons(Cast, F);
  }
}

PreservedAnalyses OptimiseGenericPointerCastsPass::run(Function &F, FunctionAnalysisManager &AM) {
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  FunctionMemoryInfo Facts(F, AM);
  if (!Facts.memory())
    return PreservedAnalyses::all();

  SmallVector<WeakVH, 16> Casts;
  for (Instruction &I : instructions(F))
    if (isa<AddrSpaceCastInst>(I))
      Casts.emplace_back(&I);
  for (WeakVH &Handle : Casts) {
    auto *K = dyn_cast_or_null<AddrSpaceCastInst>(static_cast<Value *>(Handle));
    if (K && pointerSpaceOf(K->getType()) == Optional<unsigned>(addrspace::Generic))
      optimiseGenericCast(K, *Facts.memory());
  }
  return PreservedAnalyses::all();
}

} // namespace pxc
