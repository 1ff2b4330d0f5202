// A module, a machine whose output program the writer pass fills, and one
// run of the pass; the program's blocks are released with the fixture.
#pragma once

#include "Support/IR.h"
#include "Support/Machine.h"

#include "compute_program.h"
#include "polyvex_listing/PolyvexListing.h"
#include "polyvex_listing/WrittenProgram.h"
#include "pxwriter/PXWriterPass.h"
#include "target/Analysis/APIKind.h"
#include "target/Pipeline/PipelineSetup.h"

#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace pxc::test {

using listing::releaseWrittenProgram;

// Module metadata that makes a module an OpenCL C 2.0 program.
inline constexpr char OpenCLFacts[] = "\n!opencl.ocl.version = !{!0}\n!0 = !{i32 2, i32 0}\n";

struct WriterPassRun : IRFixture {
  std::unique_ptr<ZYTTargetMachine> TM;
  ComputeProgram Program = ComputeProgram();

  // IR for the triple ("zyt64" or "zyt", whose programs have 32-bit
  // pointers) with the machine's data layout.
  explicit WriterPassRun(llvm::StringRef IR, llvm::StringRef Triple = "zyt64",
                         llvm::StringRef Features = "CL")
      : IRFixture(IR, layoutOf(Triple, Features)), TM(makeMachine(Triple, Features)) {
    EXPECT_FALSE(M && llvm::verifyModule(*M, &llvm::errs())) << "the fixture is no valid module";
    TM->getCompileOptions().pointers32 = Triple == "zyt";
    TM->outputProgram = &Program;
  }
  ~WriterPassRun() {
    if (M)
      releaseWrittenProgram(Program, getAPIKind(*M) == API_OpenCL
                                         ? listing::RecordFlavour::OpenCL
                                         : listing::RecordFlavour::Graphics);
    else
      releaseWrittenProgram(Program);
  }

  static std::string layoutOf(llvm::StringRef Triple, llvm::StringRef Features) {
    return makeMachine(Triple, Features)->createDataLayout().getStringRepresentation();
  }

  // One run of the pass; every record it wrote passes the structural check
  // (unless the program was unsound before the run).
  llvm::PreservedAnalyses run(bool CheckRecords = true) {
    PipelineSetup Setup(*TM);
    llvm::PreservedAnalyses PA = PXWriterPass(*TM).run(*M, Setup.moduleAnalyses());
    if (CheckRecords)
      for (const std::string &Problem : listing::checkProgram(Program))
        ADD_FAILURE() << Problem;
    return PA;
  }

  std::string listing() const {
    return listing::listProgram(Program, getAPIKind(*M) == API_OpenCL
                                             ? listing::RecordFlavour::OpenCL
                                             : listing::RecordFlavour::Graphics);
  }
};

} // namespace pxc::test
