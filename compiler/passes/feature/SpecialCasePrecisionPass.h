//===- SpecialCasePrecisionPass.h - Full precision for normalisations -----===//
//
// A normalisation of a three-component vector read from the fragment
// inputs loses its "mediumPrecision" mark (the final vector, the dot
// product and the reciprocal square root), unless the normalised vector
// only feeds cross products. Only metadata changes.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace llvm {
class Value;
} // namespace llvm

namespace pxc {

// Whether V is, or is assembled from, a load in the fragment-input address
// space.
bool derivesFromSpace14Load(const llvm::Value *V);

// Removes the marks of F's normalisations; true when a mark went.
bool relaxSpecialCasePrecision(llvm::Function &F);

class SpecialCasePrecisionPass : public llvm::PassInfoMixin<SpecialCasePrecisionPass> {
public:
  static llvm::StringRef name() { return "SpecialCasePrecisionPass"; }
  // Everything preserved when no mark went, else the control-flow analyses.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
