//===- HiLoArithmetic.cpp - Arithmetic on hi/lo float pairs ---------------===//

#include "builtins/math/HiLoArithmetic.h"

using namespace llvm;

namespace pxc {
namespace {

// Emits float arithmetic that carries a value as an unevaluated sum Hi + Lo, where Lo holds what
// rounding took from Hi. Sums recover that error by subtracting the operands back out, products by
// splitting the factors into short halves whose products are exact. The operations must stay in
// the written order, since reassociation would cancel the error terms to zero. The last two
// functions move powers of two between a value and its exponent.
constexpr uint32_t SplitFactor = 0x45800800u; // 4097 = 2^12 + 1
constexpr uint32_t UpperBound = 0x5f800000u;  // 2^64
constexpr uint32_t LowerBound = 0x2c000000u;  // 2^-39
constexpr uint32_t DownFactor = 0x1f800000u;  // 2^-64
constexpr uint32_t UpFactor = 0x5f800000u;    // 2^64
constexpr int32_t ExponentStep = 64;

// The upper and lower 12 significant bits of X.
struct Halves {
  BuiltinValue High, Low;
};
Halves split(const BuiltinValue &X) {
  // The product must not overflow, so X has to stay below about 2^116 in magnitude; otherwise High
  // becomes NaN.
  BuiltinValue T = X * SplitFactor;
  BuiltinValue High = (X - T) + T;
  return {High, X - High};
}

} // namespace

// Needs |A| >= |B| for an exact Lo: 2^24 + 1 rounds to Hi = 2^24 and leaves Lo = 1.
void fastTwoSum(BuiltinVariable &Hi, BuiltinVariable &Lo, const BuiltinValue &A0,
                const BuiltinValue &B0) {
  BuiltinValue A = A0.asFloat(), B = B0.asFloat();
  Hi = A + B;
  Lo = B - (Hi.read() - A);
}

void addHiLoFast(BuiltinVariable &Hi, BuiltinVariable &Lo, const BuiltinValue &AHi0,
                 const BuiltinValue &ALo0, const BuiltinValue &BHi0, const BuiltinValue &BLo0) {
  BuiltinValue AHi = AHi0.asFloat(), ALo = ALo0.asFloat();
  BuiltinValue BHi = BHi0.asFloat(), BLo = BLo0.asFloat();
  BuiltinValue S = AHi + BHi;
  BuiltinValue T = (((AHi - S) + BHi) + BLo) + ALo;
  Hi = S + T;
  Lo = (S - Hi.read()) + T;
}

void twoProduct(BuiltinVariable &Hi, BuiltinVariable &Lo, const BuiltinValue &A0,
                const BuiltinValue &B0) {
  BuiltinValue A = A0.asFloat(), B = B0.asFloat();
  Halves SA = split(A), SB = split(B);
  // For 4097 * 4097 Hi rounds to 16785408. The halves are 4096 and 1, so Lo runs through -8192,
  // -4096 and 0 to 1, the lost unit.
  Hi = A * B;
  Lo = SA.High * SB.High - Hi.read();
  Lo += SA.High * SB.Low;
  Lo += SA.Low * SB.High;
  Lo += SA.Low * SB.Low;
}

void mulHiLo(BuiltinVariable &Hi, BuiltinVariable &Lo, const BuiltinValue &AHi0,
             const BuiltinValue &ALo0, const BuiltinValue &BHi0, const BuiltinValue &BLo0) {
  BuiltinValue AHi = AHi0.asFloat(), ALo = ALo0.asFloat();
  BuiltinValue BHi = BHi0.asFloat(), BLo = BLo0.asFloat();
  Halves SA = split(AHi), SB = split(BHi);
  BuiltinValue P = AHi * BHi;
  BuiltinValue E = SA.High * SB.High - P;
  E = E + SA.High * SB.Low;
  E = E + SA.Low * SB.High;
  E = E + SA.Low * SB.Low;
  // The cross terms join the rounding error; ALo * BLo is left out as too small to matter.
  E = E + AHi * BLo;
  E = E + ALo * BHi;
  Hi = P + E;
  Lo = (P - Hi.read()) + E;
}

// Keeps X * 2^E and Y * 2^E unchanged, in one step at most: X = 2^70 becomes 2^6 and E grows by
// 64.
void rescaleHiLo(BuiltinGenerator &G, BuiltinVariable &X, BuiltinVariable &Y, BuiltinVariable &E) {
  G.beginIf(X.read() >= UpperBound);
  X *= DownFactor;
  Y *= DownFactor;
  E += BuiltinOperand::fromInt(ExponentStep);
  G.beginElse();
  G.beginIf(X.read() < LowerBound);
  X *= UpFactor;
  Y *= UpFactor;
  E -= BuiltinOperand::fromInt(ExponentStep);
  G.endIf();
  G.endIf();
}

BuiltinValue scaleExponentField(BuiltinGenerator &G, const BuiltinValue &X0,
                                const BuiltinValue &N) {
  BuiltinValue X = X0.asFloat();
  const bool Double = X.getType()->getScalarType()->isDoubleTy();
  const unsigned MantissaBits = Double ? 52 : 23;
  const uint64_t MaxField = Double ? 2047 : 255;
  const uint64_t Mantissa = (uint64_t(1) << MantissaBits) - 1;
  BuiltinValue Field0 = G.exponentBits(X);
  BuiltinValue F = Field0 + N.castTo(Field0.getType(), true);
  // Caps the field at all ones so that a large sum cannot spill into the sign bit.
  BuiltinValue Field = G.select(F <= BuiltinOperand::fromUInt64(MaxField),
                                F << BuiltinOperand::fromUInt64(MantissaBits),
                                BuiltinOperand::fromUInt64(MaxField << MantissaBits));
  BuiltinValue Cleared =
      Double ? X.asInt(false) & BuiltinOperand::fromUInt64(Mantissa) : G.withExponentBits(X, 0);
  BuiltinValue M = (Cleared | Field).asFloat();
  return G.select(X < 0u, M.negate(), M);
}

} // namespace pxc
