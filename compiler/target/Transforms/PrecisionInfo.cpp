//===- PrecisionInfo.cpp - Precision of an existing instruction -----------===//
#include "target/Transforms/PrecisionInfo.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace pxc {

// Reads the precision of an existing instruction into plain values, so that a replacement can be
// given the same. The bit layout must agree with PrecisionInserter::fastMathFlags, which decodes
// it: nnan with arcp gives 2 + 16 = 18.
static uint32_t fastMathWord(FastMathFlags FMF) {
  return (FMF.allowReassoc() ? 1u : 0u) | (FMF.noNaNs() ? 2u : 0u) | (FMF.noInfs() ? 4u : 0u) |
         (FMF.noSignedZeros() ? 8u : 0u) | (FMF.allowReciprocal() ? 16u : 0u) |
         (FMF.allowContract() ? 32u : 0u) | (FMF.approxFunc() ? 64u : 0u);
}

PrecisionInfo getPrecisionInfo(const Value *V) {
  PrecisionInfo Info;
  const auto *I = dyn_cast_or_null<Instruction>(V);
  if (!I)
    return Info;
  // getFastMathFlags may only be asked of an FPMathOperator; for other instructions the word stays
  // 0.
  if (isa<FPMathOperator>(I))
    Info.fastMathFlags = fastMathWord(I->getFastMathFlags());
  if (I->hasMetadata())
    Info.mediumPrecision = I->getMetadata(MediumPrecisionMDName) != nullptr;
  return Info;
}

bool hasMediumPrecisionMark(const llvm::Function &F) {
  // Resolving the kind id once spares a name lookup per instruction.
  const unsigned Mark = F.getContext().getMDKindID(MediumPrecisionMDName);
  for (const llvm::BasicBlock &BB : F)
    for (const llvm::Instruction &I : BB)
      if (I.hasMetadataOtherThanDebugLoc() && I.getMetadata(Mark))
        return true;
  return false;
}

} // namespace pxc
