//===- IntegerBuiltins.cpp - Integer built-in bodies ----------------------===//
//
// abs, abs_diff, add_sat, sub_sat, hadd, rhadd, clz, ctz, popcount, rotate,
// mul_hi, mad_hi, mul24, mad24, mad_sat, upsample and usubBorrow. Where a
// result needs more bits than the operands have, the body either widens
// (8- and 16-bit operands) or asks the shader core for the high word.
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"

using namespace llvm;

namespace pxc {
namespace {

// Generates IR for integer builtins whose exact results may not fit the operand width. Each write
// function passes a body class to runGeneralBody, with trailing arguments choosing between paired
// operations such as hadd and rhadd. Most classes share IntegerBody, which checks the argument
// types and supplies operands, signedness and width; the bodies then branch on those last two.
// Borrow subtraction derives from GeneralBody directly because it also takes a pointer.
unsigned integerScalarWidth(const BuiltinValue &V) { return V.getType()->getScalarSizeInBits(); }

// A boolean constant as an operand of an intrinsic call.
BuiltinValue integerBoolConst(BuiltinGenerator &G, bool V) {
  return BuiltinValue(&G, false, V ? G.builder().getTrue() : G.builder().getFalse());
}

// The base of the integer bodies: Arity integer arguments.
class IntegerBody : public GeneralBody {
public:
  IntegerBody(const BuiltinContext &C, unsigned Arity) : GeneralBody(C), Arity(Arity) {}
  bool accepts() override {
    if (numArgs() != Arity || function().getReturnType()->isVoidTy())
      return false;
    // Equal types let w() speak for all operands. LLVM integer types carry no sign, so signedness
    // is not compared here.
    for (unsigned I = 0; I < Arity; ++I)
      if (!argIsInteger(I) || argType(I) != argType(0))
        return false;
    return true;
  }
  const BuiltinValue &x() { return args()[0]; }
  const BuiltinValue &y() { return args()[1]; }
  const BuiltinValue &z() { return args()[2]; }
  // The first operand's signedness decides for the whole operation, including how results are
  // marked.
  bool s() { return x().isSigned(); }
  unsigned w() { return integerScalarWidth(x()); }
  BuiltinValue asUnsigned(const BuiltinValue &V) { return V.asInt(false); }

private:
  unsigned Arity;
};

class AbsBody : public IntegerBody {
public:
  explicit AbsBody(const BuiltinContext &C) : IntegerBody(C, 1) {}
  void generate() override {
    // An unsigned value is its own absolute value and needs no call.
    if (!s())
      return ret(x());
    ret(callBuiltin("::VEM:abs", {x()}, x().getType()));
  }
};

class AbsDiffBody : public IntegerBody {
public:
  explicit AbsDiffBody(const BuiltinContext &C) : IntegerBody(C, 2) {}
  void generate() override {
    // The difference can need one bit more than the operands: for signed 8-bit 127 and -128 it is
    // 255. It is formed in the wider type, and the cast back keeps the bits 0xFF, which read as
    // 255 unsigned.
    if (w() <= 16) {
      BuiltinValue A = x().widen(true), Bv = y().widen(true);
      BuiltinValue D = abs(A - Bv);
      return ret(D.castTo(x().getType(), true));
    }
    if (s()) {
      BuiltinValue AX = abs(x()), AY = abs(y());
      BuiltinValue Sum = AX + AY, Diff = AX - AY;
      // Isolates whether the signs differ, since x ^ y has its top bit set just then. With equal
      // signs the magnitudes subtract (-5 and -3 give 2); with opposite signs they add (5 and -3
      // give 8). Only the test against zero matters, so the shift may fill with either bit.
      BuiltinValue Differ = (x() ^ y()) >> BuiltinOperand(w() - 1);
      return ret(select(Differ == 0u, abs(Diff), Sum));
    }
    // Ordering the operands first keeps the subtraction from wrapping: 3 and 10 become 10 - 3 = 7.
    BuiltinValue Hi = callIntrinsic(ZYTIntrinsic::umax, {x(), y()});
    BuiltinValue Lo = callIntrinsic(ZYTIntrinsic::umin, {x(), y()});
    ret(asUnsigned(callIntrinsic(ZYTIntrinsic::usubl, {Hi, Lo})));
  }
};

class SaturatingBody : public IntegerBody {
public:
  SaturatingBody(const BuiltinContext &C, bool Add) : IntegerBody(C, 2), Add(Add) {}
  void generate() override {
    if (Add)
      makeInline();
    // Overflow clamps to the type's limits: unsigned 8-bit 200 + 100 gives 255, and 100 - 200
    // gives 0.
    Intrinsic::ID ID = Add ? (s() ? Intrinsic::sadd_sat : Intrinsic::uadd_sat)
                           : (s() ? Intrinsic::ssub_sat : Intrinsic::usub_sat);
    ret(callIntrinsic(ID, {x(), y()}).asInt(s()));
  }

private:
  bool Add;
};

// hadd and rhadd: the halved sum (rounded up for rhadd) without overflow.
class HalfAddBody : public IntegerBody {
public:
  HalfAddBody(const BuiltinContext &C, bool Round) : IntegerBody(C, 2), Round(Round) {}
  void generate() override {
    if (w() <= 16) {
      BuiltinValue Wx = x().widen(s());
      BuiltinVariable T(*this, "", Wx.getType(), s());
      BuiltinValue Sum = Wx + y().widen(s());
      // The wider type has room for the sum and the rounding 1: for 8-bit 255 and 255, 511 >> 1 is
      // 255. Signed sums need the arithmetic shift to round toward minus infinity, so -3 and 0
      // give -2 for hadd and -1 for rhadd.
      T = Round ? Sum + 1u : Sum;
      return ret(s() ? ashr(*this, T.read(), 1u) : T.read() >> 1u);
    }
    if (w() == 64) {
      // Halving before adding avoids needing a 65th bit, at the price of both low bits, which Odd
      // makes good below.
      BuiltinValue HX = s() ? ashr(*this, x(), 1u) : x() >> 1u;
      BuiltinValue HY = s() ? ashr(*this, y(), 1u) : y() >> 1u;
      BuiltinValue Sum =
          callIntrinsic(s() ? ZYTIntrinsic::addl : ZYTIntrinsic::uaddl, {HX, HY}).asInt(s());
      // The lost low bits add up to a whole 1 only if both are set; rounding up needs just one.
      // For 3 and 4 the halves give 1 + 2 = 3, so hadd stays 3 and rhadd becomes 4. For 3 and 5
      // both give 4.
      BuiltinValue Odd = (Round ? x() | y() : x() & y()) & 1u;
      return ret(Sum + Odd);
    }
    BuiltinVariable Lo(*this, "", x().getType(), s()), Hi(*this, "", x().getType(), s());
    Lo = callIntrinsic(s() ? ZYTIntrinsic::addl : ZYTIntrinsic::uaddl, {x(), y()});
    Hi = callIntrinsic(s() ? ZYTIntrinsic::addh : ZYTIntrinsic::uaddh, {x(), y()});
    BuiltinValue L = Lo.read().asInt(s()), H = Hi.read().asInt(s());
    // Shifts the 33-bit sum right by one, moving its bit 32 into bit 31. A signed high word
    // repeats that bit at its top; an unsigned one holds it as the carry in bit 0. Unsigned
    // 0xFFFFFFFF + 1 has low word 0 and carry 1, giving 0x80000000.
    BuiltinValue Half = s() ? (L >> 1u) | (H & 0x80000000u) : (L >> 1u) | ((H & 1u) << 31u);
    // L & 1 is the bit the shift dropped, so adding it rounds up without recomputing the sum.
    ret(Round ? Half + (L & 1u) : Half);
  }

private:
  bool Round;
};

class ClzBody : public IntegerBody {
public:
  explicit ClzBody(const BuiltinContext &C) : IntegerBody(C, 1) {}
  void generate() override {
    // The top-bit index of 0 is all ones, so clz(0) is the width.
    BuiltinValue Top = callIntrinsic(ZYTIntrinsic::ftb, {x()});
    // Turns an index counted from bit 0 into a count from the top: 32-bit 16 has top index 4, so
    // 31 - 4 = 27.
    ret(getUInt32(w() - 1) - Top);
  }
};

// ctz, popcount: one standard intrinsic.
class BitCountBody : public IntegerBody {
public:
  BitCountBody(const BuiltinContext &C, bool Trailing) : IntegerBody(C, 1), Trailing(Trailing) {}
  void generate() override {
    // The false operand tells cttz that zero is a valid input, so ctz(0) is the bit width and not
    // poison.
    if (Trailing)
      return ret(
          callIntrinsic(Intrinsic::cttz, {x(), integerBoolConst(*this, false)}).asInt(false));
    ret(callIntrinsic(Intrinsic::ctpop, {x()}).asInt(false));
  }

private:
  bool Trailing;
};

class RotateBody : public IntegerBody {
public:
  explicit RotateBody(const BuiltinContext &C) : IntegerBody(C, 2) {}
  void generate() override { ret(callIntrinsic(ZYTIntrinsic::rotate, {x(), y()}).asInt(s())); }
};

// mul_hi (Arity 2) and mad_hi (Arity 3).
class MulHiBody : public IntegerBody {
public:
  // Arity also selects the operation, so z() is read only when accepts has checked for three
  // arguments.
  MulHiBody(const BuiltinContext &C, unsigned Arity) : IntegerBody(C, Arity), Add(Arity == 3) {}
  void generate() override {
    BuiltinValue H =
        callIntrinsic(s() ? ZYTIntrinsic::mulh : ZYTIntrinsic::umulh, {x(), y()}).asInt(s());
    // The addend joins the high word, not the full product: 32-bit 0x80000000 * 4 is 2^33, high
    // word 2, and with z = 5 an unsigned mad_hi gives 7.
    ret(Add ? H + z() : H);
  }

private:
  bool Add;
};

// mul24 and mad24: full-width products.
class Mul24Body : public IntegerBody {
public:
  Mul24Body(const BuiltinContext &C, unsigned Arity) : IntegerBody(C, Arity), Add(Arity == 3) {}
  void generate() override {
    // For operands that fit in 24 bits the low word of the ordinary product is already the answer,
    // so nothing is masked first.
    BuiltinValue P = x() * y();
    ret(Add ? P + z() : P);
  }

private:
  bool Add;
};

class MadSatBody : public IntegerBody {
public:
  explicit MadSatBody(const BuiltinContext &C) : IntegerBody(C, 3) {}
  void generate() override {
    if (w() <= 16)
      return ret(callIntrinsic(s() ? ZYTIntrinsic::madsat : ZYTIntrinsic::umadsat, {x(), y(), z()})
                     .asInt(s()));
    const bool Wide = w() == 64;
    // Built at the operand width, as a 32-bit pattern would not fill a 64-bit word.
    BuiltinOperand AllOnes = Wide ? BuiltinOperand::fromUInt64(~0ull) : BuiltinOperand(~0u);
    if (!s()) {
      BuiltinValue Hi = asUnsigned(callIntrinsic(ZYTIntrinsic::umadh, {x(), y(), z()}));
      BuiltinValue Lo = asUnsigned(callIntrinsic(ZYTIntrinsic::umadl, {x(), y(), z()}));
      // A nonzero high word means the exact result exceeds the type: 0xFFFFFFFF * 2 has high word
      // 1 and saturates to all ones.
      return ret(select(Hi != 0u, BuiltinOperand(AllOnes.toValueLike(Lo)), Lo));
    }
    BuiltinValue Hi = asUnsigned(callIntrinsic(ZYTIntrinsic::madh, {x(), y(), z()}));
    BuiltinValue Lo = asUnsigned(callIntrinsic(ZYTIntrinsic::madl, {x(), y(), z()}));
    // M is both the sign-bit mask and the bit pattern of the smallest signed value, so it serves
    // in the tests and as the lower limit.
    BuiltinValue M = (Wide ? BuiltinOperand::fromUInt64(1ull << 63) : BuiltinOperand(0x80000000u))
                         .toValueLike(Lo);
    BuiltinValue Max = (Wide ? BuiltinOperand::fromUInt64(~0ull >> 1) : BuiltinOperand(0x7fffffffu))
                           .toValueLike(Lo);
    // The exact result is negative.
    beginIf((Hi & M) != 0u);
    {
      // A negative result fits only if the high word is pure sign extension and the low word has
      // its top bit set. -1 keeps its low word 0xFFFFFFFF; -2^31 - 1 has low word 0x7FFFFFFF and
      // becomes M. Other negative high words lie further below and go straight to M.
      beginIf(Hi == AllOnes);
      ret(select((Lo & M) == 0u, M, Lo));
      endIf();
      ret(M);
    }
    endIf();
    // Only nonnegative results remain. They fit if the high word is zero and the low word's top
    // bit is clear: 0x40000000 * 2 gives 0x80000000 and saturates to 0x7FFFFFFF.
    ret(select((Hi != 0u) || ((Lo & M) != 0u), Max, Lo));
  }
};

class UpsampleBody : public IntegerBody {
public:
  explicit UpsampleBody(const BuiltinContext &C) : IntegerBody(C, 2) {}
  bool accepts() override {
    // Operands stop at 32 bits because the result is twice as wide.
    return numArgs() == 2 && argIsInteger(0) && argIsInteger(1) && w() <= 32 &&
           argType(0)->getScalarSizeInBits() == argType(1)->getScalarSizeInBits();
  }
  void generate() override {
    BuiltinValue Hi = x().widen(s());
    BuiltinValue Lo = y().castTo(Hi.getType(), y().isSigned());
    // The OR joins the halves correctly only while the upper half of Lo is zero, which suits
    // OpenCL's unsigned low argument. 8-bit 0x12 and 0x34 give 0x1234.
    ret(((Hi << BuiltinOperand(w())) | Lo).asInt(s()));
  }
};

class UsubBorrowBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    return numArgs() == 3 && argIsInteger(0) && argType(1) == argType(0) && argIsPointer(2);
  }
  void generate() override {
    makeInline();
    const BuiltinValue &X = args()[0], &Y = args()[1], &P = args()[2];
    // Y > X is exactly when the subtraction borrows. 3 - 5 stores 1 and returns the wrapped
    // 0xFFFFFFFE; 5 - 3 stores 0 and returns 2.
    beginIf(Y > X);
    store(P, getUInt32(1));
    beginElse();
    store(P, getUInt32(0));
    endIf();
    ret(X - Y);
  }
};

} // namespace

