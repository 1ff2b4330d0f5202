//===- InverseTrigonometricBuiltins.cpp - asin, acos and atan2 families ---===//
//
// asin and acos are piecewise polynomials in x^2 on four intervals below
// 0.815 and a square-root form above; the interval tests are strict, so a
// bound itself belongs to the next piece. With the no-NaNs flag the
// argument is clamped to [-1, 1] instead of being screened. atan2 reduces
// to atan(|y| / |x|) and fixes the quadrant, the zeros and, unless the
// no-infinities flag is set, the infinities and NaN. The pi forms scale by
// 1/pi. Float and double run at their own type with float constants.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/AccurateMathBody.h"
#include "target/Analysis/APIKind.h"

using namespace llvm;

namespace pxc {
namespace {

constexpr uint32_t PiOverTwo = 0x3fc90fdbu;
constexpr uint32_t Pi = 0x40490fdbu;
constexpr uint32_t ThreePiOverFour = 0x4016cbe4u;
constexpr uint32_t PiOverFour = 0x3f490fdbu;
constexpr uint32_t OneOverPi = 0x3ea2f983u;

// Coefficients leading first; the sets in v^2 end in the linear term's
// factor, the tail sets are in |v| and multiply sqrt(1 - v^2).
const uint32_t AS1[] = {0x3d578572u, 0x3d981dfau, 0x3e2ab227u, 0x3f7ffff9u};
const uint32_t AS2[] = {0x3d1f169cu, 0x3d32d694u, 0x3d99b090u, 0x3e2aaa82u, 0x3f800000u};
const uint32_t AS3[] = {0x3dbc499fu, 0xbcd13bd9u, 0x3d85a0ddu,
                        0x3d9180acu, 0x3e2b0f18u, 0x3f7fff08u};
const uint32_t AS4[] = {0x400b119eu, 0xc0d71546u, 0x41149dbcu, 0xc0e48ab0u,
                        0x40599b07u, 0xbf5ee8edu, 0x3ea14fa1u, 0x3f7d7197u};
const uint32_t AST[] = {0xbd0189d6u, 0x3e3af607u, 0xbefb9783u, 0x3f6516abu, 0xbfc6f7e7u};
const uint32_t AC1[] = {0xbd6244dbu, 0xbd974f6au, 0xbe2ab609u, 0xbf7ffff9u};
const uint32_t AC2[] = {0xbdc35fbfu, 0xbb627366u, 0xbdb0ca4bu, 0xbe293190u, 0xbf800242u};
const uint32_t AC3[] = {0xbfa96739u, 0x4059b43eu, 0xc07a6af0u, 0x4015f074u,
                        0xbf68825du, 0xbc315965u, 0xbf818edau};
const uint32_t ACT[] = {0x3d0189d6u, 0xbe3af607u, 0x3efb9783u, 0xbf6516abu, 0x3fc6f7e7u};
const uint32_t APT[] = {0x3c24d69cu, 0xbd6df613u, 0x3e2023d2u, 0xbe91d578u, 0x3efd5520u};

// The interval bounds 0.22, 0.26, 0.36, 0.62 and 0.815.
constexpr uint32_t Bound022 = 0x3e6147aeu;
constexpr uint32_t Bound026 = 0x3e851eb8u;
constexpr uint32_t Bound036 = 0x3eb851ecu;
constexpr uint32_t Bound062 = 0x3f1eb852u;
constexpr uint32_t Bound0815 = 0x3f50a3d7u;

class InverseTrigBody : public AccurateMathBody {
public:
  InverseTrigBody(const BuiltinContext &C, const char *Shape) : AccurateMathBody(C, Shape) {}

protected:
  // sqrt(1 - V^2), with 1 - V^2 fused: +0 at |V| = 1, so that
  // acospi(1) is +0 (-(V * V - 1) would give sqrt(-0) = -0).
  BuiltinValue cosineOf(const BuiltinValue &V) {
    return callIntrinsic(Intrinsic::sqrt, {fma(V.negate(), V, FloatOne)});
  }
};

// asin and acos: the argument, clamped or screened, in a variable.
class ArcBody : public InverseTrigBody {
public:
  explicit ArcBody(const BuiltinContext &C) : InverseTrigBody(C, "f") {}
  void generate() override {
    BuiltinValue X = argument(0, "src");
    if (isHalf(X))
      return ret(callFloatVariant({{"floatSrc", X}}));
    BuiltinVariable V(*this, "", X.getType(), true);
    V = X;
    if (noNaNs()) {
      V = min(V, FloatOne);
      V = max(V, FloatMinusOne);
    } else {
      beginIf(abs(V) > FloatOne);
      ret(quietNaN(X.getType()));
      endIf();
    }
    body(V);
  }

protected:
  virtual void body(BuiltinVariable &V) = 0;
};

struct AsinBuiltin : ArcBody {
  using ArcBody::ArcBody;
  void body(BuiltinVariable &V) override {
    beginIf(V.read() == 0u);
    ret(0u);
    endIf();
    BuiltinValue A = abs(V), Z = V.read() * V;
    beginIf(A > Bound022 && A < Bound026);
    ret(fma(polynomial(Z, AS1), V, 0u));
    endIf();
    const std::pair<uint32_t, ArrayRef<uint32_t>> Pieces[] = {
        {Bound036, AS2}, {Bound062, AS3}, {Bound0815, AS4}};
    for (const auto &[Bound, Set] : Pieces) {
      beginIf(A < Bound);
      ret(fma(polynomial(Z, Set), V, 0u));
      endIf();
    }
    BuiltinValue R = fma(cosineOf(V), polynomial(A, AST), PiOverTwo);
    ret((R.asInt(false) | signBitOf(V)).asFloat());
  }
};

struct AcosBuiltin : ArcBody {
  using ArcBody::ArcBody;
  void body(BuiltinVariable &V) override {
    beginIf(V.read() == FloatOne);
    ret(0u);
    endIf();
    BuiltinValue A = abs(V), Z = V.read() * V;
    const std::pair<uint32_t, ArrayRef<uint32_t>> Pieces[] = {
        {Bound036, AC1}, {Bound062, AC2}, {Bound0815, AC3}};
    for (const auto &[Bound, Set] : Pieces) {
      beginIf(A < Bound);
      ret(fma(polynomial(Z, Set), V, PiOverTwo));
      endIf();
    }
    BuiltinValue T = polynomial(A, ACT) * cosineOf(V);
    ret(select(V.read() < 0u, operatorMinusLiteral(Pi, T), T));
  }
};

class AsinpiBuiltin : public InverseTrigBody {
public:
  explicit AsinpiBuiltin(const BuiltinContext &C) : InverseTrigBody(C, "f") {}
  void generate() override {
    BuiltinValue X = argument(0, "src");
    ret(callBuiltin("asin", {X}, X.getType()) * OneOverPi);
  }
};

class AcospiBuiltin : public InverseTrigBody {
public:
  explicit AcospiBuiltin(const BuiltinContext &C) : InverseTrigBody(C, "f") {}
  void generate() override {
    BuiltinValue X = argument(0, "src");
    BuiltinValue A = abs(X);
    beginIf(A < Bound0815);
    ret(callBuiltin("acos", {X}, X.getType()) * OneOverPi);
    endIf();
    BuiltinValue T = polynomial(A, APT) * cosineOf(X);
    ret(select(X < 0u, operatorMinusLiteral(FloatOne, T), T));
  }
};

class Atan2Builtin : public InverseTrigBody {
public:
  explicit Atan2Builtin(const BuiltinContext &C) : InverseTrigBody(C, "ff") {}
  void generate() override {
    BuiltinValue Y = argument(0), X = argument(1);
    if (isHalf(X))
      return ret(callFloatVariant({{"floatYSrc", Y}, {"floatXSrc", X}}));
    BuiltinValue AX = abs(X), AY = abs(Y);
    // A true division at full precision outside GLSL.
    pushFastMath();
    if (!relaxedPrecision() && getAPIKind(module()) != API_GLSL) {
      setFastMathWord(fastMathWord() & ~0x10u);
      setRelaxedPrecision(false);
    }
    BuiltinValue Ratio = AY / AX;
    popFastMath();
    Type *Float = builder().getFloatTy();
    BuiltinVariable AtanRet(*this, "atanRet", Float, true);
    BuiltinVariable TempRet(*this, "tempRet", Float, true);
    AtanRet = callBuiltin("atan", {Ratio}, Ratio.getType());
    TempRet = operatorMinusLiteral(Pi, AtanRet);
    AtanRet = select(X < 0u, TempRet, AtanRet);
    // On y = 0 the sign bit of x picks 0 or pi (-0 included).
    const BuiltinValue FloatZero = getFloat(0.0f);
    TempRet = select(X.asInt(true) < BuiltinOperand::fromInt(0),
                     BuiltinOperand(Pi).toValueLike(FloatZero), FloatZero);
    AtanRet = select(Y == 0u, TempRet, AtanRet);
    if (!noInfinities()) {
      TempRet = select(X < 0u, BuiltinOperand(ThreePiOverFour).toValueLike(FloatZero),
                       BuiltinOperand(PiOverFour).toValueLike(FloatZero));
      AtanRet = select(!isFinite(X) && !isFinite(Y), TempRet, AtanRet);
      AtanRet = select(isNan(X) || isNan(Y), quietNaN(Float), AtanRet);
    }
    ret(callIntrinsic(Intrinsic::copysign, {AtanRet.read().castTo(X.getType(), true), Y}));
  }
};

class Atan2piBuiltin : public InverseTrigBody {
public:
  explicit Atan2piBuiltin(const BuiltinContext &C) : InverseTrigBody(C, "ff") {}
  void generate() override {
    BuiltinValue Y = argument(0), X = argument(1);
    ret(callBuiltin("atan2", {Y, X}, Y.getType()) * OneOverPi);
  }
};

class AtanpiBuiltin : public InverseTrigBody {
public:
  explicit AtanpiBuiltin(const BuiltinContext &C) : InverseTrigBody(C, "f") {}
  void generate() override {
    BuiltinValue X = argument(0, "src");
    BuiltinVariable Atan(*this, "", builder().getFloatTy(), true);
    Atan = callIntrinsic(ZYTIntrinsic::atan, {X});
    ret(Atan.read() * OneOverPi);
  }
};

} // namespace

void writeCL_asin(const BuiltinContext &C) { runMathBody<AsinBuiltin>(C, true); }
void writeCL_acos(const BuiltinContext &C) { runMathBody<AcosBuiltin>(C, true); }
void writeCL_asinpi(const BuiltinContext &C) { runMathBody<AsinpiBuiltin>(C, true); }
void writeCL_acospi(const BuiltinContext &C) { runMathBody<AcospiBuiltin>(C, true); }
void writeCL_atan2(const BuiltinContext &C) { runMathBody<Atan2Builtin>(C, true); }
void writeCL_atan2pi(const BuiltinContext &C) { runMathBody<Atan2piBuiltin>(C, true); }
void writeCL_atanpi(const BuiltinContext &C) { runMathBody<AtanpiBuiltin>(C, true); }

} // namespace pxc
