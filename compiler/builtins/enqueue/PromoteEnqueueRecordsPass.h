//===- PromoteEnqueueRecordsPass.h - Enqueuers' records into values -------===//
//
// A function that enqueues fills an ndrange record, a block literal and a
// range copy word by word on the stack before each call of the generated
// enqueue code. The optimising middle's SROA would turn most of those words
// into values only after the built-in lowering, the inliners and the first
// InstCombine have walked them; running it right after the enqueue
// lowering on just these functions spares that work and leaves every
// other function's pipeline as it was.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class PromoteEnqueueRecordsPass : public llvm::PassInfoMixin<PromoteEnqueueRecordsPass> {
public:
  static llvm::StringRef name() { return "PromoteEnqueueRecordsPass"; }
  // SROA's report on a function that calls the enqueue code, else all.
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
};

} // namespace pxc
