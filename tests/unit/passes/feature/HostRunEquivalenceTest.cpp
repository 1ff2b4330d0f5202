// The precision, tessellation-control and flag-test passes must not change
// what a program computes: each fixture runs on the host before and after
// its pass (the half conversions are identities there, the barrier does
// nothing) and gives the same results.
#include "Support/PassHostRun.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace pxc;
using pxc::test::PassHostRun;

namespace {

// Half values through vectors, a shuffle, a loop phi that splits, a call,
// a comparison, a select, widening and conversion to an integer.
const char *const HalfModule = R"(
target triple = "zyt64"
define half @__GetTrueHalf1(half %x) {
  ret half %x
}
define half @__GetFakeHalf1(half %x) {
  ret half %x
}
define <4 x half> @__GetTrueHalf4(<4 x half> %x) {
  ret <4 x half> %x
}
define <4 x half> @__GetFakeHalf4(<4 x half> %x) {
  ret <4 x half> %x
}
define spir_func half @scale(half %x, half %y) {
  %m = fmul half %x, %y
  ret half %m
}
define spir_kernel void @f(half %a, half %b, half addrspace(1)* %out,
                           float addrspace(1)* %wide, i32 addrspace(1)* %ints) {
entry:
  %v0 = insertelement <4 x half> undef, half %a, i32 0
  %v1 = insertelement <4 x half> %v0, half %b, i32 1
  %v2 = insertelement <4 x half> %v1, half 0xH3C00, i32 2
  %v3 = insertelement <4 x half> %v2, half %a, i32 3
  %sh = shufflevector <4 x half> %v3, <4 x half> undef, <4 x i32> <i32 3, i32 2, i32 1, i32 0>
  %sum4 = fadd <4 x half> %v3, %sh
  br label %loop
loop:
  %acc = phi half [ 0xH3C00, %entry ], [ %acc1, %loop ]
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %e = extractelement <4 x half> %sum4, i32 %i
  %s = call spir_func half @scale(half %e, half %b)
  %acc1 = fadd half %acc, %s
  %i1 = add i32 %i, 1
  %c = icmp ult i32 %i1, 4
  br i1 %c, label %loop, label %exit
exit:
  %big = fcmp ogt half %acc1, %a
  %sel = select i1 %big, half %acc1, half %b
  store half %sel, half addrspace(1)* %out
  %w = fpext half %acc to float
  store float %w, float addrspace(1)* %wide
  %t = fptosi half %acc1 to i32
  store i32 %t, i32 addrspace(1)* %ints
  ret void
}
!opencl.ocl.version = !{!0}
!0 = !{i32 2, i32 0}
)";

// Runs the kernel with and without the pass and compares its three outputs. Since the conversion
// helpers return their argument, the conversions the pass adds must not alter a single bit.
TEST(HalfSupportOnHost, ComputesTheSame) {
  PassHostRun Before(HalfModule, "", "CL");
  PassHostRun After(HalfModule, "half-support", "CL");
  ASSERT_TRUE(Before.ok());
  ASSERT_TRUE(After.ok());
  // Guards against a comparison of two unchanged programs: the fixture only defines this helper,
  // so a call to it must come from the pass.
  EXPECT_NE(After.J->preparedText().find("call half @__GetFakeHalf1(half %a)"), std::string::npos)
      << After.J->preparedText();
  // 0.5, 1.5, -2, 3.25, 0, -0.75 as half bits.
  const uint16_t Inputs[][2] = {
      {0x3800, 0x3e00}, {0xc000, 0x4280}, {0x0000, 0xba00}, {0x3e00, 0x3e00}};
  // For the first pair, 0.5 and 1.5, the summed vector is 1, 2.5, 2.5, 1. Scaled by 1.5 and added
  // to the starting 1.0, the accumulator goes 2.5, 6.25, 10, 11.5. The kernel stores 11.5 as the
  // half, 10 as the float, because %acc is the phi's value in the last round, and 11 as the
  // integer.
  for (const auto &In : Inputs) {
    // Halves are passed and returned as their 16-bit patterns. Each run starts from zeroed
    // outputs, so a store that got lost in one form differs from a stored nonzero value in the
    // other.
    auto Run = [&](PassHostRun &R) {
      uint16_t Out = 0;
      float Wide = 0;
      int32_t Int = 0;
      uint16_t *OutPtr = &Out;
      float *WidePtr = &Wide;
      int32_t *IntPtr = &Int;
      R.J->call<void>("f", In[0], In[1], OutPtr, WidePtr, IntPtr);
      // The float is compared by its bits, so even a changed sign of zero would count as a
      // difference.
      uint32_t WideBits = 0;
      std::memcpy(&WideBits, &Wide, sizeof(Wide));
      return std::array<uint32_t, 3>{Out, WideBits, static_cast<uint32_t>(Int)};
    };
    EXPECT_EQ(Run(After), Run(Before)) << std::hex << In[0] << " " << In[1];
  }
}

