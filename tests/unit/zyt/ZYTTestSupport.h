// Shared helpers of the target tests: parse IR text into a module and make
// a target machine with chosen options.
#pragma once

#include "target/Pipeline/PipelineSetup.h"
#include "target/ZYTDataLayouts.h"
#include "target/ZYTTargetMachine.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pxc::testing {

inline std::unique_ptr<llvm::Module> parseIR(llvm::LLVMContext &Ctx, const std::string &Text) {
  llvm::SMDiagnostic Err;
  std::unique_ptr<llvm::Module> M = llvm::parseAssemblyString(Text, Err, Ctx);
  if (!M) {
    std::string Msg;
    llvm::raw_string_ostream OS(Msg);
    Err.print("test", OS);
    ADD_FAILURE() << OS.str();
  }
  // The cost model reads the module's data layout; fixtures get the 64-bit
  // one unless they name their own.
  if (M && M->getDataLayoutStr().empty())
    M->setDataLayout(DataLayout64);
  return M;
}

inline std::unique_ptr<ZYTTargetMachine> makeMachine(llvm::StringRef Triple = "zyt64",
                                                     llvm::StringRef Features = "CL",
                                                     bool SizeAware = false,
                                                     bool UnsafeFPMath = false) {
  llvm::TargetOptions Options;
  Options.UnsafeFPMath = UnsafeFPMath;
  std::string Error;
  std::unique_ptr<ZYTTargetMachine> TM = createZYTTargetMachineFor(Triple, Features, Options, Error);
  EXPECT_TRUE(TM) << Error;
  if (TM)
    TM->getCompileOptions().sizeAwareCosts = SizeAware;
  return TM;
}

// Runs a textual pipeline over M through a PipelineSetup for TM with the
// given options, verifying after every pass.
inline void runPassPipeline(llvm::Module &M, llvm::StringRef Pipeline, ZYTTargetMachine &TM,
                            PipelineSetupOptions Options = {}) {
  Options.VerifyEach = true;
  PipelineSetup Setup(TM, std::move(Options));
  llvm::ModulePassManager MPM;
  llvm::Error Err = Setup.parsePipeline(MPM, Pipeline, M);
  EXPECT_FALSE(bool(Err)) << Pipeline.str() << ": " << llvm::toString(std::move(Err));
  Setup.run(MPM, M);
}

} // namespace pxc::testing
