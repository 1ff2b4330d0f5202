// What the passes report as preserved, and behaviour that IR text cannot
// show (dead constants, analysis results kept across a run).
#include "target/Transforms/BreakConstExprPass.h"
#include "target/Transforms/RemoveDeadFunctionsPass.h"
#include "target/Transforms/SamplerIndexPropagationPass.h"
#include "target/Transforms/UnifyFunctionExitNodesWrapperPass.h"

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"

#include "Support/Passes.h"

#include "llvm/IR/Constants.h"

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace {

TEST(PassNames, BareClassNames) {
  EXPECT_EQ(pxc::BreakConstExprPass::name(), "BreakConstExprPass");
  EXPECT_EQ(pxc::SamplerIndexPropagationPass::name(), "SamplerIndexPropagationPass");
  EXPECT_EQ(pxc::RemoveDeadFunctionsPass::name(), "RemoveDeadFunctionsPass");
  EXPECT_EQ(pxc::UnifyFunctionExitNodesWrapperPass::name(), "UnifyFunctionExitNodesWrapperPass");
}

const char *AllLiveGLSL = R"(
define void @glsl_main() {
  call void @helper()
  ret void
}
define internal void @helper() {
  ret void
}
declare float @llvm.zyt.unused(float)
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)";

TEST(RemoveDeadFunctionsPass, AllLivePreservesAll) {
  PassFixture T(AllLiveGLSL);
  EXPECT_TRUE(T.runOnModule(pxc::RemoveDeadFunctionsPass()).areAllPreserved());
  // The unused intrinsic declaration has no caller, yet it must survive; erasing it would also
  // make the result above false.
  EXPECT_NE(T.fn("llvm.zyt.unused"), nullptr);
}

// The weak and the internal global have no users at all, and the pass must still report no change
// for them.
TEST(RemoveDeadFunctionsPass, OpenCLWithNothingToChangePreservesAll) {
  PassFixture T(R"(
@w = weak addrspace(1) global i32 0
@i = internal addrspace(1) global i32 0
@e = external addrspace(1) global i32
define spir_kernel void @k() {
  store i32 1, i32 addrspace(1)* @e
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)");
  EXPECT_TRUE(T.runOnModule(pxc::RemoveDeadFunctionsPass()).areAllPreserved());
}

TEST(RemoveDeadFunctionsPass, ErasingKeepsAPIInfoOnly) {
  PassFixture T(R"(
define void @glsl_main() {
  ret void
}
define void @dead() {
  ret void
}
!glsl.shader_type = !{!0}
!0 = !{!"Fragment"}
)");
  // A dead bitcast of the function must not keep it.
  ConstantExpr::getBitCast(T.fn("dead"), Type::getInt8PtrTy(T.Ctx));
  // Erasing a function changes the call graph but no block of the functions that stay, so the CFG
  // set survives while CallGraphInfo does not.
  PreservedAnalyses PA = T.runOnModule(pxc::RemoveDeadFunctionsPass());
  EXPECT_EQ(T.fn("dead"), nullptr);
  EXPECT_TRUE(preserves<APIInfoAnalysis>(PA));
  EXPECT_FALSE(preserves<CallGraphInfoAnalysis>(PA));
  EXPECT_TRUE(PA.allAnalysesInSetPreserved<CFGAnalyses>());
}

// A kernel enqueued from the device is named by metadata only; it stays,
// and so does the APIInfo that lists it.
TEST(RemoveDeadFunctionsPass, EnqueuedKernelsStay) {
  PassFixture T(R"(
define spir_kernel void @k() {
  ret void
}
define void @block_invoke() {
  call void @block_helper()
  ret void
}
define void @block_helper() {
  ret void
}
define void @dead() {
  ret void
}
!opencl.ocl.version = !{!0}
!opencl.enqueued_kernels = !{!1}
!0 = !{i32 2, i32 0}
!1 = !{void ()* @block_invoke}
)");
  // The analysis is computed ahead of the run and must list block_invoke, which has no caller and
  // is not declared spir_kernel.
  const pxc::APIInfo &Before = T.MAM.getResult<APIInfoAnalysis>(*T.M);
  ASSERT_EQ(Before.enqueuedKernels.size(), 1u);
  T.runOnModule(pxc::RemoveDeadFunctionsPass());
  EXPECT_NE(T.fn("block_invoke"), nullptr);
  // Metadata does not name the helper; it stays because block_invoke calls it. The function "dead"
  // has neither kind of reference and goes.
  EXPECT_NE(T.fn("block_helper"), nullptr);
  EXPECT_EQ(T.fn("dead"), nullptr);
  T.verifies();
}

TEST(UnifyFunctionExitNodesWrapperPass, PreservesAPIInfoOnly) {
  PassFixture T(R"(
define i32 @f(i1 %c) {
entry:
  br i1 %c, label %a, label %b
a:
  ret i32 1
b:
  ret i32 2
}
define void @single() {
  ret void
}
)");
  // "single" already has one return, so its row shows that the CFG analyses are reported as lost
  // even when there are no exits to merge.
  for (const char *Name : {"f", "single"}) {
    // This pass works on one function at a time, so it is run directly with the function analysis
    // manager.
    PreservedAnalyses PA = pxc::UnifyFunctionExitNodesWrapperPass().run(*T.fn(Name), T.FAM);
    EXPECT_TRUE(preserves<APIInfoAnalysis>(PA)) << Name;
    EXPECT_FALSE(PA.allAnalysesInSetPreserved<CFGAnalyses>()) << Name;
  }
  // Counts the blocks that end in a return. Blocks a and b each had one, and the two must have
  // become a single return.
  unsigned Returns = 0;
  for (BasicBlock &BB : *T.fn("f"))
    Returns += isa<ReturnInst>(BB.getTerminator());
  EXPECT_EQ(Returns, 1u);
  T.verifies();
}

// The sampler index reaches the sampling call as element 2 of its structure argument. The pass has
// to follow the insertvalue back to the index call, and it leaves its finding as metadata on the
// sampling call, which costs no analysis.
TEST(SamplerIndexPropagationPass, PreservesAll) {
  PassFixture T(R"(
%samplerImagePair_s2d = type { i32, i32 }
%arg = type { i32, i32, i32 }
@s = global %samplerImagePair_s2d zeroinitializer
declare i32 @"VEM::GetSamplerIndex"(%samplerImagePair_s2d*, i32)
declare float @"VEM::Sample._s2d"(%arg)
define float @glsl_main() {
  %i = call i32 @"VEM::GetSamplerIndex"(%samplerImagePair_s2d* @s, i32 0)
  %a = insertvalue %arg undef, i32 %i, 2
  %r = call float @"VEM::Sample._s2d"(%arg %a)
  ret float %r
}
)");
  EXPECT_TRUE(T.runOnModule(pxc::SamplerIndexPropagationPass()).areAllPreserved());
  auto *Sample = cast<Instruction>(T.value("glsl_main", "r"));
  // The metadata is looked up on the call after the run. Its operand is a string, so it is
  // compared with the text "0" and not with an integer.
  MDNode *Offset = Sample->getMetadata("SamplerOffset");
  ASSERT_NE(Offset, nullptr);
  EXPECT_EQ(cast<MDString>(Offset->getOperand(0))->getString(), "0");
}

} // namespace
