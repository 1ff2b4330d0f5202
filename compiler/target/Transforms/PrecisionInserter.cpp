//===- PrecisionInserter.cpp - IR-builder inserter that marks precision ---===//

#include "target/Transforms/PrecisionInserter.h"
#include "target/Transforms/PrecisionInfo.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace pxc {

// Gives floating-point instructions their precision as an IRBuilder inserts them. InsertHelper
// places the instruction, then passes it to applyPrecision if it counts as floating-point:
// comparisons do despite their boolean result, element moves and shuffles do not.
bool isFloatingPointOperation(const Value *V) {
  if (isa<FCmpInst>(V))
    return true;
  if (isa<ExtractElementInst>(V) || isa<InsertElementInst>(V) || isa<ShuffleVectorInst>(V))
    return false;
  return V->getType()->isFPOrFPVectorTy();
}

PrecisionInserter::~PrecisionInserter() = default;

void PrecisionInserter::InsertHelper(Instruction *I, const Twine &Name, BasicBlock *BB,
                                     BasicBlock::iterator InsertPt) const {
  IRBuilderDefaultInserter::InsertHelper(I, Name, BB, InsertPt);
  if (isFloatingPointOperation(I))
    applyPrecision(FastMathWord, MediumPrecision, I);
}

void PrecisionInserter::applyPrecision(uint32_t Flags, bool Medium, Instruction *I) {
  LLVMContext &Ctx = I->getContext();
  // A null node removes an existing mark, so false clears it.
  I->setMetadata(MediumPrecisionMDName, Medium ? MDNode::get(Ctx, None) : nullptr);
  // The mark is already set here, so instructions that cannot carry fast-math flags still get it.
  if (!isa<FPMathOperator>(I))
    return;
  I->copyFastMathFlags(fastMathFlags(Flags)); // replaces; setFastMathFlags would only add
}

FastMathFlags PrecisionInserter::fastMathFlags(uint32_t Word) {
  // FastMathFlags(unsigned) is private: map the bits one by one.
  FastMathFlags FMF;
  // Word 18 = 2 + 16 allows only no-NaNs and reciprocal; bits above 64 are ignored.
  FMF.setAllowReassoc(Word & 1);
  FMF.setNoNaNs(Word & 2);
  FMF.setNoInfs(Word & 4);
  FMF.setNoSignedZeros(Word & 8);
  FMF.setAllowReciprocal(Word & 16);
  FMF.setAllowContract(Word & 32);
  FMF.setApproxFunc(Word & 64);
  return FMF;
}

} // namespace pxc
