//===- BuiltinLimbArithmetic.cpp - 128-bit shifts on 32-bit limbs ---------===//
//
// The target has no integers wider than 64 bits, so a 128-bit value is two
// unsigned 64-bit words, seen as four 32-bit limbs (limb 0 the lowest).
// A shift by k is a multiplication by 2^k inside a 64-bit product whose
// upper half carries into the next limb; each range of shift amounts is a
// block of its own, and exactly one of them runs.
//
//===----------------------------------------------------------------------===//

#include "builtins/core/BuiltinGenerator.h"

#include <array>

using namespace llvm;

namespace pxc {

namespace {

constexpr uint64_t LowWord = 0xFFFFFFFFull;

// The working set of both shifts: copies of the input, the four limbs and
// the product register.
struct Limbs {
  Limbs(BuiltinGenerator &G, const BuiltinValue &High, const BuiltinValue &Low)
      : G(G), XHigh(G, "xHigh", G.builder().getInt64Ty(), false),
        XLow(G, "xLow", G.builder().getInt64Ty(), false),
        ResultHigh(G, "resultHigh", G.builder().getInt64Ty(), false),
        ResultLow(G, "resultLow", G.builder().getInt64Ty(), false),
        Reg(G, "reg", G.builder().getInt64Ty(), false),
        Pow2n(G, "pow2n", G.builder().getInt32Ty(), false),
        X{{{G, "xZero", G.builder().getInt32Ty(), false},
           {G, "xOne", G.builder().getInt32Ty(), false},
           {G, "xTwo", G.builder().getInt32Ty(), false},
           {G, "xThree", G.builder().getInt32Ty(), false}}} {
    XHigh = High;
    XLow = Low;
    Reg = BuiltinOperand::fromUInt64(0);
    loadLimbs();
  }

  void loadLimbs() {
    X[0] = XLow.read() & BuiltinOperand::fromUInt64(LowWord);
    X[1] = XLow.read() >> BuiltinOperand::fromUInt64(32);
    X[2] = XHigh.read() & BuiltinOperand::fromUInt64(LowWord);
    X[3] = XHigh.read() >> BuiltinOperand::fromUInt64(32);
  }

  // reg = limb * pow2n + carry of the previous product (none for the first).
  BuiltinValue step(unsigned Limb, bool First) {
    BuiltinOperand Carry = First ? BuiltinOperand::fromUInt64(0)
                                 : BuiltinOperand(Reg.read() >> BuiltinOperand::fromUInt64(32));
    Reg = G.mulAdd64(X[Limb].read(), Pow2n.read(), Carry);
    return Reg.read() & BuiltinOperand::fromUInt64(LowWord);
  }

  // 1 when V is nonzero, else 0, as a 32-bit limb.
  BuiltinValue stickyOf(const BuiltinValue &V) {
    BuiltinValue Zero = BuiltinOperand::fromUInt64(0).toValueLike(V);
    BuiltinValue Sticky = G.select(V != Zero, BuiltinOperand::fromUInt64(1).toValueLike(V), Zero);
    return Sticky.castTo(G.builder().getInt32Ty(), false);
  }

  BuiltinValue wide(unsigned Limb) {
    return X[Limb].read().castTo(G.builder().getInt64Ty(), false);
  }
  void assembleLow() { ResultLow = (wide(1) << BuiltinOperand::fromUInt64(32)) | wide(0); }
  void assembleAll() {
    ResultHigh = (wide(3) << BuiltinOperand::fromUInt64(32)) | wide(2);
    assembleLow();
  }

