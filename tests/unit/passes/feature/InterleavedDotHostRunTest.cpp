// The interleaved dot products that replace fma chains compute, within a
// rounding tolerance (the dot product rounds once, the chain at every
// step), what the chains computed: eight pairs, and twenty split into
// sixteen and four.
#include "passes/feature/ReplaceMatmulByBuiltinPass.h"

#include "JitHarness.h"
#include "Support/Passes.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <array>
#include <cmath>
#include <string>

using namespace llvm;
using namespace pxc;

namespace {

// x0 + sum a[k]·B[2k] and x1 + sum a[k]·B[2k + 1] as two fma chains, the
// shared values read from a private copy of %a, B a local array filled
// from %b.
std::string chainModule(unsigned Pairs) {
  // Array sizes are part of the IR types, so the counts are pasted in as text: Pairs values for
  // the private copy and twice as many for the local array, which interleaves the factors of the
  // two chains.
  std::string N = std::to_string(Pairs), N2 = std::to_string(2 * Pairs);
  std::string IR = R"(target triple = "zyt64"
@B = internal addrspace(3) global [)" +
                   N2 + R"( x float] undef
declare float @llvm.fma.f32(float, float, float)
define spir_func float @_Z3fmafff(float %a, float %b, float %c) {
  %r = call float @llvm.fma.f32(float %a, float %b, float %c)
  ret float %r
}
define spir_func void @chains(float* %a, float* %b, float* %out) {
entry:
  %priv = alloca [)" +
                   N + R"( x float]
  br label %fill
fill:
  %i = phi i32 [ 0, %entry ], [ %i1, %fill ]
  %ai = getelementptr float, float* %a, i32 %i
  %av = load float, float* %ai
  %pi = getelementptr [)" +
                   N + " x float], [" + N + R"( x float]* %priv, i32 0, i32 %i
  store float %av, float* %pi
  %i1 = add i32 %i, 1
  %more = icmp ult i32 %i1, )" +
                   N + R"(
  br i1 %more, label %fill, label %fillb
fillb:
  %j = phi i32 [ 0, %fill ], [ %j1, %fillb ]
  %bj = getelementptr float, float* %b, i32 %j
  %bv = load float, float* %bj
  %lj = getelementptr [)" +
                   N2 + " x float], [" + N2 + " x float] addrspace(3)* @B, i32 0, i32 %j\n" +
                   R"(  store float %bv, float addrspace(3)* %lj
  %j1 = add i32 %j, 1
  %moreb = icmp ult i32 %j1, )" +
                   N2 + R"(
  br i1 %moreb, label %fillb, label %body
body:
)";
  // C and F name the latest value of each chain. They start as the constants x0 and x1, so the
  // first fma of each chain takes a literal as its addend.
  std::string C = "0.5", F = "-0.25";
  // Each round loads one shared a[k] and the neighbours B[2k] and B[2k + 1]. For k = 3 it emits
  // %c3 = fma(%a3, B[6], %c2) and %f3 = fma(%a3, B[7], %f2).
  for (unsigned K = 0; K < Pairs; ++K) {
    std::string k = std::to_string(K);
    IR += "  %ap" + k + " = getelementptr [" + N + " x float], [" + N +
          " x float]* %priv, i32 0, i32 " + k + "\n";
    IR += "  %a" + k + " = load float, float* %ap" + k + "\n";
    IR += "  %cp" + k + " = getelementptr [" + N2 + " x float], [" + N2 +
          " x float] addrspace(3)* @B, i32 0, i32 " + std::to_string(2 * K) + "\n";
    IR += "  %cb" + k + " = load float, float addrspace(3)* %cp" + k + "\n";
    IR += "  %fp" + k + " = getelementptr [" + N2 + " x float], [" + N2 +
          " x float] addrspace(3)* @B, i32 0, i32 " + std::to_string(2 * K + 1) + "\n";
    IR += "  %fb" + k + " = load float, float addrspace(3)* %fp" + k + "\n";
    IR += "  %c" + k + " = call spir_func float @_Z3fmafff(float %a" + k + ", float %cb" + k +
          ", float " + C + ")\n";
    IR += "  %f" + k + " = call spir_func float @_Z3fmafff(float %a" + k + ", float %fb" + k +
          ", float " + F + ")\n";
    // The results just made become the addends of the next round. This keeps each chain unbroken,
    // and after the loop C and F name the sums to be stored.
    C = "%c" + k;
    F = "%f" + k;
  }
  IR += "  store float " + C + ", float* %out\n";
  IR += "  %out1 = getelementptr float, float* %out, i32 1\n";
  IR += "  store float " + F + ", float* %out1\n  ret void\n}\n";
  IR += "!opencl.ocl.version = !{!0}\n!0 = !{i32 2, i32 0}\n";
  return IR;
}

