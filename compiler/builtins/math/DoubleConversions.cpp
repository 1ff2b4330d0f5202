//===- DoubleConversions.cpp - Emulated conversions to and from double ----===//
//
// Narrowing to float or half rounds the double image once, to nearest with
// ties to even, subnormal results and the round-up to infinity included; a
// NaN becomes a quiet NaN keeping its top payload bits. Widening is exact.
// Integers of up to 32 bits convert exactly (signed ones extended by sign);
// 64-bit integers round to nearest even. Double to integer truncates toward
// zero; a result out of the integer type's range (a poison value in the
// IR) is the signed type's lowest value, or 0 for unsigned types.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/DoubleEmulation.h"
#include "builtins/math/MathBuiltins.h"

using namespace llvm;

namespace pxc {

namespace {

// The layout of a narrow floating-point format.
struct NarrowFormat {
  unsigned FractionBits;
  uint32_t Bias;
  uint32_t ExponentField; // all ones
  Type *ImageType;
};

NarrowFormat formatOf(Type *T, LLVMContext &Ctx) {
  if (T->getScalarType()->isHalfTy())
    return {10, 15, 31, Type::getInt16Ty(Ctx)};
  return {23, 127, 255, Type::getInt32Ty(Ctx)};
}

class ExpandFPTruncBuiltin : public DoubleBody {
public:
  explicit ExpandFPTruncBuiltin(const BuiltinContext &C) : DoubleBody(C, 1) {}
  bool accepts() override {
    Type *R = function().getReturnType()->getScalarType();
    return DoubleBody::accepts() && argType(0)->getScalarType()->isDoubleTy() &&
           (R->isFloatTy() || R->isHalfTy());
  }
  void generate() override {
    BuiltinValue Src = arg(0, "src");
    const NarrowFormat Fmt = formatOf(function().getReturnType(), context());
    const unsigned W = Fmt.FractionBits;
    Type *I64 = int64Type(), *I32 = int32Type();
    BuiltinVariable Bits(*this, "bit64src", I64, false);
    BuiltinVariable Sign(*this, "sign", I32, false);
    BuiltinVariable Exp(*this, "exp", I32, true);
    BuiltinVariable Manti(*this, "manti", I64, false);
    BuiltinVariable Res(*this, "res", I32, false);
    BuiltinVariable Shift(*this, "mantiRShift", I32, true);
    auto RetImage = [&](const BuiltinValue &Image32) {
      ret(Image32.castTo(Fmt.ImageType, false).asFloat());
    };
    Bits = image(Src);
    Sign = (Bits.read() >> u64(63)) << u64(W + (W == 23 ? 8 : 5));
    Exp = (Bits.read() >> u64(52)) & u64(2047);
    Manti = Bits.read() & u64(FractionMask);
    const uint32_t InfImage = Fmt.ExponentField << W;

    beginIf(Exp.read() == i32(2047));
    beginIf(Manti.read() != u64(0));
    // Quiet, with the top payload bits.
    RetImage(Sign.read() | InfImage | (1u << (W - 1)) | (Manti.read() >> u64(52 - W)));
    endIf();
    RetImage(Sign.read() | InfImage);
    endIf();
    // Zeros and double subnormals are far below half the smallest narrow
    // subnormal.
    beginIf(Exp.read() == i32(0));
    RetImage(Sign.read());
    endIf();
    // The biased exponent in the narrow format, and the significand with its
    // leading one.
    BuiltinVariable ResExp(*this, "resExp", I32, true);
    ResExp = Exp.read() - i32(1023 - static_cast<int32_t>(Fmt.Bias));
    beginIf(ResExp.read() >= i32(static_cast<int32_t>(Fmt.ExponentField)));
    RetImage(Sign.read() | InfImage);
    endIf();
    Manti = Manti.read() | u64(1ull << 52);
    // A normal result drops 52 - W bits; a subnormal one 1 - resExp more.
    Shift = i32(52 - W);
    Res = ResExp.read() - i32(1);
    beginIf(ResExp.read() < i32(1));
    Shift = Shift.read() + operatorMinusLiteral(BuiltinOperand::fromInt(1), ResExp.read());
    Res = 0u;
    endIf();
    // Beyond 54 bits the value is below half the smallest subnormal.
    beginIf(Shift.read() > i32(54));
    RetImage(Sign.read());
    endIf();
    BuiltinValue S = Shift.read().castTo(I64, false);
    BuiltinValue Kept = Manti.read() >> S;
    BuiltinValue Rest = Manti.read() & ((getUInt64(1) << S) - u64(1));
    BuiltinValue Half = getUInt64(1) << (S - u64(1));
    // (resExp - 1) << W plus the kept bits with their leading one is the
    // packed magnitude; a carry of the rounding moves into the exponent.
    Res = (Res.read() << u32(W)) + Kept;
    beginIf(Rest > Half || (Rest == Half && (Kept & u64(1)) != u64(0)));
    Res = Res.read() + 1u;
    endIf();
    RetImage(Sign.read() | Res.read());
  }

private:
  static BuiltinOperand u32(uint32_t U) { return BuiltinOperand(U); }
};

class ExpandFPExtBuiltin : public DoubleBody {
public:
  explicit ExpandFPExtBuiltin(const BuiltinContext &C) : DoubleBody(C, 1) {}
  bool accepts() override {
    Type *A = argType(0)->getScalarType();
    return DoubleBody::accepts() && function().getReturnType()->getScalarType()->isDoubleTy() &&
           (A->isFloatTy() || A->isHalfTy());
  }
  void generate() override {
    BuiltinValue Src = arg(0, "src");
    const NarrowFormat Fmt = formatOf(Src.getType(), context());
    const unsigned W = Fmt.FractionBits;
    Type *I64 = int64Type(), *I32 = int32Type();
    BuiltinVariable Bits(*this, "bit64src", I32, false);
    BuiltinVariable SrcM(*this, "srcM", I64, false);
    BuiltinVariable SrcExp(*this, "srcExp", I32, false), SrcS(*this, "srcS", I32, false);
    BuiltinVariable DestExp(*this, "destExp", I32, false);
    BuiltinVariable DestM(*this, "destM", I64, false);
    BuiltinVariable ShiftNum(*this, "shiftNum", I32, false);
    auto Pack = [&](const BuiltinValue &HighWord, const BuiltinValue &Low) {
      return fromImage((HighWord.castTo(I64, false) << u64(32)) | Low);
    };
    Bits = image(Src).castTo(I32, false);
    SrcM = Bits.read().castTo(I64, false) & u64((1ull << W) - 1);
    SrcExp = (Bits.read() >> BuiltinOperand(W)) & BuiltinOperand(Fmt.ExponentField);
    SrcS = (Bits.read() >> BuiltinOperand(W == 23 ? 31u : 15u)) & 1u;
    BuiltinValue SignWord = SrcS.read() << 31u;
    beginIf(SrcM.read() == u64(0) && SrcExp.read() == 0u);
    ret(Pack(SignWord, getUInt64(0)));
    endIf();
    beginIf(SrcExp.read() == BuiltinOperand(Fmt.ExponentField));
    beginIf(SrcM.read() == u64(0));
    ret(Pack(SignWord | 0x7FF00000u, getUInt64(0)));
    endIf();
    // A NaN: quiet, its payload in the top fraction bits.
    ret(Pack(SignWord | 0x7FF80000u, SrcM.read() << u64(52 - W)));
    endIf();
    beginIf(SrcExp.read() == 0u);
    SrcM = SrcM.read() << u64(1);
    endIf();
    DestExp = SrcExp.read() + BuiltinOperand(1023 - Fmt.Bias);
    DestM = SrcM.read() << u64(52 - W);
    beginIf(SrcExp.read() == 0u);
    ShiftNum = countLeadingZeros64(DestM.read()).castTo(I32, true) - 11u;
    DestExp = DestExp.read() - ShiftNum.read();
    DestM = (DestM.read() << ShiftNum.read().castTo(I64, false)) & u64(FractionMask);
    endIf();
    ret(Pack(SignWord | (DestExp.read() << 20u), DestM.read()));
  }
};

// Integer to double: 32 bits or fewer exactly, 64 bits rounded to nearest
// even.
class ExpandIToFPBuiltin : public DoubleBody {
public:
  ExpandIToFPBuiltin(const BuiltinContext &C, bool Signed) : DoubleBody(C, 1), Signed(Signed) {}
  bool accepts() override {
    Type *A = argType(0)->getScalarType();
    return DoubleBody::accepts() && function().getReturnType()->getScalarType()->isDoubleTy() &&
           A->isIntegerTy() && A->getIntegerBitWidth() <= 64;
  }
  void generate() override {
    BuiltinValue Src = arg(0, "src");
    const unsigned Width = Src.getType()->getIntegerBitWidth();
    Type *I64 = int64Type(), *I32 = int32Type();
    BuiltinVariable Result(*this, "result", I64, false);
    if (Width == 64)
      return convert64(Src, Result);
    BuiltinVariable Bits(*this, "bit32src", I32, false);
    Bits = BuiltinValue(this, Signed, Src.getValue()).castTo(I32, Signed);
    if (!Signed) {
      Result = uint32ToDoubleBits(Bits);
      return ret(fromImage(Result.read()));
    }
    Result = u64(0);
    beginIf(Bits.read() == 0u);
    ret(getDouble(0.0));
    endIf();
    beginIf((Bits.read() >> 31u) == 0u);
    Result = uint32ToDoubleBits(Bits);
    beginElse();
    Bits = (~Bits.read()) + 1u;
    Result = uint32ToDoubleBits(Bits) | u64(SignMask);
    endIf();
    ret(fromImage(Result.read()));
  }

private:
  void convert64(const BuiltinValue &Src, BuiltinVariable &Result) {
    Type *I64 = int64Type();
    BuiltinVariable Magnitude(*this, "bit64src", I64, false);
    BuiltinVariable Sign(*this, "sign", I64, false);
    BuiltinVariable Lz(*this, "pos", I64, false);
    Magnitude = BuiltinValue(this, false, Src.getValue());
    Sign = u64(0);
    if (Signed) {
      beginIf((Magnitude.read() >> u64(63)) != u64(0));
      Sign = u64(SignMask);
      Magnitude = Magnitude.read().negate();
      endIf();
    }
    beginIf(Magnitude.read() == u64(0));
    ret(getDouble(0.0));
    endIf();
    Lz = countLeadingZeros64(Magnitude.read()).castTo(I64, true);
    // The leading one to bit 63; bits 62-11 are the fraction, 10-0 round.
    Magnitude = Magnitude.read() << Lz.read();
    BuiltinValue Rest = Magnitude.read() & u64(0x7FF);
    BuiltinValue Fraction = (Magnitude.read() >> u64(11)) & u64(FractionMask);
    BuiltinValue Exponent = operatorMinusLiteral(BuiltinOperand::fromUInt64(63 + 1023), Lz.read());
    Result = (Exponent << u64(52)) + Fraction;
    beginIf(Rest > u64(0x400) || (Rest == u64(0x400) && (Fraction & u64(1)) != u64(0)));
    Result = Result.read() + u64(1);
    endIf();
    ret(fromImage(Result.read() | Sign.read()));
  }

