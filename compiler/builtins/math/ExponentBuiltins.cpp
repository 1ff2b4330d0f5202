//===- ExponentBuiltins.cpp - frexp, ldexp, ilogb and logb ----------------===//
//
// Bodies on the integer image of the argument. The float paths treat
// subnormal arguments as zero (a device without denormals); the double paths
// handle them exactly. Half goes through the float body by a call.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathBuiltins.h"

using namespace llvm;

namespace pxc {
namespace {

// Emits IR that splits a floating-point number into significand and exponent, or scales one by a
// power of two. A plain C++ if on type or flags chooses what is emitted, while beginIf, beginElse
// and endIf emit branches on run-time values. The bodies screen in one order: non-finite arguments
// leave first, unless finiteOnly() drops that test, then a zero exponent field is dealt with, so
// the last path may assume a normal number with an implicit leading one. frexp and ldexp pass half
// on to the float body; ilogb and logb compute it directly with the bias from biasOf.
constexpr uint64_t DoubleFraction = 0x000FFFFFFFFFFFFFull;
constexpr uint64_t DoubleMagnitude = 0x7FFFFFFFFFFFFFFFull;
constexpr uint64_t DoubleInfinity = 0x7FF0000000000000ull;

// Subtracting this from the exponent field gives the true exponent: a float in [8, 16) has field
// 130, and 130 - 127 = 3.
unsigned biasOf(const BuiltinValue &X) {
  return MathBody::isDouble(X) ? 1023 : MathBody::isHalf(X) ? 15 : 127;
}

// The leading zeros of a nonzero 64-bit image, as a signed 64-bit value.
BuiltinValue leadingZeros64(BuiltinGenerator &G, const BuiltinValue &Bits) {
  return G.countLeadingZeros64(Bits).castTo(G.builder().getInt64Ty(), true);
}

// The unbiased exponent of a nonzero double subnormal image:
// -1011 - (leading zeros of its 64-bit image).
BuiltinValue subnormalExponent(BuiltinGenerator &G, const BuiltinValue &Magnitude) {
  // The smallest subnormal, image 1, has 63 leading zeros and gives -1074; the largest has 12 and
  // gives -1023. A zero image must be screened first.
  return operatorMinusLiteral(BuiltinOperand::fromInt64(-1011), leadingZeros64(G, Magnitude));
}

// Returns a significand of magnitude in [0.5, 1) and stores the exponent through the pointer, so
// that x = result * 2^exponent. Zeros and non-finite arguments store 0.
class FrexpBuiltin : public MathBody {
public:
  explicit FrexpBuiltin(const BuiltinContext &C) : MathBody(C, "fp") {}
  void generate() override {
    makeInline();
    BuiltinValue X = argument(0), Exp = argument(1);
    if (isHalf(X))
      return ret(callFloatBody("frexp", {{"floatSrc", X}}, {Exp}));
    const bool Double = isDouble(X);
    if (!finiteOnly()) {
      beginIf(!isFinite(X));
      store(Exp, 0u);
      ret(X);
      endIf();
    }
    BuiltinValue Bits = X.asInt(false);
    // Taken as signed, because the exponents derived from it go below zero.
    BuiltinValue E = BuiltinValue(this, true, exponentBits(X).getValue());
    beginIf(E == 0u);
    if (Double) {
      BuiltinVariable Src(*this, "int64Src", Bits.getType(), false);
      Src = Bits;
      BuiltinValue Magnitude = Src.read() & BuiltinOperand::fromUInt64(DoubleMagnitude);
      beginIf(Magnitude > BuiltinOperand::fromUInt64(0));
      BuiltinValue C = leadingZeros64(*this, Magnitude);
      BuiltinVariable Ret(*this, "ret", Bits.getType(), false);
      // With C leading zeros the top set bit is bit 63 - C, so a left shift by C - 11 moves it to
      // bit 52. The mask then drops it as the implicit one, and field 0x3FE puts the result in
      // [0.5, 1). The shift pushes the sign out, hence the OR that follows.
      Ret = ((Src.read() << (C - BuiltinOperand::fromInt64(11))) &
             BuiltinOperand::fromUInt64(0x800FFFFFFFFFFFFFull)) |
            BuiltinOperand::fromUInt64(0x3FE0000000000000ull);
      Ret |= Src.read() & BuiltinOperand::fromUInt64(0x8000000000000000ull);
      // This is -1010 - C: for the smallest subnormal C is 63, giving -1073, and 0.5 * 2^-1073 =
      // 2^-1074.
      store(Exp, (C + BuiltinOperand::fromInt64(0x3FE - 12)).negate());
      ret(Ret.read().asFloat());
      endIf();
    }
    store(Exp, 0u);
    ret(signedZero(X));
    endIf();
    if (Double) {
      store(Exp, E - BuiltinOperand::fromInt64(0x3FE));
      return ret(((Bits & BuiltinOperand::fromUInt64(0x800FFFFFFFFFFFFFull)) |
                  BuiltinOperand::fromUInt64(0x3FE0000000000000ull))
                     .asFloat());
    }
    // One less than the bias, since the significand starts at 0.5 and not at 1: 8.0 has field 130,
    // so it stores 4 and returns 0.5.
    store(Exp, E - BuiltinOperand(0x7Eu));
    ret(((Bits & BuiltinOperand(0x807FFFFFu)) | BuiltinOperand(0x3F000000u)).asFloat());
  }
};

class LdexpBuiltin : public MathBody {
public:
  explicit LdexpBuiltin(const BuiltinContext &C) : MathBody(C, "fi") {}
  void generate() override {
    makeInline();
    BuiltinValue X = argument(0), N = argument(1);
    N = BuiltinValue(this, true, N.getValue());
    if (isHalf(X))
      return ret(callFloatBody("ldexp", {{"src0Float", X}}, {N}));
    if (!finiteOnly()) {
      beginIf(!isFinite(X));
      ret(X);
      endIf();
    }
    BuiltinValue E = toInt32(exponentBits(X));
    if (isDouble(X))
      return emitDouble(X, N, E);
    beginIf(E == 0u);
    ret(signedZero(X));
    endIf();
    BuiltinVariable V(*this, "", builder().getInt32Ty(), true);
    // Field E is 1 to 254 here, so the clamp keeps the sum from wrapping without changing the
    // outcome: 255 + 1 is still over and -255 + 254 still under.
    V = max(min(N, BuiltinOperand::fromInt(255)), BuiltinOperand::fromInt(-255));
    V = V.read() + E;
    // Field 255 belongs to infinity and NaN, and a sum below 1 would need a subnormal result,
    // which this path replaces with a signed zero.
    BuiltinBool Over = V.read() >= BuiltinOperand::fromInt(255);
    BuiltinBool Under = V.read() < BuiltinOperand::fromInt(1);
    BuiltinVariable Special(*this, "", X.getType(), true);
    Special = select(Under, signedZero(X), signedInfinity(X));
    BuiltinValue Rebuilt =
        ((V.read().asInt(false) << 23u) | (X.asInt(false) & BuiltinOperand(0x807FFFFFu))).asFloat();
    ret(select(Over || Under, Special.read(), Rebuilt));
  }

private:
  // A right shift of a 53-bit significand by S >= 1, rounded to nearest
  // even; S of 64 or more leaves at most a rounding to 0.
  BuiltinValue shiftRightRounded(const BuiltinValue &Significand, const BuiltinValue &S) {
    // An LLVM shift by the full width or more is poison, so the amount is capped at 63 and TooFar
    // handles the rest.
    BuiltinValue Safe = select(S > BuiltinOperand::fromInt64(63), BuiltinOperand::fromInt64(63), S);
    BuiltinValue Kept = Significand >> Safe;
    BuiltinValue One = BuiltinOperand::fromUInt64(1).toValueLike(Significand);
    BuiltinValue Dropped = Significand & ((One << Safe) - BuiltinOperand::fromUInt64(1));
    BuiltinValue HalfWay = One << (Safe - BuiltinOperand::fromInt64(1));
    // Beyond 63 the dropped part is the whole significand, below half way.
    BuiltinBool TooFar = S > BuiltinOperand::fromInt64(63);
    // Shifting 11 by 2 keeps 2 and drops 3, above the half way 2, so it gives 3. Ties go to the
    // even side: 10 stays at 2, while 14 keeps the odd 3 and becomes 4.
    BuiltinBool Up =
        !TooFar && ((Dropped > HalfWay) ||
                    ((Dropped == HalfWay) && ((Kept & BuiltinOperand::fromUInt64(1)) != 0u)));
    // A carry out of the fraction sets bit 52, which reads as exponent field 1, the smallest
    // normal number, so the callers need no fix-up.
    return select(Up, Kept + BuiltinOperand::fromUInt64(1), Kept);
  }

