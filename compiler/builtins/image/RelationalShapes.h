//===- RelationalShapes.h - Lane counts of relational operands ------------===//
//
// What the relational bodies ask of a signature before they write: how many
// lanes an operand has, and whether the result holds integers (or booleans)
// lane for lane.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"

namespace pxc {

// The lanes of a fixed vector; 1 for anything else.
inline unsigned laneCount(llvm::Type *T) {
  if (auto *VT = llvm::dyn_cast<llvm::FixedVectorType>(T))
    return VT->getNumElements();
  return 1;
}

// Whether F returns integers, one per lane of Like (a scalar for a scalar).
inline bool returnsIntegerLanesOf(llvm::Function &F, llvm::Type *Like) {
  llvm::Type *R = F.getReturnType();
  return R->isIntOrIntVectorTy() && R->isVectorTy() == Like->isVectorTy() &&
         laneCount(R) == laneCount(Like);
}

} // namespace pxc
