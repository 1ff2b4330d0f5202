//===- NarrowRangeCopiesPass.h - Range copies of the fields read ----------===//
//
// Each enqueue passes the generated enqueue code a copy of its ndrange
// record, taken whole; the enqueue code completes the group counts and
// partial sizes there. It reads only some of the 26 words, and LLVM's
// store passes pay for every word stored before each call. The
// whole-record store into such a copy becomes word copies of the fields
// the enqueue code reads, less the words written before the call.
// A copy taken from a by-value temporary reads the record the temporary
// was filled from, and a record that is only read word by word keeps, of
// its whole-record stores (the range functions' defaults), the words read.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class NarrowRangeCopiesPass : public llvm::PassInfoMixin<NarrowRangeCopiesPass> {
public:
  static llvm::StringRef name() { return "NarrowRangeCopiesPass"; }
  // Everything preserved when no copy was narrowed, else the CFG analyses.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
