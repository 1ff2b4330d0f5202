/*
 * Holds reals in MPFR wide enough for exact sums and products, then measures how far a result lies
 * from them. One table of precision and exponent range per format drives both the single rounding
 * in round() and the size of a unit in oclUlpError(), which calls round() to tell a correct
 * overflow from a wrong infinity. ulpDistance() instead subtracts the formats' bit patterns, taken
 * as ordered integers.
 */
#include "MpfrReference.h"

#include "ZYTHostSemantics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace pxc::jit {

namespace {
// Wide enough for the exact sum of products of doubles of any exponents.
constexpr mpfr_prec_t WorkingBits = 4400;

// MPFR puts the significand in [1/2, 1), so half's smallest subnormal 2^-24 is 1/2 * 2^-23 and its
// emin is -23.
struct FormatInfo {
  mpfr_prec_t bits;
  mpfr_exp_t emin, emax;
};
FormatInfo info(FloatFormat F) {
  switch (F) {
  case FloatFormat::Half:
    return {11, -23, 16};
  case FloatFormat::Float:
    return {24, -148, 128};
  case FloatFormat::Double:
    break;
  }
  return {53, -1073, 1024};
}

// Monotone integer of a value of the format (both zeros are 0).
int64_t ordinal(double V, FloatFormat F) {
  uint64_t Mag;
  bool Negative = std::signbit(V);
  switch (F) {
  case FloatFormat::Half:
    Mag = zythost::doubleToHalf(V).Bits & 0x7FFF;
    break;
  case FloatFormat::Float: {
    float X = float(V);
    uint32_t B;
    std::memcpy(&B, &X, sizeof B);
    Mag = B & 0x7FFFFFFF;
    break;
  }
  default: {
    uint64_t B;
    std::memcpy(&B, &V, sizeof B);
    Mag = B & 0x7FFFFFFFFFFFFFFF;
    break;
  }
  }
  // Neighbours differ by 1 even across zero, and infinity follows the largest finite number. NaN
  // has no place in this order; ulpDistance() rules it out first.
  return Negative ? -int64_t(Mag) : int64_t(Mag);
}
} // namespace

MpReal::MpReal() {
  mpfr_init2(V, WorkingBits);
  mpfr_set_zero(V, 1);
}
MpReal::MpReal(double D) {
  mpfr_init2(V, WorkingBits);
  mpfr_set_d(V, D, MPFR_RNDN);
}
MpReal::MpReal(mpfr_prec_t Bits, double D) {
  mpfr_init2(V, Bits);
  mpfr_set_d(V, D, MPFR_RNDN);
}
MpReal MpReal::reference(double D) { return MpReal(ReferenceBits, D); }
MpReal::MpReal(const MpReal &O) {
  mpfr_init2(V, WorkingBits);
  mpfr_set(V, O.V, MPFR_RNDN);
}
MpReal &MpReal::operator=(const MpReal &O) {
  // Keeps the target's own precision: assigning to a reference() value rounds to its 160 bits.
  mpfr_set(V, O.V, MPFR_RNDN);
  return *this;
}
MpReal::~MpReal() { mpfr_clear(V); }

MpReal operator+(const MpReal &A, const MpReal &B) {
  MpReal R;
  mpfr_add(R.V, A.V, B.V, MPFR_RNDN);
  return R;
}
MpReal operator-(const MpReal &A, const MpReal &B) {
  MpReal R;
  mpfr_sub(R.V, A.V, B.V, MPFR_RNDN);
  return R;
}
MpReal operator*(const MpReal &A, const MpReal &B) {
  MpReal R;
  mpfr_mul(R.V, A.V, B.V, MPFR_RNDN);
  return R;
}
MpReal operator/(const MpReal &A, const MpReal &B) {
  MpReal R;
  mpfr_div(R.V, A.V, B.V, MPFR_RNDN);
  return R;
}

double MpReal::round(FloatFormat F, mpfr_rnd_t Mode) const {
  FormatInfo I = info(F);
  mpfr_t R;
  mpfr_init2(R, I.bits);
  mpfr_exp_t OldMin = mpfr_get_emin(), OldMax = mpfr_get_emax();
  // Rounds before the exponent range is narrowed; T keeps the direction so that mpfr_subnormalize
  // does not round twice. For half, 2.5 * 2^-24 plus a tiny excess becomes a tie here, and T sends
  // it to 3 * 2^-24, not to the even 2 * 2^-24.
  int T = mpfr_set(R, V, Mode);
  mpfr_set_emin(I.emin);
  mpfr_set_emax(I.emax);
  T = mpfr_check_range(R, T, Mode);
  mpfr_subnormalize(R, T, Mode);
  mpfr_set_emin(OldMin);
  mpfr_set_emax(OldMax);
  double D = mpfr_get_d(R, MPFR_RNDN);
  mpfr_clear(R);
  return D;
}

double roundTo(double V, FloatFormat F, mpfr_rnd_t Mode) { return MpReal(V).round(F, Mode); }

uint64_t ulpDistance(double Result, double Reference, FloatFormat F) {
  if (std::isnan(Result) || std::isnan(Reference))
    return std::isnan(Result) && std::isnan(Reference) ? 0 : std::numeric_limits<uint64_t>::max();
  int64_t A = ordinal(Result, F), B = ordinal(Reference, F);
  // Subtracts unsigned, since the distance between double's two infinities overflows int64_t.
  return A > B ? uint64_t(A) - uint64_t(B) : uint64_t(B) - uint64_t(A);
}

double oclUlpError(double Result, const MpReal &Exact, FloatFormat F) {
  const double Infinite = std::numeric_limits<double>::infinity();
  mpfr_srcptr E = Exact.get();
  if (mpfr_nan_p(E) || std::isnan(Result))
    return mpfr_nan_p(E) && std::isnan(Result) ? 0.0 : Infinite;
  if (mpfr_inf_p(E))
    return std::isinf(Result) && (Result > 0) == (mpfr_sgn(E) > 0) ? 0.0 : Infinite;
  // An overflow rounded as the format rounds it.
  if (std::isinf(Result) && Exact.round(F) == Result)
    return 0.0;
  FormatInfo I = info(F);
  // Smallest normal binade: 2^(emin + bits - 2) in MPFR's exponent terms.
  const long MinBinade = long(I.emin) + long(I.bits) - 2;
  long Binade = mpfr_zero_p(E) ? MinBinade : std::max<long>(mpfr_get_exp(E) - 1, MinBinade);
  MpReal R;
  if (std::isinf(Result)) {
    mpfr_set_ui_2exp(R.get(), 1, I.emax, MPFR_RNDN);
    if (Result < 0)
      mpfr_neg(R.get(), R.get(), MPFR_RNDN);
  } else {
    R = MpReal(Result);
  }
  MpReal Diff = R - Exact;
  mpfr_abs(Diff.get(), Diff.get(), MPFR_RNDN);
  // Divides by the unit 2^(Binade - bits + 1). For half and Exact 65000 that is 2^5, so an
  // infinite Result, taken as 65536, is off by 536 / 32 = 16.75.
  mpfr_mul_2si(Diff.get(), Diff.get(), -(Binade - long(I.bits) + 1), MPFR_RNDN);
  return mpfr_get_d(Diff.get(), MPFR_RNDU);
}

} // namespace pxc::jit
