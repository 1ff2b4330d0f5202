//===- PXConversionSequences.cpp - Saturating and 64-bit conversions ------===//
//
// The instruction set has no saturating 64-bit add or subtract and no
// conversion between a float and a 64-bit integer or from a 64-bit integer
// to a narrower one; these sequences build them from 32-bit and pair
// instructions. A 64-bit integer is two words of one operand, low first.
// Rounding codes: 0 toward zero, 1 to nearest even, 2 down, 3 up.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXArithmeticTranslator.h"

#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXTranslationOpcodes.h"
#include "target/Analysis/SamplerImageTypes.h"

#include "llvm/IR/Type.h"

using namespace llvm;

namespace pxc {

namespace {

// CSMagnitude64 takes a signed pair and gives its absolute value as a pair, and CSHighestBit64
// gives the position of the top set bit, counted from bit 0. The 64-bit to float conversion relies
// on both.
constexpr uint32_t CSRoundDown = 18, CSRoundUp = 22, CSMagnitude64 = 298, CSHighestBit64 = 299;
constexpr uint32_t CSAddToPair = 1, CSLess64 = 304, CSGreaterEqual64 = 305, CSNot = 74;
// This is a modifier, not an opcode: it goes into an instruction's destination modifiers and makes
// the result stop at the limits of its type.
constexpr uint32_t CSSaturate = 3;

} // namespace

// Up to 32 bits one instruction with the saturating modifier is enough, and IsSigned is not
// consulted, so the operands must already have the right signedness. Wider values are computed
// with wrap-around into Q, tested for overflow, and then replaced by the limit where the test
// holds.
void PXArithmeticTranslator::emitSaturatingAddSub(const PXOperand *D, const PXOperand *A,
                                                  const PXOperand *B, bool IsAdd, bool IsSigned,
                                                  unsigned Bits) {
  PXInstList &L = insts;
  if (Bits <= 32) {
    PXInst *I = L.appendPlain(IsAdd ? PXOp_Add : PXOp_Subtract, {A, B});
    I->destination = D;
    I->destinationModifiers = CSSaturate;
    return;
  }
  // H is the number of words in one element and N the number of elements. Three 64-bit elements
  // have six words, so H = 2 and N = 3. Each element is handled by a recursive call on a view of
  // its own two words, where N is 1.
  const uint32_t H = (Bits + 31) / 32;
  const uint32_t N = D->componentCount / H;
  if (N > 1) {
    for (uint32_t I = 0; I < N; ++I)
      emitSaturatingAddSub(factory.viewWithCount(factory.componentOrSelf(D, I * H), H, 0),
                           factory.viewWithCount(factory.componentOrSelf(A, I * H), H, 0),
                           factory.viewWithCount(factory.componentOrSelf(B, I * H), H, 0), IsAdd,
                           IsSigned, Bits);
    return;
  }
  auto c = [&](const PXOperand *X, uint32_t I) { return factory.componentOrSelf(X, I); };
  auto u = [&](const PXOperand *X) { return factory.withDataType(X, PXDT_UInt32); };
  const uint32_t Count = D->componentCount;
  // The wrapped result is kept apart from D because the overflow tests below still read A and B,
  // and D may name the same storage as one of them.
  const PXOperand *Q = factory.newTempOperand(PXDT_UInt32, Count);
  if (Bits == 64) {
    PXInst *I =
        L.appendPlain(IsAdd ? PXOp_Add64 : PXOp_Subtract64, {c(A, 0), c(A, 1), c(B, 0), c(B, 1)});
    I->destination = c(Q, 0);
    I->secondDestination = c(Q, 1);
  } else {
    L.appendPlain(IsAdd ? PXOp_Add : PXOp_Subtract, {A, B})->destination = Q;
  }

  // An unsigned sum overflowed exactly when it is less than A: 2^64 - 1 plus 2 wraps to 1. An
  // unsigned difference went below zero exactly when A is less than B, which is tested on the
  // inputs, not on Q.
  if (!IsSigned) {
    const PXOperand *R = factory.newTempOperand(PXDT_UInt32, 1);
    if (IsAdd) {
      if (Bits == 64)
        L.appendPlain(CSLess64, {c(Q, 0), c(Q, 1), u(c(A, 0)), u(c(A, 1))})->destination = R;
      else
        L.appendPlain(PXOp_CompareLT, {Q, u(A)})->destination = R;
    } else {
      if (Bits == 64)
        L.appendPlain(CSLess64, {u(c(A, 0)), u(c(A, 1)), u(c(B, 0)), u(c(B, 1))})->destination = R;
      else
        L.appendPlain(PXOp_CompareLT, {u(A), u(B)})->destination = R;
    }
    // Both words of an unsigned limit are equal, all ones for an add and zero for a subtract, so
    // one immediate serves each word.
    const PXOperand *Bound = factory.getRegisterOperand(IsAdd ? 0xFFFFFFFFu : 0, PXDT_UInt32);
    for (uint32_t I = 0; I < Count; ++I)
      L.appendPlain(PXOp_Select, {R, Bound, c(Q, I)})->destination = c(D, I);
    return;
  }

  // The sign of a multi-word integer is in its last word, so the overflow test needs the top words
  // alone.
  const PXOperand *a = c(A, Count - 1), *b = c(B, Count - 1), *q = c(Q, Count - 1);
  const PXOperand *X1 = factory.newTempOperand(PXDT_Int32, 1),
                  *X2 = factory.newTempOperand(PXDT_Int32, 1);
  const PXOperand *X3 = factory.newTempOperand(PXDT_Int32, 1),
                  *F = factory.newTempOperand(PXDT_Int32, 1);
  const PXOperand *G = factory.newTempOperand(PXDT_Int32, 1);
  const PXOperand *Zero = factory.getRegisterOperand(0, PXDT_Int32);
  // An add overflows when the result's sign differs from that of both inputs; a subtract, when the
  // inputs' signs differ and the result's sign is not A's. X3 has its top bit set exactly in those
  // cases. For 2^63 - 1 plus 1 the result is negative while both inputs are positive, so both XORs
  // are negative.
  if (IsAdd) {
    L.appendPlain(PXOp_Xor, {a, q})->destination = X1;
    L.appendPlain(PXOp_Xor, {b, q})->destination = X2;
  } else {
    L.appendPlain(PXOp_Xor, {a, b})->destination = X1;
    L.appendPlain(PXOp_Xor, {a, q})->destination = X2;
  }
  L.appendPlain(PXOp_And, {X1, X2})->destination = X3;
  L.appendPlain(PXOp_CompareLT, {X3, Zero})->destination = F;
  // Picks the side of the overflow. An add overflows toward the sign of A. A subtract goes the
  // opposite way from the sign of B, since subtracting a negative value can only overflow upward;
  // the select below therefore swaps Min and Max.
  L.appendPlain(PXOp_CompareLT, {factory.withDataType(IsAdd ? a : b, PXDT_Int32), Zero})
      ->destination = G;
  const PXOperand *Lim = factory.newTempOperand(PXDT_Int32, Count);
  // Only the last word carries the sign bit of a limit. The 64-bit minimum is the words 0 and
  // 0x80000000, and the maximum is 0xFFFFFFFF and 0x7FFFFFFF.
  for (uint32_t I = 0; I < Count; ++I) {
    const bool Last = I + 1 == Count;
    const PXOperand *Min = factory.getRegisterOperand(Last ? 0x80000000u : 0, PXDT_Int32);
    const PXOperand *Max = factory.getRegisterOperand(Last ? 0x7FFFFFFFu : 0xFFFFFFFFu, PXDT_Int32);
    L.appendPlain(PXOp_Select, {G, IsAdd ? Min : Max, IsAdd ? Max : Min})->destination = c(Lim, I);
  }
  for (uint32_t I = 0; I < Count; ++I)
    L.appendPlain(PXOp_Select, {F, c(Lim, I), c(Q, I)})->destination = c(D, I);
}

// Writes M shifted left by SH to the pair P and negates it when Sign is nonzero. M is an unsigned
// magnitude, and Z supplies the zero high words of both the value and the shift count.
void PXArithmeticTranslator::emitSignedShift64(const PXOperand *M, const PXOperand *SH,
                                               const PXOperand *Sign, const PXOperand *P) {
  PXInstList &L = insts;
  const PXOperand *Z = factory.newTempOperand(PXDT_UInt32, 1);
  L.appendMove(factory.getRegisterOperand(0, PXDT_UInt32))->destination = Z;
  const PXOperand *P0 = factory.componentOrSelf(P, 0), *P1 = factory.componentOrSelf(P, 1);
  PXInst *I = L.appendPlain(PXOp_ShiftLeft64, {M, Z, SH, Z});
  I->destination = P0;
  I->secondDestination = P1;
  L.appendPlain(PXOp_If, {Sign});
  // Subtracting from zero negates the whole pair with the borrow carried between its words. A
  // magnitude of 2^31 becomes the words 0x80000000 and 0xFFFFFFFF.
  I = L.appendPlain(PXOp_Subtract64, {Z, Z, P0, P1});
  I->destination = P0;
  I->secondDestination = P1;
  L.appendPlain(PXOp_Else, {});
  L.appendMove(P0)->destination = P0;
  L.appendMove(P1)->destination = P1;
  L.appendPlain(PXOp_EndIf, {});
}

// The emitted code first converts to 32 bits with saturation. If the outcome is not at a limit it
// is exact and only has to be widened; otherwise the value is rebuilt from the float's mantissa
// and exponent. P is written in both arms of the outer If.
void PXArithmeticTranslator::convertFloatTo64(const PXOperand *X, const PXOperand *P, bool IsSigned,
                                              bool Saturate, unsigned Rounding) {
  PXInstList &L = insts;
  auto imm = [&](uint32_t V) { return factory.getRegisterOperand(V, PXDT_UInt32); };
  const uint32_t T = IsSigned ? PXDT_Int32 : PXDT_UInt32;
  const PXOperand *P0 = factory.componentOrSelf(P, 0), *P1 = factory.componentOrSelf(P, 1);

  // The value as a saturated 32-bit integer first.
  const PXOperand *Small = factory.newTempOperand(T, 1);
  // Rounding up or down is done on the float itself, and the conversion then truncates. This
  // overwrites X, and the field extraction further down reads the rounded value, so the caller
  // must pass an X it no longer needs.
  if (Rounding == 3 || Rounding == 2) {
    L.appendPlain(Rounding == 3 ? CSRoundUp : CSRoundDown, {X})->destination = X;
    Rounding = 0;
  }
  writer.emitMoveWithModifiers(X, Rounding, CSSaturate)->destination = Small;
  const PXOperand *Min = factory.newTempOperand(T, 1), *Max = factory.newTempOperand(T, 1);
  L.appendMove(imm(IsSigned ? 0x80000000u : 0))->destination = Min;
  L.appendMove(imm(IsSigned ? 0x7FFFFFFFu : 0xFFFFFFFFu))->destination = Max;
  const PXOperand *Z = factory.newTempOperand(PXDT_UInt32, 1);
  L.appendMove(imm(0))->destination = Z;

  // Whether it hit a bound, so that it may not fit 32 bits.
  const PXOperand *Hit = factory.newTempOperand(PXDT_UInt32, 1);
  // A value that equals a limit exactly also counts as a hit. That is harmless, because the long
  // path gives the right answer for it too: -2^31 has mantissa 0x800000 and shift 8, which is 2^31
  // before the negation.
  if (IsSigned) {
    const PXOperand *Hit1 = factory.newTempOperand(PXDT_UInt32, 1);
    const PXOperand *Hit2 = factory.newTempOperand(PXDT_UInt32, 1);
    L.appendPlain(PXOp_CompareEQ, {Max, Small})->destination = Hit1;
    L.appendPlain(PXOp_CompareEQ, {Min, Small})->destination = Hit2;
    L.appendPlain(PXOp_Or, {Hit1, Hit2})->destination = Hit;
  } else {
    // The lower limit is not tested for unsigned results. A negative input saturates to 0, and the
    // short path widens that 0.
    L.appendPlain(PXOp_CompareEQ, {Max, Small})->destination = Hit;
  }
  L.appendPlain(PXOp_If, {Hit});

  // The float's fields: mantissa with its leading one, the left shift that
  // places it, and the sign.
  const PXOperand *E = factory.newTempOperand(PXDT_UInt32, 1),
                  *SH = factory.newTempOperand(PXDT_UInt32, 1);
  const PXOperand *M = factory.newTempOperand(PXDT_UInt32, 1);
  const PXOperand *XBits = factory.withDataType(X, PXDT_UInt32);
  // The value is M * 2^(field - 150), where 150 is the bias 127 plus the 23 mantissa bits. For
  // 2^40 the field is 167, so the shift is 17 and 2^23 * 2^17 = 2^40. Values that reach this arm
  // are at least 2^31 in size, so the shift is at least 8 and no fraction bits are left to round.
  // E ends up holding the sign bit.
  L.appendPlain(PXOp_And, {XBits, imm(0x7FFFFF)})->destination = M;
  L.appendPlain(PXOp_Or, {M, imm(0x800000)})->destination = M;
  L.appendPlain(PXOp_And, {XBits, imm(0x7F800000)})->destination = SH;
  L.appendPlain(PXOp_ShiftRight, {SH, imm(23)})->destination = SH;
  L.appendPlain(PXOp_Subtract, {SH, imm(150)})->destination = SH;
  L.appendPlain(PXOp_ShiftRight, {XBits, imm(31)})->destination = E;

  auto shiftInto = [&]() {
    PXInst *I = L.appendPlain(PXOp_ShiftLeft64, {M, Z, SH, Z});
    I->destination = P0;
    I->secondDestination = P1;
  };
  if (!IsSigned) {
    if (Saturate) {
      L.appendPlain(PXOp_If, {E});
      L.appendMove(Z)->destination = P0;
      L.appendMove(Z)->destination = P1;
      L.appendPlain(PXOp_Else, {});
      const PXOperand *V = factory.newTempOperand(PXDT_UInt32, 1);
      // M is at least 2^23, so a shift of 41 means at least 2^64. Infinity has field 255 and shift
      // 105, and so is caught here as well.
      L.appendPlain(PXOp_CompareGE, {SH, imm(41)})->destination = V;
      L.appendPlain(PXOp_If, {V});
      L.appendMove(imm(0xFFFFFFFFu))->destination = P0;
      L.appendMove(imm(0xFFFFFFFFu))->destination = P1;
      L.appendPlain(PXOp_Else, {});
      shiftInto();
      L.appendPlain(PXOp_EndIf, {});
      L.appendPlain(PXOp_EndIf, {});
    } else {
      shiftInto();
    }
  } else if (Saturate) {
    const PXOperand *V = factory.newTempOperand(PXDT_UInt32, 1);
    // A shift of 40 means a magnitude of at least 2^63, and the sign then chooses the limit. The
    // value -2^63 also lands here and gets the minimum, which is its exact result.
    L.appendPlain(PXOp_CompareGE, {SH, imm(40)})->destination = V;
    L.appendPlain(PXOp_If, {V});
    L.appendPlain(PXOp_If, {E});
    L.appendMove(imm(0))->destination = P0;
    L.appendMove(imm(0x80000000u))->destination = P1;
    L.appendPlain(PXOp_Else, {});
    L.appendMove(imm(0xFFFFFFFFu))->destination = P0;
    L.appendMove(imm(0x7FFFFFFFu))->destination = P1;
    L.appendPlain(PXOp_EndIf, {});
    L.appendPlain(PXOp_Else, {});
    emitSignedShift64(M, SH, E, P);
    L.appendPlain(PXOp_EndIf, {});
  } else {
    emitSignedShift64(M, SH, E, P);
  }

  // The value fitted 32 bits.
  L.appendPlain(PXOp_Else, {});
  // Small is a signed word, and adding it to a zero pair extends its sign: -5 becomes the words
  // 0xFFFFFFFB and 0xFFFFFFFF. An unsigned value just needs a zero high word.
  if (IsSigned) {
    PXInst *I = L.appendPlain(CSAddToPair, {imm(0), imm(0), Small});
    I->destination = P0;
    I->secondDestination = P1;
  } else {
    L.appendMove(Small)->destination = P0;
    L.appendMove(imm(0))->destination = P1;
  }
  L.appendPlain(PXOp_EndIf, {});
}

void PXArithmeticTranslator::convertFloatTo64(const PXOperand *Source, const PXOperand *Destination,
                                              bool IsSigned) {
  // fptosi and fptoui truncate; out-of-range values are undefined in IR.
  convertFloatTo64(Source, Destination, IsSigned, false, 0);
}

// The form for plain IR casts: nothing saturates, a floating result is rounded to nearest even,
// and an integer result keeps the low bits.
PXInst *PXArithmeticTranslator::convert64ToScalar(const PXOperand *Source, Type *T, bool IsSigned) {
  Type *Scalar = T->getScalarType();
  return convert64ToScalar(Source, T, IsSigned, IsSigned, false,
                           Scalar->isFloatingPointTy() ? 1 : 0, false);
}

// Every path returns its final instruction with no destination set, and the caller must supply
// one. The integer path that saturates also writes the clamped value back into P, so P must be a
// copy that may be changed.
PXInst *PXArithmeticTranslator::convert64ToScalar(const PXOperand *P, Type *T, bool SourceSigned,
                                                  bool DestSigned, bool Saturate, unsigned Rounding,
                                                  bool ForceFloat) {
  PXInstList &L = insts;
  auto imm = [&](uint32_t V) { return factory.getRegisterOperand(V, PXDT_UInt32); };
  Type *Scalar = T->getScalarType();
  const PXOperand *P0 = factory.componentOrSelf(P, 0), *P1 = factory.componentOrSelf(P, 1);

  if (!Scalar->isFloatingPointTy()) {
    const unsigned W = Scalar->getIntegerBitWidth();
    // The width test keeps the shift below 32, since shifting a 32-bit value by 32 is undefined in
    // C++. Without saturation only the mask is applied: 0x1234 becomes 0x34 for an 8-bit result.
    const uint32_t Ones = W >= 32 ? 0xFFFFFFFFu : (1u << W) - 1;
    if (!Saturate)
      return L.appendPlain(PXOp_And, {P0, imm(Ones)});
    const uint32_t I = getPXDataType(Scalar, DestSigned);
    const PXOperand *Low, *High = factory.newTempOperand(I, 2);
    // The limits are built as 64-bit pairs so that they can be compared with the source before it
    // is narrowed. For a signed 8-bit result Low is 0xFFFFFF80 and 0xFFFFFFFF, that is -128, and
    // High is 127 and 0.
    if (DestSigned) {
      Low = factory.newTempOperand(PXDT_Int32, 2);
      L.appendMove(imm(uint32_t(-(int64_t(1) << (W - 1)))))->destination =
          factory.getComponentOperand(Low, 0);
      L.appendMove(imm(0xFFFFFFFFu))->destination = factory.getComponentOperand(Low, 1);
      L.appendMove(imm(uint32_t((uint64_t(1) << (W - 1)) - 1)))->destination =
          factory.getComponentOperand(High, 0);
    } else {
      Low = factory.newTempOperand(PXDT_UInt32, 2);
      L.appendMove(imm(0))->destination = factory.getComponentOperand(Low, 0);
      L.appendMove(imm(0))->destination = factory.getComponentOperand(Low, 1);
      L.appendMove(imm(Ones))->destination = factory.getComponentOperand(High, 0);
    }
    L.appendMove(imm(0))->destination = factory.getComponentOperand(High, 1);
    const PXOperand *F = factory.newTempOperand(SourceSigned ? PXDT_Int32 : PXDT_UInt32, 1);
    auto clampTo = [&](uint32_t Compare, const PXOperand *Bound) {
      L.appendPlain(Compare, {P0, P1, factory.getComponentOperand(Bound, 0),
                              factory.getComponentOperand(Bound, 1)})
          ->destination = F;
      L.appendPlain(PXOp_If, {F});
      L.appendMove(factory.getComponentOperand(Bound, 0))->destination = P0;
      L.appendMove(factory.getComponentOperand(Bound, 1))->destination = P1;
      L.appendPlain(PXOp_EndIf, {});
    };
    // The pair compares take their signedness from their high words.
    const PXOperand *Pair1 = factory.withDataType(P1, SourceSigned ? PXDT_Int32 : PXDT_UInt32);
    // The lambda captures P1 by reference, so this assignment makes its compares use the typed
    // word. It has to come before the first clamp.
    P1 = Pair1;
    // For an unsigned 8-bit result, 300 is replaced by 255 and -5 by 0. The lower clamp is left
    // out for an unsigned source, which cannot be below a limit that is zero or negative.
    clampTo(CSGreaterEqual64, High);
    if (SourceSigned)
      clampTo(CSLess64, Low);
    return L.appendMove(P0);
  }

  const bool HalfResult = Scalar->isHalfTy() && !ForceFloat;
  const PXOperand *Y = factory.newTempOperand(PXDT_UInt32, 1),
                  *N = factory.newTempOperand(PXDT_UInt32, 1);
  // Zero has no leading one to normalise around, so it is handled by the else arm at the end,
  // which gives the bits of +0.
  L.appendPlain(PXOp_Or, {P0, P1})->destination = Y;
  L.appendPlain(PXOp_If, {Y});

  const PXOperand *Sg = factory.newTempOperand(PXDT_UInt32, 1),
                  *O = factory.newTempOperand(PXDT_UInt32, 2);
  const PXOperand *O0 = factory.getComponentOperand(O, 0), *O1 = factory.getComponentOperand(O, 1);
  // The sign is taken off first, as the steps below work on an unsigned magnitude. Sg holds it
  // already in the place it has in the result: bit 31 for a float, or bit 15 for a half.
  if (SourceSigned) {
    PXInst *I = L.appendPlain(CSMagnitude64, {P0, factory.withDataType(P1, PXDT_Int32)});
    I->destination = O0;
    I->secondDestination = O1;
    if (HalfResult) {
      L.appendPlain(PXOp_ShiftRight, {P1, imm(16)})->destination = Sg;
      L.appendPlain(PXOp_And, {Sg, imm(0x8000)})->destination = Sg;
    } else {
      L.appendPlain(PXOp_And, {P1, imm(0x80000000u)})->destination = Sg;
    }
  } else {
    L.appendMove(P0)->destination = O0;
    L.appendMove(P1)->destination = O1;
    L.appendMove(imm(0))->destination = Sg;
  }

  // Normalisation: S receives the 32 bits after the leading one, U's high
  // word the 32 after those.
  const PXOperand *K = factory.newTempOperand(PXDT_UInt32, 1),
                  *Q = factory.newTempOperand(PXDT_UInt32, 2);
  const PXOperand *X = factory.newTempOperand(PXDT_UInt32, 1),
                  *W = factory.newTempOperand(PXDT_UInt32, 1);
  const PXOperand *S = factory.newTempOperand(PXDT_UInt32, 1),
                  *U = factory.newTempOperand(PXDT_UInt32, 2);
  const PXOperand *Q0 = factory.getComponentOperand(Q, 0), *Q1 = factory.getComponentOperand(Q, 1);
  const PXOperand *U0 = factory.getComponentOperand(U, 0), *U1 = factory.getComponentOperand(U, 1);
  // The first shift, by 63 - K, brings the leading one to bit 63, and the second drops it, because
  // the format does not store it. One shift by 64 - K would be a shift by 64 when K is 0. For the
  // value 5, K is 2 and S becomes 0x40000000.
  L.appendPlain(CSHighestBit64, {O0, O1})->destination = K;
  L.appendPlain(PXOp_Subtract, {imm(63), K})->destination = Q0;
  L.appendMove(imm(0))->destination = Q1;
  PXInst *Shift = L.appendPlain(PXOp_ShiftLeft64, {O0, O1, Q0, Q1});
  Shift->destination = U1;
  Shift->secondDestination = S;
  L.appendMove(imm(1))->destination = Q0;
  L.appendMove(imm(0))->destination = Q1;
  Shift = L.appendPlain(PXOp_ShiftLeft64, {U1, S, Q0, Q1});
  Shift->destination = U1;
  Shift->secondDestination = S;

  // The exponent; a half may overflow.
  uint32_t G, F;
  if (HalfResult) {
    // The largest exponent field of a finite half is 30, so K of 16 or more, meaning at least
    // 65536, overflows. The float case needs no such test, since its range goes far beyond 2^64.
    L.appendPlain(PXOp_Add, {imm(15), K})->destination = X;
    const PXOperand *V = factory.newTempOperand(PXDT_UInt32, 1);
    L.appendPlain(PXOp_CompareGE, {X, imm(31)})->destination = V;
    L.appendPlain(PXOp_If, {V});
    auto signedChoice = [&](uint32_t Negative, uint32_t Positive) {
      L.appendPlain(PXOp_If, {Sg});
      L.appendMove(imm(Negative))->destination = N;
      L.appendPlain(PXOp_Else, {});
      L.appendMove(imm(Positive))->destination = N;
      L.appendPlain(PXOp_EndIf, {});
    };
    // An overflow becomes either the largest finite half, 0x7BFF, or infinity, 0x7C00, whichever
    // the rounding direction leads to. Rounding down, for example, sends a negative value to minus
    // infinity but keeps a positive one finite.
    switch (Rounding) {
    case 0:
      L.appendPlain(PXOp_Or, {Sg, imm(0x7BFF)})->destination = N;
      break;
    case 1:
      L.appendPlain(PXOp_Or, {Sg, imm(0x7C00)})->destination = N;
      break;
    case 2:
      signedChoice(0xFC00, 0x7BFF);
      break;
    default:
      signedChoice(0xFBFF, 0x7C00);
      break;
    }
    L.appendPlain(PXOp_Else, {});
    // F is the width of the stored mantissa and G the number of low bits of S that do not fit in
    // it, so the two sum to 32.
    G = 22, F = 10;
  } else {
    L.appendPlain(PXOp_Add, {imm(127), K})->destination = X;
    G = 9, F = 23;
  }

  // Joins sign, exponent and truncated mantissa. For the value 5 as a float, the exponent 129
  // gives 0x40800000 and S shifted right by 9 gives 0x200000, which together are 0x40A00000. This
  // is already the result for rounding toward zero.
  L.appendMove(Sg)->destination = N;
  L.appendPlain(PXOp_ShiftLeft, {X, imm(F)})->destination = X;
  L.appendPlain(PXOp_ShiftRight, {S, imm(G)})->destination = W;
  L.appendPlain(PXOp_Or, {N, X})->destination = N;
  L.appendPlain(PXOp_Or, {N, W})->destination = N;

  if (Rounding != 0) {
    const uint32_t Dropped = (1u << G) - 1;
    // What was cut off is the low G bits of S together with all of U1. If both are zero the value
    // is exact, and no rounding mode may change it.
    L.appendPlain(PXOp_And, {S, imm(Dropped)})->destination = U0;
    const PXOperand *Z = factory.newTempOperand(PXDT_UInt32, 1);
    L.appendPlain(PXOp_Or, {U0, U1})->destination = Z;
    L.appendPlain(PXOp_If, {Z});
    const PXOperand *Up = imm(1);
    // N holds a magnitude, so adding 1 moves the value away from zero. Rounding down therefore
    // adds only for negative values, and an unsigned source needs no code here; rounding up adds
    // only for the others. A carry out of the mantissa goes into the exponent, which gives the
    // next power of two.
    if (Rounding == 2) {
      if (SourceSigned) {
        L.appendPlain(PXOp_If, {Sg});
        L.appendPlain(PXOp_Add, {N, Up})->destination = N;
        L.appendPlain(PXOp_EndIf, {});
      }
    } else if (Rounding == 3) {
      if (SourceSigned) {
        L.appendPlain(PXOp_If, {Sg});
        L.appendPlain(PXOp_Else, {});
        L.appendPlain(PXOp_Add, {N, Up})->destination = N;
        L.appendPlain(PXOp_EndIf, {});
      } else {
        L.appendPlain(PXOp_Add, {N, Up})->destination = N;
      }
    } else {
      // Rounds up when the highest dropped bit is set and either a lower dropped bit is set or N
      // is odd. As a float, 2^24 + 1 is a tie with an even N and stays 2^24, while 2^24 + 3 is a
      // tie with an odd N and becomes 2^24 + 4.
      const uint32_t HalfWay = 1u << (G - 1);
      const PXOperand *R1 = factory.newTempOperand(PXDT_UInt32, 1),
                      *R2 = factory.newTempOperand(PXDT_UInt32, 1);
      const PXOperand *R3 = factory.newTempOperand(PXDT_UInt32, 1),
                      *HW = factory.newTempOperand(PXDT_UInt32, 1);
      const PXOperand *ST = factory.newTempOperand(PXDT_UInt32, 1),
                      *OD = factory.newTempOperand(PXDT_UInt32, 1);
      L.appendPlain(PXOp_And, {N, imm(1)})->destination = OD;
      L.appendPlain(PXOp_CompareEQ, {OD, imm(1)})->destination = OD;
      L.appendPlain(PXOp_And, {U0, imm(HalfWay)})->destination = HW;
      L.appendPlain(PXOp_CompareEQ, {HW, imm(HalfWay)})->destination = HW;
      // U0 is reused for the dropped bits below the halfway bit. Joined with U1, they tell a tie
      // from a value above the middle.
      L.appendPlain(PXOp_And, {S, imm(Dropped - HalfWay)})->destination = U0;
      L.appendPlain(PXOp_Or, {U0, U1})->destination = ST;
      L.appendPlain(PXOp_CompareEQ, {HW, imm(0)})->destination = HW;
      L.appendPlain(CSNot, {HW})->destination = HW;
      L.appendPlain(PXOp_And, {HW, ST})->destination = R1;
      L.appendPlain(PXOp_And, {OD, HW})->destination = R2;
      L.appendPlain(PXOp_Or, {R1, R2})->destination = R3;
      L.appendPlain(PXOp_If, {R3});
      L.appendPlain(PXOp_Add, {N, Up})->destination = N;
      L.appendPlain(PXOp_EndIf, {});
    }
    L.appendPlain(PXOp_EndIf, {});
  }
  // Closes the else arm of the overflow test, which was opened only for a half. Results that
  // overflowed have thus skipped the assembly and the rounding. A half can still reach infinity by
  // rounding: 65535 is first 0x7BFF and then 0x7C00.
  if (HalfResult)
    L.appendPlain(PXOp_EndIf, {});
  L.appendPlain(PXOp_Else, {});
  L.appendMove(imm(0))->destination = N;
  L.appendPlain(PXOp_EndIf, {});
  // N holds the bits of the result; a half's bits are moved as a half, so
  // that the move does not convert them.
  return L.appendMove(factory.retypeOperand(N, HalfResult ? PXDT_Float16 : PXDT_Float32));
}

} // namespace pxc
