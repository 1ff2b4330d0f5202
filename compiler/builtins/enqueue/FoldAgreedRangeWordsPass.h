//===- FoldAgreedRangeWordsPass.h - Range words every enqueue agrees on ---===//
//
// Each enqueue stores the words of its range copy the enqueue code reads
// just before the call, and DSE and InstCombine weigh every such store
// against the others. Most of those words are constants that every call
// of one enqueuer stores alike (the sizes of the dimensions not given, the
// offsets, the flag): the enqueue code stores such a word into the copy
// itself, once per enqueuer, and the callers store only the words that
// differ between them. The enqueue code, which no later function pass
// folds, then reads those words as the constants they are.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class FoldAgreedRangeWordsPass : public llvm::PassInfoMixin<FoldAgreedRangeWordsPass> {
public:
  static llvm::StringRef name() { return "FoldAgreedRangeWordsPass"; }
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
