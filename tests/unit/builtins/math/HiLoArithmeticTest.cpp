// The hi/lo pair arithmetic, run on the host as bodies of its own: the
// emitted order of the products, exact sums and products against MPFR,
// the rescaling bounds and the exponent-field scaling.
#include "JitHarness.h"
#include "MathBench.h"
#include "builtins/ToolkitFixture.h"

#include "builtins/math/HiLoArithmetic.h"

#include "llvm/ADT/bit.h"
#include "llvm/IR/InstIterator.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>

using namespace llvm;
using namespace pxc;
using namespace pxc::jit;
using namespace pxc::test;

namespace {

// Writes small functions out of the hi/lo emitters, compiles them for the host once for the whole
// suite, and checks both their IR and their results. The declarations here fix the signatures; the
// suite set-up gives each one a body in the fixture's module, and the JIT is built from that
// module last, so it needs all bodies in place. Results come back through trailing pointer
// arguments. One test reads opcodes from the fixture's module, the others call through the JIT by
// name.
const char *const PairDeclarations = R"(
declare void @fast_two_sum(float, float, float*, float*)
declare void @two_product(float, float, float*, float*)
declare void @mul_hilo(float, float, float, float, float*, float*)
declare void @rescale(float, float, i32, float*, float*, i32*)
declare float @scale_field(float, i32)
)";

// Stores the pair (Hi, Lo) through the last two arguments.
void storePair(BuiltinGenerator &G, BuiltinVariable &Hi, BuiltinVariable &Lo) {
  // Counting from the end lets one helper serve both shapes: two_product has four arguments and
  // stores to 2 and 3, mul_hilo has six and stores to 4 and 5.
  size_t N = G.args().size();
  G.store(G.args()[N - 2], Hi.read());
  G.store(G.args()[N - 1], Lo.read());
  G.retVoid();
}

template <typename Emit> std::function<void(BuiltinGenerator &)> pairBody(Emit E) {
  // E is captured by value because the returned function outlives this call's parameter.
  return [E](BuiltinGenerator &G) {
    Type *F = G.builder().getFloatTy();
    BuiltinVariable Hi(G, "hi", F, true), Lo(G, "lo", F, true);
    E(G, Hi, Lo);
    storePair(G, Hi, Lo);
  };
}

// Stricter than ==: +0.0 and -0.0 differ, and a NaN matches only the same bit pattern.
bool sameBits(float A, float B) { return bit_cast<uint32_t>(A) == bit_cast<uint32_t>(B); }

class HiLoPairs : public testing::Test {
protected:
  static void SetUpTestSuite() {
    Fx = new ToolkitFixture(PairDeclarations);
    Fx->run("fast_two_sum",
            pairBody([](BuiltinGenerator &G, BuiltinVariable &Hi, BuiltinVariable &Lo) {
              fastTwoSum(Hi, Lo, G.args()[0], G.args()[1]);
            }));
    Fx->run("two_product",
            pairBody([](BuiltinGenerator &G, BuiltinVariable &Hi, BuiltinVariable &Lo) {
              twoProduct(Hi, Lo, G.args()[0], G.args()[1]);
            }));
    // The result variables are also the first input pair.
    Fx->run("mul_hilo", pairBody([](BuiltinGenerator &G, BuiltinVariable &Hi, BuiltinVariable &Lo) {
              // Both variables must hold the first pair before the call, which then reads and
              // writes them. A result stored early must not disturb a later use of an input.
              Hi = G.args()[0];
              Lo = G.args()[1];
              mulHiLo(Hi, Lo, Hi, Lo, G.args()[2], G.args()[3]);
            }));
    Fx->run("rescale", [](BuiltinGenerator &G) {
      Type *F = G.builder().getFloatTy();
      BuiltinVariable X(G, "x", F, true), Y(G, "y", F, true);
      BuiltinVariable E(G, "e", G.builder().getInt32Ty(), true);
      X = G.args()[0];
      Y = G.args()[1];
      E = G.args()[2];
      rescaleHiLo(G, X, Y, E);
      G.store(G.args()[3], X.read());
      G.store(G.args()[4], Y.read());
      G.store(G.args()[5], E.read());
      G.retVoid();
    });
    Fx->run("scale_field",
            [](BuiltinGenerator &G) { G.ret(scaleExponentField(G, G.args()[0], G.args()[1])); });
    JitOptions Options;
    Options.runBuiltinsWriter = false;
    Jit = new JitModule(*Fx->M, std::move(Options));
  }
  static void TearDownTestSuite() {
    // The JIT was built from the fixture's module, so it goes first.
    delete Jit;
    delete Fx;
  }
  // A fatal failure here keeps the test body from calling into a JIT that did not come up.
  void SetUp() override { ASSERT_TRUE(Jit && Jit->ok()); }

