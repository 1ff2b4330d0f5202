/*
 * Breaks loads and stores of structures and narrow arrays into one access per member, and spells
 * out bitcasts that change the element width as integer arithmetic. For each block,
 * rewriteFunction repeats the two splitting phases until neither finds work, because a member may
 * itself need splitting, and then handles conversions, vector accesses and bitcasts in that order.
 * Both phases go through splitAccesses, which puts off erasing the old accesses and has
 * ModuleMemoryInfo forget the erased pointers. One IRBuilder is shared by the steps, so the code
 * here places it before each replaced instruction.
 */
#include "passes/memory/VectorPackUnpackPass.h"

#include "passes/memory/DwordPacking.h"
#include "passes/memory/FunctionMemoryInfo.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Utils/MetadataUtils.h"
#include "target/Utils/RecursiveValueEraser.h"

#include "target/Utils/PassReporting.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

bool isStructWithBody(Type *T) { return T->isStructTy() && !cast<StructType>(T)->isOpaque(); }

// A structure, or an array of structures.
bool isSplitAggregate(Type *T) {
  // Only one array level is peeled. [2 x [3 x S]] fails here, but isNarrowArray counts its element
  // as 0 bits, so it is split into [3 x S] accesses that a later round can take.
  if (auto *AT = dyn_cast<ArrayType>(T))
    T = AT->getElementType();
  return isStructWithBody(T);
}

// An array whose element is narrower than a word; elements without a size
// of their own (pointers, aggregates) count as 0 bits.
bool isNarrowArray(Type *T) {
  auto *AT = dyn_cast<ArrayType>(T);
  if (!AT)
    return false;
  Type *E = AT->getElementType();
  unsigned Bits = E->getPrimitiveSizeInBits().getFixedSize();
  if (auto *VT = dyn_cast<FixedVectorType>(E))
    Bits = VT->getNumElements() * VT->getScalarSizeInBits();
  // [4 x i8] and [4 x <2 x i8>] qualify with 8 and 16 bits; [4 x <2 x i16>] has 32 and stays
  // whole.
  return Bits < 32;
}

// The member's byte offset within Aggregate.
uint64_t memberOffset(const DataLayout &DL, Type *Aggregate, unsigned I) {
  if (auto *ST = dyn_cast<StructType>(Aggregate))
    return DL.getStructLayout(ST)->getElementOffset(I);
  // The stride is the allocation size, tail padding included: element 3 of an i16 array lies at
  // byte 6.
  return I * DL.getTypeAllocSize(Aggregate->getArrayElementType()).getFixedSize();
}

Type *memberType(Type *Aggregate, unsigned I) {
  if (auto *ST = dyn_cast<StructType>(Aggregate))
    return ST->getElementType(I);
  return Aggregate->getArrayElementType();
}

unsigned memberCount(Type *Aggregate) {
  if (auto *ST = dyn_cast<StructType>(Aggregate))
    return ST->getNumElements();
  return static_cast<unsigned>(Aggregate->getArrayNumElements());
}

// A member's access is only as aligned as its place in the whole allows:
// a packed structure's members may sit below their own ABI alignment.
Align memberAlign(Align Whole, uint64_t Offset) { return commonAlignment(Whole, Offset); }

