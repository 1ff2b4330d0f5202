// Runs of word accesses at consecutive offsets from one base pointer become
// one access of an array of words.
#include "passes/memory/MemOptPass.h"

#include "target/Analysis/MemOptState.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/PointerUtils.h"
#include "target/Utils/MetadataUtils.h"

#include "llvm/ADT/APInt.h"
#include "llvm/ADT/Optional.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/GetElementPtrTypeIterator.h"
#include "llvm/IR/Instructions.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>

using namespace llvm;

namespace pxc {

namespace {

constexpr unsigned MaxBurstWords = 16;
constexpr unsigned MaxLocalBurstWords = 4;
constexpr unsigned MaxSkippedWords = 7;

struct BurstKey {
  Value *base;
  int32_t offset;
};

Optional<BurstKey> getBurstKey(MemOptState &State, Value *Pointer) {
  SlotOffsetSplit Split = splitConstantGEPOffset(State, Pointer);
  if (!Split.base || Split.offset < std::numeric_limits<int32_t>::min() ||
      Split.offset > std::numeric_limits<int32_t>::max())
    return None;
  return BurstKey{Split.base, static_cast<int32_t>(Split.offset)};
}

// A sequential index as leaf + constant, the leaf null for a constant.
struct LinearIndex {
  Value *leaf;
  APInt constant;
};

LinearIndex asLinearIndex(Value *Index) {
  if (auto *C = dyn_cast<ConstantInt>(Index))
    return {nullptr, C->getValue()};
  if (auto *Op = dyn_cast<BinaryOperator>(Index)) {
    auto *Left = dyn_cast<ConstantInt>(Op->getOperand(0));
    auto *Right = dyn_cast<ConstantInt>(Op->getOperand(1));
    if (Op->getOpcode() == Instruction::Add && Right)
      return {Op->getOperand(0), Right->getValue()};
    if (Op->getOpcode() == Instruction::Add && Left)
      return {Op->getOperand(1), Left->getValue()};
    if (Op->getOpcode() == Instruction::Sub && Right)
      return {Op->getOperand(0), -Right->getValue()};
  }
  return {Index, APInt(Index->getType()->getScalarSizeInBits(), 0)};
}

// True when A and B are element pointers off one pointer whose addresses
// always differ: their indices differ at one array position only, as
// x + c1 and x + c2 with c1 != c2, and the stride turns that into a
// non-zero byte distance. Alias analysis would spend far longer to find
// only that they need not meet.
bool arePointersApart(const DataLayout &DL, Value *A, Value *B) {
  auto *GA = dyn_cast<GetElementPtrInst>(A);
  auto *GB = dyn_cast<GetElementPtrInst>(B);
  if (!GA || !GB || GA->getPointerOperand() != GB->getPointerOperand() ||
      GA->getSourceElementType() != GB->getSourceElementType() ||
      GA->getNumIndices() != GB->getNumIndices() || GA->getType()->isVectorTy() ||
      GB->getType()->isVectorTy())
    return false;
  Value *IndexA = nullptr, *IndexB = nullptr;
  Type *Stepped = nullptr;
  unsigned Position = 1;
  for (gep_type_iterator It = gep_type_begin(GA), End = gep_type_end(GA); It != End;
       ++It, ++Position) {
    Value *OperandA = GA->getOperand(Position), *OperandB = GB->getOperand(Position);
    if (OperandA == OperandB)
      continue;
    if (IndexA || It.isStruct())
      return false;
    IndexA = OperandA;
    IndexB = OperandB;
    Stepped = It.getIndexedType();
  }
  if (!IndexA || IndexA->getType() != IndexB->getType() || !IndexA->getType()->isIntegerTy())
    return false;
  LinearIndex LA = asLinearIndex(IndexA), LB = asLinearIndex(IndexB);
  if (LA.leaf != LB.leaf || LA.constant == LB.constant)
    return false;
  TypeSize Stride = DL.getTypeAllocSize(Stepped);
  if (Stride.isScalable() || Stride.getFixedSize() == 0)
    return false;
  unsigned IndexBits = IndexA->getType()->getIntegerBitWidth();
  unsigned AddressBits = DL.getIndexTypeSizeInBits(GA->getType());
  APInt StrideBits(64, Stride.getFixedSize());
  if (IndexBits == AddressBits)
    return !((LA.constant - LB.constant) * StrideBits.zextOrTrunc(AddressBits)).isZero();
  // A narrower index is sign-extended: the two extended indices differ by
  // less than 2^IndexBits, so a stride below 2^(AddressBits - IndexBits)
  // keeps the distance short of wrapping to zero.
  return IndexBits < AddressBits && StrideBits.getActiveBits() + IndexBits <= AddressBits;
}

// Two base pointers of one object that address the same word.
bool isSameBurstBase(MemOptState &State, Value *A, Value *B) {
  if (A == B)
    return true;
  ModuleMemoryInfo &Memory = *State.getMemoryInfo();
  Value *Object = Memory.getBaseObject(A);
  if (!Object || Object != Memory.getBaseObject(B))
    return false;
  if (auto *I = dyn_cast<Instruction>(A))
    if (arePointersApart(I->getModule()->getDataLayout(), A, B))
      return false;
  return State.getAliasResults()->alias(MemoryLocation(A, LocationSize::precise(4)),
                                        MemoryLocation(B, LocationSize::precise(4))) ==
         AliasResult::MustAlias;
}

// The base pointers of one group, numbered in the order they were first
// met, so that sorting keys by base is the same in every run.
class GroupBases {
public:
  explicit GroupBases(MemOptState &State) : State(State) {}

