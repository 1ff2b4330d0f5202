// Lanes chosen at run time and constant-mask shuffles, lowered through
// memory and vector shuffles, must compute what they computed before: each
// fixture runs on the host before and after lower-dynamic-indices. Lanes
// past the end have no defined result; there the lowered code must only
// keep every other result and the memory around it.
#include "JitHarness.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// Every fixture: void @name(float addrspace(1)* %out, i32 %i, i32 %j);
// out[0..3] receive the lane results, out[4..7] values beside them.
const char *const LaneFixtures = R"(
target triple = "zyt64"

define void @reads(float addrspace(1)* %out, i32 %i, i32 %j) {
  %v0 = insertelement <4 x float> undef, float 1.5, i32 0
  %v1 = insertelement <4 x float> %v0, float 2.5, i32 1
  %v2 = insertelement <4 x float> %v1, float 3.5, i32 2
  %v = insertelement <4 x float> %v2, float 4.5, i32 3
  %a = extractelement <4 x float> %v, i32 %i
  %b = extractelement <4 x float> <float 10.0, float 20.0, float 30.0, float 40.0>, i32 %i
  %t = insertelement <3 x i32> <i32 5, i32 6, i32 7>, i32 %j, i32 1
  %c = extractelement <3 x i32> %t, i32 %i
  %cf = sitofp i32 %c to float
  %z = extractelement <4 x float> zeroinitializer, i32 %i
  store float %a, float addrspace(1)* %out, align 4
  %o1 = getelementptr float, float addrspace(1)* %out, i32 1
  store float %b, float addrspace(1)* %o1, align 4
  %o2 = getelementptr float, float addrspace(1)* %out, i32 2
  store float %cf, float addrspace(1)* %o2, align 4
  %o3 = getelementptr float, float addrspace(1)* %out, i32 3
  store float %z, float addrspace(1)* %o3, align 4
  %o4 = getelementptr float, float addrspace(1)* %out, i32 4
  %keep = extractelement <4 x float> %v, i32 2
  store float %keep, float addrspace(1)* %o4, align 4
  ret void
}

define void @writes(float addrspace(1)* %out, i32 %i, i32 %j) {
  %v0 = insertelement <4 x float> undef, float 1.5, i32 0
  %v1 = insertelement <4 x float> %v0, float 2.5, i32 1
  %v2 = insertelement <4 x float> %v1, float 3.5, i32 2
  %v = insertelement <4 x float> %v2, float 4.5, i32 3
  %before = extractelement <4 x float> %v, i32 %j
  %w = insertelement <4 x float> %v, float 9.0, i32 %i
  %after = extractelement <4 x float> %v, i32 %j
  %new = extractelement <4 x float> %w, i32 %j
  %o = bitcast float addrspace(1)* %out to <4 x float> addrspace(1)*
  store <4 x float> %w, <4 x float> addrspace(1)* %o, align 4
  %o4 = getelementptr float, float addrspace(1)* %out, i32 4
  store float %before, float addrspace(1)* %o4, align 4
  %o5 = getelementptr float, float addrspace(1)* %out, i32 5
  store float %after, float addrspace(1)* %o5, align 4
  %o6 = getelementptr float, float addrspace(1)* %out, i32 6
  store float %new, float addrspace(1)* %o6, align 4
  ret void
}

define void @shuffles(float addrspace(1)* %out, i32 %i, i32 %j) {
  %x = insertelement <4 x float> <float 1.0, float 2.0, float 3.0, float 4.0>, float 0.5, i32 0
  %y = insertelement <4 x float> <float 5.0, float 6.0, float 7.0, float 8.0>, float 0.25, i32 3
  %a = call <4 x float> @_Z7shuffleDv4_fDv4_j(<4 x float> %x, <4 x i32> <i32 7, i32 0, i32 13, i32 2>)
  %b = call <4 x float> @_Z8shuffle2Dv4_fS_Dv4_j(<4 x float> %x, <4 x float> %y, <4 x i32> <i32 7, i32 8, i32 13, i32 -6>)
  %c = call <4 x float> @_Z7shuffleDv4_fDv4_j(<4 x float> %x, <4 x i32> zeroinitializer)
  %s = fadd <4 x float> %a, %b
  %t = fmul <4 x float> %s, %c
  %o = bitcast float addrspace(1)* %out to <4 x float> addrspace(1)*
  store <4 x float> %t, <4 x float> addrspace(1)* %o, align 4
  %o4 = getelementptr float, float addrspace(1)* %out, i32 4
  %ob = bitcast float addrspace(1)* %o4 to <4 x float> addrspace(1)*
  store <4 x float> %b, <4 x float> addrspace(1)* %ob, align 4
  ret void
}

declare <4 x float> @_Z7shuffleDv4_fDv4_j(<4 x float>, <4 x i32>)
declare <4 x float> @_Z8shuffle2Dv4_fS_Dv4_j(<4 x float>, <4 x float>, <4 x i32>)
)";

using LaneResults = std::array<float, 8>;

