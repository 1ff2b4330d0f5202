#include "passes/feature/LowerDynamicIndicesPass.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "target/Utils/PassReporting.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Module.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

// A constant-mask call of shuffle (two arguments) or shuffle2 (three).
struct ShuffleCall {
  CallInst *call;
  bool twoInputs;
};

// The whole vector last stored into a slot, and where.
struct SlotContent {
  Value *value = nullptr;
  Instruction *at = nullptr;
};

class DynamicIndexLowering {
public:
  explicit DynamicIndexLowering(Function &F) : F(F), B(F.getContext()) {}

  bool run();

private:
  void lowerInsertion(InsertElementInst &I);
  void lowerExtraction(ExtractElementInst &X);
  void lowerShuffle(const ShuffleCall &S);

  AllocaInst *getSlot(FixedVectorType *T);
  GlobalVariable *getConstantHolder(ConstantDataVector *V);
  void storeWholeVector(AllocaInst *Slot, Value *V, Instruction *At);
  Value *boundLane(Value *Lane, unsigned Count, Instruction *At);
  Value *elementPointer(Value *Holder, FixedVectorType *T, Value *Lane, Instruction *At);

  Function &F;
  IRBuilder<> B;
  Instruction *slotInsertPoint = nullptr;
  // Slots and holders, in the order they were made (looked up by key).
  MapVector<Type *, AllocaInst *> slots;
  MapVector<Constant *, GlobalVariable *> holders;
  DenseMap<AllocaInst *, SlotContent> contents;
  ValueReplacer replacer{true};
};

// Byte-addressable elements: a vector of i1 (or any integer not a whole
// number of bytes) is packed in memory, unlike an array of its elements.
Type *getAddressableElement(Type *Element) {
  if (!Element->isIntegerTy() || Element->getIntegerBitWidth() % 8 == 0)
    return Element;
  return IntegerType::get(
      Element->getContext(),
      std::max<unsigned>(8, static_cast<unsigned>(PowerOf2Ceil(Element->getIntegerBitWidth()))));
}

bool isConstantLane(Value *Lane) { return isa<ConstantInt>(Lane); }

} // namespace

AllocaInst *createDynIndexAlloca(Instruction *InsertBefore, FixedVectorType *T) {
  return new AllocaInst(T, 0, "LowerDynIndexAlloca", InsertBefore);
}

Value *createElementGep(Value *Pointer, Value *Index, Instruction *InsertBefore) {
  Type *Element = Pointer->getType()->getPointerElementType();
  Value *Indices[] = {Constant::getNullValue(Index->getType()), Index};
  return GetElementPtrInst::Create(Element, Pointer, Indices, "", InsertBefore);
}

Constant *toInt32ConstantVector(Constant *C) {
  auto *I32 = Type::getInt32Ty(C->getContext());
  unsigned Count = isa<ArrayType>(C->getType())
                       ? static_cast<unsigned>(C->getType()->getArrayNumElements())
                       : cast<FixedVectorType>(C->getType())->getNumElements();
  SmallVector<Constant *, 16> Lanes;
  for (unsigned I = 0; I < Count; ++I) {
    Constant *E = C->getAggregateElement(I);
    if (E && E->getType() == I32)
      Lanes.push_back(E);
    else if (auto *CI = dyn_cast_or_null<ConstantInt>(E))
      Lanes.push_back(ConstantInt::get(
          I32, static_cast<uint32_t>(CI->getValue().getLoBits(64).getZExtValue())));
    else
      Lanes.push_back(UndefValue::get(I32));
  }
  return ConstantVector::get(Lanes);
}

AllocaInst *DynamicIndexLowering::getSlot(FixedVectorType *T) {
  AllocaInst *&Slot = slots[T];
  if (!Slot)
    Slot = createDynIndexAlloca(slotInsertPoint, T);
  return Slot;
}

GlobalVariable *DynamicIndexLowering::getConstantHolder(ConstantDataVector *V) {
  GlobalVariable *&Holder = holders[V];
  if (!Holder)
    Holder = new GlobalVariable(*F.getParent(), V->getType(), true, GlobalValue::InternalLinkage, V,
                                "DynExtractElemConstant", nullptr, GlobalValue::NotThreadLocal, 2,
                                false);
  return Holder;
}

