//===- TrigonometricBuiltins.cpp - tan, sinpi, cospi, tanpi and sincos ----===//
//
// tan reduces its argument by pi/2 through "::VEM::RangeReduction" and
// evaluates a continued fraction, taking the cotangent form in odd
// quadrants. sinpi and cospi reduce exactly, since their argument counts
// half turns, and pick one of two short polynomials; tanpi divides them.
// Float and double run at their own type with float constants; a half
// argument goes through the float body, except in tan.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/AccurateMathBody.h"

#include "llvm/IR/DerivedTypes.h"

using namespace llvm;

namespace pxc {
namespace {

constexpr uint32_t FloatHalf = 0x3f000000u;
constexpr uint32_t FloatQuarter = 0x3e800000u;
constexpr uint32_t TwoTo23 = 0x4b000000u;
constexpr uint32_t TwoTo24 = 0x4b800000u;

// tan's continued fraction: -1/143 first, then -1/99 ... -1/3.
constexpr uint32_t TanInnermost = 0xbbe52598u;
const uint32_t TanTerms[] = {0xbc257eb5u, 0xbc820821u, 0xbcea0ea1u, 0xbd888889u, 0xbeaaaaabu};

// sin(pi r) / r and cos(pi r) for |r| <= 1/4, in r^2, leading first.
const uint32_t SinPiPoly[] = {0xbf17acc9u, 0x40233590u, 0xc0a55df6u, 0x40490fdbu};
const uint32_t CosPiPoly[] = {0xbfa6fe9du, 0x4081d666u, 0xc09de9bfu, 0x3f7fffffu};

class TanBuiltin : public AccurateMathBody {
public:
  explicit TanBuiltin(const BuiltinContext &C) : AccurateMathBody(C, "f") {}
  void generate() override {
    BuiltinValue X = argument(0, "src");
    Type *T = X.getType();
    BuiltinVariable Y0(*this, "Y0", T, true);
    BuiltinVariable Dest(*this, "dest", T, true);
    BuiltinVariable J(*this, "j", T, true);
    // The reduction takes a float: a double beyond float's range is as
    // infinite to it as an infinity.
    Type *Float = builder().getFloatTy();
    BuiltinValue Narrow = X.castTo(Float, true);
    beginIf(!isFinite(Narrow));
    ret(quietNaN(T));
    endIf();
    Type *Reduced = StructType::get(Float, builder().getInt32Ty());
    Function *Reduction =
        getOrInsertBuiltin(module(), "::VEM::RangeReduction", {{Float, true}}, Reduced, {});
    Value *RQ = call(Reduction, {Narrow}).getValue();
    Y0 = BuiltinValue(this, true, builder().CreateExtractValue(RQ, 0)).castTo(T, true);
    BuiltinValue Quadrant(this, false, builder().CreateExtractValue(RQ, 1));
    BuiltinValue Z = Y0.read() * Y0;
    Dest = fma(Z, TanInnermost, FloatOne);
    for (uint32_t Term : TanTerms) {
      J = Z * Term;
      Dest = recip(Dest);
      Dest = fma(J, Dest, FloatOne);
    }
    beginIf((Quadrant & 1u) != 0u);
    ret(Dest.read().negate() * recip(Y0));
    endIf();
    ret(Y0.read() * recip(Dest));
  }
};

// sinpi and cospi share the reduction and the polynomials.
class HalfTurnBody : public AccurateMathBody {
public:
  HalfTurnBody(const BuiltinContext &C, const char *Shape) : AccurateMathBody(C, Shape) {}

protected:
  // The half form: the float body of this built-in, converted back.
  bool sentThroughFloat(const BuiltinValue &X) {
    if (!isHalf(X))
      return false;
    ret(callFloatVariant({{"floatSrc", X}}));
    return true;
  }
  void screenNonFinite(const BuiltinValue &X) {
    beginIf(!isFinite(X));
    ret(quietNaN(X.getType()));
    endIf();
  }
  // |X| = Int + Rem with Rem folded into [0, 1/2]; Over is whether Rem was
  // above one half. Near is Rem < 1/4; otherwise Rem becomes 1/2 - Rem.
  struct Folded {
    BuiltinValue Int, Over, Near, Sin, Cos;
  };
  Folded fold(const BuiltinValue &A) {
    Type *T = A.getType();
    BuiltinVariable SrcInt(*this, "src_int", builder().getInt32Ty(), true);
    BuiltinVariable SrcRem(*this, "src_rem", T, true);
    SrcInt = A.convertTo(builder().getInt32Ty(), true);
    SrcRem = A - SrcInt.read().convertTo(T, true);
    BuiltinBool Over = SrcRem.read() > FloatHalf;
    SrcRem = select(Over, operatorMinusLiteral(FloatOne, SrcRem), SrcRem);
    BuiltinBool Near = SrcRem.read() < FloatQuarter;
    SrcRem = select(Near, SrcRem, operatorMinusLiteral(FloatHalf, SrcRem));
    BuiltinValue Z = SrcRem.read() * SrcRem;
    BuiltinValue Sin = SrcRem.read() * polynomial(Z, SinPiPoly);
    BuiltinValue Cos = polynomial(Z, CosPiPoly);
    return {SrcInt, Over, Near, Sin, Cos};
  }
  BuiltinBool odd(const BuiltinValue &Int) { return (Int & 1u) != 0u; }
};

class SinpiBuiltin : public HalfTurnBody {
public:
  explicit SinpiBuiltin(const BuiltinContext &C) : HalfTurnBody(C, "f") {}
  void generate() override {
    BuiltinValue X = argument(0, "src");
    if (sentThroughFloat(X))
      return;
    screenNonFinite(X);
    BuiltinValue A = abs(X);
    // Every float from 2^23 on is an integer.
    beginIf(A >= TwoTo23);
    ret(callIntrinsic(Intrinsic::copysign, {BuiltinOperand(0u).toValueLike(X), X}));
    endIf();
    Folded R = fold(A);
    BuiltinValue Result = select(BuiltinBool(R.Near), R.Sin, R.Cos);
    BuiltinBool Negate = (X < 0u) ^ odd(R.Int);
    ret(select(Negate, Result * FloatMinusOne, Result));
  }
};

class CospiBuiltin : public HalfTurnBody {
public:
  explicit CospiBuiltin(const BuiltinContext &C) : HalfTurnBody(C, "f") {}
  void generate() override {
    BuiltinValue X = argument(0, "src");
    if (sentThroughFloat(X))
      return;
    screenNonFinite(X);
    BuiltinValue A = abs(X);
    beginIf(A >= TwoTo23);
    beginIf(A >= TwoTo24);
    ret(FloatOne);
    endIf();
    // An odd integer: the units bit is the lowest significand bit of a
    // float here; a double holds it higher, so it is read by conversion.
    BuiltinValue Units = isDouble(X) ? A.convertTo(builder().getInt32Ty(), true) : X.asInt(false);
    ret(select(odd(Units), BuiltinOperand(FloatMinusOne).toValueLike(X),
               BuiltinOperand(FloatOne).toValueLike(X)));
    endIf();
    Folded R = fold(A);
    BuiltinValue Result = select(BuiltinBool(R.Near), R.Cos, R.Sin);
    BuiltinBool Negate = BuiltinBool(R.Over) ^ odd(R.Int);
    ret(select(Negate, Result * FloatMinusOne, Result));
  }
};

class TanpiBuiltin : public HalfTurnBody {
public:
  explicit TanpiBuiltin(const BuiltinContext &C) : HalfTurnBody(C, "f") {}
  void generate() override {
    BuiltinValue X = argument(0);
    if (sentThroughFloat(X))
      return;
    screenNonFinite(X);
    beginIf(abs(X) >= TwoTo24);
    ret(signedZero(X));
    endIf();
    Type *T = X.getType();
    BuiltinValue S = callBuiltin("sinpi", {X}, T);
    BuiltinVariable C(*this, "", T, true);
    C = callBuiltin("cospi", {X}, T);
    // A zero cosine of either sign divides as +0.
    C = select(C.read() == 0u, BuiltinOperand(0u).toValueLike(X), C);
    ret(S / C);
  }
};

class SincosBuiltin : public AccurateMathBody {
public:
  explicit SincosBuiltin(const BuiltinContext &C) : AccurateMathBody(C, "fP") {}
  void generate() override {
    BuiltinValue X = argument(0);
    BuiltinValue CosOut = argument(1);
    store(CosOut, callBuiltin("cos", {X}, X.getType()));
    ret(callBuiltin("sin", {X}, X.getType()));
  }
};

} // namespace

void writeCL_tan(const BuiltinContext &C) { runMathBody<TanBuiltin>(C, true); }
void writeCL_sinpi(const BuiltinContext &C) { runMathBody<SinpiBuiltin>(C, true); }
void writeCL_cospi(const BuiltinContext &C) { runMathBody<CospiBuiltin>(C, true); }
void writeCL_tanpi(const BuiltinContext &C) { runMathBody<TanpiBuiltin>(C, true); }
void writeCL_sincos(const BuiltinContext &C) { runMathBody<SincosBuiltin>(C, true); }

} // namespace pxc
