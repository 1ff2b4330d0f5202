//===- LLVMLoopGroupAdaptor.h - A loop group of LLVM's passes only --------===//
//
// The loop-pass adaptor for a group that holds LLVM's loop passes only. None
// of them runs on a finished body (FinishedBodyFilter.h), but the adaptor
// would still build every loop analysis there, MemorySSA among them, before
// asking. On a finished body this adaptor runs only what LLVM's runs first,
// the loop canonicalisation (LoopSimplifyPass, LCSSAPass), so the IR comes
// out the same; other functions get LLVM's adaptor.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"
#include "llvm/Transforms/Scalar/LoopPassManager.h"

namespace pxc {

class LLVMLoopGroupAdaptor : public llvm::PassInfoMixin<LLVMLoopGroupAdaptor> {
public:
  LLVMLoopGroupAdaptor(llvm::LoopPassManager &&LPM, bool UseMemorySSA);

  static llvm::StringRef name() { return "LLVMLoopGroupAdaptor"; }
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &AM);
  void printPipeline(llvm::raw_ostream &OS,
                     llvm::function_ref<llvm::StringRef(llvm::StringRef)> MapClassName2PassName) {
    Adaptor.printPipeline(OS, MapClassName2PassName);
  }
  // Like LLVM's adaptor, the group itself always runs.
  static bool isRequired() { return true; }

private:
  llvm::FunctionToLoopPassAdaptor Adaptor;
  llvm::FunctionPassManager Canonicalisation;
};

} // namespace pxc