// A slot known to hold V since an earlier point of this block needs no
// store; any other write to the slot since then updated the record.
void DynamicIndexLowering::storeWholeVector(AllocaInst *Slot, Value *V, Instruction *At) {
  SlotContent &Content = contents[Slot];
  if (isa<Instruction>(V) && Content.value == V && Content.at &&
      Content.at->getParent() == At->getParent())
    return;
  B.SetInsertPoint(At);
  B.CreateStore(V, Slot);
  Content = {V, At};
}

// A lane at or past the end would read or write past the slot: a power of
// two count masks it, any other clamps it to the last lane (the result for
// such a lane is undefined anyway).
Value *DynamicIndexLowering::boundLane(Value *Lane, unsigned Count, Instruction *At) {
  B.SetInsertPoint(At);
  Constant *Last = ConstantInt::get(Lane->getType(), Count - 1);
  if (isPowerOf2_32(Count))
    return B.CreateAnd(Lane, Last);
  return B.CreateBinaryIntrinsic(Intrinsic::umin, Lane, Last);
}

Value *DynamicIndexLowering::elementPointer(Value *Holder, FixedVectorType *T, Value *Lane,
                                            Instruction *At) {
  unsigned AS = Holder->getType()->getPointerAddressSpace();
  Type *Array = ArrayType::get(T->getElementType(), T->getNumElements());
  Value *View = CastInst::CreatePointerCast(Holder, Array->getPointerTo(AS), "", At);
  return createElementGep(View, boundLane(Lane, T->getNumElements(), At), At);
}

void DynamicIndexLowering::lowerInsertion(InsertElementInst &I) {
  auto *T = cast<FixedVectorType>(I.getType());
  Value *V = I.getOperand(0), *E = I.getOperand(1), *Lane = I.getOperand(2);
  Type *Element = getAddressableElement(T->getElementType());
  auto *Stored = FixedVectorType::get(Element, T->getNumElements());
  if (Stored != T) {
    B.SetInsertPoint(&I);
    V = B.CreateZExt(V, Stored);
    E = B.CreateZExt(E, Element);
  }
  AllocaInst *Slot = getSlot(Stored);
  storeWholeVector(Slot, V, &I);
  Value *Ptr = elementPointer(Slot, Stored, Lane, &I);
  B.SetInsertPoint(&I);
  B.CreateStore(E, Ptr);
  Value *Result = B.CreateLoad(Stored, Slot);
  // The slot now holds the new vector, which I stands for until replaced.
  contents[Slot] = {Stored == T ? &I : Result, &I};
  if (Stored != T)
    Result = B.CreateTrunc(Result, T);
  replacer.add(&I, Result);
}

void DynamicIndexLowering::lowerExtraction(ExtractElementInst &X) {
  Value *V = X.getVectorOperand(), *Lane = X.getIndexOperand();
  auto *T = cast<FixedVectorType>(V->getType());
  Value *Result;
  if (auto *Data = dyn_cast<ConstantDataVector>(V)) {
    Value *Ptr = elementPointer(getConstantHolder(Data), T, Lane, &X);
    B.SetInsertPoint(&X);
    Result = B.CreateLoad(T->getElementType(), Ptr);
  } else {
    Type *Element = getAddressableElement(T->getElementType());
    auto *Stored = FixedVectorType::get(Element, T->getNumElements());
    if (Stored != T) {
      B.SetInsertPoint(&X);
      V = B.CreateZExt(V, Stored);
    }
    AllocaInst *Slot = getSlot(Stored);
    storeWholeVector(Slot, V, &X);
    Value *Ptr = elementPointer(Slot, Stored, Lane, &X);
    B.SetInsertPoint(&X);
    Result = B.CreateLoad(Element, Ptr);
    if (Stored != T)
      Result = B.CreateTrunc(Result, T->getElementType());
  }
  replacer.add(&X, Result);
}

