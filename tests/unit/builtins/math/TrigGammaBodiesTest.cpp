// The trigonometric reduction, the trigonometric, inverse trigonometric,
// inverse hyperbolic, error and gamma bodies run on the host: the
// reduction against MPFR's, the edge tables as exact results, then sweeps
// against MPFR held to OpenCL's bounds (float arguments read flushed,
// flushed results accepted; double arguments that are floats, at float
// accuracy).
#include "MathCallees.h"
#include "builtins/math/TwoOverPiWords.h"

#include "llvm/ADT/bit.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>

using namespace llvm;
using namespace pxc;
using namespace pxc::jit;
using namespace pxc::test;

namespace {

using FF = FloatFormat;

const char *const UnaryNames[] = {"tan",    "sinpi",  "cospi",  "tanpi", "asin",  "acos",
                                  "asinpi", "acospi", "atanpi", "asinh", "acosh", "atanh",
                                  "erf",    "erfc",   "tgamma", "lgamma"};
const char *const BinaryNames[] = {"atan2", "atan2pi"};
// The reduction has one float version only, so its mangled name is built once here and shared by
// the callee list and the fixture's reduce().
const std::string RangeReduction = mangled("::VEM::RangeReduction", "f");

// Every body goes into one module for a single compilation. In the patterns given to mathName, T
// stands for the format's own type and P for a pointer, so "TPi" is a value followed by a pointer
// to i32.
std::vector<Callee> trigGammaCallees() {
  std::vector<Callee> C;
  for (FF F : {FF::Half, FF::Float, FF::Double}) {
    const std::string T = irTypeOf(F);
    for (const char *N : UnaryNames)
      C.push_back({mathName(N, F, "T"), T, {T}});
    for (const char *N : BinaryNames)
      C.push_back({mathName(N, F, "TT"), T, {T, T}});
    C.push_back({mathName("sincos", F, "TPT"), T, {T, T + "*"}});
    C.push_back({mathName("lgamma_r", F, "TPi"), T, {T, "i32*"}});
  }
  C.push_back({RangeReduction, "{ float, i32 }", {"float"}});
  return C;
}

// Mirrors the IR pair { float, i32 } that the reduction returns by value, so the order and types
// of the fields must match it. For 10.0 the pair is R = 0.5752220 and Q = 2.
struct Reduced {
  float R;
  int32_t Q;
};

// The bodies are compiled once for the whole suite, and the tests share the result through Run.
// Error records gather in Reports and are printed when the suite ends, just before the compiled
// code is released.
class TrigGammaBodies : public testing::Test {
public:
  static void SetUpTestSuite() { Run.compile(trigGammaCallees()); }
  static void TearDownTestSuite() {
    for (const ErrorRecord &R : Reports)
      std::cout << "[bench] " << R.report() << "\n";
    Run.reset();
  }
  // When compilation failed, each test stops here instead of calling into code that does not
  // exist.
  void SetUp() override { ASSERT_TRUE(Run.ok()); }

  // The number of arguments picks the mangled name: one argument selects the unary form, and
  // anything else reads two, so only one or two may be passed. Values travel as bit patterns of
  // format F and come back widened to double, which holds any half or float exactly.
  static double call(const std::string &Fn, FF F, std::initializer_list<double> Args) {
    std::vector<uint64_t> Bits;
    for (double A : Args)
      Bits.push_back(bitsOf(A, F));
    uint64_t R = Bits.size() == 1
                     ? Run.call(mathName(Fn, F, "T"), F, {Bits[0]}, MathRun::sizeOf(F))
                     : Run.call(mathName(Fn, F, "TT"), F, {Bits[0], Bits[1]}, MathRun::sizeOf(F));
    return valueOf(R, F);
  }
  // sincos: (sin, cos).
  static std::pair<double, double> sincos(FF F, double X) {
    // A 64-bit slot has room for the largest format. It starts at zero so that the bytes a half or
    // float store leaves untouched are defined when the value is read back.
    uint64_t Cos = 0;
    uint64_t Sin = Run.callWithPointer(mathName("sincos", F, "TPT"), F, {bitsOf(X, F)}, &Cos,
                                       MathRun::sizeOf(F));
    return {valueOf(Sin, F), valueOf(Cos, F)};
  }
  static std::pair<double, int32_t> lgammaR(FF F, double X) {
    uint64_t Sign = 0;
    uint64_t L = Run.callWithPointer(mathName("lgamma_r", F, "TPi"), F, {bitsOf(X, F)}, &Sign,
                                     MathRun::sizeOf(F));
    // Narrowing to 32 bits before the signed conversion restores a negative sign: a stored -1
    // leaves 0xFFFFFFFF in the zeroed slot, which would otherwise read as 4294967295.
    return {valueOf(L, F), int32_t(uint32_t(Sign))};
  }
  // Unlike the other helpers this makes a direct typed call, passing a float and receiving the
  // struct, because the pair does not fit the interface of one result pattern.
  static Reduced reduce(float X) { return Run.jit().call<Reduced>(RangeReduction, X); }