// A tessellation-control shader of three partitions: a stack variable and
// an i1 cross both barriers; no invocation reads another's outputs.
std::string tessModule(const char *PatchSize) {
  // PatchSize is pasted into the metadata as a string, so the caller passes decimal text.
  // run_original sets the invocation id and then calls main, which makes one call stand for one
  // invocation. For id 3 the square is 9 and the id is odd, so out[3] = 9 and flags[3] = int(9.5)
  // + 1 = 10; for id 2, out[2] = 1 and flags[2] = 4.
  return std::string(R"(
target triple = "zyt64"
@"VEM::InvocationId" = global i32 0
define void @"VEM::TessBarrier"() {
  ret void
}
define void @main(float* %out, i32* %flags) {
entry:
  %tmp = alloca float
  %id = load i32, i32* @"VEM::InvocationId"
  %f = sitofp i32 %id to float
  %sq = fmul float %f, %f
  store float %sq, float* %tmp
  %low = and i32 %id, 1
  %odd = icmp ne i32 %low, 0
  call void @"VEM::TessBarrier"()
  %v = load float, float* %tmp
  %r = select i1 %odd, float %v, float 1.0
  %p = getelementptr float, float* %out, i32 %id
  store float %r, float* %p
  %v2 = fadd float %v, 0.5
  store float %v2, float* %tmp
  call void @"VEM::TessBarrier"()
  %last = load float, float* %tmp
  %li = fptosi float %last to i32
  %bit = zext i1 %odd to i32
  %flag = add i32 %li, %bit
  %q = getelementptr i32, i32* %flags, i32 %id
  store i32 %flag, i32* %q
  ret void
}
define void @run_original(i32 %id, float* %out, i32* %flags) {
  store i32 %id, i32* @"VEM::InvocationId"
  call void @main(float* %out, i32* %flags)
  ret void
}
!SPV.API.talq = !{}
!SPV.EntryPoints = !{!0}
!SPV.API.output_patch_size = !{!1}
!0 = !{void (float*, i32*)* @main}
!1 = !{!")") +
         PatchSize + "\"}\n";
}

TEST(TessControlLoopsOnHost, OneRunDoesTheWorkOfEveryInvocation) {
  // One invocation is the edge case in which each loop has a single round; 3 and 4 cover an odd
  // and an even patch size.
  for (unsigned N : {1u, 3u, 4u}) {
    std::string Text = tessModule(std::to_string(N).c_str());
    PassHostRun Before(Text, "", "VK");
    PassHostRun After(Text, "tess-control-loop", "VK");
    ASSERT_TRUE(Before.ok());
    ASSERT_TRUE(After.ok());
    // Both sides start from zeros and hold one slot per invocation, so a slot that is skipped
    // differs wherever the expected value is not zero.
    std::vector<float> ExpectedOut(N), Out(N);
    std::vector<int32_t> ExpectedFlags(N), Flags(N);
    // Without the pass each invocation needs its own call. Running them one after the other
    // through the empty barrier is valid only because no invocation reads another's output.
    for (int32_t Id = 0; Id < static_cast<int32_t>(N); ++Id) {
      float *OutPtr = ExpectedOut.data();
      int32_t *FlagPtr = ExpectedFlags.data();
      Before.J->call<void>("run_original", Id, OutPtr, FlagPtr);
    }
    float *OutPtr = Out.data();
    int32_t *FlagPtr = Flags.data();
    // The lowered main is called once and no id is set beforehand: the loops made by the pass must
    // supply the ids from 0 to N - 1 themselves.
    After.J->call<void>("main", OutPtr, FlagPtr);
    EXPECT_EQ(Out, ExpectedOut) << "N = " << N;
    EXPECT_EQ(Flags, ExpectedFlags) << "N = " << N;
  }
}

// A loop's running sum depends on the invocation and is used on both
// sides of the barrier: the loop and the store before the barrier stay in
// the first partition, and the second reads the sum from its slot.
TEST(TessControlLoopsOnHost, LoopCarriedValueCrossesTheBarrier) {
  // The sum is 1 + n * id, stored as it is before the barrier and doubled after it. Its loop ends
  // in a branch ahead of the barrier, so the partition to be repeated consists of several blocks
  // with an inner loop. The id is loaded again after the barrier and must then be that of the
  // second partition's round.
  const char *Text = R"(
target triple = "zyt64"
@"VEM::InvocationId" = global i32 0
define void @"VEM::TessBarrier"() {
  ret void
}
define void @main(i32 %n, float* %before, float* %after) {
entry:
  %id = load i32, i32* @"VEM::InvocationId"
  %x = sitofp i32 %id to float
  br label %loop
loop:
  %k = phi i32 [ 0, %entry ], [ %k1, %body ]
  %sum = phi float [ 1.0, %entry ], [ %sum1, %body ]
  %more = icmp slt i32 %k, %n
  br i1 %more, label %body, label %exit
body:
  %sum1 = fadd float %sum, %x
  %k1 = add i32 %k, 1
  br label %loop
exit:
  %p = getelementptr float, float* %before, i32 %id
  store float %sum, float* %p
  call void @"VEM::TessBarrier"()
  %id2 = load i32, i32* @"VEM::InvocationId"
  %twice = fmul float %sum, 2.0
  %q = getelementptr float, float* %after, i32 %id2
  store float %twice, float* %q
  ret void
}
define void @run_original(i32 %id, i32 %n, float* %before, float* %after) {
  store i32 %id, i32* @"VEM::InvocationId"
  call void @main(i32 %n, float* %before, float* %after)
  ret void
}
!SPV.API.talq = !{}
!SPV.EntryPoints = !{!0}
!SPV.API.output_patch_size = !{!1}
!0 = !{void (i32, float*, float*)* @main}
!1 = !{!"3"}
)";
  PassHostRun Before(Text, "", "VK");
  PassHostRun After(Text, "tess-control-loop", "VK");
  ASSERT_TRUE(Before.ok());
  ASSERT_TRUE(After.ok());
  // With n = 0 the loop body never runs and the sum stays at its start value, so the slots are 1
  // before and 2 after. With n = 3 the three invocations give 1, 4, 7 before the barrier and 2, 8,
  // 14 after it.
  for (int32_t N : {0, 3}) {
    std::array<float, 3> ExpectedBefore{}, ExpectedAfter{}, GotBefore{}, GotAfter{};
    for (int32_t Id = 0; Id < 3; ++Id) {
      float *B = ExpectedBefore.data(), *A = ExpectedAfter.data();
      Before.J->call<void>("run_original", Id, N, B, A);
    }
    float *B = GotBefore.data(), *A = GotAfter.data();
    After.J->call<void>("main", N, B, A);
    EXPECT_EQ(GotBefore, ExpectedBefore) << "n = " << N;
    EXPECT_EQ(GotAfter, ExpectedAfter) << "n = " << N;
  }
}

