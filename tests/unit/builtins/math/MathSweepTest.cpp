// The numerical bench: each math body of half, float and double run over the
// edge values of its format and random values of every exponent, measured
// against MPFR in OpenCL's ulps, and held to its bound. The float paths that
// treat subnormal arguments as zero are measured at the flushed arguments,
// and a result flushed to zero is accepted. The per-function report (largest
// error and where it occurs) goes to the test's output.
#include "MathCallees.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>

using namespace pxc;
using namespace pxc::jit;
using namespace pxc::test;

namespace {

using FF = FloatFormat;
using Args = std::vector<double>;
const double Infinite = std::numeric_limits<double>::infinity();

MpReal apply1(int (*Fn)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double X) {
  MpReal R, A(X);
  Fn(R.get(), A.get(), MPFR_RNDN);
  return R;
}
MpReal apply1r(int (*Fn)(mpfr_ptr, mpfr_srcptr), double X) {
  MpReal R, A(X);
  Fn(R.get(), A.get());
  return R;
}
MpReal apply2(int (*Fn)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t), double X, double Y) {
  MpReal R, A(X), B(Y);
  Fn(R.get(), A.get(), B.get(), MPFR_RNDN);
  return R;
}

// Whether the body of Fn reads subnormal arguments of F as zeros: the float
// paths that say so, and the half paths that run on the half image instead
// of calling the float body.
bool flushes(const std::string &Fn, FF F) {
  if (F == FF::Float)
    return true;
  return F == FF::Half && (Fn == "logb" || Fn == "ilogb" || Fn == "nextafter");
}

struct Sweep {
  const char *Fn;
  std::vector<FF> Formats;
  unsigned Arity;
  // Largest accepted OpenCL ulp error.
  double Bound;
  // Float arguments are read flushed and a flushed result passes (half
  // ones too where the body works on the half image itself).
  bool Flushes;
  std::function<MpReal(const Args &)> Exact;
};

// The Parts' thresholds: round's halfway point, fract's clamp, remainder's
// 2p overflow and tiny-divisor bounds, quantizeToF16's half range and the
// smallest normal numbers.
const std::vector<double> Thresholds = {
    0.5, 0.999999940395355224609375, 0x1p127, 0x1p-125, 65504.0, 65520.0, 0x1p-14, 0x1p-126};

// An argument list of the format: every edge value (unary), or edge values
// against a spread of edge values (binary), then random ones.
std::vector<std::vector<uint64_t>> argumentSets(FF F, unsigned Arity) {
  std::vector<uint64_t> Edge = edgeBits(F, Thresholds);
  std::vector<uint64_t> Random = randomBits(F, F == FF::Half ? 2000 : 4000, 7);
  std::vector<uint64_t> Other = randomBits(F, Random.size(), 11);
  std::vector<std::vector<uint64_t>> Sets;
  if (Arity == 1) {
    for (uint64_t B : Edge)
      Sets.push_back({B});
    for (uint64_t B : Random)
      Sets.push_back({B});
    return Sets;
  }
  const size_t Step = F == FF::Double ? 97 : 23;
  for (size_t I = 0; I < Edge.size(); I += Step)
    for (size_t J = 0; J < Edge.size(); J += Step)
      Sets.push_back({Edge[I], Edge[J]});
  for (size_t I = 0; I < Random.size(); ++I)
    Sets.push_back({Random[I], Other[I]});
  return Sets;
}

class MathSweep : public testing::Test {
protected:
  static void SetUpTestSuite() { Run.compile(allMathCallees()); }
  static void TearDownTestSuite() {
    for (const ErrorRecord &R : Reports)
      std::cout << "[bench] " << R.report() << "\n";
    Run.reset();
  }
  void SetUp() override { ASSERT_TRUE(Run.ok()); }

