//===- PipelineSetup.h - Pass builder and analysis managers of a run ------===//
//
// The one place that creates the pass builder and the four analysis
// managers and registers them with each other. Everything that runs passes
// (a compile, pxopt, the tests) runs them through a PipelineSetup:
//   - the program's analyses registered ahead of LLVM's (registerAnalyses);
//   - the names a textual pass list may use: LLVM's, the program's passes and
//     printers by their table names (PassTable.def), "px-aa" in an alias
//     analysis list, and the two whole pipelines, "graphics-pipeline" and
//     "opencl-pipeline" ("opencl-pipeline<no-writer>" stops before the
//     writer);
//   - the instrumentation: the mediumPrecision keeper, the pass log and the
//     verifier after every pass, as the options ask; always the filter
//     that keeps LLVM's passes off finished bodies (FinishedBodyFilter.h);
//     and, when callbacks are given or the log or the verifier is on, the
//     table name of each of the program's pass classes.
// Members are destroyed in reverse order: the pass builder, then the module,
// call-graph, function and loop managers, then the instrumentation.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvmcompat/MediumPrecisionKeeper.h"
#include "target/Pipeline/Pipelines.h"

#include "llvm/Analysis/CGSCCPassManager.h"
#include "llvm/Analysis/LoopAnalysisManager.h"
#include "llvm/IR/PassInstrumentation.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/StandardInstrumentations.h"
#include "llvm/Support/Error.h"

#include <functional>
#include <memory>

namespace pxc {

class ZYTTargetMachine;

struct PipelineSetupOptions {
  // Prints the passes run to LLVM's debug stream.
  bool DebugLogging = false;
  // Verifies the module after every pass, through LLVM's standard
  // instrumentation, which ends the process on a broken module: for pxopt
  // and the tests, never for a compile.
  bool VerifyEach = false;
  // Follows the "mediumPrecision" mark through LLVM's passes, as a compile
  // does (the program's own passes set it themselves).
  bool KeepMediumPrecision = true;
  // Receives the pass managers' callbacks, the setup's own when null; the
  // callbacks registered on it serve only while the setup lives.
  llvm::PassInstrumentationCallbacks *Instrumentation = nullptr;
  // Called before the program's analyses are registered: what it registers
  // stays in force (an alias-analysis list of pxopt's, LLVM's analyses in a
  // test). The pass builder already knows the program's names.
  std::function<void(llvm::PassBuilder &, llvm::ModuleAnalysisManager &,
                     llvm::FunctionAnalysisManager &)>
      RegisterFirst;
  // What "graphics-pipeline" in a textual pass list builds.
  PipelineFeatureFlags GraphicsFeatures = 0;
  bool GraphicsWriter = false;
};

class PipelineSetup {
public:
  explicit PipelineSetup(ZYTTargetMachine &TM, PipelineSetupOptions Options = {});
  PipelineSetup(const PipelineSetup &) = delete;
  PipelineSetup &operator=(const PipelineSetup &) = delete;
  ~PipelineSetup();

  // Appends the passes of a textual list to MPM, for the module M
  // ("graphics-pipeline" reads its shader type).
  llvm::Error parsePipeline(llvm::ModulePassManager &MPM, llvm::StringRef Text,
                            const llvm::Module &M);

  void run(llvm::ModulePassManager &MPM, llvm::Module &M) { MPM.run(M, MAM); }

  llvm::PassBuilder &passBuilder() { return PB; }
  llvm::ModuleAnalysisManager &moduleAnalyses() { return MAM; }
  llvm::FunctionAnalysisManager &functionAnalyses() { return FAM; }
  // Its counts stay zero when KeepMediumPrecision is off.
  MediumPrecisionKeeper &precisionKeeper() { return PrecisionKeeper; }

private:
  ZYTTargetMachine &TM;
  PipelineSetupOptions Options;
  llvm::PassInstrumentationCallbacks OwnCallbacks;
  std::unique_ptr<llvm::StandardInstrumentations> Standard;
  std::unique_ptr<llvm::PrintPassInstrumentation> PassPrinter;
  // LLVM's own passes lose the "mediumPrecision" mark when they replace or
  // merge instructions; the program's passes set it themselves.
  MediumPrecisionKeeper PrecisionKeeper;
  // The module being parsed for, while parsePipeline runs.
  const llvm::Module *ParsingFor = nullptr;
  llvm::LoopAnalysisManager LAM;
  llvm::FunctionAnalysisManager FAM;
  llvm::CGSCCAnalysisManager CGAM;
  llvm::ModuleAnalysisManager MAM;
  llvm::PassBuilder PB;
};

} // namespace pxc
