//===- ErrorGammaBuiltins.cpp - erf, erfc, tgamma, lgamma and lgamma_r ----===//
//
// erf and erfc are piecewise polynomials; erfc's tail is exp(-x^2 - 0.5625
// + R(1/x^2)) / x, with x^2 split exactly through a truncated xh.
//
// The gamma functions compute in float. Gamma(y) on [1, 2) is a polynomial
// in y - 1.5; other arguments move into [1, 2) by the recurrence
// Gamma(x) = (x - 1) Gamma(x - 1), whose factors x + k are exact floats,
// with their product carried as a hi/lo pair and rescaled by 2^64 so that
// no intermediate overflows. That covers the negative arguments too: the
// reflection formula would need Gamma(1 - x), which overflows float below
// -34, and sin(pi x), which loses the digits near the poles that the exact
// factor x + n keeps. lgamma takes the logarithm of that pair through the
// extended logarithm, and Stirling's series beyond |x| = 35 (with the
// reflection below -35, where only the logarithm is representable).
// Half and double arguments run the float body.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/AccurateMathBody.h"
#include "builtins/math/HiLoArithmetic.h"

using namespace llvm;

namespace pxc {
namespace {

// erf and erfc coefficient sets, leading coefficient first.
const uint32_t E1[] = {0x38a4b519u, 0xba51fb80u, 0x3baa02d9u, 0xbcdbfc87u,
                       0x3de7167cu, 0xbec0939fu, 0x3f906ebau};
const uint32_t E2[] = {0x3cab3c9du, 0xbd9f8f45u, 0x3d92a6c1u, 0x3e0d5f40u,
                       0xbed487b8u, 0x3ed48912u, 0x3f57bb3du};
const uint32_t E3[] = {0xbab6393bu, 0x3c78403fu, 0xbd548244u, 0x3dba79c4u,
                       0xbdbd5b55u, 0x3d582f50u, 0x3f7c9683u};
const uint32_t E4[] = {0x37dca241u, 0xb94e8388u, 0xb9da1e5bu, 0x3c00edc4u,
                       0xbaf42d19u, 0xbe524dd7u, 0x3f1d2871u};
const uint32_t C2[] = {0xbb739642u, 0x3cff21d0u, 0xbdb64776u, 0x3d9edb67u,
                       0x3e0bb070u, 0xbed46b68u, 0x3ed487abu, 0x3febdd9fu};
const uint32_t C3[] = {0xb90cb32du, 0xb8ec70c5u, 0x3c09dbe0u,
                       0xbc679b54u, 0xbe4a307du, 0x3f3711e4u};
const uint32_t C4[] = {0x3cd9e54du, 0x3d513b03u, 0xbe1a44deu, 0xbcdadaf8u,
                       0x3ef6e286u, 0xbf24972cu, 0x3e93e369u};
const uint32_t C5[] = {0xbcaac5a7u, 0x3d3fa18bu, 0x3bc9b163u, 0xbe2b8b56u,
                       0x3e975f98u, 0xbe72329eu, 0x3d9de68au};
const uint32_t C6[] = {0xbc68e6ceu, 0x3b16c7b6u, 0x3d4ba163u, 0xbdeb3239u,
                       0x3e05e7e7u, 0xbda4cea3u, 0x3cb096c5u};
const uint32_t C7[] = {0x3f767a35u, 0xbfec5003u, 0x3fd5b96cu, 0xbf82f689u,
                       0x3f1348ffu, 0xbefe86eeu, 0xbc22d8b7u};
const uint32_t C8[] = {0x41883d26u, 0xc13fd202u, 0x40915c64u, 0xbfbfd786u,
                       0x3f1fba37u, 0xbefffe48u, 0xbc21a0d3u};

constexpr uint32_t FloatTwo = 0x40000000u;
constexpr uint32_t ErfcSmall = 0x3ef430feu; // 0.47693628
constexpr uint32_t ErfcZero = 0x41206000u;  // 10.0234375

class ErrorFunctionBody : public AccurateMathBody {
public:
  explicit ErrorFunctionBody(const BuiltinContext &C) : AccurateMathBody(C, "f") {}

protected:
  BuiltinValue copysign(const BuiltinValue &Magnitude, const BuiltinValue &Sign) {
    return callIntrinsic(Intrinsic::copysign, {Magnitude, Sign});
  }
  // P^16 as (P^8)^2 through a fused 1 - or 2 - (P^8)^2 with its Base.
  BuiltinValue baseMinusSixteenth(BuiltinVariable &Tmp, const BuiltinValue &P, uint32_t Base) {
    Tmp = P * P;
    Tmp = Tmp.read() * Tmp;
    Tmp = Tmp.read() * Tmp;
    return fma(Tmp.read().negate(), Tmp, Base);
  }
  void screenNaN(const BuiltinValue &X) {
    if (noNaNs())
      return;
    beginIf(isNan(X));
    ret(quietNaN(X.getType()));
    endIf();
  }
};

class ErfBuiltin : public ErrorFunctionBody {
public:
  using ErrorFunctionBody::ErrorFunctionBody;
  void generate() override {
    BuiltinValue X = argument(0);
    if (isHalf(X))
      return ret(callFloatVariant({{"floatXSrc", X}}));
    BuiltinVariable Tmp(*this, "tmp", builder().getFloatTy(), true);
    BuiltinValue A = abs(X);
    beginIf(A < FloatOne);
    ret(fma(polynomial(A * A, E1), X, 0u));
    endIf();
    beginIf(A < 0x3fe00000u); // 1.75
    ret(copysign(polynomial(A - FloatOne, E2), X));
    endIf();
    beginIf(A < 0x40200000u); // 2.5
    ret(copysign(polynomial(A - 0x3fe00000u, E3), X));
    endIf();
    beginIf(A < 0x407c0000u); // 3.9375
    BuiltinValue P = polynomial(A - 0x40200000u, E4).castTo(Tmp.getType(), true);
    ret(copysign(baseMinusSixteenth(Tmp, P, FloatOne).castTo(X.getType(), true), X));
    endIf();
    screenNaN(X);
    ret(copysign(BuiltinOperand(FloatOne).toValueLike(X), X));
  }
};

class ErfcBuiltin : public ErrorFunctionBody {
public:
  using ErrorFunctionBody::ErrorFunctionBody;
  void generate() override {
    BuiltinValue X = argument(0);
    if (isHalf(X))
      return ret(callFloatVariant({{"floatXSrc", X}}));
    Type *T = X.getType(), *Float = builder().getFloatTy();
    BuiltinVariable Tmp2(*this, "tmp2", Float, true);
    beginIf(X < ErfcSmall);
    {
      beginIf(X > FloatMinusOne);
      ret(fma(X.negate(), polynomial(X * X, E1), FloatOne));
      endIf();
      BuiltinValue MinusX = X.negate();
      beginIf(X > 0xc0000000u); // -2
      ret(polynomial(MinusX - FloatOne, C2));
      endIf();
      beginIf(X > 0xc06fc000u); // -3.74609375
      BuiltinValue P = polynomial(MinusX - FloatTwo, C3).castTo(Float, true);
      ret(baseMinusSixteenth(Tmp2, P, FloatTwo));
      endIf();
      ret(FloatTwo);
    }
    endIf();
    const std::pair<uint32_t, std::pair<uint32_t, ArrayRef<uint32_t>>> Pieces[] = {
        {FloatOne, {0x3f400000u, C4}},    // [0.47693628, 1) around 0.75
        {0x3fc00000u, {0x3fa00000u, C5}}, // [1, 1.5) around 1.25
        {0x3fe00000u, {0x3fd00000u, C6}}, // [1.5, 1.75) around 1.625
    };
    for (const auto &[Bound, Piece] : Pieces) {
      beginIf(X < Bound);
      ret(polynomial(X - Piece.first, Piece.second));
      endIf();
    }
    beginIf(X < ErfcZero);
    {
      BuiltinValue W = recip(X * X);
      BuiltinVariable R(*this, "floatXSrc", Float, true);
      beginIf(X < 0x40300000u); // 2.75
      R = polynomial(W, C7);
      beginElse();
      R = polynomial(W, C8);
      endIf();
      // xh keeps the leading 11 bits of the significand, so xh * xh is
      // exact in float: exp computes in float, a double argument included.
      const uint64_t Mask = isDouble(X) ? 0xfffffc0000000000ull : 0xffffe000ull;
      BuiltinValue XH = (X.asInt(false) & BuiltinOperand::fromUInt64(Mask)).asFloat();
      BuiltinValue E1v = callBuiltin("exp", {fma(XH - X, XH + X, R.read().castTo(T, true))}, T);
      BuiltinValue E2v = callBuiltin("exp", {fma(XH, XH.negate(), 0xbf100000u)}, T); // -0.5625
      ret((E1v / X) * E2v);
    }
    endIf();
    screenNaN(X);
    ret(0u);
  }
};

// Gamma(y) for y in [1, 2), in y - 1.5, leading coefficient first.
const uint32_t GammaPoly[] = {0xbc328c3eu, 0x3c85c9f9u, 0xbc852d7eu, 0x3cc7cdc4u,
                              0xbd1c2f5cu, 0x3d70dc70u, 0xbd9ec05fu, 0x3e141ae3u,
                              0xbddbbd77u, 0x3ed46276u, 0x3d047545u, 0x3f62dfc5u};

constexpr uint32_t GammaOverflow = 0x420c290fu;  // the largest x with a finite Gamma(x)
constexpr uint32_t GammaUnderflow = 0xc2340000u; // -45: |Gamma| is below every float
constexpr uint32_t StirlingBound = 0x420c0000u;  // 35
constexpr uint32_t TwoTo64 = 0x5f800000u;
constexpr uint32_t TwoToMinus64 = 0x1f800000u;
constexpr uint32_t LogTwoTo64 = 0x42317218u;   // 64 ln 2
constexpr uint32_t HalfLogTwoPi = 0x3f6b3f8eu; // ln(2 pi) / 2
constexpr uint32_t LogPi = 0x3f928682u;        // ln pi

class GammaBody : public AccurateMathBody {
public:
  GammaBody(const BuiltinContext &C, const char *Shape) : AccurateMathBody(C, Shape) {}

protected:
  // Gamma(X) = (Hi + Lo) * 2^(64 * Scale) for finite X in (-45, 35.04]
  // that is not a pole.
  void gammaPair(const BuiltinValue &X, BuiltinVariable &Hi, BuiltinVariable &Lo,
                 BuiltinVariable &Scale) {
    Type *Float = X.getType();
    BuiltinVariable Y(*this, "y", Float, true);
    BuiltinVariable PHi(*this, "prod_hi", Float, true), PLo(*this, "prod_lo", Float, true);
    Y = X;
    PHi = FloatOne;
    PLo = 0u;
    Scale.assignInt(0);
    BuiltinValue Zero = getFloat(0.0f);
    beginIf(X >= FloatTwo);
    {
      // Gamma(x) = (x - 1)(x - 2)...(y) Gamma(y).
      beginWhile([&] { return Y.read() >= FloatTwo; }, "GammaUp");
      Y = Y.read() - FloatOne;
      mulHiLo(PHi, PLo, PHi, PLo, Y, Zero);
      keepInRange(PHi, PLo, Scale, 1);
      endLoop();
      mulHiLo(Hi, Lo, gammaOfReduced(Y), Zero, PHi, PLo);
    }
    beginElse();
    {
      // Gamma(x) = Gamma(y) / (x (x + 1) ... (y - 1)).
      beginWhile([&] { return Y.read() < FloatOne; }, "GammaDown");
      mulHiLo(PHi, PLo, PHi, PLo, Y, Zero);
      keepInRange(PHi, PLo, Scale, -1);
      Y = Y.read() + FloatOne;
      endLoop();
      BuiltinValue G = gammaOfReduced(Y);
      Hi = G / PHi;
      // A subnormal x overflows the quotient: no correction to add.
      Lo = select(isFinite(Hi), (fma(Hi.read().negate(), PHi, G) - Hi.read() * PLo) / PHi, Zero);
    }
    endIf();
  }

