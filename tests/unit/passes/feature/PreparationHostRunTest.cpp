// The OpenCL preparation passes reshape kernels without changing what they
// compute: each fixture runs on the host before and after its pass and
// gives the same results.
#include "JitHarness.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// Holds one parsed module and its host-runnable form after the given passes. Member order matters:
// destruction runs backwards, so J goes before the module it was built from, and the module before
// its context.
struct PreparedRun {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<jit::JitModule> J;

  // A parse failure leaves J null, which ok() reports as false; the constructor itself raises no
  // test failure.
  PreparedRun(const char *Text, const char *Passes) {
    M = jit::parseModule(Ctx, Text);
    if (!M)
      return;
    jit::JitOptions Options;
    Options.runBuiltinsWriter = false;
    Options.pipeline = Passes;
    J = std::make_unique<jit::JitModule>(*M, Options);
  }
  bool ok() const { return J && J->ok(); }
  // Call this only after ok() has returned true, since it uses J without a check.
  bool contains(const char *Text) const {
    return J->preparedText().find(Text) != std::string::npos;
  }
};

// A float3 slot written and read as float4 (a widened float3, then a
// float4 of which only three lanes survive), a by-value struct that the
// kernel changes in its copy, two kernels sharing a helper chain, and a
// loop that builds vectors of varying and invariant lanes.
const char *const PreparationModule = R"(
target triple = "zyt64"
%struct.Pair = type { i32, float }

define spir_func <4 x float> @float3_slot(<3 x float> %x, <4 x float> %y) {
  %v = alloca <3 x float>, align 16
  %c = bitcast <3 x float>* %v to <4 x float>*
  %wide = shufflevector <3 x float> %x, <3 x float> undef, <4 x i32> <i32 0, i32 1, i32 2, i32 undef>
  store <4 x float> %wide, <4 x float>* %c, align 16
  %a = load <4 x float>, <4 x float>* %c, align 16
  store <4 x float> %y, <4 x float>* %c, align 16
  %b = load <4 x float>, <4 x float>* %c, align 16
  %a3 = shufflevector <4 x float> %a, <4 x float> undef, <4 x i32> <i32 0, i32 1, i32 2, i32 4>
  %b3 = shufflevector <4 x float> %b, <4 x float> zeroinitializer, <4 x i32> <i32 0, i32 1, i32 2, i32 4>
  %s = fadd <4 x float> %a3, %b3
  ret <4 x float> %s
}

define spir_kernel void @byval_kernel(%struct.Pair* byval(%struct.Pair) %p, i32 %k, i32 addrspace(1)* %out) {
entry:
  %pi = getelementptr %struct.Pair, %struct.Pair* %p, i32 0, i32 0
  %pf = getelementptr %struct.Pair, %struct.Pair* %p, i32 0, i32 1
  %i = load i32, i32* %pi
  %i2 = add i32 %i, %k
  store i32 %i2, i32* %pi
  %again = load i32, i32* %pi
  %f = load float, float* %pf
  %fi = fptosi float %f to i32
  %r = mul i32 %again, %fi
  store i32 %r, i32 addrspace(1)* %out
  ret void
}

define spir_func i32 @leaf(i32 %x) {
  %r = mul i32 %x, 7
  ret i32 %r
}
define spir_func i32 @helper(i32 %x) {
  %a = call spir_func i32 @leaf(i32 %x)
  %b = add i32 %a, 3
  ret i32 %b
}
define spir_kernel void @first(i32 %x, i32 addrspace(1)* %out) {
  %r = call spir_func i32 @helper(i32 %x)
  store i32 %r, i32 addrspace(1)* %out
  ret void
}
define spir_kernel void @second(i32 %x, i32 addrspace(1)* %out) {
  %r = call spir_func i32 @helper(i32 %x)
  %l = call spir_func i32 @leaf(i32 %r)
  store i32 %l, i32 addrspace(1)* %out
  ret void
}

define spir_func <4 x i32> @lanes(i32 %n, i32 %inv) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %acc = phi <4 x i32> [ zeroinitializer, %entry ], [ %acc1, %loop ]
  %var = mul i32 %i, 5
  %a = insertelement <4 x i32> undef, i32 %var, i32 0
  %b = insertelement <4 x i32> %a, i32 %inv, i32 1
  %c = insertelement <4 x i32> %b, i32 %i, i32 2
  %d = insertelement <4 x i32> %c, i32 %inv, i32 3
  %acc1 = add <4 x i32> %acc, %d
  %i1 = add i32 %i, 1
  %cc = icmp slt i32 %i1, %n
  br i1 %cc, label %loop, label %exit
