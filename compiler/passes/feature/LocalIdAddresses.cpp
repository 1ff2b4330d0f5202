//===- LocalIdAddresses.cpp - Element addresses indexed by the local x id -===//
#include "passes/feature/LocalIdAddresses.h"

#include "passes/feature/WorkItemIndex.h"
#include "target/Utils/MetadataUtils.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/DivergenceAnalysis.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

bool isZeroIndex(const Value *Index) {
  auto *C = dyn_cast<ConstantInt>(Index);
  return C && C->isZero();
}

// An `or` of two values without common bits adds them.
bool isDisjointOr(const Value *V) {
  auto *Or = dyn_cast<BinaryOperator>(V);
  return Or && Or->getOpcode() == Instruction::Or &&
         haveNoCommonBitsSet(Or->getOperand(0), Or->getOperand(1),
                             Or->getModule()->getDataLayout());
}

// The operand of V through which the local x id reaches it, or -1. Besides
// the no-signed-wrap adds of selectDivergentAddend, front ends write
// "uniform + local id" as an `or` of disjoint bits and widen indices with
// a sign extension (exact over both) or, over an `or` or the id itself, a
// zero extension.
int followLocalIdXOperand(const DivergenceInfo &Divergence, const Value *V) {
  if (isa<SExtInst>(V))
    return 0;
  if (auto *ZExt = dyn_cast<ZExtInst>(V))
    return isLocalIdXQuery(ZExt->getOperand(0)) || isDisjointOr(ZExt->getOperand(0)) ? 0 : -1;
  if (isDisjointOr(V)) {
    auto *Or = cast<BinaryOperator>(V);
    bool First = Divergence.isDivergent(*Or->getOperand(0));
    if (First == Divergence.isDivergent(*Or->getOperand(1)))
      return -1;
    return First ? 0 : 1;
  }
  return selectDivergentAddend(Divergence, V);
}

// Whether Index is the local x id plus uniform terms.
bool isLocalIdXIndex(const DivergenceInfo &Divergence, const Value *Index) {
  while (!isLocalIdXQuery(Index)) {
    int Divergent = followLocalIdXOperand(Divergence, Index);
    if (Divergent < 0)
      return false;
    Index = cast<User>(Index)->getOperand(Divergent);
  }
  return true;
}

// Index, accepted by isLocalIdXIndex, rebuilt with the local x id replaced
// by 0 as cloneWithLocalIdXZeroed rebuilds add chains, casts and `or`s
// included: each copy goes right after the instruction it copies.
Value *rebuildIndexForWorkItemZero(const DivergenceInfo &Divergence, Value *Index) {
  if (isLocalIdXQuery(Index))
    return Constant::getNullValue(Index->getType());
  auto *I = cast<Instruction>(Index);
  int Divergent = followLocalIdXOperand(Divergence, I);
  Value *Operand = rebuildIndexForWorkItemZero(Divergence, I->getOperand(Divergent));
  // A widened 0 is a constant, not an instruction.
  if (auto *Cast = dyn_cast<CastInst>(I))
    if (auto *C = dyn_cast<Constant>(Operand))
      return ConstantExpr::getCast(Cast->getOpcode(), C, Cast->getType());
  Instruction *Copy = I->clone();
  Copy->setOperand(Divergent, Operand);
  Copy->insertAfter(I);
  return Copy;
}

} // namespace

bool matchLocalIdXGep(const DivergenceInfo &Divergence, GetElementPtrInst *GEP,
                      GetElementPtrInst *&Matched, unsigned &Position) {
  unsigned N = GEP->getNumIndices();
  unsigned K = N;
  while (K >= 1 && isZeroIndex(GEP->getOperand(K)))
    --K;
  if (K == 0 || !isLocalIdXIndex(Divergence, GEP->getOperand(K)))
    return false;
  for (unsigned I = 0; I < K; ++I)
    if (Divergence.isDivergent(*GEP->getOperand(I)))
      return false;
  if (K < N) {
    // The zero indices after K must not step into a smaller element, or
    // consecutive work-items would not address consecutive elements.
    SmallVector<Value *, 4> Inner(GEP->idx_begin() + 1, GEP->idx_begin() + K);
    Type *Indexed = GetElementPtrInst::getIndexedType(GEP->getSourceElementType(), Inner);
    const DataLayout &DL = GEP->getModule()->getDataLayout();
    if (!Indexed ||
        DL.getTypeAllocSize(Indexed) != DL.getTypeAllocSize(GEP->getResultElementType()))
      return false;
  }
  Matched = GEP;
  Position = K;
  return true;
}

GetElementPtrInst *buildWorkItemZeroGep(const DivergenceInfo &Divergence, GetElementPtrInst *GEP,
                                        unsigned Position) {
  auto *Copy = cast<GetElementPtrInst>(GEP->clone());
  Copy->setOperand(Position, rebuildIndexForWorkItemZero(Divergence, GEP->getOperand(Position)));
  Copy->insertBefore(GEP);
  Copy->setName(GEP->getName());
  copyInstructionMetadata(GEP, Copy);
  return Copy;
}

} // namespace pxc