  // Hi + Lo times 2^(64 * Scale).
  BuiltinValue scaled(BuiltinVariable &Hi, BuiltinVariable &Lo, BuiltinVariable &Scale) {
    BuiltinVariable R(*this, "gamma", Hi.getType(), true);
    R = Hi.read() + Lo;
    beginWhile([&] { return Scale.read() > BuiltinOperand::fromInt(0); }, "ScaleUp");
    R = R.read() * TwoTo64;
    Scale.postDecrement();
    endLoop();
    beginWhile([&] { return Scale.read() < BuiltinOperand::fromInt(0); }, "ScaleDown");
    R = R.read() * TwoToMinus64;
    Scale = Scale.read() + 1u;
    endLoop();
    return R;
  }

  // X is zero or a negative integer (or -infinity).
  BuiltinBool isPole(const BuiltinValue &X) {
    return X == 0u || (X < 0u && callIntrinsic(Intrinsic::floor, {X}) == X);
  }
  // For a negative non-integer X, Gamma(X) < 0 exactly when trunc(-X) is
  // even.
  BuiltinBool negativeGamma(const BuiltinValue &X) {
    BuiltinValue N = X.negate().convertTo(builder().getInt32Ty(), true);
    return (N & 1u) == 0u;
  }

  // lgamma(X) for X > 35 by Stirling's series.
  BuiltinValue stirling(const BuiltinValue &X) {
    BuiltinValue Log = callLogLong("e", X, 0u);
    BuiltinValue LogHi = element(Log, 0), LogLo = element(Log, 1);
    BuiltinValue T = X - 0x3f000000u;
    BuiltinValue Tail = fma(T, LogLo, recip(X * 0x41400000u) + HalfLogTwoPi); // 1/(12x)
    return fma(T, LogHi, X.negate()) + Tail;
  }

