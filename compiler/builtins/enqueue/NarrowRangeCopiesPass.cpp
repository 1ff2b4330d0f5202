//===- NarrowRangeCopiesPass.cpp - Range copies of the fields read --------===//
#include "builtins/enqueue/NarrowRangeCopiesPass.h"

#include "builtins/enqueue/GeneratedEnqueuers.h"
#include "passes/feature/DeviceEnqueueRuntime.h"

#include "llvm/ADT/Optional.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

#include <bitset>

using namespace llvm;

namespace pxc {
namespace {

constexpr unsigned NdFieldCount = NdNonUniform + 1;
constexpr unsigned NdArrayLength = 3;
// A word of the record by field and element (0 for the scalar fields).
using WordSet = std::bitset<NdFieldCount * NdArrayLength>;

unsigned wordSlot(unsigned Field, unsigned Element) { return Field * NdArrayLength + Element; }

// Eight arrays of three words, then the two scalar words.
bool hasRecordLayout(StructType *Nd) {
  if (Nd->getNumElements() != NdFieldCount)
    return false;
  for (unsigned Field = 0; Field < NdFieldCount; ++Field) {
    Type *T = Nd->getElementType(Field);
    bool IsArray = Field < NdCdmSlotSize;
    if (IsArray ? !(T->isArrayTy() && T->getArrayNumElements() == NdArrayLength &&
                    T->getArrayElementType()->isIntegerTy(32))
                : !T->isIntegerTy(32))
      return false;
  }
  return true;
}

// The word a GEP of Copy addresses with constant indices, if it is one
// (Copy has the record's layout).
Optional<unsigned> wordOf(const Value *Ptr, const AllocaInst *Copy) {
  auto *GEP = dyn_cast<GetElementPtrInst>(Ptr);
  if (!GEP || GEP->getPointerOperand() != Copy)
    return None;
  auto *Nd = dyn_cast<StructType>(Copy->getAllocatedType());
  auto Word = Nd ? ndrangeWordAt(*GEP, Nd) : None;
  if (!Word)
    return None;
  return wordSlot(Word->first, Word->second);
}

// The words of Copy read and written, in order, from the instruction after
// Whole up to Call; false when Copy is used any other way, or elsewhere.
bool scanCopyUses(AllocaInst *Copy, StoreInst *Whole, CallBase &Call, WordSet &ReadFirst,
                  WordSet &WrittenFirst) {
  for (const User *U : Copy->users()) {
    if (U == Whole || U == &Call)
      continue;
    auto *GEP = dyn_cast<GetElementPtrInst>(U);
    if (!GEP || GEP->getParent() != Call.getParent() || !wordOf(GEP, Copy))
      return false;
  }
  for (unsigned I = 0; I < Call.arg_size(); ++I)
    if (Call.getArgOperand(I) == Copy && I != 2)
      return false;
  unsigned Seen = 0;
  for (Instruction *I = Whole->getNextNode(); I != &Call; I = I->getNextNode()) {
    if (!I)
      return false;
    Optional<unsigned> Word;
    bool IsRead = false;
    if (auto *Load = dyn_cast<LoadInst>(I); Load && Load->isSimple()) {
      Word = wordOf(Load->getPointerOperand(), Copy);
      IsRead = true;
    } else if (auto *Store = dyn_cast<StoreInst>(I); Store && Store->isSimple()) {
      Word = wordOf(Store->getPointerOperand(), Copy);
      if (Word && wordOf(Store->getValueOperand(), Copy))
        return false;
    }
    if (!Word)
      continue;
    ++Seen;
    if (IsRead && !WrittenFirst[*Word])
      ReadFirst.set(*Word);
    else if (!IsRead && !ReadFirst[*Word])
      WrittenFirst.set(*Word);
  }
  // Every word access through the GEPs lies in the range scanned.
  unsigned Accesses = 0;
  for (const User *U : Copy->users())
    if (isa<GetElementPtrInst>(U))
      for (const User *A : U->users()) {
        auto *Load = dyn_cast<LoadInst>(A);
        auto *Store = dyn_cast<StoreInst>(A);
        if (!(Load && Load->getPointerOperand() == U) &&
            !(Store && Store->getPointerOperand() == U))
          return false;
        ++Accesses;
      }
  return Accesses == Seen;
}

// Whether the instructions from First up to At leave the stack slot Object
// alone: they write no memory, or only other stack slots by plain stores.
bool writesNothingOf(const Value *Object, Instruction &First, const Instruction &At) {
  if (!isa<AllocaInst>(Object))
    return false;
  for (const Instruction *I = &First; I != &At; I = I->getNextNode()) {
    if (!I)
      return false;
    if (!I->mayWriteToMemory())
      continue;
    const Value *Written = nullptr;
    if (auto *Store = dyn_cast<StoreInst>(I); Store && Store->isSimple())
      Written = Store->getPointerOperand();
    else if (auto *Marker = dyn_cast<IntrinsicInst>(I); Marker && Marker->isLifetimeStartOrEnd())
      Written = Marker->getArgOperand(1);
    const Value *Target = Written ? getUnderlyingObject(Written) : nullptr;
    if (!Target || !isa<AllocaInst>(Target) || Target == Object)
      return false;
  }
  return true;
}

// The record a temporary Slot was filled from by one whole copy with no
// memory written between it and At, when nothing but Load (about to go)
// reads the temporary: its words are read there instead, and the copy
// goes. Else Slot itself.
Value *readThroughTemporary(Value *Slot, LoadInst &Load, Instruction &At, StructType *Nd) {
  auto *Temp = dyn_cast<AllocaInst>(Slot);
  if (!Temp || Temp->getAllocatedType() != Nd || Temp->isArrayAllocation())
    return Slot;
  const DataLayout &DL = At.getModule()->getDataLayout();
  MemCpyInst *Fill = nullptr;
  for (User *U : Temp->users()) {
    if (U == &Load)
      continue;
    auto *Cast = dyn_cast<BitCastInst>(U);
    if (!Cast)
      return Slot;
    for (User *CU : Cast->users()) {
      if (auto *Marker = dyn_cast<IntrinsicInst>(CU); Marker && Marker->isLifetimeStartOrEnd())
        continue;
      auto *Copy = dyn_cast<MemCpyInst>(CU);
      auto *Length = Copy ? dyn_cast<ConstantInt>(Copy->getLength()) : nullptr;
      if (!Length || Fill || Copy->getRawDest() != Cast || Copy->isVolatile() ||
          Copy->getParent() != At.getParent() ||
          Length->getValue() != DL.getTypeAllocSize(Nd).getFixedSize())
        return Slot;
      Fill = Copy;
    }
  }
  if (!Fill)
    return Slot;
  Value *From = Fill->getRawSource()->stripPointerCasts();
  if (!writesNothingOf(From, *Fill->getNextNode(), At))
    return Slot;
  Fill->eraseFromParent();
  Type *RecordPtr = PointerType::get(Nd, From->getType()->getPointerAddressSpace());
  return IRBuilder<>(&At).CreatePointerCast(From, RecordPtr);
}

// The word a pointer derived from Slot addresses, if it reads or writes one
// whole word of the record.
Optional<unsigned> recordWord(const Value *Ptr, const AllocaInst &Slot, Type *Access) {
  if (!Access->isIntegerTy(32))
    return None;
  const DataLayout &DL = Slot.getModule()->getDataLayout();
  APInt Offset(DL.getIndexTypeSizeInBits(Ptr->getType()), 0);
  if (Ptr->stripAndAccumulateConstantOffsets(DL, Offset, /*AllowNonInbounds=*/true) != &Slot)
    return None;
  constexpr unsigned ArrayWords = NdCdmSlotSize * NdArrayLength;
  if (Offset.isNegative() || Offset.urem(4) != 0 || Offset.uge(4 * (ArrayWords + 2)))
    return None;
  unsigned Word = Offset.getZExtValue() / 4;
  return Word < ArrayWords ? wordSlot(Word / NdArrayLength, Word % NdArrayLength)
                           : wordSlot(NdCdmSlotSize + Word - ArrayWords, 0);
}

// A record slot that is only read word by word needs, of each whole-record
// store into it, only the words some load reads; true when a store changed.
bool dropUnreadWords(AllocaInst &Slot, StructType *Nd) {
  // Words are found by their byte offsets: the record must be unpadded.
  if (Slot.getModule()->getDataLayout().getTypeAllocSize(Nd) !=
      4 * (NdCdmSlotSize * NdArrayLength + 2))
    return false;
  WordSet Read;
  SmallVector<StoreInst *, 2> Wholes;
  SmallVector<Value *, 8> Pointers{&Slot};
  while (!Pointers.empty()) {
    Value *P = Pointers.pop_back_val();
    for (User *U : P->users()) {
      if (isa<GetElementPtrInst>(U) || isa<BitCastInst>(U)) {
        Pointers.push_back(U);
        continue;
      }
      if (auto *Marker = dyn_cast<IntrinsicInst>(U); Marker && Marker->isLifetimeStartOrEnd())
        continue;
      if (auto *Load = dyn_cast<LoadInst>(U); Load && Load->isSimple()) {
        Optional<unsigned> Word = recordWord(P, Slot, Load->getType());
        if (!Word)
          return false;
        Read.set(*Word);
        continue;
      }
      auto *Store = dyn_cast<StoreInst>(U);
      if (!Store || !Store->isSimple() || Store->getPointerOperand() != P ||
          Store->getValueOperand() == P)
        return false;
      if (P == &Slot && Store->getValueOperand()->getType() == Nd)
        Wholes.push_back(Store);
      else if (!recordWord(P, Slot, Store->getValueOperand()->getType()))
        return false;
    }
  }
  for (StoreInst *Whole : Wholes) {
    IRBuilder<> B(Whole);
    Value *Record = Whole->getValueOperand();
    for (unsigned Field = 0; Field < NdFieldCount; ++Field) {
      bool IsArray = Field < NdCdmSlotSize;
      for (unsigned Element = 0; Element < (IsArray ? NdArrayLength : 1); ++Element) {
        if (!Read[wordSlot(Field, Element)])
          continue;
        SmallVector<Value *, 3> Indices{B.getInt32(0), B.getInt32(Field)};
        SmallVector<unsigned, 2> Path{Field};
        if (IsArray) {
          Indices.push_back(B.getInt32(Element));
          Path.push_back(Element);
        }
        B.CreateStore(B.CreateExtractValue(Record, Path), B.CreateGEP(Nd, &Slot, Indices));
      }
    }
    Whole->eraseFromParent();
  }
  return !Wholes.empty();
}

// Replaces the whole-record store into the range copy Call passes by word
// copies of the words read; false when the copy is not of that form.
bool narrowCopy(CallBase &Call) {
  if (Call.arg_size() < 3)
    return false;
  auto *Copy = dyn_cast<AllocaInst>(Call.getArgOperand(2));
  auto *Nd = Copy ? dyn_cast<StructType>(Copy->getAllocatedType()) : nullptr;
  if (!Nd || !hasRecordLayout(Nd) || Copy->isArrayAllocation())
    return false;
  StoreInst *Whole = nullptr;
  for (User *U : Copy->users())
    if (auto *Store = dyn_cast<StoreInst>(U)) {
      if (Whole || Store->getPointerOperand() != Copy || !Store->isSimple() ||
          Store->getValueOperand()->getType() != Nd || Store->getParent() != Call.getParent())
        return false;
      Whole = Store;
    }
  WordSet ReadFirst, WrittenFirst;
  if (!Whole || !scanCopyUses(Copy, Whole, Call, ReadFirst, WrittenFirst))
    return false;

  Value *Record = Whole->getValueOperand();
  // A record loaded just before the store is read word by word where it
  // lies; any other is taken apart.
  auto *Source = dyn_cast<LoadInst>(Record);
  if (Source && (!Source->isSimple() || !Source->hasOneUse() || Source->getNextNode() != Whole))
    Source = nullptr;
  Value *From =
      Source ? readThroughTemporary(Source->getPointerOperand(), *Source, *Whole, Nd) : nullptr;
  IRBuilder<> B(Whole);
  Type *I32 = B.getInt32Ty();
  for (unsigned Field = 0; Field < NdFieldCount; ++Field) {
    bool IsArray = Field < NdCdmSlotSize;
    for (unsigned Element = 0; Element < (IsArray ? NdArrayLength : 1); ++Element) {
      unsigned Slot = wordSlot(Field, Element);
      if (WrittenFirst[Slot] || !(isNdrangeFieldRead(Field) || ReadFirst[Slot]))
        continue;
      SmallVector<Value *, 3> Indices{B.getInt32(0), B.getInt32(Field)};
      if (IsArray)
        Indices.push_back(B.getInt32(Element));
      SmallVector<unsigned, 2> Path{Field};
      if (IsArray)
        Path.push_back(Element);
      Value *Word = Source ? B.CreateLoad(I32, B.CreateGEP(Nd, From, Indices))
                           : B.CreateExtractValue(Record, Path);
      B.CreateStore(Word, B.CreateGEP(Nd, Copy, Indices));
    }
  }
  Whole->eraseFromParent();
  if (Source)
    Source->eraseFromParent();
  return true;
}

} // namespace

PreservedAnalyses NarrowRangeCopiesPass::run(Module &M, ModuleAnalysisManager &) {
  SmallVector<CallBase *, 8> Calls;
  for (Function &F : M)
    if (isGeneratedEnqueuer(F))
      for (User *U : F.users())
        if (auto *Call = dyn_cast<CallBase>(U); Call && Call->getCalledOperand() == &F)
          Calls.push_back(Call);
  bool Changed = false;
  SetVector<Function *> Narrowed;
  for (CallBase *Call : Calls)
    if (narrowCopy(*Call)) {
      Changed = true;
      Narrowed.insert(Call->getFunction());
    }
  // The records the copies were taken from now lose the words no copy reads.
  for (Function *F : Narrowed)
    for (Instruction &I : F->getEntryBlock())
      if (auto *Slot = dyn_cast<AllocaInst>(&I))
        if (auto *Nd = dyn_cast<StructType>(Slot->getAllocatedType());
            Nd && !Slot->isArrayAllocation() && hasRecordLayout(Nd))
          dropUnreadWords(*Slot, Nd);
  if (!Changed)
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

} // namespace pxc
