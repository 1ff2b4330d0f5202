//===- DoubleRemainder.cpp - fmod, remainder and remquo on 64-bit images --===//
//
// The significands (53 bits, subnormals normalised with an exponent below 1)
// are divided bit by bit as integers, so the remainder is exact; the
// quotient's low bits come with it. The double-precision emulation reuses
// this core for its own fmod.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathBuiltins.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr uint64_t Fraction = 0x000FFFFFFFFFFFFFull;
constexpr uint64_t ImplicitOne = 1ull << 52;

// The leading zeros of a nonzero image, signed 64-bit.
BuiltinValue leadingZeros(BuiltinGenerator &G, const BuiltinValue &V) {
  BuiltinValue Z =
      G.callIntrinsic(Intrinsic::ctlz, {V, BuiltinValue(&G, false, G.builder().getTrue())});
  return BuiltinValue(&G, true, Z.getValue());
}

// Splits the magnitude image Bits into the significand Man (leading one at
// bit 52) and the biased exponent Exp (below 1 for a subnormal).
void normalise(BuiltinGenerator &G, const BuiltinValue &Bits, BuiltinVariable &Man,
               BuiltinVariable &Exp) {
  Exp = BuiltinValue(&G, true, (Bits >> BuiltinOperand::fromUInt64(52)).getValue());
  Man = Bits & BuiltinOperand::fromUInt64(Fraction);
  G.beginIf(Exp.read() == BuiltinOperand::fromUInt64(0));
  BuiltinValue S = leadingZeros(G, Man.read()) - BuiltinOperand::fromInt64(11);
  Man <<= S;
  Exp = operatorMinusLiteral(BuiltinOperand::fromInt64(1), S);
  G.beginElse();
  Man |= BuiltinOperand::fromUInt64(ImplicitOne);
  G.endIf();
}

} // namespace

void emitDoubleRemainder(BuiltinGenerator &G, const BuiltinValue &X0, const BuiltinValue &Y0,
                         DoubleRemainderKind Kind, const BuiltinValue *Quotient) {
  const bool Rounds = Kind != DoubleRemainderKind::Fmod;
  BuiltinValue X(&G, true, X0.getValue()), Y(&G, true, Y0.getValue());
  Type *I64 = G.builder().getInt64Ty(), *I32 = G.builder().getInt32Ty();
  auto StoreQuotient = [&](const BuiltinOperand &V) {
    if (Kind == DoubleRemainderKind::Remquo && Quotient)
      G.store(*Quotient, V);
  };
  BuiltinValue SignMask = G.getUInt64(0x8000000000000000ull);
  BuiltinValue XI = X.asInt(false), YI = Y.asInt(false);
  BuiltinValue SX = XI & SignMask;
  BuiltinValue XM = XI & ~SignMask, YM = YI & ~SignMask;
  BuiltinValue Infinity = G.getUInt64(0x7FF0000000000000ull);
  BuiltinValue NaN = BuiltinOperand::fromUInt64(0x7FF8000000000000ull).toValueLike(X);

  G.beginIf(XM >= Infinity || YM > Infinity || YM == BuiltinOperand::fromUInt64(0));
  StoreQuotient(0u);
  G.ret(NaN);
  G.endIf();
  // An infinite divisor, a zero numerator or (fmod) a smaller one: x.
  BuiltinBool KeepX = YM == Infinity || XM == BuiltinOperand::fromUInt64(0);
  if (!Rounds)
    KeepX = KeepX || XM < YM;
  G.beginIf(KeepX);
  StoreQuotient(0u);
  G.ret(X);
  G.endIf();

  BuiltinVariable ManX(G, "manX", I64, false), ManY(G, "manY", I64, false);
  BuiltinVariable ExpX(G, "expX", I64, true), ExpY(G, "expY", I64, true);
  BuiltinVariable Scale(G, "scale", I64, true), Quo(G, "quo", I32, false);
  normalise(G, XM, ManX, ExpX);
  normalise(G, YM, ManY, ExpY);
  if (Rounds) {
    // |x| < |y| / 2: the nearest quotient is 0.
    G.beginIf(ExpX.read() < ExpY.read() - BuiltinOperand::fromInt64(1));
    StoreQuotient(0u);
    G.ret(X);
    G.endIf();
  }
  Quo = 0u;
  G.beginIf(ExpX.read() >= ExpY.read());
  {
    BuiltinVariable N(G, "n", I64, true);
    N = ExpX.read() - ExpY.read();
    G.beginWhile([&] { return N.read() > BuiltinOperand::fromInt64(0); }, "WhileExpDiff");
    Quo <<= 1u;
    G.beginIf(ManX.read() >= ManY.read());
    ManX = ManX.read() - ManY.read();
    Quo |= 1u;
    G.endIf();
    ManX <<= BuiltinOperand::fromUInt64(1);
    N = N.read() - BuiltinOperand::fromInt64(1);
    G.endLoop();
    Quo <<= 1u;
    G.beginIf(ManX.read() >= ManY.read());
    ManX = ManX.read() - ManY.read();
    Quo |= 1u;
    G.endIf();
    Scale = ExpY.read();
  }
  G.beginElse();
  // One binade below y (rounding kinds only): compare at x's scale.
  ManY <<= BuiltinOperand::fromUInt64(1);
  Scale = ExpX.read();
  G.endIf();

  BuiltinVariable Negative(G, "negative", I64, false);
  Negative = BuiltinOperand::fromUInt64(0);
  if (Rounds) {
    BuiltinValue Twice = ManX.read() << BuiltinOperand::fromUInt64(1);
    G.beginIf(Twice > ManY.read() ||
              (Twice == ManY.read() && (Quo.read() & BuiltinOperand(1u)) != 0u));
    ManX = ManY.read() - ManX.read();
    Negative = SignMask;
    Quo += 1u;
    G.endIf();
  }
  if (Kind == DoubleRemainderKind::Remquo) {
    Quo &= BuiltinOperand(0x7Fu);
    BuiltinValue Q = Quo.read();
    StoreQuotient(G.select(((XI ^ YI) & SignMask) != BuiltinOperand::fromUInt64(0), Q.negate(), Q));
  }
  BuiltinValue Sign = SX ^ Negative.read();
  G.beginIf(ManX.read() == BuiltinOperand::fromUInt64(0));
  G.ret(Sign.asFloat());
  G.endIf();
  BuiltinValue S = leadingZeros(G, ManX.read()) - BuiltinOperand::fromInt64(11);
  ManX <<= S;
  BuiltinValue E = Scale.read() - S;
  // The remainder is a multiple of the smaller operand's last place, so a
  // subnormal result loses no bits here.
  BuiltinValue Normal =
      (ManX.read() & BuiltinOperand::fromUInt64(Fraction)) | (E << BuiltinOperand::fromUInt64(52));
  BuiltinValue Shift = operatorMinusLiteral(BuiltinOperand::fromInt64(1), E);
  BuiltinValue SafeShift =
      G.select(Shift > BuiltinOperand::fromInt64(63), BuiltinOperand::fromInt64(63), Shift);
  BuiltinValue Subnormal = ManX.read() >> SafeShift;
  BuiltinValue Bits = G.select(E >= BuiltinOperand::fromInt64(1), Normal, Subnormal);
  G.ret((Bits | Sign).asFloat());
}

} // namespace pxc
