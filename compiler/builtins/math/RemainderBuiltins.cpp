//===- RemainderBuiltins.cpp - fmod, frem, remainder and remquo -----------===//
//
// Exact remainders. Float works on the single-precision images as the
// shader core sees them: subnormal arguments count as zero, fmod flushes a
// subnormal result, remquo keeps it. Half widens to float and calls the
// float body; double runs the 64-bit integer core (DoubleRemainder.cpp).
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathBuiltins.h"

#include "llvm/IR/Constants.h"

using namespace llvm;

namespace pxc {
namespace {

// Float fmod by binary long division on integer significands: the loop subtracts and shifts once
// per step of exponent difference, then the remainder is normalised and packed with y's exponent
// and x's sign. Integer steps keep the result exact.
class FmodBuiltin : public MathBody {
public:
  explicit FmodBuiltin(const BuiltinContext &C) : MathBody(C, "ff") {}
  void generate() override {
    BuiltinValue X = argument(0, "x"), Y = argument(1, "y");
    if (isHalf(X))
      return ret(callFloatBody("fmod", {{"floatX", X}, {"floatY", Y}}));
    if (isDouble(X))
      return emitDoubleRemainder(*this, X, Y, DoubleRemainderKind::Fmod);
    Type *I32 = builder().getInt32Ty();
    BuiltinValue Z = signedZero(X);
    beginIf(!isFinite(X) || isNan(Y));
    ret(quietNaN(X.getType()));
    endIf();
    BuiltinValue EY = toInt32(exponentBits(Y));
    beginIf(EY == 0u);
    ret(quietNaN(X.getType()));
    endIf();
    // Past this test |x| >= |y| and both are normal and finite, so ExpDiff cannot be negative. A
    // subnormal x leaves here too, because y is normal and so larger.
    beginIf(X == BuiltinOperand::fromDouble(0.0) || isInf(Y) ||
            magnitudeBits(Y) > magnitudeBits(X));
    ret(X);
    endIf();
    BuiltinVariable ManX(*this, "manX", I32, true), ManY(*this, "manY", I32, true);
    BuiltinVariable ManZ(*this, "manZ", I32, true), ExpDiff(*this, "sExpDiff", I32, true);
    // An exponent field of 1 sets just bit 23, the implicit leading one, so both values become
    // plain 24-bit integers.
    ManX = withExponentBits(X, 1);
    ManY = withExponentBits(Y, 1);
    ExpDiff = toInt32(exponentBits(X)) - EY;
    // ManX < 2 * ManY holds at the top of each step, so one subtraction is enough and ManX stays
    // below 2^25. For 7 mod 2 the significands are 1.75 and 1 with ExpDiff 1: the step leaves
    // 0.75, shifted to 1.5.
    beginWhile([&] { return ExpDiff.read() > BuiltinOperand::fromInt(0); }, "WhileExpDiff");
    ManZ = ManX.read() - ManY.read();
    beginIf(ManZ.read() == 0u);
    ret(Z);
    endIf();
    beginIf(ManZ.read() >= BuiltinOperand::fromInt(0));
    ManX = ManZ.read();
    endIf();
    ManX <<= 1u;
    ExpDiff -= 1u;
    endLoop();
    // The last quotient bit, with no shift after it: in the example 1.5 - 1 leaves 0.5.
    ManZ = ManX.read() - ManY.read();
    beginIf(ManZ.read() >= BuiltinOperand::fromInt(0));
    ManX = ManZ.read();
    endIf();
    beginIf(ManX.read() == 0u);
    ret(Z);
    endIf();
    BuiltinValue Lz(this, true,
                    callIntrinsic(Intrinsic::ctlz,
                                  {ManX.read(), BuiltinValue(this, false, builder().getFalse())})
                        .getValue());
    // A normalised significand has its top bit at 23, that is 8 leading zeros, so S is the shift
    // still needed. In the example S = 1 and E = 128 - 1 = 127, which packs to 1.0.
    BuiltinValue S = Lz - 8u;
    // A subnormal result becomes the signed zero.
    beginIf(EY <= S);
    ret(Z);
    endIf();
    ManX <<= S;
    BuiltinValue E = EY - S;
    ret(((ManX.read() & BuiltinOperand(0x7FFFFFu)) | (E << 23u) | Z.asInt(true)).asFloat());
  }
};

// Leaves the reduction to the fmod builtin; copysign then gives the result x's sign, zero and NaN
// results included.
class FremBuiltin : public MathBody {
public:
  explicit FremBuiltin(const BuiltinContext &C) : MathBody(C, "ff") {}
  void generate() override {
    BuiltinValue X = argument(0, ""), Y = argument(1, "");
    BuiltinValue R = callBuiltin("fmod", {X, Y}, X.getType());
    ret(callIntrinsic(Intrinsic::copysign, {R, X}));
  }
};

// Reduces |x| below 2|p|, then subtracts |p| at most twice to reach the nearest multiple, ties
// going to the even quotient. The work is done on magnitudes and x's sign is applied at the end.
class RemainderBuiltin : public MathBody {
public:
  explicit RemainderBuiltin(const BuiltinContext &C) : MathBody(C, "ff") {}
  void generate() override {
    BuiltinValue X = argument(0, "numerator"), P = argument(1, "divisor");
    if (isHalf(X))
      return ret(callFloatBody("remainder", {{"floatNumerator", X}, {"floatDivisor", P}}));
    if (isDouble(X))
      return emitDoubleRemainder(*this, X, P, DoubleRemainderKind::Remainder);
    beginIf(!isFinite(X) || isNan(P) || exponentBits(P) == 0u);
    ret(quietNaN(X.getType()));
    endIf();
    BuiltinValue Zero = callIntrinsic(
        Intrinsic::copysign, {BuiltinValue(this, true, ConstantFP::get(X.getType(), 0.0)), X});
    beginIf(exponentBits(X) == 0u);
    ret(Zero);
    endIf();
    BuiltinVariable AbsNum(*this, "absNum", X.getType(), true);
    BuiltinVariable AbsDiv(*this, "absDiv", X.getType(), true);
    AbsNum = callIntrinsic(Intrinsic::fabs, {X});
    AbsDiv = callIntrinsic(Intrinsic::fabs, {P});
    BuiltinValue HX = AbsNum.read().asInt(false), HP = AbsDiv.read().asInt(false);
    beginIf(HX == HP);
    ret(Zero);
    endIf();
    // Below 2|p| first (2p still finite).
    beginIf(HP < BuiltinOperand(0x7F000000u) && AbsNum.read() >= AbsDiv.read());
    // Reducing by 2p rather than p keeps the parity of the quotient, which the tie rule needs.
    // From 2^127 up, 2p would overflow, but there a finite |x| is below 2|p| already.
    AbsNum =
        callIntrinsic(Intrinsic::fabs,
                      {callBuiltin("fmod", {X, P * BuiltinOperand::fromDouble(2.0)}, X.getType())});
    endIf();
    // Halving a tiny divisor would lose bits: double the numerator instead.
    beginIf(AbsDiv.read() < BuiltinOperand(0x01000000u));
    {
      // The same two comparisons as in the other branch with both sides doubled, since half of a
      // divisor below 2^-125 would be subnormal.
      BuiltinValue T = AbsNum.read() * BuiltinOperand::fromDouble(2.0);
      beginIf(AbsDiv.read() < T);
      AbsNum -= AbsDiv.read();
      BuiltinValue U = AbsNum.read() * BuiltinOperand::fromDouble(2.0);
      beginIf(T != U && U >= AbsDiv.read());
      AbsNum -= AbsDiv.read();
      endIf();
      endIf();
    }
    beginElse();
    {
      BuiltinValue H = AbsDiv.read() * BuiltinOperand::fromDouble(0.5);
      // Strict here and inclusive below, so that ties go to the even quotient. For x = 1, p = 2
      // the half is 1 and 1 < 1 fails, leaving 1 (quotient 0). For x = 3, p = 2, 3 becomes 1, then
      // 1 >= 1 makes it -1 (quotient 2).
      beginIf(H < AbsNum.read());
      AbsNum -= AbsDiv.read();
      beginIf(AbsNum.read() >= H);
      AbsNum -= AbsDiv.read();
      endIf();
      endIf();
    }
    endIf();
    // AbsNum may be negative by now, so x's sign is flipped in by xor and not copied over it.
    ret((AbsNum.read().asInt(false) ^ signBitOf(X)).asFloat());
  }
};

// Long division gives a truncated quotient and a remainder, then one rounding step moves both to
// the nearest quotient. Each early return stores to Q first, so the pointer is written on every
// path of the float body.
class RemquoBuiltin : public MathBody {
public:
  explicit RemquoBuiltin(const BuiltinContext &C) : MathBody(C, "ffp") {}
  void generate() override {
    BuiltinValue X = argument(0, ""), Y = argument(1, ""), Q = argument(2, "");
    if (isHalf(X))
      return ret(callFloatBody("remquo", {{"", X}, {"", Y}}, {Q}));
    if (isDouble(X))
      return emitDoubleRemainder(*this, X, Y, DoubleRemainderKind::Remquo, &Q);
    Type *I32 = builder().getInt32Ty(), *Float = X.getType();
    BuiltinValue SX = signBitOf(X);
    BuiltinValue SQ = signBitOf(Y) ^ SX;
    BuiltinVariable Quo(*this, "quo", I32, false), YMag(*this, "quo", I32, false);
    Quo = 0u;
    YMag = Y.asInt(false) & BuiltinOperand(0x7FFFFFFFu);
    if (!(fastMathWord() & 2)) {
      beginIf(!isFinite(X) || isNan(Y));
      store(Q, 0u);
      ret(quietNaN(Float));
      endIf();
    }
    beginIf(exponentBits(Y) == 0u);
    store(Q, 0u);
    ret(quietNaN(Float));
    endIf();
    beginIf(exponentBits(X) == 0u);
    store(Q, 0u);
    ret(signedZero(X));
    endIf();
    BuiltinValue XI = X.asInt(false), YI = Y.asInt(false);
    beginIf(XI == YI);
    store(Q, select(((XI ^ YI) & BuiltinOperand(0x80000000u)) != 0u, BuiltinOperand::fromInt(-1),
                    getInt32(1)));
    ret(signedZero(X));
    endIf();
    BuiltinVariable ExpX(*this, "expX", I32, true), ExpY(*this, "expY", I32, true);
    BuiltinVariable N(*this, "n", I32, true);
    BuiltinVariable XReg(*this, "xReg", Float, true), YReg(*this, "yReg", Float, true);
    BuiltinVariable D(*this, "d", Float, true);
    ExpX = toInt32(exponentBits(X)) - 127u;
    ExpY = toInt32(exponentBits(Y)) - 127u;
    XReg = callIntrinsic(Intrinsic::fabs, {X});
    YReg = callIntrinsic(Intrinsic::fabs, {Y});
    // With a smaller exponent x is its own remainder and Quo stays 0. An infinite y also skips the
    // division, its unbiased exponent being 128.
    beginIf(ExpX.read() >= ExpY.read());
    {
      // Both significands in [1, 2): long division, one quotient bit a step.
      XReg = ((XI & BuiltinOperand(0x7FFFFFu)) | BuiltinOperand(0x3F800000u)).asFloat();
      YReg = ((YI & BuiltinOperand(0x7FFFFFu)) | BuiltinOperand(0x3F800000u)).asFloat();
      N = ExpX.read() - ExpY.read();
      // For x = 11, y = 2 the significands are 1.375 and 1 with N = 2. The steps give quotient
      // bits 1 and 0 and leave 1.5; the final bit below makes Quo = 5 and XReg = 0.5.
      beginWhile([&] { return N.read() > BuiltinOperand::fromInt(0); }, "While");
      Quo <<= 1u;
      beginIf(XReg.read() >= YReg.read());
      XReg -= YReg.read();
      Quo += 1u;
      endIf();
      XReg *= BuiltinOperand::fromDouble(2.0);
      N -= 1u;
      endLoop();
      Quo <<= 1u;
      // Strict, unlike the loop: an XReg equal to YReg stays, and the rounding step below then
      // adds the missing one to Quo and subtracts |y| to reach zero.
      beginIf(XReg.read() > YReg.read());
      XReg -= YReg.read();
      Quo += 1u;
      endIf();
      // Back to a float of y's scale; subnormal when the exponent falls to 0.
      beginIf(XReg.read() != BuiltinOperand::fromDouble(0.0));
      // The field of the reduced significand plus y's unbiased exponent is the biased field of the
      // remainder: 126 + 1 = 127 in the example, giving 1.0.
      ExpX = toInt32(exponentBits(XReg.read())) + ExpY.read();
      XReg = (XReg.read().asInt(false) & BuiltinOperand(0x7FFFFFu)).asFloat();
      beginIf(ExpX.read() <= BuiltinOperand::fromInt(0));
      // The right shift for a subnormal: field 0 shifts by 1, field -1 by 2. The implicit one must
      // be set first, as a subnormal does not imply it. No bits are lost, since the remainder is a
      // multiple of 2^-149.
      ExpX = operatorMinusLiteral(1u, ExpX.read());
      XReg = ((XReg.read().asInt(false) | BuiltinOperand(0x800000u)) >> ExpX.read()).asFloat();
      ExpX = 0u;
      endIf();
      XReg = (XReg.read().asInt(false) | (ExpX.read() << 23u)).asFloat();
      endIf();
    }
    endIf();
    D = XReg.read() * BuiltinOperand::fromDouble(2.0);
    beginIf(D.read() == BuiltinOperand::fromDouble(0.0));
    {
      // The product was flushed: double the image instead.
      BuiltinValue XBits = XReg.read().asInt(false);
      D = (XBits + XBits).asFloat();
      beginIf(exponentBits(D.read()) != 0u);
      ExpX |= 1u;
      beginWhile([&] { return D.read().asInt(false) >= BuiltinOperand(0x1000000u); }, "While");
      D = (D.read().asInt(false) >> 1u).asFloat();
      ExpX += 1u;
      endLoop();
      D = ((D.read().asInt(false) & BuiltinOperand(0x7FFFFFu)) | (ExpX.read() << 23u)).asFloat();
      beginElse();
      // Twice the remainder is still below the smallest normal number and so below |y|, which is
      // normal here; zero compares the same way.
      D = BuiltinOperand::fromDouble(0.0);
      endIf();
    }
    endIf();
    BuiltinValue DI = D.read().asInt(false);
    // Rounds to nearest, ties to even. In the example 2r = 2 equals |y| and 5 is odd, so Quo
    // becomes 6 and the remainder 1 - 2 = -1.
    beginIf(YMag.read() < DI || (YMag.read() == DI && (Quo.read() & BuiltinOperand(1u)) != 0u));
    Quo += 1u;
    XReg = select(exponentBits(XReg.read()) == 0u, signedZero(X),
                  XReg.read() - callIntrinsic(Intrinsic::fabs, {Y}));
    endIf();
    // Bits that the loop shifted out of Quo do not matter, as only the low seven are kept. The
    // mask must come before the negation, so that Q receives -127 to 127.
    Quo &= BuiltinOperand(0x7Fu);
    store(Q, select(SQ != 0u, Quo.read().negate(), Quo.read()));
    ret((XReg.read().asInt(false) ^ SX).asFloat());
  }
};

} // namespace

void writeCL_fmod(const BuiltinContext &C) { runMathBody<FmodBuiltin>(C, true); }
void writeCL_frem(const BuiltinContext &C) { runMathBody<FremBuiltin>(C, true); }
void writeCL_remainder(const BuiltinContext &C) { runMathBody<RemainderBuiltin>(C, true); }
void writeCL_remquo(const BuiltinContext &C) { runMathBody<RemquoBuiltin>(C, true); }

} // namespace pxc