  static void sweep(const Sweep &S) {
    for (FF F : S.Formats) {
      ErrorRecord Record;
      Record.function = std::string(S.Fn) + "(" + irTypeOf(F) + ")";
      const std::string Name = mathName(S.Fn, F, std::string(S.Arity, 'T'));
      unsigned Failures = 0;
      for (const std::vector<uint64_t> &Set : argumentSets(F, S.Arity)) {
        Args A;
        for (uint64_t B : Set)
          A.push_back(valueOf(B, F));
        uint64_t R = S.Arity == 1 ? Run.call(Name, F, {Set[0]}, MathRun::sizeOf(F))
                                  : Run.call(Name, F, {Set[0], Set[1]}, MathRun::sizeOf(F));
        double Got = valueOf(R, F);
        const bool Flush = S.Flushes && flushes(S.Fn, F);
        Args Read = A;
        if (Flush)
          for (double &X : Read)
            X = flushSubnormal(X, F);
        MpReal Exact = S.Exact(Read);
        double Error = oclUlpError(Got, Exact, F);
        // A flushing body may also keep a subnormal that needs no work, or
        // flush a result too small for the format's normal numbers.
        if (Flush && Error > S.Bound)
          Error = isFlushedResult(Got, Exact, F) ? 0.0
                                                 : std::min(Error, oclUlpError(Got, S.Exact(A), F));
        Record.record(Error, A, Got);
        if (Error > S.Bound && ++Failures <= 3)
          ADD_FAILURE() << Record.function << " at (" << A[0]
                        << (A.size() > 1 ? ", " + std::to_string(A[1]) : std::string()) << ") gave "
                        << Got << ": " << Error << " ulp";
      }
      Reports.push_back(Record);
    }
  }

  static inline MathRun Run;
  static inline std::vector<ErrorRecord> Reports;
};

const std::vector<FF> AllFormats = {FF::Half, FF::Float, FF::Double};

TEST_F(MathSweep, ExactUnaryFunctions) {
  const std::vector<Sweep> Sweeps = {
      {"trunc", AllFormats, 1, 0.0, false, [](const Args &A) { return apply1r(mpfr_trunc, A[0]); }},
      {"round", AllFormats, 1, 0.0, false, [](const Args &A) { return apply1r(mpfr_round, A[0]); }},
      {"rint", AllFormats, 1, 0.0, false, [](const Args &A) { return apply1(mpfr_rint, A[0]); }},
      {"floor", AllFormats, 1, 0.0, false, [](const Args &A) { return apply1r(mpfr_floor, A[0]); }},
      {"ceil", AllFormats, 1, 0.0, false, [](const Args &A) { return apply1r(mpfr_ceil, A[0]); }},
      {"fabs", AllFormats, 1, 0.0, false, [](const Args &A) { return apply1(mpfr_abs, A[0]); }},
      {"logb", AllFormats, 1, 0.0, true, [](const Args &A) { return MpReal(std::logb(A[0])); }},
  };
  for (const Sweep &S : Sweeps)
    sweep(S);
}

TEST_F(MathSweep, ExactBinaryFunctions) {
  auto Magnitude = [](bool Max) {
    return [Max](const Args &A) {
      double X = A[0], Y = A[1];
      if (std::isnan(X) && std::isnan(Y))
        return MpReal(X);
      if (std::isnan(X) || std::isnan(Y))
        return MpReal(std::isnan(X) ? Y : X);
      double AX = std::fabs(X), AY = std::fabs(Y);
      if (AX == AY)
        return MpReal(Max ? std::fmax(X, Y) : std::fmin(X, Y));
      return MpReal((Max ? AX > AY : AX < AY) ? X : Y);
    };
  };
  const std::vector<Sweep> Sweeps = {
      {"fmod", AllFormats, 2, 0.0, true,
       [](const Args &A) { return apply2(mpfr_fmod, A[0], A[1]); }},
      {"remainder", AllFormats, 2, 0.0, true,
       [](const Args &A) { return apply2(mpfr_remainder, A[0], A[1]); }},
      {"fdim", AllFormats, 2, 0.5, false,
       [](const Args &A) { return apply2(mpfr_dim, A[0], A[1]); }},
      {"fmin", AllFormats, 2, 0.0, false,
       [](const Args &A) { return apply2(mpfr_min, A[0], A[1]); }},
      {"fmax", AllFormats, 2, 0.0, false,
       [](const Args &A) { return apply2(mpfr_max, A[0], A[1]); }},
      {"copysign", AllFormats, 2, 0.0, false,
       [](const Args &A) { return MpReal(std::copysign(A[0], A[1])); }},
      {"minmag", AllFormats, 2, 0.0, false, Magnitude(false)},
      {"maxmag", AllFormats, 2, 0.0, false, Magnitude(true)},
  };
  for (const Sweep &S : Sweeps)
    sweep(S);
}

