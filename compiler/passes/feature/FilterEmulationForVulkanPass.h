//===- FilterEmulationForVulkanPass.h - Texture filters the core lacks ----===//
//
// Vulkan samples of the 32-bit floating-point formats cannot always be
// filtered by the texture unit: which filter the bound sampler asks for is
// known only at run time. Each sampling call becomes a run-time dispatch on
// the bound image's format and the sampler's min/max flag, between the
// min/max emulation, the linear-filter emulation and the unchanged sample.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/PassManager.h"

#include <string>

namespace llvm {
class CallInst;
class Module;
class Type;
} // namespace llvm

namespace pxc {

// Rewrites one sampling call into the format and sampler dispatch; true when
// it did. A call whose combined image and sampler is not computed by an
// instruction from another instruction, or whose image and sampler cannot
// be taken out of it, is left as it is.
bool emulateTextureFilter(llvm::CallInst &SampleCall);

// A copy of Call, not inserted anywhere, that calls the function named after
// Call's callee plus Suffix, declared in M on first need like the callee.
// Null when Call has no direct callee.
llvm::CallInst *cloneCallWithSuffix(llvm::Module &M, llvm::CallInst &Call, llvm::StringRef Suffix);

// The built-in mangling of one parameter of type T; empty when T has none.
std::string mangledTypeName(llvm::Type *T);

class FilterEmulationForVulkanPass : public llvm::PassInfoMixin<FilterEmulationForVulkanPass> {
public:
  static llvm::StringRef name() { return "FilterEmulationForVulkanPass"; }
  // Nothing preserved when any call was rewritten, everything otherwise.
  llvm::PreservedAnalyses run(llvm::Module &M, llvm::ModuleAnalysisManager &AM);
};

} // namespace pxc