  // log|Gamma(X)| for finite X with |X| <= 35 that is not a pole; Sign
  // receives -1 or 1 when given.
  BuiltinValue logGammaMiddle(const BuiltinValue &X, BuiltinVariable *Sign) {
    Type *Float = X.getType();
    BuiltinVariable Hi(*this, "gamma_hi", Float, true), Lo(*this, "gamma_lo", Float, true);
    BuiltinVariable Scale(*this, "scale", builder().getInt32Ty(), true);
    gammaPair(X, Hi, Lo, Scale);
    if (Sign)
      *Sign = select(Hi.read() < 0u, getInt32(-1), getInt32(1));
    BuiltinBool Negative = Hi.read() < 0u;
    BuiltinValue AHi = select(Negative, Hi.read().negate(), Hi);
    BuiltinValue ALo = select(Negative, Lo.read().negate(), Lo);
    BuiltinValue L = element(callLogLong("e", AHi, ALo), 0);
    return fma(Scale.read().convertTo(Float, true), LogTwoTo64, L);
  }

  // log|Gamma(X)| for X < -35 that is not a pole, by the reflection
  // Gamma(x) Gamma(-x) = -pi / (x sin(pi x)).
  BuiltinValue logGammaReflected(const BuiltinValue &X) {
    BuiltinValue S = abs(callBuiltin("sinpi", {X}, X.getType()) * X);
    return operatorMinusLiteral(LogPi, callBuiltin("log", {S}, X.getType())) - stirling(X.negate());
  }

