//===- FunctionTidying.cpp - Last steps of every translated function ------===//

#include "glsl/codegen/FunctionTidying.h"
#include "glsl/codegen/ASTTranslator.h"

#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// Finishes a translated function's IR: sorts the entry block, then breaks whole-aggregate loads
// and stores in address space 11 into one access per element. Both steps first gather the
// instructions they will touch and only then move or erase them, so the walk over the block or
// function is not disturbed. translateFunctionDefinition runs them in that order, after it has
// made the closing return.
bool isPrologueAnchorCall(const Instruction &I) {
  const auto *Call = dyn_cast<CallInst>(&I);
  const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  // Every anchor call has a declaration of its own: "VEM::AnchorPtr",
  // "VEM::AnchorPtr.1", ...
  StringRef Name = Callee ? Callee->getName() : StringRef();
  // A non-call or an indirect call leaves Name empty, so consume_front fails. A longer name such
  // as "VEM::AnchorPtrs" leaves "s", which is refused as well.
  return Name.consume_front("VEM::AnchorPtr") && (Name.empty() || Name.front() == '.');
}

// Address space 11 holds the buffers read and written element by element.
constexpr unsigned kElementwiseBufferSpace = 11;

bool inElementwiseSpace(const Value *Ptr) {
  return Ptr->getType()->getScalarType()->getPointerAddressSpace() == kElementwiseBufferSpace;
}

// The element count of an aggregate or fixed vector; 0 for other types.
unsigned aggregateElementCount(Type *T) {
  if (auto *S = dyn_cast<StructType>(T))
    return S->getNumElements();
  if (auto *A = dyn_cast<ArrayType>(T))
    return static_cast<unsigned>(A->getNumElements());
  if (auto *V = dyn_cast<FixedVectorType>(T))
    return V->getNumElements();
  return 0;
}

// T must be a type for which aggregateElementCount is not 0, or the last cast fails. Index matters
// for structs only.
Type *elementTypeAt(Type *T, unsigned Index) {
  if (auto *S = dyn_cast<StructType>(T))
    return S->getElementType(Index);
  if (auto *A = dyn_cast<ArrayType>(T))
    return A->getElementType();
  return cast<FixedVectorType>(T)->getElementType();
}

} // namespace

void orderEntryBlock(BasicBlock &Entry) {
  SmallVector<Instruction *, 16> Allocas;
  SmallVector<Instruction *, 16> Prologue;
  Instruction *Anchor = nullptr;
  for (Instruction &I : Entry) {
    // Tested before the metadata, so an alloca marked "prologue" still goes with the allocas.
    if (isa<AllocaInst>(I))
      Allocas.push_back(&I);
    else if (I.getMetadata("prologue"))
      Prologue.push_back(&I);
    else if (!Anchor)
      Anchor = &I;
  }
  // Without an ordinary instruction to stop at, appending in list order gives the same sequence.
  auto MoveBeforeAnchor = [&](Instruction *I) {
    if (Anchor)
      I->moveBefore(Anchor);
    else
      I->moveBefore(Entry, Entry.end());
  };
  for (Instruction *I : Allocas)
    MoveBeforeAnchor(I);
  // Once an anchor call is placed, it becomes the point that later instructions go in front of.
  // With P1, A1, P2, A2 marked and X the first ordinary instruction, the block becomes P1, P2, A2,
  // A1, X.
  for (Instruction *I : Prologue) {
    MoveBeforeAnchor(I);
    if (isPrologueAnchorCall(*I))
      Anchor = I;
  }
}

void IRTranslatorBase::splitAggregateAccesses(Function &F) {
  SmallVector<LoadInst *, 8> Loads;
  SmallVector<StoreInst *, 8> Stores;
  for (Instruction &I : instructions(F)) {
    if (auto *Load = dyn_cast<LoadInst>(&I)) {
      if (inElementwiseSpace(Load->getPointerOperand()))
        Loads.push_back(Load);
    } else if (auto *Store = dyn_cast<StoreInst>(&I)) {
      if (inElementwiseSpace(Store->getPointerOperand()))
        Stores.push_back(Store);
    }
  }
  IRBuilderBase::InsertPointGuard Guard(builder);
  // Loads go before stores: a store of a loaded aggregate then sees the rebuilt value as its
  // operand, because replaceAllUsesWith has already updated it.
  for (LoadInst *Load : Loads) {
    Type *T = Load->getType();
    unsigned Count = aggregateElementCount(T);
    if (!Count)
      continue;
    Value *Ptr = Load->getPointerOperand();
    builder.SetInsertPoint(Load);
    Value *Result = UndefValue::get(T);
    for (unsigned I = 0; I < Count; ++I) {
      Type *ElementType = elementTypeAt(T, I);
      Value *Element = builder.CreateGEP(T, Ptr, {builder.getInt32(0), builder.getInt32(I)});
      copyPrecisionState(Ptr, Element);
      LoadInst *Part = loadWithPrecisionState(ElementType, Element, Load->isVolatile());
      Part->setAtomic(Load->getOrdering(), Load->getSyncScopeID());
      // The alignment of the whole does not carry over to its parts: in a vector of four floats
      // aligned to 16 bytes, element 1 lies at offset 4.
      Part->setAlignment(Align(typeSizeInfo->getABIAlignment(ElementType)));
      Result = isa<FixedVectorType>(T)
                   ? builder.CreateInsertElement(Result, Part, builder.getInt32(I))
                   : builder.CreateInsertValue(Result, Part, I);
    }
    Load->replaceAllUsesWith(Result);
    Load->eraseFromParent();
  }
  for (StoreInst *Store : Stores) {
    Value *Stored = Store->getValueOperand();
    Type *T = Stored->getType();
    unsigned Count = aggregateElementCount(T);
    // Scalars and empty aggregates stay as they are.
    if (!Count)
      continue;
    Value *Ptr = Store->getPointerOperand();
    builder.SetInsertPoint(Store);
    for (unsigned I = 0; I < Count; ++I) {
      Type *ElementType = elementTypeAt(T, I);
      Value *Element = builder.CreateGEP(T, Ptr, {builder.getInt32(0), builder.getInt32(I)});
      copyPrecisionState(Ptr, Element);
      Value *Part = isa<FixedVectorType>(T)
                        ? builder.CreateExtractElement(Stored, builder.getInt32(I))
                        : builder.CreateExtractValue(Stored, I);
      StoreInst *PartStore = builder.CreateStore(Part, Element, Store->isVolatile());
      PartStore->setAtomic(Store->getOrdering(), Store->getSyncScopeID());
      PartStore->setAlignment(Align(typeSizeInfo->getABIAlignment(ElementType)));
    }
    Store->eraseFromParent();
  }
}

} // namespace pxc