// Rebuilds the aggregate from separate member loads, inserted one by one into an undef value.
// Structure members recurse, while array members are loaded whole and left for a later splitting
// round. A structure without members gives undef and no load at all.
Value *explodeAt(Type *Aggregate, Value *Pointer, bool Volatile, Align Alignment,
                 LoadInst *Replaced, IRBuilder<> &B) {
  const DataLayout &DL = Replaced->getModule()->getDataLayout();
  Value *Result = UndefValue::get(Aggregate);
  for (unsigned I = 0, N = memberCount(Aggregate); I < N; ++I) {
    Type *Member = memberType(Aggregate, I);
    Value *Ptr = B.CreateGEP(Aggregate, Pointer, {B.getInt32(0), B.getInt32(I)}, "ExplodeLdPtr");
    // The alignment narrows at each level: a whole aligned to 16 gives a member at byte 8
    // alignment 8, and a field 4 bytes into that member gets 4.
    Align A = memberAlign(Alignment, memberOffset(DL, Aggregate, I));
    Value *V = isStructWithBody(Member) ? explodeAt(Member, Ptr, Volatile, A, Replaced, B)
                                        : B.CreateAlignedLoad(Member, Ptr, A, Volatile);
    Result = B.CreateInsertValue(Result, V, {I});
    // Inserting the undef of an empty member can fold to a constant, which carries no metadata.
    if (auto *Insert = dyn_cast<Instruction>(Result))
      copyInstructionMetadata(Replaced, Insert);
  }
  return Result;
}

// The storing counterpart of explodeAt: each member is extracted and stored at its own address,
// with structure members recursing. The volatile flag is passed on to each new store.
void expandAt(Value *Aggregate, Value *Pointer, bool Volatile, Align Alignment, StoreInst *Replaced,
              IRBuilder<> &B) {
  const DataLayout &DL = Replaced->getModule()->getDataLayout();
  Type *T = Aggregate->getType();
  for (unsigned I = 0, N = memberCount(T); I < N; ++I) {
    Type *Member = memberType(T, I);
    Value *Ptr = B.CreateGEP(T, Pointer, {B.getInt32(0), B.getInt32(I)}, "ExpandStPtr");
    Value *Data = B.CreateExtractValue(Aggregate, {I}, "ExpandStData");
    Align A = memberAlign(Alignment, memberOffset(DL, T, I));
    if (isStructWithBody(Member)) {
      expandAt(Data, Ptr, Volatile, A, Replaced, B);
      continue;
    }
    StoreInst *S = B.CreateAlignedStore(Data, Ptr, A, Volatile);
    // The address of a global or a member of a constant aggregate may fold to a constant, so only
    // real instructions receive the metadata.
    for (Value *V : {Ptr, Data})
      if (auto *I = dyn_cast<Instruction>(V))
        copyInstructionMetadata(Replaced, I);
    copyInstructionMetadata(Replaced, S);
  }
}

// Both splitting phases: collect, rewrite last first, erase at the end.
template <typename LoadTest, typename StoreTest, typename LoadSplit, typename StoreSplit>
bool splitAccesses(BasicBlock &BB, ModuleMemoryInfo &Memory, LoadTest TakesLoad,
                   StoreTest TakesStore, LoadSplit SplitLoad, StoreSplit SplitStore) {
  // Gathered before anything is rewritten, because splitting inserts instructions into the block
  // being walked. Accesses made by this call are therefore seen only by the next scan.
  SmallVector<LoadInst *, 5> Loads;
  SmallVector<StoreInst *, 5> Stores;
  for (Instruction &I : BB) {
    if (auto *L = dyn_cast<LoadInst>(&I); L && TakesLoad(*L))
      Loads.push_back(L);
    else if (auto *S = dyn_cast<StoreInst>(&I); S && TakesStore(*S))
      Stores.push_back(S);
  }
  if (Loads.empty() && Stores.empty())
    return false;
  // The callback runs for erased values so that Memory does not keep facts about pointers that no
  // longer exist.
  RecursiveValueEraser Eraser(Loads.size() + Stores.size(),
                              [&Memory](Value *V) { forgetErasedPointer(Memory, V); });
  // Loads go first: when a store writes a loaded aggregate, its operand is by then the rebuilt
  // value, and SplitStore extracts from that.
  for (auto It = Loads.rbegin(); It != Loads.rend(); ++It) {
    (*It)->replaceAllUsesWith(SplitLoad(**It));
    Eraser.insert(*It);
  }
  for (auto It = Stores.rbegin(); It != Stores.rend(); ++It) {
    SplitStore(**It);
    Eraser.insert(*It);
  }
  Eraser.drain();
  return true;
}

