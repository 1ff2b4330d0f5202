// The transcendental built-ins folded over constant floats, against values
// correctly rounded to single precision by MPFR. Folding goes through the
// platform's libm in double and rounds once to float, so a result may sit
// one unit in the last place from the correctly rounded value; a result
// further away is a fault unless it is listed with its reason below.
#include "glsl/frontend/sema/BuiltInFolding.h"

#include "glsl/frontend/support/GLSLTypes.h"

#include <mpfr.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace pxc {
namespace {

uint32_t accWord(float F) {
  uint32_t W;
  std::memcpy(&W, &F, 4);
  return W;
}
float accFloat(uint32_t W) {
  float F;
  std::memcpy(&F, &W, 4);
  return F;
}

// Floats on one ordered line: the distance is the count of floats between.
int64_t accOrdered(float F) {
  int32_t I = int32_t(accWord(F));
  return I < 0 ? int64_t(INT32_MIN) - I : I;
}
uint64_t accUlps(float A, float B) {
  if (std::isnan(A) || std::isnan(B))
    return std::isnan(A) && std::isnan(B) ? 0 : UINT64_MAX;
  int64_t D = accOrdered(A) - accOrdered(B);
  return uint64_t(D < 0 ? -D : D);
}

using MpfrUnary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using MpfrBinary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

// inversesqrt and exp2/log2 by their own MPFR functions; atan with two
// arguments is atan2(y, x).
struct Function {
  bifn::Function Number;
  const char *Name;
  MpfrUnary Unary;
  MpfrBinary Binary;
  float Low, High;  // X drawn from [Low, High]; Y of pow from [-8, 8], of atan from X's range
  bool Logarithmic; // X drawn on a log scale (Low > 0)
};

const Function Functions[] = {
    {bifn::Sin, "sin", mpfr_sin, nullptr, -1e4f, 1e4f, false},
    {bifn::Cos, "cos", mpfr_cos, nullptr, -1e4f, 1e4f, false},
    {bifn::Tan, "tan", mpfr_tan, nullptr, -1e3f, 1e3f, false},
    {bifn::Asin, "asin", mpfr_asin, nullptr, -1.0f, 1.0f, false},
    {bifn::Acos, "acos", mpfr_acos, nullptr, -1.0f, 1.0f, false},
    {bifn::Atan, "atan", mpfr_atan, nullptr, -1e3f, 1e3f, false},
    {bifn::Atan, "atan(y, x)", nullptr, mpfr_atan2, -1e3f, 1e3f, false},
    {bifn::Pow, "pow", nullptr, mpfr_pow, 1e-3f, 1e3f, true},
    {bifn::Exp, "exp", mpfr_exp, nullptr, -87.0f, 88.0f, false},
    {bifn::Log, "log", mpfr_log, nullptr, 1e-30f, 1e30f, true},
    {bifn::Exp2, "exp2", mpfr_exp2, nullptr, -126.0f, 127.0f, false},
    {bifn::Log2, "log2", mpfr_log2, nullptr, 1e-30f, 1e30f, true},
    {bifn::Sqrt, "sqrt", mpfr_sqrt, nullptr, 1e-30f, 1e30f, true},
    {bifn::InverseSqrt, "inversesqrt", mpfr_rec_sqrt, nullptr, 1e-30f, 1e30f, true},
    {bifn::Sinh, "sinh", mpfr_sinh, nullptr, -88.0f, 88.0f, false},
    {bifn::Cosh, "cosh", mpfr_cosh, nullptr, -88.0f, 88.0f, false},
    {bifn::Tanh, "tanh", mpfr_tanh, nullptr, -10.0f, 10.0f, false},
    {bifn::Asinh, "asinh", mpfr_asinh, nullptr, -1e6f, 1e6f, false},
    {bifn::Acosh, "acosh", mpfr_acosh, nullptr, 1.0f, 1e10f, true},
    {bifn::Atanh, "atanh", mpfr_atanh, nullptr, -0.999f, 0.999f, false},
};

// Results known to sit further than one unit from the correctly rounded
// value, with the reason. Empty while none is seen.
struct KnownCase {
  const char *Name;
  uint32_t X, Y;
};
const KnownCase Known[] = {{"", 0, 0}};

bool accKnown(const char *Name, float X, float Y) {
  for (const KnownCase &K : Known)
    if (!std::strcmp(K.Name, Name) && K.X == accWord(X) && K.Y == accWord(Y))
      return true;
  return false;
}

// A fixed generator: the same draws on every machine.
struct Draws {
  uint64_t State = 0x9e3779b97f4a7c15ull;
  double next() {
    State = State * 6364136223846793005ull + 1442695040888963407ull;
    return double(State >> 11) / double(1ull << 53);
  }
  float in(float Low, float High, bool Logarithmic) {
    double U = next();
    if (Logarithmic)
      return float(
          std::exp(std::log(double(Low)) + U * (std::log(double(High)) - std::log(double(Low)))));
    return float(double(Low) + U * (double(High) - double(Low)));
  }
};

float accFold(const Function &F, float X, float Y) {
  uint32_t Words[2] = {accWord(X), accWord(Y)};
  BuiltInArgument Args[2] = {{GTS_Float, &Words[0]}, {GTS_Float, &Words[1]}};
  uint32_t Out = 0xdeadbeefu;
  // atan(y, x): the first argument is y.
  EXPECT_EQ(EvaluateBuiltIn(F.Number, Args, F.Binary ? 2 : 1, GTS_Float, &Out), BuiltInFold::Folded)
      << F.Name;
  return accFloat(Out);
}

float accReference(const Function &F, float X, float Y) {
  mpfr_t A, B, R;
  mpfr_inits2(256, A, B, R, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_flt(A, X, MPFR_RNDN);
  mpfr_set_flt(B, Y, MPFR_RNDN);
  if (F.Binary)
    F.Binary(R, A, B, MPFR_RNDN);
  else
    F.Unary(R, A, MPFR_RNDN);
  float Result = mpfr_get_flt(R, MPFR_RNDN);
  mpfr_clears(A, B, R, static_cast<mpfr_ptr>(nullptr));
  return Result;
}

TEST(BuiltInFoldingAccuracyTest, WithinOneUnitOfTheCorrectlyRoundedValue) {
  const int Samples = 4000;
  for (const Function &F : Functions) {
    Draws D;
    uint32_t Exact = 0, OneUnit = 0;
    for (int I = 0; I < Samples; ++I) {
      float X = D.in(F.Low, F.High, F.Logarithmic);
      float Y = F.Number == bifn::Pow ? D.in(-8.0f, 8.0f, false)
                : F.Binary            ? D.in(F.Low, F.High, F.Logarithmic)
                                      : 0.0f;
      float Folded = accFold(F, X, Y), Reference = accReference(F, X, Y);
      uint64_t Ulps = accUlps(Folded, Reference);
      if (Ulps == 0) {
        ++Exact;
      } else if (Ulps == 1) {
        ++OneUnit;
      } else if (!accKnown(F.Name, X, Y)) {
        ADD_FAILURE() << F.Name << "(" << X << ", " << Y << ") folds to " << Folded
                      << ", correctly rounded " << Reference << ": " << Ulps << " units";
      }
    }
    // One unit off is allowed; the count is kept in the test's record.
    RecordProperty(std::string(F.Name) + " one unit off", int(OneUnit));
    EXPECT_GT(Exact, uint32_t(Samples) / 2) << F.Name;
  }
}

TEST(BuiltInFoldingAccuracyTest, SpecialArguments) {
  const float Inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char *Name;
    float X, Y;
  } Cases[] = {
      {"sin", 0.0f, 0},
      {"sin", -0.0f, 0},
      {"cos", 0.0f, 0},
      {"exp", -200.0f, 0},
      {"exp", 200.0f, 0},
      {"exp2", -149.0f, 0},
      {"exp2", 128.0f, 0},
      {"log", 1.0f, 0},
      {"log", 0.0f, 0},
      {"log2", 1024.0f, 0},
      {"log2", 1e-45f, 0},
      {"sqrt", 0.0f, 0},
      {"sqrt", Inf, 0},
      {"inversesqrt", 4.0f, 0},
      {"inversesqrt", Inf, 0},
      {"pow", 2.0f, 10.0f},
      {"pow", 0.0f, 0.0f},
      {"pow", 10.0f, -40.0f},
      {"atan(y, x)", 0.0f, -1.0f},
      {"atan(y, x)", -0.0f, -1.0f},
      {"atan", Inf, 0},
      {"asin", 1.0f, 0},
      {"acos", -1.0f, 0},
      {"tanh", 20.0f, 0},
      {"atanh", 0.0f, 0},
      {"acosh", 1.0f, 0},
      {"sinh", 1e-20f, 0},
      {"cosh", 100.0f, 0},
  };
  for (const Case &C : Cases) {
    const Function *F = nullptr;
    for (const Function &Candidate : Functions)
      if (!std::strcmp(Candidate.Name, C.Name))
        F = &Candidate;
    ASSERT_NE(F, nullptr) << C.Name;
    float Folded = accFold(*F, C.X, C.Y), Reference = accReference(*F, C.X, C.Y);
    EXPECT_LE(accUlps(Folded, Reference), 1u)
        << C.Name << "(" << C.X << ", " << C.Y << ") folds to " << Folded << ", correctly rounded "
        << Reference;
  }
}

} // namespace
} // namespace pxc
