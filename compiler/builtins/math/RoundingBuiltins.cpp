//===- RoundingBuiltins.cpp - trunc, round, modf and fract ----------------===//
//
// Scalar bodies (vector calls come here one element at a time). Half
// arguments of modf and fract go through the float body by a call.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathBuiltins.h"

using namespace llvm;

namespace pxc {
namespace {

// Rounds toward zero by choosing between floor and ceil: 2.7 takes floor and gives 2, -2.7 takes
// ceil and gives -2. The choice reads the sign bit, so -0.0 goes to ceil and keeps its sign.
class TruncBuiltin : public MathBody {
public:
  explicit TruncBuiltin(const BuiltinContext &C) : MathBody(C, "f") {}
  void generate() override {
    makeInline();
    BuiltinValue X = argument(0, "truncSrc");
    beginIf(!isFinite(X));
    ret(X);
    endIf();
    BuiltinValue Down = callIntrinsic(Intrinsic::floor, {X});
    BuiltinValue Up = callIntrinsic(Intrinsic::ceil, {X});
    ret(select(signBitOf(X) != 0u, Up, Down));
  }
};

// Halfway cases away from zero.
class RoundBuiltin : public MathBody {
public:
  explicit RoundBuiltin(const BuiltinContext &C) : MathBody(C, "f") {}
  void generate() override {
    makeInline();
    BuiltinValue X = argument(0, "src");
    beginIf(!isFinite(X));
    ret(X);
    endIf();
    // Working on |x| makes halves round away from zero on both sides: -2.5 gives F = 2 and R =
    // 0.5, so T = 3 and the result is -3. Testing the fraction avoids floor(|x| + 0.5), where the
    // sum for the float just below 0.5 would round up to 1.
    BuiltinValue A = callIntrinsic(Intrinsic::fabs, {X});
    BuiltinValue F = callIntrinsic(Intrinsic::floor, {A});
    BuiltinValue R = callIntrinsic(ZYTIntrinsic::frac, {A});
    BuiltinValue T =
        select(R < BuiltinOperand::fromDouble(0.5), F, F + BuiltinOperand::fromDouble(1.0));
    ret(callIntrinsic(Intrinsic::copysign, {T, X}));
  }
};

// Splits x into trunc(x), stored through the pointer, and the exact difference x - trunc(x), whose
// sign and infinite case are then settled on the integer image.
class ModfBuiltin : public MathBody {
public:
  explicit ModfBuiltin(const BuiltinContext &C) : MathBody(C, "fP") {}
  void generate() override {
    makeInline();
    BuiltinValue X = argument(0), Whole = argument(1);
    if (isHalf(X)) {
      Type *Float = builder().getFloatTy();
      BuiltinVariable SrcWide(*this, "srcWide", Float, true);
      // The float body writes a float, so it gets a local of that type; the caller's pointer
      // receives the narrowed copy.
      BuiltinVariable ResWholeWide(*this, "resWholeWide", Float, true);
      SrcWide = X.castTo(Float, true);
      BuiltinValue R = callBuiltin("modf", {SrcWide.read(), addressOf(ResWholeWide)}, Float);
      BuiltinVariable ResWholeNarrow(*this, "resWholeNarrow", X.getType(), true);
      ResWholeNarrow = ResWholeWide.read().castTo(X.getType(), true);
      store(Whole, ResWholeNarrow);
      return ret(R);
    }
    const bool Double = isDouble(X);
    BuiltinValue S = signBitOf(X);
    BuiltinValue T = callIntrinsic(Intrinsic::trunc, {X});
    BuiltinValue F = X - T;
    store(Whole, T);
    if (finiteOnly())
      return ret(F);
    // An infinite x has a zero fraction; every fraction carries x's sign.
    const uint64_t Magnitude = Double ? 0x7FFFFFFFFFFFFFFFull : 0x7FFFFFFFull;
    const uint64_t Infinity = Double ? 0x7FF0000000000000ull : 0x7F800000ull;
    BuiltinValue Bits = X.asInt(true);
    BuiltinBool IsInf =
        (Bits & BuiltinOperand::fromUInt64(Magnitude)) == BuiltinOperand::fromUInt64(Infinity);
    BuiltinValue One = BuiltinOperand::fromUInt64(1).toValueLike(Bits);
    // For infinite x the subtraction inf - inf gave NaN. Multiplying its image by 0 clears it, and
    // the or with S leaves a signed zero; otherwise the factor is 1. For x = -3 the fraction +0
    // becomes -0.
    BuiltinValue M = select(IsInf, BuiltinOperand::fromUInt64(0), One);
    ret(((F.asInt(true) * M) | S).asFloat());
  }
};

// x - floor(x), clamped below 1; the whole part through the optional
// pointer.
class FractBuiltin : public MathBody {
public:
  explicit FractBuiltin(const BuiltinContext &C) : MathBody(C, "fP") {}
  bool accepts() override {
    // The form without a pointer has one argument and fails the two-argument pattern, so it is
    // checked by hand.
    if (numArgs() == 1)
      return !function().getReturnType()->isVoidTy() && acceptsArgument(0, 'f');
    return MathBody::accepts();
  }
  void generate() override {
    const bool HasWhole = numArgs() == 2;
    BuiltinValue X = argument(0, "");
    BuiltinValue Whole = HasWhole ? argument(1, "") : BuiltinValue();
    if (isHalf(X)) {
      BuiltinOperandList Rest;
      if (HasWhole)
        Rest.push_back(Whole);
      return ret(callFloatBody("fract", {{"floatSrc", X}}, Rest));
    }
    // Each path calls this before its return, so the whole part is written whenever the caller
    // passed a pointer.
    auto StoreWhole = [&](const BuiltinOperand &V) {
      if (HasWhole)
        store(Whole, V);
    };
    if (!(fastMathWord() & 2)) {
      beginIf(isNan(X));
      StoreWhole(X);
      ret(X);
      endIf();
    }
    if (!(fastMathWord() & 4)) {
      beginIf(isInf(X));
      StoreWhole(signedInfinity(X));
      ret(signedZero(X));
      endIf();
    }
    // Without this case a negative subnormal would go on to floor and give a whole part of -1.
    beginIf(exponentBits(X) == 0u);
    StoreWhole(signedZero(X));
    ret(signedZero(X));
    endIf();
    BuiltinValue Fl = callBuiltin("floor", {X}, X.getType());
    StoreWhole(Fl);
    // For x between 0 and 1 the fraction is x itself, so no subtraction is needed.
    beginIf(Fl == BuiltinOperand::fromDouble(0.0));
    ret(X);
    endIf();
    // For x = -0.25 the floor is -1 and D is 0.75. For a tiny negative x such as -1e-10, x + 1
    // rounds to 1.0 in float, and the clamp below brings it back to 1 - 2^-24; the stored whole
    // part stays -1.
    BuiltinValue D = X - Fl;
    // The single-precision value below 1 for float and double alike.
    ret(select(D < BuiltinOperand(0x3F7FFFFFu), D, BuiltinOperand(0x3F7FFFFFu)));
  }
};

} // namespace

void writeCL_trunc(const BuiltinContext &C) { runMathBody<TruncBuiltin>(C, true); }
void writeCL_round(const BuiltinContext &C) { runMathBody<RoundBuiltin>(C, true); }
void writeCL_modf(const BuiltinContext &C) { runMathBody<ModfBuiltin>(C, true); }
void writeCL_fract(const BuiltinContext &C) { runMathBody<FractBuiltin>(C, true); }

} // namespace pxc