  bool Signed;
};

// Double to integer, truncated toward zero, for results of up to 64 bits.
class ExpandFPToIntBuiltin : public DoubleBody {
public:
  explicit ExpandFPToIntBuiltin(const BuiltinContext &C) : DoubleBody(C, 1) {}
  bool accepts() override {
    Type *R = function().getReturnType()->getScalarType();
    return DoubleBody::accepts() && argType(0)->getScalarType()->isDoubleTy() && R->isIntegerTy() &&
           R->getIntegerBitWidth() <= 64;
  }
  void generate() override {
    const bool Signed = !identifier().startswith("expandFPToUI");
    const unsigned Width = function().getReturnType()->getIntegerBitWidth();
    BuiltinValue Src = arg(0, "src");
    Type *I64 = int64Type(), *I32 = int32Type();
    BuiltinVariable Bits(*this, "bit64src", I64, false);
    BuiltinVariable SrcM(*this, "srcM", I64, false);
    BuiltinVariable SrcExp(*this, "srcExp", I32, false), SrcS(*this, "srcS", I32, false);
    BuiltinVariable Dest(*this, "bit64Dest", I64, false);
    Bits = image(Src);
    SrcM = (Bits.read() & u64(FractionMask)) | u64(1ull << 52);
    SrcExp = (Bits.read() >> u64(52)) & u64(2047);
    SrcS = Bits.read() >> u64(63);
    const uint64_t OutOfRange = Signed ? 1ull << (Width - 1) : 0;
    auto RetInt = [&](const BuiltinValue &V) { ret(V.castTo(function().getReturnType(), false)); };
    beginIf(SrcExp.read() < 1023u);
    RetInt(getUInt64(0));
    endIf();
    // Magnitudes of 2^(Width - 1) (signed) or 2^Width (unsigned) and above,
    // infinities and NaNs; below 0 for unsigned results.
    const uint32_t Limit = 1023 + Width - (Signed ? 1 : 0);
    BuiltinBool Outside = SrcExp.read() >= BuiltinOperand(Limit);
    if (!Signed)
      Outside = Outside || SrcS.read() != 0u;
    // (The signed type's lowest value, in range, is that value too.)
    beginIf(Outside);
    RetInt(getUInt64(OutOfRange));
    endIf();
    BuiltinValue RealExp = (SrcExp.read() - 1023u).castTo(I64, false);
    beginIf(RealExp <= u64(52));
    Dest = SrcM.read() >> (operatorMinusLiteral(BuiltinOperand::fromUInt64(52), RealExp));
    beginElse();
    Dest = SrcM.read() << (RealExp - u64(52));
    endIf();
    if (Signed) {
      beginIf(SrcS.read() != 0u);
      Dest = Dest.read().negate();
      endIf();
    }
    RetInt(Dest.read());
  }
};

template <bool IsSigned> class ExpandIToFP : public ExpandIToFPBuiltin {
public:
  explicit ExpandIToFP(const BuiltinContext &C) : ExpandIToFPBuiltin(C, IsSigned) {}
};

} // namespace

void emulateDoubleFPTrunc(const BuiltinContext &C) { runMathBody<ExpandFPTruncBuiltin>(C, true); }
void emulateDoubleFPExt(const BuiltinContext &C) { runMathBody<ExpandFPExtBuiltin>(C, true); }
void emulateDoubleUIToFP(const BuiltinContext &C) { runMathBody<ExpandIToFP<false>>(C, true); }
void emulateDoubleSIToFP(const BuiltinContext &C) { runMathBody<ExpandIToFP<true>>(C, true); }
void emulateDoubleFPToInt(const BuiltinContext &C) { runMathBody<ExpandFPToIntBuiltin>(C, true); }

} // namespace pxc
