// What the address-resolution and promotion passes report as kept after a
// change: the control-flow analyses unless blocks moved, the API facts
// unless functions were made or the entry points changed.
#include "../../Support/Passes.h"

#include "passes/memory/DisambiguatePtrBasePass.h"
#include "passes/memory/FoldStaticOffsetsPass.h"
#include "passes/memory/GenericAddressSpaceSupportPass.h"
#include "passes/memory/KLDGlobalMergePass.h"
#include "passes/memory/OptimiseGenericPointerCastsPass.h"
#include "passes/memory/PromoteReadOnlyArgsPass.h"
#include "passes/memory/ReadOnlyPromotionPasses.h"
#include "passes/memory/ReplaceLoadsPass.h"
#include "passes/memory/RewriteUnpleasantStructPaddingPass.h"
#include "target/Analysis/APIInfo.h"

#include "llvm/IR/Dominators.h"

#include <functional>
#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// This and GLSL go at the end of a case's IR to mark its source language; the cases have no
// metadata of their own, so the number !0 is free. Both are char pointers, so a case written as a
// raw literal wraps one in std::string, since two pointers cannot be added.
const char *const OpenCL = "!opencl.ocl.version = !{!0}\n!0 = !{i32 2, i32 0}\n";
const char *const GLSL = "!glsl.shader_type = !{!0}\n!0 = !{!\"Fragment\"}\n";

using PassRunner = std::function<PreservedAnalyses(test::PassFixture &)>;

// Hides the pass class behind one callable type, so that different passes fit in one table. Each
// run makes a new pass object.
template <typename PassT> PassRunner onModule() {
  return [](test::PassFixture &F) { return F.runOnModule(PassT()); };
}
// Name is captured as a pointer and must outlive the table; the rows pass string literals. It must
// name a function in the case's IR, as the lookup result is dereferenced directly.
template <typename PassT> PassRunner onFunction(const char *Name) {
  return [Name](test::PassFixture &F) { return PassT().run(*F.M->getFunction(Name), F.FAM); };
}

// One row of the table: a module, the pass to run on it and the expected report. The flags say
// whether everything is kept, whether the control-flow set is, and whether APIInfoAnalysis is. The
// pass string serves only to name the test.
struct ReportCase {
  const char *pass;
  std::string ir;
  PassRunner run;
  bool all, cfg, apiInfo;
};

class MemoryPassReports : public testing::TestWithParam<ReportCase> {};

TEST_P(MemoryPassReports, AfterAChange) {
  const ReportCase &Case = GetParam();
  test::PassFixture F(Case.ir);
  ASSERT_TRUE(F.M);
  std::string Before = test::printModule(*F.M);
  PreservedAnalyses PA = Case.run(F);
  // A pass that did nothing could rightly report everything as kept, so the flags mean something
  // only after a real edit.
  EXPECT_NE(test::printModule(*F.M), Before) << "the case must change the module";
  EXPECT_TRUE(F.verifies());
  EXPECT_EQ(PA.areAllPreserved(), Case.all);
  // Checked apart from the flag above, since a pass can drop some analyses and still keep this
  // set, as the fold-static-offsets row expects.
  EXPECT_EQ(PA.allAnalysesInSetPreserved<CFGAnalyses>(), Case.cfg);
  EXPECT_EQ(test::preserves<APIInfoAnalysis>(PA), Case.apiInfo);
}

// @read takes a generic pointer, but its one caller casts it from address space 1, so the real
// space can be worked out. Two rows share this text: one runs its pass on @k alone, the other on
// the whole module.
const std::string GenericHelper = R"(
target triple = "zyt64"
define internal i32 @read(i32 addrspace(4)* %p) {
  %v = load i32, i32 addrspace(4)* %p
  ret i32 %v
}
define spir_kernel void @k(i32 addrspace(1)* %in) {
  %g = addrspacecast i32 addrspace(1)* %in to i32 addrspace(4)*
  %v = call i32 @read(i32 addrspace(4)* %g)
  store i32 %v, i32 addrspace(1)* %in
  ret void
}
)";

// The load address comes from a phi of two globals, so it has no single base while the two paths
// stay joined.
const std::string MergedLoad = R"(
target triple = "zyt64"
@g0 = addrspace(13) global [2 x i32] zeroinitializer
@g1 = addrspace(13) global [2 x i32] zeroinitializer
define i32 @f(i1 %c, i32 %i) {
entry:
  br i1 %c, label %a, label %b
a:
  br label %join
b:
  br label %join
join:
  %p = phi [2 x i32] addrspace(13)* [ @g0, %a ], [ @g1, %b ]
  %e = getelementptr [2 x i32], [2 x i32] addrspace(13)* %p, i32 0, i32 %i
  %v = load i32, i32 addrspace(13)* %e
  ret i32 %v
}
)";

// The [4 x i8] member puts the second float at byte 8 and at index 2, so both depend on the
// padding member.
const std::string Padded = R"(
target triple = "zyt64"
%S = type { float, [4 x i8], float }
define float @f() {
  %s = alloca %S
  %p = getelementptr %S, %S* %s, i32 0, i32 2
  %v = load float, float* %p
  ret float %v
}
)";

