//===- PXConvertCalls.cpp - The OpenCL convert_ built-ins -----------------===//
//
// convert_<type>[_sat][_rte|_rtz|_rtp|_rtn] reaches the writer as a call of
// a declaration. Between 32-bit and narrower types a conversion is a move
// with the right rounding and saturation, with floor or ceiling applied
// first where the move cannot round that way; a 32-bit integer to float
// rounded up or down takes a sequence of its own; a 64-bit side goes
// through the 64-bit conversion sequences. Also the half pack the
// conversions to half end with.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXArithmeticTranslator.h"

#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXTranslationOpcodes.h"
#include "target/Analysis/SamplerImageTypes.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/Type.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr uint32_t CCHalfFormat = 9, CCRoundHalf = 2;
constexpr uint32_t CCAbs = 29, CCLog2 = 14, CCFloor = 18, CCCeil = 22, CCNot = 74;
constexpr uint32_t CCAddToPair = 1, CCLess64 = 304, CCGreaterEqual64 = 305;
constexpr uint32_t CCSaturate = 3, CCGreaterThan = 59;

// translateConvertCall casts the call's rounding mode straight to these numbers, so they must stay
// equal to the values of that enumeration.
enum ConvertRounding : unsigned { CR_TowardZero = 0, CR_NearestEven = 1, CR_Down = 2, CR_Up = 3 };

// Counts integers alone, unlike a test on bit size: floating-point types are not wide here.
bool ccIsWide(Type *T) {
  Type *S = T->getScalarType();
  return S->isIntegerTy() && S->getIntegerBitWidth() == 64;
}

} // namespace

// Returns the pack without a destination, which the caller must set. Rounding picks the last
// operand: CCRoundHalf when true, 0 when false.
PXInst *PXArithmeticTranslator::emitHalfPack(const PXOperand *X, bool Rounding) {
  return insts.appendOp200(X, factory.getRegisterOperand(CCHalfFormat, PXDT_Float32),
                           factory.getRegisterOperand(0, PXDT_Float32),
                           factory.getRegisterOperand(Rounding ? CCRoundHalf : 0, PXDT_Float32));
}