  // The number of the first known base that B can stand for, else a new
  // one.
  unsigned unify(Value *B) {
    for (unsigned I = 0; I < bases.size(); ++I)
      if (isSameBurstBase(State, bases[I], B))
        return I;
    bases.push_back(B);
    return bases.size() - 1;
  }
  Value *get(unsigned I) const { return bases[I]; }

private:
  MemOptState &State;
  SmallVector<Value *, 4> bases;
};

// Keys ordered by base number, then by offset.
using KeyOrder = std::pair<unsigned, int32_t>;

unsigned pointerAddressSpace(Value *Pointer) {
  Type *T = Pointer->getType();
  if (auto *VT = dyn_cast<VectorType>(T))
    T = VT->getElementType();
  return T->getPointerAddressSpace();
}

// "castBurstBase", "offsetBurst" and "castBurst" before P: the pointer to
// Words words at word Offset from Base, in address space AS.
Value *createBurstPointer(Value *Base, int32_t Offset, unsigned Words, unsigned AS,
                          Instruction *P) {
  LLVMContext &Ctx = P->getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  Value *Ptr = createPointerCastBefore(Base, I32->getPointerTo(AS), "castBurstBase", P);
  if (Offset != 0)
    Ptr =
        GetElementPtrInst::Create(I32, Ptr, ConstantInt::get(I32, Offset, true), "offsetBurst", P);
  return createPointerCastBefore(Ptr, ArrayType::get(I32, Words)->getPointerTo(AS), "castBurst", P);
}

bool acceptsConstantLoad(Value *BaseObject) {
  if (!BaseObject)
    return false;
  auto *PT = dyn_cast<PointerType>(BaseObject->getType());
  return !PT || PT->getAddressSpace() != 2 || isa<Argument>(BaseObject);
}

struct LoadSlot {
  LoadInst *load;
  unsigned position;
};

void emitLoadBurst(MemOptState &State, Value *Base, int32_t Offset,
                   ArrayRef<const LoadSlot *> Slots) {
  const LoadSlot *First = Slots.front();
  Instruction *P = First->load;
  unsigned Lowest = First->position;
  for (const LoadSlot *Slot : Slots)
    if (Slot && Slot->position < Lowest) {
      Lowest = Slot->position;
      P = Slot->load;
    }
  if (!ensureDominates(Base, P, State.getDominatorTree()))
    return;

  LoadInst *L0 = First->load;
  unsigned Words = Slots.size();
  Value *Ptr =
      createBurstPointer(Base, Offset, Words, pointerAddressSpace(L0->getPointerOperand()), P);
  Type *ArrayTy = ArrayType::get(Type::getInt32Ty(P->getContext()), Words);
  auto *Burst = new LoadInst(ArrayTy, Ptr, "burstLoad", false, L0->getAlign(), P);
  copyInstructionMetadata(L0, Burst);
  for (unsigned K = 0; K < Words; ++K) {
    if (!Slots[K])
      continue;
    LoadInst *L = Slots[K]->load;
    Value *Word = ExtractValueInst::Create(Burst, {K}, "", L);
    if (!L->getType()->isIntegerTy(32))
      Word = new BitCastInst(Word, L->getType(), "", L);
    State.replacer.add(L, Word);
  }
  State.changed = true;
}

void mergeLoadGroup(MemOptState &State, MemOptPass::AccessGroup &Group) {
  GroupBases Bases(State);
  std::map<KeyOrder, LoadSlot> Keys;
  unsigned Position = 0;
  for (const MemOptPass::Access &A : Group) {
    auto *L = cast<LoadInst>(A.inst);
    if (L->use_empty()) {
      State.loadEraser.insert(L);
      State.changed = true;
      continue;
    }
    Type *T = L->getType();
    if (!T->isIntegerTy(32) && !T->isFloatTy())
      continue;
    if (L->getPointerAddressSpace() == 2 && !acceptsConstantLoad(A.base))
      continue;
    if (L->getAlign() < 4)
      continue;
    Optional<BurstKey> Key = getBurstKey(State, L->getPointerOperand());
    if (!Key)
      continue;
    auto Inserted = Keys.try_emplace({Bases.unify(Key->base), Key->offset}, LoadSlot{L, Position});
    if (Inserted.second) {
      ++Position;
      continue;
    }
    // The same word again: the earlier load, in the same block, serves.
    LoadInst *Earlier = Inserted.first->second.load;
    copyInstructionMetadata(L, Earlier);
    Instruction *Replacement = Earlier;
    if (Earlier->getType() != T)
      Replacement = new BitCastInst(Earlier, T, "MemOptPassCast", L);
    L->replaceAllUsesWith(Replacement);
    copyInstructionMetadata(L, Replacement);
    State.loadEraser.insert(L);
    State.changed = true;
  }

  auto It = Keys.begin();
  while (It != Keys.end()) {
    auto First = It++;
    Value *Base = Bases.get(First->first.first);
    int32_t Offset = First->first.second;
    unsigned Max = pointerAddressSpace(First->second.load->getPointerOperand()) == 3
                       ? MaxLocalBurstWords
                       : MaxBurstWords;
    SmallVector<const LoadSlot *, MaxBurstWords> Slots{&First->second};
    unsigned Skipped = 0;
    for (; It != Keys.end() && Slots.size() < Max; ++It) {
      if (!isSameBurstBase(State, Base, Bases.get(It->first.first)))
        break;
      int64_t Gap = int64_t(It->first.second) - (int64_t(Offset) + int64_t(Slots.size()));
      if (Gap < 0 ||
          (Gap > 0 && (Skipped + Gap > MaxSkippedWords || Slots.size() + Skipped + Gap >= Max)))
        break;
      Slots.append(static_cast<size_t>(Gap), nullptr);
      Skipped += static_cast<unsigned>(Gap);
      Slots.push_back(&It->second);
    }
    if (Slots.size() >= 2)
      emitLoadBurst(State, Base, Offset, Slots);
  }
}

struct StoreSlot {
  // The last store to the key in program order supplies the value; the
  // earlier ones are overwritten by it.
  StoreInst *store;
  unsigned position;
  SmallVector<StoreInst *, 1> overwritten;
};

// Where a store group's stores write: their own positions, or the last
// store of the run that took them.
struct GroupWrites {
  // The base number of each store's key, -1 for a store without one.
  SmallVector<int, 16> baseOf;
  SmallVector<unsigned, 16> writesAt;
};

// A run's stores move down to its last store. Every other store of the
// group that writes in between must write other memory: the same base at
// another offset does; anything else is asked of the alias analysis.
bool keepsStoreOrder(MemOptState &State, MemOptPass::AccessGroup &Group,
                     ArrayRef<const StoreSlot *> Run, int RunBase, const GroupWrites &Writes,
                     unsigned Lowest, unsigned Highest) {
  SmallPtrSet<Instruction *, 16> InRun;
  for (const StoreSlot *Slot : Run) {
    InRun.insert(Slot->store);
    InRun.insert(Slot->overwritten.begin(), Slot->overwritten.end());
  }
  AAResults &AA = *State.getAliasResults();
  for (unsigned Pos = 0; Pos < Group.size(); ++Pos) {
    auto *Other = cast<StoreInst>(Group[Pos].inst);
    if (InRun.count(Other) || Writes.baseOf[Pos] == RunBase)
      continue;
    unsigned At = Writes.writesAt[Pos];
    if (!((Pos > Lowest && Pos < Highest) || (At > Lowest && At < Highest)))
      continue;
    MemoryLocation Loc = MemoryLocation::get(Other);
    for (const StoreSlot *Slot : Run)
      if (AA.alias(Loc, MemoryLocation::get(Slot->store)) != AliasResult::NoAlias)
        return false;
  }
  return true;
}

bool emitStoreBurst(MemOptState &State, Value *Base, int32_t Offset,
                    ArrayRef<const StoreSlot *> Run) {
  Instruction *P = Run.front()->store;
  unsigned Highest = Run.front()->position;
  for (const StoreSlot *Slot : Run)
    if (Slot->position > Highest) {
      Highest = Slot->position;
      P = Slot->store;
    }
  // Without the base pointer at the last store there is no burst.
  if (!ensureDominates(Base, P, State.getDominatorTree()))
    return false;

  LLVMContext &Ctx = P->getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  unsigned Words = Run.size();
  Value *Packed = UndefValue::get(ArrayType::get(I32, Words));
  for (unsigned K = 0; K < Words; ++K) {
    Value *Word = Run[K]->store->getValueOperand();
    if (Word->getType()->isFloatTy())
      Word = new BitCastInst(Word, I32, "", P);
    Packed = InsertValueInst::Create(Packed, Word, {K}, "BurstPack", P);
  }
  StoreInst *FirstStore = Run.front()->store;
  Value *Ptr = createBurstPointer(Base, Offset, Words, pointerAddressSpace(Base), P);
  auto *Burst = new StoreInst(Packed, Ptr, false, FirstStore->getAlign(), P);
  copyInstructionMetadata(FirstStore, Burst);
  for (const StoreSlot *Slot : Run) {
    State.storeEraser.insert(Slot->store);
    for (StoreInst *Old : Slot->overwritten)
      State.storeEraser.insert(Old);
  }
  State.changed = true;
  return true;
}

void mergeStoreGroup(MemOptState &State, MemOptPass::AccessGroup &Group) {
  GroupBases Bases(State);
  std::map<KeyOrder, StoreSlot> Keys;
  GroupWrites Writes;
  Writes.baseOf.assign(Group.size(), -1);
  for (unsigned Position = 0; Position < Group.size(); ++Position)
    Writes.writesAt.push_back(Position);
  for (unsigned Position = Group.size(); Position-- > 0;) {
    auto *S = cast<StoreInst>(Group[Position].inst);
    Optional<BurstKey> Key = getBurstKey(State, S->getPointerOperand());
    if (!Key)
      continue;
    unsigned BaseNumber = Bases.unify(Key->base);
    Writes.baseOf[Position] = int(BaseNumber);
    auto Inserted = Keys.try_emplace({BaseNumber, Key->offset}, StoreSlot{S, Position, {}});
    if (!Inserted.second)
      Inserted.first->second.overwritten.push_back(S);
  }

  auto It = Keys.begin();
  while (It != Keys.end()) {
    auto First = It++;
    Value *Base = Bases.get(First->first.first);
    int32_t Offset = First->first.second;
    unsigned Max = pointerAddressSpace(Base) == 3 ? MaxLocalBurstWords : MaxBurstWords;
    SmallVector<const StoreSlot *, MaxBurstWords> Run{&First->second};
    for (; It != Keys.end() && Run.size() < Max; ++It) {
      if (!isSameBurstBase(State, Base, Bases.get(It->first.first)) ||
          int64_t(It->first.second) != int64_t(Offset) + int64_t(Run.size()))
        break;
      Run.push_back(&It->second);
    }
    if (Run.size() < 2)
      continue;
    unsigned Lowest = Run.front()->position, Highest = Run.front()->position;
    for (const StoreSlot *Slot : Run) {
      Lowest = std::min(Lowest, Slot->position);
      Highest = std::max(Highest, Slot->position);
    }
    if (!keepsStoreOrder(State, Group, Run, int(First->first.first), Writes, Lowest, Highest) ||
        !emitStoreBurst(State, Base, Offset, Run))
      continue;
    for (const StoreSlot *Slot : Run)
      Writes.writesAt[Slot->position] = Highest;
  }
}

} // namespace

void MemOptPass::mergeLoadBursts(MemOptState &State, GroupList &Groups) {
  for (AccessGroup &Group : Groups) {
    if (Group.size() >= 2)
      mergeLoadGroup(State, Group);
    Group.clear();
  }
}

void MemOptPass::mergeStoreBursts(MemOptState &State, GroupList &Groups) {
  for (AccessGroup &Group : Groups) {
    if (Group.size() >= 2)
      mergeStoreGroup(State, Group);
    Group.clear();
  }
}

} // namespace pxc
