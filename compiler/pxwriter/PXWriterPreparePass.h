//===- PXWriterPreparePass.h - LLVM 14 constructs for the writer -*- C++ -*-===//
//
// LLVM 14's passes create a few constructs the Polyvex writer has no
// translation for. Run right before the writer, this pass rewrites each of
// them into forms the writer takes:
//   - llvm.abs becomes a compare, a negation and a select;
//   - funnel shifts of widths other than 32 bits become two shifts and an
//     or (a shift amount of 0 modulo the width selects the unshifted
//     operand); 32-bit ones stay for the intrinsic translation;
//   - llvm.smax, smin, umax and umin become the target's max, min, umax
//     and umin intrinsics;
//   - freeze x becomes x (an undefined x reads as 0 at every use in the
//     writer, so it stays one value);
//   - llvm.experimental.noalias.scope.decl is erased;
//   - llvm.vector.reduce.* is expanded by LLVM's reduction expansion;
//   - atomicrmw nand and the floating-point atomicrmw forms become
//     compare-exchange loops.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class PXWriterPreparePass : public llvm::PassInfoMixin<PXWriterPreparePass> {
public:
  static llvm::StringRef name() { return "PXWriterPreparePass"; }
  // Everything preserved when nothing changed; otherwise none.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
