// The shared exponential and logarithm cores, run on the host through the
// registry as "::VEM::" built-ins: their edge values, the pair's accuracy
// against MPFR, and the committed logarithm tables against MPFR.
#include "MathRunFixture.h"

#include "builtins/math/LogLongTables.h"

#include "llvm/ADT/bit.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>

using namespace llvm;
using namespace pxc;
using namespace pxc::jit;
using namespace pxc::test;

namespace {

// The cores, through the registry.
const std::string ExpE = mangled("::VEM::Exp_common_e", "fi");
const std::string Exp10 = mangled("::VEM::Exp_common_10", "fi");
const char *const LogBases[] = {"e", "2", "10"};
std::string logLong(const char *Base) {
  return mangled(std::string("::VEM::LogLong_") + Base, "ff");
}

struct FloatPair {
  float Hi, Lo;
};

class MathCores : public testing::Test {
protected:
  static void SetUpTestSuite() {
    std::vector<Callee> C = {{ExpE, "float", {"float", "i32"}}, {Exp10, "float", {"float", "i32"}}};
    for (const char *B : LogBases)
      C.push_back({logLong(B), "<2 x float>", {"float", "float"}});
    Run.compile(C);
  }
  static void TearDownTestSuite() { Run.reset(); }
  void SetUp() override { ASSERT_TRUE(Run.ok()); }

