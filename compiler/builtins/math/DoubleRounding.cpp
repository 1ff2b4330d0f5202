//===- DoubleRounding.cpp - ceil, floor, trunc, round and frac of doubles -===//
//
// Integral values from the image alone: the fraction bits below the binary
// point are cleared, after adding one unit of the last integral place when
// the value rounds away from zero. |x| >= 2^52, infinities and NaNs are
// integral already and come back bit for bit.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/DoubleEmulation.h"
#include "builtins/math/MathBuiltins.h"

using namespace llvm;

namespace pxc {

namespace {

// Emits the bodies that round a double using integer operations on its 64-bit image. Each
// generate() splits the argument into image, unbiased exponent and sign, then picks a path by
// exponent: below 0 the magnitude is under one, from 0 to 51 some fraction bits exist, and from 52
// up the value passes unchanged. Ceil, floor, trunc and frac share roundImage, which edits the
// image variable in place and leaves the final return to its caller. Round has its own body
// because it must look at the half bit.
enum class Direction { Ceil, Floor, Trunc };

// Rounds the image in Bits toward D in place; Exp is the unbiased exponent
// and Sign the sign bit (0 or 1).
void roundImage(DoubleBody &G, Direction D, BuiltinVariable &Bits, const BuiltinValue &Exp,
                const BuiltinValue &Sign, llvm::function_ref<void()> IntegralAlready) {
  using B = DoubleBody;
  G.beginIf(Exp < B::i32(0));
  // The switch runs while the body is being generated, so just one direction's code is emitted;
  // the beginIf calls become branches in the emitted function.
  switch (D) {
  case Direction::Ceil:
    // -0.0 for the negatives, 1.0 for the positives but +0.0.
    G.beginIf(Sign != 0u);
    Bits = Bits.read() & B::u64(B::SignMask);
    G.beginElse();
    G.beginIf(Bits.read() != B::u64(0));
    Bits = B::u64(B::One);
    G.endIf();
    G.endIf();
    break;
  case Direction::Floor:
    G.beginIf(Sign == 0u);
    Bits = B::u64(0);
    G.beginElse();
    // -0.0 stays as it is; any other negative here becomes -1.0, so -0.25 (exponent -2) gives
    // -1.0.
    G.beginIf(Bits.read() != B::u64(B::SignMask));
    Bits = B::u64(B::One | B::SignMask);
    G.endIf();
    G.endIf();
    break;
  case Direction::Trunc:
    Bits = Bits.read() & B::u64(B::SignMask);
    break;
  }
  G.beginElse();
  G.beginIf(Exp < B::i32(52));
  {
    BuiltinVariable Below(G, "i", G.int64Type(), false);
    BuiltinValue ExpWide = Exp.castTo(G.int64Type(), true);
    // Mask of the fraction bits worth less than one. For 2.5 the exponent is 1, which leaves the
    // low 51 bits.
    Below = BuiltinValue(&G, false, G.getUInt64(B::FractionMask).getValue()) >> ExpWide;
    // The callback has to emit a return. Without it an integral value would still receive the unit
    // below, and ceil(2.0) would become 3.0.
    G.beginIf((Bits.read() & Below.read()) == B::u64(0));
    IntegralAlready();
    G.endIf();
    const bool AddsUnit = D != Direction::Trunc;
    if (AddsUnit) {
      G.beginIf(D == Direction::Ceil ? Sign == 0u : Sign != 0u);
      // A carry out of the fraction runs into the exponent field, which is the correct next value:
      // 1.5 is 0x3FF8000000000000, adding 2^52 gives 0x4008000000000000, and clearing the fraction
      // leaves 2.0.
      Bits = Bits.read() +
             (BuiltinValue(&G, false, G.getUInt64(0x0010000000000000ull).getValue()) >> ExpWide);
      G.endIf();
    }
    Bits = Bits.read() & ~Below.read();
  }
  G.endIf();
  G.endIf();
}

class DoubleRoundingBuiltin : public DoubleBody {
public:
  DoubleRoundingBuiltin(const BuiltinContext &C, Direction D) : DoubleBody(C, 1), D(D) {}
  void generate() override {
    BuiltinValue Src = arg(0, "src");
    BuiltinVariable Bits(*this, "bit64Src", int64Type(), false);
    BuiltinVariable Dest(*this, "bit64Dest", int64Type(), false);
    BuiltinVariable Sign(*this, "srcSign", int32Type(), false);
    BuiltinVariable Exp(*this, "int64IRValue", int32Type(), true);
    Bits = image(Src);
    // Zeros and subnormals have a zero exponent field and yield -1023, so the variable must
    // compare as signed. Infinities and NaNs yield 1024 and take the path for 52 and above.
    Exp = ((Bits.read() & u64(ExponentMask)) >> u64(52)) - u64(0x3FF);
    Sign = (Bits.read() & u64(SignMask)) >> u64(63);
    roundImage(*this, D, Bits, Exp.read(), Sign.read(), [&] { ret(Src); });
    Dest = Bits.read();
    ret(fromImage(Dest.read()));
  }

private:
  Direction D;
};

// Carries the direction in the type, so that the class can be built from the context alone.
template <Direction Dir> class DoubleDirectedBuiltin : public DoubleRoundingBuiltin {
public:
  explicit DoubleDirectedBuiltin(const BuiltinContext &C) : DoubleRoundingBuiltin(C, Dir) {}
};

// To the nearest integer, ties to even: the row's prefix selects
// llvm.roundeven too. llvm.round itself rounds ties away from zero.
class DoubleRoundBuiltin : public DoubleBody {
public:
  explicit DoubleRoundBuiltin(const BuiltinContext &C) : DoubleBody(C, 1) {}
  void generate() override {
    const bool TiesAway = !identifier().startswith("llvm.roundeven");
    BuiltinValue Src = arg(0, "src");
    BuiltinVariable Bits(*this, "bit64Src", int64Type(), false);
    BuiltinVariable Sign(*this, "srcSign", int32Type(), false);
    BuiltinVariable Exp(*this, "int64IRValue", int32Type(), true);
    BuiltinVariable Dest(*this, "dest", doubleType(), true);
    BuiltinVariable IntPos(*this, "int_pos", int32Type(), false);
    BuiltinVariable HalfPos(*this, "half_pos", int32Type(), false);
    BuiltinVariable HalfBit(*this, "half_bit", int64Type(), false);
    BuiltinVariable IntBit(*this, "int_bit", int64Type(), false);
    Bits = image(Src);
    Exp = ((Bits.read() & u64(ExponentMask)) >> u64(52)) - u64(0x3FF);
    Sign = (Bits.read() & u64(SignMask)) >> u64(63);
    // Must come before the bit positions are computed: beyond 52, 52 - Exp would go negative and
    // give no valid shift count.
    beginIf(Exp.read() >= i32(52));
    ret(Src);
    endIf();
    beginIf(Exp.read() >= i32(0));
    // Position of the bit worth one, from 52 down to 1, so the half bit just below it always
    // exists.
    IntPos = operatorMinusLiteral(52u, Exp.read());
    HalfPos = IntPos.read() - 1u;
    HalfBit = getUInt64(1) << HalfPos.read().castTo(int64Type(), false);
    IntBit = getUInt64(1) << IntPos.read().castTo(int64Type(), false);
    if (TiesAway) {
      Bits = Bits.read() + HalfBit.read();
    } else {
      // Adds the half when the integer part is odd or something lies below the half bit. 2.5 has
      // neither and is cut to 2.0; 3.5 is odd and carries to 4.0. At exponent 0 the units bit is
      // the lowest exponent bit, which is set in 0x3FF, so 1 correctly counts as odd.
      beginIf((Bits.read() & (IntBit.read() | (HalfBit.read() - u64(1)))) != u64(0));
      Bits = Bits.read() + HalfBit.read();
      endIf();
    }
    Bits = Bits.read() & ~(IntBit.read() - u64(1));
    beginElse();
    // The comparison is strict, so the bound one step under 0.5 lets 0.5 itself round to 1.0,
    // while the bound 0.5 sends that tie to zero.
    const uint64_t BelowHalf = TiesAway ? 0x3FDFFFFFFFFFFFFFull : 0x3FE0000000000000ull;
    beginIf(Exp.read() == i32(-1) && (Bits.read() & u64(MagnitudeMask)) > u64(BelowHalf));
    Bits = (Bits.read() & u64(SignMask)) | u64(One);
    beginElse();
    Bits = Bits.read() & u64(SignMask);
    endIf();
    endIf();
    Dest = fromImage(Bits.read());
    ret(Dest);
  }
};

// x - floor(x), as fma(floor(x), -1, x).
class DoubleFracBuiltin : public DoubleBody {
public:
  explicit DoubleFracBuiltin(const BuiltinContext &C) : DoubleBody(C, 1) {}
  void generate() override {
    BuiltinValue Src = arg(0, "src");
    BuiltinVariable Bits(*this, "bit64Src", int64Type(), false);
    BuiltinVariable Dest(*this, "bit64Dest", int64Type(), false);
    BuiltinVariable Result(*this, "dest", doubleType(), true);
    BuiltinVariable Sign(*this, "srcSign", int32Type(), false);
    BuiltinVariable Exp(*this, "srcRealExp", int32Type(), true);
    Bits = image(Src);
    Exp = ((Bits.read() & u64(ExponentMask)) >> u64(52)) - u64(0x3FF);
    Sign = (Bits.read() & u64(SignMask)) >> u64(63);
    BuiltinValue MinusOne = getDouble(-1.0);
    // An integral argument is its own floor, so the callback returns x - x directly.
    roundImage(*this, Direction::Floor, Bits, Exp.read(), Sign.read(),
               [&] { ret(fma(Src, MinusOne, Src)); });
    Dest = Bits.read();
    Result = fma(fromImage(Dest.read()), MinusOne, Src);
    ret(Result);
  }
};

} // namespace

void emulateDoubleCeil(const BuiltinContext &C) {
  runMathBody<DoubleDirectedBuiltin<Direction::Ceil>>(C, true);
}
void emulateDoubleFloor(const BuiltinContext &C) {
  runMathBody<DoubleDirectedBuiltin<Direction::Floor>>(C, true);
}
void emulateDoubleTrunc(const BuiltinContext &C) {
  runMathBody<DoubleDirectedBuiltin<Direction::Trunc>>(C, true);
}
void emulateDoubleRound(const BuiltinContext &C) { runMathBody<DoubleRoundBuiltin>(C, true); }
void emulateDoubleFrac(const BuiltinContext &C) { runMathBody<DoubleFracBuiltin>(C, true); }

} // namespace pxc