exit:
  ret <4 x i32> %acc1
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

// Must match %struct.Pair field for field, because the kernel reads host memory through that
// layout: the integer at offset 0 and the float at offset 4.
struct Pair {
  int32_t I;
  float F;
};

struct PassCase {
  const char *Passes;
  // A line of the prepared text that shows the pass did its work.
  const char *Evidence;
};

// One reference run serves all the cases, while a new module is prepared for each pass. Every case
// runs every fixture, so a pass is also checked on functions it was not aimed at.
TEST(PreparationOnHost, ComputesTheSame) {
  // None of the evidence strings occurs in PreparationModule as written; otherwise a pass that did
  // nothing would satisfy the check. For the last case, the source inserts %inv into %a, so
  // finding it inserted into undef shows that the order changed.
  const PassCase Cases[] = {
      {"function(remove-pointer-casts)", "load <3 x float>, <3 x float>* %v"},
      {"function(replace-byval-args)", "%ByValArgAlloca = alloca %struct.Pair"},
      {"unique-function-calls", "call spir_func i32 @helpersecond("},
      {"function(loop(loop-reorder-insert-elements))",
       "insertelement <4 x i32> undef, i32 %inv, i32 1"},
  };
  PreparedRun Before(PreparationModule, "");
  ASSERT_TRUE(Before.ok());
  for (const PassCase &C : Cases) {
    // The messages below name only the input, so the trace is what tells which pass a failure
    // belongs to.
    SCOPED_TRACE(C.Passes);
    PreparedRun After(PreparationModule, C.Passes);
    ASSERT_TRUE(After.ok());
    // Equal results alone would also come from a pass that left the module unchanged.
    EXPECT_TRUE(After.contains(C.Evidence)) << After.J->preparedText();

    for (float X : {0.5f, -3.0f, 1e6f}) {
      // For X = 0.5 the inputs are {0.5, 1.5, 1} and {-0.5, 1, 0.25, 9}, so the first three lanes
      // sum to 0, 2.5 and 1.25. The 9 is replaced by the shuffle and must not reach the result.
      const std::array<float, 3> Narrow = {X, X + 1, X * 2};
      const std::array<float, 4> Wide = {X - 1, 2 * X, 0.25f, 9.0f};
      auto Slot = [&](PreparedRun &R) {
        return R.J->call<std::array<float, 4>>("float3_slot", Narrow, Wide);
      };
      EXPECT_EQ(Slot(After), Slot(Before)) << X;
    }
    for (int32_t K : {0, 5, -9}) {
      auto ByVal = [&](PreparedRun &R) {
        // The kernel stores into its argument, so P is built anew for each run; otherwise the
        // second run could start from changed values. With K = 5 the field goes from 15 to 20, 2.5
        // converts to 2, and the result is 40.
        Pair P{K * 3, 2.5f};
        Pair *PPtr = &P;
        int32_t Out = 0;
        int32_t *OutPtr = &Out;
        R.J->call<void>("byval_kernel", PPtr, K, OutPtr);
        return Out;
      };
      EXPECT_EQ(ByVal(After), ByVal(Before)) << K;
      // Both kernels go through helper, so giving one of them its own copy must not disturb the
      // other. For K = 5, helper gives 5 * 7 + 3 = 38; first stores 38 and second stores 38 * 7 =
      // 266.
      auto Shared = [&](PreparedRun &R, const char *Kernel) {
        int32_t Out = 0;
        int32_t *OutPtr = &Out;
        R.J->call<void>(Kernel, K, OutPtr);
        return Out;
      };
      EXPECT_EQ(Shared(After, "first"), Shared(Before, "first")) << K;
      EXPECT_EQ(Shared(After, "second"), Shared(Before, "second")) << K;
      // Four iterations add up i = 0 to 3: lane 0 is 5 * 6 = 30, lane 2 is 6, and lanes 1 and 3
      // are 4 * K. With K = 5 that is {30, 20, 6, 20}, so lanes put back in the wrong place are
      // noticed.
      auto Lanes = [&](PreparedRun &R) { return R.J->call<std::array<int32_t, 4>>("lanes", 4, K); };
      EXPECT_EQ(Lanes(After), Lanes(Before)) << K;
    }
  }
}

} // namespace