// One intrinsic call: the device instruction's accuracy, which no host run
// measures; the sweep pins that the host mapping is rounded once.
TEST_F(MathSweep, OneIntrinsicHostMappings) {
  const double Once = 0.5001;
  const std::vector<Sweep> Sweeps = {
      {"sqrt", {FF::Float}, 1, Once, false, [](const Args &A) { return apply1(mpfr_sqrt, A[0]); }},
      // rsqrt(-0) is -infinity, where MPFR's reciprocal square root gives +inf.
      {"rsqrt",
       {FF::Float},
       1,
       Once,
       false,
       [](const Args &A) {
         return A[0] == 0.0 ? MpReal(1.0 / A[0]) : apply1(mpfr_rec_sqrt, A[0]);
       }},
      {"exp2", {FF::Float}, 1, Once, false, [](const Args &A) { return apply1(mpfr_exp2, A[0]); }},
      {"log2", {FF::Float}, 1, Once, false, [](const Args &A) { return apply1(mpfr_log2, A[0]); }},
      {"sin", {FF::Float}, 1, Once, false, [](const Args &A) { return apply1(mpfr_sin, A[0]); }},
      {"cos", {FF::Float}, 1, Once, false, [](const Args &A) { return apply1(mpfr_cos, A[0]); }},
      {"atan", {FF::Float}, 1, Once, false, [](const Args &A) { return apply1(mpfr_atan, A[0]); }},
      // log and log10 are a body on top of log2, held to OpenCL's 3 ulp.
      {"log", {FF::Float}, 1, 3.0, false, [](const Args &A) { return apply1(mpfr_log, A[0]); }},
      {"log10", {FF::Float}, 1, 3.0, false, [](const Args &A) { return apply1(mpfr_log10, A[0]); }},
  };
  for (const Sweep &S : Sweeps)
    sweep(S);
}

