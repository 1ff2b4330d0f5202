//===- InverseHyperbolicBuiltins.cpp - asinh, acosh and atanh -------------===//
//
// The OpenCL bodies screen the special values, take a polynomial or a
// series term near zero and log(|x|) + ln 2 for large arguments; in the
// middle range asinh and acosh form x + sqrt(x^2 +- 1) as a hi/lo pair for
// the extended logarithm, and atanh goes through log1p. The middle range
// edits float exponent fields, so it always runs in float: a double
// argument is narrowed for that branch alone. The GLSL bodies are the
// textbook formulas on "log", without special cases.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/AccurateMathBody.h"
#include "builtins/math/HiLoArithmetic.h"

using namespace llvm;

namespace pxc {
namespace {

// 65504, the largest finite half, so a half above it is infinite.
constexpr uint32_t LargestHalf = 0x477fe000u;
constexpr uint32_t LargestFloat = 0x7f7fffffu;
// About 1.095e-3, where the dropped x^3/6 is near 2e-7 of x.
constexpr uint32_t AsinhTiny = 0x3a8f950bu;
constexpr uint32_t AsinhPolynomialBound = 0x3eb33333u; // 0.35
// From here on sqrt(x^2 +- 1) is taken as x. That shifts the logarithm by about 1/(4x^2), which is
// 8e-8 at the bound, beside a result near 8.16.
constexpr uint32_t LargeBound = 0x44dac8e0u;           // 1750.2773
// Added after the logarithm so that 2x is never formed: for x = 3e38 it would overflow a float.
constexpr uint32_t Ln2 = 0x3f317218u;
// About 0.0347. The first dropped series term, x^5/5, is at most about 2.9e-7 of x there.
constexpr uint32_t AtanhSeriesBound = 0x3d0dee85u;
constexpr uint32_t OneThird = 0x3eaaaaabu;
constexpr uint32_t FloatHalf = 0x3f000000u;
constexpr uint32_t MinusHalf = 0xbf000000u;
// Close to the series 1 - x^2/6 + 3x^4/40 - ..., leading coefficient first, in x^2.
const uint32_t AsinhPoly[] = {0xbd1b89c2u, 0x3d989340u, 0xbe2aa75cu, 0x3f7fffffu};

class InverseHyperbolicBody : public AccurateMathBody {
public:
  explicit InverseHyperbolicBody(const BuiltinContext &C) : AccurateMathBody(C, "f") {}

protected:
  BuiltinValue copysign(const BuiltinValue &Magnitude, const BuiltinValue &Sign) {
    // The intrinsic needs both operands in one type. The half form of asinh passes a float
    // magnitude with a half sign, so the sign is cast to match.
    return callIntrinsic(Intrinsic::copysign, {Magnitude, Sign.castTo(Magnitude.getType(), true)});
  }
  BuiltinValue log(const BuiltinValue &X) { return callBuiltin("log", {X}, X.getType()); }
  // log(A) + ln 2, for large A.
  BuiltinValue logOfTwice(const BuiltinValue &A) { return log(A) + Ln2; }
  // Element 0 of "::VEM::LogLong_e"(Hi, Lo), through "log_result".
  BuiltinValue logLongOf(BuiltinVariable &Hi, BuiltinVariable &Lo) {
    // Both middle ranges end here. Passing Hi and Lo separately gives the logarithm the digits
    // that rounding Hi + Lo to one float would drop.
    BuiltinVariable LogResult(*this, "log_result", FixedVectorType::get(Hi.getType(), 2), true);
    LogResult = callLogLong("e", Hi, Lo);
    return element(LogResult, 0);
  }
};

class AsinhBuiltin : public InverseHyperbolicBody {
public:
  using InverseHyperbolicBody::InverseHyperbolicBody;
  void generate() override {
    BuiltinValue X = argument(0, "src");
    Type *T = X.getType();
    if (isHalf(X))
      return halfForm(X);
    // Returns X rather than a zero constant, which keeps the sign of -0.
    beginIf(X == 0u);
    ret(X);
    endIf();
    BuiltinValue A = abs(X);
    beginIf(A < AsinhTiny);
    ret(X);
    endIf();
    beginIf(A < AsinhPolynomialBound);
    ret(X * polynomial(X * X, AsinhPoly));
    endIf();
    // Both arms store the value for |x|, and the sign is applied once after the branch.
    BuiltinVariable R(*this, "", T, true);
    beginIf(A >= LargeBound);
    R = logOfTwice(A);
    beginElse();
    R = middleRange(A.castTo(builder().getFloatTy(), true)).castTo(T, true);
    endIf();
    ret(copysign(R, X));
  }

private:
  void halfForm(const BuiltinValue &X) {
    beginIf(abs(X) > LargestHalf);
    ret(select(X > 0u, BuiltinOperand(FloatInfinity).toValueLike(X),
               BuiltinOperand(0xff800000u).toValueLike(X)));
    endIf();
    Type *Float = builder().getFloatTy();
    BuiltinVariable Src(*this, "floatSrc", Float, true);
    Src = X.castTo(Float, true);
    BuiltinVariable Tmp(*this, "", Float, true);
    // Squaring in float cannot overflow for a finite half: 65504^2 is about 4.3e9.
    Tmp = fma(Src, Src, FloatOne);
    Tmp = callIntrinsic(Intrinsic::sqrt, {Tmp});
    Tmp = Tmp.read() + Src;
    Tmp = log(Tmp);
    ret(copysign(Tmp, X));
  }