  // The lgamma body; with SignOut, the sign of Gamma is stored through it.
  void logGamma(const BuiltinValue &X, const BuiltinValue *SignOut) {
    if (!noNaNs()) {
      beginIf(isNan(X));
      if (SignOut)
        store(*SignOut, getInt32(0));
      ret(X);
      endIf();
    }
    std::unique_ptr<BuiltinVariable> Sign;
    if (SignOut)
      Sign = std::make_unique<BuiltinVariable>(*this, "sign", builder().getInt32Ty(), true);
    auto Finish = [&](const BuiltinOperand &Value) {
      if (SignOut)
        store(*SignOut, *Sign);
      ret(Value);
    };
    BuiltinValue Infinity = BuiltinOperand(FloatInfinity).toValueLike(X);
    // Poles and infinities give +inf: a zero's sign is Gamma's, -inf and the
    // negative integers count as positive except -inf.
    beginIf(isPole(X) || abs(X) > 0x7f7fffffu);
    if (SignOut)
      *Sign = select(X == 0u, select(signBitOf(X) != 0u, getInt32(-1), getInt32(1)),
                     select(X < 0xff7fffffu, getInt32(-1), getInt32(1)));
    Finish(Infinity);
    endIf();
    beginIf(X == FloatOne || X == FloatTwo);
    if (SignOut)
      *Sign = getInt32(1);
    Finish(0u);
    endIf();
    beginIf(X > StirlingBound);
    if (SignOut)
      *Sign = getInt32(1);
    Finish(stirling(X));
    endIf();
    beginIf(X < 0xc20c0000u); // -35
    if (SignOut)
      *Sign = select(negativeGamma(X), getInt32(-1), getInt32(1));
    Finish(logGammaReflected(X));
    endIf();
    Finish(logGammaMiddle(X, Sign.get()));
  }

private:
  // Gamma(Y) for Y in [1, 2).
  BuiltinValue gammaOfReduced(const BuiltinValue &Y) {
    return polynomial(Y - 0x3fc00000u, GammaPoly);
  }
  // Moves the product back below 2^64 (Direction 1: the result grows by
  // 2^64, -1: it shrinks).
  void keepInRange(BuiltinVariable &PHi, BuiltinVariable &PLo, BuiltinVariable &Scale,
                   int Direction) {
    beginIf(abs(PHi) >= TwoTo64);
    PHi = PHi.read() * TwoToMinus64;
    PLo = PLo.read() * TwoToMinus64;
    Scale = Scale.read() + BuiltinOperand::fromInt(Direction);
    endIf();
  }
};

class TgammaBuiltin : public GammaBody {
public:
  explicit TgammaBuiltin(const BuiltinContext &C) : GammaBody(C, "f") {}
  void generate() override {
    BuiltinValue X = argument(0);
    if (!isFloat(X))
      return ret(callFloatVariant({{"floatSrc", X}}));
    if (!noNaNs()) {
      beginIf(isNan(X));
      ret(X);
      endIf();
    }
    beginIf(X == 0u);
    ret(signedInfinity(X));
    endIf();
    beginIf(isPole(X));
    ret(FloatNaN);
    endIf();
    beginIf(X > GammaOverflow);
    ret(FloatInfinity);
    endIf();
    beginIf(X < GammaUnderflow);
    ret(select(negativeGamma(X), getFloat(-0.0f), getFloat(0.0f)));
    endIf();
    BuiltinVariable Hi(*this, "gamma_hi", X.getType(), true);
    BuiltinVariable Lo(*this, "gamma_lo", X.getType(), true);
    BuiltinVariable Scale(*this, "scale", builder().getInt32Ty(), true);
    gammaPair(X, Hi, Lo, Scale);
    ret(scaled(Hi, Lo, Scale));
  }
};

class LgammaBuiltin : public GammaBody {
public:
  explicit LgammaBuiltin(const BuiltinContext &C) : GammaBody(C, "f") {}
  void generate() override {
    BuiltinValue X = argument(0);
    if (!isFloat(X))
      return ret(callFloatVariant({{"floatSrc", X}}));
    logGamma(X, nullptr);
  }
};

class LgammaRBuiltin : public GammaBody {
public:
  explicit LgammaRBuiltin(const BuiltinContext &C) : GammaBody(C, "fp") {}
  void generate() override {
    BuiltinValue X = argument(0), SignOut = argument(1);
    if (!isFloat(X))
      return ret(callFloatVariant({{"floatSrc", X}}, {SignOut}));
    logGamma(X, &SignOut);
  }
};

} // namespace

void writeCL_erf(const BuiltinContext &C) { runMathBody<ErfBuiltin>(C, true); }
void writeCL_erfc(const BuiltinContext &C) { runMathBody<ErfcBuiltin>(C, true); }
void writeCL_tgamma(const BuiltinContext &C) { runMathBody<TgammaBuiltin>(C, true); }
void writeCL_lgamma(const BuiltinContext &C) { runMathBody<LgammaBuiltin>(C, true); }
void writeCL_lgamma_r(const BuiltinContext &C) { runMathBody<LgammaRBuiltin>(C, true); }

} // namespace pxc
