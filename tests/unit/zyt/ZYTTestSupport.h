// Shared helpers of the target tests: parse IR text into a module and make
// a target machine with chosen options.
#pragma once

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

// Runs a textual pipeline (or O3 when Pipeline is empty) over M with fresh
// analysis managers, the machine's library information when there is a
// machine, and the given instrumentation; the module must stay valid.
inline void runPassPipeline(llvm::Module &M, llvm::StringRef Pipeline,
                            ZYTTargetMachine *TM = nullptr,
                            llvm::PassInstrumentationCallbacks *PIC = nullptr) {
  llvm::LoopAnalysisManager LAM;
  llvm::FunctionAnalysisManager FAM;
  llvm::CGSCCAnalysisManager CGAM;
  llvm::ModuleAnalysisManager MAM;
  llvm::PassBuilder PB(TM, llvm::PipelineTuningOptions(), llvm::None, PIC);
  if (TM)
    FAM.registerPass([&] { return llvm::TargetLibraryAnalysis(TM->getLibraryInfo()); });
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  llvm::ModulePassManager MPM;
  if (Pipeline.empty())
    MPM = PB.buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O3);
  else
    EXPECT_FALSE(bool(PB.parsePassPipeline(MPM, Pipeline))) << Pipeline.str();
  MPM.run(M, MAM);
  EXPECT_FALSE(llvm::verifyModule(M, &llvm::errs()));
}

} // namespace pxc::testing