void PXArithmeticTranslator::translateConvertCall(CallInst &CI, const PXCallClass &Call) {
  PXInstList &L = insts;
  Value *Source = CI.getArgOperand(0);
  const bool DestSigned = !Call.convertToUnsigned;
  const bool Saturate = Call.convertSaturates;
  const bool SourceSigned = !Call.unsignedLastParameter;
  const PXOperand *S = writer.getValueOperand(Source, SourceSigned);
  const PXOperand *D = writer.getValueOperand(&CI, DestSigned);
  Type *DestScalar = CI.getType()->getScalarType();
  // Without a rounding suffix OpenCL rounds toward zero for integer results and to nearest even
  // for floating-point ones.
  unsigned R = Call.convertRounding != PXRound_Default ? unsigned(Call.convertRounding)
               : DestScalar->isIntegerTy()             ? CR_TowardZero
                                                       : CR_NearestEven;

  // Two-word elements are taken out first, since the code below assumes that component C of the
  // source yields component C of the result.
  if (ccIsWide(Source->getType()) || ccIsWide(CI.getType()))
    return convertWithWideSide(CI, S, D, SourceSigned, DestSigned, Saturate, R);

  const uint32_t SType = S->dataType, DType = D->dataType;
  const bool SFloat = SType == PXDT_Float32, DFloat = DType == PXDT_Float32;
  const bool SHalf = SType == PXDT_Float16, DHalf = DType == PXDT_Float16;
  // Equal types leave nothing to round or clamp, so both suffixes can be ignored.
  if (SType == DType) {
    L.appendMove(S)->destination = D;
    return;
  }
  if (SFloat && DHalf) {
    // Anything but nearest even is packed toward zero. For rounding up or down this is an
    // intermediate result that roundHalfAwayFromZero corrects by comparing it with S.
    writer.emitFloatToHalf(S, D, R == CR_NearestEven ? 0 : 1);
    if (R == CR_Up || R == CR_Down)
      roundHalfAwayFromZero(S, D, R == CR_Up);
    return;
  }
  if (DFloat && (SType == PXDT_Int32 || SType == PXDT_UInt32)) {
    // The move offers just nearest even and toward zero, so these cases build the float by hand.
    if ((SourceSigned && R == CR_Down) || R == CR_Up)
      return convertIntToFloatDirected(S, D, SourceSigned, R);
    // What is left with a directed mode is an unsigned source rounded down. With no negative
    // values, down and toward zero are the same: 16777217 becomes 16777216 either way.
    if (R == CR_Down || R == CR_Up)
      R = CR_TowardZero;
  } else if ((!DFloat && SFloat) || (SHalf && !DHalf)) {
    if (R == CR_Up || R == CR_Down) {
      const PXOperand *T = factory.newTempOperand(SType, S->componentCount);
      // For a float going to an integer, the ceiling or floor leaves a whole number, and the move
      // toward zero then has no fraction to drop. Rounding up, 2.25 becomes 3.0 and then 3;
      // rounding down, -2.25 becomes -3.0 and then -3.
      L.appendPlain(R == CR_Up ? CCCeil : CCFloor, {S})->destination = T;
      S = T;
      R = CR_TowardZero;
    } else if (SHalf) {
      // Through float: the half's bits packed to a clean half, then widened.
      const PXOperand *T = factory.newTempOperand(PXDT_Float16, S->componentCount);
      for (uint32_t I = 0; I < S->componentCount; ++I) {
        const PXOperand *Element = factory.componentOrSelf(T, I);
        emitHalfPack(factory.componentOrSelf(S, I), false)->destination = Element;
        // The float is written over the half in the same component of T, which is why T is viewed
        // as float from here on.
        writer.emitHalfToFloat(Element)->destination = factory.retypeOperand(Element, PXDT_Float32);
      }
      S = factory.retypeOperand(T, PXDT_Float32);
      R = CR_TowardZero;
    }
    // Clears the destination before the converting move, so that bits the move may leave alone
    // read as zero.
    L.appendMove(factory.getRegisterOperand(0, DType))->destination = D;
  } else if (R == CR_Down || R == CR_Up) {
    R = CR_TowardZero;
  }
  // Clamping is requested for integer destinations only. With it, 300 converted to an unsigned
  // 8-bit integer becomes 255.
  writer
      .emitMoveWithModifiers(S, R == CR_NearestEven ? 1 : 0,
                             Saturate && !DFloat && !DHalf ? CCSaturate : 0)
      ->destination = D;
  // Float and half sources bound for half have returned above, so this finishes the others. H can
  // serve all components because it is copied back before the next pack.
  if (DHalf) {
    const PXOperand *H = factory.newTempOperand(PXDT_Float16, 1);
    for (uint32_t I = 0; I < D->componentCount; ++I) {
      emitHalfPack(factory.componentOrSelf(D, I), false)->destination = H;
      L.appendMove(H)->destination = factory.componentOrSelf(D, I);
    }
  }
}

