//===- MemoryIntrinsicExpansion.cpp - Block memory as loads and stores ----===//
#include "passes/feature/MemoryIntrinsicExpansion.h"

#include "passes/feature/TargetIntrinsicFolds.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/MetadataUtils.h"
#include "target/Utils/RecursiveValueEraser.h"

#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/NoFolder.h"
#include "llvm/Support/KnownBits.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

// Unrolled copies load this many bytes before storing them.
constexpr uint64_t CopyBatchBytes = 64;

unsigned alignLog2(MaybeAlign A) { return A ? Log2(*A) : 0; }

// What every expansion of one call shares.
struct Expansion {
  Instruction *Call;
  Value *Length;
  Type *Unit;
  uint64_t UnitSize;
  // The block's known alignment; the first access has it.
  Align First;
  // Every later unrolled access starts at a multiple of the unit's size.
  Align Later;
  bool Volatile;

  Expansion(MemIntrinsic &MI, unsigned AlignLog2, const TypeSizeInfo &Sizes)
      : Call(&MI), Length(MI.getLength()),
        Unit(selectUnitType(AlignLog2, MI.getLength(), Sizes.getDataLayout())),
        UnitSize(std::max<uint64_t>(Sizes.getAllocSize(Unit), 1)), First(uint64_t(1) << AlignLog2),
        Later(std::max<uint64_t>(Sizes.getABIAlignment(Unit), 1)), Volatile(MI.isVolatile()) {}

  // Loop accesses are only as aligned as both the block and the unit.
  Align inLoop() const { return commonAlignment(First, UnitSize); }

  // P as a pointer to the unit in its own address space.
  Value *unitPointer(Value *P) const {
    auto *PtrTy = cast<PointerType>(P->getType());
    if (PtrTy->getPointerElementType() == Unit)
      return P;
    IRBuilder<> B(Call);
    return B.CreateBitCast(P, Unit->getPointerTo(PtrTy->getAddressSpace()));
  }

  Value *unitAddress(Value *Base, uint64_t Index) const {
    return Index == 0 ? Base : createOffsetGep(Base, int32_t(Index), Call);
  }

  void mark(Instruction *Access) const { copyInstructionMetadata(Call, Access); }

  LoadInst *load(IRBuilderBase &B, Value *Address, Align A) const {
    LoadInst *L = B.CreateAlignedLoad(Unit, Address, A, Volatile, "CpyLoad");
    mark(L);
    return L;
  }
  StoreInst *store(IRBuilderBase &B, Value *V, Value *Address, Align A) const {
    StoreInst *S = B.CreateAlignedStore(V, Address, A, Volatile);
    mark(S);
    return S;
  }
};

// The blocks of a loop over the units of a block: Body fills the loop block
// given the unit offset. The call's block is split after it; the part after
// the call becomes "<name>_continued".
template <typename BodyFn> void buildUnitLoop(const Expansion &X, StringRef LoopName, BodyFn Body) {
  BasicBlock *Old = X.Call->getParent();
  BasicBlock *Continued =
      Old->splitBasicBlock(X.Call->getNextNode(), Old->getName() + "_continued");
  Old->getTerminator()->eraseFromParent();
  LLVMContext &Ctx = Old->getContext();
  BasicBlock *Loop = BasicBlock::Create(Ctx, LoopName, Old->getParent(), Continued);

  Type *LenTy = X.Length->getType();
  IRBuilder<> B(Old);
  B.SetCurrentDebugLocation(X.Call->getDebugLoc());
  B.CreateCondBr(B.CreateICmpSGT(X.Length, ConstantInt::get(LenTy, 0)), Loop, Continued);

  B.SetInsertPoint(Loop);
  PHINode *Bytes = B.CreatePHI(LenTy, 2, "bytesCopied");
  PHINode *Offset = B.CreatePHI(LenTy, 2, "offset");
  Body(B, Offset);
  Value *NextOffset = B.CreateAdd(Offset, ConstantInt::get(LenTy, 1));
  Value *NextBytes = B.CreateAdd(Bytes, ConstantInt::get(LenTy, X.UnitSize));
  B.CreateCondBr(B.CreateICmpUGT(X.Length, NextBytes), Loop, Continued);
  Bytes->addIncoming(ConstantInt::get(LenTy, 0), Old);
  Bytes->addIncoming(NextBytes, Loop);
  Offset->addIncoming(ConstantInt::get(LenTy, 0), Old);
  Offset->addIncoming(NextOffset, Loop);
}

