// The numerical bench of the math bodies: argument sets that reach the
// corners of each format, and a per-function record of the largest error.
// Values travel as bit patterns of their format (a half as its 16 bits in
// the low bits), so signalling NaNs and both zeros survive.
#pragma once

#include "MpfrReference.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pxc::jit {

// The bits of V in format F (rounded once, to nearest even), and back.
uint64_t bitsOf(double V, FloatFormat F);
double valueOf(uint64_t Bits, FloatFormat F);

// ±0, the smallest and largest subnormal and normal numbers, ±infinity, a
// quiet and a signalling NaN of each sign, every power of two of the format
// with its two neighbours, and each threshold with its neighbours (both
// signs). In a fixed order, without duplicates.
std::vector<uint64_t> edgeBits(FloatFormat F, const std::vector<double> &Thresholds = {});

// Count values spread over every exponent of the format: sign, exponent
// field (subnormals and the infinity/NaN field included) and fraction drawn
// independently from a fixed seed, so every run draws the same values.
std::vector<uint64_t> randomBits(FloatFormat F, unsigned Count, uint64_t Seed = 1);

// A subnormal value becomes the zero of its sign: what a device without
// denormals reads.
double flushSubnormal(double V, FloatFormat F);

// Whether Result is what a device without denormals may give for Exact: a
// zero where Exact lies below the smallest normal number of F.
bool isFlushedResult(double Result, const MpReal &Exact, FloatFormat F);

// The largest error of one function and the arguments where it occurred.
struct ErrorRecord {
  std::string function;
  double worst = 0.0;
  std::vector<double> worstArguments;
  double worstResult = 0.0;
  uint64_t samples = 0;

  void record(double Error, const std::vector<double> &Arguments, double Result);
  // "fmod: 0 ulp worst at (1.5, 2) -> 1.5 over 6000 samples".
  std::string report() const;
};

} // namespace pxc::jit
