// Copies into local memory that move (into an asynchronous block copy, or
// into the coefficient-update task run at kernel start) must leave local
// and global memory as the work-items' own copies did: kernels run a
// work-group at a time on the host, before and after.
#include "passes/feature/CoeffOptPass.h"
#include "passes/feature/RewriteToAsyncCopyPass.h"

#include "JitHarness.h"
#include "Support/Passes.h"
#include "target/Analysis/CallGraphInfo.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <array>
#include <functional>
#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// Each work-item copies one element into the tile, then reads the tile
// backwards after the barrier.
const char *const CooperativeCopy = R"(
target triple = "zyt64"
@tile = internal addrspace(3) global [64 x float] undef
declare i32 @llvm.zyt.ugetlocalid(i32)
declare i32 @llvm.zyt.ugetgroupid(i32)
declare void @_Z7barrierj(i32)
define spir_kernel void @reverse(float addrspace(1)* %in, float addrspace(1)* %out) !reqd_work_group_size !1 {
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %gid = call i32 @llvm.zyt.ugetgroupid(i32 0)
  %base = mul nsw i32 %gid, 64
  %idx = add nsw i32 %base, %lid
  %src = getelementptr inbounds float, float addrspace(1)* %in, i32 %idx
  %v = load float, float addrspace(1)* %src
  %dst = getelementptr [64 x float], [64 x float] addrspace(3)* @tile, i32 0, i32 %lid
  store float %v, float addrspace(3)* %dst
  call void @_Z7barrierj(i32 1)
  %r = sub i32 63, %lid
  %rp = getelementptr [64 x float], [64 x float] addrspace(3)* @tile, i32 0, i32 %r
  %rv = load float, float addrspace(3)* %rp
  %op = getelementptr float, float addrspace(1)* %out, i32 %idx
  store float %rv, float addrspace(1)* %op
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
!1 = !{i32 64, i32 1, i32 1}
)";

// A coefficient table copied from constant memory at kernel start, fenced
// by a barrier, then used by every work-item.
const char *const CoefficientTable = R"(
target triple = "zyt64"
@coef = internal addrspace(3) global [16 x float] undef
declare i32 @llvm.zyt.ugetlocalid(i32)
declare i32 @llvm.zyt.ugetgroupid(i32)
declare i32 @llvm.zyt.asynccopy.p3f32.p2f32(float addrspace(3)*, float addrspace(2)*, i32)
declare void @_Z7barrierj(i32)
define spir_kernel void @scale(float addrspace(2)* %table, i32 %first, float addrspace(1)* %in, float addrspace(1)* %out) !reqd_work_group_size !1 {
entry:
  %from = getelementptr float, float addrspace(2)* %table, i32 %first
  %to = getelementptr [16 x float], [16 x float] addrspace(3)* @coef, i32 0, i32 0
  %e = call i32 @llvm.zyt.asynccopy.p3f32.p2f32(float addrspace(3)* %to, float addrspace(2)* %from, i32 16)
  call void @_Z7barrierj(i32 1)
  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)
  %gid = call i32 @llvm.zyt.ugetgroupid(i32 0)
  %base = mul nsw i32 %gid, 32
  %idx = add nsw i32 %base, %lid
  %k = and i32 %lid, 15
  %cp = getelementptr [16 x float], [16 x float] addrspace(3)* @coef, i32 0, i32 %k
  %c = load float, float addrspace(3)* %cp
  %ip = getelementptr float, float addrspace(1)* %in, i32 %idx
  %x = load float, float addrspace(1)* %ip
  %y = fmul float %x, %c
  %op = getelementptr float, float addrspace(1)* %out, i32 %idx
  store float %y, float addrspace(1)* %op
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
!1 = !{i32 32, i32 1, i32 1}
)";

using Buffer = std::array<float, 128>;

Buffer ramp(float Scale) {
  Buffer B{};
  for (unsigned I = 0; I < B.size(); ++I)
    B[I] = float(I) * Scale - 17.0f;
  return B;
}

// Runs Kernel over two groups of Group work-items with Args, before and
// after Transform, and gives both output buffers.
template <typename... A>
std::pair<Buffer, Buffer> runBoth(const char *IR,
                                  std::function<void(test::PassFixture &)> Transform,
                                  const char *Kernel, unsigned Group, A... Args) {
  LLVMContext Ctx;
  std::unique_ptr<Module> Before = jit::parseModule(Ctx, IR);
  test::PassFixture After(IR);
  if (!Before || !After.M)
    return {};
  Transform(After);
  EXPECT_TRUE(After.verifies());
  jit::JitModule B(*Before), A2(*After.M);
  EXPECT_TRUE(B.ok() && A2.ok());
  Buffer Out1{}, Out2{};
  float *P1 = Out1.data(), *P2 = Out2.data();
  B.runKernel(Kernel, jit::NDRange::linear(2 * Group, Group), jit::RunMode::WorkGroup, Args..., P1);
  A2.runKernel(Kernel, jit::NDRange::linear(2 * Group, Group), jit::RunMode::WorkGroup, Args...,
               P2);
  return {Out1, Out2};
}

TEST(WorkGroupCopiesHostRun, AsynchronousCopyFillsTheTileAsTheWorkItemsDid) {
  Buffer In = ramp(0.5f);
  float *InPtr = In.data();
  auto [Before, After] = runBoth(
      CooperativeCopy,
      [](test::PassFixture &T) {
        Function &F = *T.M->getFunction("reverse");
        EXPECT_FALSE(RewriteToAsyncCopyPass().run(F, T.FAM).areAllPreserved());
        EXPECT_TRUE(T.M->getFunction("llvm.zyt.asynccopy.p3f32.p1f32"));
      },
      "reverse", 64, InPtr);
  for (unsigned I = 0; I < 128; ++I) {
    EXPECT_EQ(After[I], Before[I]) << I;
    EXPECT_EQ(Before[I], In[(I / 64) * 64 + 63 - I % 64]) << I;
  }
}

TEST(WorkGroupCopiesHostRun, TaskFillsTheCoefficientsAsTheKernelDid) {
  Buffer Table = ramp(0.25f), In = ramp(1.5f);
  float *TablePtr = Table.data(), *InPtr = In.data();
  int32_t First = 3;
  auto [Before, After] = runBoth(
      CoefficientTable,
      [](test::PassFixture &T) {
        CallGraphInfo CallGraph(*T.M);
        // 32 work-items: only a forced run takes them.
        EXPECT_TRUE(CoeffOptPass::hoistCopies(*T.M->getFunction("scale"), CallGraph, true));
        EXPECT_TRUE(T.M->getFunction("__VEM_CoefficientUpdateTask_scale"));
      },
      "scale", 32, TablePtr, First, InPtr);
  for (unsigned I = 0; I < 64; ++I) {
    EXPECT_EQ(After[I], Before[I]) << I;
    EXPECT_EQ(Before[I], In[I] * Table[First + I % 16]) << I;
  }
}

} // namespace
