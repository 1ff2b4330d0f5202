//===- FoldAgreedRangeWordsPass.cpp - Range words every enqueue agrees on -===//
#include "builtins/enqueue/FoldAgreedRangeWordsPass.h"

#include "builtins/enqueue/GeneratedEnqueuers.h"
#include "llvmcompat/TypedPointers.h"
#include "passes/feature/DeviceEnqueueRuntime.h"

#include "llvm/ADT/Optional.h"
#include "llvm/Analysis/InstructionSimplify.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/Local.h"

#include <array>

using namespace llvm;

namespace pxc {
namespace {

constexpr unsigned RangeParam = 2;
constexpr unsigned ArrayLength = 3;

// The words of the record the enqueue code reads before writing, by
// field and element.
struct RangeWord {
  unsigned Field, Element;
};

SmallVector<RangeWord, 10> readWords(StructType *Nd) {
  SmallVector<RangeWord, 10> Words;
  for (unsigned Field = 0; Field < Nd->getNumElements(); ++Field) {
    if (!isNdrangeFieldRead(Field))
      continue;
    Type *T = Nd->getElementType(Field);
    if (T->isIntegerTy(32)) {
      Words.push_back({Field, 0});
      continue;
    }
    auto *AT = dyn_cast<ArrayType>(T);
    if (!AT || AT->getNumElements() != ArrayLength || !AT->getElementType()->isIntegerTy(32))
      return {};
    for (unsigned E = 0; E < ArrayLength; ++E)
      Words.push_back({Field, E});
  }
  return Words;
}

Optional<RangeWord> wordAt(const GetElementPtrInst &GEP, StructType *Nd) {
  if (auto Word = ndrangeWordAt(GEP, Nd))
    return RangeWord{Word->first, Word->second};
  return None;
}

// The position in Words of Word, if it is one of them.
Optional<unsigned> wordIndex(RangeWord Word, ArrayRef<RangeWord> Words) {
  for (unsigned I = 0; I < Words.size(); ++I)
    if (Words[I].Field == Word.Field && Words[I].Element == Word.Element)
      return I;
  return None;
}

// The one store of each read word into the range copy a call passes, when
// the copy is a stack record that nothing but the call, those stores (in
// the call's block, before it) and its lifetime markers uses; false
// otherwise.
bool copyStores(CallBase &Call, StructType *Nd, ArrayRef<RangeWord> Words,
                SmallVectorImpl<StoreInst *> &Stores) {
  auto *Copy = dyn_cast<AllocaInst>(Call.getArgOperand(RangeParam));
  if (!Copy || Copy->isArrayAllocation() || Copy->getAllocatedType() != Nd)
    return false;
  Stores.assign(Words.size(), nullptr);
  for (User *U : Copy->users()) {
    if (U == &Call) {
      for (unsigned I = 0; I < Call.arg_size(); ++I)
        if (I != RangeParam && Call.getArgOperand(I) == Copy)
          return false;
      continue;
    }
    // The inliner marks the copy's lifetime, which no word depends on.
    if (auto *Cast = dyn_cast<BitCastInst>(U)) {
      if (!all_of(Cast->users(), [](const User *CU) {
            return isa<IntrinsicInst>(CU) && cast<IntrinsicInst>(CU)->isLifetimeStartOrEnd();
          }))
        return false;
      continue;
    }
    auto *GEP = dyn_cast<GetElementPtrInst>(U);
    if (!GEP || GEP->getPointerOperand() != Copy)
      return false;
    // A store the record's layout does not place (a variable index, one
    // past a field) may write any word, an agreed one too.
    Optional<RangeWord> Word = wordAt(*GEP, Nd);
    if (!Word)
      return false;
    Optional<unsigned> Index = wordIndex(*Word, Words);
    for (User *GU : GEP->users()) {
      auto *Store = dyn_cast<StoreInst>(GU);
      // A store of an unread word may stay: the enqueue code writes it or
      // leaves it alone.
      if (!Store || !Store->isSimple() || Store->getPointerOperand() != GEP ||
          Store->getParent() != Call.getParent() || !Store->comesBefore(&Call))
        return false;
      if (!Index)
        continue;
      if (Stores[*Index])
        return false;
      Stores[*Index] = Store;
    }
  }
  return true;
}

// The word of Range that Ptr addresses, if the record's layout places it.
Optional<RangeWord> rangeWordAt(const Value *Ptr, const Argument &Range, StructType *Nd) {
  auto *GEP = dyn_cast<GetElementPtrInst>(Ptr);
  if (!GEP || GEP->getPointerOperand() != &Range)
    return None;
  return wordAt(*GEP, Nd);
}

// Whether a store through Ptr leaves the words of Range alone but the one
// it names: it writes one of the body's stack slots, or a word the
// record's layout places.
bool leavesOtherWordsAlone(const Value *Ptr, const Argument &Range, StructType *Nd) {
  return isa<AllocaInst>(getUnderlyingObject(Ptr)) || rangeWordAt(Ptr, Range, Nd);
}

// No function pass folds the enqueue code (only module and CGSCC passes
// see it): the words it now stores itself are read as those constants where its entry block reads
// them before anything may write them, and what they decide folds (the group counts of the
// dimensions a range leaves at 1, for one).
void readStoredWords(Function &Enqueuer, StructType *Nd, ArrayRef<RangeWord> Words) {
  const Argument &Range = *Enqueuer.getArg(RangeParam);
  SmallVector<Constant *, 10> Known(Words.size(), nullptr);
  SmallVector<std::pair<LoadInst *, Constant *>, 16> Folded;
  for (Instruction &I : Enqueuer.getEntryBlock()) {
    if (auto *Load = dyn_cast<LoadInst>(&I); Load && Load->isSimple()) {
      Optional<RangeWord> Word = rangeWordAt(Load->getPointerOperand(), Range, Nd);
      Optional<unsigned> Index;
      if (Word)
        Index = wordIndex(*Word, Words);
      if (Index && Known[*Index] && Known[*Index]->getType() == Load->getType())
        Folded.push_back({Load, Known[*Index]});
      continue;
    }
    auto *Store = dyn_cast<StoreInst>(&I);
    if (Store && Store->isSimple()) {
      if (!leavesOtherWordsAlone(Store->getPointerOperand(), Range, Nd))
        break;
      if (Optional<RangeWord> Word = rangeWordAt(Store->getPointerOperand(), Range, Nd))
        if (Optional<unsigned> Index = wordIndex(*Word, Words))
          Known[*Index] = dyn_cast<Constant>(Store->getValueOperand());
      continue;
    }
    if (I.mayWriteToMemory())
      break;
  }
  const DataLayout &DL = Enqueuer.getParent()->getDataLayout();
  SmallVector<Instruction *, 32> Work;
  SmallVector<WeakTrackingVH, 32> Dead;
  auto Replace = [&](Instruction *I, Value *By) {
    for (User *U : I->users())
      Work.push_back(cast<Instruction>(U));
    I->replaceAllUsesWith(By);
    Dead.push_back(I);
  };
  for (auto [Load, Value] : Folded)
    Replace(Load, Value);
  while (!Work.empty()) {
    Instruction *I = Work.pop_back_val();
    if (Value *Simpler = SimplifyInstruction(I, SimplifyQuery(DL, I)))
      Replace(I, Simpler);
  }
  RecursivelyDeleteTriviallyDeadInstructionsPermissive(Dead);
}

// Moves into Enqueuer the stores of the read words every call gives the
// same constant; true when one moved.
bool foldAgreedWords(Function &Enqueuer) {
  if (!Enqueuer.hasLocalLinkage() || Enqueuer.arg_size() <= RangeParam)
    return false;
  auto *Nd =
      dyn_cast_or_null<StructType>(getPointerElementType(Enqueuer.getArg(RangeParam)->getType()));
  if (!Nd)
    return false;
  SmallVector<RangeWord, 10> Words = readWords(Nd);
  if (Words.empty())
    return false;
  SmallVector<SmallVector<StoreInst *, 10>, 4> PerCall;
  for (Use &U : Enqueuer.uses()) {
    auto *Call = dyn_cast<CallBase>(U.getUser());
    if (!Call || !Call->isCallee(&U))
      return false;
    if (!copyStores(*Call, Nd, Words, PerCall.emplace_back()))
      return false;
  }
  if (PerCall.empty())
    return false;

  IRBuilder<> B(&*Enqueuer.getEntryBlock().getFirstInsertionPt());
  while (isa<AllocaInst>(&*B.GetInsertPoint()))
    B.SetInsertPoint(B.GetInsertPoint()->getNextNode());
  bool Changed = false;
  for (unsigned I = 0; I < Words.size(); ++I) {
    Constant *Agreed = nullptr;
    for (const SmallVector<StoreInst *, 10> &Stores : PerCall) {
      auto *C = Stores[I] ? dyn_cast<ConstantInt>(Stores[I]->getValueOperand()) : nullptr;
      if (!C || (Agreed && Agreed != C)) {
        Agreed = nullptr;
        break;
      }
      Agreed = C;
    }
    if (!Agreed)
      continue;
    SmallVector<Value *, 3> Indices{B.getInt32(0), B.getInt32(Words[I].Field)};
    if (Nd->getElementType(Words[I].Field)->isArrayTy())
      Indices.push_back(B.getInt32(Words[I].Element));
    B.CreateStore(Agreed, B.CreateGEP(Nd, Enqueuer.getArg(RangeParam), Indices));
    for (const SmallVector<StoreInst *, 10> &Stores : PerCall) {
      auto *GEP = cast<GetElementPtrInst>(Stores[I]->getPointerOperand());
      Stores[I]->eraseFromParent();
      if (GEP->use_empty())
        GEP->eraseFromParent();
    }
    Changed = true;
  }
  if (Changed)
    readStoredWords(Enqueuer, Nd, Words);
  return Changed;
}

} // namespace

PreservedAnalyses FoldAgreedRangeWordsPass::run(Module &M, ModuleAnalysisManager &) {
  bool Changed = false;
  for (Function &F : M)
    if (isGeneratedEnqueuer(F))
      Changed |= foldAgreedWords(F);
  if (!Changed)
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

} // namespace pxc
