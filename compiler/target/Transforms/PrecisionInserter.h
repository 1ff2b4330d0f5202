//===- PrecisionInserter.h - IR-builder inserter that marks precision -----===//
//
// The inserter of every IR builder that writes new code: it places each
// instruction like LLVM's default inserter and, for a floating-point
// operation, sets the builder owner's fast-math flags and "mediumPrecision"
// mark. The owner writes both members directly whenever its settings change;
// since the builder applies its own default flags before the inserter runs,
// the inserter's word decides the flags of every instruction it inserts.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/IRBuilder.h"

#include <cstdint>

namespace llvm {
class Instruction;
class Value;
} // namespace llvm

namespace pxc {

// True for an fcmp; false for extractelement, insertelement and
// shufflevector; otherwise whether the value's type is a floating-point type
// or a vector of one.
bool isFloatingPointOperation(const llvm::Value *V);

class PrecisionInserter : public llvm::IRBuilderDefaultInserter {
public:
  PrecisionInserter(uint32_t FastMathFlags = 0, bool MediumPrecision = false)
      : FastMathWord(FastMathFlags), MediumPrecision(MediumPrecision) {}
  ~PrecisionInserter() override;

  void InsertHelper(llvm::Instruction *I, const llvm::Twine &Name, llvm::BasicBlock *BB,
                    llvm::BasicBlock::iterator InsertPt) const override;

  // The marking alone: sets (or removes) the "mediumPrecision" mark and, on
  // an operation that can carry them, replaces the fast-math flags by
  // exactly FastMathFlags (LLVM's bits: reassoc 1 ... afn 64).
  static void applyPrecision(uint32_t FastMathFlags, bool MediumPrecision, llvm::Instruction *I);
  // The flags of a word of LLVM's bits (reassoc 1 ... afn 64).
  static llvm::FastMathFlags fastMathFlags(uint32_t Word);

  uint32_t FastMathWord;
  bool MediumPrecision;
};

} // namespace pxc
