// registerAnalyses: what every pass of a compile sees, and that earlier
// registrations stay in force.
#include "PipelineTestUtils.h"

#include "target/Analysis/GPUDivergenceAnalysisWrapper.h"
#include "target/Analysis/PXAliasAnalysis.h"
#include "target/Analysis/APIInfo.h"
#include "target/Pipeline/AnalysisRegistration.h"

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Passes/PassBuilder.h"

using namespace llvm;
using namespace pxc;

namespace {

const char *const IR = R"(
target triple = "zyt64"
@a = addrspace(1) global i32 0
@b = addrspace(1) global i32 0
declare i8* @malloc(i64)
define spir_kernel void @k(i1 %c) {
entry:
  br i1 %c, label %x, label %y
x:
  br label %y
y:
  br i1 %c, label %x, label %z
z:
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

struct Managers {
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  void registerStock(PassBuilder &PB) {
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  }
};

TEST(AnalysisRegistration, ProgramAnalysesComeFirst) {
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "CL");
  LLVMContext Ctx;
  std::unique_ptr<Module> M = test::parseModule(Ctx, IR);
  ASSERT_TRUE(M);
  M->setDataLayout(TM->createDataLayout());
  Function &F = *M->getFunction("k");

  Managers AM;
  PassBuilder PB(TM.get());
  registerAnalyses(*TM, AM.MAM, AM.FAM);
  AM.registerStock(PB);

  // No library functions.
  LibFunc Malloc;
  TargetLibraryInfo &TLI = AM.FAM.getResult<TargetLibraryAnalysis>(F);
  ASSERT_TRUE(TLI.getLibFunc("malloc", Malloc));
  EXPECT_FALSE(TLI.has(Malloc));

  // Our alias analysis is in the stack: two globals in one space are
  // separate objects.
  AAResults &AA = AM.FAM.getResult<AAManager>(F);
  EXPECT_EQ(AA.alias(MemoryLocation(M->getNamedGlobal("a"), LocationSize::precise(4)),
                     MemoryLocation(M->getNamedGlobal("b"), LocationSize::precise(4))),
            AliasResult::NoAlias);
  EXPECT_TRUE(AM.FAM.getCachedResult<PXAliasAnalysis>(F));

  // The divergence analysis: irreducible control flow makes everything
  // divergent.
  DivergenceInfo &DI = AM.FAM.getResult<GPUDivergenceAnalysisWrapper>(F);
  EXPECT_TRUE(DI.hasDivergence());
  EXPECT_TRUE(DI.isDivergent(*F.getArg(0)));

  // The alias result survives a pass that preserves nothing.
  AM.FAM.invalidate(F, PreservedAnalyses::none());
  EXPECT_TRUE(AM.FAM.getCachedResult<PXAliasAnalysis>(F));
  EXPECT_FALSE(AM.FAM.getCachedResult<GPUDivergenceAnalysisWrapper>(F));
}

TEST(AnalysisRegistration, EarlierRegistrationsStay) {
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "CL");
  LLVMContext Ctx;
  std::unique_ptr<Module> M = test::parseModule(Ctx, IR);
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("k");

  Managers AM;
  PassBuilder PB(TM.get());
  AM.registerStock(PB);
  registerAnalyses(*TM, AM.MAM, AM.FAM);
  // LLVM's stack and library information were first and stay.
  AM.FAM.getResult<AAManager>(F);
  EXPECT_FALSE(AM.FAM.getCachedResult<PXAliasAnalysis>(F));
  LibFunc Malloc;
  TargetLibraryInfo &TLI = AM.FAM.getResult<TargetLibraryAnalysis>(F);
  ASSERT_TRUE(TLI.getLibFunc("malloc", Malloc));
  EXPECT_TRUE(TLI.has(Malloc));
  // What LLVM does not know is still added.
  EXPECT_TRUE(AM.MAM.getResult<APIInfoAnalysis>(*M).kind == API_OpenCL);
}

// The pass managers print analyses by their name(): the bare class name.
TEST(AnalysisRegistration, AnalysesPrintTheirBareNames) {
  EXPECT_EQ(PXAliasAnalysis::name(), "PXAliasAnalysis");
  EXPECT_EQ(GPUDivergenceAnalysisWrapper::name(), "GPUDivergenceAnalysisWrapper");
}

} // namespace