bool splitAggregates(BasicBlock &BB, ModuleMemoryInfo &Memory, IRBuilder<> &B) {
  // The API limits only the loads. Structure stores are split under every API, and an array of
  // structures is still split by splitNarrowArrays, whose test counts its element as 0 bits.
  bool Graphics = Memory.getAPIKind() == API_GLSL || Memory.getAPIKind() == API_Vulkan;
  return splitAccesses(
      BB, Memory, [&](LoadInst &L) { return Graphics && isSplitAggregate(L.getType()); },
      [](StoreInst &S) { return isSplitAggregate(S.getValueOperand()->getType()); },
      [&](LoadInst &L) {
        B.SetInsertPoint(&L);
        return explodeAggregateLoad(L.getType(), L.getPointerOperand(), L.isVolatile(), &L, B);
      },
      [&](StoreInst &S) {
        B.SetInsertPoint(&S);
        expandAggregateStore(S.getValueOperand(), S.getPointerOperand(), S.isVolatile(), &S, B);
      });
}

// Splits one array level into element accesses. It scans the block afresh, so narrow arrays that
// splitAggregates has just exposed are taken in the same round. A load of [4 x i8] aligned to 4
// becomes four i8 loads aligned to 4, 1, 2 and 1.
bool splitNarrowArrays(BasicBlock &BB, ModuleMemoryInfo &Memory, IRBuilder<> &B) {
  return splitAccesses(
      BB, Memory, [](LoadInst &L) { return isNarrowArray(L.getType()); },
      [](StoreInst &S) { return isNarrowArray(S.getValueOperand()->getType()); },
      [&](LoadInst &L) -> Value * {
        B.SetInsertPoint(&L);
        const DataLayout &DL = L.getModule()->getDataLayout();
        Type *T = L.getType();
        Value *Result = UndefValue::get(T);
        for (unsigned I = 0, N = memberCount(T); I < N; ++I) {
          Value *Ptr = B.CreateGEP(T, L.getPointerOperand(), {B.getInt32(0), B.getInt32(I)},
                                   "ExplodeArrayLdPtr");
          Value *E = B.CreateAlignedLoad(T->getArrayElementType(), Ptr,
                                         memberAlign(L.getAlign(), memberOffset(DL, T, I)),
                                         L.isVolatile());
          Result = B.CreateInsertValue(Result, E, {I}, "InsertArrayLdData");
          if (auto *Insert = dyn_cast<Instruction>(Result))
            copyInstructionMetadata(&L, Insert);
        }
        return Result;
      },
      [&](StoreInst &S) {
        B.SetInsertPoint(&S);
        const DataLayout &DL = S.getModule()->getDataLayout();
        Value *Data = S.getValueOperand();
        Type *T = Data->getType();
        for (unsigned I = 0, N = memberCount(T); I < N; ++I) {
          Value *Ptr = B.CreateGEP(T, S.getPointerOperand(), {B.getInt32(0), B.getInt32(I)},
                                   "ExpandArrayStPtr");
          Value *E = B.CreateExtractValue(Data, {I}, "ExpandArrayStData");
          StoreInst *New = B.CreateAlignedStore(
              E, Ptr, memberAlign(S.getAlign(), memberOffset(DL, T, I)), S.isVolatile());
          // As in expandAt, the address or the element may be a folded constant.
          for (Value *V : {Ptr, E})
            if (auto *Made = dyn_cast<Instruction>(V))
              copyInstructionMetadata(&S, Made);
          copyInstructionMetadata(&S, New);
        }
      });
}

// Acc | V, without an instruction while Acc is still zero.
Value *orInto(IRBuilder<> &B, Value *V, Value *Acc) {
  if (auto *C = dyn_cast<Constant>(Acc); C && C->isNullValue())
    return V;
  return B.CreateOr(V, Acc);
}