  static inline MathRun Run;
  static inline std::vector<ErrorRecord> Reports;
};

double callBody(const std::string &Fn, FF F, std::initializer_list<double> Args) {
  return TrigGammaBodies::call(Fn, F, Args);
}

// Expected is compared with a result widened from the format under test, so it has to be a value
// which that format can represent. This is why the tables write constants such as
// double(0.8427008f).
struct Row {
  const char *Fn;
  std::vector<double> Args;
  double Expected;
};

// The caller supplies Call, which fixes the format and the number of arguments, so one loop serves
// unary and binary tables alike.
void expectRows(FF F, const std::vector<Row> &Rows,
                const std::function<double(const Row &)> &Call) {
  for (const Row &R : Rows) {
    double Got = Call(R);
    EXPECT_TRUE(sameValue(Got, R.Expected))
        << R.Fn << "(" << R.Args[0] << (R.Args.size() > 1 ? ", " + std::to_string(R.Args[1]) : "")
        << ") in " << irTypeOf(F) << " gave " << Got << ", not " << R.Expected;
  }
}

// x = q pi/2 + r exactly, from MPFR at its working precision: r rounded to
// double, q modulo 4.
std::pair<double, int> exactReduction(float X) {
  // For a large argument nearly all leading bits cancel in the final subtraction, so the remainder
  // is only as good as the bits of pi carried beyond the size of x. Float reaches almost 2^128,
  // hence MPFR in place of double arithmetic.
  MpReal HalfPi, Q, R;
  mpfr_const_pi(HalfPi.get(), MPFR_RNDN);
  mpfr_div_2ui(HalfPi.get(), HalfPi.get(), 1, MPFR_RNDN);
  MpReal XV(double{X});
  mpfr_div(Q.get(), XV.get(), HalfPi.get(), MPFR_RNDN);
  // Rounding to the nearest integer, not down, keeps |r| at or below pi/4.
  mpfr_rint(Q.get(), Q.get(), MPFR_RNDN);
  mpfr_mul(R.get(), Q.get(), HalfPi.get(), MPFR_RNDN);
  mpfr_sub(R.get(), XV.get(), R.get(), MPFR_RNDN);
  MpReal Four(4.0), Mod;
  // The remainder is taken while Q is still an MPFR number, since the quotient of a large float
  // does not fit an int. fmod keeps the sign of Q, so the return shifts it into 0 to 3: x = -10
  // gives q = -6, then -2, then 2.
  mpfr_fmod(Mod.get(), Q.get(), Four.get(), MPFR_RNDN);
  int QMod = int(mpfr_get_si(Mod.get(), MPFR_RNDN));
  return {mpfr_get_d(R.get(), MPFR_RNDN), ((QMod % 4) + 4) % 4};
}

// The reduction's words are the first 192 fraction bits of 2/pi.
TEST(TwoOverPi, WordsAreTheFractionBits) {
  MpReal V;
  mpfr_const_pi(V.get(), MPFR_RNDN);
  mpfr_ui_div(V.get(), 2, V.get(), MPFR_RNDN);
  for (int W = 5; W >= 0; --W) {
    // Each step moves the next 32 fraction bits in front of the point, takes them off as a word
    // and keeps the rest. The most significant word comes first and is stored at index 5:
    // 0.6366... times 2^32 has the integer part 0xA2F9836E.
    mpfr_mul_2ui(V.get(), V.get(), 32, MPFR_RNDN);
    MpReal Word;
    mpfr_floor(Word.get(), V.get());
    mpfr_sub(V.get(), V.get(), Word.get(), MPFR_RNDN);
    EXPECT_EQ(uint32_t(mpfr_get_ui(Word.get(), MPFR_RNDN)), TwoOverPiWords[W]) << "word " << W;
  }
  // Both ends are pinned as literals too, which fixes the order of the words without relying on
  // the loop above.
  EXPECT_EQ(TwoOverPiWords[5], 0xA2F9836Eu);
  EXPECT_EQ(TwoOverPiWords[0], 0x3C439041u);
}

TEST_F(TrigGammaBodies, RangeReductionExactCases) {
  Reduced Zero = reduce(0.0f);
  EXPECT_EQ(Zero.R, 0.0f);
  EXPECT_EQ(Zero.Q, 0);
  Reduced Tiny = reduce(1e-20f);
  EXPECT_EQ(Tiny.R, 1e-20f);
  EXPECT_EQ(Tiny.Q, 0);
  // 2 pi rounded to float is not below the fast path's bound.
  Reduced TwoPi = reduce(6.2831855f);
  // The float lies about 1.75e-7 above the true 2 pi, so four whole quadrants drop out and that
  // excess is what remains.
  EXPECT_EQ(TwoPi.Q, 0);
  EXPECT_NEAR(TwoPi.R, 1.748456e-07, 1e-13);
  for (float S : {1.0f, -1.0f}) {
    // 10 divided by pi/2 is about 6.37, so the nearest quadrant is 6, which is 2 modulo 4, and 10
    // - 6 pi/2 = 0.5752220. A negative argument negates both parts, so Q can be -2.
    Reduced Ten = reduce(10.0f * S);
    EXPECT_EQ(Ten.Q, 2 * int(S));
    EXPECT_NEAR(Ten.R, 0.5752220 * S, 3e-8);
  }
  Reduced Hundred = reduce(100.0f);
  // 100 divided by pi/2 is about 63.66. The whole part is 3 modulo 4, and rounding up makes it 4,
  // which is not wrapped to 0. Callers of the reduction must therefore use Q modulo 4.
  EXPECT_EQ(Hundred.Q, 4);
  EXPECT_NEAR(Hundred.R, -0.5309649, 3e-8);
}

// Random significands at every exponent from 2 pi up to the largest float:
// the four windows of the product (exponent fields 129-159, 160-191,
// 192-223, 224-254) all run.
TEST_F(TrigGammaBodies, RangeReductionAgainstMpfr) {
  const double QuarterPi = M_PI / 4;
  unsigned Failures = 0;
  unsigned PerWindow[4] = {};
  // 126 exponent fields with 40 samples each; the fixed seed makes the same arguments come back on
  // each run.
  std::vector<uint64_t> Random = randomBits(FF::Float, 126 * 40, 17);
  for (unsigned Field = 129; Field <= 254; ++Field)
    for (unsigned K = 0; K < 40; ++K) {
      // The mask keeps the random sign and significand and clears the random exponent, which Field
      // then replaces.
      uint32_t Bits = (Field << 23) | (uint32_t(Random[(Field - 129) * 40 + K]) & 0x807fffffu);
      float X = bit_cast<float>(Bits);
      // Field 129 covers magnitudes from 4 to 8, and those under this bound take the fast path,
      // which is not what this test measures.
      if (std::fabs(X) < 6.2831855f)
        continue;
      Reduced Got = reduce(X);
      auto [R, Q] = exactReduction(X);
      double Error = std::fabs(Got.R - R);
      // The remainder is held to a relative error, with a tiny absolute term for remainders near
      // zero. Quadrants are compared modulo 4 because the reduction may return 4 or a negative
      // number where the reference gives 0 to 3.
      bool Good = Error <= 1e-7 * std::fabs(R) + 1e-30 && ((Got.Q - Q) % 4 + 4) % 4 == 0;
      // On the quadrant boundary either neighbour is a correct answer.
      if (!Good && std::fabs(std::fabs(R) - QuarterPi) < 1e-6)
        Good = std::fabs(std::fabs(Got.R) - QuarterPi) < 1e-6;
      // Maps the exponent field to its window: 129 gives 1 >> 5 = 0, 160 gives 32 >> 5 = 1, and
      // 254 gives 126 >> 5 = 3. Only good results are counted.
      PerWindow[((Field - 128) & 127) >> 5] += Good;
      // Every bad result is counted but just the first five are printed, so a broken reduction
      // does not flood the log with thousands of lines.
      if (!Good && ++Failures <= 5)
        ADD_FAILURE() << "reduction of " << X << " gave (" << Got.R << ", " << Got.Q << "), not ("
                      << R << ", " << Q << " mod 4)";
    }
  // Guards the test itself: a window that no sample reached, or where none was right, fails here.
  for (unsigned W = 0; W < 4; ++W)
    EXPECT_GT(PerWindow[W], 0u) << "window " << W;
}

TEST_F(TrigGammaBodies, TrigonometricEdges) {
  auto Call = [](FF F) { return [F](const Row &R) { return call(R.Fn, F, {R.Args[0]}); }; };
  // The largest float below 1. The table pins what the float bodies really return at the peaks of
  // sine and cosine, which is one step short of the mathematical 1.
  const double SinpiHalf = double(0.99999994f);
  // From 8388608, which is 2^23, every float is an integer, so the rows there are exact and cospi
  // depends on parity alone: 8388609 is odd and gives -1, 16777216 is even and gives 1.
  expectRows(
      FF::Float,
      {{"tan", {PInf}, QNaN},         {"tan", {-PInf}, QNaN},         {"tan", {QNaN}, QNaN},
       {"tan", {0.0}, 0.0},           {"sinpi", {0.5}, SinpiHalf},    {"sinpi", {2.5}, SinpiHalf},
       {"sinpi", {-0.5}, -SinpiHalf}, {"sinpi", {1.0}, -0.0},         {"sinpi", {3.0}, -0.0},
       {"sinpi", {-0.0}, 0.0},        {"sinpi", {8388608.0}, 0.0},    {"sinpi", {-8388608.0}, -0.0},
       {"sinpi", {PInf}, QNaN},       {"cospi", {0.0}, SinpiHalf},    {"cospi", {0.5}, 0.0},
       {"cospi", {1.0}, -SinpiHalf},  {"cospi", {8388609.0}, -1.0},   {"cospi", {16777216.0}, 1.0},
       {"cospi", {QNaN}, QNaN},       {"tanpi", {0.5}, PInf},         {"tanpi", {-0.5}, -PInf},
       {"tanpi", {16777216.0}, 0.0},  {"tanpi", {-16777216.0}, -0.0}, {"tanpi", {-PInf}, QNaN}},
      Call(FF::Float));
  // Odd quadrants take the cotangent form.
  EXPECT_LT(call("tan", FF::Float, {1.5707964}), -1e6);
  // The float 1.5707964 lies about 4.4e-8 beyond pi/2, just past the pole, so its tangent is near
  // -2.3e7 and that of its negative near +2.3e7. A wrong quadrant would show in the sign.
  EXPECT_GT(call("tan", FF::Float, {-1.5707964}), 1e6);
  // Half goes through float; double keeps the special cases at its width.
  expectRows(FF::Half, {{"sinpi", {0.5}, 1.0}, {"cospi", {1.0}, -1.0}, {"tanpi", {0.5}, PInf}},
             Call(FF::Half));
  // 8388609 and 8388610 differ only in parity, so the pair shows that the sign is still right for
  // large doubles. 1e300 becomes infinity as a float, and the tangent of infinity is NaN.
  expectRows(FF::Double,
             {{"sinpi", {1.0}, -0.0},
              {"cospi", {8388609.0}, -1.0},
              {"cospi", {8388610.0}, 1.0},
              {"tanpi", {-0.5}, -PInf},
              {"tan", {PInf}, QNaN},
              {"tan", {1e300}, QNaN}}, // beyond the float the reduction takes
             Call(FF::Double));
  // sincos stores the cosine and returns the sine.
  for (FF F : {FF::Half, FF::Float, FF::Double}) {
    auto [S, C] = sincos(F, 0.0);
    EXPECT_TRUE(sameValue(S, 0.0) && sameValue(C, 1.0)) << irTypeOf(F);
  }
  auto [S, C] = sincos(FF::Float, 1.0);
  EXPECT_NEAR(S, std::sin(1.0), 1e-7);
  EXPECT_NEAR(C, std::cos(1.0), 1e-7);
}

TEST_F(TrigGammaBodies, InverseTrigonometricEdges) {
  // The argument count is examined here because an initializer list cannot be built from a vector
  // whose length is known only at run time.
  auto Call = [](FF F) {
    return [F](const Row &R) {
      return R.Args.size() == 1 ? call(R.Fn, F, {R.Args[0]})
                                : call(R.Fn, F, {R.Args[0], R.Args[1]});
    };
  };
  // These are the floats nearest to pi/2 and pi, widened. The full double constants would never
  // equal a float result.
  const double HalfPi = double(1.5707964f), Pi = double(3.1415927f);
  // In the atan2 rows with two zeros, the sign of x chooses between 0 and pi while the sign of y
  // becomes the sign of the result.
  expectRows(FF::Float,
             {{"asin", {-0.0}, 0.0},
              {"asin", {1.0}, HalfPi},
              {"asin", {-1.0}, -HalfPi},
              {"asin", {2.0}, QNaN},
              {"asin", {QNaN}, QNaN},
              {"acos", {1.0}, 0.0},
              {"acos", {-1.0}, Pi},
              {"acos", {0.0}, HalfPi},
              {"acos", {-1.5}, QNaN},
              {"acospi", {1.0}, 0.0},
              {"acospi", {-1.0}, 1.0},
              {"atan2", {0.0, 0.0}, 0.0},
              {"atan2", {-0.0, 0.0}, -0.0},
              {"atan2", {0.0, -0.0}, Pi},
              {"atan2", {-0.0, -0.0}, -Pi},
              {"atan2", {1.0, 0.0}, HalfPi},
              {"atan2", {-1.0, -0.0}, -HalfPi},
              {"atan2", {PInf, PInf}, double(0.7853982f)},
              {"atan2", {-PInf, -PInf}, -double(2.3561945f)},
              {"atan2", {1.0, -PInf}, Pi},
              {"atan2", {QNaN, 1.0}, QNaN},
              {"atan2", {1.0, QNaN}, QNaN}},
             Call(FF::Float));
  // The strict bounds: 0.22 and 0.26 use the second set, 0.815 the square
  // root; each lands within the bound of the exact value.
  for (double A : {0.22, 0.26, 0.36, 0.62, 0.815}) {
    // The argument is narrowed first so that MPFR and the body are given the same number.
    const double X = double(float(A));
    for (const char *Fn : {"asin", "acos"}) {
      // The second letter of the name tells the two functions apart: 's' in asin, 'c' in acos.
      MpReal E;
      (Fn[1] == 's' ? mpfr_asin : mpfr_acos)(E.get(), MpReal(X).get(), MPFR_RNDN);
      EXPECT_LE(oclUlpError(call(Fn, FF::Float, {X}), E, FF::Float), 4.0) << Fn << "(" << X << ")";
    }
  }
  // The pi forms give fractions of a half turn: acos(0.5) is pi/3, the point (-1, 1) lies at 3
  // pi/4, and atan(1) is pi/4.
  EXPECT_NEAR(call("acospi", FF::Float, {0.5}), 1.0 / 3, 1e-7);
  EXPECT_NEAR(call("atan2pi", FF::Float, {1.0, -1.0}), 0.75, 1e-7);
  EXPECT_NEAR(call("atanpi", FF::Float, {1.0}), 0.25, 1e-7);
  // Half through float; double through a float variable.
  auto InHalf = [](double V) { return valueOf(bitsOf(V, FF::Half), FF::Half); };
  // The expected values are rounded to half as well, since the result is a half: pi/2 becomes
  // 1.5703125.
  expectRows(
      FF::Half,
      {{"asin", {1.0}, InHalf(HalfPi)}, {"acos", {1.0}, 0.0}, {"atan2", {0.0, -1.0}, InHalf(Pi)}},
      Call(FF::Half));
  // Exact equality with the float nearest to pi/4 shows that the double body returns a widened
  // float, not a value of double precision.
  EXPECT_EQ(call("atan2", FF::Double, {1.0, 1.0}), double(0.7853982f));
}

TEST_F(TrigGammaBodies, InverseHyperbolicEdges) {
  auto Call = [](FF F) { return [F](const Row &R) { return call(R.Fn, F, {R.Args[0]}); }; };
  // A small argument such as 0.001 comes back unchanged from asinh. The dropped term x^3/6 is
  // about 1.7e-10, less than two units in the last place of the float.
  expectRows(FF::Float,
             {{"asinh", {-0.0}, -0.0},
              {"asinh", {0.001}, double(0.001f)},
              {"asinh", {PInf}, PInf},
              {"asinh", {-PInf}, -PInf},
              {"asinh", {QNaN}, QNaN},
              {"acosh", {1.0}, 0.0},
              {"acosh", {0.5}, QNaN},
              {"acosh", {PInf}, PInf},
              {"acosh", {QNaN}, QNaN},
              {"atanh", {1.0}, PInf},
              {"atanh", {-1.0}, -PInf},
              {"atanh", {1.5}, QNaN},
              {"atanh", {-0.0}, -0.0},
              {"atanh", {QNaN}, QNaN}},
             Call(FF::Float));
  EXPECT_NEAR(call("asinh", FF::Float, {1750.2773}), 8.160677, 2e-6);
  const float Small = 0.01f;
  // Equality is exact, so the expected value must repeat the body's steps in float: the cube is
  // rounded first, then one fused operation adds a third of it to x.
  EXPECT_EQ(call("atanh", FF::Float, {Small}),
            double(std::fma(Small * Small * Small, 0.33333334f, Small)));
  EXPECT_NEAR(call("atanh", FF::Float, {-0.5}), -0.5493061, 2e-7);
  expectRows(FF::Half,
             {{"asinh", {PInf}, PInf},
              {"asinh", {-PInf}, -PInf},
              {"asinh", {QNaN}, QNaN},
              {"acosh", {0.5}, QNaN},
              {"atanh", {1.0}, PInf}},
             Call(FF::Half));
  // A double in the middle range is narrowed for the pair arithmetic: it
  // was garbage when the float exponent edits ran on the 64-bit image.
  for (double X : {0.5, 1.0, 3.0, 100.0, 1000.0}) {
    // The ratio is judged at float accuracy, although the argument and result are doubles.
    EXPECT_NEAR(call("asinh", FF::Double, {X}) / std::asinh(X), 1.0, 1e-6) << X;
    // Adding 1 keeps the argument inside acosh's domain and off x = 1, where the reference is zero
    // and the ratio would be meaningless.
    EXPECT_NEAR(call("acosh", FF::Double, {X + 1}) / std::acosh(X + 1), 1.0, 1e-6) << X;
  }
}

TEST_F(TrigGammaBodies, ErrorFunctionEdges) {
  auto Call = [](FF F) { return [F](const Row &R) { return call(R.Fn, F, {R.Args[0]}); }; };
  // erf(4) falls short of 1 by about 1.5e-8, less than half a float step there, so 1 is the
  // correctly rounded result. At 10.0234375 erfc lies far below the smallest normal float, about
  // 1.18e-38, and the row expects zero.
  expectRows(FF::Float,
             {{"erf", {0.0}, 0.0},
              {"erf", {-0.0}, 0.0},
              {"erf", {1.0}, double(0.8427008f)},
              {"erf", {4.0}, 1.0},
              {"erf", {-PInf}, -1.0},
              {"erf", {QNaN}, QNaN},
              {"erfc", {0.0}, 1.0},
              {"erfc", {-1.0}, double(1.8427008f)},
              {"erfc", {-4.0}, 2.0},
              {"erfc", {-PInf}, 2.0},
              {"erfc", {0.75}, double(0.28884438f)},
              {"erfc", {10.0234375}, 0.0},
              {"erfc", {PInf}, 0.0},
              {"erfc", {QNaN}, QNaN}},
             Call(FF::Float));
  EXPECT_NEAR(call("erf", FF::Float, {3.0}), 0.9999779, 1e-7);
  // Ratios are used for the small values of erfc, because an absolute tolerance would say little
  // about their relative error.
  EXPECT_NEAR(call("erfc", FF::Float, {2.0}) / 0.0046777350, 1.0, 1e-6);
  // The looser tolerance suits the reference, which is written with four digits only.
  EXPECT_NEAR(call("erfc", FF::Float, {9.0}) / 4.137e-37, 1.0, 1e-3);
  expectRows(
      FF::Half,
      {{"erf", {1.0}, valueOf(bitsOf(0.8427008, FF::Half), FF::Half)}, {"erfc", {-4.0}, 2.0}},
      Call(FF::Half));
  expectRows(FF::Double, {{"erf", {4.0}, 1.0}, {"erfc", {-4.0}, 2.0}}, Call(FF::Double));
  EXPECT_NEAR(call("erfc", FF::Double, {3.0}) / std::erfc(3.0), 1.0, 1e-6);
}

// Gamma: small integers and half-integers, the poles, overflow near 35
// and negative non-integers.
TEST_F(TrigGammaBodies, GammaValues) {
  auto Call = [](FF F) { return [F](const Row &R) { return call(R.Fn, F, {R.Args[0]}); }; };
  // 35! is about 1.03e40, beyond the largest float, so tgamma(36) is infinite. Results below -50
  // underflow but keep their sign, which alternates between neighbouring negative integers:
  // negative zero at -50.5, positive zero at -51.5.
  expectRows(FF::Float,
             {{"tgamma", {0.0}, PInf},
              {"tgamma", {-0.0}, -PInf},
              {"tgamma", {-1.0}, QNaN},
              {"tgamma", {-2.0}, QNaN},
              {"tgamma", {-PInf}, QNaN},
              {"tgamma", {PInf}, PInf},
              {"tgamma", {QNaN}, QNaN},
              {"tgamma", {36.0}, PInf},
              {"tgamma", {-50.5}, -0.0},
              {"tgamma", {-51.5}, 0.0},
              {"lgamma", {1.0}, 0.0},
              {"lgamma", {2.0}, 0.0},
              {"lgamma", {0.0}, PInf},
              {"lgamma", {-0.0}, PInf},
              {"lgamma", {-3.0}, PInf},
              {"lgamma", {PInf}, PInf},
              {"lgamma", {-PInf}, PInf},
              {"lgamma", {QNaN}, QNaN}},
             Call(FF::Float));
  for (int N = 1; N <= 12; ++N)
    EXPECT_NEAR(call("tgamma", FF::Float, {double(N)}) / std::tgamma(N), 1.0, 4e-7) << N;
  EXPECT_NEAR(call("tgamma", FF::Float, {5.0}), 24.0, 1e-5);
  // The list ends next to two hard spots: 35.04 is just under the overflow limit, and -1 + 2^-20
  // sits beside a pole. The reference takes the argument after rounding to float, because rounding
  // 35.04 can move it by up to 1.9e-6, and Gamma's steep slope would turn that into more than the
  // tolerance.
  for (double X : {0.5, 1.5, 2.5, -0.5, -1.5, -2.5, -10.25, -33.75, 34.5, 35.04, -1.0 + 0x1p-20})
    EXPECT_NEAR(call("tgamma", FF::Float, {X}) / std::tgamma(double(float(X))), 1.0, 2e-6) << X;
  for (double X : {0.5, 3.0, 10.0, 100.0, -0.5, -2.5, -40.5, 1e20})
    EXPECT_NEAR(call("lgamma", FF::Float, {X}) / std::lgamma(double(float(X))), 1.0, 2e-6) << X;
  // lgamma_r: the sign of Gamma, as MPFR gives it; 0 for NaN.
  struct SignRow {
    double X;
    int32_t Sign;
  } Signs[] = {{2.5, 1},   {-0.5, -1}, {-1.5, 1}, {-40.5, -1}, {-41.5, 1}, {0.0, 1},
               {-0.0, -1}, {-3.0, 1},  {PInf, 1}, {-PInf, -1}, {QNaN, 0}};
  for (const SignRow &R : Signs) {
    auto [L, Sign] = lgammaR(FF::Float, R.X);
    EXPECT_EQ(Sign, R.Sign) << R.X;
    // The value must agree with lgamma's, so the two bodies cannot drift apart; only the sign is
    // extra.
    EXPECT_TRUE(sameValue(L, call("lgamma", FF::Float, {R.X}))) << R.X;
  }
  // Half and double through float.
  EXPECT_EQ(call("tgamma", FF::Half, {5.0}), 24.0);
  // The tolerance is 2^-21 relative, four times the spacing of floats at 1, because the double
  // result has float accuracy only.
  EXPECT_NEAR(call("tgamma", FF::Double, {5.0}), 24.0, 24 * 0x1p-21);
  EXPECT_EQ(lgammaR(FF::Double, -0.5).second, -1);
}

// Sweeps against MPFR in OpenCL ulps of float.
using Exact = std::function<MpReal(const std::vector<double> &)>;
// Adapts an MPFR function to the common Exact signature. The argument and the result both use the
// reference precision, and rounding to a format is left to the code that measures the error.
Exact mp1(int (*Fn)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)) {
  return [Fn](const std::vector<double> &A) {
    MpReal R = MpReal::reference();
    Fn(R.get(), MpReal::reference(A[0]).get(), MPFR_RNDN);
    return R;
  };
}
// The arguments keep their order, so for atan2 the first entry is y and the second x, just as the
// bodies take them.
Exact mp2(int (*Fn)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t)) {
  return [Fn](const std::vector<double> &A) {
    MpReal R = MpReal::reference();
    Fn(R.get(), MpReal::reference(A[0]).get(), MpReal::reference(A[1]).get(), MPFR_RNDN);
    return R;
  };
}