  // log(A + sqrt(A^2 + 1)) for a float A in [0.35, 1750.2773).
  BuiltinValue middleRange(const BuiltinValue &A) {
    Type *Float = A.getType();
    // The variables are held through unique_ptr, so an assignment to *DestHi stores into the
    // generated variable and does not replace the pointer.
    auto Var = [&](const char *Name) {
      return std::make_unique<BuiltinVariable>(*this, Name, Float, true);
    };
    BuiltinVariable SiE(*this, "siE", builder().getInt32Ty(), true);
    auto DestHi = Var("dest_hi"), DestLo = Var("dest_lo"), SiF = Var("siF");
    auto RsqrtHi = Var("rsqrt_hi"), RsqrtLo = Var("rsqrt_lo");
    auto PrevHi = Var("rsqrt_prev_hi"), PrevLo = Var("rsqrt_prev_lo");
    auto TempHi = Var("temp_hi"), TempLo = Var("temp_lo");
    auto Temp2Hi = Var("temp2_hi"), Temp2Lo = Var("temp2_lo");
    BuiltinValue One = getFloat(1.0f), Zero = getFloat(0.0f);

    // x^2 + 1 as a pair; then its significand in [1, 2) and exponent.
    twoProduct(*DestHi, *DestLo, A, A);
    // The general pair addition is needed here because A^2 can be smaller than 1: A = 0.5 gives
    // 0.25, which breaks the ordering that addHiLoFast requires.
    addHiLo(*DestHi, *DestLo, *DestHi, *DestLo, One, Zero);
    // The root is split as sqrt(F * 2^E) = sqrt(F) * 2^(E/2). For A = 3, x^2 + 1 = 10 = 1.25 *
    // 2^3, so siE starts at 3 and siF at 1.25.
    SiE = exponentBits(*DestHi).asInt(true) - 127u;
    *SiF = withExponentBits(*DestHi, 127).asFloat();
    // An odd exponent cannot be halved, so one factor of 2 moves from siF into siE. In the example
    // siE becomes 4 and siF 0.625, still 10 in total; siF then lies in [0.5, 1) instead of [1, 2).
    beginIf((SiE.read() & 1u) != 0u);
    SiE = SiE.read() + 1u;
    *SiF = SiF->read() * FloatHalf;
    endIf();
    // siE is even and not negative at this point, so the shift halves it exactly.
    SiE = ashr(*this, SiE, 1u);
    // Builds the bit pattern of the float 2^siE by placing the biased exponent in its field; siE =
    // 2 gives 4.0.
    SiE = (SiE.read() + 127u) << 23u;

    // 1/sqrt(siF) by one Newton step in pairs, then sqrt(siF) = siF / sqrt(siF).
    *RsqrtHi = callBuiltin("rsqrt", {SiF->read()}, Float);
    *RsqrtLo = Zero;
    *PrevHi = RsqrtHi->read();
    *PrevLo = RsqrtLo->read();
    // With y the estimate, the step is 1.5y - 0.5 * siF * y^3. First comes y^2, then siF * y, and
    // their product is siF * y^3. From here dest_hi and dest_lo are scratch, and x^2 + 1 survives
    // only as siF and siE.
    twoProduct(*DestHi, *DestLo, *PrevHi, *PrevHi);
    twoProduct(*TempHi, *TempLo, *SiF, *PrevHi);
    mulHiLo(*DestHi, *DestLo, *TempHi, *TempLo, *DestHi, *DestLo);
    *TempHi = DestHi->read() * MinusHalf;
    *TempLo = DestLo->read() * MinusHalf;
    // Forms 1.5y as y + y/2, larger operand first as fastTwoSum requires.
    fastTwoSum(*Temp2Hi, *Temp2Lo, *PrevHi, PrevHi->read() * FloatHalf);
    // 1.5y must be the first operand: the other term is about -0.5y, because siF * y^2 is close to
    // 1. For siF = 0.625 and y = 1.265, 1.8975 - 0.632589 = 1.264911.
    addHiLoFast(*DestHi, *DestLo, *Temp2Hi, *Temp2Lo, *TempHi, *TempLo);
    // Multiplying by siF turns 1/sqrt(siF) into sqrt(siF): 0.625 * 1.264911 = 0.790569.
    mulHiLo(*DestHi, *DestLo, *SiF, Zero, *DestHi, *DestLo);
    // Scaling both halves by a power of two adds no rounding error: 0.790569 * 4 = 3.162278, the
    // root of 10.
    BuiltinValue Scale = SiE.read().asFloat();
    *DestHi = DestHi->read() * Scale;
    *DestLo = DestLo->read() * Scale;
    // The root goes first because sqrt(A^2 + 1) exceeds A. The example ends as log(3.162278 + 3) =
    // 1.81845.
    addHiLoFast(*DestHi, *DestLo, *DestHi, *DestLo, A, Zero);
    return logLongOf(*DestHi, *DestLo);
  }
};

class AcoshBuiltin : public InverseHyperbolicBody {
public:
  using InverseHyperbolicBody::InverseHyperbolicBody;
  void generate() override {
    BuiltinValue X = argument(0, "src");
    Type *T = X.getType();
    // Comes before the half test, so neither path below receives an argument less than 1.
    beginIf(X < FloatOne);
    ret(quietNaN(T));
    endIf();
    if (isHalf(X))
      return halfForm(X);
    beginIf(X > LargestFloat);
    ret(FloatInfinity);
    endIf();
    BuiltinVariable Dest(*this, "dest", T, true);
    beginIf(X >= LargeBound);
    Dest = logOfTwice(X);
    beginElse();
    Dest = middleRange(X.castTo(builder().getFloatTy(), true)).castTo(T, true);
    endIf();
    ret(Dest);
  }

private:
  void halfForm(const BuiltinValue &X) {
    beginIf(X > LargestHalf);
    ret(FloatInfinity);
    endIf();
    Type *Float = builder().getFloatTy();
    BuiltinVariable Src(*this, "floatSrc", Float, true);
    Src = X.castTo(Float, true);
    BuiltinVariable Dest(*this, "dest", Float, true);
    // At x = 1 this gives 0, so the sum is 1 and the logarithm 0. The result is never negative, so
    // no sign step follows.
    Dest = fma(Src, Src, FloatMinusOne);
    Dest = callBuiltin("sqrt", {Dest.read()}, Float) + Src;
    ret(log(Dest));
  }