// Holds the two compiled forms of the fixtures, shared by the tests of the suite. Before is
// compiled without the pass and After with it, and run() calls a fixture in either one with the
// same arguments.
class DynamicIndexEquivalence : public testing::Test {
protected:
  // Compiles each form once for the whole suite. Lowered is copied from Plain after the builtins
  // writer is switched off, so the pipeline is the only option in which the two differ and a
  // difference in results points to the pass.
  static void SetUpTestSuite() {
    jit::JitOptions Plain;
    Plain.runBuiltinsWriter = false;
    jit::JitOptions Lowered = Plain;
    Lowered.pipeline = "lower-dynamic-indices";
    Before.compileText(LaneFixtures, Plain);
    After.compileText(LaneFixtures, Lowered);
  }
  // The modules are static members, so without this they would be kept until the program's static
  // destructors run.
  static void TearDownTestSuite() {
    Before.reset();
    After.reset();
  }
  static LaneResults run(jit::SuiteModule &S, const char *Fn, int32_t I, int32_t J) {
    LaneResults O;
    // Slots a fixture does not write keep -1, so they compare equal between the two runs, and a
    // stray store into them shows up. For example, reads stores out[0..4] and leaves out[5..7]
    // alone.
    O.fill(-1.0f);
    S.jit().call<void>(Fn, O.data(), I, J);
    return O;
  }
  static jit::SuiteModule Before;
  static jit::SuiteModule After;
};

jit::SuiteModule DynamicIndexEquivalence::Before;
jit::SuiteModule DynamicIndexEquivalence::After;

// Compares the representation instead of the value: 0.0 and -0.0 count as different, and a NaN
// matches an identical NaN, which == would reject.
bool sameBits(float A, float B) { return std::memcmp(&A, &B, sizeof A) == 0; }

// Both indices stop at 2 because reads also indexes a vector of three lanes with %i, where lane 3
// would already be past the end. With i = 1 and j = 2, reads gives 2.5, 20, 2 (the inserted %j), 0
// and the fixed 3.5.
TEST_F(DynamicIndexEquivalence, LanesInRange) {
  ASSERT_TRUE(Before.ok());
  ASSERT_TRUE(After.ok());
  for (const char *Fn : {"reads", "writes"})
    for (int32_t I = 0; I < 3; ++I)
      for (int32_t J = 0; J < 3; ++J) {
        LaneResults Expected = run(Before, Fn, I, J), Got = run(After, Fn, I, J);
        for (unsigned K = 0; K < 8; ++K)
          EXPECT_TRUE(sameBits(Got[K], Expected[K]))
              << Fn << " i = " << I << " j = " << J << " out[" << K << "]";
      }
}

// Past the end the lanes read or write nothing beside their vector: the
// results that do not depend on the lane stay.
TEST_F(DynamicIndexEquivalence, LanesOutOfRange) {
  // Only the lowered form is run here. Without the pass an index past the end yields poison, so
  // there is no reference result to compare with and the expected values are spelled out.
  ASSERT_TRUE(After.ok());
  // Covers the first index past four lanes, two larger ones, and -1, which is the largest value
  // when the index is taken as unsigned.
  for (int32_t I : {4, 7, 100, -1}) {
    LaneResults R = run(After, "reads", I, 1);
    // out[4] comes from the constant lane 2 of the vector, so it must be 3.5 whatever %i is.
    EXPECT_EQ(R[4], 3.5f) << "i = " << I;
    LaneResults W = run(After, "writes", I, 1);
    // With j = 1, out[4] and out[5] read lane 1 of the vector the insert started from, once before
    // and once after it. Both must be 2.5, because an insertelement makes a new vector and leaves
    // its operand as it was.
    EXPECT_EQ(W[4], 2.5f) << "i = " << I;
    EXPECT_EQ(W[5], 2.5f) << "i = " << I;
    // Each stored lane may hold its old value, 1.5 + K, or the inserted 9.0, since the insert's
    // target is undefined; any other value would mean that foreign memory was read. out[6] is not
    // checked because it reads the vector after that insert.
    for (unsigned K = 0; K < 4; ++K)
      EXPECT_TRUE(W[K] == 9.0f || W[K] == 1.5f + float(K)) << "i = " << I << " lane " << K;
  }
}

TEST_F(DynamicIndexEquivalence, ShufflesWrapTheirLanes) {
  ASSERT_TRUE(Before.ok());
  ASSERT_TRUE(After.ok());
  // shuffles ignores both indices, so a single call covers it. For the one-vector shuffle, lanes
  // wrap modulo 4: 7, 0, 13, 2 pick x[3], x[0], x[1], x[2], which are 4, 0.5, 2, 3. Adding %b and
  // multiplying by x[0] = 0.5 gives out[0..3] = 2.125, 0.5, 4, 3.
  LaneResults Expected = run(Before, "shuffles", 0, 0), Got = run(After, "shuffles", 0, 0);
  for (unsigned K = 0; K < 8; ++K)
    EXPECT_TRUE(sameBits(Got[K], Expected[K])) << "out[" << K << "]";
  // shuffle2 lanes 7, 8, 13, -6 wrap to y[3], x[0], y[1], x[2].
  EXPECT_EQ(Got[4], 0.25f);
  // out[4..7] store %b by itself. The masks wrap modulo 8, with 0 to 3 naming lanes of x and 4 to
  // 7 lanes of y, so 8 becomes 0 and picks the 0.5 that was inserted into x.
  EXPECT_EQ(Got[5], 0.5f);
  EXPECT_EQ(Got[6], 6.0f);
  EXPECT_EQ(Got[7], 3.0f);
  // Equal results alone would also be seen if the library calls had been left in place. The
  // fixtures contain no shufflevector, so finding one shows that the pass did rewrite them.
  EXPECT_NE(After.jit().preparedText().find("shufflevector"), std::string::npos);
}

} // namespace
