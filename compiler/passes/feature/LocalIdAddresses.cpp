//===- LocalIdAddresses.cpp - Element addresses indexed by the local x id -===//
#include "passes/feature/LocalIdAddresses.h"

#include "passes/feature/WorkItemIndex.h"
#include "target/Utils/MetadataUtils.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/DivergenceAnalysis.h"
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

// Whether Index is the local x id plus uniform terms.
bool isLocalIdXIndex(const DivergenceInfo &Divergence, const Value *Index) {
  while (!isLocalIdXQuery(Index)) {
    int Divergent = selectDivergentAddend(Divergence, Index);
    if (Divergent < 0)
      return false;
    Index = cast<User>(Index)->getOperand(Divergent);
  }
  return true;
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
    if (!Indexed || DL.getTypeAllocSize(Indexed) != DL.getTypeAllocSize(GEP->getResultElementType()))
      return false;
  }
  Matched = GEP;
  Position = K;
  return true;
}

GetElementPtrInst *buildWorkItemZeroGep(const DivergenceInfo &Divergence, GetElementPtrInst *GEP,
                                        unsigned Position) {
  auto *Copy = cast<GetElementPtrInst>(GEP->clone());
  Copy->setOperand(Position, cloneWithLocalIdXZeroed(Divergence, GEP->getOperand(Position)));
  Copy->insertBefore(GEP);
  Copy->setName(GEP->getName());
  copyInstructionMetadata(GEP, Copy);
  return Copy;
}

} // namespace pxc
