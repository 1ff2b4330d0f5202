// The program's analyses as a PipelineSetup registers them: what every pass
// of a compile sees, and that earlier registrations stay in force.
#include "Support/Passes.h"

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/GPUDivergenceAnalysisWrapper.h"
#include "target/Analysis/PXAliasAnalysis.h"
#include "target/Pipeline/PipelineSetup.h"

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

TEST(AnalysisRegistration, ProgramAnalysesComeFirst) {
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "CL");
  LLVMContext Ctx;
  std::unique_ptr<Module> M = test::parseIR(Ctx, IR);
  ASSERT_TRUE(M);
  M->setDataLayout(TM->createDataLayout());
  Function &F = *M->getFunction("k");

  PipelineSetup Setup(*TM);
  FunctionAnalysisManager &FAM = Setup.functionAnalyses();

  // No library functions.
  LibFunc Malloc;
  TargetLibraryInfo &TLI = FAM.getResult<TargetLibraryAnalysis>(F);
  ASSERT_TRUE(TLI.getLibFunc("malloc", Malloc));
  EXPECT_FALSE(TLI.has(Malloc));

  // Our alias analysis is in the stack: two globals in one space are
  // separate objects.
  AAResults &AA = FAM.getResult<AAManager>(F);
  EXPECT_EQ(AA.alias(MemoryLocation(M->getNamedGlobal("a"), LocationSize::precise(4)),
                     MemoryLocation(M->getNamedGlobal("b"), LocationSize::precise(4))),
            AliasResult::NoAlias);
  EXPECT_TRUE(FAM.getCachedResult<PXAliasAnalysis>(F));

  // The divergence analysis: irreducible control flow makes everything
  // divergent.
  DivergenceInfo &DI = FAM.getResult<GPUDivergenceAnalysisWrapper>(F);
  EXPECT_TRUE(DI.hasDivergence());
  EXPECT_TRUE(DI.isDivergent(*F.getArg(0)));

  // The alias result survives a pass that preserves nothing.
  FAM.invalidate(F, PreservedAnalyses::none());
  EXPECT_TRUE(FAM.getCachedResult<PXAliasAnalysis>(F));
  EXPECT_FALSE(FAM.getCachedResult<GPUDivergenceAnalysisWrapper>(F));
}

TEST(AnalysisRegistration, EarlierRegistrationsStay) {
  std::unique_ptr<ZYTTargetMachine> TM = test::makeMachine("zyt64", "CL");
  LLVMContext Ctx;
  std::unique_ptr<Module> M = test::parseIR(Ctx, IR);
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("k");

  // LLVM's analyses registered first.
  PipelineSetupOptions Options;
  Options.RegisterFirst = [](PassBuilder &PB, ModuleAnalysisManager &MAM,
                             FunctionAnalysisManager &FAM) {
    PB.registerModuleAnalyses(MAM);
    PB.registerFunctionAnalyses(FAM);
  };
  PipelineSetup Setup(*TM, Options);
  FunctionAnalysisManager &FAM = Setup.functionAnalyses();
  // LLVM's stack and library information were first and stay.
  FAM.getResult<AAManager>(F);
  EXPECT_FALSE(FAM.getCachedResult<PXAliasAnalysis>(F));
  LibFunc Malloc;
  TargetLibraryInfo &TLI = FAM.getResult<TargetLibraryAnalysis>(F);
  ASSERT_TRUE(TLI.getLibFunc("malloc", Malloc));
  EXPECT_TRUE(TLI.has(Malloc));
  // What LLVM does not know is still added.
  EXPECT_TRUE(Setup.moduleAnalyses().getResult<APIInfoAnalysis>(*M).kind == API_OpenCL);
}

// The pass managers print analyses by their name(): the bare class name.
TEST(AnalysisRegistration, AnalysesPrintTheirBareNames) {
  EXPECT_EQ(PXAliasAnalysis::name(), "PXAliasAnalysis");
  EXPECT_EQ(GPUDivergenceAnalysisWrapper::name(), "GPUDivergenceAnalysisWrapper");
}

} // namespace
