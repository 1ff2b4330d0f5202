//===- Log1pCbrtHypotBuiltins.cpp - log1p, cbrt and hypot -----------------===//
//
// log1p forms 1 + x exactly as a hi/lo pair for the extended logarithm, so
// small x keep their digits. cbrt refines a log2/exp2 estimate with one
// Newton step. hypot scales both operands by 2^80 or 2^-80 (double: 2^600
// or 2^-600) so that the sum of squares neither overflows nor underflows.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/AccurateMathBody.h"

using namespace llvm;

namespace pxc {
namespace {

class Log1pBuiltin : public AccurateMathBody {
public:
  explicit Log1pBuiltin(const BuiltinContext &C) : AccurateMathBody(C, "f") {}
  void generate() override {
    BuiltinValue X = argument(0, "x");
    if (!isFloat(X))
      return ret(callFloatVariant({{"", X}}));
    beginIf(abs(X) < 0x32800000u); // 2^-26
    ret(X);
    endIf();
    beginIf(X <= 0xbf800000u);
    ret(select(X == 0xbf800000u, BuiltinOperand(0xff800000u).toValueLike(X),
               BuiltinOperand(FloatNaN).toValueLike(X)));
    endIf();
    // From 1.0e8 on, 1 + x is not formed.
    beginIf(X >= 0x4cbebc20u);
    ret(element(callLogLong("e", X, 0u), 0));
    endIf();
    BuiltinVariable Hi(*this, "src1p_hi", X.getType(), true);
    BuiltinVariable Lo(*this, "src1p_lo", X.getType(), true);
    Hi = X + FloatOne;
    BuiltinBool Big = abs(X) >= FloatOne;
    BuiltinValue Small = select(Big, FloatOne, X);
    BuiltinValue Large = select(Big, X, FloatOne);
    Lo = Small - (Hi.read() - Large);
    ret(element(callLogLong("e", Hi, Lo), 0));
  }
};

class CbrtBuiltin : public AccurateMathBody {
public:
  explicit CbrtBuiltin(const BuiltinContext &C) : AccurateMathBody(C, "f") {}
  void generate() override {
    BuiltinValue X = argument(0, "");
    if (!isFloat(X))
      return ret(callFloatVariant({{"", X}}));
    if (!noInfinities()) {
      beginIf(!isFinite(X));
      ret(X);
      endIf();
    }
    BuiltinValue A = abs(X);
    Type *T = X.getType();
    BuiltinValue G = callBuiltin("exp2", {callBuiltin("log2", {A}, T) * 0x3eaaaaabu}, T);
    BuiltinVariable V(*this, "", T, true);
    V = G * G;
    beginIf(V.read() == 0u);
    ret(0u);
    endIf();
    // g - a / g^2, then one Newton step g - (g^3 - a) / (3 g^2).
    V = recip(V);
    V = V.read() * A.negate();
    V = V.read() + G;
    BuiltinValue R = V.read() * 0xbeaaaaabu + G;
    ret(callIntrinsic(Intrinsic::copysign, {R, X}));
  }
};

// The scaling of hypot: exponent fields at or above Large scale down, below
// Small scale up, by Factor; beyond a field difference of Ratio the smaller
// operand cannot change the result.
struct HypotScaling {
  uint32_t Large, Small, Ratio;
  double Factor;
};
// Float: 2^60, 2^-60, 2^80. Double has a layout of its own (bias 1023), so
// it gets its own fields and factor rather than the float ones.
const HypotScaling FloatHypot = {0xbb, 0x43, 12, 0x1p80};
const HypotScaling DoubleHypot = {1023 + 500, 1023 - 500, 27, 0x1p600};

class HypotBuiltin : public AccurateMathBody {
public:
  explicit HypotBuiltin(const BuiltinContext &C) : AccurateMathBody(C, "ff") {}
  void generate() override {
    BuiltinValue X = argument(0, "X"), Y = argument(1, "Y");
    BuiltinValue AX = abs(X), AY = abs(Y);
    if (isHalf(X))
      return ret(callFloatBody("hypot", {{"floatX", AX}, {"floatY", AY}}));
    const HypotScaling &K = isDouble(X) ? DoubleHypot : FloatHypot;
    const BuiltinOperand Down = BuiltinOperand::fromDoubleExact(1.0 / K.Factor);
    const BuiltinOperand Up = BuiltinOperand::fromDoubleExact(K.Factor);
    beginIf(!isFinite(AX) || !isFinite(AY));
    // An infinity wins over a NaN.
    ret(select(isInf(AX) || isInf(AY), BuiltinOperand(FloatInfinity).toValueLike(X),
               BuiltinOperand(FloatNaN).toValueLike(X)));
    endIf();
    BuiltinVariable Scale(*this, "scale", AX.getType(), true);
    BuiltinVariable A(*this, "A", AX.getType(), true), B(*this, "B", AX.getType(), true);
    Scale = FloatOne;
    A = max(AX, AY);
    B = min(AX, AY);
    BuiltinValue EA = exponentBits(A), EB = exponentBits(B);
    beginIf(EA - EB > BuiltinOperand::fromUInt64(K.Ratio));
    ret(A);
    endIf();
    beginIf(EA >= BuiltinOperand::fromUInt64(K.Large));
    A *= Down;
    B *= Down;
    Scale *= Up;
    endIf();
    beginIf(EB < BuiltinOperand::fromUInt64(K.Small));
    A *= Up;
    B *= Up;
    Scale *= Down;
    endIf();
    BuiltinValue S = fma(B, B, A.read() * A);
    ret(callBuiltin("sqrt", {S}, S.getType()) * Scale);
  }
};

} // namespace

void writeCL_log1p(const BuiltinContext &C) { runMathBody<Log1pBuiltin>(C, true); }
void writeCL_cbrt(const BuiltinContext &C) { runMathBody<CbrtBuiltin>(C, true); }
void writeCL_hypot(const BuiltinContext &C) { runMathBody<HypotBuiltin>(C, true); }

} // namespace pxc