// Two rows expect the control-flow analyses to be lost, replace-loads and disambiguate-ptr-base,
// and both load through a phi. Two others expect the API facts to be lost: kld-global-merge, and
// the padding case whose kernel has the struct in its signature. The padding case with a local
// struct keeps them.
INSTANTIATE_TEST_SUITE_P(
    Passes, MemoryPassReports,
    testing::Values(ReportCase{"optimise-generic-pointer-casts", GenericHelper + OpenCL,
                               onFunction<OptimiseGenericPointerCastsPass>("k"), true, true, true},
                    ReportCase{"generic-address-space-support", GenericHelper + OpenCL,
                               onModule<GenericAddressSpaceSupportPass>(), false, true, true},
                    ReportCase{"replace-loads", R"(
target triple = "zyt64"
define i32 @f(i1 %c, i32 addrspace(10)* %x, i32 addrspace(10)* %y) {
entry:
  br i1 %c, label %a, label %b
a:
  br label %join
b:
  br label %join
join:
  %p = phi i32 addrspace(10)* [ %x, %a ], [ %y, %b ]
  %v = load i32, i32 addrspace(10)* %p
  ret i32 %v
}
)" + std::string(GLSL),
                               onFunction<ReplaceLoadsPass>("f"), false, false, true},
                    ReportCase{"disambiguate-ptr-base", MergedLoad + GLSL,
                               onModule<DisambiguatePtrBasePass>(), false, false, true},
                    ReportCase{"fold-static-offsets", R"(
target triple = "zyt64"
@t = addrspace(2) global [4 x i32] zeroinitializer
define i32 @f() {
  %p = getelementptr [4 x i32], [4 x i32] addrspace(2)* @t, i32 0, i32 1
  %v = load i32, i32 addrspace(2)* %p
  ret i32 %v
}
)" + std::string(GLSL),
                               onModule<FoldStaticOffsetsPass>(), false, true, true},
                    ReportCase{"kld-global-merge", R"(
target triple = "zyt64"
@a = addrspace(2) constant [2 x float] zeroinitializer
@b = addrspace(2) constant float 1.0
define float @f() {
  %x = load float, float addrspace(2)* getelementptr ([2 x float], [2 x float] addrspace(2)* @a, i32 0, i32 1)
  %y = load float, float addrspace(2)* @b
  %s = fadd float %x, %y
  ret float %s
}
)" + std::string(OpenCL),
                               onModule<KLDGlobalMergePass>(), false, true, false},
                    ReportCase{"alloca-promote-read-only", R"(
target triple = "zyt64"
define i32 @f(i32 %i) {
  %t = alloca [2 x i32]
  store [2 x i32] [i32 1, i32 2], [2 x i32]* %t
  %p = getelementptr [2 x i32], [2 x i32]* %t, i32 0, i32 %i
  %v = load i32, i32* %p
  ret i32 %v
}
)" + std::string(GLSL),
                               onModule<AllocaPromoteReadOnlyPass>(), false, true, true},
                    ReportCase{"global-promote-read-only", R"(
target triple = "zyt64"
@t = addrspace(1) global i32 3
define i32 @f() {
  %v = load i32, i32 addrspace(1)* @t
  ret i32 %v
}
)" + std::string(OpenCL),
                               onModule<GlobalPromoteReadOnlyPass>(), false, true, true},
                    ReportCase{"rewrite-unpleasant-struct-padding", Padded + OpenCL,
                               onModule<RewriteUnpleasantStructPaddingPass>(), false, true, true},
                    ReportCase{"rewrite-unpleasant-struct-padding (kernel recreated)", R"(
target triple = "zyt64"
%S = type { float, [4 x i8], float }
define spir_kernel void @k(%S addrspace(1)* %s) {
  %p = getelementptr %S, %S addrspace(1)* %s, i32 0, i32 2
  store float 1.0, float addrspace(1)* %p
  ret void
}
)" + std::string(OpenCL),
                               onModule<RewriteUnpleasantStructPaddingPass>(), false, true, false},
                    ReportCase{"promote-read-only-args", R"(
target triple = "zyt64"
define spir_kernel void @k(float addrspace(1)* noalias %in, float addrspace(1)* noalias %out) {
  %v = load float, float addrspace(1)* %in
  store float %v, float addrspace(1)* %out
  ret void
}
)" + std::string(OpenCL),
                               onFunction<PromoteReadOnlyArgsPass>("k"), false, true, true}),
    [](const testing::TestParamInfo<ReportCase> &Info) {
      // Test names must be unique and free of punctuation, so only letters and digits are kept.
      // The two padding rows stay apart because the second one ends in kernelrecreated.
      std::string Name;
      // isalnum() is undefined for negative values other than EOF, and a plain char may be
      // negative, hence the cast.
      for (char C : std::string(Info.param.pass))
        if (isalnum(static_cast<unsigned char>(C)))
          Name += C;
      return Name;
    });

// The read-only argument promotion keeps the dominator tree too.
TEST(MemoryPassReports, PromotedArgumentsKeepTheDominatorTree) {
  test::PassFixture F(R"(
target triple = "zyt64"
define spir_kernel void @k(float addrspace(1)* noalias %in) {
  %v = load float, float addrspace(1)* %in
  ret void
}
)" + std::string(OpenCL));
  ASSERT_TRUE(F.M);
  PreservedAnalyses PA = PromoteReadOnlyArgsPass().run(*F.M->getFunction("k"), F.FAM);
  EXPECT_TRUE(test::preserves<DominatorTreeAnalysis>(PA));
  // Without this, a pass that changed nothing would satisfy the check above.
  EXPECT_FALSE(PA.areAllPreserved());
}

} // namespace