void writeCL_abs(const BuiltinContext &C) { runGeneralBody<AbsBody>(C, true); }
void writeCL_abs_diff(const BuiltinContext &C) { runGeneralBody<AbsDiffBody>(C, false); }
void writeCL_add_sat(const BuiltinContext &C) { runGeneralBody<SaturatingBody>(C, true, true); }
void writeCL_sub_sat(const BuiltinContext &C) { runGeneralBody<SaturatingBody>(C, true, false); }
void writeCL_hadd(const BuiltinContext &C) { runGeneralBody<HalfAddBody>(C, false, false); }
void writeCL_rhadd(const BuiltinContext &C) { runGeneralBody<HalfAddBody>(C, false, true); }
void writeCL_clz(const BuiltinContext &C) { runGeneralBody<ClzBody>(C, true); }
void writeCL_ctz(const BuiltinContext &C) { runGeneralBody<BitCountBody>(C, true, true); }
void writeCL_popcount(const BuiltinContext &C) { runGeneralBody<BitCountBody>(C, true, false); }
void writeCL_rotate(const BuiltinContext &C) { runGeneralBody<RotateBody>(C, true); }
// The trailing number is the Arity, which makes MulHiBody a mul_hi with 2 and a mad_hi with 3.
void writeCL_mul_hi(const BuiltinContext &C) { runGeneralBody<MulHiBody>(C, false, 2u); }
void writeCL_mad_hi(const BuiltinContext &C) { runGeneralBody<MulHiBody>(C, false, 3u); }
void writeCL_mul24(const BuiltinContext &C) { runGeneralBody<Mul24Body>(C, false, 2u); }
void writeCL_mad24(const BuiltinContext &C) { runGeneralBody<Mul24Body>(C, false, 3u); }
void writeCL_mad_sat(const BuiltinContext &C) { runGeneralBody<MadSatBody>(C, true); }
void writeCL_upsample(const BuiltinContext &C) { runGeneralBody<UpsampleBody>(C, true); }
void writeGL_usubBorrow(const BuiltinContext &C) { runGeneralBody<UsubBorrowBody>(C, true); }

} // namespace pxc