// The constant length when it is short enough to unroll.
Optional<uint64_t> unrolledLength(const Value *Length) {
  auto *C = dyn_cast<ConstantInt>(Length);
  if (!C || C->getValue().ugt(MaxUnrolledMemoryBytes))
    return None;
  return C->getZExtValue();
}

// The memset byte repeated over the unit: instructions, not folded, so the
// widening stays visible.
Value *buildMemSetValue(const Expansion &X, Value *Byte) {
  Type *Element = X.Unit->getScalarType();
  if (Element == Byte->getType())
    return Byte;
  IRBuilder<NoFolder> B(X.Call);
  Value *Wide = B.CreateZExt(Byte, Element, "widenMemSetTy");
  Value *V = Wide;
  unsigned ByteBits = Byte->getType()->getIntegerBitWidth();
  for (unsigned I = 1; I < Element->getIntegerBitWidth() / ByteBits; ++I)
    V = B.CreateOr(B.CreateShl(Wide, I * ByteBits), V);
  auto *VecTy = dyn_cast<FixedVectorType>(X.Unit);
  if (!VecTy)
    return V;
  Value *Vec = UndefValue::get(VecTy);
  for (unsigned I = 0; I < VecTy->getNumElements(); ++I)
    Vec = B.CreateInsertElement(Vec, V, B.getInt64(I));
  return Vec;
}

// Loads the units [Begin, End) of Src, then stores them to Dest.
void copyUnits(const Expansion &X, Value *Dest, Value *Src, uint64_t Begin, uint64_t End) {
  IRBuilder<> B(X.Call);
  SmallVector<Value *, 16> Loaded;
  auto AlignOf = [&](uint64_t K) { return K == 0 ? X.First : X.Later; };
  for (uint64_t K = Begin; K < End; ++K)
    Loaded.push_back(X.load(B, X.unitAddress(Src, K), AlignOf(K)));
  for (uint64_t K = Begin; K < End; ++K)
    X.store(B, Loaded[K - Begin], X.unitAddress(Dest, K), AlignOf(K));
}

uint64_t unitsCovering(uint64_t Length, uint64_t UnitSize) {
  return (Length + UnitSize - 1) / UnitSize;
}

} // namespace

Type *selectUnitType(unsigned AlignLog2, const Value *Length, const DataLayout &DL) {
  KnownBits Known = computeKnownBits(Length, DL);
  uint64_t Bytes = uint64_t(1) << std::min(AlignLog2, 6u);
  while (Bytes > 1 && Known.countMinTrailingZeros() < Log2_64(Bytes))
    Bytes /= 2;
  LLVMContext &Ctx = Length->getContext();
  if (Bytes * 8 <= 32)
    return IntegerType::get(Ctx, unsigned(Bytes * 8));
  return FixedVectorType::get(Type::getInt32Ty(Ctx), unsigned(std::min<uint64_t>(Bytes / 4, 16)));
}

namespace {

// A copy is as aligned as the less aligned of its two blocks; unknown when
// either is.
unsigned copyAlignLog2(const MemTransferInst &Call) {
  if (!Call.getDestAlign() || !Call.getSourceAlign())
    return 0;
  return std::min(alignLog2(Call.getDestAlign()), alignLog2(Call.getSourceAlign()));
}

bool isZeroLength(const Value *Length) {
  auto *C = dyn_cast<ConstantInt>(Length);
  return C && C->isZero();
}

} // namespace

void lowerMemSet(MemSetInst &Call, RecursiveValueEraser &Eraser, const TypeSizeInfo &Sizes) {
  if (isZeroLength(Call.getLength())) {
    Eraser.insert(&Call);
    return;
  }
  Expansion X(Call, alignLog2(Call.getDestAlign()), Sizes);
  Value *Dest = X.unitPointer(Call.getRawDest());
  Value *V = buildMemSetValue(X, Call.getValue());
  if (Optional<uint64_t> Length = unrolledLength(X.Length)) {
    IRBuilder<> B(&Call);
    for (uint64_t J = 0; J * X.UnitSize < *Length; ++J)
      X.store(B, V, X.unitAddress(Dest, J), J == 0 ? X.First : X.Later);
  } else {
    buildUnitLoop(X, "memset_loop", [&](IRBuilderBase &B, Value *Offset) {
      Value *Address = B.CreateGEP(X.Unit, Dest, Offset, "offset");
      X.store(B, V, Address, X.inLoop());
    });
  }
  Eraser.insert(&Call);
}

