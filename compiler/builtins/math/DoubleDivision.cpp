//===- DoubleDivision.cpp - Emulated reciprocal, division and roots -------===//
//
// 1/x from a single-precision seed refined by fused multiply-adds; x/y as
// x times 1/y corrected by the exact residual; sqrt(x) as x times a refined
// 1/sqrt(x). The double arithmetic written here (fma, multiplications) is
// emulated by the pass in a later step.
//
// Subnormal inputs of the reciprocal and the roots count as zeros. The
// division first answers the IEEE special cases itself and scales a divisor
// whose reciprocal would leave the normal range by an exact power of two,
// dividend with it.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/DoubleEmulation.h"
#include "builtins/math/MathBuiltins.h"

#include "llvm/IR/Intrinsics.h"

using namespace llvm;

namespace pxc {

namespace {

class DoubleRecipBuiltin : public DoubleBody {
public:
  explicit DoubleRecipBuiltin(const BuiltinContext &C) : DoubleBody(C, 1) {}
  void generate() override {
    BuiltinValue Src = arg(0, "src");
    BuiltinVariable Dest(*this, "doubleDest", doubleType(), true);
    Dest = doubleReciprocal(Src);
    ret(Dest);
  }
};

class ExpandDDivBuiltin : public DoubleBody {
public:
  explicit ExpandDDivBuiltin(const BuiltinContext &C) : DoubleBody(C, 2) {}
  void generate() override {
    BuiltinValue Lhs0 = arg(0, "lhs"), Rhs0 = arg(1, "rhs");
    Type *I64 = int64Type(), *F64 = doubleType();
    BuiltinValue L = image(Lhs0), R = image(Rhs0);
    BuiltinValue Sign = (L ^ R) & u64(SignMask);
    BuiltinValue LA = L & u64(MagnitudeMask), RA = R & u64(MagnitudeMask);
    auto RetImage = [&](const BuiltinValue &Image) { ret(fromImage(Image)); };
    BuiltinValue NaN = getUInt64(QuietNaN), SignedInf = Sign | u64(Infinity);

    // NaN operands, inf/inf and 0/0; then infinities and zeros.
    beginIf(LA > u64(Infinity) || RA > u64(Infinity) ||
            (LA == u64(Infinity) && RA == u64(Infinity)) || (LA == u64(0) && RA == u64(0)));
    RetImage(NaN);
    endIf();
    beginIf(LA == u64(Infinity) || RA == u64(0));
    RetImage(SignedInf);
    endIf();
    beginIf(RA == u64(Infinity) || LA == u64(0));
    RetImage(Sign);
    endIf();

    BuiltinVariable Lhs(*this, "lhsScaled", F64, true), Rhs(*this, "rhsScaled", F64, true);
    Lhs = Lhs0;
    Rhs = Rhs0;
    // 1/rhs must be a normal number: |rhs| of 2^1022 or more is scaled
    // down, a subnormal or nearly subnormal |rhs| up.
    auto Scale = [&](double Factor) {
      BuiltinValue F = getDouble(Factor), NegZero = getDouble(-0.0);
      Lhs = fma(Lhs.read(), F, NegZero);
      Rhs = fma(Rhs.read(), F, NegZero);
    };
    beginIf(RA >= u64(0x7FD0000000000000ull));
    Scale(0x1p-8);
    endIf();
    beginIf(RA < u64(0x0170000000000000ull));
    Scale(0x1p+128);
    endIf();

    BuiltinVariable Quotient(*this, "lhsDivRhs", F64, true);
    BuiltinVariable Err(*this, "lhsErr", I64, false);
    BuiltinVariable N(*this, "n", I64, false), End(*this, "end", I64, false);
    BuiltinVariable Residual(*this, "tmpLhsErr", F64, true);
    BuiltinVariable LhsAbs(*this, "lhsAbs", I64, false), ErrAbs(*this, "tmpErrAbs", I64, false);
    BuiltinValue Recip = doubleReciprocal(Rhs.read());
    Quotient = fma(Lhs.read(), Recip, getDouble(0.0));
    beginIf((image(Quotient.read()) & u64(MagnitudeMask)) == u64(Infinity));
    ret(Quotient);
    endIf();
    Err = u64(0);
    N = u64(0);
    End = u64(2);
    BuiltinValue NegRhs = fromImage(image(Rhs.read()) ^ u64(SignMask));
    beginFor(N, End, u64(1), "For");
    Residual = fma(Quotient.read(), NegRhs, Lhs.read());
    LhsAbs = image(Lhs.read()) & u64(MagnitudeMask);
    ErrAbs = image(Residual.read()) & u64(MagnitudeMask);
    // A residual below 2^-54 of the dividend leaves the quotient as it is.
    beginIf(ErrAbs.read() + u64(0x0360000000000000ull) < LhsAbs.read());
    ret(Quotient);
    endIf();
    Err = image(Residual.read());
    Quotient = fma(fromImage(Err.read()), Recip, Quotient.read());
    endLoop();
    ret(Quotient);
  }
};

class DoubleSqrtBuiltin : public DoubleBody {
public:
  explicit DoubleSqrtBuiltin(const BuiltinContext &C) : DoubleBody(C, 1) {}
  void generate() override {
    BuiltinValue X = arg(0, "src");
    Type *I64 = int64Type(), *I32 = int32Type(), *F64 = doubleType(), *F32 = builder().getFloatTy();
    BuiltinVariable Src(*this, "int64Src", I64, false);
    BuiltinVariable Dest(*this, "doubleDest", F64, true);
    BuiltinVariable Estimate(*this, "int64Dest", I64, false);
    BuiltinVariable Tmp(*this, "int32Tmp", I32, false);
    BuiltinVariable FloatDest(*this, "floatDest", F32, true);
    BuiltinVariable Correction(*this, "bit64Temp", I64, false);
    BuiltinVariable T(*this, "doubleTemp", F64, true);
    beginIf(isNaN64(X));
    ret(X);
    endIf();
    Src = image(X);
    // Zeros keep their sign; negative numbers and -inf have no root;
    // positive subnormals count as zeros.
    beginIf(Src.read() == u64(0) || Src.read() == u64(SignMask) || Src.read() == u64(Infinity));
    ret(X);
    endIf();
    beginIf((Src.read() & u64(SignMask)) != u64(0));
    ret(fromImage(getUInt64(NegativeNaN)));
    endIf();
    beginIf((Src.read() & u64(ExponentMask)) == u64(0));
    ret(getDouble(0.0));
    endIf();
    // Biased exponent floor((3071 - e) / 2): that of 1/sqrt(x) up to the
    // seed's own exponent.
    Estimate = (Src.read() & u64(~FractionMask)) ^ u64(ExponentMask);
    Estimate = ((Estimate.read() + u64(0x4000000000000000ull)) >> u64(1)) & u64(ExponentMask);
    // 2m or 4m by the parity of e, m the significand cut to 23 bits.
    Tmp = ((Src.read() >> u64(52 - 23)) & u64(0x7FFFFF | (1u << 23))) | u64(0x40000000);
    FloatDest = callIntrinsic(Intrinsic::sqrt, {Tmp.read().asFloat()});
    FloatDest = recip(FloatDest.read());
    Correction = FloatDest.read().asInt(false).castTo(I64, false);
    Correction = (Correction.read() - u64(0x3F800000)) << u64(29);
    Estimate = Estimate.read() + Correction.read();
    Dest = fromImage(Estimate.read());
    // y(1 + t/2 + 3t^2/8) with t = 1 - y^2 x.
    BuiltinValue NegX = fromImage(Src.read() ^ u64(SignMask));
    T = fma(Dest.read() * Dest.read(), NegX, getDouble(1.0));
    T = fma(T.read() * getDouble(0.75), T.read(), T.read());
    Dest = fma(T.read() * getDouble(0.5), Dest.read(), Dest.read());
    Dest = X * Dest.read();
    ret(Dest);
  }
};

// sqrt(1/x), once the negative arguments are answered: -0.0 gives -inf,
// any other negative number (and -inf) a NaN.
class DoubleRsqrtBuiltin : public DoubleBody {
public:
  explicit DoubleRsqrtBuiltin(const BuiltinContext &C) : DoubleBody(C, 1) {}
  void generate() override {
    BuiltinValue X = arg(0, "src");
    BuiltinVariable RecipSrc(*this, "recipSrc", doubleType(), true);
    BuiltinVariable Dest(*this, "dest", doubleType(), true);
    BuiltinValue Bits = image(X);
    beginIf((Bits & u64(SignMask)) != u64(0) && !isNaN64(X));
    beginIf(Bits == u64(SignMask));
    ret(fromImage(getUInt64(SignMask | Infinity)));
    endIf();
    ret(fromImage(getUInt64(NegativeNaN)));
    endIf();
    RecipSrc = recip(X);
    Dest = callIntrinsic(Intrinsic::sqrt, {RecipSrc.read()});
    ret(Dest);
  }
};

} // namespace

void emulateDoubleRecip(const BuiltinContext &C) {
  runMathBody<DoubleRecipBuiltin>(C, true);
  preferInlining(C.function);
}
void emulateDoubleDiv(const BuiltinContext &C) { runMathBody<ExpandDDivBuiltin>(C, true); }
void emulateDoubleSqrt(const BuiltinContext &C) { runMathBody<DoubleSqrtBuiltin>(C, true); }
void emulateDoubleRsqrt(const BuiltinContext &C) { runMathBody<DoubleRsqrtBuiltin>(C, true); }

} // namespace pxc