  BuiltinGenerator &G;
  BuiltinVariable XHigh, XLow, ResultHigh, ResultLow, Reg, Pow2n;
  std::array<BuiltinVariable, 4> X;
};

// Lo <= N <= Hi, for a signed 32-bit N.
BuiltinBool inRange(const BuiltinValue &N, int32_t Lo, int32_t Hi) {
  return N >= BuiltinOperand::fromInt(Lo) && N <= BuiltinOperand::fromInt(Hi);
}

} // namespace

BuiltinValue BuiltinGenerator::mulAdd64(const BuiltinOperand &A, const BuiltinOperand &Bo,
                                        const BuiltinOperand &C) {
  Type *I64 = B.getInt64Ty();
  BuiltinVariable TmpA(*this, "tmpA64", I64, false), TmpB(*this, "tmpB64", I64, false);
  // Limbs are unsigned whatever their handles say.
  auto Unsigned = [&](const BuiltinOperand &X) {
    return X.isLiteral() ? X : BuiltinOperand(BuiltinValue(this, false, X.getWrapped()));
  };
  TmpA = Unsigned(A);
  TmpB = Unsigned(Bo);
  return TmpA.read() * TmpB.read() + Unsigned(C);
}

void BuiltinGenerator::shiftRight128Sticky(const BuiltinValue &High, const BuiltinValue &Low,
                                           const BuiltinValue &N0, BuiltinVariable &OutHigh,
                                           BuiltinVariable &OutLow) {
  BuiltinValue N(this, true, N0.getValue());
  Limbs L(*this, High, Low);
  auto &X = L.X;
  L.ResultHigh = L.XHigh.read();
  L.ResultLow = L.XLow.read();

  beginIf(inRange(N, 1, 32));
  L.Pow2n = BuiltinValue(this, false, getUInt32(1).getValue()) << operatorMinusLiteral(32u, N);
  X[0] = L.stickyOf(L.step(0, true));
  BuiltinValue Kept = L.step(1, false);
  X[0] = X[0].read() | Kept;
  X[1] = L.step(2, false);
  X[2] = L.step(3, false);
  X[3] = L.Reg.read() >> BuiltinOperand::fromUInt64(32);
  L.assembleAll();
  endIf();

  beginIf(inRange(N, 33, 64));
  L.Pow2n = BuiltinValue(this, false, getUInt32(1).getValue()) << operatorMinusLiteral(64u, N);
  beginIf(X[0].read() > 0u);
  X[1] |= 1u;
  endIf();
  X[0] = L.stickyOf(L.step(1, true));
  Kept = L.step(2, false);
  X[0] = X[0].read() | Kept;
  X[1] = L.step(3, false);
  X[2] = L.Reg.read() >> BuiltinOperand::fromUInt64(32);
  X[3] = 0u;
  L.assembleAll();
  endIf();

  beginIf(inRange(N, 65, 96));
  L.Pow2n = BuiltinValue(this, false, getUInt32(1).getValue()) << operatorMinusLiteral(96u, N);
  beginIf(L.XLow.read() > BuiltinOperand::fromUInt64(0));
  X[2] |= 1u;
  endIf();
  X[0] = L.stickyOf(L.step(2, true));
  Kept = L.step(3, false);
  X[0] = X[0].read() | Kept;
  X[1] = L.Reg.read() >> BuiltinOperand::fromUInt64(32);
  L.ResultHigh = BuiltinOperand::fromUInt64(0);
  L.assembleLow();
  endIf();

  beginIf(inRange(N, 97, 128));
  L.Pow2n = BuiltinValue(this, false, getUInt32(1).getValue()) << operatorMinusLiteral(128u, N);
  beginIf(L.XLow.read() > BuiltinOperand::fromUInt64(0) || X[2].read() > 0u);
  X[3] |= 1u;
  endIf();
  X[0] = L.stickyOf(L.step(3, true));
  X[0] = X[0].read() | (L.Reg.read() >> BuiltinOperand::fromUInt64(32));
  X[1] = 0u;
  L.ResultHigh = BuiltinOperand::fromUInt64(0);
  L.assembleLow();
  endIf();

  beginIf(N > BuiltinOperand::fromInt(128));
  X[0] = L.stickyOf(L.XLow.read() | L.XHigh.read());
  X[1] = 0u;
  L.ResultHigh = BuiltinOperand::fromUInt64(0);
  L.assembleLow();
  endIf();

  OutHigh = L.ResultHigh.read();
  OutLow = L.ResultLow.read();
}

void BuiltinGenerator::shiftLeft128(const BuiltinValue &High, const BuiltinValue &Low,
                                    const BuiltinValue &N0, BuiltinVariable &OutHigh,
                                    BuiltinVariable &OutLow) {
  BuiltinValue N(this, true, N0.getValue());
  Limbs L(*this, High, Low);
  auto &X = L.X;
  L.ResultHigh = BuiltinOperand::fromUInt64(0);
  L.ResultLow = BuiltinOperand::fromUInt64(0);
  BuiltinValue One(this, false, getUInt32(1).getValue());

  // Limbs From..3 times pow2n, the carry out of limb 3 dropped.
  auto Chain = [&](unsigned From) {
    for (unsigned I = From; I < 4; ++I)
      X[I] = L.step(I, I == From);
    L.assembleAll();
  };

  beginIf(inRange(N, 0, 31));
  L.Pow2n = One << N;
  Chain(0);
  endIf();

  beginIf(inRange(N, 32, 63));
  L.Pow2n = One << (N - BuiltinOperand::fromInt(32));
  X[3] = X[2].read();
  X[2] = X[1].read();
  X[1] = X[0].read();
  X[0] = 0u;
  Chain(1);
  endIf();

  beginIf(inRange(N, 64, 95));
  L.Pow2n = One << (N - BuiltinOperand::fromInt(64));
  X[3] = X[1].read();
  X[2] = X[0].read();
  X[1] = 0u;
  X[0] = 0u;
  Chain(2);
  endIf();

  beginIf(inRange(N, 96, 127));
  X[3] = X[0].read() << (N - BuiltinOperand::fromInt(96));
  L.ResultHigh = L.wide(3) << BuiltinOperand::fromUInt64(32);
  endIf();

  OutHigh = L.ResultHigh.read();
  OutLow = L.ResultLow.read();
}

} // namespace pxc