// The pack rounds toward zero or to nearest only. For rounding up (down),
// a half below (above) its float source is the one toward zero of the two
// halves around it: one more in its magnitude bits is the other.
void PXArithmeticTranslator::roundHalfAwayFromZero(const PXOperand *S, const PXOperand *D,
                                                   bool Up) {
  PXInstList &L = insts;
  for (uint32_t C = 0; C < D->componentCount; ++C) {
    const PXOperand *H = factory.componentOrSelf(D, C);
    const PXOperand *Back = factory.newTempOperand(PXDT_Float32, 1);
    const PXOperand *Beyond = factory.newTempOperand(PXDT_UInt32, 1);
    // Widening a half to float is exact, so comparing Back with the source shows precisely whether
    // the pack dropped anything, and on which side.
    writer.emitHalfToFloat(H)->destination = Back;
    // Rounding up, 1 + 2^-12 packs to 0x3C00 (1.0), which lies below the source, and is stepped to
    // 0x3C01. Its negative packs to 0xBC00, already above the source, so the test fails and the
    // half stays. Rounding down mirrors this.
    L.appendPlain(Up ? CCGreaterThan : PXOp_CompareLT, {factory.componentOrSelf(S, C), Back})
        ->destination = Beyond;
    L.appendPlain(PXOp_If, {Beyond});
    // The half is viewed as an integer so that the add works on its bits. A carry out of the
    // fraction moves into the exponent correctly: 0x7BFF, the largest finite half, becomes 0x7C00,
    // infinity.
    const PXOperand *Bits = factory.withDataType(H, PXDT_UInt32);
    L.appendPlain(PXOp_Add, {Bits, factory.getRegisterOperand(1, PXDT_UInt32)})->destination = Bits;
    L.appendPlain(PXOp_EndIf, {});
  }
}