// After the barrier each invocation reads what the next one wrote before
// it, which only the loops (or real invocations) can give.
TEST(TessControlLoopsOnHost, InvocationsReadEachOthersOutputsAfterTheBarrier) {
  // There is no run without the pass to compare with: separate calls through an empty barrier
  // would read a neighbour's slot before that neighbour had written it. The expected values are
  // therefore written out.
  PassHostRun After(R"(
target triple = "zyt64"
@"VEM::InvocationId" = global i32 0
define void @"VEM::TessBarrier"() {
  ret void
}
define void @main(i32* %out, i32* %seen) {
entry:
  %id = load i32, i32* @"VEM::InvocationId"
  %ten = mul i32 %id, 10
  %p = getelementptr i32, i32* %out, i32 %id
  store i32 %ten, i32* %p
  call void @"VEM::TessBarrier"()
  %next = add i32 %id, 1
  %wrap = urem i32 %next, 3
  %np = getelementptr i32, i32* %out, i32 %wrap
  %other = load i32, i32* %np
  %mix = add i32 %other, %id
  %s = getelementptr i32, i32* %seen, i32 %id
  store i32 %mix, i32* %s
  ret void
}
!SPV.API.talq = !{}
!SPV.EntryPoints = !{!0}
!SPV.API.output_patch_size = !{!1}
!0 = !{void (i32*, i32*)* @main}
!1 = !{!"3"}
)",
                    "tess-control-loop", "VK");
  ASSERT_TRUE(After.ok());
  std::array<int32_t, 3> Out{}, Seen{};
  int32_t *OutPtr = Out.data();
  int32_t *SeenPtr = Seen.data();
  After.J->call<void>("main", OutPtr, SeenPtr);
  // Each invocation stores ten times its id.
  EXPECT_EQ(Out, (std::array<int32_t, 3>{0, 10, 20}));
  // Each value is the next invocation's output plus the own id: 10 + 0, 20 + 1, and 0 + 2 where
  // the last one wraps round to the first. A single loop over the whole body would give 0, 1, 2
  // instead, because the neighbours' slots would still be zero when they are read.
  EXPECT_EQ(Seen, (std::array<int32_t, 3>{10, 21, 2}));
}

