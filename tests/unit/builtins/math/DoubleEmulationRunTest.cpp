// The emulated double operations against the host's IEEE arithmetic: bit
// for bit where the emulation is exact, within one unit in the last place
// for the reciprocal, the division and the square root, whose seeds come
// from the single-precision reciprocal and root (run a second time with
// those off by up to one unit, as hardware may be).
#include "DoubleEmulationFixture.h"
#include "MathBench.h"

#include "llvm/ADT/APFloat.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace llvm;
using namespace pxc;
using namespace pxc::test;

namespace pxc::test::double_run_tests {

// Tests compare these strings instead of doubles: the check is as strict as one on the bits, so
// zero signs and NaN payloads count, and a failure prints the patterns. The buffer needs 19 bytes:
// "0x", 16 digits and the terminator.
std::string hex(uint64_t B) {
  char Buf[24];
  std::snprintf(Buf, sizeof Buf, "0x%016llx", static_cast<unsigned long long>(B));
  return Buf;
}

// Bit for bit, a NaN against any NaN.
testing::AssertionResult sameDouble(uint64_t Got, uint64_t Expected) {
  // The sign of a zero still counts: -0.0 against 0.0 fails. A test that cares which NaN comes
  // back has to compare with hex() instead.
  if (Got == Expected || (isNaNBits(Got) && isNaNBits(Expected)))
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "got " << hex(Got) << " (" << fromBits(Got) << "), expected " << hex(Expected) << " ("
         << fromBits(Expected) << ")";
}

// Tests the exponent field alone, so the sign does not matter.
bool isSubnormalOrZero(uint64_t B) { return (B & 0x7FF0000000000000ull) == 0; }

// Holds two compiled copies of the same module, built once for the suite and shared by its tests.
// Exact serves most tests; Perturbed serves those on results refined from single-precision seeds.
class DoubleEmulationRun : public testing::Test {
protected:
  static void SetUpTestSuite() {
    Exact = new DoubleRun;
    Exact->compile();
    Perturbed = new DoubleRun;
    jit::JitOptions Options;
    // The double operations are the same in both runs and only the float seeds move. A bound that
    // holds in Exact and fails here means that the refinement relies on correctly rounded seeds.
    Options.perturbFloatRoots = true;
    Perturbed->compile(Options);
  }
  static void TearDownTestSuite() {
    delete Exact;
    delete Perturbed;
  }
  void SetUp() override {
    // Checked here and not in SetUpTestSuite because a fatal failure in SetUp keeps the test body
    // from running. The bodies can thus use both runs without looking for a null module.
    ASSERT_TRUE(Exact->ok());
    ASSERT_TRUE(Perturbed->ok());
  }

  // The full-range values are mostly huge or tiny, so they seldom have both an integer part and a
  // fraction. The second set, from 2^-60 to just under 2^61, supplies values that do, which the
  // roundings and integer conversions need.
  static std::vector<uint64_t> unaryInputs() {
    std::vector<uint64_t> V = hardDoubles();
    for (uint64_t B : randomDoubles(1500, 1))
      V.push_back(B);
    for (uint64_t B : randomDoubles(1500, 2, 60))
      V.push_back(B);
    return V;
  }
  // Every pair of hard cases, random pairs of every exponent, and random
  // pairs of nearby exponents (cancellation, ties, carries).
  static std::vector<std::pair<uint64_t, uint64_t>> binaryInputs() {
    // The 57 hard cases give 3249 pairs and the random lists 3500 more, 6749 in all. Several tests
    // walk this list once for each function they check.
    std::vector<std::pair<uint64_t, uint64_t>> P;
    std::vector<uint64_t> Hard = hardDoubles();
    for (uint64_t A : Hard)
      for (uint64_t B : Hard)
        P.push_back({A, B});
    std::vector<uint64_t> R1 = randomDoubles(1000, 3), R2 = randomDoubles(1000, 4);
    // Spread 3 keeps the exponents of a pair at most 6 apart, so the fractions overlap in a sum.
    std::vector<uint64_t> N1 = randomDoubles(2000, 5, 3), N2 = randomDoubles(2000, 6, 3);
    // Spread 1000 covers most of the range with normal numbers only, so that products overflow and
    // underflow without a special operand.
    std::vector<uint64_t> S1 = randomDoubles(500, 7, 1000), S2 = randomDoubles(500, 8, 1000);
    for (size_t I = 0; I < R1.size(); ++I)
      P.push_back({R1[I], R2[I]});
    for (size_t I = 0; I < N1.size(); ++I)
      P.push_back({N1[I], N2[I]});
    for (size_t I = 0; I < S1.size(); ++I)
      P.push_back({S1[I], S2[I]});
    return P;
  }

