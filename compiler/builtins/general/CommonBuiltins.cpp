//===- CommonBuiltins.cpp - clamp, min, max, mix, step, smoothstep, ... ---===//
//
// The common functions of OpenCL, GLSL and Vulkan, and the graphics
// variants that never assume NaN-free operands (nclamp, nmin, nmax). The
// bodies name their arguments as the functions' definitions do.
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"

using namespace llvm;

namespace pxc {
namespace {

// Mask of the fast-math bit that lets the optimiser assume no operand is NaN. The NaN-aware bodies
// clear it, and sign tests it.
constexpr uint32_t CommonNoNaNsBit = 2;

// Arity arguments of one kind (integer or floating point), the later ones
// possibly scalars where the first is a vector.
class CommonBody : public GeneralBody {
public:
  CommonBody(const BuiltinContext &C, unsigned Arity, bool FloatOnly = false)
      : GeneralBody(C), Arity(Arity), FloatOnly(FloatOnly) {}
  bool accepts() override {
    // The count must match exactly, and a void function is refused because each body returns a
    // value.
    if (numArgs() != Arity || function().getReturnType()->isVoidTy())
      return false;
    for (unsigned I = 0; I < Arity; ++I) {
      if (!argIsInteger(I) && !argIsFloat(I))
        return false;
      if (FloatOnly && !argIsFloat(I))
        return false;
      // A vector may meet scalars of its element type, nothing else.
      if (argType(I)->getScalarType() != argType(0)->getScalarType())
        return false;
    }
    return true;
  }

private:
  unsigned Arity;
  bool FloatOnly;
};

// clamp and nclamp.
class ClampBody : public CommonBody {
public:
  ClampBody(const BuiltinContext &C, bool NaNAware) : CommonBody(C, 3), NaNAware(NaNAware) {}
  void generate() override {
    makeInline();
    BuiltinValue V = arg(0, "value"), Lo = arg(1, "min"), Hi = arg(2, "max");
    // The word is changed only between push and pop, so the max and min below are emitted without
    // the no-NaN assumption and the earlier state comes back afterwards.
    if (NaNAware) {
      pushFastMath();
      setFastMathWord(fastMathWord() & ~CommonNoNaNsBit);
    }
    // The upper bound is applied last and wins when the bounds cross: value 5, min 8, max 3 gives
    // 8, then 3.
    BuiltinValue R = min(max(V, Lo), Hi);
    if (NaNAware)
      popFastMath();
    ret(R);
  }

private:
  bool NaNAware;
};

// max and min (scalarising), nmax and nmin (direct, NaN-aware).
class MinMaxBody : public CommonBody {
public:
  MinMaxBody(const BuiltinContext &C, bool Max, bool NaNAware)
      : CommonBody(C, 2), Max(Max), NaNAware(NaNAware) {}
  void generate() override {
    makeInline();
    BuiltinValue A = arg(0, "src0"), Bv = arg(1, "src1");
    // The operation has to be emitted before the pop, or it would carry the no-NaN assumption
    // again.
    if (NaNAware) {
      pushFastMath();
      setFastMathWord(fastMathWord() & ~CommonNoNaNsBit);
      BuiltinValue R = Max ? max(A, Bv) : min(A, Bv);
      popFastMath();
      return ret(R);
    }
    if (A.isFloat())
      return ret(Max ? max(A, Bv) : min(A, Bv));
    // One comparison serves both functions. For 2 and 7 Less holds, so max takes the second
    // operand and min the first; for equal operands either choice gives the same value.
    BuiltinBool Less = A < Bv;
    ret(Max ? select(Less, Bv, A) : select(Less, A, Bv));
  }

private:
  bool Max, NaNAware;
};

// Interpolates from X to Y by weight A in one of three forms: integer arithmetic, a fused
// multiply-add, or the lrp intrinsic for graphics code under stricter math settings.
class MixBody : public CommonBody {
public:
  MixBody(const BuiltinContext &C, bool Graphics) : CommonBody(C, 3), Graphics(Graphics) {}
  bool accepts() override {
    // The weight is of the operands' kind (a boolean selection is not a mix).
    return CommonBody::accepts() && argIsFloat(2) == argIsFloat(0) &&
           argType(2)->getScalarType() == argType(0)->getScalarType();
  }
  void generate() override {
    // Only the graphics form is forced inline.
    if (Graphics)
      makeInline();
    BuiltinValue X = arg(0, "X"), Y = arg(1, "Y"), A = arg(2, "A");
    // The integer weight is a plain multiplier, not a fraction: with X 10 and Y 20, weight 0 gives
    // 10, 1 gives 20 and 3 gives 40.
    if (!X.isFloat())
      return ret((Y - X) * A + X);
    // OpenCL, a fast-math word with every bit set, or relaxed precision takes the fused form: X 2,
    // Y 6 and A 0.25 give 4 * 0.25 + 2 = 3.
    if (!Graphics || fastMathWord() == ~0u || relaxedPrecision())
      return ret(fma(Y - X, A, X));
    pushFastMath();
    // No reassociation or contraction: the interpolation stays one operation.
    setFastMathWord(fastMathWord() & ~(1u | 32u));
    // The intrinsic takes the end value first, then the start, then the weight. The weight is cast
    // to Y's type because it may be a scalar beside vectors.
    BuiltinValue R = callIntrinsic(ZYTIntrinsic::lrp, {Y, X, A.castTo(Y.getType(), true)});
    popFastMath();
    ret(R);
  }

private:
  bool Graphics;
};

// Compares Y against the edge X; the base class is told to refuse integers.
class StepBody : public CommonBody {
public:
  explicit StepBody(const BuiltinContext &C) : CommonBody(C, 2, true) {}
  void generate() override {
    makeInline();
    BuiltinValue Edge = arg(0, "X"), V = arg(1, "Y");
    BuiltinValue Zero = BuiltinOperand(0u).toValueLike(Edge);
    // The constant is the bit pattern of 1.0f. A value equal to the edge is not below it and
    // yields 1: for edge 0.5, 0.49 gives 0 and 0.5 gives 1.
    ret(select(V < Edge, Zero, BuiltinOperand(0x3f800000u)));
  }
};

// Maps X to its position between the two edges, clamps that to [0, 1] and applies the cubic C * C
// * (3 - 2C).
class SmoothstepBody : public CommonBody {
public:
  SmoothstepBody(const BuiltinContext &C, bool Precise)
      : CommonBody(C, 3, true), Precise(Precise) {}
  void generate() override {
    makeInline();
    BuiltinValue E0 = promoteHalf(arg(0, "start"));
    BuiltinValue E1 = promoteHalf(arg(1, "end"));
    BuiltinValue X = promoteHalf(arg(2, "X"));
    // This must come before the reciprocal and the polynomial are emitted, since both are meant to
    // be built with relaxed precision off.
    if (Precise) {
      pushFastMath();
      setRelaxedPrecision(false);
    }
    // With edges 2 and 4, X 2.5 gives T = 0.5 * 0.5 = 0.25.
    BuiltinValue T = (X - E0) * recip(E1 - E0);
    BuiltinValue Zero = BuiltinOperand(0u).toValueLike(T);
    BuiltinValue One = BuiltinOperand(0x3f800000u).toValueLike(T);
    // The cubic is flat only at 0 and 1, so T must be clamped first: an unclamped 2 would give 4 *
    // (3 - 4) = -4 instead of 1.
    BuiltinValue C = callBuiltin("clamp", {T, Zero, One}, T.getType());
    // The constants are the bits of -2.0f and 3.0f, so the fma is 3 - 2C. For C 0.25 the result is
    // 0.0625 * 2.5 = 0.15625.
    BuiltinValue R = (C * C) * fma(C, BuiltinOperand(0xc0000000u), BuiltinOperand(0x40400000u));
    if (Precise)
      popFastMath();
    ret(R);
  }

private:
  bool Precise;
};

// Chooses between 1, -1 and a third value Z for inputs that are neither above nor below zero.
class SignBody : public CommonBody {
public:
  explicit SignBody(const BuiltinContext &C) : CommonBody(C, 1) {}
  void generate() override {
    makeInline();
    BuiltinValue Src = arg(0, "src");
    // The constants follow the scalar type, so a vector source is judged by its elements. Half
    // shares the float constants.
    Type *S = Src.getType()->getScalarType();
    BuiltinValue One, MinusOne;
    if (S->isDoubleTy()) {
      One = getDouble(1.0);
      MinusOne = getDouble(-1.0);
    } else if (S->isFloatingPointTy()) {
      One = getFloat(1.0f);
      MinusOne = getFloat(-1.0f);
    } else {
      One = getInt32(1);
      MinusOne = getInt32(-1);
    }
    BuiltinVariable Z(*this, "", Src.getType(), Src.isSigned());
    // With integers, or when NaNs are ruled out, only zero can reach Z, so the source itself
    // serves and a select is saved.
    if (!Src.isFloat() || (fastMathWord() & CommonNoNaNsBit))
      Z = Src;
    else
      // A zero of either sign passes, a NaN becomes +0.
      Z = select(Src == 0u, Src, BuiltinOperand(0u));
    // The two selects are layered: 7 becomes 1 here and the next one keeps it, while -3 passes as
    // Z and then becomes -1.
    BuiltinValue R = select(Src > 0u, One, Z);
    ret(select(Src < 0u, MinusOne, R));
  }
};

// radians and degrees.
class AngleBody : public CommonBody {
public:
  AngleBody(const BuiltinContext &C, bool ToRadians)
      : CommonBody(C, 1, true), ToRadians(ToRadians) {}
  void generate() override {
    makeInline();
    BuiltinValue X = arg(0, "X");
    // Doubles get their own 64-bit factors, pi / 180 or 180 / pi, because a single-precision
    // factor would limit the result's accuracy.
    if (X.getType()->getScalarType()->isDoubleTy()) {
      const uint64_t Bits = ToRadians ? 0x3f91df46a2529d39ull : 0x404ca5dc1a63c1f8ull;
      return ret(X * getDouble(APInt(64, Bits).bitsToDouble()));
    }
    ret(X * BuiltinOperand(ToRadians ? 0x3c8efa35u : 0x42652ee1u));
  }

private:
  bool ToRadians;
};

// Noise of any dimension: zero, which keeps every property the language
// asks of noise (within [-1, 1], repeatable, continuous) on hardware that
// has no noise unit.
class NoiseBody : public CommonBody {
public:
  explicit NoiseBody(const BuiltinContext &C) : CommonBody(C, 1, true) {}
  void generate() override {
    makeInline();
    // The zero is built from the return type, so one body serves scalar and vector results; the
    // argument is never read.
    Type *Result = function().getReturnType();
    ret(BuiltinValue(this, false, Constant::getNullValue(Result)));
  }
};

} // namespace

// In these handlers the first flag after the context selects scalarising, and the rest go to the
// body's constructor.
void writeCL_clamp(const BuiltinContext &C) { runGeneralBody<ClampBody>(C, false, false); }
void writeGL_nclamp(const BuiltinContext &C) { runGeneralBody<ClampBody>(C, false, true); }
void writeCL_max(const BuiltinContext &C) { runGeneralBody<MinMaxBody>(C, true, true, false); }
void writeCL_min(const BuiltinContext &C) { runGeneralBody<MinMaxBody>(C, true, false, false); }
// Not scalarised, unlike max and min; the flags after that are Max and NaNAware.
void writeGL_nmax(const BuiltinContext &C) { runGeneralBody<MinMaxBody>(C, false, true, true); }
void writeGL_nmin(const BuiltinContext &C) { runGeneralBody<MinMaxBody>(C, false, false, true); }
void writeCL_mix(const BuiltinContext &C) { runGeneralBody<MixBody>(C, false, false); }
void writeGL_mix(const BuiltinContext &C) { runGeneralBody<MixBody>(C, false, true); }
void writeCL_step(const BuiltinContext &C) { runGeneralBody<StepBody>(C, true); }
// OpenCL asks for the precise form, while the GLSL handler below keeps the current precision
// setting.
void writeCL_smoothstep(const BuiltinContext &C) { runGeneralBody<SmoothstepBody>(C, true, true); }
void writeGL_smoothstep(const BuiltinContext &C) { runGeneralBody<SmoothstepBody>(C, true, false); }
void writeCL_sign(const BuiltinContext &C) { runGeneralBody<SignBody>(C, true); }
void writeCL_radians(const BuiltinContext &C) { runGeneralBody<AngleBody>(C, false, true); }
void writeCL_degrees(const BuiltinContext &C) { runGeneralBody<AngleBody>(C, false, false); }
void writeGL_noise(const BuiltinContext &C) { runGeneralBody<NoiseBody>(C, false); }

} // namespace pxc