// A chain of three flag tests; every path through it returns its own code.
const char *const FlagChainModule = R"(
target triple = "zyt64"
define i32 @chain(i1 %c, i1 %x1, i1 %x2, i1 %x3, i32 %v) {
entry:
  br i1 %c, label %b1, label %sides
sides:
  switch i32 %v, label %side1 [ i32 1, label %side2
                                i32 2, label %side3 ]
side1:
  br label %b1
side2:
  br label %b2
side3:
  br label %b3
b1:
  %f1 = phi i1 [ false, %entry ], [ %x1, %side1 ]
  br i1 %f1, label %t1, label %b2
b2:
  %f2 = phi i1 [ false, %b1 ], [ %x2, %side2 ]
  br i1 %f2, label %t2, label %b3
b3:
  %f3 = phi i1 [ false, %b2 ], [ %x3, %side3 ]
  br i1 %f3, label %t3, label %done
t1:
  ret i32 1
t2:
  ret i32 2
t3:
  ret i32 3
done:
  %r = phi i32 [ %v, %b3 ]
  %r4 = add i32 %r, 4
  ret i32 %r4
}
!SPV.API.talq = !{}
)";

TEST(RepeatedIfRewriteOnHost, EveryPathReturnsTheSame) {
  PassHostRun Before(FlagChainModule, "", "VK");
  // The pass works on functions, so the module pipeline has to wrap it in function(...).
  PassHostRun After(FlagChainModule, "function(repeated-if-rewrite)", "VK");
  ASSERT_TRUE(Before.ok());
  ASSERT_TRUE(After.ok());
  // The fixture has three i1 phis and its other phi is an i32, so this text disappears only if all
  // three flag tests were rewritten. Without this check an idle pass would succeed too.
  EXPECT_EQ(After.J->preparedText().find("phi i1"), std::string::npos) << After.J->preparedText();
  // Tries all 16 settings of the four flags with each way into the chain: v = 1 enters at the
  // second test, v = 2 at the third, and 0 and 3 take the switch's default to the first.
  for (unsigned Bits = 0; Bits < 16; ++Bits)
    for (int32_t V = 0; V < 4; ++V) {
      // Bit 0 is the direct entry, on which all flags are false and the result is v + 4. Bits = 8
      // with v = 2 goes through side3 to the third test with its flag set and returns 3. The v + 4
      // results lie in 4 to 7 and cannot be confused with the codes 1 to 3.
      bool C = Bits & 1, X1 = Bits & 2, X2 = Bits & 4, X3 = Bits & 8;
      EXPECT_EQ(After.J->call<int32_t>("chain", C, X1, X2, X3, V),
                Before.J->call<int32_t>("chain", C, X1, X2, X3, V))
          << "bits " << Bits << ", v " << V;
    }
}

} // namespace