// The bitcasts whose element width changes, as shifts, truncations,
// extensions and ors of their elements. 64-bit scalars stay as they are.
Value *expandNarrowing(BitCastInst &Cast, IRBuilder<> &B, unsigned SourceBits,
                       unsigned ResultBits) {
  Value *S = Cast.getOperand(0);
  auto *Result = cast<FixedVectorType>(Cast.getType());
  Type *ResultElement = Result->getElementType();
  unsigned Ratio = SourceBits / ResultBits;
  Value *V = UndefValue::get(Result);
  // K walks the source elements, as the result has Ratio times as many. A scalar source counts as
  // a single element and is used directly.
  for (unsigned K = 0; K < Result->getNumElements() / Ratio; ++K) {
    Value *Element = S->getType()->isVectorTy() ? B.CreateExtractElement(S, B.getInt32(K)) : S;
    // Shifts and truncations need an integer, so a float is first reinterpreted at its own width.
    if (Element->getType()->isFloatingPointTy())
      Element = B.CreateBitCast(Element, B.getIntNTy(SourceBits));
    for (unsigned J = 0; J < Ratio; ++J) {
      Value *Part = Element;
      // The lowest bits go to the lowest index. For i32 to <4 x i8>, Ratio is 4 and part 2 is the
      // source shifted right by 16, placed at index 2.
      if (J > 0)
        Part = B.CreateLShr(Part, ConstantInt::get(Part->getType(), J * ResultBits));
      // A half element takes two steps, truncation to i16 and then a bitcast; an integer element
      // needs only the truncation below.
      if (ResultElement->isFloatingPointTy())
        Part = B.CreateTrunc(Part, B.getIntNTy(ResultBits));
      Part = B.CreateTruncOrBitCast(Part, ResultElement);
      V = B.CreateInsertElement(V, Part, B.getInt32(K * Ratio + J));
    }
  }
  return V;
}

Value *expandWidening(BitCastInst &Cast, IRBuilder<> &B, unsigned SourceBits, unsigned ResultBits) {
  Value *S = Cast.getOperand(0);
  Type *ResultTy = Cast.getType();
  auto *ResultVT = dyn_cast<FixedVectorType>(ResultTy);
  Type *ResultElement = ResultTy->getScalarType();
  IntegerType *Wide = B.getIntNTy(ResultBits);
  unsigned Ratio = ResultBits / SourceBits;
  unsigned Count = ResultVT ? ResultVT->getNumElements() : 1;
  Value *V = UndefValue::get(ResultTy);
  for (unsigned C = 0; C < Count; ++C) {
    Value *Acc = ConstantInt::get(Wide, 0);
    for (unsigned J = 0; J < Ratio; ++J) {
      // For <4 x i16> to <2 x i32>, Ratio is 2: result element 1 combines source elements 2 and 3,
      // the latter shifted left by 16.
      Value *Element = B.CreateExtractElement(S, B.getInt32(C * Ratio + J));
      if (Element->getType()->isFloatingPointTy())
        Element = B.CreateBitCast(Element, B.getIntNTy(SourceBits));
      // Zero extension keeps the upper bits clear; copies of a sign bit would spoil the other
      // parts once they are or-ed together.
      Element = B.CreateZExtOrBitCast(Element, Wide);
      if (J > 0)
        Element = B.CreateShl(Element, ConstantInt::get(Wide, J * SourceBits));
      Acc = orInto(B, Element, Acc);
    }
    Acc = B.CreateBitCast(Acc, ResultElement);
    // A scalar result has a Count of 1, so the first combined value is already the answer.
    if (!ResultVT)
      return Acc;
    V = B.CreateInsertElement(V, Acc, B.getInt32(C));
  }
  return V;
}

// The bitcasts of BB that expandBitcasts considers, in block order.
SmallVector<BitCastInst *, 5> collectValueBitcasts(BasicBlock &BB) {
  SmallVector<BitCastInst *, 5> Casts;
  for (Instruction &I : BB) {
    auto *Cast = dyn_cast<BitCastInst>(&I);
    if (!Cast || Cast->getType()->isPtrOrPtrVectorTy())
      continue;
    Type *From = Cast->getSrcTy(), *To = Cast->getType();
    // A cast between equal types passes even at 64 bits, but expandBitcasts then leaves it alone
    // because the widths match.
    if (From == To || (From->getScalarSizeInBits() != 64 && To->getScalarSizeInBits() != 64))
      Casts.push_back(Cast);
  }
  return Casts;
}