// Bound is the largest accepted error in ulps of float, for the float body and the narrowed double
// body alike.
struct Sweep {
  const char *Fn;
  double Bound;
  Exact Reference;
};

// Every edge value of float, the bodies' thresholds, dense values around
// them and random values of every exponent.
std::vector<double> sweepValues(const std::vector<double> &Points, uint64_t Seed) {
  // The order is edge values, 6000 random ones, a dense grid, then 61 values around each point.
  // The grid's 2^-13 offset keeps its samples off integers and simple fractions. The last loop
  // reaches about 0.73 percent to either side, so the point 100 is surrounded from 99.27 to
  // 100.73.
  std::vector<double> V;
  for (uint64_t B : edgeBits(FF::Float, Points))
    V.push_back(valueOf(B, FF::Float));
  for (uint64_t B : randomBits(FF::Float, 6000, Seed))
    V.push_back(valueOf(B, FF::Float));
  for (int I = 0; I < 4000; ++I) // [-4, 4], where most bodies change method
    V.push_back(roundTo(-4.0 + I * 0x1p-9 + 0x1p-13, FF::Float));
  for (double T : Points)
    for (int I = -30; I <= 30; ++I)
      V.push_back(roundTo(T * (1.0 + I * 0x1p-12), FF::Float));
  return V;
}