  static std::pair<float, float> pair2(const char *Fn, float A, float B) {
    float Hi = 0, Lo = 0;
    float *HiP = &Hi, *LoP = &Lo;
    Jit->call<void>(Fn, A, B, HiP, LoP);
    return {Hi, Lo};
  }

  static ToolkitFixture *Fx;
  static JitModule *Jit;
};
ToolkitFixture *HiLoPairs::Fx;
JitModule *HiLoPairs::Jit;

// The opcodes of a function's entry block, floating-point operations only.
std::vector<std::string> floatOps(Function &F) {
  std::vector<std::string> Ops;
  // This walks every block of F. Only binary operators with a scalar float result count, so loads,
  // stores and a unary fneg never appear in the expected sequences.
  for (Instruction &I : instructions(F))
    if (I.getType()->isFloatTy() && isa<BinaryOperator>(I))
      Ops.push_back(I.getOpcodeName());
  return Ops;
}

// Dekker's product in the listed order: two splits, the product, then the
// error terms high-by-high, high-by-low, low-by-high, low-by-low.
TEST_F(HiLoPairs, EmittedOrderOfTheProducts) {
  const std::vector<std::string> Split = {"fmul", "fsub", "fadd", "fsub"};
  std::vector<std::string> Two = Split;
  Two.insert(Two.end(), Split.begin(), Split.end());
  // The first fmul is the product. Each later pair is one partial product and its step into the
  // error, the first of them an fsub: 1 + 4 * 2 = 9 operations after the 8 of the two splits.
  for (const char *Op : {"fmul", "fmul", "fsub", "fmul", "fadd", "fmul", "fadd", "fmul", "fadd"})
    Two.push_back(Op);
  EXPECT_EQ(floatOps(*Fx->fn("two_product")), Two);
  // mulHiLo: the same error chain, then high-by-low and low-by-high terms
  // and the renormalisation; no low-by-low product.
  std::vector<std::string> Mul = Split;
  Mul.insert(Mul.end(), Split.begin(), Split.end());
  // The same nine, then two fmul/fadd pairs for the cross terms and three operations to
  // renormalise, 16 in all after the splits.
  for (const char *Op : {"fmul", "fmul", "fsub", "fmul", "fadd", "fmul", "fadd", "fmul", "fadd",
                         "fmul", "fadd", "fmul", "fadd", "fadd", "fsub", "fadd"})
    Mul.push_back(Op);
  EXPECT_EQ(floatOps(*Fx->fn("mul_hilo")), Mul);
  Function *F = Fx->fn("mul_hilo");
  // Arguments 1 and 3 are the low parts. Operands are compared by identity, so this catches a
  // direct product of the two; the sequence above catches an extra fmul in any form.
  Argument *ALo = F->getArg(1), *BLo = F->getArg(3);
  for (Instruction &I : instructions(*F))
    if (I.getOpcode() == Instruction::FMul) {
      EXPECT_FALSE((I.getOperand(0) == ALo && I.getOperand(1) == BLo) ||
                   (I.getOperand(0) == BLo && I.getOperand(1) == ALo))
          << "the low parts are multiplied";
    }
}

