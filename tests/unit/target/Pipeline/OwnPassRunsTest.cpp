// Run operations of the passes whose bodies change nothing yet: which
// analyses each obtains, in which order, and how it reports what it kept.
#include "Support/Passes.h"

#include "passes/feature/SampleCalls.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/GPUDivergenceAnalysisWrapper.h"
#include "target/Pipeline/OwnPasses.h"
#include "target/Pipeline/PipelineSetup.h"
#include "target/Utils/PassReporting.h"

#include "llvm/ADT/Any.h"
#include "llvm/Passes/PassBuilder.h"

using namespace llvm;
using namespace pxc;

namespace {

// A module, the analysis managers of a compile, and the analyses computed
// while a pass runs ("Analysis@unit", in order).
struct PassRun {
  std::unique_ptr<ZYTTargetMachine> TM;
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  PassInstrumentationCallbacks PIC;
  PipelineSetup Setup;
  ModuleAnalysisManager &MAM;
  FunctionAnalysisManager &FAM;
  std::vector<std::string> Computed;
  std::string Before;

  explicit PassRun(const char *IR)
      : TM(test::makeMachine("zyt64", "VK")), M(test::parseIR(Ctx, IR)),
        Setup(*TM, test::reportingTo(PIC)), MAM(Setup.moduleAnalyses()),
        FAM(Setup.functionAnalyses()) {
    PIC.registerBeforeAnalysisCallback([this](StringRef Name, Any IR) {
      if (Name.contains("Proxy") || Name == "PassInstrumentationAnalysis")
        return;
      std::string Unit = "module";
      if (any_isa<const Function *>(IR))
        Unit = any_cast<const Function *>(IR)->getName().str();
      Computed.push_back(Name.str() + "@" + Unit);
    });
    if (M)
      Before = test::printModule(*M);
  }

