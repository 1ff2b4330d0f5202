/*
 * Sets up the memory facts for one function: a function pass can only read module analyses already
 * cached, so without a cached APIInfo it builds and owns one.
 */
#include "passes/memory/FunctionMemoryInfo.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

FunctionMemoryInfo::FunctionMemoryInfo(Function &F, FunctionAnalysisManager &AM) {
  Module &M = *F.getParent();
  if (getAPIKind(M) == API_None)
    return;
  auto &Proxy = AM.getResult<ModuleAnalysisManagerFunctionProxy>(F);
  Info = Proxy.getCachedResult<APIInfoAnalysis>(M);
  if (!Info) {
    OwnInfo = std::make_unique<APIInfo>(M);
    Info = OwnInfo.get();
  }
  Memory = std::make_unique<ModuleMemoryInfo>(M, *Info);
}

} // namespace pxc
