//===- MarkupUsedIdsPass.h - Which work-item queries a kernel reaches -----===//
//
// Marks every kernel with the work-item queries it can reach through
// calls ("uses_local_id", "uses_global_id", ..., "uses_subgroup_functions"),
// from which the writer learns which ids the hardware must supply.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class APIInfo;
class CallGraphInfo;

// Sets the marks on M's kernels; true when any mark was set.
bool markupUsedIds(llvm::Module &M, const APIInfo &API, const CallGraphInfo &CallGraph);

class MarkupUsedIdsPass : public llvm::PassInfoMixin<MarkupUsedIdsPass> {
public:
  static llvm::StringRef name() { return "MarkupUsedIdsPass"; }
  // Everything preserved when no mark was set, else the CFG analyses,
  // APIInfoAnalysis and CallGraphInfoAnalysis.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