// ldexp, frexp, ilogb, nextafter and remquo: their second result or
// argument is an integer.
TEST_F(MathSweep, ExponentsNeighboursAndQuotients) {
  for (FF F : AllFormats) {
    ErrorRecord Ldexp;
    Ldexp.function = std::string("ldexp(") + irTypeOf(F) + ")";
    ErrorRecord Frexp;
    Frexp.function = std::string("frexp(") + irTypeOf(F) + ")";
    ErrorRecord Remquo;
    Remquo.function = std::string("remquo(") + irTypeOf(F) + ")";
    ErrorRecord Next;
    Next.function = std::string("nextafter(") + irTypeOf(F) + ")";
    const bool Flush = flushes("ldexp", F), NextFlush = flushes("nextafter", F);
    const int Span = F == FF::Double ? 2200 : F == FF::Float ? 300 : 40;
    unsigned Failures = 0;
    auto Check = [&](ErrorRecord &R, bool Good, double Error, const Args &A, double Got) {
      R.record(Good ? Error : Infinite, A, Got);
      if (!Good && ++Failures <= 5)
        ADD_FAILURE() << R.function << " at (" << A[0] << ", " << A[1] << ") gave " << Got;
    };
    std::vector<uint64_t> Xs = edgeBits(F, Thresholds), Ys = randomBits(F, Xs.size(), 3);
    std::vector<uint64_t> More = randomBits(F, 3000, 5);
    Xs.insert(Xs.end(), More.begin(), More.end());
    Ys.resize(Xs.size(), bitsOf(1.5, F));
    for (size_t I = 0; I < Xs.size(); ++I) {
      const double X = valueOf(Xs[I], F), Y = valueOf(Ys[I], F);
      const double XR = Flush ? flushSubnormal(X, F) : X, YR = Flush ? flushSubnormal(Y, F) : Y;
      const double XN = NextFlush ? flushSubnormal(X, F) : X;
      // ldexp with n spread over the exponent range and beyond.
      const int32_t N = int32_t(Ys[I] % uint64_t(2 * Span + 1)) - Span;
      uint64_t NBits = uint32_t(N), Got = 0;
      Run.jit().callRaw(mathName("ldexp", F, "Ti"), &Got, MathRun::sizeOf(F), {&Xs[I], &NBits},
                        {MathRun::sizeOf(F), 4});
      MpReal Scaled(XR);
      mpfr_mul_2si(Scaled.get(), Scaled.get(), N, MPFR_RNDN);
      double Have = valueOf(Got, F);
      bool Good =
          oclUlpError(Have, Scaled, F) <= 0.5 || (Flush && isFlushedResult(Have, Scaled, F));
      Check(Ldexp, Good, 0.0, {X, double(N)}, Have);
      // frexp: mantissa and exponent of the flushed argument.
      uint64_t Exp = 0;
      double M = valueOf(
          Run.callWithPointer(mathName("frexp", F, "TPi"), F, {Xs[I]}, &Exp, MathRun::sizeOf(F)),
          F);
      int WantExp = 0;
      double WantM = std::isfinite(XR) ? std::frexp(XR, &WantExp) : XR;
      Good = (std::isnan(WantM) ? std::isnan(M) : M == WantM) && int32_t(Exp) == WantExp;
      Check(Frexp, Good, 0.0, {X, double(int32_t(Exp))}, M);
      // nextafter away from the zeros the float paths leave to their own rule.
      if (!(NextFlush && XN == 0.0)) {
        double Step = valueOf(
            Run.call(mathName("nextafter", F, "TT"), F, {Xs[I], Ys[I]}, MathRun::sizeOf(F)), F);
        double WantStep;
        if (std::isnan(X) || std::isnan(Y))
          WantStep = X + Y;
        else if (bitsOf(X, F) == bitsOf(Y, F))
          WantStep = X;
        else if (X == 0.0)
          WantStep = std::copysign(valueOf(1, F), Y);
        else
          WantStep = valueOf(bitsOf(X, F) + ((X < Y) == (X > 0) ? 1 : uint64_t(-1)), F);
        Check(Next, std::isnan(WantStep) ? std::isnan(Step) : Step == WantStep, 0.0, {X, Y}, Step);
      }
      // remquo: the IEEE remainder and seven quotient bits with their sign.
      uint64_t Quo = 0;
      double Rem = valueOf(Run.callWithPointer(mathName("remquo", F, "TTPi"), F, {Xs[I], Ys[I]},
                                               &Quo, MathRun::sizeOf(F)),
                           F);
      MpReal WantRem;
      long WantQuo = 0;
      mpfr_remquo(WantRem.get(), &WantQuo, MpReal(XR).get(), MpReal(YR).get(), MPFR_RNDN);
      double WantR = WantRem.round(F);
      bool Domain = std::isnan(WantR);
      long Bits7 = (WantQuo < 0 ? -WantQuo : WantQuo) & 0x7F;
      int32_t WantQ = Domain ? 0 : int32_t(WantQuo < 0 ? -Bits7 : Bits7);
      bool Subnormal = WantR != 0.0 && std::fabs(WantR) < (F == FF::Double ? 0x1p-1022 : 0x1p-126);
      if (!(Flush && Subnormal)) {
        Good = (Domain ? std::isnan(Rem) : Rem == WantR) && int32_t(Quo) == WantQ;
        Check(Remquo, Good, 0.0, {X, Y}, Rem);
      }
    }
    for (ErrorRecord *R : {&Ldexp, &Frexp, &Next, &Remquo})
      Reports.push_back(*R);
  }
}

} // namespace