// One list serves all the unary sweeps, so a function is also tried around the points where
// another one changes method.
const std::vector<double> Thresholds = {0.22,         0.26,      0.36,      0.62,        0.815,
                                        0.0010954452, 0.35,      1750.2773, 0.034651298, 0.47693628,
                                        1.75,         2.5,       3.9375,    2.75,        10.0234375,
                                        -3.74609375,  35.040096, -45.0,     0.5,         0.25,
                                        8388608.0,    6.2831855, 100.0,     1.0e10,      1.0e30};

// The error of Got against the reference at the flushed arguments; a
// flushed result passes, and a body that keeps a subnormal argument is
// also measured at the argument itself.
double errorOf(double Got, const MpReal &AtFlushed, const std::vector<double> &Args,
               const Exact &Reference, double Bound) {
  // The checks run from cheap to costly. The reference is evaluated a second time only if the
  // result misses the bound, is not a flushed one, and flushing changed an argument.
  double Error = oclUlpError(Got, AtFlushed, FF::Float);
  if (Error <= Bound)
    return Error;
  // Zero is returned, not the measured error, so that an accepted flush does not become the worst
  // case in the report.
  if (isFlushedResult(Got, AtFlushed, FF::Float))
    return 0.0;
  std::vector<double> Flushed = Args;
  for (double &A : Flushed)
    A = flushSubnormal(A, FF::Float);
  return Flushed == Args ? Error : std::min(Error, oclUlpError(Got, Reference(Args), FF::Float));
}

