// Running passes in the tests, always through a PipelineSetup as a compile
// does, with the verifier after every pass.
#pragma once

#include "IR.h"
#include "Machine.h"

#include "target/Pipeline/PipelineSetup.h"

#include "llvm/ADT/Any.h"
#include "llvm/IR/PassInstrumentation.h"
#include "llvm/IR/PassManager.h"
#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pxc::test {

// The options of a setup whose pass managers report to PIC.
inline PipelineSetupOptions reportingTo(llvm::PassInstrumentationCallbacks &PIC) {
  PipelineSetupOptions Options;
  Options.Instrumentation = &PIC;
  return Options;
}

// Runs MPM over M through a setup for TM, verifying after every pass.
inline void runPipeline(llvm::ModulePassManager &&MPM, llvm::Module &M, ZYTTargetMachine &TM,
                        PipelineSetupOptions Options = {}) {
  Options.VerifyEach = true;
  PipelineSetup Setup(TM, std::move(Options));
  Setup.run(MPM, M);
}

// Runs a textual pass list over M the same way.
inline void runPassPipeline(llvm::Module &M, llvm::StringRef Pipeline, ZYTTargetMachine &TM,
                            PipelineSetupOptions Options = {}) {
  Options.VerifyEach = true;
  PipelineSetup Setup(TM, std::move(Options));
  llvm::ModulePassManager MPM;
  llvm::Error Err = Setup.parsePipeline(MPM, Pipeline, M);
  EXPECT_FALSE(bool(Err)) << Pipeline.str() << ": " << llvm::toString(std::move(Err));
  Setup.run(MPM, M);
}

// A parsed module with a machine and the analysis managers of a compile, to
// run single passes on.
struct PassFixture : IRFixture {
  std::unique_ptr<ZYTTargetMachine> TM = makeMachine();
  PipelineSetup Setup{*TM};
  llvm::ModuleAnalysisManager &MAM = Setup.moduleAnalyses();
  llvm::FunctionAnalysisManager &FAM = Setup.functionAnalyses();

  explicit PassFixture(llvm::StringRef IR) : IRFixture(IR) {}

  template <typename PassT> llvm::PreservedAnalyses runOnModule(PassT Pass) {
    return Pass.run(*M, MAM);
  }

  bool verifies() {
    std::string Msg;
    llvm::raw_string_ostream OS(Msg);
    bool Broken = llvm::verifyModule(*M, &OS);
    EXPECT_FALSE(Broken) << OS.str();
    return !Broken;
  }
};

template <typename AnalysisT> bool preserves(const llvm::PreservedAnalyses &PA) {
  return PA.getChecker<AnalysisT>().preserved();
}

// Records, in order, the passes a pipeline runs: pass managers, adaptors,
// the loop adaptor's own canonicalisation and whatever runs inside a
// recorded pass (the module inliner's internals) are left out.
class PassRecorder {
public:
  explicit PassRecorder(llvm::PassInstrumentationCallbacks &PIC) {
    PIC.registerBeforeNonSkippedPassCallback([this](llvm::StringRef P, llvm::Any) { before(P); });
    PIC.registerAfterPassCallback(
        [this](llvm::StringRef, llvm::Any, const llvm::PreservedAnalyses &) { after(); });
    PIC.registerAfterPassInvalidatedCallback(
        [this](llvm::StringRef, const llvm::PreservedAnalyses &) { after(); });
  }

  std::vector<std::string> Names;

private:
  struct Frame {
    std::string Name;
    bool Recorded;
  };
  std::vector<Frame> Stack;

  static bool isStructural(llvm::StringRef N) {
    return N.startswith("PassManager<") || N.endswith("Adaptor");
  }
  // LLVM's loop adaptor, or the program's, which canonicalises the loops of
  // finished bodies itself.
  static bool isLoopAdaptor(llvm::StringRef N) {
    return N == "FunctionToLoopPassAdaptor" || N == "LLVMLoopGroupAdaptor";
  }
  bool insideLoopCanonicalisation() const {
    size_t N = Stack.size();
    if (N >= 1 && isLoopAdaptor(Stack[N - 1].Name))
      return true;
    return N >= 2 && llvm::StringRef(Stack[N - 1].Name).startswith("PassManager<llvm::Function") &&
           isLoopAdaptor(Stack[N - 2].Name);
  }
  void before(llvm::StringRef P) {
    bool Inside = false;
    for (const Frame &F : Stack)
      Inside |= F.Recorded;
    bool Record = !Inside && !isStructural(P) && !insideLoopCanonicalisation();
    if (Record)
      Names.push_back(P.str());
    Stack.push_back({P.str(), Record});
  }
  void after() {
    if (!Stack.empty())
      Stack.pop_back();
  }
};

} // namespace pxc::test
