//===- ExpandWorkGroupSizeQueriesPass.cpp - Bounded work-group queries ----===//
#include "passes/feature/ExpandWorkGroupSizeQueriesPass.h"

#include "passes/feature/WorkGroupSizeQueries.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Utils/PassReporting.h"

using namespace llvm;

namespace pxc {

// Applies two module-wide rewrites, first to the enqueued local size queries and then to the local
// id queries, calling the helper once for each of two function names. The results are joined with
// |=, which has no short circuit, so a find under one name does not stop the others.
PreservedAnalyses ExpandWorkGroupSizeQueriesPass::run(Module &M, ModuleAnalysisManager &AM) {
  const APIInfo &Info = AM.getResult<APIInfoAnalysis>(M);
  const CallGraphInfo &CallGraph = AM.getResult<CallGraphInfoAnalysis>(M);
  bool Found = false;
  for (StringRef Name : {"::VEM:GetEnqueuedLocalSize", "_Z26::VEM:GetEnqueuedLocalSizej"})
    Found |= expandEnqueuedLocalSizeQueries(M, Info, CallGraph, Name);
  for (StringRef Name : {"llvm.zyt.ugetlocalid", "_Z12get_local_idj"})
    Found |= boundLocalIdQueries(M, Info, CallGraph, Name);
  return preservedCFGAndAPIInfoUnlessChanged(Found);
}

} // namespace pxc
