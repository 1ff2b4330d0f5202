//===- HyperbolicBuiltins.cpp - sinh, cosh and tanh -----------------------===//
//
// The OpenCL bodies screen the range, use polynomials near zero and the
// base-e core elsewhere; the core's y = 1 gives e^x / 2, so sinh and cosh
// need no halving. The GLSL bodies are closed forms on the exp2 intrinsic
// without screening, always inlined.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/AccurateMathBody.h"

using namespace llvm;

namespace pxc {
namespace {

constexpr uint32_t Tiny = 0x3a6057c7u;            // sinh and tanh return x below it
// Used by sinh and cosh; tanh changes over at 0.5 instead. Near zero the exponential form of sinh
// would cancel: at x = 0.01 it subtracts 0.495 from 0.505, losing leading digits.
constexpr uint32_t PolynomialRange = 0x3fc00000u; // 1.5

// Coefficients leading first, in x^2.
const uint32_t SinhPoly[] = {0x36422719u, 0x394fc8deu, 0x3c08894cu, 0x3e2aaaa8u, FloatOne};
const uint32_t CoshPoly[] = {0x37dc86d5u, 0x3ab5b161u, 0x3d2aac9eu, 0x3efffff3u, FloatOne};
// Close to the series 1 - x^2/3 + 2x^4/15 - ..., and evaluated only for |x| < 0.5.
const uint32_t TanhPoly[] = {0xbbd8ba0au, 0x3cae4b48u, 0xbd5cc01fu,
                             0x3e088771u, 0xbeaaaaa8u, FloatOne};

// Supplies the exponentials for both families: the OpenCL classes go through expCore, the GLSL
// classes through exp2 on x * log2(e). In the bodies, beginIf and endIf put a branch into the
// generated function, while a plain C++ if decides during generation which code is emitted.
class HyperbolicBody : public AccurateMathBody {
public:
  HyperbolicBody(const BuiltinContext &C) : AccurateMathBody(C, "f") {}

protected:
  // e^X / 2 (Halved) or e^X from the base-e core.
  BuiltinValue expCore(const BuiltinValue &X, bool Halved) {
    // With Halved set the caller never has to hold e^X itself: at X = 89, e^X is about 4.5e38 and
    // exceeds the largest float, while e^X / 2 is about 2.2e38 and fits.
    return callBuiltin("::VEM::Exp_common_e", {X, getInt32(Halved ? 1 : 0)}, X.getType());
  }
  BuiltinValue copysign(const BuiltinValue &Magnitude, const BuiltinValue &Sign) {
    return callIntrinsic(Intrinsic::copysign, {Magnitude, Sign});
  }
  BuiltinValue exp2(const BuiltinValue &X) { return callIntrinsic(Intrinsic::exp2, {X}); }
};

class SinhBuiltin : public HyperbolicBody {
public:
  using HyperbolicBody::HyperbolicBody;
  void generate() override {
    BuiltinValue X = argument(0, "src");
    if (!isFloat(X))
      return ret(callFloatVariant({{"", X}}));
    beginIf(isNan(X));
    ret(FloatNaN);
    endIf();
    BuiltinValue A = abs(X);
    // The bound is about 8.56e-4, so the dropped x^3/6 is at most about 1.2e-7 of x. Returning X
    // also preserves -0.
    beginIf(A < Tiny);
    ret(X);
    endIf();
    // About 89.416, close to ln(2 * largest float), where e^x / 2 overflows. Infinite arguments
    // also end in this test or the next one.
    beginIf(X >= 0x42b2d4fdu);
    ret(FloatInfinity);
    endIf();
    beginIf(X <= 0xc2b2d4fdu);
    ret(0xff800000u);
    endIf();
    beginIf(A < PolynomialRange);
    ret(polynomial(X * X, SinhPoly) * X);
    endIf();
    BuiltinValue E1 = expCore(A, true);
    // Here e^-2A is below 4.4e-8, so E2 would change E1 by less than one unit in the last place
    // and its core call is skipped.
    beginIf(A > BuiltinOperand::fromDouble(8.472000122070312));
    ret(copysign(E1, X));
    endIf();
    BuiltinValue E2 = expCore(A.negate(), true);
    // Both terms are computed from |x| and the sign is restored last: for x = -2, 3.6945 - 0.0677
    // = 3.6269 becomes -3.6269.
    ret(copysign(E1 - E2, X));
  }
};

class CoshBuiltin : public HyperbolicBody {
public:
  using HyperbolicBody::HyperbolicBody;
  void generate() override {
    BuiltinValue X = argument(0, "X");
    if (!isFloat(X))
      return ret(callFloatVariant({{"", X}}));
    beginIf(isNan(X));
    ret(FloatNaN);
    endIf();
    beginIf(X == 0u);
    ret(FloatOne);
    endIf();
    BuiltinValue A = abs(X);
    // The next float up is the 0x42b2d4fd of sinh, so both functions overflow from the same
    // argument on.
    beginIf(A > 0x42b2d4fcu);
    ret(FloatInfinity);
    endIf();
    beginIf(A < PolynomialRange);
    ret(polynomial(X * X, CoshPoly));
    endIf();
    BuiltinValue E1 = expCore(A, true);
    // At this cutoff the omitted e^-A / 2 is about 1.2e-7 of E1.
    beginIf(A > BuiltinOperand::fromDouble(7.9720001220703125));
    ret(E1);
    endIf();
    ret(E1 + expCore(A.negate(), true));
  }
};

class TanhBuiltin : public HyperbolicBody {
public:
  using HyperbolicBody::HyperbolicBody;
  void generate() override {
    BuiltinValue X = argument(0, "src");
    if (!isFloat(X))
      return ret(callFloatBody("tanh", {{"floatSrc", X}}));
    BuiltinVariable V(*this, "", X.getType(), true);
    V = X;
    // Decided during generation: with the flag set, no NaN test is emitted.
    if (!noInfinities()) {
      beginIf(isNanRegardless(V));
      ret(FloatNaN);
      endIf();
    }
    // From about 9.557 on, 1 - tanh(x) is near 1e-8, under half the float spacing just below 1, so
    // the result rounds to 1. This also caps 2x near 19.1 and keeps e^2x far from overflow.
    beginIf(V.read() >= 0x4118e91fu);
    ret(FloatOne);
    endIf();
    beginIf(V.read() <= 0xc118e91fu);
    ret(0xbf800000u);
    endIf();
    beginIf(abs(V) < Tiny);
    ret(V);
    endIf();
    beginIf(abs(V) < 0x3f000000u);
    ret(copysign(polynomial(V.read() * V, TanhPoly) * V, V));
    endIf();
    BuiltinVariable T(*this, "", X.getType(), true);
    T = V.read() * 0x40000000u;
    T = expCore(T, false);
    // (e^2x - 1) / (e^2x + 1) needs one core call instead of two. For x = 1: 6.389 / 8.389 =
    // 0.7616.
    T = (T.read() - FloatOne) * recip(T.read() + FloatOne);
    // A negative result moves one unit in the last place toward zero.
    BuiltinValue Toward = (T.read().asInt(false) - 1u).asFloat();
    // Taking one from the bit pattern shrinks the magnitude, as 0xbf800000 (-1) becomes
    // 0xbf7fffff. |V| is at least 0.5 here, so T is not zero and the subtraction cannot borrow
    // from the sign bit.
    ret(select(V.read() < 0u, Toward, T));
  }
};

// GLSL: always inlined; half computes in float.
class GraphicsHyperbolicBody : public HyperbolicBody {
public:
  GraphicsHyperbolicBody(const BuiltinContext &C, const char *HalfName)
      : HyperbolicBody(C), HalfName(HalfName) {}
  void generate() override {
    makeInline();
    BuiltinValue X = argument(0, "src");
    if (!isFloat(X))
      return ret(callFloatVariant({{HalfName, X}}));
    ret(closedForm(X));
  }

protected:
  virtual BuiltinValue closedForm(const BuiltinValue &X) = 0;

private:
  // A bare pointer, so the string must outlive the object; the subclasses here pass literals.
  const char *HalfName;
};

struct GLSLSinhBuiltin : GraphicsHyperbolicBody {
  explicit GLSLSinhBuiltin(const BuiltinContext &C) : GraphicsHyperbolicBody(C, "floatX") {}
  BuiltinValue closedForm(const BuiltinValue &X) override {
    BuiltinValue T = X * FloatLog2E;
    // At x = -0 the difference is +0, and copysign restores the sign.
    return copysign((exp2(T) - exp2(T.negate())) * 0x3f000000u, X);
  }
};

struct GLSLCoshBuiltin : GraphicsHyperbolicBody {
  explicit GLSLCoshBuiltin(const BuiltinContext &C) : GraphicsHyperbolicBody(C, "floatX") {}
  BuiltinValue closedForm(const BuiltinValue &X) override {
    BuiltinValue T = X * FloatLog2E;
    return (exp2(T) + exp2(T.negate())) * 0x3f000000u;
  }
};

struct GLSLTanhBuiltin : GraphicsHyperbolicBody {
  explicit GLSLTanhBuiltin(const BuiltinContext &C) : GraphicsHyperbolicBody(C, "floatSrc") {}
  BuiltinValue closedForm(const BuiltinValue &X) override {
    BuiltinValue A = abs(X);
    BuiltinValue P = exp2(A * FloatLog2E);
    BuiltinValue N = exp2(A.negate() * FloatLog2E);
    // At full precision the quotient is a true division.
    pushFastMath();
    // Only the division is emitted under these settings. The pop must follow it directly, or the
    // copysign would be emitted under them too.
    if (!relaxedPrecision()) {
      setFastMathWord(fastMathWord() & ~0x10u);
      setRelaxedPrecision(false);
    }
    BuiltinValue Q = (P - N) / (P + N);
    popFastMath();
    return copysign(Q, X);
  }
};

} // namespace

// The CL and GL bodies share no cutoffs or coefficient tables, so tuning those constants leaves
// the GLSL results alone.
void writeCL_sinh(const BuiltinContext &C) { runMathBody<SinhBuiltin>(C, true); }
void writeCL_cosh(const BuiltinContext &C) { runMathBody<CoshBuiltin>(C, true); }
void writeCL_tanh(const BuiltinContext &C) { runMathBody<TanhBuiltin>(C, true); }
void writeGL_sinh(const BuiltinContext &C) { runMathBody<GLSLSinhBuiltin>(C, true); }
void writeGL_cosh(const BuiltinContext &C) { runMathBody<GLSLCoshBuiltin>(C, true); }
void writeGL_tanh(const BuiltinContext &C) { runMathBody<GLSLTanhBuiltin>(C, true); }

} // namespace pxc
