// Shared helpers of the target tests: parse IR text into a module and make
// a target machine with chosen options.
#pragma once

#include "target/ZYTDataLayouts.h"
#include "target/ZYTTargetMachine.h"

#include "llvm/AsmParser/Parser.h"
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

} // namespace pxc::testing
