//===- PipelineSetup.h - Pass builder and analysis managers of a build ----===//
//
// What both pipeline builders set up before they add passes: the analysis
// managers with the program's analyses registered ahead of LLVM's, the pass
// builder and the instrumentation. Members are destroyed in reverse order:
// the pass builder, then the module, call-graph, function and loop managers.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvmcompat/MediumPrecisionKeeper.h"

#include "llvm/Analysis/CGSCCPassManager.h"
#include "llvm/Analysis/LoopAnalysisManager.h"
#include "llvm/IR/PassInstrumentation.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/StandardInstrumentations.h"

#include <memory>

namespace pxc {

class ZYTTargetMachine;

class PipelineSetup {
public:
  PipelineSetup(ZYTTargetMachine &TM, bool DebugLogging,
                llvm::PassInstrumentationCallbacks *Instrumentation);
  PipelineSetup(const PipelineSetup &) = delete;
  PipelineSetup &operator=(const PipelineSetup &) = delete;

  void run(llvm::ModulePassManager &MPM, llvm::Module &M) { MPM.run(M, MAM); }

private:
  llvm::PassInstrumentationCallbacks OwnCallbacks;
  std::unique_ptr<llvm::PrintPassInstrumentation> PassPrinter;
  // LLVM's own passes lose the "mediumPrecision" mark when they replace or
  // merge instructions; the program's passes set it themselves.
  MediumPrecisionKeeper PrecisionKeeper;
  llvm::LoopAnalysisManager LAM;
  llvm::FunctionAnalysisManager FAM;
  llvm::CGSCCAnalysisManager CGAM;
  llvm::ModuleAnalysisManager MAM;
  llvm::PassBuilder PB;
};

} // namespace pxc
