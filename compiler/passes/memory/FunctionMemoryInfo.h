//===- FunctionMemoryInfo.h - Memory facts for one function pass run ------===//
//
// The function passes of this folder ask ModuleMemoryInfo about the pointers
// of one function. The module's API facts (entry points, enqueued kernels)
// come from the APIInfo the module pipeline already holds; only when no
// module pass has computed it yet is it computed here, for this run.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/ModuleMemoryInfo.h"

#include "llvm/IR/PassManager.h"

#include <memory>

namespace pxc {

class FunctionMemoryInfo {
public:
  // Null api() and memory() when F's module belongs to no client API (nothing to do).
  FunctionMemoryInfo(llvm::Function &F, llvm::FunctionAnalysisManager &AM);

  const APIInfo *api() const { return Info; }
  ModuleMemoryInfo *memory() { return Memory.get(); }

private:
  std::unique_ptr<APIInfo> OwnInfo;
  const APIInfo *Info = nullptr;
  std::unique_ptr<ModuleMemoryInfo> Memory;
};

} // namespace pxc
