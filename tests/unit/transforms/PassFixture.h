// A parsed module with the analysis managers our passes ask for.
#pragma once

#include "../target/IRFixture.h"

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"

#include "llvm/IR/PassManager.h"
#include "llvm/IR/Verifier.h"

#include <string>

namespace pxc::test {

struct PassFixture : IRFixture {
  llvm::ModuleAnalysisManager MAM;
  llvm::FunctionAnalysisManager FAM;

  explicit PassFixture(const std::string &IR) : IRFixture(IR) {
    // The analysis manager asks for it on every result it computes.
    MAM.registerPass([] { return llvm::PassInstrumentationAnalysis(); });
    MAM.registerPass([] { return pxc::APIInfoAnalysis(); });
    MAM.registerPass([] { return pxc::CallGraphInfoAnalysis(); });
  }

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

} // namespace pxc::test
