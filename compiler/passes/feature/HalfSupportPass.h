//===- HalfSupportPass.h - Exact and medium-precision half values ---------===//
//
// Decides for every half value whether it must be an exact half (memory,
// bit casts, widening, the interface of entry points, a few built-ins) or
// may be carried at medium precision (arithmetic, comparisons, calls,
// returns), inserts the conversions where the two meet, and marks half
// arithmetic "mediumPrecision".
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class APIInfo;
class HalfValueTracker;

// Legalises the half values of F; true when F had any to legalise.
bool legaliseHalfValues(llvm::Function &F, const APIInfo &Info, HalfValueTracker &Tracker);

class HalfSupportPass : public llvm::PassInfoMixin<HalfSupportPass> {
public:
  static llvm::StringRef name() { return "HalfSupportPass"; }
  // Everything preserved when no function had a half value to legalise,
  // else the control-flow analyses, APIInfoAnalysis and
  // CallGraphInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