  // Works on the magnitude only: each branch leaves an unsigned image in Dest, and the sign of X
  // is copied on at the end, also for zeros and infinities.
  void emitDouble(const BuiltinValue &X, const BuiltinValue &N0, const BuiltinValue &E) {
    Type *I64 = builder().getInt64Ty();
    // Beyond +-2200 every result is an infinity or a zero: the clamp keeps
    // the exponent sum from wrapping.
    BuiltinValue N = max(min(N0, BuiltinOperand::fromInt(2200)), BuiltinOperand::fromInt(-2200))
                         .castTo(I64, true);
    BuiltinValue E64 = E.castTo(I64, true);
    BuiltinValue V = N + E64;
    BuiltinVariable Src(*this, "bit64Src0", I64, false);
    BuiltinVariable Dest(*this, "bit64Dest", I64, false);
    BuiltinVariable Manti(*this, "mantiSrc0", I64, false);
    BuiltinVariable MantiBits(*this, "mantiBits", builder().getInt32Ty(), true);
    Src = X.asInt(false);
    Manti = Src.read() & BuiltinOperand::fromUInt64(DoubleFraction);
    BuiltinValue Lz = countLeadingZeros64(Manti.read()).castTo(builder().getInt32Ty(), true);
    MantiBits = select(Lz > BuiltinOperand::fromInt(0), operatorMinusLiteral(64u, Lz),
                       BuiltinOperand::fromInt(0));
    BuiltinValue Infinity = BuiltinOperand::fromUInt64(DoubleInfinity).toValueLike(Src.read());
    beginIf(E == 0u);
    {
      beginIf(Manti.read() == BuiltinOperand::fromUInt64(0));
      Dest = BuiltinOperand::fromUInt64(0);
      beginElse();
      // x = mantiSrc0 * 2^-1074; K is the result's biased exponent.
      BuiltinValue Bits = MantiBits.read().castTo(I64, true);
      // The smallest subnormal has one significant bit, so N = 1074 gives K = 1074 + 1 - 52 =
      // 1023, the field of 1.0.
      BuiltinValue K = N + Bits - BuiltinOperand::fromInt64(52);
      beginIf(K >= BuiltinOperand::fromInt64(0x7FF));
      Dest = Infinity;
      beginElse();
      beginIf(K >= BuiltinOperand::fromInt64(1));
      // Brings the top set bit to bit 52, where the mask removes it as the implicit one.
      BuiltinValue Shift = operatorMinusLiteral(BuiltinOperand::fromInt64(53), Bits);
      Dest = ((Manti.read() << Shift) & BuiltinOperand::fromUInt64(DoubleFraction)) |
             (K << BuiltinOperand::fromInt64(52));
      beginElse();
      beginIf(N >= BuiltinOperand::fromInt64(0));
      // K below 1 means N + Bits is at most 52, so the shifted fraction still fits and the result
      // is exact.
      Dest = Manti.read() << N;
      beginElse();
      Dest = shiftRightRounded(Manti.read(), N.negate());
      endIf();
      endIf();
      endIf();
      endIf();
    }
    beginElse();
    {
      beginIf(V >= BuiltinOperand::fromInt64(0x7FF));
      Dest = Infinity;
      beginElse();
      beginIf(V >= BuiltinOperand::fromInt64(1));
      Dest = (V << BuiltinOperand::fromInt64(52)) | Manti.read();
      beginElse();
      BuiltinValue Significand = Manti.read() | BuiltinOperand::fromUInt64(1ull << 52);
      // V is at most 0 here, so the shift is at least 1, as shiftRightRounded needs. For 1.0 and N
      // = -1074, V is -51 and 2^52 shifted by 52 leaves 1, the smallest subnormal.
      Dest = shiftRightRounded(Significand, operatorMinusLiteral(BuiltinOperand::fromInt64(1), V));
      endIf();
      endIf();
    }
    endIf();
    BuiltinVariable Result(*this, "", X.getType(), true);
    Result = callIntrinsic(Intrinsic::copysign, {Dest.read().asFloat(), X});
    ret(Result);
  }
};

class IlogbBuiltin : public MathBody {
public:
  explicit IlogbBuiltin(const BuiltinContext &C) : MathBody(C, "f") {}
  void generate() override {
    BuiltinValue X = argument(0, "");
    if (!finiteOnly()) {
      beginIf(!isFinite(X));
      // NaN and both infinities share this value.
      ret(getInt32(0x7FFFFFFF));
      endIf();
    }
    BuiltinValue E = toInt32(exponentBits(X));
    beginIf(E == 0u);
    if (isDouble(X)) {
      BuiltinValue Magnitude = magnitudeBits(X);
      beginIf(Magnitude != BuiltinOperand::fromUInt64(0));
      ret(toInt32(subnormalExponent(*this, Magnitude)));
      endIf();
    }
    ret(getUInt32(0x80000000u));
    endIf();
    ret(E - BuiltinOperand::fromInt(static_cast<int32_t>(biasOf(X))));
  }
};

class LogbBuiltin : public MathBody {
public:
  explicit LogbBuiltin(const BuiltinContext &C) : MathBody(C, "f") {}
  void generate() override {
    BuiltinValue X = argument(0, "");
    if (!finiteOnly()) {
      beginIf(!isFinite(X));
      // Turns minus infinity into plus infinity; a NaN stays a NaN.
      ret(callIntrinsic(Intrinsic::fabs, {X}));
      endIf();
    }
    BuiltinVariable Ret(*this, "ret", X.getType(), true);
    BuiltinVariable ExpSrc(*this, "expSrc", builder().getInt32Ty(), true);
    BuiltinValue E = toInt32(exponentBits(X));
    beginIf(E == 0u);
    // The double image of minus infinity, used whatever the type of X; a nonzero double subnormal
    // overwrites it below.
    Ret = BuiltinOperand::fromUInt64(0xFFF0000000000000ull);
    if (isDouble(X)) {
      BuiltinValue Magnitude = magnitudeBits(X);
      beginIf(Magnitude != BuiltinOperand::fromUInt64(0));
      Ret = toInt32(subnormalExponent(*this, Magnitude)).convertTo(X.getType(), true);
      endIf();
    }
    beginElse();
    ExpSrc = E;
    Ret = (ExpSrc.read() - BuiltinOperand::fromInt(static_cast<int32_t>(biasOf(X))))
              .convertTo(X.getType(), true);
    endIf();
    ret(Ret);
  }
};

} // namespace

void writeCL_frexp(const BuiltinContext &C) { runMathBody<FrexpBuiltin>(C, true); }
void writeCL_ldexp(const BuiltinContext &C) { runMathBody<LdexpBuiltin>(C, true); }
void writeCL_ilogb(const BuiltinContext &C) { runMathBody<IlogbBuiltin>(C, true); }
void writeCL_logb(const BuiltinContext &C) { runMathBody<LogbBuiltin>(C, true); }

} // namespace pxc