// Lanes past the inputs wrap, as the built-ins define: only the low bits
// of each mask lane that can name an input lane count.
void DynamicIndexLowering::lowerShuffle(const ShuffleCall &S) {
  CallInst *K = S.call;
  Value *A = K->getArgOperand(0);
  Value *Second = S.twoInputs ? K->getArgOperand(1) : UndefValue::get(A->getType());
  auto *Mask = cast<Constant>(K->getArgOperand(S.twoInputs ? 2 : 1));
  auto *AT = cast<FixedVectorType>(A->getType());
  unsigned Inputs = AT->getNumElements() * (S.twoInputs ? 2 : 1);
  Constant *Lanes = isa<ConstantAggregateZero>(Mask)
                        ? Constant::getNullValue(FixedVectorType::get(
                              Type::getInt32Ty(K->getContext()),
                              cast<FixedVectorType>(Mask->getType())->getNumElements()))
                        : toInt32ConstantVector(Mask);
  SmallVector<int, 16> Picks;
  for (unsigned I = 0, N = cast<FixedVectorType>(Lanes->getType())->getNumElements(); I < N; ++I) {
    auto *Lane = dyn_cast_or_null<ConstantInt>(Lanes->getAggregateElement(I));
    Picks.push_back(Lane ? static_cast<int>(Lane->getZExtValue() % Inputs) : -1);
  }
  replacer.add(K, new ShuffleVectorInst(A, Second, Picks, "", K));
}

bool DynamicIndexLowering::run() {
  SmallVector<Instruction *, 16> Accesses; // dynamic insertions and extractions
  SmallVector<ShuffleCall, 16> Shuffles, Shuffles2;
  for (Instruction &I : instructions(F)) {
    if (auto *Insert = dyn_cast<InsertElementInst>(&I)) {
      if (!isConstantLane(Insert->getOperand(2)) && isa<FixedVectorType>(Insert->getType()))
        Accesses.push_back(Insert);
    } else if (auto *Extract = dyn_cast<ExtractElementInst>(&I)) {
      if (!isConstantLane(Extract->getIndexOperand()) &&
          isa<FixedVectorType>(Extract->getVectorOperandType()))
        Accesses.push_back(Extract);
    } else if (auto *Call = dyn_cast<CallInst>(&I)) {
      Function *Callee = Call->getCalledFunction();
      if (!Callee)
        continue;
      StringRef Name = demangleBuiltinName(Callee->getName());
      bool One = Name == "shuffle" && Call->arg_size() == 2;
      bool Two = Name == "shuffle2" && Call->arg_size() == 3;
      if (!One && !Two)
        continue;
      auto *Mask = dyn_cast<Constant>(Call->getArgOperand(One ? 1 : 2));
      auto *MaskT = Mask ? dyn_cast<FixedVectorType>(Mask->getType()) : nullptr;
      auto *AT = dyn_cast<FixedVectorType>(Call->getArgOperand(0)->getType());
      auto *RT = dyn_cast<FixedVectorType>(Call->getType());
      // The call must mean a shuffle of A's lanes into the mask's shape.
      if (!MaskT || !AT || !RT || RT->getElementType() != AT->getElementType() ||
          RT->getNumElements() != MaskT->getNumElements() ||
          (Two && Call->getArgOperand(1)->getType() != AT))
        continue;
      (One ? Shuffles : Shuffles2).push_back({Call, Two});
    }
  }
  if (Accesses.empty() && Shuffles.empty() && Shuffles2.empty())
    return false;

  slotInsertPoint = &F.getEntryBlock().front();
  replacer.reserve(Accesses.size() + Shuffles.size() + Shuffles2.size());
  // One walk in program order, so that the record of what a slot holds
  // always describes the code before the access being lowered.
  for (Instruction *I : Accesses) {
    if (auto *Insert = dyn_cast<InsertElementInst>(I))
      lowerInsertion(*Insert);
    else
      lowerExtraction(*cast<ExtractElementInst>(I));
  }
  for (auto It = Shuffles.rbegin(); It != Shuffles.rend(); ++It)
    lowerShuffle(*It);
  for (auto It = Shuffles2.rbegin(); It != Shuffles2.rend(); ++It)
    lowerShuffle(*It);
  slots.clear();
  holders.clear();
  contents.clear();
  replacer.apply();
  return true;
}

bool LowerDynamicIndicesPass::runOnFunction(Function &F) {
  if (F.isDeclaration())
    return false;
  return DynamicIndexLowering(F).run();
}

PreservedAnalyses LowerDynamicIndicesPass::run(Function &F, FunctionAnalysisManager &) {
  return preservedCFGDominatorsAndAPIInfoUnlessChanged(runOnFunction(F));
}

} // namespace pxc
