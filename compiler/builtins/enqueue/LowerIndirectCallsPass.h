//===- LowerIndirectCallsPass.h - Function pointers become identifiers ----===//
//
// OpenCL modules may take function addresses (blocks, kernels called
// through pointers); the writer takes none. Every function whose address is
// taken through a cast gets a small integer identifier, calls through
// pointers become direct calls or calls of a dispatch switch, and the
// ndrange_1D/2D/3D built-ins are expanded into stores of the record.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class LowerIndirectCallsPass : public llvm::PassInfoMixin<LowerIndirectCallsPass> {
public:
  static llvm::StringRef name() { return "LowerIndirectCallsPass"; }
  // Everything preserved when no function got an identifier, else nothing.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