void lowerMemCpy(MemCpyInst &Call, RecursiveValueEraser &Eraser, const TypeSizeInfo &Sizes) {
  if (isZeroLength(Call.getLength())) {
    Eraser.insert(&Call);
    return;
  }
  Expansion X(Call, copyAlignLog2(Call), Sizes);
  Value *Src = X.unitPointer(Call.getRawSource());
  Value *Dest = X.unitPointer(Call.getRawDest());
  if (Optional<uint64_t> Length = unrolledLength(X.Length)) {
    uint64_t Units = unitsCovering(*Length, X.UnitSize);
    uint64_t Batch = std::clamp<uint64_t>(CopyBatchBytes / X.UnitSize, 1, 16);
    for (uint64_t Base = 0; Base < Units; Base += Batch)
      copyUnits(X, Dest, Src, Base, std::min(Base + Batch, Units));
  } else {
    buildUnitLoop(X, "memcpy_loop", [&](IRBuilderBase &B, Value *Offset) {
      Value *From = B.CreateGEP(X.Unit, Src, Offset, "offset");
      Value *To = B.CreateGEP(X.Unit, Dest, Offset, "offset");
      X.store(B, X.load(B, From, X.inLoop()), To, X.inLoop());
    });
  }
  Eraser.insert(&Call);
}

void lowerMemMove(MemMoveInst &Call, RecursiveValueEraser &Eraser, const TypeSizeInfo &Sizes) {
  if (isZeroLength(Call.getLength())) {
    Eraser.insert(&Call);
    return;
  }
  Expansion X(Call, copyAlignLog2(Call), Sizes);
  Value *Src = X.unitPointer(Call.getRawSource());
  Value *Dest = X.unitPointer(Call.getRawDest());
  // One batch of loads before all its stores is right whatever the overlap.
  Optional<uint64_t> Length = unrolledLength(X.Length);
  if (Length && *Length <= CopyBatchBytes) {
    copyUnits(X, Dest, Src, 0, unitsCovering(*Length, X.UnitSize));
    Eraser.insert(&Call);
    return;
  }

  BasicBlock *Old = Call.getParent();
  BasicBlock *Continued = Old->splitBasicBlock(Call.getNextNode(), Old->getName() + "_continued");
  Old->getTerminator()->eraseFromParent();
  Function *F = Old->getParent();
  LLVMContext &Ctx = F->getContext();
  auto *Direction = BasicBlock::Create(Ctx, "memmove_direction", F, Continued);
  auto *Forward = BasicBlock::Create(Ctx, "memmove_forward", F, Continued);
  auto *Backward = BasicBlock::Create(Ctx, "memmove_backward", F, Continued);

  Type *LenTy = X.Length->getType();
  Constant *One = ConstantInt::get(LenTy, 1);
  IRBuilder<> B(Old);
  B.SetCurrentDebugLocation(Call.getDebugLoc());
  Value *Units = B.CreateUDiv(X.Length, ConstantInt::get(LenTy, X.UnitSize));
  B.CreateCondBr(B.CreateICmpNE(Units, ConstantInt::get(LenTy, 0)), Direction, Continued);

  // Downwards when the destination lies above the source: every unit is
  // read before a store can reach it. Blocks in different address spaces
  // cannot overlap.
  B.SetInsertPoint(Direction);
  Value *Downwards = B.getFalse();
  if (Src->getType() == Dest->getType())
    Downwards = B.CreateICmpUGT(Dest, Src);
  B.CreateCondBr(Downwards, Backward, Forward);

  auto CopyUnit = [&](Value *Index) {
    Value *From = B.CreateGEP(X.Unit, Src, Index, "offset");
    Value *To = B.CreateGEP(X.Unit, Dest, Index, "offset");
    X.store(B, X.load(B, From, X.inLoop()), To, X.inLoop());
  };

  B.SetInsertPoint(Forward);
  PHINode *Up = B.CreatePHI(LenTy, 2, "offset");
  CopyUnit(Up);
  Value *NextUp = B.CreateAdd(Up, One);
  B.CreateCondBr(B.CreateICmpULT(NextUp, Units), Forward, Continued);
  Up->addIncoming(ConstantInt::get(LenTy, 0), Direction);
  Up->addIncoming(NextUp, Forward);

  B.SetInsertPoint(Backward);
  PHINode *Remaining = B.CreatePHI(LenTy, 2, "remaining");
  Value *Down = B.CreateSub(Remaining, One, "offset");
  CopyUnit(Down);
  B.CreateCondBr(B.CreateICmpNE(Down, ConstantInt::get(LenTy, 0)), Backward, Continued);
  Remaining->addIncoming(Units, Direction);
  Remaining->addIncoming(Down, Backward);

  Eraser.insert(&Call);
}

} // namespace pxc