  static DoubleRun *Exact;
  static DoubleRun *Perturbed;
};
DoubleRun *DoubleEmulationRun::Exact;
DoubleRun *DoubleEmulationRun::Perturbed;

TEST_F(DoubleEmulationRun, NoDoubleArithmeticIsLeft) {
  std::vector<std::string> Left = doubleLeftovers(Exact->module());
  // The message is evaluated only when the check fails, so front() is not reached on an empty
  // list.
  EXPECT_TRUE(Left.empty()) << Left.front();
}

TEST_F(DoubleEmulationRun, FmaEdgeCases) {
  const double Inf = INFINITY;
  // Some rows show a single rounding. The double 0.1 lies slightly above 0.1, so 0.1 * 10 - 1
  // leaves 2^-54, where a product rounded first would leave 0. The others are ties to even: 1 +
  // 2^-53 is halfway to the next double and stays 1.0, while 1 + 3 * 2^-53 goes up to 1 + 2^-51.
  const struct {
    double A, B, C;
    // A bit pattern, since the sign of a zero and the exact NaN are part of the expectation.
    uint64_t Expected;
  } Rows[] = {
      {2.0, 3.0, 1.0, bitsOf(7.0)},
      {0.1, 10.0, -1.0, bitsOf(5.551115123125783e-17)},
      {Inf, 0.0, 1.0, 0xFFF8000000000000ull},
      {Inf, 2.0, -Inf, 0xFFF8000000000000ull},
      {-Inf, 2.0, 1.0, bitsOf(-Inf)},
      {1.0, 2.0, -Inf, bitsOf(-Inf)},
      {0.0, 5.0, -3.0, bitsOf(-3.0)},
      {-0.0, 1.0, 0.0, bitsOf(0.0)},
      {-0.0, 1.0, -0.0, bitsOf(-0.0)},
      {1.0, 1.0, -1.0, bitsOf(0.0)},
      {1.0, 1.0, 0x1p-53, bitsOf(1.0)},
      {1.0, 1.0, 3 * 0x1p-53, bitsOf(1.0 + 0x1p-51)},
      // The largest subnormal plus its last unit: the smallest normal.
      {fromBits(0x000FFFFFFFFFFFFFull), 1.0, fromBits(1), bitsOf(0x1p-1022)},
      {1e308, 10.0, 0.0, bitsOf(Inf)},
      {-1e308, 10.0, 0.0, bitsOf(-Inf)},
      // A finite product that overflows meets an infinite addend: the addend.
      {1e308, 10.0, -Inf, bitsOf(-Inf)},
      {0x1p-600, 0x1p-460, 0.0, bitsOf(0x1p-1060)},
      {0x1p-600, 0x1p-600, 0.0, bitsOf(0.0)},
  };
  for (const auto &R : Rows) {
    uint64_t Got = Exact->call3("fma", bitsOf(R.A), bitsOf(R.B), bitsOf(R.C));
    EXPECT_EQ(hex(Got), hex(R.Expected)) << R.A << " * " << R.B << " + " << R.C;
  }
  // Every NaN operand gives the one NaN of the body.
  for (uint64_t NaN : {0x7FF8000000000000ull, 0xFFF8000000000123ull, 0x7FF0000000000001ull})
    for (int Slot = 0; Slot < 3; ++Slot) {
      // The NaN takes each operand place in turn, with ordinary numbers in the other two. Its
      // sign, its payload and whether it is signalling must leave no trace in the result.
      uint64_t Ops[3] = {bitsOf(1.0), bitsOf(2.0), bitsOf(3.0)};
      Ops[Slot] = NaN;
      EXPECT_EQ(hex(Exact->call3("fma", Ops[0], Ops[1], Ops[2])), hex(0xFFF8000000000000ull));
    }
}

TEST_F(DoubleEmulationRun, FmaAgainstTheHost) {
  // The addend has twice the spread of the factors because exponents add in a product: with
  // factors within 2^40 of 1, the product reaches about 2^80 either way, and the addend should
  // meet it there.
  std::vector<uint64_t> A = randomDoubles(3000, 11, 40), B = randomDoubles(3000, 12, 40),
                        C = randomDoubles(3000, 13, 80);
  std::vector<uint64_t> Hard = hardDoubles();
  // uint64_t(3) is a bit pattern, the third smallest subnormal, and not the number 3.0. It makes
  // products that underflow next to each hard addend.
  for (uint64_t X : Hard)
    for (uint64_t Y : {bitsOf(1.0), bitsOf(-0.5), bitsOf(3.0), uint64_t(3)})
      for (uint64_t Z : Hard) {
        A.push_back(X);
        B.push_back(Y);
        C.push_back(Z);
      }
  // Products and addends that cancel almost exactly.
  std::vector<uint64_t> Cancel = randomDoubles(1000, 14, 20);
  // The addend is the negated product after rounding, so the exact answer is just the rounding
  // error of that product. An emulation that drops low product bits before the addition would give
  // 0 or a wrong remainder.
  for (uint64_t X : Cancel) {
    A.push_back(X);
    B.push_back(bitsOf(1.0 + 0x1p-30));
    C.push_back(bitsOf(-fromBits(X) * (1.0 + 0x1p-30)));
  }
  for (size_t I = 0; I < A.size(); ++I) {
    // The host's fma rounds once, at the end, and the emulation must match it to the last bit.
    uint64_t Expected = bitsOf(std::fma(fromBits(A[I]), fromBits(B[I]), fromBits(C[I])));
    EXPECT_TRUE(sameDouble(Exact->call3("fma", A[I], B[I], C[I]), Expected))
        << hex(A[I]) << " " << hex(B[I]) << " " << hex(C[I]);
    // LLVM leaves open whether fmuladd is fused; here it has to give the fused result.
    EXPECT_TRUE(sameDouble(Exact->call3("fmuladd", A[I], B[I], C[I]), Expected));
  }
}

TEST_F(DoubleEmulationRun, ArithmeticAgainstTheHost) {
  // The host's fmod is exact and takes the sign of the dividend, so rem(-5, 3) is -2. A NaN
  // matches any NaN in this test, so the sign that copysign puts on a NaN is not checked.
  const struct {
    const char *Fn;
    std::function<double(double, double)> Host;
  } Rows[] = {
      {"add", [](double X, double Y) { return X + Y; }},
      {"sub", [](double X, double Y) { return X - Y; }},
      {"mul", [](double X, double Y) { return X * Y; }},
      {"rem", [](double X, double Y) { return std::fmod(X, Y); }},
      {"copysign", [](double X, double Y) { return std::copysign(X, Y); }},
  };
  for (const auto &R : Rows)
    for (auto [X, Y] : binaryInputs())
      EXPECT_TRUE(sameDouble(Exact->call2(R.Fn, X, Y), bitsOf(R.Host(fromBits(X), fromBits(Y)))))
          << R.Fn << "(" << hex(X) << ", " << hex(Y) << ")";
  // Signed zeros of the sums and products.
  EXPECT_EQ(hex(Exact->call2("add", bitsOf(-0.0), bitsOf(-0.0))), hex(bitsOf(-0.0)));
  // Zeros of opposite sign add up to +0.0 in round-to-nearest; only two negative zeros give -0.0.
  EXPECT_EQ(hex(Exact->call2("add", bitsOf(0.0), bitsOf(-0.0))), hex(bitsOf(0.0)));
  EXPECT_EQ(hex(Exact->call2("mul", bitsOf(-1.0), bitsOf(0.0))), hex(bitsOf(-0.0)));
}

TEST_F(DoubleEmulationRun, BitOperationsKeepEveryOtherBit) {
  // The inputs include signalling NaNs, and the comparison is on bits. So neg must turn
  // 0x7FF0000000000001 into 0xFFF0000000000001 without setting the quiet bit, which arithmetic
  // would do.
  for (uint64_t X : unaryInputs()) {
    EXPECT_EQ(hex(Exact->call1("neg", X)), hex(X ^ 0x8000000000000000ull));
    EXPECT_EQ(hex(Exact->call1("fabs", X)), hex(X & 0x7FFFFFFFFFFFFFFFull));
  }
}

TEST_F(DoubleEmulationRun, RoundingAgainstTheHost) {
  // nearbyint stands for roundeven because the host's default rounding mode takes ties to even.
  // frac follows from floor and may reach 1.0: for the smallest negative subnormal, floor is -1
  // and the difference rounds up to 1.0.
  const struct {
    const char *Fn;
    double (*Host)(double);
  } Rows[] = {
      {"ceil", [](double X) { return std::ceil(X); }},
      {"floor", [](double X) { return std::floor(X); }},
      {"trunc", [](double X) { return std::trunc(X); }},
      {"roundeven", [](double X) { return std::nearbyint(X); }},
      {"round", [](double X) { return std::round(X); }},
      {"frac", [](double X) { return X - std::floor(X); }},
  };
  for (const auto &R : Rows)
    for (uint64_t X : unaryInputs()) {
      uint64_t Got = Exact->call1(R.Fn, X), Expected = bitsOf(R.Host(fromBits(X)));
      // A NaN passes through the integral roundings bit for bit; frac
      // gives the fma's NaN.
      if (isNaNBits(X))
        Expected = std::string(R.Fn) == "frac" ? 0xFFF8000000000000ull : X;
      // Compared on bits, so a zero result needs the right sign: ceil(-0.5) is -0.0.
      EXPECT_EQ(hex(Got), hex(Expected)) << R.Fn << "(" << hex(X) << ")";
    }
}

// maxnum and minnum: a NaN operand gives the other operand (the second one
// when both are NaNs); of two zeros max takes +0.0 and min -0.0.
uint64_t referenceMinMax(uint64_t X, uint64_t Y, bool Max) {
  // Testing X first settles the case of two NaNs: Y is returned as it stands, payload included.
  if (isNaNBits(X))
    return Y;
  if (isNaNBits(Y))
    return X;
  double A = fromBits(X), B = fromBits(Y);
  // Zeros compare equal whatever their signs, so the comparison below could not choose between
  // them. std::fmax leaves that choice open, which is why it cannot serve as a bit-exact
  // reference.
  if (A == 0.0 && B == 0.0)
    return (X >> 63) == (Y >> 63) ? X : (Max ? bitsOf(0.0) : bitsOf(-0.0));
  return bitsOf(Max ? (A < B ? B : A) : (A < B ? A : B));
}

TEST_F(DoubleEmulationRun, MaxNumAndMinNumWithTheirNaNRules) {
  for (auto [X, Y] : binaryInputs()) {
    // Since hex() compares payloads, a NaN that is returned must be the second operand unchanged.
    EXPECT_EQ(hex(Exact->call2("maxnum", X, Y)), hex(referenceMinMax(X, Y, true)))
        << hex(X) << " " << hex(Y);
    EXPECT_EQ(hex(Exact->call2("minnum", X, Y)), hex(referenceMinMax(X, Y, false)))
        << hex(X) << " " << hex(Y);
  }
}

TEST_F(DoubleEmulationRun, EveryPredicateAgainstTheHost) {
  auto Host = [](int P, double A, double B) -> bool {
    // In C++ a comparison with a NaN is false, except !=, which is true. Hence the ordered cases 1
    // to 5 need no test of their own, while 6 must exclude NaNs. Case 14 takes them in by itself,
    // and the other unordered cases add them.
    bool Unordered = std::isnan(A) || std::isnan(B);
    switch (P) {
    case 0:
      return false;
    case 1:
      return A == B;
    case 2:
      return A > B;
    case 3:
      return A >= B;
    case 4:
      return A < B;
    case 5:
      return A <= B;
    case 6:
      return !Unordered && A != B;
    case 7:
      return !Unordered;
    case 8:
      return Unordered;
    case 9:
      return Unordered || A == B;
    case 10:
      return Unordered || A > B;
    case 11:
      return Unordered || A >= B;
    case 12:
      return Unordered || A < B;
    case 13:
      return Unordered || A <= B;
    case 14:
      return A != B;
    default:
      return true;
    }
  };
  // P selects both the emulated function, through its name, and the host's case, so both follow
  // LLVM's numbering. The i1 result is read as one byte.
  for (int P = 0; P < 16; ++P) {
    std::string Fn = "cmp" + std::to_string(P);
    for (auto [X, Y] : binaryInputs())
      EXPECT_EQ(Exact->callBits(Fn.c_str(), {X, Y}, {8, 8}, 1) != 0,
                Host(P, fromBits(X), fromBits(Y)))
          << Fn << "(" << hex(X) << ", " << hex(Y) << ")";
  }
}

TEST_F(DoubleEmulationRun, InterpolationAndDotProduct) {
  for (auto [X, Y] : binaryInputs()) {
    // The weight X brings in NaNs, infinities and huge factors as well as the usual range.
    for (uint64_t A : {bitsOf(0.5), bitsOf(0.0), bitsOf(1.0), bitsOf(0.3), X}) {
      // Two roundings, first the difference and then the fused step. A weight of 1 therefore need
      // not return X: with X = 1 and Y = 1e308 the difference rounds to -1e308, and the result is
      // 0.
      double Expected = std::fma(fromBits(X) - fromBits(Y), fromBits(A), fromBits(Y));
      EXPECT_TRUE(sameDouble(Exact->call3("lrp", X, Y, A), bitsOf(Expected)));
    }
  }
  std::vector<uint64_t> R = randomDoubles(600, 21, 30);
  // Each round takes six values, three for either vector, so 600 values make 100 products.
  for (size_t I = 0; I + 6 <= R.size(); I += 6) {
    double Sum = 0.0;
    // The order is part of the expectation: the sum starts at 0.0 and takes lanes 0, 1 and 2
    // through one fma each. Another order could round differently in the last bit.
    for (int K = 0; K < 3; ++K)
      Sum = std::fma(fromBits(R[I + K]), fromBits(R[I + 3 + K]), Sum);
    // The fourth slot is padding behind the three lanes; the sizes passed count only 3 * 8 = 24
    // bytes.
    uint64_t Lhs[4] = {R[I], R[I + 1], R[I + 2], 0}, Rhs[4] = {R[I + 3], R[I + 4], R[I + 5], 0};
    uint64_t Got = 0;
    const void *Args[] = {Lhs, Rhs};
    const size_t Sizes[] = {24, 24};
    // callRaw takes the full name, so the "emu_" that callBits adds has to be written here.
    Exact->jit().callRaw("emu_dot3", &Got, 8, Args, Sizes);
    EXPECT_TRUE(sameDouble(Got, bitsOf(Sum)));
  }
}

TEST_F(DoubleEmulationRun, VectorFormsElementByElement) {
  // Lane 1 adds two negative zeros, so its sign is lost if the lane is computed from anything
  // else.
  double A[2] = {1.5, -0.0}, B[2] = {2.25, -0.0}, Sum[2] = {0, 0};
  const void *Args[] = {A, B};
  const size_t Sizes[] = {16, 16};
  Exact->jit().callRaw("emu_add2", Sum, 16, Args, Sizes);
  EXPECT_EQ(bitsOf(Sum[0]), bitsOf(3.75));
  EXPECT_EQ(bitsOf(Sum[1]), bitsOf(-0.0));
  // Each i1 lane comes back as its own byte. The 9s are neither 0 nor 1, so a lane left unwritten
  // shows.
  uint8_t Less[2] = {9, 9};
  // Lane 1 compares a NaN, for which the ordered "olt" must be false.
  double C[2] = {1.0, NAN}, D[2] = {2.0, 1.0};
  const void *CmpArgs[] = {C, D};
  Exact->jit().callRaw("emu_lt2", Less, 2, CmpArgs, Sizes);
  EXPECT_EQ(Less[0], 1);
  EXPECT_EQ(Less[1], 0);
  double Abs[2];
  const void *AbsArgs[] = {C};
  const size_t AbsSizes[] = {16};
  double Neg[2] = {-3.0, -0.0};
  // The argument slot is pointed at Neg before the call, so C does not reach emu_fabs2.
  AbsArgs[0] = Neg;
  Exact->jit().callRaw("emu_fabs2", Abs, 16, AbsArgs, AbsSizes);
  EXPECT_EQ(bitsOf(Abs[0]), bitsOf(3.0));
  EXPECT_EQ(bitsOf(Abs[1]), bitsOf(0.0));
}

TEST_F(DoubleEmulationRun, VectorConversionsElementByElement) {
  // Each lane converts on its own: the lanes differ in sign, magnitude
  // and rounding, so a lane taken twice or a swapped pair shows.
  float Narrow[2] = {1.0e-40f, -3.5f};
  // Lane 0 of the input, 1.0e-40f, is subnormal as a float but normal as a double, so the widening
  // has to normalise it.
  double Wide[2] = {0, 0};
  const void *NarrowArgs[] = {Narrow};
  const size_t NarrowSizes[] = {8};
  Exact->jit().callRaw("emu_from_float2", Wide, 16, NarrowArgs, NarrowSizes);
  EXPECT_EQ(bitsOf(Wide[0]), bitsOf(double(1.0e-40f)));
  EXPECT_EQ(bitsOf(Wide[1]), bitsOf(-3.5));
  // 1 + 2^-30 lies far closer to 1.0f than to the next float, 1 + 2^-23, so it rounds down. -7.75
  // fits a float exactly, but as an integer it must become -7, towards zero, and not -8.
  double Source[2] = {1.0 + 0x1p-30, -7.75};
  const void *WideArgs[] = {Source};
  const size_t WideSizes[] = {16};
  float Rounded[2] = {0, 0};
  Exact->jit().callRaw("emu_to_float2", Rounded, 8, WideArgs, WideSizes);
  EXPECT_EQ(Rounded[0], 1.0f);
  EXPECT_EQ(Rounded[1], -7.75f);
  int32_t Truncated[2] = {0, 0};
  Exact->jit().callRaw("emu_to_i32_2", Truncated, 8, WideArgs, WideSizes);
  EXPECT_EQ(Truncated[0], 1);
  EXPECT_EQ(Truncated[1], -7);
  // The smallest int is written as a difference because 2147483648 alone does not fit an int. Two
  // i32 lanes take 8 bytes like two floats, so NarrowSizes serves for them too.
  int32_t Ints[2] = {-2147483647 - 1, 12345};
  const void *IntArgs[] = {Ints};
  Exact->jit().callRaw("emu_from_i32_2", Wide, 16, IntArgs, NarrowSizes);
  EXPECT_EQ(bitsOf(Wide[0]), bitsOf(-2147483648.0));
  EXPECT_EQ(bitsOf(Wide[1]), bitsOf(12345.0));
}

TEST_F(DoubleEmulationRun, ConversionsToNarrowerFloatsRoundOnce) {
  for (uint64_t X : unaryInputs()) {
    double D = fromBits(X);
    float F = static_cast<float>(D);
    uint32_t FBits;
    std::memcpy(&FBits, &F, 4);
    uint32_t Got = uint32_t(Exact->callBits("to_float", {X}, {8}, 4));
    if (isNaNBits(X)) {
      // Quiet, the sign and the top payload bits kept.
      EXPECT_EQ(Got, FBits | 0x00400000u) << hex(X);
    } else {
      EXPECT_EQ(Got, FBits) << hex(X) << " " << D;
    }
    // The reference goes straight from double to half. Through float it would round twice: 1 +
    // 2^-11 + 2^-30 is above the midpoint and must give 1 + 2^-10, but a float drops the 2^-30,
    // and the tie left over goes to 1.0.
    APFloat H(D);
    bool Lost;
    H.convert(APFloat::IEEEhalf(), APFloat::rmNearestTiesToEven, &Lost);
    uint16_t HBits = uint16_t(H.bitcastToAPInt().getZExtValue());
    uint16_t GotHalf = uint16_t(Exact->callBits("to_half", {X}, {8}, 2));
    // The mask 0xFE00 keeps the sign, the five exponent bits and the quiet bit. The lower nine
    // payload bits are left unchecked.
    if (isNaNBits(X))
      EXPECT_EQ(GotHalf & 0xFE00u, (X >> 48 & 0x8000u) | 0x7E00u) << hex(X);
    else
      EXPECT_EQ(GotHalf, HBits) << hex(X) << " " << D;
  }
  EXPECT_EQ(Exact->callBits("to_float", {bitsOf(0.1)}, {8}, 4), 0x3DCCCCCDu);
  // A subnormal float: its unit is 2^-149, and 2^-130 is 2^19 of those, or 0x80000.
  EXPECT_EQ(Exact->callBits("to_float", {bitsOf(0x1p-130)}, {8}, 4), 0x00080000u);
  // Rounds up to infinity just below the next power of two.
  EXPECT_EQ(Exact->callBits("to_float", {bitsOf(3.4028235677973366e38)}, {8}, 4), 0x7F800000u);
}

TEST_F(DoubleEmulationRun, ConversionsFromNarrowerFloatsAreExact) {
  // There are only 65536 half patterns, so all of them are tried. Each half fits a double exactly,
  // so the rounding mode given to convert has no effect on the numbers.
  for (uint32_t I = 0; I < 0x10000; ++I) {
    uint16_t HBits = uint16_t(I);
    APFloat H(APFloat::IEEEhalf(), APInt(16, HBits));
    bool Lost;
    H.convert(APFloat::IEEEdouble(), APFloat::rmNearestTiesToEven, &Lost);
    uint64_t Got = Exact->callBits("from_half", {HBits}, {2}, 8);
    EXPECT_TRUE(sameDouble(Got, H.bitcastToAPInt().getZExtValue())) << std::hex << I;
  }
  std::vector<uint64_t> Floats = randomDoubles(3000, 31);
  for (uint32_t Edge : {0u, 0x80000000u, 1u, 0x007FFFFFu, 0x00800000u, 0x7F7FFFFFu, 0x7F800000u,
                        0xFF800000u, 0x7FC00000u, 0x7F800001u})
    Floats.push_back(Edge);
  for (uint64_t R : Floats) {
    // The low 32 bits of each random word serve as the float's pattern, so NaNs and subnormals
    // occur among them.
    uint32_t FBits = uint32_t(R);
    float F;
    std::memcpy(&F, &FBits, 4);
    uint64_t Got = Exact->callBits("from_float", {FBits}, {4}, 8);
    uint64_t Expected = bitsOf(static_cast<double>(F));
    // NaNs are compared on bits as well: the signalling 0x7F800001 has to become
    // 0x7FF8000020000000, quiet and with its payload moved up by 29 bits.
    EXPECT_EQ(hex(Got), hex(Expected)) << std::hex << FBits;
  }
}

TEST_F(DoubleEmulationRun, IntegersToDouble) {
  // The random patterns are used as plain integers here.
  std::vector<uint64_t> Ints = randomDoubles(2000, 41);
  // The long constants are ties for a 53-bit fraction. 2^53 + 1 rounds down to 2^53, and 2^53 + 3
  // up to 2^53 + 4. Doubles at 2^63 are 2048 apart, so, read as unsigned, 2^63 + 0x400 goes down
  // to 2^63 and 2^63 + 0xC00 up to 2^63 + 0x1000.
  for (uint64_t E : {0ull, 1ull, 2ull, 3ull, 0x7FFFFFFFull, 0x80000000ull, 0xFFFFFFFFull,
                     0x100000000ull, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull,
                     0xFFFFFFFFFFFFFFFFull, 0x20000000000001ull, 0x20000000000003ull,
                     0x8000000000000400ull, 0x8000000000000C00ull, 0xFFFFull, 0x8000ull, 0x80ull})
    Ints.push_back(E);
  for (uint64_t R : Ints) {
    for (unsigned W : {8u, 16u, 32u, 64u}) {
      // Width 64 is set apart because shifting a 64-bit value by 64 is undefined.
      uint64_t Mask = W == 64 ? ~0ull : (1ull << W) - 1;
      uint64_t U = R & Mask;
      // Moves the sign bit of the narrow value to the top and shifts back arithmetically: for
      // width 8, 0x80 becomes -128.
      int64_t S = W == 64 ? int64_t(U) : int64_t(U << (64 - W)) >> (64 - W);
      std::string Si = "from_i" + std::to_string(W), Ui = "from_u" + std::to_string(W);
      EXPECT_EQ(hex(Exact->callBits(Si.c_str(), {U}, {W / 8}, 8)), hex(bitsOf(double(S))))
          << Si << " " << S;
      EXPECT_EQ(hex(Exact->callBits(Ui.c_str(), {U}, {W / 8}, 8)), hex(bitsOf(double(U))))
          << Ui << " " << U;
    }
  }
}

TEST_F(DoubleEmulationRun, DoubleToIntegersTruncate) {
  std::vector<uint64_t> Inputs = unaryInputs();
  for (double D : {0.99, -0.99, 2.7, -2.7, -2147483648.0, 2147483647.9, 4294967295.5, -1.0,
                   9.2233720368547748e18, -9.2233720368547758e18, 1.8446744073709550e19, 32767.5,
                   -32768.9, 65535.9, 127.9, -128.5, 255.5})
    Inputs.push_back(bitsOf(D));
  for (uint64_t X : Inputs) {
    double D = fromBits(X);
    // NaNs are left out, so this test sets no expectation for them.
    if (std::isnan(D))
      continue;
    // The range is judged after truncation: -128.5 becomes -128 and still fits i8, and -0.99
    // becomes -0.0, which passes T >= 0 and gives an unsigned 0.
    double T = std::trunc(D);
    for (unsigned W : {8u, 16u, 32u, 64u}) {
      // For width 8, Top is 128: signed values lie in [-128, 128) and unsigned ones in [0, 256).
      // The upper bounds are exclusive because 2^63 - 1 and 2^64 - 1 have no exact double.
      const double Top = std::ldexp(1.0, int(W) - 1);
      std::string Si = "to_i" + std::to_string(W), Ui = "to_u" + std::to_string(W);
      uint64_t Mask = W == 64 ? ~0ull : (1ull << W) - 1;
      uint64_t GotS = Exact->callBits(Si.c_str(), {X}, {8}, W / 8) & Mask;
      uint64_t GotU = Exact->callBits(Ui.c_str(), {X}, {8}, W / 8) & Mask;
      if (T >= -Top && T < Top)
        EXPECT_EQ(GotS, uint64_t(int64_t(T)) & Mask) << Si << " " << D;
      else // out of range: the lowest value
        EXPECT_EQ(GotS, (1ull << (W - 1))) << Si << " " << D;
      // Out of range, an unsigned result is 0 on both sides: -1.0 and 256.0 both give 0 for u8. An
      // infinity fails both range tests.
      if (T >= 0 && T < 2 * Top)
        EXPECT_EQ(GotU, uint64_t(T) & Mask) << Ui << " " << D;
      else
        EXPECT_EQ(GotU, 0u) << Ui << " " << D;
    }
  }
}

// Worst distance of Fn from Host over Inputs, skipping the documented
// flushes; every difference is printed with its inputs.
struct Sweep {
  // Worst is in units in the last place. Samples counts only the inputs that were compared, not
  // those skipped.
  uint64_t Worst = 0, Differences = 0, Samples = 0;
};

// Skip receives the input and the host's result, so a caller can leave out cases where either one
// is flushed. The function sets no expectation itself; the caller checks Worst against its bound.
Sweep sweepUnary(DoubleRun &Run, const char *Fn, const std::vector<uint64_t> &Inputs,
                 double (*Host)(double), bool (*Skip)(uint64_t, uint64_t)) {
  Sweep S;
  for (uint64_t X : Inputs) {
    uint64_t Expected = bitsOf(Host(fromBits(X)));
    if (Skip(X, Expected))
      continue;
    uint64_t Got = Run.call1(Fn, X);
    uint64_t D = ulpDistance(Got, Expected);
    ++S.Samples;
    if (D) {
      ++S.Differences;
      std::printf("  %s(%s) = %s, host %s (%llu ulp)\n", Fn, hex(X).c_str(), hex(Got).c_str(),
                  hex(Expected).c_str(), static_cast<unsigned long long>(D));
    }
    S.Worst = std::max(S.Worst, D);
  }
  return S;
}

TEST_F(DoubleEmulationRun, PerturbedSeedsAreOffByAtMostOneUnit) {
  unsigned Moved = 0;
  for (uint64_t R : randomDoubles(200, 71, 20)) {
    // Spread 20 keeps both the value and its reciprocal normal as floats.
    float X = float(fromBits(R));
    uint32_t XBits;
    std::memcpy(&XBits, &X, 4);
    float Correct = 1.0f / X;
    uint32_t CorrectBits, Exact32, Perturbed32;
    std::memcpy(&CorrectBits, &Correct, 4);
    Exact32 = uint32_t(Exact->callBits("recipf", {XBits}, {4}, 4));
    Perturbed32 = uint32_t(Perturbed->callBits("recipf", {XBits}, {4}, 4));
    EXPECT_EQ(Exact32, CorrectBits);
    // The float patterns are widened to 64 bits, where bit 63 is clear, so the distance is the
    // plain difference of the two patterns.
    EXPECT_LE(ulpDistance(Perturbed32, CorrectBits), 1u);
    Moved += Perturbed32 != CorrectBits;
  }
  // At least 51 of the 200 seeds must differ from the correct value; otherwise the perturbed run
  // would show little that the exact one does not.
  EXPECT_GT(Moved, 50u);
}

TEST_F(DoubleEmulationRun, ReciprocalAndDivisionWithinOneUlp) {
  // The emulated reciprocal treats subnormals as zeros, so it differs from the host there by
  // design. The result matters as well as the input: 1 / 2^1023 is subnormal although 2^1023 is an
  // ordinary number.
  auto Flushed = [](uint64_t X, uint64_t Expected) {
    return isSubnormalOrZero(X) || isSubnormalOrZero(Expected);
  };
  for (DoubleRun *Run : {Exact, Perturbed}) {
    Sweep R = sweepUnary(
        *Run, "recip", unaryInputs(), [](double X) { return 1.0 / X; }, Flushed);
    EXPECT_LE(R.Worst, 1u) << "recip";
    std::printf("recip%s: %llu of %llu differ, worst %llu ulp\n",
                Run == Perturbed ? " (perturbed seeds)" : "",
                static_cast<unsigned long long>(R.Differences),
                static_cast<unsigned long long>(R.Samples),
                static_cast<unsigned long long>(R.Worst));
    uint64_t Worst = 0, Differences = 0, Samples = 0;
    for (auto [X, Y] : binaryInputs()) {
      uint64_t Expected = bitsOf(fromBits(X) / fromBits(Y));
      // Shifting out the sign tells a subnormal quotient from a zero: the subnormal is skipped,
      // while an underflow to zero is still compared. Zero operands are skipped too;
      // DivisionSpecialCases has rows for them.
      if (isSubnormalOrZero(Y) || (isSubnormalOrZero(Expected) && Expected << 1 != 0) ||
          isSubnormalOrZero(X))
        continue;
      uint64_t Got = Run->call2("div", X, Y);
      uint64_t D = ulpDistance(Got, Expected);
      ++Samples;
      if (D) {
        ++Differences;
        std::printf("  div(%s, %s) = %s, host %s (%llu ulp)\n", hex(X).c_str(), hex(Y).c_str(),
                    hex(Got).c_str(), hex(Expected).c_str(), static_cast<unsigned long long>(D));
      }
      Worst = std::max(Worst, D);
    }
    EXPECT_LE(Worst, 1u) << "div";
    std::printf("div%s: %llu of %llu differ, worst %llu ulp\n",
                Run == Perturbed ? " (perturbed seeds)" : "",
                static_cast<unsigned long long>(Differences),
                static_cast<unsigned long long>(Samples), static_cast<unsigned long long>(Worst));
  }
}

TEST_F(DoubleEmulationRun, DivisionSpecialCases) {
  // 1e308 / 1e308 must be 1 although the reciprocal of 1e308 is subnormal, so a reciprocal flushed
  // to zero would show here. The quotient 1 / 1e308 is subnormal itself and is expected to the
  // bit, unlike the flushed results of recip.
  const double Inf = INFINITY;
  const struct {
    double X, Y, Expected;
  } Rows[] = {
      {10.0, 4.0, 2.5},     {0.0, 3.0, 0.0},     {-0.0, 3.0, -0.0},   {1.0, 0.0, Inf},
      {-1.0, 0.0, -Inf},    {1.0, -0.0, -Inf},   {Inf, 2.0, Inf},     {Inf, -2.0, -Inf},
      {2.0, Inf, 0.0},      {-2.0, Inf, -0.0},   {1e308, 1e308, 1.0}, {DBL_MAX, DBL_MAX, 1.0},
      {1.0, 1e308, 1e-308}, {DBL_MAX, 0.5, Inf},
  };
  for (const auto &R : Rows)
    EXPECT_TRUE(sameDouble(Exact->call2("div", bitsOf(R.X), bitsOf(R.Y)), bitsOf(R.Expected)))
        << R.X << " / " << R.Y;
  for (auto [X, Y] : {std::pair<double, double>{0.0, 0.0}, {Inf, Inf}, {NAN, 1.0}, {1.0, NAN}})
    EXPECT_TRUE(isNaNBits(Exact->call2("div", bitsOf(X), bitsOf(Y)))) << X << " / " << Y;
}

TEST_F(DoubleEmulationRun, SquareRootWithinOneUlpBelow2To1022) {
  // Leaves out negative inputs, zeros, subnormals and exponent fields from 0x7FD up. Field 0x7FD
  // is 2045, or 2^1022 after the bias of 1023, and the same test drops infinities and NaNs.
  auto Outside = [](uint64_t X, uint64_t) {
    return (X >> 63) || isSubnormalOrZero(X) ||
           (X & 0x7FF0000000000000ull) >= 0x7FD0000000000000ull;
  };
  for (DoubleRun *Run : {Exact, Perturbed}) {
    Sweep S = sweepUnary(
        *Run, "sqrt", unaryInputs(), [](double X) { return std::sqrt(X); }, Outside);
    EXPECT_LE(S.Worst, 1u);
    std::printf("sqrt%s: %llu of %llu differ, worst %llu ulp\n",
                Run == Perturbed ? " (perturbed seeds)" : "",
                static_cast<unsigned long long>(S.Differences),
                static_cast<unsigned long long>(S.Samples),
                static_cast<unsigned long long>(S.Worst));
    // Recorded only: 2^1022 and above.
    std::vector<uint64_t> Large = randomDoubles(200, 51);
    // Each value keeps its fraction, loses its sign and gets the exponent field 2045 or 2046 by
    // its lowest bit, so it lies in [2^1022, 2^1024).
    for (uint64_t &X : Large)
      X = (X & 0x000FFFFFFFFFFFFFull) | (uint64_t(2045 + X % 2) << 52);
    // Nothing is skipped, and no bound is set on the result.
    Sweep L = sweepUnary(
        *Run, "sqrt", Large, [](double X) { return std::sqrt(X); },
        [](uint64_t, uint64_t) { return false; });
    std::printf("sqrt at 2^1022 and above: worst %llu ulp\n",
                static_cast<unsigned long long>(L.Worst));
  }
}

TEST_F(DoubleEmulationRun, RootSpecialCases) {
  const double Inf = INFINITY;
  // The NaN rows differ by function: sqrt returns a NaN operand unchanged, while rsqrt and recip
  // return 0x7FF8000000000000 for one. A negative operand gives sqrt and rsqrt the negative quiet
  // NaN instead. For recip, a negative subnormal acts as -0.0, whereas the smallest normal,
  // 2^-1022, still gives its true reciprocal.
  const struct {
    const char *Fn;
    uint64_t X, Expected;
  } Rows[] = {
      {"sqrt", bitsOf(4.0), bitsOf(2.0)},
      {"sqrt", bitsOf(0.25), bitsOf(0.5)},
      {"sqrt", bitsOf(0.0), bitsOf(0.0)},
      {"sqrt", bitsOf(-0.0), bitsOf(-0.0)},
      {"sqrt", bitsOf(Inf), bitsOf(Inf)},
      {"sqrt", bitsOf(-Inf), 0xFFF8000000000000ull},
      {"sqrt", bitsOf(-1.0), 0xFFF8000000000000ull},
      {"sqrt", 0x0000000000000001ull, bitsOf(0.0)}, // subnormals count as zeros
      {"sqrt", 0x7FF4000000000001ull, 0x7FF4000000000001ull},
      {"rsqrt", bitsOf(4.0), bitsOf(0.5)},
      {"rsqrt", bitsOf(0.0), bitsOf(Inf)},
      {"rsqrt", bitsOf(-0.0), bitsOf(-Inf)},
      {"rsqrt", bitsOf(Inf), bitsOf(0.0)},
      {"rsqrt", bitsOf(-Inf), 0xFFF8000000000000ull},
      {"rsqrt", bitsOf(-4.0), 0xFFF8000000000000ull},
      {"rsqrt", 0xFFF0000000000001ull, 0x7FF8000000000000ull},
      {"recip", bitsOf(0.0), bitsOf(Inf)},
      {"recip", bitsOf(-0.0), bitsOf(-Inf)},
      {"recip", 0x8000000000000001ull, bitsOf(-Inf)},
      {"recip", bitsOf(Inf), bitsOf(0.0)},
      {"recip", bitsOf(-0x1p1023), bitsOf(-0.0)},
      {"recip", bitsOf(0x1p-1022), bitsOf(0x1p1022)},
      {"recip", bitsOf(-4.0), bitsOf(-0.25)},
      {"recip", 0xFFF4000000000000ull, 0x7FF8000000000000ull},
  };
  for (const auto &R : Rows)
    EXPECT_EQ(hex(Exact->call1(R.Fn, R.X)), hex(R.Expected)) << R.Fn << "(" << hex(R.X) << ")";
  // rsqrt of normal numbers: within a few units of the host's 1/sqrt.
  for (uint64_t X : randomDoubles(500, 61, 200)) {
    // The sign is cleared because the root of a negative number is a NaN.
    X &= 0x7FFFFFFFFFFFFFFFull;
    // The host's value is itself rounded twice, in the root and in the division, so the bound
    // below is wider than for sqrt.
    uint64_t D = ulpDistance(Exact->call1("rsqrt", X), bitsOf(1.0 / std::sqrt(fromBits(X))));
    EXPECT_LE(D, 2u) << hex(X);
  }
}

} // namespace pxc::test::double_run_tests