// A 32-bit integer to float rounded up (R = 3) or, signed, down (R = 2).
// Magnitudes up to 2^24 convert exactly; above, the float is assembled from
// the leading one's position and the bits that fit, and one unit in the
// last place is added when dropped bits are set and the sign asks for it.
void PXArithmeticTranslator::convertIntToFloatDirected(const PXOperand *S, const PXOperand *D,
                                                       bool SourceSigned, unsigned R) {
  PXInstList &L = insts;
  auto u = [&](uint32_t V) { return factory.getRegisterOperand(V, PXDT_UInt32); };
  auto i = [&](uint32_t V) { return factory.getRegisterOperand(V, PXDT_Int32); };
  // V is the bit pattern of the float, not its value: 0x41800000 stands for 16.0.
  auto f = [&](uint32_t V) { return factory.getRegisterOperand(V, PXDT_Float32); };
  // These temporaries are shared by all components, as the sequence for one component is complete
  // before the next begins.
  const PXOperand *Sign = factory.newTempOperand(PXDT_UInt32, 1),
                  *Mag = factory.newTempOperand(PXDT_UInt32, 1);
  const PXOperand *Hi = factory.newTempOperand(PXDT_UInt16, 1),
                  *FHi = factory.newTempOperand(PXDT_Float32, 1);
  const PXOperand *E = factory.newTempOperand(PXDT_Float32, 1),
                  *FExp = factory.newTempOperand(PXDT_Float32, 1);
  const PXOperand *TI = factory.newTempOperand(PXDT_UInt16, 1),
                  *Msb = factory.newTempOperand(PXDT_UInt16, 1);
  const PXOperand *Bit = factory.newTempOperand(PXDT_UInt32, 1),
                  *Shift = factory.newTempOperand(PXDT_Float32, 1);
  const PXOperand *Rem = factory.newTempOperand(PXDT_UInt32, 1);
  for (uint32_t C = 0; C < D->componentCount; ++C) {
    const PXOperand *X = factory.componentOrSelf(S, C), *W = factory.componentOrSelf(D, C);
    const PXOperand *Cmp = factory.newTempOperand(PXDT_UInt32, 1);
    // The work is done on the magnitude, with the sign bit kept aside. An unsigned source is its
    // own magnitude and leaves Sign unset, so later uses of Sign are guarded by SourceSigned.
    if (SourceSigned) {
      L.appendPlain(CCAbs, {X})->destination = Mag;
      L.appendPlain(PXOp_And, {X, f(0x80000000u)})->destination = Sign;
    } else {
      L.appendMove(X)->destination = Mag;
    }
    L.appendPlain(PXOp_CompareLT, {Mag, u(0x1000001)})->destination = Cmp;
    L.appendPlain(PXOp_If, {Cmp});
    // Converts X rather than Mag, so a negative source already gets its sign here.
    writer.emitMoveWithModifiers(X, 1, 0)->destination = W;
    L.appendPlain(PXOp_Else, {});
    // The top 16 bits fit a float exactly, whereas converting all of Mag could round 0x1FFFFFFF up
    // to the next power of two and misplace its leading one. Mag is above 2^24 here, so Hi is at
    // least 256 and the logarithm never sees zero.
    L.appendPlain(PXOp_ShiftRight, {Mag, i(16)})->destination = Hi;
    writer.emitMoveWithModifiers(Hi, 0, 0)->destination = FHi;
    L.appendPlain(CCLog2, {FHi})->destination = E;
    L.appendPlain(CCFloor, {E})->destination = E;
    // 0x430F0000 is 143.0, the float exponent bias 127 plus the 16 bits shifted out. For 16777217,
    // Hi is 256 and E is 8, giving 151; shifted left by 23 this makes W 0x4B800000, or 2^24.
    L.appendPlain(PXOp_Add, {f(0x430F0000), E})->destination = FExp;
    writer.emitMoveWithModifiers(FExp, 0, 0)->destination = TI;
    L.appendPlain(PXOp_ShiftLeft, {TI, i(23)})->destination = W;
    // Adding 16.0 turns E into the position of the leading one in the full magnitude, from 24 to
    // 31.
    L.appendPlain(PXOp_Add, {E, f(0x41800000)})->destination = E;
    writer.emitMoveWithModifiers(E, 0, 0)->destination = Msb;
    // Clears the leading one, which a float's encoding implies and does not store. Left in place,
    // it would spill into the exponent bits.
    L.appendPlain(PXOp_ShiftLeft, {i(1), Msb})->destination = Bit;
    L.appendPlain(CCNot, {Bit})->destination = Bit;
    L.appendPlain(PXOp_And, {Bit, Mag})->destination = Mag;
    // 0x41B80000 is 23.0, the number of fraction bits, so Shift counts the low bits that do not
    // fit: 1 to 8.
    L.appendPlain(PXOp_Subtract, {E, f(0x41B80000)})->destination = Shift;
    L.appendPlain(PXOp_Subtract, {f(0x42000000), Shift})->destination = FExp;
    writer.emitMoveWithModifiers(FExp, 0, 0)->destination = TI;
    // Shifting all ones right by 32 - Shift leaves a mask of the low Shift bits. As Shift is at
    // least 1, the shift count stays below 32. Rem must be taken before Mag is shifted, or the
    // dropped bits would be gone.
    L.appendPlain(PXOp_ShiftRight, {u(0xFFFFFFFFu), TI})->destination = Rem;
    L.appendPlain(PXOp_And, {Rem, Mag})->destination = Rem;
    writer.emitMoveWithModifiers(Shift, 0, 0)->destination = TI;
    L.appendPlain(PXOp_ShiftRight, {Mag, TI})->destination = Mag;
    L.appendPlain(PXOp_Or, {W, Mag})->destination = W;
    // For 16777217 the dropped bit is 1, so rounding up takes W from 0x4B800000 to 0x4B800001,
    // which is 16777218. When Rem is zero the float is exact and stays as it is.
    L.appendPlain(PXOp_If, {Rem});
    if (SourceSigned) {
      L.appendPlain(PXOp_If, {Sign});
      // Rounding up enlarges the magnitude of non-negative values, so the add goes into the else
      // branch and the branch for negatives stays empty. Rounding down puts it in the branch for
      // negatives.
      if (R == CR_Up)
        L.appendPlain(PXOp_Else, {});
    }
    const PXOperand *WBits = factory.withDataType(W, PXDT_UInt32);
    // The carry may run into the exponent, as it should: unsigned 0xFFFFFFFF gives 0x4F7FFFFF, and
    // one more is 0x4F800000, or 2^32.
    L.appendPlain(PXOp_Add, {WBits, u(1)})->destination = WBits;
    // Closes the tests on Rem and on Cmp, and for signed sources the one on Sign between them. The
    // count must follow the tests opened above.
    for (unsigned Close = SourceSigned ? 3 : 2; Close; --Close)
      L.appendPlain(PXOp_EndIf, {});
    // Placed after all the tests, so it covers both paths. On the exact path the sign is already
    // there and the OR changes nothing.
    if (SourceSigned)
      L.appendPlain(PXOp_Or, {W, Sign})->destination = W;
  }
}

