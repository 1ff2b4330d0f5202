//===- OptimisePhisPass.h - Phi and select simplification -----------------===//
//
// Outside loops: a phi whose incoming values all reduce to one value becomes
// that value; a phi of two insertions into one vector at one lane becomes
// one insertion of a select; a strict compare-select of two integers becomes
// the target's minimum or maximum.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/PassManager.h"

#include <utility>

namespace llvm {
class PHINode;
class Value;
} // namespace llvm

namespace pxc {

using PhiVisitedSet = llvm::SmallPtrSet<llvm::Value *, 16>;

// (V, true) when every incoming value of P reduces to V (nested phis and
// equivalent casts looked through, undefined values ignored); (null, false)
// when none contributes; (null, true) on a conflict.
std::pair<llvm::Value *, bool> getUniqueIncomingValue(llvm::PHINode *P, PhiVisitedSet &Visited);
// A and B are the same value, or the same casts of equivalent values.
bool areEquivalentCasts(llvm::Value *A, llvm::Value *B);

class OptimisePhisPass : public llvm::PassInfoMixin<OptimisePhisPass> {
public:
  static llvm::StringRef name() { return "OptimisePhisPass"; }
  // After a change the CFG analyses, the loops and APIInfo stay valid.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
