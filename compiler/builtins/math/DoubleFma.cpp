//===- DoubleFma.cpp - Emulated fused multiply-add, add, sub and mul ------===//
//
// fma(a, b, c) rounded once, to nearest with ties to even, on 128-bit
// significands held as two 64-bit words. The exact product and the addend
// are brought to one form (leading one at bit 115, value significand *
// 2^(E - 1138); E = 0 is the subnormal scale without a leading one),
// aligned with a sticky bit, added or subtracted, normalised and rounded.
// Every NaN result is 0xFFF8000000000000. Addition, subtraction and
// multiplication are one call of this body each.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/DoubleEmulation.h"
#include "builtins/math/MathBuiltins.h"

#include "llvm/IR/Intrinsics.h"

using namespace llvm;

namespace pxc {

namespace {

// Emits the full fma body for three arguments. Only one exponent and one 128-bit pair are needed
// per operand, because both operands share a scale in which the plain exponent difference is the
// alignment shift, subnormals included.
class DoubleFmaBuiltin : public DoubleBody {
public:
  explicit DoubleFmaBuiltin(const BuiltinContext &C) : DoubleBody(C, 3) {}
  void generate() override;

private:
  BuiltinValue high(const BuiltinValue &Image) {
    return (Image >> u64(32)).castTo(int32Type(), false);
  }
  // Takes the integer image, not a double, so the special cases can return exact bit patterns;
  // inside a beginIf block it is an early return of the generated function.
  void retImage(const BuiltinOperand &Image) {
    ret(fromImage(BuiltinOperand(Image).toValueLike(getUInt64(0))));
  }
  // 0x100000 OR the low 20 bits of the high word: the hidden bit set.
  BuiltinValue withHiddenBit(const BuiltinValue &Image) {
    // Sets the bit for subnormals and zeros too, so a caller that can hold one must mask it off
    // again with FractionMask.
    return (Image & u64(0x000FFFFFFFFFFFFFull)) | u64(0x0010000000000000ull);
  }
};

// The order of the steps carries rules: NaNs leave first, then the infinite product, then the zero
// product, then the infinite addend. From step 8 on, both operands are finite and the product is
// nonzero.
void DoubleFmaBuiltin::generate() {
  Type *I64 = int64Type(), *I32 = int32Type(), *I8 = builder().getInt8Ty();
  BuiltinValue A = arg(0, "src0"), Bv = arg(1, "src1"), C = arg(2, "src2");
  BuiltinVariable Src0(*this, "bit64Src0", I64, false), Src1(*this, "bit64Src1", I64, false),
      Src2(*this, "bit64Src2", I64, false);
  BuiltinVariable MulSign(*this, "mulSign", I32, false), AddSign(*this, "addSign", I32, false);
  BuiltinVariable Mnt0(*this, "mulMntSrc0", I64, false), Mnt1(*this, "mulMntSrc1", I64, false);
  BuiltinVariable Exp0(*this, "mulExpSrc0", I32, true), Exp1(*this, "mulExpSrc1", I32, true);
  BuiltinVariable MulInf(*this, "mulInf", I8, false),
      MulSubnormal(*this, "mulSubnormal", I8, false), MulZero(*this, "mulZero", I8, false);
  // ZeroHigh:ZeroLow with ExpLow describe the product, and OneHigh:OneLow with ExpHigh the addend,
  // until step 8 may exchange them; after that the first set is the larger operand.
  BuiltinVariable ZeroHigh(*this, "mntZeroHigh", I64, false),
      ZeroLow(*this, "mntZeroLow", I64, false);
  BuiltinVariable OneHigh(*this, "mntOneHigh", I64, false), OneLow(*this, "mntOneLow", I64, false);
  BuiltinVariable ExpLow(*this, "expLow", I32, true), ExpHigh(*this, "expHigh", I32, true);
  BuiltinVariable AddInf(*this, "addInf", I8, false),
      AddSubnormal(*this, "addSubnormal", I8, false), AddZero(*this, "addZero", I8, false);
  BuiltinVariable MulExpIncrement(*this, "mulExpIncrement", I8, false);
  BuiltinVariable Dest(*this, "int64Dest", I64, false);
  BuiltinVariable N(*this, "n", I32, true);

  // 1. Split.
  Src0 = image(A);
  Src1 = image(Bv);
  Src2 = image(C);
  MulSign = (high(Src0.read()) ^ high(Src1.read())) & 0x80000000u;
  // Not the addend's own sign: it is set when product and addend have opposite signs, so it
  // selects subtraction in step 9. MulSign ^ AddSign gives the addend's sign back.
  AddSign = (MulSign.read() ^ high(Src2.read())) & 0x80000000u;
  Mnt0 = Src0.read() & u64(MagnitudeMask);
  Mnt1 = Src1.read() & u64(MagnitudeMask);
  // Ordering the magnitudes as integers means an infinity or NaN shows up in Mnt0 and a zero or
  // subnormal in Mnt1, so each later test looks at one operand only. The product does not depend
  // on the order.
  beginIf(Mnt1.read() > Mnt0.read());
  {
    BuiltinVariable Swap(*this, "swapTmp", I64, false);
    Swap = Mnt0.read();
    Mnt0 = Mnt1.read();
    Mnt1 = Swap.read();
  }
  endIf();
  Exp0 = high(Mnt0.read()) >> 20u;
  Exp1 = high(Mnt1.read()) >> 20u;
  MulInf = 0u;
  MulSubnormal = 0u;
  MulZero = 0u;

  // 2. Multiplicands; a NaN among them is the larger magnitude.
  beginIf(Exp0.read() == i32(2047));
  MulInf = 1u;
  beginIf(Mnt0.read() > u64(Infinity));
  retImage(u64(NegativeNaN));
  endIf();
  endIf();
  beginIf(Exp1.read() == i32(0));
  MulSubnormal = 1u;
  beginIf(Mnt1.read() == u64(0));
  MulZero = 1u;
  endIf();
  endIf();
  // If both multiplicands are subnormal, the bit set here in Mnt0 is false, but harmless: the
  // product's exponent is then so far below 0 that step 6 shifts by over 1000 places and only the
  // sticky bit is left.
  Mnt0 = withHiddenBit(Mnt0.read());
  Mnt1 = withHiddenBit(Mnt1.read());

  // 3. Addend, in the aligned form.
  OneHigh = Src2.read() & u64(MagnitudeMask);
  OneLow = u64(0);
  ExpHigh = high(OneHigh.read()) >> 20u;
  ZeroHigh = u64(0);
  ZeroLow = u64(0);
  ExpLow = i32(0);
  AddInf = 0u;
  AddSubnormal = 0u;
  AddZero = 0u;
  beginIf(ExpHigh.read() == i32(2047));
  beginIf(OneHigh.read() > u64(Infinity));
  retImage(u64(NegativeNaN));
  endIf();
  AddInf = 1u;
  endIf();
  beginIf(ExpHigh.read() == i32(0));
  AddSubnormal = 1u;
  beginIf(OneHigh.read() == u64(0));
  AddZero = 1u;
  endIf();
  endIf();
  OneHigh = withHiddenBit(OneHigh.read());
  // A normal addend has its leading one at bit 52 of the high word, bit 116 overall, and moves
  // down one place to bit 115. A subnormal stays where it is: the image 1 becomes 2^64, and 2^64 *
  // 2^-1138 is 2^-1074, its exact value.
  beginIf(AddSubnormal.read() != 0u);
  OneHigh = OneHigh.read() & u64(FractionMask);
  beginElse();
  shiftRight128Sticky(OneHigh.read(), OneLow.read(), getInt32(1), OneHigh, OneLow);
  endIf();

  // 4. Infinite product.
  beginIf(MulInf.read() != 0u);
  // Infinity times zero, and an infinite product plus an infinity of the opposite sign, have no
  // value and give NaN.
  beginIf(MulZero.read() != 0u || (AddInf.read() != 0u && AddSign.read() != 0u));
  retImage(u64(NegativeNaN));
  endIf();
  retImage((MulSign.read() | 0x7FF00000u).castTo(I64, false) << u64(32));
  endIf();

  // 5. Zero or subnormal smaller multiplicand.
  beginIf(MulSubnormal.read() != 0u);
  beginIf(MulZero.read() != 0u);
  // Zeros of opposite signs sum to +0. In the other cases the addend is already the exact result,
  // including a zero that shares the product's sign.
  beginIf(AddZero.read() != 0u && AddSign.read() != 0u);
  retImage(u64(0));
  endIf();
  ret(C);
  endIf();
  Mnt1 = Mnt1.read() & u64(FractionMask);
  // Moves the leading one to bit 52. For the image 1 there are 63 leading zeros, so N is 52.
  N = countLeadingZeros64(Mnt1.read()).castTo(I32, true) - i32(11);
  Mnt1 = Mnt1.read() << N.read().castTo(I64, false);
  // A subnormal has the scale of exponent 1, not 0, hence the + 1. The correction goes into Exp0
  // although Mnt1 was shifted, since only the sum of the exponents is used.
  Exp0 = Exp0.read() - N.read() + i32(1);
  endIf();

  // 6. The exact product, 106 bits, in the aligned form.
  {
    BuiltinVariable XZero(*this, "xZero", I32, false), XOne(*this, "xOne", I32, false);
    BuiltinVariable YZero(*this, "yZero", I32, false), YOne(*this, "yOne", I32, false);
    BuiltinVariable ZHigh(*this, "zHigh", I64, false), ZLow(*this, "zLow", I64, false);
    BuiltinVariable Carry(*this, "c", I64, false);
    XZero = Mnt0.read() & u64(0xFFFFFFFFull);
    XOne = Mnt0.read() >> u64(32);
    YZero = Mnt1.read() & u64(0xFFFFFFFFull);
    YOne = Mnt1.read() >> u64(32);
    ZLow = mulAdd64(XZero.read(), YZero.read(), u64(0));
    // Schoolbook multiplication in 32-bit halves. The upper halves are below 2^21, so both cross
    // products and the carry fit in 64 bits together and nothing is lost.
    Carry = mulAdd64(YOne.read(), XZero.read(), ZLow.read() >> u64(32));
    Carry = mulAdd64(XOne.read(), YZero.read(), Carry.read());
    ZHigh = mulAdd64(XOne.read(), YOne.read(), Carry.read() >> u64(32));
    ZLow = (ZLow.read() & u64(0xFFFFFFFFull)) | (Carry.read() << u64(32));
    ZeroHigh = ZHigh.read();
    ZeroLow = ZLow.read();
  }
  ExpLow = Exp0.read() + Exp1.read();
  // The product of two 53-bit significands has its leading one at bit 104 or 105; bit 105 is bit
  // 41 of the high word. 1.0 * 1.0 gives bit 104, a shift of 11 and exponent 1023; 1.5 * 1.5 gives
  // bit 105, a shift of 10 and exponent 1024.
  MulExpIncrement = select((ZeroHigh.read() >> u64(41)) != u64(0), getUInt32(1), getUInt32(0));
  BuiltinValue Increment = MulExpIncrement.read().castTo(I32, false);
  shiftLeft128(ZeroHigh.read(), ZeroLow.read(), operatorMinusLiteral(11u, Increment), ZeroHigh,
               ZeroLow);
  ExpLow = ExpLow.read() + MulExpIncrement.read().castTo(I32, false) - i32(1023);
  // Below the normal range the significand moves down to the fixed scale of E = 0. The sticky bit
  // keeps a vanishing product nonzero, so it still counts in rounding and cannot look like an
  // exact zero in step 9.
  beginIf(ExpLow.read() <= i32(0));
  shiftRight128Sticky(ZeroHigh.read(), ZeroLow.read(), ExpLow.read().negate(), ZeroHigh, ZeroLow);
  ExpLow = i32(0);
  endIf();

  // 7. Infinite addend, finite product: the exact sum is the addend.
  beginIf(AddInf.read() != 0u);
  retImage(((MulSign.read() ^ AddSign.read()) | 0x7FF00000u).castTo(I64, false) << u64(32));
  endIf();

  // 8. The larger operand into mntZero, the smaller aligned to it.
  BuiltinBool AddendLarger =
      ExpHigh.read() > ExpLow.read() ||
      (ExpHigh.read() == ExpLow.read() &&
       (OneHigh.read() > ZeroHigh.read() ||
        (OneHigh.read() == ZeroHigh.read() && OneLow.read() > ZeroLow.read())));
  // Comparing exponents first is valid because a significand with E above 0 has its leading one at
  // bit 115, and one with E = 0 stays below 2^116. The order guarantees that the subtraction in
  // step 9 does not go negative.
  beginIf(AddendLarger);
  {
    // The result takes the sign of the larger operand. AddSign stays as it is, since whether the
    // signs differ does not depend on the order.
    MulSign = MulSign.read() ^ AddSign.read();
    BuiltinVariable ExpSwap(*this, "expSwap", I32, true);
    BuiltinVariable HighSwap(*this, "mntOneHighSwap", I64, false),
        LowSwap(*this, "mntOneLowSwap", I64, false);
    ExpSwap = ExpHigh.read();
    ExpHigh = ExpLow.read();
    ExpLow = ExpSwap.read();
    HighSwap = OneHigh.read();
    LowSwap = OneLow.read();
    OneHigh = ZeroHigh.read();
    OneLow = ZeroLow.read();
    ZeroHigh = HighSwap.read();
    ZeroLow = LowSwap.read();
  }
  endIf();
  // ExpHigh is reused as the alignment distance, which is zero or more after the exchange.
  ExpHigh = ExpLow.read() - ExpHigh.read();
  shiftRight128Sticky(OneHigh.read(), OneLow.read(), ExpHigh.read(), OneHigh, OneLow);

  // 9. Combine.
  beginIf(AddSign.read() != 0u);
  {
    BuiltinValue OldLow = ZeroLow.read();
    ZeroLow = OldLow - OneLow.read();
    ZeroHigh = ZeroHigh.read() - OneHigh.read();
    // The low word wrapped around exactly when it grew, which means a borrow from the high word.
    beginIf(ZeroLow.read() > OldLow);
    ZeroHigh = ZeroHigh.read() - u64(1);
    endIf();
    // Exact cancellation gives +0 whatever the operand signs; the leading-zero search below also
    // relies on a nonzero difference.
    beginIf(ZeroHigh.read() == u64(0) && ZeroLow.read() == u64(0));
    retImage(u64(0));
    endIf();
    // Leading zeros of the 128-bit difference, a 32-bit word at a time.
    BuiltinVariable Lz(*this, "n", I32, true);
    BuiltinValue Words[4] = {ZeroHigh.read() >> u64(32), ZeroHigh.read() & u64(0xFFFFFFFFull),
                             ZeroLow.read() >> u64(32), ZeroLow.read() & u64(0xFFFFFFFFull)};
    Lz = countLeadingZeros32(Words[0].castTo(I32, false)).castTo(I32, true);
    for (unsigned W = 1; W < 4; ++W) {
      beginIf(Lz.read() == i32(-1));
      BuiltinValue Next = countLeadingZeros32(Words[W].castTo(I32, false)).castTo(I32, true);
      // A zero word is reported as -1, which must pass through unchanged so that the next word is
      // searched; adding the offset to it would end the search too early.
      Lz = select(Next == i32(-1), BuiltinValue(this, true, getInt32(-1).getValue()),
                  Next + i32(32 * W));
      endIf();
    }
    // Bit 115 has 12 leading zeros above it, so K counts the places lost to cancellation. With an
    // alignment distance of 2 or more it is at most 1, so a sticky bit stays far below the
    // rounding position.
    BuiltinValue K = Lz.read() - i32(12);
    // Too little exponent is left to normalise fully, so the shift stops at E = 0 and the result
    // is subnormal.
    beginIf(ExpLow.read() <= K);
    shiftLeft128(ZeroHigh.read(), ZeroLow.read(), ExpLow.read(), ZeroHigh, ZeroLow);
    ExpLow = i32(0);
    beginElse();
    ExpLow = ExpLow.read() - K;
    // One extra place puts the leading one at bit 52 of the high word, where packing expects it.
    // For 1.0 - 0.5, K is 1, the exponent falls from 1023 to 1022 and the shift is 2.
    shiftLeft128(ZeroHigh.read(), ZeroLow.read(), K + i32(1), ZeroHigh, ZeroLow);
    endIf();
  }
  beginElse();
  {
    BuiltinValue OldLow = ZeroLow.read();
    ZeroLow = OldLow + OneLow.read();
    ZeroHigh = ZeroHigh.read() + OneHigh.read();
    beginIf(ZeroLow.read() < OldLow);
    ZeroHigh = ZeroHigh.read() + u64(1);
    endIf();
    // A carry to bit 116 already has the packed position and raises the exponent; two subnormals
    // that reach it become a normal number with E = 1. Otherwise a normal sum moves up one place,
    // and a sum at E = 0 stays unshifted.
    beginIf((ZeroHigh.read() >> u64(52)) != u64(0));
    ExpLow = ExpLow.read() + i32(1);
    beginElse();
    beginIf(ExpLow.read() > i32(0));
    shiftLeft128(ZeroHigh.read(), ZeroLow.read(), getInt32(1), ZeroHigh, ZeroLow);
    endIf();
    endIf();
  }
  endIf();

  // 10. Pack and round to nearest, ties to even; a carry out of the
  // fraction raises the exponent, up to infinity.
  beginIf(ExpLow.read() >= i32(2047));
  retImage((MulSign.read().castTo(I64, false) << u64(32)) | u64(Infinity));
  endIf();
  {
    BuiltinVariable ResultZero(*this, "resultZero", I32, false),
        ResultOne(*this, "resultOne", I32, false);
    ResultZero = ZeroHigh.read() & u64(0xFFFFFFFFull);
    ResultOne = MulSign.read() | (ExpLow.read().castTo(I32, false) << 20u) |
                ((ZeroHigh.read() >> u64(32)) & u64(0xFFFFF));
    Dest = (ResultOne.read().castTo(I64, false) << u64(32)) | ResultZero.read().castTo(I64, false);
    // ZeroLow holds everything below the last fraction bit, and 0x8000000000000000 is exactly
    // half. On a tie, an odd fraction ORs in a 1 and rounds up, while an even one stays equal and
    // rounds down. Below half, the extra 1 cannot reach the limit.
    beginIf((ZeroLow.read() | (ZeroHigh.read() & u64(1))) > u64(0x8000000000000000ull));
    Dest = Dest.read() + u64(1);
    endIf();
  }
  retImage(Dest.read());
}

// A call of llvm.fma on the declaration's own types: the scalar emulated
// fma keeps one body per module, which vector and fmuladd forms call.
class FmaCallBuiltin : public DoubleBody {
public:
  // The names are kept as pointers, so they must outlive the object; the derived classes pass
  // string literals.
  FmaCallBuiltin(const BuiltinContext &C, unsigned Arity, const char *Name0, const char *Name1)
      : DoubleBody(C, Arity), Name0(Name0), Name1(Name1) {}

protected:
  BuiltinValue lhs() { return arg(0, Name0); }
  BuiltinValue rhs() { return arg(1, Name1); }

private:
  const char *Name0, *Name1;
};

class FmulAddBuiltin : public FmaCallBuiltin {
public:
  explicit FmulAddBuiltin(const BuiltinContext &C) : FmaCallBuiltin(C, 3, "src0", "src1") {}
  void generate() override { ret(fma(lhs(), rhs(), arg(2, "src2"))); }
};

class ExpandDAddBuiltin : public FmaCallBuiltin {
public:
  explicit ExpandDAddBuiltin(const BuiltinContext &C) : FmaCallBuiltin(C, 2, "lhs", "rhs") {}
  void generate() override {
    BuiltinValue L = lhs();
    // Multiplying by 1.0 is exact, so the sum is rounded once, and signed zeros follow the fma's
    // rules: -0 + -0 stays -0, +0 + -0 is +0. Reading L first fixes the order of the argument
    // reads, which C++ leaves open inside a call.
    ret(fma(L, BuiltinOperand::fromDoubleExact(1.0), rhs()));
  }
};

class ExpandDSubBuiltin : public FmaCallBuiltin {
public:
  explicit ExpandDSubBuiltin(const BuiltinContext &C) : FmaCallBuiltin(C, 2, "lhs", "rhs") {}
  void generate() override {
    BuiltinValue L = lhs();
    // Computes rhs * -1.0 + lhs: 5 - 3 is 3 * -1.0 + 5. The negation happens in the product's
    // sign, so no separate negation is needed.
    ret(fma(rhs(), BuiltinOperand::fromDoubleExact(-1.0), L));
  }
};

// x * y + (-0.0) is x * y for every product, zeros of either sign included.
class ExpandDMulBuiltin : public FmaCallBuiltin {
public:
  explicit ExpandDMulBuiltin(const BuiltinContext &C) : FmaCallBuiltin(C, 2, "lhs", "rhs") {}
  void generate() override {
    BuiltinValue L = lhs();
    // An addend of +0.0 would turn a product of -0 into +0, because zeros of opposite signs sum to
    // +0.
    ret(fma(L, rhs(), BuiltinOperand::fromDoubleExact(-0.0)));
  }
};

} // namespace

void emulateDoubleFma(const BuiltinContext &C) {
  // llvm.fmuladd and the element-wise variants of vector forms (plain names
  // beginning "llvm.fma") call the scalar llvm.fma.f64.
  Function &F = C.function;
  const bool Scalar = !holdsVector(F);
  if (F.getIntrinsicID() == Intrinsic::fmuladd) {
    runMathBody<FmulAddBuiltin>(C, false);
    preferInlining(F);
    return;
  }
  // Tests the intrinsic ID, as the table matches by prefix only; a scalar helper that is not
  // llvm.fma itself gets a call and not another copy of the long body.
  if (Scalar && F.getIntrinsicID() != Intrinsic::fma) {
    runMathBody<FmulAddBuiltin>(C, false);
    preferInlining(F);
    return;
  }
  runMathBody<DoubleFmaBuiltin>(C, true);
  if (Scalar)
    keepOutOfLine(F);
  else
    preferInlining(F);
}

void emulateDoubleAdd(const BuiltinContext &C) { runMathBody<ExpandDAddBuiltin>(C, false); }
void emulateDoubleSub(const BuiltinContext &C) { runMathBody<ExpandDSubBuiltin>(C, false); }
void emulateDoubleMul(const BuiltinContext &C) { runMathBody<ExpandDMulBuiltin>(C, false); }

} // namespace pxc