TEST_F(HiLoPairs, SumsAndProductsAreExact) {
  // 2^-30 is under half an ulp of 1.0f (2^-24), so the rounded sum is 1 and the whole small addend
  // has to reappear in Lo.
  auto [Hi, Lo] = pair2("fast_two_sum", 1.0f, std::ldexp(1.0f, -30));
  EXPECT_EQ(Hi, 1.0f);
  EXPECT_EQ(Lo, std::ldexp(1.0f, -30));
  // 24-bit significands far from overflow: the pair is the 48-bit product.
  std::vector<uint64_t> Xs = randomBits(FloatFormat::Float, 3000, 21);
  std::vector<uint64_t> Ys = randomBits(FloatFormat::Float, 3000, 22);
  unsigned Checked = 0;
  for (size_t I = 0; I < Xs.size(); ++I) {
    float A = bit_cast<float>(uint32_t(Xs[I])), B = bit_cast<float>(uint32_t(Ys[I]));
    // The product in double is exact, as 48 bits fit in 53. At 2^-100 or more its lowest bit is no
    // smaller than 2^-147, still a multiple of float's least subnormal 2^-149, so the error term
    // is representable.
    if (!std::isnormal(A) || !std::isnormal(B) || std::fabs(A) > 0x1p100f ||
        std::fabs(B) > 0x1p100f || std::fabs(double(A) * B) < 0x1p-100 ||
        std::fabs(double(A) * B) > 0x1p100)
      continue;
    ++Checked;
    auto [PHi, PLo] = pair2("two_product", A, B);
    MpReal Sum = MpReal(PHi) + MpReal(PLo), Exact = MpReal(A) * MpReal(B);
    EXPECT_EQ(mpfr_cmp(Sum.get(), Exact.get()), 0) << A << " * " << B;
    // With zero low parts mulHiLo is the same product.
    float Hi2 = 0, Lo2 = 0, Zero = 0;
    float *HP = &Hi2, *LP = &Lo2;
    Jit->call<void>("mul_hilo", A, Zero, B, Zero, HP, LP);
    EXPECT_TRUE(sameBits(Hi2, PHi) && sameBits(Lo2, PLo)) << A << " * " << B;
  }
  // Keeps the test from passing on a sample that the range filter has emptied.
  EXPECT_GT(Checked, 500u);
}

TEST_F(HiLoPairs, RescaleBoundaries) {
  struct Row {
    float X;
    float WantX;
    int32_t WantE;
  };
  const Row Rows[] = {
      {0x1p64f, 1.0f, 64},      // the upper bound itself scales down
      {0x1p-39f, 0x1p-39f, 0},  // the lower bound itself does not scale
      {0x1p-40f, 0x1p24f, -64}, // below it scales up
      {0x1.fffffep63f, 0x1.fffffep63f, 0},
  };
  for (const Row &R : Rows) {
    float X = 0, Y = 0;
    int32_t E = 0;
    float *XP = &X, *YP = &Y;
    // A non-zero start shows that the exponent is adjusted, not overwritten: the first row must
    // end at 3 + 64 = 67.
    int32_t *EP = &E, E0 = 3;
    float Y0 = 0.75f;
    Jit->call<void>("rescale", R.X, Y0, E0, XP, YP, EP);
    EXPECT_EQ(X, R.WantX) << R.X;
    EXPECT_EQ(E, E0 + R.WantE) << R.X;
    // Y takes the same factor as X, so for 0x1p64f it becomes 0.75 * 2^-64. A power of two leaves
    // the significand alone, hence the exact comparison.
    EXPECT_EQ(double(Y), std::ldexp(0.75, -R.WantE)) << R.X;
  }
}

TEST_F(HiLoPairs, ScaleExponentField) {
  struct Row {
    float X;
    int32_t N;
    float Want; // NaN: any NaN
  };
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const float Inf = std::numeric_limits<float>::infinity();
  // 1.5f has exponent field 127, and 127 + 200 passes 255: the result has an all-ones field, a NaN
  // with fraction bits set and infinity for 1.0f. A sum below zero, 127 - 200, is expected to give
  // NaN for -1.5f too. Zero has field 0, so adding 5 gives 2^(5 - 127) = 2^-122.
  const Row Rows[] = {
      {1.5f, 3, 12.0f},     {1.5f, 200, NaN}, {1.0f, 200, Inf},    {-1.5f, -200, NaN},
      {0.0f, 5, 0x1p-122f}, {-0.0f, 0, 0.0f}, {-3.0f, -2, -0.75f}, {1.0f, -126, 0x1p-126f},
  };
  for (const Row &R : Rows) {
    float Got = Jit->call<float>("scale_field", R.X, R.N);
    if (std::isnan(R.Want))
      EXPECT_TRUE(std::isnan(Got)) << R.X << " " << R.N << " gave " << Got;
    else
      EXPECT_TRUE(sameBits(Got, R.Want)) << R.X << " " << R.N << " gave " << Got;
  }
}

} // namespace
