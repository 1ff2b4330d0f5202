//===- PowerBuiltins.cpp - The power core, pow, powr and rootn ------------===//
//
// x^y = 2^(y * log2|x|), with log2|x| and the product carried as hi/lo
// pairs ("::VEM::PowCommon"). pow, powr and rootn screen zeros,
// infinities, NaN and signs in the order of their definitions and leave the
// ordinary case to the core. Subnormal operands count as zeros.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/AccurateMathBody.h"
#include "builtins/math/HiLoArithmetic.h"

using namespace llvm;

namespace pxc {
namespace {

// Raises numbers to powers in two layers. The outer bodies return early for the special operands,
// in an order that matters because later tests rely on earlier ones, and hand other element types
// than float to the float variant. What remains goes by name to the core, which takes log2 of the
// magnitude as a pair, multiplies it by y, raises 2 to the product and applies the sign last. The
// constants are float bit patterns.
constexpr uint32_t TwoTo24 = 0x4b800000u;
constexpr uint32_t TwoTo23 = 0x4b000000u;
constexpr uint32_t UpperCut = 0x4ec9244au; // y beyond the cuts: +infinity or 0 at once
constexpr uint32_t LowerCut = 0xce49244bu;
constexpr uint32_t ExactOverflow = 0x43000000u; // 128.0
constexpr uint32_t OverflowSplit = 0x42fe0000u; // 127.0
constexpr uint32_t TwoTo127 = 0x7f000000u;
constexpr uint32_t FloatMin = 0x00800000u;
constexpr uint32_t CubeRootOfFloatMin = 0x2a800000u; // 2^-42

class PowerBody : public AccurateMathBody {
public:
  using AccurateMathBody::AccurateMathBody;

protected:
  // y is an odd integer: adding 2^24 rounds |y| < 2^24 to an even integer.
  BuiltinBool isOddInteger(const BuiltinValue &Y) {
    BuiltinValue AY = abs(Y);
    // Between 2^24 and 2^25 floats are 2 apart, so 3 becomes 4 and 5 becomes 4, each off by
    // exactly 1, while 2.5 becomes 2 and is off by 0.5. From 2^24 on every float is even and the
    // difference is never 1. The two additions must not be folded together.
    return abs(((AY + TwoTo24) - TwoTo24) - AY) == FloatOne;
  }
  BuiltinBool isInteger(const BuiltinValue &Y) {
    BuiltinValue AY = abs(Y);
    // From 2^23 on every float is an integer; below it the sum rounds to one, so 2.5 turns into 2
    // and fails the comparison.
    return AY >= TwoTo23 || ((AY + TwoTo23) - TwoTo23) == AY;
  }
  BuiltinValue typed(uint32_t Bits, const BuiltinValue &Like) {
    return BuiltinOperand(Bits).toValueLike(Like);
  }
  BuiltinValue copysign(const BuiltinOperand &Magnitude, const BuiltinValue &Sign) {
    return callIntrinsic(Intrinsic::copysign, {Magnitude.toValueLike(Sign), Sign});
  }
  // X must be a float here, as the core refuses other element types.
  BuiltinValue powCommon(const BuiltinValue &X, const BuiltinOperand &Y) {
    return callBuiltin("::VEM::PowCommon", {X, Y.toValueLike(X)}, function().getReturnType());
  }
};

class PowCommonBuiltin : public PowerBody {
public:
  explicit PowCommonBuiltin(const BuiltinContext &C) : PowerBody(C, "ff") {}
  bool accepts() override { return MathBody::accepts() && isFloat(args()[0]); }
  void generate() override {
    BuiltinValue X = argument(0, "x"), Y = argument(1, "y");
    BuiltinBool YOdd = isOddInteger(Y), YInt = isInteger(Y);
    beginIf(X < 0u && !YInt);
    ret(FloatNaN);
    endIf();
    BuiltinVariable Sign(*this, "", X.getType(), true);
    Sign = FloatOne;
    BuiltinValue AX = abs(X);
    beginIf(X < 0u);
    beginIf(YOdd);
    Sign = FloatMinusOne;
    endIf();
    endIf();
    BuiltinBool Big = Y > UpperCut, Small = Y < LowerCut;
    beginIf(Big || Small);
    beginIf(AX == FloatOne);
    ret(AX);
    endIf();
    beginIf(AX >= FloatOne);
    ret(select(Big, FloatInfinity, typed(0u, X)));
    endIf();
    ret(select(Big, 0u, typed(FloatInfinity, X)));
    endIf();
    BuiltinValue L = callLogLong("2", AX, typed(0u, X));
    BuiltinVariable PHi(*this, "", X.getType(), true), PLo(*this, "", X.getType(), true);
    // The low part matters because exp2 turns absolute error into relative error: in a product
    // near 100, a relative error of 2^-24 is about 6e-6, which alone shifts the result by some
    // 4e-6.
    mulHiLo(PHi, PLo, element(L, 0), element(L, 1), Y, typed(0u, X));
    if (extendedAccuracy()) {
      // A high part of exactly 128 with a negative low part stays finite.
      beginIf(PHi.read() == ExactOverflow);
      BuiltinVariable T(*this, "", X.getType(), true);
      T = PHi.read() - OverflowSplit;
      T = callIntrinsic(Intrinsic::exp2, {T});
      PLo = callIntrinsic(Intrinsic::exp2, {PLo});
      // T was 128 - 127 = 1 and is now 2. The order keeps the result in range: 2^127 times 2^PLo
      // falls below 2^127 for a negative low part, and only then is it doubled; 2^127 * 2 first
      // would overflow.
      PHi = (typed(TwoTo127, X) * PLo) * T;
      beginElse();
      powExp2Step{PHi, *this, PLo}.run();
      endIf();
    } else {
      powExp2Step{PHi, *this, PLo}.run();
    }
    ret(PHi.read() * Sign);
  }
};

class PowBuiltin : public PowerBody {
public:
  explicit PowBuiltin(const BuiltinContext &C) : PowerBody(C, "ff") {}
  void generate() override {
    BuiltinValue X = argument(0, "x"), Y = argument(1, "y");
    if (!isFloat(X))
      return ret(callFloatVariant({{"", X}, {"", Y}}));
    BuiltinValue AX = abs(X);
    BuiltinBool YOdd = isOddInteger(Y);
    // Has to precede the NaN test, since pow(1, NaN) and pow(NaN, 0) are both 1.
    beginIf(X == FloatOne || BuiltinBool(isZeroExponent(Y)));
    ret(FloatOne);
    endIf();
    beginIf(isNan(X) || isNan(Y));
    ret(FloatNaN);
    endIf();
    BuiltinValue Inf = typed(FloatInfinity, X), Zero = typed(0u, X);
    beginIf(BuiltinBool(isZeroExponent(X)));
    // Only an odd y keeps the sign of a zero: pow(-0, -3) is -infinity, pow(-0, 2) is +0.
    ret(select(Y < 0u, select(YOdd, copysign(FloatInfinity, X), Inf),
               select(YOdd, copysign(0u, X), Zero)));
    endIf();
    beginIf(!isFinite(Y));
    // NaN has already returned, so y is infinite here. pow(-1, infinity) is 1; otherwise the
    // magnitude decides, as in pow(0.5, infinity) = 0 and pow(0.5, -infinity) = infinity.
    beginIf(X == FloatMinusOne);
    ret(FloatOne);
    endIf();
    ret(select((AX > FloatOne && Y < 0u) || (AX < FloatOne && Y > 0u), Zero, Inf));
    endIf();
    beginIf(!isFinite(X));
    BuiltinValue S = select(Y > 0u, Inf, Zero);
    ret(select(X > 0u, S, select(YOdd, S.negate(), S)));
    endIf();
    ret(powCommon(X, Y));
  }
};

class PowrBuiltin : public PowerBody {
public:
  explicit PowrBuiltin(const BuiltinContext &C) : PowerBody(C, "ff") {}
  void generate() override {
    BuiltinValue X = argument(0, "x"), Y = argument(1, "y");
    if (!isFloat(X))
      return ret(callFloatVariant({{"", X}, {"", Y}}));
    BuiltinValue Inf = typed(FloatInfinity, X), Zero = typed(0u, X);
    beginIf(X < 0u);
    // Decided while the body is being written: with every fast-math bit set, a negative x is
    // declared impossible instead of yielding NaN.
    if (fastMathWord() == ~0u)
      builder().CreateUnreachable();
    else
      ret(FloatNaN);
    endIf();
    beginIf(isNan(X) || isNan(Y));
    ret(FloatNaN);
    endIf();
    beginIf(BuiltinBool(isZeroExponent(Y)));
    // Unlike pow, a zero y gives 1 only for a finite non-zero x; powr(0, 0) and powr(infinity, 0)
    // are NaN.
    ret(select(isFinite(X) && !BuiltinBool(isZeroExponent(X)), FloatOne, typed(FloatNaN, X)));
    endIf();
    beginIf(!isFinite(Y));
    beginIf(X == FloatOne);
    ret(FloatNaN);
    endIf();
    BuiltinBool C1 = X > FloatOne && Y == typed(0xff800000u, X);
    BuiltinBool C2 = X < FloatOne && Y == Inf;
    // C1 and C2 need x on opposite sides of 1, so they cannot hold together and the exclusive or
    // acts as a plain or.
    beginIf(C1 ^ C2);
    ret(0u);
    endIf();
    ret(FloatInfinity);
    endIf();
    beginIf(BuiltinBool(isZeroExponent(X)));
    ret(select(Y < 0u, Inf, Zero));
    endIf();
    beginIf(!isFinite(X));
    ret(select(Y > 0u, X, Zero));
    endIf();
    ret(powCommon(X, Y));
  }
};

class RootnBuiltin : public PowerBody {
public:
  explicit RootnBuiltin(const BuiltinContext &C) : PowerBody(C, "fi") {}
  void generate() override {
    BuiltinValue X = argument(0, "x"), N = argument(1, "y");
    // Flagged signed so that the tests for N < 0 below see negative roots.
    N = BuiltinValue(this, true, N.getValue());
    if (!isFloat(X))
      return ret(callFloatVariant({{"", X}}, {N}));
    BuiltinValue Inf = typed(FloatInfinity, X), Zero = typed(0u, X);
    BuiltinBool Odd = (N & 1u) != 0u;
    beginIf(N == 0u || isNan(X));
    ret(FloatNaN);
    endIf();
    beginIf(!isFinite(X));
    BuiltinValue Far = select(N < 0u, Zero, Inf);
    ret(select(X > 0u, Far, select(Odd, Far.negate(), typed(FloatNaN, X))));
    endIf();
    // Returns x untouched, subnormals included, without the rounding of a trip through the core.
    beginIf(N == 1u);
    ret(X);
    endIf();
    // Comes before the test for a negative x with an even n, so a negative subnormal counts as
    // zero there instead of giving NaN.
    beginIf(BuiltinBool(isZeroExponent(X)));
    BuiltinValue Near = select(N < 0u, Inf, Zero);
    ret(select(Odd, copysign(Near, X), Near));
    endIf();
    beginIf(!Odd && X < 0u);
    ret(FloatNaN);
    endIf();
    BuiltinValue AX = abs(X);
    // The root of 2^-126 is exactly 2^-42, but 1/3 is inexact in float, so the core is bypassed.
    beginIf(AX == FloatMin && N == 3u);
    ret(select(X < 0u, typed(CubeRootOfFloatMin | 0x80000000u, X), typed(CubeRootOfFloatMin, X)));
    endIf();
    // Takes |x| because 1/n is no integer once |n| exceeds 1, and the core answers a negative x
    // with NaN then. An odd n puts the sign back: rootn(-8, 3) becomes -(8^(1/3)), about -2.
    BuiltinValue R = powCommon(AX, recip(N.convertTo(X.getType(), true)));
    ret(select(Odd, copysign(R, X), R));
  }
};

} // namespace

void writeCL_VEM_PowCommon(const BuiltinContext &C) { runMathBody<PowCommonBuiltin>(C, true); }
void writeCL_pow(const BuiltinContext &C) { runMathBody<PowBuiltin>(C, true); }
void writeCL_powr(const BuiltinContext &C) { runMathBody<PowrBuiltin>(C, true); }
void writeCL_rootn(const BuiltinContext &C) { runMathBody<RootnBuiltin>(C, true); }

} // namespace pxc