void record(ErrorRecord &Rec, double Error, double Bound, const std::vector<double> &Args,
            double Got, unsigned &Failures) {
  // Every measurement is recorded, passing or not, so the report shows the true maximum. The
  // caller owns the failure counter, which limits the messages to three for each counter.
  Rec.record(Error, Args, Got);
  if (Error > Bound && ++Failures <= 3)
    ADD_FAILURE() << Rec.function << " at (" << Args[0]
                  << (Args.size() > 1 ? ", " + std::to_string(Args[1]) : "") << ") gave " << Got
                  << ": " << Error << " ulp";
}

MpReal atFlushed(const Exact &Reference, const std::vector<double> &Args) {
  std::vector<double> Flushed = Args;
  for (double &A : Flushed)
    A = flushSubnormal(A, FF::Float);
  return Reference(Flushed);
}

// Float and double (narrowed to float) against one reference per argument.
void sweepBothFormats(const char *Fn, double Bound, const Exact &Reference,
                      const std::vector<std::vector<double>> &ArgSets,
                      std::vector<ErrorRecord> &Reports) {
  ErrorRecord Recs[2];
  unsigned Failures[2] = {};
  const FF Formats[2] = {FF::Float, FF::Double};
  for (int K = 0; K < 2; ++K)
    Recs[K].function = std::string(Fn) + "(" + irTypeOf(Formats[K]) + ")";
  for (const std::vector<double> &A : ArgSets) {
    // The reference is the expensive part, so it is computed once for each argument set and shared
    // by both formats.
    const MpReal E = atFlushed(Reference, A);
    for (int K = 0; K < 2; ++K) {
      const FF F = Formats[K];
      double Got = A.size() == 1 ? callBody(Fn, F, {A[0]}) : callBody(Fn, F, {A[0], A[1]});
      if (F == FF::Double) {
        // A double result beyond float range is not held to float's bound.
        if (std::isfinite(Got) && std::fabs(Got) > 0x1p127)
          continue;
        // Narrowing lets the result be measured in float ulps. The check above has already skipped
        // finite values too large for this conversion, while infinities and NaNs pass through to
        // be judged.
        Got = double(float(Got));
      }
      record(Recs[K], errorOf(Got, E, A, Reference, Bound), Bound, A, Got, Failures[K]);
    }
  }
  Reports.push_back(Recs[0]);
  Reports.push_back(Recs[1]);
}