// Handles 64 bits on both sides, on the destination alone, then on the source alone. Element K of
// a wide operand is in words 2K and 2K + 1, low first; a narrower operand has it in component K.
void PXArithmeticTranslator::convertWithWideSide(CallInst &CI, const PXOperand *S,
                                                 const PXOperand *D, bool SourceSigned,
                                                 bool DestSigned, bool Saturate, unsigned R) {
  PXInstList &L = insts;
  auto u = [&](uint32_t V) { return factory.getRegisterOperand(V, PXDT_UInt32); };
  Value *Source = CI.getArgOperand(0);
  const bool WideSource = ccIsWide(Source->getType()), WideDest = ccIsWide(CI.getType());
  auto c = [&](const PXOperand *X, uint32_t I) { return factory.componentOrSelf(X, I); };

  if (WideSource && WideDest) {
    const uint32_t Elements = D->componentCount / 2;
    for (uint32_t K = 0; K < Elements; ++K) {
      const PXOperand *S0 = c(S, 2 * K), *S1 = c(S, 2 * K + 1);
      const PXOperand *D0 = c(D, 2 * K), *D1 = c(D, 2 * K + 1);
      // Without clamping, or with equal signedness, the 64 bits carry over unchanged.
      if (!Saturate || SourceSigned == DestSigned) {
        L.appendMove(S0)->destination = D0;
        L.appendMove(S1)->destination = D1;
        continue;
      }
      const PXOperand *B = factory.newTempOperand(PXDT_UInt32, 2);
      const PXOperand *X = factory.newTempOperand(S->dataType, 2);
      L.appendMove(S0)->destination = factory.getComponentOperand(X, 0);
      L.appendMove(S1)->destination = factory.getComponentOperand(X, 1);
      // One bound is enough, as the other end of the source's range fits the destination. A signed
      // source is clamped to 0 from below; an unsigned one to 0x7FFFFFFFFFFFFFFF, whose low word
      // is all ones and high word 0x7FFFFFFF.
      L.appendMove(u(SourceSigned ? 0 : 0xFFFFFFFFu))->destination =
          factory.getComponentOperand(B, 0);
      L.appendMove(u(SourceSigned ? 0 : 0x7FFFFFFFu))->destination =
          factory.getComponentOperand(B, 1);
      const PXOperand *F = factory.newTempOperand(SourceSigned ? PXDT_Int32 : PXDT_UInt32, 1);
      // The pairs are passed low word first. Equality may count as out of range for the unsigned
      // source, because the bound and the value are then the same.
      L.appendPlain(SourceSigned ? CCLess64 : CCGreaterEqual64,
                    {factory.getComponentOperand(X, 0), factory.getComponentOperand(X, 1),
                     factory.getComponentOperand(B, 0), factory.getComponentOperand(B, 1)})
          ->destination = F;
      L.appendPlain(PXOp_If, {F});
      L.appendMove(factory.getComponentOperand(B, 0))->destination = D0;
      L.appendMove(factory.getComponentOperand(B, 1))->destination = D1;
      L.appendPlain(PXOp_Else, {});
      L.appendMove(S0)->destination = D0;
      L.appendMove(S1)->destination = D1;
      L.appendPlain(PXOp_EndIf, {});
    }
    return;
  }

  if (WideDest) {
    const bool FloatSource = Source->getType()->getScalarType()->isFloatingPointTy();
    for (uint32_t K = 0; K < S->componentCount; ++K) {
      // The pair is completed in P, whichever branch below fills it, and then copied to the
      // element's two words at the end of the turn.
      const PXOperand *P = factory.newTempOperand(DestSigned ? PXDT_Int32 : PXDT_UInt32, 2);
      const PXOperand *P0 = factory.getComponentOperand(P, 0),
                      *P1 = factory.getComponentOperand(P, 1);
      const PXOperand *X = c(S, K);
      if (FloatSource) {
        const PXOperand *F = X;
        if (X->dataType == PXDT_Float16) {
          // A half widens to float first.
          const PXOperand *T = factory.newTempOperand(PXDT_Float32, 1);
          L.appendMove(X)->destination = T;
          F = T;
        }
        convertFloatTo64(F, P, DestSigned, Saturate, R);
      } else {
        const PXOperand *Z = factory.newTempOperand(PXDT_Int32, 2);
        L.appendMove(factory.getRegisterOperand(0, PXDT_Int32))->destination =
            factory.getComponentOperand(Z, 0);
        L.appendMove(factory.getRegisterOperand(0, PXDT_Int32))->destination =
            factory.getComponentOperand(Z, 1);
        // Covers the cases without clamping that may need a sign: the source is added to a zero
        // pair, which spreads it over two words. E is 32 bits wide and has the source's
        // signedness, so a narrow source is extended correctly first.
        if (DestSigned || (SourceSigned && !Saturate)) {
          const PXOperand *E = factory.newTempOperand(SourceSigned ? PXDT_Int32 : PXDT_UInt32, 1);
          L.appendMove(X)->destination = E;
          PXInst *I = L.appendPlain(CCAddToPair, {factory.getComponentOperand(Z, 0),
                                                  factory.getComponentOperand(Z, 1), E});
          // The add has two results, the low word here and the high word in the second
          // destination, both viewed with E's type.
          I->destination = factory.withDataType(P0, E->dataType);
          I->secondDestination = factory.withDataType(P1, E->dataType);
        } else if (SourceSigned) {
          const PXOperand *F = factory.newTempOperand(PXDT_Int32, 1),
                          *E = factory.newTempOperand(PXDT_Int32, 1);
          L.appendMove(X)->destination = E;
          // Signed to unsigned with saturation: negative values become zero in both words, and the
          // others keep their value under a zero high word.
          L.appendPlain(PXOp_CompareLT, {E, factory.getRegisterOperand(0, PXDT_Int32)})
              ->destination = F;
          L.appendPlain(PXOp_If, {F});
          L.appendMove(factory.getComponentOperand(Z, 0))->destination = P0;
          L.appendMove(factory.getComponentOperand(Z, 1))->destination = P1;
          L.appendPlain(PXOp_Else, {});
          L.appendMove(X)->destination = P0;
          L.appendMove(u(0))->destination = P1;
          L.appendPlain(PXOp_EndIf, {});
        } else {
          // An unsigned source fits an unsigned 64-bit result, so a zero high word completes it
          // and saturation has nothing to do.
          L.appendMove(X)->destination = P0;
          L.appendMove(u(0))->destination = P1;
        }
      }
      L.appendMove(P0)->destination = c(D, 2 * K);
      L.appendMove(P1)->destination = c(D, 2 * K + 1);
    }
    return;
  }

  for (uint32_t K = 0; K < D->componentCount; ++K) {
    // P keeps the source's type and collects both words of element K. Clamping and rounding are
    // left to convert64ToScalar, which is told the signedness of both sides and returns the
    // instruction whose destination is set here.
    const PXOperand *P = factory.newTempOperand(S->dataType, 2);
    L.appendMove(c(S, 2 * K))->destination = factory.getComponentOperand(P, 0);
    L.appendMove(c(S, 2 * K + 1))->destination = factory.getComponentOperand(P, 1);
    convert64ToScalar(P, CI.getType(), SourceSigned, DestSigned, Saturate, R, false)->destination =
        c(D, K);
  }
}

} // namespace pxc