  bool unchanged() const { return test::printModule(*M) == Before; }
};

TEST(PassReporting, ChangedReportsNothingPreserved) {
  EXPECT_TRUE(preservedUnlessChanged(false).areAllPreserved());
  PreservedAnalyses Changed = preservedUnlessChanged(true);
  EXPECT_FALSE(Changed.areAllPreserved());
  EXPECT_FALSE(Changed.getChecker<APIInfoAnalysis>().preserved());
  EXPECT_FALSE(Changed.allAnalysesInSetPreserved<CFGAnalyses>());
}

const char *const KernelModule = R"(
target triple = "zyt64"
define spir_kernel void @b_kernel(double addrspace(1)* %p) {
  %v = load double, double addrspace(1)* %p
  %w = fadd double %v, 1.0
  store double %w, double addrspace(1)* %p
  ret void
}
define spir_kernel void @a_kernel() {
  ret void
}
declare spir_func void @helper()
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

TEST(OwnPassRuns, DoubleSupportAsksForAPIInfoAndKeepsAllWhenNothingChanged) {
  // KernelModule without its double addition.
  const char *const NoDouble = R"(
target triple = "zyt64"
define spir_kernel void @a_kernel(float addrspace(1)* %p) {
  %v = load float, float addrspace(1)* %p
  %w = fadd float %v, 1.0
  store float %w, float addrspace(1)* %p
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";
  PassRun R(NoDouble);
  ASSERT_TRUE(R.M);
  EXPECT_TRUE(DoubleSupportPass().run(*R.M, R.MAM).areAllPreserved());
  EXPECT_EQ(R.Computed, std::vector<std::string>{"APIInfoAnalysis@module"});
  EXPECT_TRUE(R.unchanged());

  // The double addition of KernelModule is emulated: nothing is preserved.
  PassRun Changed(KernelModule);
  ASSERT_TRUE(Changed.M);
  EXPECT_FALSE(DoubleSupportPass().run(*Changed.M, Changed.MAM).areAllPreserved());
  EXPECT_FALSE(Changed.unchanged());
}

TEST(OwnPassRuns, InlineAnalysisAsksForNothing) {
  PassRun R(KernelModule);
  ASSERT_TRUE(R.M);
  EXPECT_TRUE(InlineAnalysisPass().run(*R.M, R.MAM).areAllPreserved());
  EXPECT_TRUE(R.Computed.empty());
  EXPECT_TRUE(R.unchanged());
}

TEST(OwnPassRuns, TessControlLoopVisitsEntryPointsInOrder) {
  // Entry points in the order of their list, each with its dominator tree;
  // the declared one has none, the function that is no entry point is
  // skipped. Every defined entry point is rewritten into its loop.
  PassRun R(R"(
target triple = "zyt64"
define void @second() {
  ret void
}
define void @helper() {
  ret void
}
define void @first() {
  call void @helper()
  ret void
}
declare void @declared()
!SPV.API.talq = !{}
!SPV.API.output_patch_size = !{!3}
!SPV.EntryPoints = !{!0, !1, !2}
!0 = !{void ()* @first}
!1 = !{void ()* @declared}
!2 = !{void ()* @second}
!3 = !{!"3"}
)");
  ASSERT_TRUE(R.M);
  EXPECT_FALSE(TessControlLoopPass().run(*R.M, R.MAM).areAllPreserved());
  EXPECT_EQ(R.Computed,
            (std::vector<std::string>{"APIInfoAnalysis@module", "DominatorTreeAnalysis@first",
                                      "DominatorTreeAnalysis@second"}));
  for (const char *Name : {"first", "second"})
    EXPECT_EQ(R.M->getFunction(Name)->getEntryBlock().getSingleSuccessor()->getName(),
              "BarrierPartitionHeader");
  EXPECT_EQ(R.M->getFunction("helper")->size(), 1u);
}

TEST(OwnPassRuns, TessControlLoopWithoutEntryPointsDoesNothing) {
  PassRun R(R"(
target triple = "zyt64"
define void @not_main() {
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"TessellationControl"}
)");
  ASSERT_TRUE(R.M);
  EXPECT_TRUE(TessControlLoopPass().run(*R.M, R.MAM).areAllPreserved());
  EXPECT_EQ(R.Computed, std::vector<std::string>{"APIInfoAnalysis@module"});
  EXPECT_TRUE(R.unchanged());
}

const char *const RunSampleModule = R"(
target triple = "zyt64"
@taken = global <4 x float> (i32)* @"VEM::Sample.2D"
declare <4 x float> @"VEM::Sample.2D"(i32)
declare <4 x float> @"VEM::SampleLOD"(i32)
declare <4 x float> @"_Z16VEM::Sample.Cubei"(i32)
declare void @consume(<4 x float> (i32)*)
define void @glsl_main() {
  %a = call <4 x float> @"VEM::Sample.2D"(i32 0)
  %b = call <4 x float> @"VEM::SampleLOD"(i32 1)
  %c = call <4 x float> @"_Z16VEM::Sample.Cubei"(i32 2)
  call void @consume(<4 x float> (i32)* @"VEM::Sample.2D")
  ret void
}
!SPV.API.talq = !{}
!SPV.EntryPoints = !{!0}
!0 = !{void ()* @glsl_main}
)";

TEST(SampleCalls, EveryUserOfEverySamplingFunctionInModuleOrder) {
  PassRun R(RunSampleModule);
  ASSERT_TRUE(R.M);
  SmallVector<User *, 8> Users;
  collectSampleCalls(*R.M, Users);
  Function *Sample2D = R.M->getFunction("VEM::Sample.2D");
  Function *Cube = R.M->getFunction("_Z16VEM::Sample.Cubei");
  EXPECT_FALSE(isSampleFunction(*R.M->getFunction("VEM::SampleLOD")));
  EXPECT_TRUE(isSampleFunction(*Cube));

  // The 2D function's users (its call, the call passing it on and the
  // global's initializer) first, unfiltered; then the cube call.
  ASSERT_EQ(Users.size(), 4u);
  std::vector<User *> First(Users.begin(), Users.begin() + 3);
  std::vector<User *> Expected2D(Sample2D->user_begin(), Sample2D->user_end());
  EXPECT_EQ(First, Expected2D);
  EXPECT_TRUE(is_contained(First, R.M->getNamedGlobal("taken")));
  EXPECT_EQ(Users[3], *Cube->user_begin());
}

TEST(OwnPassRuns, FilterEmulationSkipsUsersThatAreNoSamplingCalls) {
  // The global initializer and the call that passes the function on are
  // users of a sampling function but no sampling calls.
  PassRun R(RunSampleModule);
  ASSERT_TRUE(R.M);
  EXPECT_TRUE(FilterEmulationForVulkanPass().run(*R.M, R.MAM).areAllPreserved());
  EXPECT_TRUE(R.Computed.empty());
  EXPECT_TRUE(R.unchanged());
}

TEST(OwnPassRuns, FilterEmulationWithoutSamplingCallsDoesNothing) {
  PassRun R(KernelModule);
  ASSERT_TRUE(R.M);
  EXPECT_TRUE(FilterEmulationForVulkanPass().run(*R.M, R.MAM).areAllPreserved());
  EXPECT_TRUE(R.unchanged());
}

TEST(OwnPassRuns, FilterEmulationOfOneSampleKeepsNothing) {
  PassRun R(R"(
target triple = "zyt64"
%pair = type { i32, i32 }
declare <4 x float> @"VEM::Sample.2D"(%pair)
define <4 x float> @glsl_main(%pair* %p) {
  %q = getelementptr %pair, %pair* %p, i32 1
  %v = load %pair, %pair* %q
  %a = call <4 x float> @"VEM::Sample.2D"(%pair %v)
  ret <4 x float> %a
}
)");
  ASSERT_TRUE(R.M);
  PreservedAnalyses PA = FilterEmulationForVulkanPass().run(*R.M, R.MAM);
  EXPECT_FALSE(PA.areAllPreserved());
  EXPECT_FALSE(PA.allAnalysesInSetPreserved<CFGAnalyses>());
  EXPECT_FALSE(R.unchanged());
}

// Alignments invalidate no cached analysis: all are kept, though the
// kernel's parameter gains its alignment.
TEST(OwnPassRuns, EnforceOCLAlignmentKeepsAll) {
  PassRun R(KernelModule);
  ASSERT_TRUE(R.M);
  Function &F = *R.M->getFunction("b_kernel");
  EXPECT_TRUE(EnforceOCLAlignmentPass().run(F, R.FAM).areAllPreserved());
  EXPECT_TRUE(R.Computed.empty());
  EXPECT_EQ(F.getParamAlign(0).valueOrOne().value(), 128u);
}

// A kernel of a 64-wide one-dimensional group whose work-items copy one
// element each into local memory, and a kernel without a required size.
const char *const GroupCopyModule = R"(
target triple = "zyt64"
@tile = internal addrspace(3) global [64 x float] undef
declare i32 @llvm.zyt.ugetlocalid(i32)
define spir_kernel void @copy(float addrspace(1)* %in) !reqd_work_group_size !1 {
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %src = getelementptr float, float addrspace(1)* %in, i32 %lid
  %v = load float, float addrspace(1)* %src
  %dst = getelementptr [64 x float], [64 x float] addrspace(3)* @tile, i32 0, i32 %lid
  store float %v, float addrspace(3)* %dst
  ret void
}
define spir_kernel void @any_size(float addrspace(1)* %in) {
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %src = getelementptr float, float addrspace(1)* %in, i32 %lid
  %v = load float, float addrspace(1)* %src
  %dst = getelementptr [64 x float], [64 x float] addrspace(3)* @tile, i32 0, i32 %lid
  store float %v, float addrspace(3)* %dst
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
!1 = !{i32 64, i32 1, i32 1}
)";

TEST(OwnPassRuns, RewriteToAsyncCopyAsksForPostDominatorsThenDivergence) {
  PassRun R(GroupCopyModule);
  ASSERT_TRUE(R.M);
  RewriteToAsyncCopyPass().run(*R.M->getFunction("copy"), R.FAM);
  ASSERT_GE(R.Computed.size(), 2u);
  EXPECT_EQ(R.Computed.front(), "PostDominatorTreeAnalysis@copy");
  // The divergence analysis finds the post-dominator tree already there.
  EXPECT_EQ(R.Computed[1], "GPUDivergenceAnalysisWrapper@copy");
  EXPECT_EQ(std::count(R.Computed.begin(), R.Computed.end(), "PostDominatorTreeAnalysis@copy"), 1);
}

TEST(OwnPassRuns, RewriteToAsyncCopyAnalysesOnlyKernelsOfOneDimensionalGroups) {
  // The same copy in a kernel of any group size, a function that is no
  // kernel and a declaration: nothing to rewrite, nothing analysed.
  PassRun R(GroupCopyModule);
  ASSERT_TRUE(R.M);
  EXPECT_TRUE(RewriteToAsyncCopyPass().run(*R.M->getFunction("any_size"), R.FAM).areAllPreserved());
  EXPECT_TRUE(RewriteToAsyncCopyPass()
                  .run(*R.M->getFunction("llvm.zyt.ugetlocalid"), R.FAM)
                  .areAllPreserved());
  EXPECT_TRUE(R.Computed.empty());
  EXPECT_TRUE(R.unchanged());

  PassRun Kernels(KernelModule);
  ASSERT_TRUE(Kernels.M);
  EXPECT_TRUE(RewriteToAsyncCopyPass()
                  .run(*Kernels.M->getFunction("b_kernel"), Kernels.FAM)
                  .areAllPreserved());
  EXPECT_TRUE(RewriteToAsyncCopyPass()
                  .run(*Kernels.M->getFunction("helper"), Kernels.FAM)
                  .areAllPreserved());
  EXPECT_TRUE(Kernels.Computed.empty());
  EXPECT_TRUE(Kernels.unchanged());
}

TEST(OwnPassRuns, RewriteToAsyncCopyKeepsOnlyTheCFGAfterARewrite) {
  // The divergence result holds the erased load and store: only the CFG
  // analyses stay valid.
  PassRun R(GroupCopyModule);
  ASSERT_TRUE(R.M);
  PreservedAnalyses PA = RewriteToAsyncCopyPass().run(*R.M->getFunction("copy"), R.FAM);
  EXPECT_FALSE(R.unchanged());
  EXPECT_TRUE(PA.allAnalysesInSetPreserved<CFGAnalyses>());
  EXPECT_FALSE(PA.getChecker<GPUDivergenceAnalysisWrapper>().preserved());
  EXPECT_FALSE(PA.getChecker<APIInfoAnalysis>().preserved());
}

} // namespace