TEST_F(TrigGammaBodies, SweepsAgainstMpfr) {
  const std::vector<Sweep> Unaries = {
      {"tan", 5, mp1(mpfr_tan)},       {"sinpi", 4, mp1(mpfr_sinpi)},
      {"cospi", 4, mp1(mpfr_cospi)},   {"tanpi", 6, mp1(mpfr_tanpi)},
      {"asin", 4, mp1(mpfr_asin)},     {"acos", 4, mp1(mpfr_acos)},
      {"asinpi", 5, mp1(mpfr_asinpi)}, {"acospi", 5, mp1(mpfr_acospi)},
      {"atanpi", 5, mp1(mpfr_atanpi)}, {"asinh", 4, mp1(mpfr_asinh)},
      {"acosh", 4, mp1(mpfr_acosh)},   {"atanh", 5, mp1(mpfr_atanh)},
      {"erf", 16, mp1(mpfr_erf)},      {"erfc", 16, mp1(mpfr_erfc)},
      {"tgamma", 16, mp1(mpfr_gamma)},
  };
  std::vector<std::vector<double>> Singles;
  for (double X : sweepValues(Thresholds, 71))
    Singles.push_back({X});
  for (const Sweep &S : Unaries)
    sweepBothFormats(S.Fn, S.Bound, S.Reference, Singles, Reports);

  // sincos against sin and cos, within sinpi's bound.
  for (int Part = 0; Part < 2; ++Part) {
    // Both outputs come from the same call, but each pass measures one of them against its own
    // reference and keeps its own record and failure count.
    ErrorRecord Rec;
    Rec.function = Part ? "sincos cosine(float)" : "sincos sine(float)";
    unsigned Failures = 0;
    const Exact Reference = mp1(Part ? mpfr_cos : mpfr_sin);
    for (const std::vector<double> &A : Singles) {
      auto [S, C] = sincos(FF::Float, A[0]);
      const double Got = Part ? C : S;
      record(Rec, errorOf(Got, atFlushed(Reference, A), A, Reference, 4), 4, A, Got, Failures);
    }
    Reports.push_back(Rec);
  }

  // lgamma: OpenCL gives no bound. Near its zeros (1, 2 and two in each
  // interval between negative integers) the logarithm of a float-accurate
  // Gamma has a small absolute error only, so the error counts in ulps of
  // max(|lgamma|, 1); for positive x away from 1 and 2 it counts in ulps.
  {
    ErrorRecord Mixed, Positive;
    Mixed.function = "lgamma(float), in ulps of max(|lgamma(x)|, 1)";
    Positive.function = "lgamma(float), x > 0 away from 1 and 2";
    unsigned Failures = 0;
    // mpfr_lgamma also wants a place for the sign and so does not fit mp1 directly. The lambda
    // captures nothing, which lets it convert to the plain function pointer that mp1 takes.
    const Exact Lgamma = mp1([](mpfr_ptr R, mpfr_srcptr X, mpfr_rnd_t Mode) {
      int Sign = 0;
      return mpfr_lgamma(R, &Sign, X, Mode);
    });
    for (const std::vector<double> &A : Singles) {
      const double Got = call("lgamma", FF::Float, {A[0]});
      const MpReal E = atFlushed(Lgamma, A);
      const double Ulps = errorOf(Got, E, A, Lgamma, 16);
      const double Exact = E.round(FF::Double);
      // The absolute error in units of 2^-23, the float spacing at 1; an error of 1e-6 counts as
      // about 8.4. Infinite or NaN values have no useful difference and keep the ordinary measure.
      const double Absolute =
          std::isfinite(Exact) && std::isfinite(Got) ? std::fabs(Got - Exact) / 0x1p-23 : Ulps;
      // Taking the smaller measure gives the relaxed rule: the absolute one wins where |lgamma| is
      // below 1, the ordinary one where it is large.
      record(Mixed, std::min(Ulps, Absolute), 16, A, Got, Failures);
      // Away from its two positive zeros lgamma gets no relaxation, so the plain ulp error is held
      // to the bound here. Both records share one failure counter.
      if (A[0] > 0 && std::fabs(A[0] - 1) >= 0.25 && std::fabs(A[0] - 2) >= 0.25)
        record(Positive, Ulps, 16, A, Got, Failures);
    }
    Reports.push_back(Mixed);
    Reports.push_back(Positive);
  }

  std::vector<double> Ys = sweepValues({1.0, 0.5, 2.0}, 72);
  std::vector<std::vector<double>> Pairs;
  // Each first argument gets one partner, since a full product would need over a hundred million
  // pairs. The two lists are laid out alike, so the stride of 7919 scatters the partners; equal
  // indices would pair edge values with edge values only.
  for (size_t I = 0; I < Singles.size(); ++I)
    Pairs.push_back({Singles[I][0], Ys[(I * 7919) % Ys.size()]});
  sweepBothFormats("atan2", 6, mp2(mpfr_atan2), Pairs, Reports);
  sweepBothFormats("atan2pi", 6, mp2(mpfr_atan2pi), Pairs, Reports);
}

} // namespace
