/*
 * Parses one kernel and one ordinary function, then asks the TargetTransformInfo of a freshly made
 * machine which of their values are sources of divergence. Instructions are tied to their expected
 * answers by value name, so the IR text and the table in the test must change together. The
 * indirect call, arguments, a constant and a function are checked separately after the table.
 */
#include "Support/IR.h"
#include "Support/Machine.h"

#include "target/ZYTDataLayouts.h"

#include "llvm/IR/InstIterator.h"

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace {

// Value names here are the lookup keys of the test below. The callee names with colons are quoted
// because IR does not accept them bare.
const char *const Fixture = R"(
target triple = "zyt64"
declare i32 @llvm.zyt.ugetlocalid(i32)
declare i32 @llvm.zyt.ugetgroupid(i32)
declare i32 @llvm.zyt.umax.i32(i32, i32)
declare <4 x float> @llvm.zyt.burstload.v4f32(float addrspace(1)*, i32, i32)
declare float @llvm.fabs.f32(float)
declare i64 @"_Z16::VEM:GetWorkDimv"()
declare i64 @"_Z18::VEM:GetNumGroupsj"(i32)
declare i32 @"VEM::GetSSBOBaseAddress.binding2"()
declare i64 @"_Z15::VEM:GetLocalIdj"(i32)
declare i32 @__gxx_personality_v0(...)

define spir_kernel void @k(i32 addrspace(1)* %g, i32* %p, i32 addrspace(4)* %gen, i32 addrspace(3)* %l,
                           <2 x i32 addrspace(4)*> %vp, float %x, void ()* %fp) {
  %local = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %group = call i32 @llvm.zyt.ugetgroupid(i32 0)
  %umax = call i32 @llvm.zyt.umax.i32(i32 %group, i32 1)
  %burst = call <4 x float> @llvm.zyt.burstload.v4f32(float addrspace(1)* null, i32 4, i32 0)
  %fabs = call float @llvm.fabs.f32(float %x)
  %dim = call i64 @"_Z16::VEM:GetWorkDimv"()
  %groups = call i64 @"_Z18::VEM:GetNumGroupsj"(i32 0)
  %ssbo = call i32 @"VEM::GetSSBOBaseAddress.binding2"()
  %lid = call i64 @"_Z15::VEM:GetLocalIdj"(i32 0)
  %ld.global = load i32, i32 addrspace(1)* %g
  %ld.private = load i32, i32* %p
  %ld.generic = load i32, i32 addrspace(4)* %gen
  %ld.local = load i32, i32 addrspace(3)* %l
  %ptr = extractelement <2 x i32 addrspace(4)*> %vp, i32 0
  %rmw = atomicrmw add i32 addrspace(1)* %g, i32 1 seq_cst
  %cx = cmpxchg i32 addrspace(1)* %g, i32 0, i32 1 seq_cst seq_cst
  %sum = add i32 %local, %group
  call void %fp()
  ret void
}
define i32 @helper(i32 %a) {
  ret i32 %a
}
)";

TEST(ZYTDivergence, SourcesFollowTheRules) {
  LLVMContext Ctx;
  auto M = parseIR(Ctx, Fixture, DataLayout64);
  ASSERT_TRUE(M);
  auto TM = makeMachine();
  Function &K = *M->getFunction("k");
  TargetTransformInfo TTI = TM->getTargetTransformInfo(K);
  // Divergent says whether the value is a source by itself, not whether divergence reaches it
  // through operands. So "sum" expects false although it adds %local, which is a source.
  struct Row {
    const char *Name;
    bool Divergent;
  } Rows[] = {
      {"local", true},     {"group", false},     {"umax", false},      {"burst", true},
      {"fabs", true},      {"dim", false},       {"groups", false},    {"ssbo", false},
      {"lid", true},       {"ld.global", false}, {"ld.private", true}, {"ld.generic", true},
      {"ld.local", false}, {"ptr", false},       {"rmw", true},        {"cx", true},
      {"sum", false},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    const Instruction *Found = nullptr;
    for (const Instruction &I : instructions(K))
      if (I.getName() == R.Name)
        Found = &I;
    // A name missing from the fixture leaves Found null and stops the test here, before the query
    // is made on it.
    ASSERT_TRUE(Found);
    EXPECT_EQ(TTI.isSourceOfDivergence(Found), R.Divergent);
  }
  // The indirect call has no known callee.
  const Instruction *Indirect = nullptr;
  // The call through %fp returns void and so has no name to list in the table. It is found by
  // getCalledFunction() being null, which holds for no other call in the kernel.
  for (const Instruction &I : instructions(K))
    if (isa<CallInst>(I) && !cast<CallInst>(I).getCalledFunction())
      Indirect = &I;
  ASSERT_TRUE(Indirect);
  EXPECT_TRUE(TTI.isSourceOfDivergence(Indirect));

  for (const Argument &A : K.args())
    EXPECT_FALSE(TTI.isSourceOfDivergence(&A)) << "kernel arguments are uniform";
  // helper lacks the spir_kernel convention, so its argument counts as a source where the kernel's
  // do not.
  Function &H = *M->getFunction("helper");
  EXPECT_TRUE(TTI.isSourceOfDivergence(H.getArg(0)));
  EXPECT_FALSE(TTI.isSourceOfDivergence(ConstantInt::get(Type::getInt32Ty(Ctx), 3)));
  EXPECT_FALSE(TTI.isSourceOfDivergence(M->getFunction("helper")));
  EXPECT_FALSE(TTI.isAlwaysUniform(H.getArg(0)));
}

} // namespace