  // log(X + sqrt(X^2 - 1)) for a float X in [1, 1750.2773).
  BuiltinValue middleRange(const BuiltinValue &X) {
    Type *Float = X.getType();
    BuiltinVariable DestHi(*this, "dest_hi", Float, true);
    BuiltinVariable DestLo(*this, "dest_lo", Float, true);
    // Near 1 the subtraction cancels, and the low half keeps what a rounded square loses. For x =
    // 1 + 2^-12, x^2 - 1 is 2^-11 + 2^-24, but a single float square drops the 2^-24.
    twoProduct(DestHi, DestLo, X, X);
    addHiLo(DestHi, DestLo, DestHi, DestLo, getFloat(-1.0f), getFloat(0.0f));
    BuiltinValue S = callBuiltin("sqrt", {DestHi.read()}, Float);
    // X must come first: sqrt(X^2 - 1) is below X, as fastTwoSum requires. For X = 2 the sum is 2
    // + 1.73205 and its logarithm 1.31696.
    fastTwoSum(DestHi, DestLo, X, S);
    return logLongOf(DestHi, DestLo);
  }
};

class AtanhBuiltin : public InverseHyperbolicBody {
public:
  using InverseHyperbolicBody::InverseHyperbolicBody;
  void generate() override {
    BuiltinValue X = argument(0, "src");
    if (isHalf(X))
      return ret(callFloatVariant({{"floatSrc", X}}));
    Type *T = X.getType();
    BuiltinVariable V(*this, "", T, true);
    V = X;
    BuiltinValue A = abs(V);
    // The exact poles and the out-of-domain arguments leave here, so the log1p(-A) further down
    // gets an argument above -1.
    beginIf(A == FloatOne);
    ret(signedInfinity(V));
    endIf();
    beginIf(A > FloatOne);
    ret(quietNaN(T));
    endIf();
    beginIf(V.read() == 0u);
    ret(V);
    endIf();
    BuiltinVariable R(*this, "", T, true);
    beginIf(A < AtanhSeriesBound);
    // The first two series terms, x + x^3/3, with the addition fused.
    R = fma(A * A * A, OneThird, A);
    beginElse();
    // For A = 0.5: (0.405465 + 0.693147) * 0.5 = 0.549306.
    R = (callBuiltin("log1p", {A}, T) - callBuiltin("log1p", {A.negate()}, T)) * FloatHalf;
    endIf();
    // R was computed from |x| and has a clear sign bit, so OR-ing in the sign of V is enough.
    ret((R.read().asInt(false) | signBitOf(V)).asFloat());
  }
};

// GLSL: the formulas on "log"; half computes in float.
class GraphicsInverseHyperbolicBody : public InverseHyperbolicBody {
public:
  GraphicsInverseHyperbolicBody(const BuiltinContext &C, bool Inline)
      : InverseHyperbolicBody(C), Inline(Inline) {}
  // Fixes the sequence for the GLSL classes, which supply only formula(); the half path returns
  // before formula() is reached.
  void generate() override {
    if (Inline)
      makeInline();
    BuiltinValue X = argument(0, "src");
    if (isHalf(X))
      return ret(callFloatVariant({{"floatSrc", X}}));
    ret(formula(X));
  }

protected:
  virtual BuiltinValue formula(const BuiltinValue &X) = 0;

private:
  bool Inline;
};

struct GLSLAsinhBuiltin : GraphicsInverseHyperbolicBody {
  // Unlike acosh and atanh below, this one does not request inlining.
  explicit GLSLAsinhBuiltin(const BuiltinContext &C) : GraphicsInverseHyperbolicBody(C, false) {}
  BuiltinValue formula(const BuiltinValue &X) override {
    BuiltinValue A = abs(X);
    // Using |x| keeps the sum free of cancellation. For x = -3, log(3.162278 + 3) = 1.81845 and
    // copysign makes it negative.
    return copysign(log(callIntrinsic(Intrinsic::sqrt, {A * A + FloatOne}) + A), X);
  }
};

// For x <= -1, which GLSL leaves undefined, this gives -acosh(|x|).
struct GLSLAcoshBuiltin : GraphicsInverseHyperbolicBody {
  explicit GLSLAcoshBuiltin(const BuiltinContext &C) : GraphicsInverseHyperbolicBody(C, true) {}
  BuiltinValue formula(const BuiltinValue &X) override {
    // For x >= 1 the abs and the copysign change nothing.
    BuiltinValue A = abs(X);
    return copysign(log(callIntrinsic(Intrinsic::sqrt, {A * A - FloatOne}) + A), X);
  }
};

struct GLSLAtanhBuiltin : GraphicsInverseHyperbolicBody {
  explicit GLSLAtanhBuiltin(const BuiltinContext &C) : GraphicsInverseHyperbolicBody(C, true) {}
  BuiltinValue formula(const BuiltinValue &X) override {
    BuiltinValue A = abs(X);
    BuiltinValue P = A + FloatOne;
    // The literal is the left operand, giving 1 - |x|.
    BuiltinValue M = operatorMinusLiteral(FloatOne, A);
    // At full precision the quotient is a true division.
    pushFastMath();
    // Only the quotient is emitted under these settings; the log call comes after the pop.
    if (!relaxedPrecision()) {
      setFastMathWord(fastMathWord() & ~0x10u);
      setRelaxedPrecision(false);
    }
    BuiltinValue Q = P / M;
    popFastMath();
    // For |x| = 0.5 the quotient is 1.5 / 0.5 = 3, and log(3) * 0.5 = 0.549306, matching the
    // OpenCL example.
    return copysign(log(Q) * FloatHalf, X);
  }
};

} // namespace

void writeCL_asinh(const BuiltinContext &C) { runMathBody<AsinhBuiltin>(C, true); }
void writeCL_acosh(const BuiltinContext &C) { runMathBody<AcoshBuiltin>(C, true); }
void writeCL_atanh(const BuiltinContext &C) { runMathBody<AtanhBuiltin>(C, true); }
void writeGL_asinh(const BuiltinContext &C) { runMathBody<GLSLAsinhBuiltin>(C, true); }
void writeGL_acosh(const BuiltinContext &C) { runMathBody<GLSLAcoshBuiltin>(C, true); }
void writeGL_atanh(const BuiltinContext &C) { runMathBody<GLSLAtanhBuiltin>(C, true); }

} // namespace pxc
