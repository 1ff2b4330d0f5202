/*
 * Supplies inputs for checking half, float and double math functions and keeps track of how far
 * their results are off. Values travel as double and encodings as the low bits of a uint64_t, with
 * bitsOf and valueOf converting between them. edgeBits and randomBits build encodings directly
 * from the field widths given by layoutOf. flushSubnormal and isFlushedResult deal with subnormals
 * replaced by zero, and ErrorRecord keeps the worst sample for its report.
 */
#include "MathBench.h"

#include "ZYTHostSemantics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

namespace pxc::jit {

namespace {

// Widths of the stored fields; the sign is the single bit above them, so a half has 10 + 5 + 1 =
// 16 bits.
struct Layout {
  unsigned fractionBits, exponentBits;
};
Layout layoutOf(FloatFormat F) {
  switch (F) {
  case FloatFormat::Half:
    return {10, 5};
  case FloatFormat::Float:
    return {23, 8};
  case FloatFormat::Double:
    break;
  }
  return {52, 11};
}

} // namespace

// Narrowing rounds V to the format first: 1.0 gives 0x3C00 as a half and 0x3F800000 as a float.
uint64_t bitsOf(double V, FloatFormat F) {
  switch (F) {
  case FloatFormat::Half:
    return zythost::doubleToHalf(V).Bits;
  case FloatFormat::Float: {
    float X = static_cast<float>(V);
    uint32_t B;
    std::memcpy(&B, &X, sizeof B);
    return B;
  }
  case FloatFormat::Double:
    break;
  }
  uint64_t B;
  std::memcpy(&B, &V, sizeof B);
  return B;
}

// Bits above the format's width are ignored, and widening a finite half or float to double is
// exact.
double valueOf(uint64_t Bits, FloatFormat F) {
  switch (F) {
  case FloatFormat::Half:
    return zythost::halfToDouble(zythost::Half::fromBits(uint16_t(Bits)));
  case FloatFormat::Float: {
    uint32_t B = uint32_t(Bits);
    float X;
    std::memcpy(&X, &B, sizeof X);
    return X;
  }
  case FloatFormat::Double:
    break;
  }
  double X;
  std::memcpy(&X, &Bits, sizeof X);
  return X;
}

std::vector<uint64_t> edgeBits(FloatFormat F, const std::vector<double> &Thresholds) {
  const Layout L = layoutOf(F);
  const uint64_t Sign = uint64_t(1) << (L.fractionBits + L.exponentBits);
  const uint64_t Fraction = (uint64_t(1) << L.fractionBits) - 1;
  const uint64_t MaxExponent = (uint64_t(1) << L.exponentBits) - 1;
  const uint64_t Infinity = MaxExponent << L.fractionBits;
  std::vector<uint64_t> Out;
  // Keeps the first occurrence only, since the groups below overlap.
  auto Add = [&](uint64_t B) {
    if (std::find(Out.begin(), Out.end(), B) == Out.end())
      Out.push_back(B);
  };
  auto AddBoth = [&](uint64_t B) {
    Add(B);
    Add(B ^ Sign);
  };
  // In order: zero, the smallest and largest subnormal, the smallest normal, the largest finite
  // value, infinity, a quiet NaN and a signalling NaN. For half these are 0, 1, 0x3FF, 0x400,
  // 0x7BFF, 0x7C00, 0x7E00 and 0x7C01.
  const uint64_t Corners[] = {0,
                              1,
                              Fraction,
                              uint64_t(1) << L.fractionBits,
                              Infinity - 1,
                              Infinity,
                              Infinity | (uint64_t(1) << (L.fractionBits - 1)),
                              Infinity | 1};
  for (uint64_t B : Corners)
    AddBoth(B);
  // Powers of two: fraction 0 in every finite nonzero exponent field, with
  // the neighbours below and above.
  for (uint64_t E = 1; E < MaxExponent; ++E) {
    uint64_t P = E << L.fractionBits;
    AddBoth(P - 1);
    AddBoth(P);
    AddBoth(P + 1);
  }
  for (double T : Thresholds) {
    uint64_t B = bitsOf(std::fabs(T), F);
    // Zero has no encoding below it, and B - 1 would wrap around; likewise the step up stops at
    // infinity, past which lie NaNs.
    if (B > 0)
      AddBoth(B - 1);
    AddBoth(B);
    if (B < Infinity)
      AddBoth(B + 1);
  }
  return Out;
}

// Draws the exponent field evenly, so samples spread over all magnitudes; for half, about 1 in 32
// is infinity or NaN. The generator's raw output is used because the standard fixes it, so a seed
// gives the same list everywhere.
std::vector<uint64_t> randomBits(FloatFormat F, unsigned Count, uint64_t Seed) {
  const Layout L = layoutOf(F);
  std::mt19937_64 Gen(Seed);
  std::vector<uint64_t> Out;
  Out.reserve(Count);
  for (unsigned I = 0; I < Count; ++I) {
    uint64_t R = Gen();
    uint64_t S = R & 1;
    uint64_t E = (R >> 1) % (uint64_t(1) << L.exponentBits);
    uint64_t M = Gen() & ((uint64_t(1) << L.fractionBits) - 1);
    Out.push_back((S << (L.fractionBits + L.exponentBits)) | (E << L.fractionBits) | M);
  }
  return Out;
}

double flushSubnormal(double V, FloatFormat F) {
  const double Smallest = F == FloatFormat::Half    ? 0x1p-14
                          : F == FloatFormat::Float ? 0x1p-126
                                                    : 0x1p-1022;
  // The smallest normal itself is kept, and NaN passes through because the comparison is false. As
  // a half, -0x1p-15 becomes -0.0.
  if (V != 0.0 && std::fabs(V) < Smallest)
    return std::signbit(V) ? -0.0 : 0.0;
  return V;
}

// Exact is compared unrounded: for half, a zero result counts as flushed when the exact value is
// 0x1p-15 but not when it is 0x1p-14. NaN is ruled out first because mpfr_cmpabs has no order for
// it.
bool isFlushedResult(double Result, const MpReal &Exact, FloatFormat F) {
  if (Result != 0.0 || mpfr_nan_p(Exact.get()))
    return false;
  const long MinExponent = F == FloatFormat::Half ? -14 : F == FloatFormat::Float ? -126 : -1022;
  MpReal Smallest;
  mpfr_set_ui_2exp(Smallest.get(), 1, MinExponent, MPFR_RNDN);
  return mpfr_cmpabs(Exact.get(), Smallest.get()) < 0;
}

void ErrorRecord::record(double Error, const std::vector<double> &Arguments, double Result) {
  ++samples;
  // The second condition stores the first sample even if its error does not exceed the starting
  // worst, so report has arguments to show. On a tie the earlier sample stays.
  if (Error > worst || (samples == 1 && worstArguments.empty())) {
    worst = Error;
    worstArguments = Arguments;
    worstResult = Result;
  }
}

std::string ErrorRecord::report() const {
  std::ostringstream OS;
  // Seventeen significant digits are enough to read back the same double.
  OS.precision(17);
  OS << function << ": " << worst << " ulp worst at (";
  for (size_t I = 0; I < worstArguments.size(); ++I)
    OS << (I ? ", " : "") << worstArguments[I];
  OS << ") -> " << worstResult << " over " << samples << " samples";
  return OS.str();
}

} // namespace pxc::jit