// Counts uses of the dot product functions, matched by prefix because there can be one for each
// width. A direct call is one use, so the total is the number of calls.
unsigned countDotCalls(Module &M) {
  unsigned Count = 0;
  for (Function &F : M)
    if (F.getName().startswith("__builtin_VEM_interleavedDotF"))
      Count += F.getNumUses();
  return Count;
}

// Parses the same text twice, runs the pass on one copy only, and compares both on the host. The
// ASSERT macros return from this helper alone, which is enough here because the tests do nothing
// after calling it.
void checkSameResults(unsigned Pairs, unsigned ExpectedCalls) {
  LLVMContext Ctx;
  std::string IR = chainModule(Pairs);
  std::unique_ptr<Module> Before = jit::parseModule(Ctx, IR);
  test::PassFixture After(IR);
  ASSERT_TRUE(Before && After.M);
  After.runOnModule(ReplaceMatmulByBuiltinPass());
  ASSERT_TRUE(After.verifies());
  // Checked before running: if the pass had matched nothing, the two modules would be equal and
  // the numeric comparison would pass without testing the dot products.
  EXPECT_EQ(countDotCalls(*After.M), ExpectedCalls);
  jit::JitModule B(*Before), A(*After.M);
  ASSERT_TRUE(B.ok() && A.ok());
  for (unsigned Seed = 1; Seed <= 4; ++Seed) {
    // Forty elements are what %b needs at twenty pairs. Smaller cases read just the front of the
    // arrays: with eight pairs, 8 values of %a and 16 of %b.
    std::array<float, 40> AIn{}, BIn{};
    for (unsigned I = 0; I < 40; ++I) {
      // The inputs are fixed by the seed, so a failure can be repeated. They vary in sign and stay
      // within 3 and 2 in magnitude, so the sums see some cancellation but remain small.
      AIn[I] = std::sin(float(Seed * 37 + I)) * 3.0f;
      BIn[I] = std::cos(float(Seed * 11 + 3 * I)) * 2.0f;
    }
    float OutA[2] = {0, 0}, OutB[2] = {0, 0};
    float *APtr = AIn.data(), *BPtr = BIn.data(), *OA = OutA, *OB = OutB;
    B.call<void>("chains", APtr, BPtr, OB);
    A.call<void>("chains", APtr, BPtr, OA);
    // The tolerance grows with the expected value but never falls below 1e-4: a result of 9 may be
    // off by 1e-3, while one near zero, where a purely relative bound would vanish, still has
    // 1e-4.
    for (unsigned L = 0; L < 2; ++L)
      EXPECT_NEAR(OutA[L], OutB[L], 1e-4f * (1.0f + std::fabs(OutB[L])))
          << Pairs << " pairs, lane " << L << ", seed " << Seed;
  }
}

TEST(InterleavedDotHostRun, EightPairs) { checkSameResults(8, 1); }
// No single call takes twenty pairs here, so the chain is covered by calls of sixteen and four,
// and the first one's sum must be carried into the second.
TEST(InterleavedDotHostRun, TwentyPairsInTwoCalls) { checkSameResults(20, 2); }

} // namespace