  static float exp(const std::string &Core, float X, int32_t Y) {
    return Run.jit().call<float>(Core, X, Y);
  }
  static FloatPair log(const char *Base, float Src, float SrcLo) {
    return Run.jit().call<FloatPair>(logLong(Base), Src, SrcLo);
  }
  static inline MathRun Run;
};

TEST_F(MathCores, ExponentialEdgeValues) {
  EXPECT_EQ(exp(ExpE, -0.69314718f, 0), 0.5f);
  EXPECT_EQ(exp(ExpE, -87.34f, 0), 0.0f);
  EXPECT_EQ(exp(Exp10, -37.93f, 0), 0.0f);
  EXPECT_NEAR(exp(ExpE, 0.0f, 0), 1.0f, 2e-7f);
  EXPECT_NEAR(exp(Exp10, 2.0f, 0), 100.0f, 100.0f * 3e-7f);
  // y = 1 halves the result exactly while it stays normal.
  for (uint64_t Bits : randomBits(FloatFormat::Float, 4000, 31)) {
    float X = bit_cast<float>(uint32_t(Bits));
    if (!(std::fabs(X) < 87.0f))
      continue;
    for (const std::string *Core : {&ExpE, &Exp10}) {
      if (Core == &Exp10 && std::fabs(X) > 37.0f)
        continue;
      float Full = exp(*Core, X, 0), Half = exp(*Core, X, 1);
      if (std::isnormal(Half)) {
        EXPECT_TRUE(bit_cast<uint32_t>(Half) == bit_cast<uint32_t>(Full * 0.5f))
            << *Core << " " << X;
      }
    }
  }
}

TEST_F(MathCores, LogarithmEdgeValues) {
  const float Inf = std::numeric_limits<float>::infinity();
  for (const char *B : LogBases) {
    FloatPair One = log(B, 1.0f, 0.0f);
    EXPECT_TRUE(One.Hi == 0.0f && One.Lo == 0.0f) << B;
    EXPECT_EQ(log(B, Inf, 0.0f).Hi, Inf) << B;
    for (float Zero : {0.0f, -0.0f, 0x1p-140f, -0x1p-130f})
      EXPECT_EQ(log(B, Zero, 0.0f).Hi, -Inf) << B << " " << Zero;
    EXPECT_TRUE(std::isnan(log(B, -1.0f, 0.0f).Hi)) << B;
    EXPECT_TRUE(std::isnan(log(B, std::nanf(""), 0.0f).Hi)) << B;
  }
  FloatPair Two = log("2", 2.0f, 0.0f);
  MpReal Sum = MpReal(Two.Hi) + MpReal(Two.Lo);
  EXPECT_EQ(mpfr_cmp(Sum.get(), MpReal(1.0).get()), 0) << Two.Hi << " + " << Two.Lo;
}

// Over a sweep of normal src (and src_lo within half an ulp of it), the
// pair agrees with MPFR's logarithm well beyond float precision.
TEST_F(MathCores, LogarithmPairAgainstMpfr) {
  std::vector<uint64_t> Srcs = randomBits(FloatFormat::Float, 6000, 41);
  std::vector<uint64_t> Lows = randomBits(FloatFormat::Float, 6000, 42);
  for (const char *B : LogBases) {
    double Worst = 0;
    std::pair<float, float> WorstAt;
    for (size_t I = 0; I < Srcs.size(); ++I) {
      float Src = std::fabs(bit_cast<float>(uint32_t(Srcs[I])));
      if (!std::isnormal(Src))
        continue;
      // A low part below half an ulp of src, of either sign, or zero.
      float Lo = I % 3 == 0 ? 0.0f
                            : std::ldexp(std::fmod(bit_cast<float>(uint32_t(Lows[I])), 1.0f),
                                         std::ilogb(Src) - 25);
      if (!std::isfinite(Lo) || (Lo != 0 && !std::isnormal(Lo)))
        Lo = 0.0f;
      FloatPair P = log(B, Src, Lo);
      MpReal Arg = MpReal(Src) + MpReal(Lo), Exact;
      if (B[0] == 'e')
        mpfr_log(Exact.get(), Arg.get(), MPFR_RNDN);
      else if (B[0] == '2')
        mpfr_log2(Exact.get(), Arg.get(), MPFR_RNDN);
      else
        mpfr_log10(Exact.get(), Arg.get(), MPFR_RNDN);
      MpReal Diff = MpReal(P.Hi) + MpReal(P.Lo) - Exact;
      double Scale = std::max(std::fabs(Exact.round(FloatFormat::Double)), 0x1p-30);
      double Rel = std::fabs(Diff.round(FloatFormat::Double)) / Scale;
      if (Rel > Worst) {
        Worst = Rel;
        WorstAt = {Src, Lo};
      }
    }
    std::cout << "[bench] LogLong_" << B << ": relative error of the pair at most " << Worst
              << " (2^" << std::log2(Worst) << ") at (" << WorstAt.first << ", " << WorstAt.second
              << ")\n";
    // The polynomials hold to about 2^-30 at the ends of z's range; base
    // 10 carries its linear coefficient without a low part.
    EXPECT_LT(Worst, B[0] == '1' ? 0x1p-23 : 0x1p-29) << B;
  }
}

// The tables as committed are the MPFR values, rounded as the cores take
// them: hi to nearest float, lo the rest to nearest float.
TEST(LogLongTables, AgreeWithMpfr) {
  auto Split = [](const MpReal &V) {
    float Hi = float(V.round(FloatFormat::Float));
    float Lo = float((V - MpReal(Hi)).round(FloatFormat::Float));
    return std::pair{bit_cast<uint32_t>(Hi), bit_cast<uint32_t>(Lo)};
  };
  for (unsigned I = 0; I < loglong::Rows; ++I) {
    MpReal Q = MpReal(16.0) / MpReal(double(loglong::RatioDivisors[I]));
    auto [Hi, Lo] = Split(Q);
    EXPECT_EQ(loglong::HiIn[I], Hi) << I;
    EXPECT_EQ(loglong::LoIn[I], Lo) << I;
    struct Base {
      int (*Log)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
      const uint32_t *HiOut, *LoOut;
    };
    for (const Base &B : {Base{mpfr_log, loglong::HiOutE, loglong::LoOutE},
                          Base{mpfr_log2, loglong::HiOut2, loglong::LoOut2},
                          Base{mpfr_log10, loglong::HiOut10, loglong::LoOut10}}) {
      MpReal L;
      B.Log(L.get(), Q.get(), MPFR_RNDN);
      mpfr_neg(L.get(), L.get(), MPFR_RNDN);
      auto [OHi, OLo] = Split(L);
      // The rows of ratio 1 hold +0.0.
      EXPECT_EQ(B.HiOut[I], OHi == 0x80000000u ? 0u : OHi) << I;
      EXPECT_EQ(B.LoOut[I], OHi == 0x80000000u ? 0u : OLo) << I;
    }
  }
  // The rows the definition gives as bit patterns.
  EXPECT_EQ(loglong::HiIn[0], 0x3fba2e8cu);
  EXPECT_EQ(loglong::LoIn[8], 0xb2ba2e8cu);
  EXPECT_EQ(loglong::HiOutE[1], 0xbe934b11u);
  EXPECT_EQ(loglong::LoOutE[6], 0x3162af2eu);
  EXPECT_EQ(loglong::HiOut2[8], 0x3eeb3a9fu);
  EXPECT_EQ(loglong::LoOut2[0], 0xb2fe68b0u);
}

} // namespace
