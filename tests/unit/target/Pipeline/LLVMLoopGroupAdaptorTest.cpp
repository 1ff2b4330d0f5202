// The loop group of LLVM's passes leaves the same IR as LLVM's adaptor, but
// builds no loop analyses for a finished body, where none of its passes run.
#include "Support/Passes.h"

#include "target/Pipeline/LLVMLoopGroupAdaptor.h"

#include "llvm/ADT/Any.h"
#include "llvm/Transforms/Scalar/LICM.h"

#include <set>
#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// One loop twice, the second copy finished: no dedicated preheader or exit,
// a value used after the loop and a load LICM can hoist.
const char *const TwoLoops = R"(
target triple = "zyt64"
define i32 @plain(i32* %p, i32 %n, i1 %c) {
entry:
  br i1 %c, label %loop, label %exit
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %loop ]
  %v = load i32, i32* %p
  %next = add i32 %i, %v
  %done = icmp sge i32 %next, %n
  br i1 %done, label %exit, label %loop
exit:
  %r = phi i32 [ 0, %entry ], [ %next, %loop ]
  ret i32 %r
}
define i32 @finished(i32* %p, i32 %n, i1 %c) "px-finished-body" {
entry:
  br i1 %c, label %loop, label %exit
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %loop ]
  %v = load i32, i32* %p
  %next = add i32 %i, %v
  %done = icmp sge i32 %next, %n
  br i1 %done, label %exit, label %loop
exit:
  %r = phi i32 [ 0, %entry ], [ %next, %loop ]
  ret i32 %r
}
)";

std::string printed(const Function &F) {
  std::string Text;
  raw_string_ostream OS(Text);
  F.print(OS);
  return OS.str();
}

struct GroupRun {
  std::string Plain, Finished;
  // "analysis@function" for each analysis built.
  std::set<std::string> Built;
};

GroupRun runLICMGroup(bool Ours) {
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "CL");
  LLVMContext Ctx;
  std::unique_ptr<Module> M = test::parseIR(Ctx, TwoLoops);
  GroupRun R;
  if (!M) {
    ADD_FAILURE() << "the module does not parse";
    return R;
  }
  PassInstrumentationCallbacks PIC;
  PIC.registerBeforeAnalysisCallback([&](StringRef Analysis, Any IR) {
    if (any_isa<const Function *>(IR))
      R.Built.insert((Analysis + "@" + any_cast<const Function *>(IR)->getName()).str());
  });
  LoopPassManager LPM;
  LPM.addPass(LICMPass());
  FunctionPassManager FPM;
  if (Ours)
    FPM.addPass(LLVMLoopGroupAdaptor(std::move(LPM), /*UseMemorySSA=*/true));
  else
    FPM.addPass(createFunctionToLoopPassAdaptor(std::move(LPM), /*UseMemorySSA=*/true));
  ModulePassManager MPM;
  MPM.addPass(createModuleToFunctionPassAdaptor(std::move(FPM)));
  test::runPipeline(std::move(MPM), *M, *TM, test::reportingTo(PIC));
  R.Plain = printed(*M->getFunction("plain"));
  R.Finished = printed(*M->getFunction("finished"));
  return R;
}

TEST(LLVMLoopGroupAdaptor, SameIRWithoutLoopAnalysesOfFinishedBodies) {
  GroupRun LLVMs = runLICMGroup(false);
  GroupRun Ours = runLICMGroup(true);
  EXPECT_EQ(Ours.Plain, LLVMs.Plain);
  EXPECT_EQ(Ours.Finished, LLVMs.Finished);
  // Canonical form on both, the load hoisted from the plain copy only.
  EXPECT_NE(Ours.Finished.find("loop.preheader:"), std::string::npos) << Ours.Finished;
  EXPECT_NE(Ours.Finished.find("%next.lcssa = phi"), std::string::npos) << Ours.Finished;
  EXPECT_LT(Ours.Plain.find("load i32"), Ours.Plain.find("\nloop:")) << Ours.Plain;
  EXPECT_GT(Ours.Finished.find("load i32"), Ours.Finished.find("\nloop:")) << Ours.Finished;

  EXPECT_TRUE(LLVMs.Built.count("MemorySSAAnalysis@finished"));
  EXPECT_TRUE(Ours.Built.count("MemorySSAAnalysis@plain"));
  EXPECT_FALSE(Ours.Built.count("MemorySSAAnalysis@finished"));
  EXPECT_FALSE(Ours.Built.count("ScalarEvolutionAnalysis@finished"));
}

} // namespace
