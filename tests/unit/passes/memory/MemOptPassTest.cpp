// What mem-opt reports as kept, and that a disabled pass leaves the
// function alone.
#include "../../Support/Passes.h"

#include "target/Pipeline/OwnPasses.h"
#include "target/Pipeline/PipelineSetup.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/MemorySSA.h"
#include "llvm/IR/Dominators.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace pxc;

namespace {

// @merged reads words 0 and 1 from one base, so its two loads can become one. @single has one load
// and nothing to join it with.
const char *const ModuleText = R"(
target triple = "zyt64"
define i32 @merged(i32 addrspace(1)* %p) {
  %q = getelementptr i32, i32 addrspace(1)* %p, i64 1
  %a = load i32, i32 addrspace(1)* %p, align 4
  %b = load i32, i32 addrspace(1)* %q, align 4
  %s = add i32 %a, %b
  ret i32 %s
}
define i32 @single(i32 addrspace(1)* %p) {
  %a = load i32, i32 addrspace(1)* %p, align 4
  ret i32 %a
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

// Member order matters: Setup is built from TM, and M has to be destroyed before the context it
// lives in.
struct MergeRun {
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "CL");
  LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M = test::parseIR(Ctx, ModuleText);
  PipelineSetup Setup{*TM};

  PreservedAnalyses run(const char *Fn, bool Enabled) {
    return MemOptPass(Enabled).run(*M->getFunction(Fn), Setup.functionAnalyses());
  }
};

TEST(MemOptPass, KeepsControlFlowDominatorsAndLoopsWhenMerged) {
  MergeRun R;
  ASSERT_TRUE(R.M);
  PreservedAnalyses PA = R.run("merged", true);
  EXPECT_FALSE(PA.areAllPreserved());
  EXPECT_TRUE(PA.allAnalysesInSetPreserved<CFGAnalyses>());
  EXPECT_TRUE(PA.getChecker<DominatorTreeAnalysis>().preserved());
  EXPECT_TRUE(PA.getChecker<LoopAnalysis>().preserved());
  // Joining loads replaces memory instructions but no blocks or branches, so facts about memory go
  // stale while the block-level analyses above still hold.
  EXPECT_FALSE(PA.getChecker<MemorySSAAnalysis>().preserved());
  EXPECT_FALSE(PA.getChecker<AAManager>().preserved());
  // Confirms that a merged load was built, so the report follows a real change.
  EXPECT_NE(test::printModule(*R.M).find("burstLoad"), std::string::npos);
}

TEST(MemOptPass, KeepsEverythingWhenNothingMergedOrDisabled) {
  MergeRun R;
  ASSERT_TRUE(R.M);
  std::string Before = test::printModule(*R.M);
  // Reporting everything as kept is only right if the IR is untouched, hence the comparison of the
  // text below.
  EXPECT_TRUE(R.run("single", true).areAllPreserved());
  EXPECT_TRUE(R.run("merged", false).areAllPreserved());
  EXPECT_EQ(test::printModule(*R.M), Before);
}

} // namespace
