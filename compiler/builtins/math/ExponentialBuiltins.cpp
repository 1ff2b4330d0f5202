//===- ExponentialBuiltins.cpp - exp, exp10, expm1 and the native exp -----===//
//
// The accurate bodies screen NaN and the overflow and underflow ranges and
// call the shared cores; which fast-math flag switches the NaN screening
// off differs by body (exp: no-infinities; exp10 and expm1: no-NaNs).
// expm1 uses polynomials near zero, refined with the extended-accuracy
// byte. The native exponential is 2^(x * log2 e) on the exp2 intrinsic.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/AccurateMathBody.h"

using namespace llvm;

namespace pxc {
namespace {

struct ExpLimits {
  const char *Core;
  uint32_t Overflow, Underflow;
  // The fast-math bit that switches the NaN screening off.
  uint32_t NaNSwitch;
};
const ExpLimits ExpE = {"::VEM::Exp_common_e", 0x42b17218u, 0xc2ce8f49u, 4};
const ExpLimits Exp10 = {"::VEM::Exp_common_10", 0x421a209bu, 0xc23369f3u, 2};

class AccurateExpBuiltin : public AccurateMathBody {
public:
  AccurateExpBuiltin(const BuiltinContext &C, const ExpLimits &Limits, const char *Name)
      : AccurateMathBody(C, "f"), Limits(Limits), Name(Name) {}
  void generate() override {
    BuiltinValue X = argument(0);
    if (!isFloat(X))
      return ret(callFloatBody(Name, {{"srcFloat", X}}));
    if (!(fastMathWord() & Limits.NaNSwitch)) {
      beginIf(isNanRegardless(X));
      ret(FloatNaN);
      endIf();
    }
    beginIf(X >= Limits.Overflow);
    ret(FloatInfinity);
    endIf();
    beginIf(X < Limits.Underflow);
    ret(0u);
    endIf();
    ret(callBuiltin(Limits.Core, {X, getInt32(0)}, X.getType()));
  }

private:
  const ExpLimits &Limits;
  const char *Name;
};

struct ExpBuiltin : AccurateExpBuiltin {
  explicit ExpBuiltin(const BuiltinContext &C) : AccurateExpBuiltin(C, ExpE, "exp") {}
};
struct Exp10Builtin : AccurateExpBuiltin {
  explicit Exp10Builtin(const BuiltinContext &C) : AccurateExpBuiltin(C, Exp10, "exp10") {}
};

// expm1(x) = p(x) * x near zero; coefficients leading first.
const uint32_t Expm1Poly[] = {0x3491867bu, 0x3643a152u, 0x37d0b042u, 0x394fb1c5u, 0x3ab6054fu,
                              0x3c0889b5u, 0x3d2aaad1u, 0x3e2aaaa6u, 0x3effffffu, FloatOne};
const uint32_t Expm1RefinedPoly[] = {0x3638bedeu, 0x37ddac60u, 0x39509369u,
                                     0x3ab5a394u, 0x3c088404u, 0x3d2aace8u,
                                     0x3e2aaad5u, 0x3efffff3u, 0x3f7fffffu};
// On [1.65, 2.25], with the extended-accuracy byte.
const uint32_t Expm1MiddlePoly[] = {0x3bf85882u, 0xbcf575e7u, 0x3e1cb111u,
                                    0xbbdac177u, 0x3f23e7b2u, 0x3f7415f0u};

class Expm1Builtin : public AccurateMathBody {
public:
  explicit Expm1Builtin(const BuiltinContext &C) : AccurateMathBody(C, "f") {}
  void generate() override {
    BuiltinValue X = argument(0);
    if (!isFloat(X))
      return ret(callFloatBody("expm1", {{"srcFloat", X}}));
    if (!noNaNs()) {
      beginIf(isNan(X));
      ret(FloatNaN);
      endIf();
    }
    beginIf(X >= 0x42b17218u);
    ret(FloatInfinity);
    endIf();
    beginIf(X <= 0xc173fce1u);
    if (extendedAccuracy()) {
      beginIf(X >= 0xc1789739u);
      ret(0xbf7ffffdu);
      endIf();
    }
    ret(0xbf800000u);
    endIf();
    BuiltinVariable P(*this, "", X.getType(), true);
    beginIf(abs(X) < 0x3fcf5c29u);
    P = extendedAccuracy() ? polynomial(X, Expm1RefinedPoly) : polynomial(X, Expm1Poly);
    ret(P.read() * X);
    endIf();
    if (extendedAccuracy()) {
      beginIf(X >= 0x3fd33333u && X <= 0x40100000u);
      P = polynomial(X, Expm1MiddlePoly);
      ret(P.read() * X);
      endIf();
    }
    P = callBuiltin("::VEM::Exp_common_e", {X, getInt32(0)}, X.getType());
    P = P.read() - FloatOne;
    ret(P);
  }
};

class NativeExpBuiltin : public AccurateMathBody {
public:
  explicit NativeExpBuiltin(const BuiltinContext &C) : AccurateMathBody(C, "f") {}
  void generate() override {
    makeInline();
    BuiltinValue X = argument(0, "");
    // The multiplication stays unmarked; the exp2 call carries the mark.
    const bool Relaxed = relaxedPrecision();
    setRelaxedPrecision(false);
    BuiltinValue T = X * FloatLog2E;
    if (Relaxed)
      setRelaxedPrecision(true);
    ret(callIntrinsic(Intrinsic::exp2, {T}));
  }
};

} // namespace

void writeCL_exp(const BuiltinContext &C) { runMathBody<ExpBuiltin>(C, true); }
void writeCL_native_exp10(const BuiltinContext &C) { runMathBody<Exp10Builtin>(C, true); }
void writeCL_expm1(const BuiltinContext &C) { runMathBody<Expm1Builtin>(C, true); }
void writeCL_native_exp(const BuiltinContext &C) { runMathBody<NativeExpBuiltin>(C, true); }

} // namespace pxc
