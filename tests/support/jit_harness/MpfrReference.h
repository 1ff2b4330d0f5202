// Reference values from MPFR: a real held wide enough that sums and
// products of a few doubles are exact, rounded once to half, float or double
// at a chosen rounding mode (with the format's exponent range and
// subnormals), and the distance of a result from a reference in units in
// the last place.
#pragma once

#include <mpfr.h>

#include <cstdint>

namespace pxc::jit {

enum class FloatFormat { Half, Float, Double };

class MpReal {
public:
  MpReal();
  MpReal(double V);
  MpReal(const MpReal &O);
  MpReal &operator=(const MpReal &O);
  ~MpReal();

  // V held at ReferenceBits: the argument or result of a transcendental
  // reference, where the exact arithmetic's precision only costs time (an
  // MPFR function works at its result's precision). Copies widen back.
  static MpReal reference(double V = 0);
  static constexpr mpfr_prec_t ReferenceBits = 160;

  // For any MPFR function; results are computed exactly where they can be.
  mpfr_ptr get() { return V; }
  mpfr_srcptr get() const { return V; }

  friend MpReal operator+(const MpReal &A, const MpReal &B);
  friend MpReal operator-(const MpReal &A, const MpReal &B);
  friend MpReal operator*(const MpReal &A, const MpReal &B);
  // Rounded to nearest at the working precision.
  friend MpReal operator/(const MpReal &A, const MpReal &B);
  MpReal &operator+=(const MpReal &O) { return *this = *this + O; }
  MpReal &operator*=(const MpReal &O) { return *this = *this * O; }

  // Rounded once to the format, returned exactly as a double.
  double round(FloatFormat F, mpfr_rnd_t Mode = MPFR_RNDN) const;

private:
  explicit MpReal(mpfr_prec_t Bits, double D);
  mpfr_t V;
};

// The value rounded once to F at Mode.
double roundTo(double V, FloatFormat F, mpfr_rnd_t Mode = MPFR_RNDN);

// How many values of format F lie from Reference to Result (both values of
// F): 0 when equal (either zero equals the other, NaN equals NaN); a NaN
// against a number is the largest distance.
uint64_t ulpDistance(double Result, double Reference, FloatFormat F);

// OpenCL's ulp error: |Result - Exact| in units of the last place of the
// format at Exact (the binade of Exact, or of the smallest normal number
// below it; a zero Exact counts in subnormal units). Matching NaNs and
// infinities are 0; a NaN against a number, or an infinity of the wrong
// sign, is infinite; an infinite Result is 0 where Exact rounds to it (an
// overflow), else it counts as 2^(emax+1), just past the largest number.
double oclUlpError(double Result, const MpReal &Exact, FloatFormat F);

} // namespace pxc::jit