bool expandBitcasts(ArrayRef<BitCastInst *> Casts, IRBuilder<> &B) {
  bool Changed = false;
  for (auto It = Casts.rbegin(); It != Casts.rend(); ++It) {
    BitCastInst &Cast = **It;
    unsigned SourceBits = Cast.getSrcTy()->getScalarSizeInBits();
    unsigned ResultBits = Cast.getType()->getScalarSizeInBits();
    // Equal widths stay; so do widths that do not divide each other, which
    // no element-wise split describes.
    Value *V = nullptr;
    // Placing the builder at the cast makes the new value dominate the cast's users. It must be
    // set anew each time, since erasing the previous cast left the builder at a removed
    // instruction.
    B.SetInsertPoint(&Cast);
    // <2 x i24> to <3 x i16> stays a bitcast, because 24 % 16 is 8.
    if (ResultBits < SourceBits && SourceBits % ResultBits == 0 && Cast.getType()->isVectorTy())
      V = expandNarrowing(Cast, B, SourceBits, ResultBits);
    else if (ResultBits > SourceBits && ResultBits % SourceBits == 0 &&
             Cast.getSrcTy()->isVectorTy())
      V = expandWidening(Cast, B, SourceBits, ResultBits);
    if (!V)
      continue;
    Cast.replaceAllUsesWith(V);
    Cast.eraseFromParent();
    Changed = true;
  }
  return Changed;
}

} // namespace

// The caller places Builder beforehand, and afterwards replaces and erases the old load. Replaced
// is only read here, for its data layout, alignment and metadata.
Value *explodeAggregateLoad(Type *AggregateType, Value *Pointer, bool Volatile, LoadInst *Replaced,
                            IRBuilder<> &Builder) {
  return explodeAt(AggregateType, Pointer, Volatile, Replaced->getAlign(), Replaced, Builder);
}

// Replaced stays in the block, so the caller must erase it or the aggregate is written twice.
void expandAggregateStore(Value *Aggregate, Value *Pointer, bool Volatile, StoreInst *Replaced,
                          IRBuilder<> &Builder) {
  expandAt(Aggregate, Pointer, Volatile, Replaced->getAlign(), Replaced, Builder);
}

bool VectorPackUnpackPass::rewriteFunction(Function &F, ModuleMemoryInfo &Memory) {
  IRBuilder<> B(F.getContext());
  bool Changed = false;
  for (BasicBlock &BB : F) {
    // This ends because each round replaces an access by accesses to types nested strictly inside
    // it.
    while (true) {
      bool Split = splitAggregates(BB, Memory, B);
      // Both phases run in each round, even when the first has already found work.
      Split |= splitNarrowArrays(BB, Memory, B);
      if (!Split)
        break;
      Changed = true;
    }
    Changed |= unpackConversions(BB, B);
    // The word accesses add only pointer casts and casts that keep the
    // element width, which the expansion leaves, and erase no bitcast: its
    // casts are taken before them, from the shorter block.
    SmallVector<BitCastInst *, 5> Casts = collectValueBitcasts(BB);
    Changed |= packVectorAccesses(BB, Memory, B);
    Changed |= expandBitcasts(Casts, B);
  }
  return Changed;
}

PreservedAnalyses VectorPackUnpackPass::run(Function &F, FunctionAnalysisManager &AM) {
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  FunctionMemoryInfo Facts(F, AM);
  // Without these facts the splitting could neither ask for the API kind nor report erased
  // pointers, so the function is left unchanged.
  if (!Facts.memory())
    return PreservedAnalyses::all();
  return preservedCFGAndAPIInfoUnlessChanged(rewriteFunction(F, *Facts.memory()));
}

} // namespace pxc
