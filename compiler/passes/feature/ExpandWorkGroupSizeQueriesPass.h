//===- ExpandWorkGroupSizeQueriesPass.h - Bounded work-group queries ------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

// Bounds the local-id queries and fixes the enqueued local size from the
// required work-group sizes of the kernels (WorkGroupSizeQueries.h).
class ExpandWorkGroupSizeQueriesPass : public llvm::PassInfoMixin<ExpandWorkGroupSizeQueriesPass> {
public:
  static llvm::StringRef name() { return "ExpandWorkGroupSizeQueriesPass"; }
  // The CFG analyses and APIInfo stay valid when a query was there.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
