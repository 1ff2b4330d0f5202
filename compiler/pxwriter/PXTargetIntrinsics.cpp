//===- PXTargetIntrinsics.cpp - Calls of the target's own intrinsics ------===//
//
// The "llvm.zyt." intrinsics that the built-in bodies leave for the writer:
// block transfers, integer arithmetic with high and low halves (64-bit
// values as word pairs, 8- and 16-bit values widened into temporaries), bit
// fields, packing, geometry and the work-item identifiers. The members the
// passes before the writer must replace fail the compile naming the
// intrinsic.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXIntrinsicTranslator.h"

#include "llvmcompat/ZYTIntrinsics.h"
#include "pxwriter/PXArithmeticTranslator.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXKernelRecordWriter.h"
#include "pxwriter/PXMemoryTranslator.h"
#include "pxwriter/PXTranslationOpcodes.h"
#include "target/Analysis/APIKind.h"
#include "target/Analysis/ModuleMemoryInfo.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/CoefficientUpdateTasks.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"

using namespace llvm;

namespace pxc {

namespace {

// Turns calls of target intrinsics into writer instructions, appended to the shared list insts in
// the order in which they must run. translateTargetIntrinsic picks the case by intrinsic ID and
// hands the larger groups (halves, packing, work-item ids) to the methods below it;
// translateBlockTransfer is an entry of its own. Sources and results come from writer as operands,
// while factory supplies literals, temporaries and views of single components. A 64-bit element is
// a pair of adjacent components, low word first, so the loops over such operands step by two.
enum TargetIntrinsicOpcode : uint32_t {
  TIOp_Multiply = 4,
  TIOp_MultiplyAdd = 5,
  TIOp_Dot2 = 7,
  TIOp_Dot3 = 8,
  TIOp_Dot4 = 9,
  TIOp_Min = 25,
  TIOp_Max = 26,
  TIOp_Cross = 27,
  TIOp_Rotate = 78,
  TIOp_HighestBit = 79,
  TIOp_LeadingSigns = 83,
  TIOp_BitReverse = 85,
  TIOp_Pack = 200,
  TIOp_AddWide = 224,
  TIOp_MulAddWide = 225,
  TIOp_MulWide = 206,
  TIOp_AsyncToLocal = 281,
  TIOp_AsyncToGlobal = 282,
  TIOp_Rotate64 = 300,
  TIOp_MulHigh64 = 301,
  TIOp_LessThan64 = 304,
  TIOp_AddHigh64 = 306,
  TIOp_HighestBit64 = 299,
  TIOp_LocalTransfer = 327,
};

constexpr uint32_t TISaturate = 3, TIClampFloat = 1;
// First of three consecutive slots each, one per dimension: local ids sit in 45, 46 and 47, group
// ids in 48, 49 and 50.
constexpr uint32_t TILocalIdSlot = 45, TIGroupIdSlot = 48;

// The work-item identifiers' switch on a run-time dimension: arms 0, 1
// and 2, and 0 for any other dimension.
constexpr unsigned TIDimensions = 3;

bool tiIs32(uint32_t T) { return T == PXDT_Int32 || T == PXDT_UInt32; }
bool tiIs16(uint32_t T) { return T == PXDT_Int16 || T == PXDT_UInt16; }
bool tiIs8(uint32_t T) { return T == PXDT_Int8 || T == PXDT_UInt8 || T == PXDT_UInt8Narrow; }

unsigned tiBits(const Value *V) {
  Type *T = V->getType()->getScalarType();
  return T->isIntegerTy() ? T->getIntegerBitWidth() : T->getPrimitiveSizeInBits();
}

// Folds the bit reversal of a literal at compile time: 6 (bits 1 and 2) becomes 0x60000000 (bits
// 30 and 29).
uint32_t tiReverseBits(uint32_t V) {
  uint32_t R = 0;
  for (unsigned I = 0; I < 32; ++I)
    if (V & (1u << I))
      R |= 1u << (31 - I);
  return R;
}

// The coherency bits a block transfer carries, or 0.
uint32_t tiCoherency(const CallInst &CI) {
  const MDNode *N = CI.getMetadata("coherency");
  if (!N || N->getNumOperands() == 0)
    return 0;
  if (auto *C = mdconst::dyn_extract_or_null<ConstantInt>(N->getOperand(0)))
    return static_cast<uint32_t>(C->getValue().getLoBits(32).getZExtValue());
  return 0;
}

// A value that is no pointer reports Private, which takes it past the Global and Local tests of
// the block transfers.
unsigned tiAddressSpace(const Value *P) {
  Type *T = P->getType();
  if (auto *V = dyn_cast<VectorType>(T))
    T = V->getElementType();
  return T->isPointerTy() ? T->getPointerAddressSpace() : addrspace::Private;
}

// A non-constant also returns 0, so a caller that must tell it from a literal 0 has to look at
// IsConstant. Constants too large for 64 bits saturate instead of being cut off.
uint64_t tiConstant(const Value *V, bool &IsConstant) {
  const auto *C = dyn_cast<ConstantInt>(V);
  IsConstant = C != nullptr;
  return C ? C->getValue().getLimitedValue() : 0;
}

// Selects the operation in translateHalvesFamily. The type is local to this file, so it crosses
// the method's interface as a plain unsigned and is cast back there.
enum class HalvesFamily { AddHigh, AddLow, SubHigh, SubLow, MulHigh, MulLow, MadHigh, MadLow };

} // namespace

// The format literal is an even base per width plus 1 for signed: 16 bits give 2 or 3, 32 bits
// give 4 or 5, and 8 bits, like any other width, 0 or 1.
const PXOperand *PXIntrinsicTranslator::getPackFormatOperand(uint32_t Bits, bool IsSigned) {
  uint32_t Base = Bits == 16 ? 2 : Bits == 32 ? 4 : 0;
  return factory.getRegisterOperand(Base + (IsSigned ? 1 : 0), PXDT_Float32);
}

// Returns false for the first group of intrinsics, which emit nothing here and are left to the
// caller. True means the call has been dealt with, even when that meant reporting an error, so it
// is no sign of success.
bool PXIntrinsicTranslator::translateTargetIntrinsic(CallInst &CI, ZYTIntrinsic ID) {
  PXInstList &L = insts;
  auto arg = [&](unsigned I) { return writer.getOperand(CI.getArgOperand(I)); };
  switch (ID) {
  // One instruction each: the table of the intrinsic translation.
  case ZYTIntrinsic::atan:
  case ZYTIntrinsic::dFdx:
  case ZYTIntrinsic::dFdy:
  case ZYTIntrinsic::frac:
  case ZYTIntrinsic::lrp:
  case ZYTIntrinsic::recip:
  case ZYTIntrinsic::rsqrt:
    return false;

  case ZYTIntrinsic::addh:
  case ZYTIntrinsic::uaddh:
    translateHalvesFamily(CI, ID == ZYTIntrinsic::addh, unsigned(HalvesFamily::AddHigh));
    return true;
  case ZYTIntrinsic::addl:
  case ZYTIntrinsic::uaddl:
    translateHalvesFamily(CI, ID == ZYTIntrinsic::addl, unsigned(HalvesFamily::AddLow));
    return true;
  case ZYTIntrinsic::subh:
  case ZYTIntrinsic::usubh:
    translateHalvesFamily(CI, ID == ZYTIntrinsic::subh, unsigned(HalvesFamily::SubHigh));
    return true;
  case ZYTIntrinsic::subl:
  case ZYTIntrinsic::usubl:
    translateHalvesFamily(CI, ID == ZYTIntrinsic::subl, unsigned(HalvesFamily::SubLow));
    return true;
  case ZYTIntrinsic::mulh:
  case ZYTIntrinsic::umulh:
    translateHalvesFamily(CI, ID == ZYTIntrinsic::mulh, unsigned(HalvesFamily::MulHigh));
    return true;
  case ZYTIntrinsic::mull:
  case ZYTIntrinsic::umull:
    translateHalvesFamily(CI, ID == ZYTIntrinsic::mull, unsigned(HalvesFamily::MulLow));
    return true;
  case ZYTIntrinsic::madh:
  case ZYTIntrinsic::umadh:
    translateHalvesFamily(CI, ID == ZYTIntrinsic::madh, unsigned(HalvesFamily::MadHigh));
    return true;
  case ZYTIntrinsic::madl:
  case ZYTIntrinsic::umadl:
    translateHalvesFamily(CI, ID == ZYTIntrinsic::madl, unsigned(HalvesFamily::MadLow));
    return true;

  case ZYTIntrinsic::madsat:
  case ZYTIntrinsic::umadsat: {
    const bool S = ID == ZYTIntrinsic::madsat;
    const PXOperand *A0 = writer.getValueOperand(CI.getArgOperand(0), S);
    PXInst *I = L.appendPlain(TIOp_MultiplyAdd, {A0, writer.getValueOperand(CI.getArgOperand(1), S),
                                                 writer.getValueOperand(CI.getArgOperand(2), S)});
    I->destination = writer.getValueOperand(&CI, S);
    // The modifier sits on the destination, so it applies to the finished sum and not to the
    // product in between. The first operand's data type decides which one is used.
    I->destinationModifiers = A0->dataType == PXDT_Float32 ? TIClampFloat : TISaturate;
    return true;
  }

  case ZYTIntrinsic::max:
  case ZYTIntrinsic::umax:
  case ZYTIntrinsic::min:
  case ZYTIntrinsic::umin: {
    const bool S = ID == ZYTIntrinsic::max || ID == ZYTIntrinsic::min;
    const bool Max = ID == ZYTIntrinsic::max || ID == ZYTIntrinsic::umax;
    const PXOperand *D = writer.getValueOperand(&CI, S);
    const PXOperand *A0 = writer.getOperand(CI.getArgOperand(0), D->dataType, PXSign_Keep);
    const PXOperand *A1 = writer.getOperand(CI.getArgOperand(1), D->dataType, PXSign_Keep);
    if (tiBits(&CI) != 64) {
      L.appendPlain(Max ? TIOp_Max : TIOp_Min, {A0, A1})->destination = D;
      return true;
    }
    // Each 64-bit pair is compared once and K then picks both words, so the low and high word come
    // from the same operand. K set means A0 < A1: max then selects A1 and min selects A0.
    const PXOperand *K = factory.newTempOperand(D->dataType, 1);
    for (uint32_t C = 0; C + 1 < D->componentCount; C += 2) {
      L.appendPlain(TIOp_LessThan64,
                    {factory.componentOrSelf(A0, C), factory.componentOrSelf(A0, C + 1),
                     factory.componentOrSelf(A1, C), factory.componentOrSelf(A1, C + 1)})
          ->destination = K;
      for (uint32_t W = 0; W < 2; ++W) {
        const PXOperand *X = factory.componentOrSelf(A0, C + W),
                        *Y = factory.componentOrSelf(A1, C + W);
        L.appendPlain(PXOp_Select, {K, Max ? Y : X, Max ? X : Y})->destination =
            factory.componentOrSelf(D, C + W);
      }
    }
    return true;
  }

  case ZYTIntrinsic::bfi:
  case ZYTIntrinsic::bfi_glcommon:
  case ZYTIntrinsic::ubfe:
  case ZYTIntrinsic::ubfe_glcommon:
  case ZYTIntrinsic::ibfe:
  case ZYTIntrinsic::ibfe_glcommon: {
    const PXOperand *A0 = arg(0);
    if (!tiIs32(A0->dataType)) {
      reportIntrinsicError(CI, "takes a bit field of an operand that is not a 32-bit integer");
      return true;
    }
    const PXOperand *D = writer.getOperand(&CI);
    if (ID == ZYTIntrinsic::bfi || ID == ZYTIntrinsic::bfi_glcommon) {
      // The bit-field instructions take their sources in the reverse of the call's argument order.
      // The _glcommon forms have the same sources and differ in the opcode alone.
      L.appendPlain(ID == ZYTIntrinsic::bfi ? 87 : 88, {arg(3), arg(2), arg(1), A0})->destination =
          D;
      return true;
    }
    const uint32_t Opcode = ID == ZYTIntrinsic::ubfe            ? 89
                            : ID == ZYTIntrinsic::ubfe_glcommon ? 91
                            : ID == ZYTIntrinsic::ibfe          ? 90
                                                                : 92;
    L.appendPlain(Opcode, {arg(2), arg(1), A0})->destination = D;
    return true;
  }
  case ZYTIntrinsic::bitrev: {
    const PXOperand *A0 = arg(0), *D = writer.getOperand(&CI);
    // An immediate keeps its value in registerNumber, so the reversal can be folded and a move of
    // the result suffices.
    if (A0->isImmediate())
      L.appendMove(factory.getRegisterOperand(tiReverseBits(A0->registerNumber), A0->dataType))
          ->destination = D;
    else
      L.appendPlain(TIOp_BitReverse, {A0})->destination = D;
    return true;
  }
  case ZYTIntrinsic::ctlzs:
    L.appendPlain(TIOp_LeadingSigns, {arg(0)})->destination = writer.getOperand(&CI);
    return true;
  case ZYTIntrinsic::flsb:
    translateBitCount(CI, false);
    return true;
  case ZYTIntrinsic::ftb: {
    const PXOperand *A0 = arg(0), *D = writer.getOperand(&CI);
    if (tiBits(&CI) == 64) {
      for (uint32_t C = 0; C + 1 < A0->componentCount; C += 2) {
        // Low receives the index and has to be written first, since the compare reads it to fill
        // the high word. An index such as 40 is not all ones and leaves 0 there.
        const PXOperand *Low = factory.componentOrSelf(D, C);
        L.appendPlain(TIOp_HighestBit64,
                      {factory.componentOrSelf(A0, C), factory.componentOrSelf(A0, C + 1)})
            ->destination = Low;
        // The index fits the low word; a zero value's all-ones answer fills
        // the high word too, as it does at every other width.
        L.appendPlain(PXOp_CompareEQ, {factory.withDataType(Low, PXDT_UInt32),
                                       factory.getRegisterOperand(0xFFFFFFFFu, PXDT_UInt32)})
            ->destination = factory.componentOrSelf(D, C + 1);
      }
    } else if (tiIs32(A0->dataType)) {
      L.appendMove(A0)->destination = D;
      L.appendPlain(TIOp_HighestBit, {D})->destination = D;
    } else if (tiIs16(A0->dataType) || tiIs8(A0->dataType)) {
      // Bits above the element are cleared first. An 8-bit 0x80 held sign-extended as 0xFFFFFF80
      // would otherwise answer 31 instead of 7.
      L.appendPlain(PXOp_And, {A0, factory.getRegisterOperand(
                                       tiIs16(A0->dataType) ? 0xFFFFu : 0xFFu, PXDT_Int32)})
          ->destination = D;
      L.appendPlain(TIOp_HighestBit, {D})->destination = D;
    } else {
      reportIntrinsicError(CI, "finds the top bit of a floating-point operand");
    }
    return true;
  }
  case ZYTIntrinsic::rotate: {
    const PXOperand *A0 = arg(0), *A1 = arg(1);
    const PXOperand *D = writer.getOperand(&CI, A0->dataType, PXSign_Keep);
    // True means that a 64-bit rotate has been emitted; narrower types go on to the tests below.
    if (PXArithmeticTranslator(writer, factory, insts).emit64BitPairOp(TIOp_Rotate64, D, A0, A1))
      return true;
    if (tiIs32(A0->dataType)) {
      L.appendMove(A1)->destination = D;
      L.appendPlain(TIOp_Rotate, {A0, D})->destination = D;
    } else if (tiIs16(A0->dataType) || tiIs8(A0->dataType)) {
      // A 32-bit rotate of a narrow value would push its top bits above the
      // value instead of round to its bottom. The value is written twice,
      // side by side, shifted by the count, and the upper copy's place is
      // the rotated value.
      const uint32_t W = tiIs16(A0->dataType) ? 16 : 8;
      // Traced for the 8-bit value 0x81 and count 1: Twice is 0x81, Upper 0x8100, their union
      // 0x8181; shifted left it is 0x10302, shifted right by 8 it is 0x103, and the mask leaves
      // 0x03. D is written by the last step alone, so the sources stay readable until then.
      const PXOperand *Mask = factory.getRegisterOperand((1u << W) - 1, PXDT_UInt32);
      const PXOperand *Width = factory.getRegisterOperand(W, PXDT_UInt32);
      const PXOperand *Twice = factory.newTempOperand(PXDT_UInt32, D->componentCount);
      const PXOperand *Upper = factory.newTempOperand(PXDT_UInt32, D->componentCount);
      const PXOperand *Count = factory.newTempOperand(PXDT_UInt32, D->componentCount);
      L.appendPlain(PXOp_And, {A0, Mask})->destination = Twice;
      L.appendPlain(PXOp_ShiftLeft, {Twice, Width})->destination = Upper;
      L.appendPlain(PXOp_Or, {Twice, Upper})->destination = Twice;
      // Counts are taken modulo the width, so 9 rotates an 8-bit value by 1. This also keeps the
      // left shift below the width, so that the wanted bits are not pushed out of the 32-bit
      // temporary.
      L.appendPlain(PXOp_And, {A1, factory.getRegisterOperand(W - 1, PXDT_UInt32)})->destination =
          Count;
      L.appendPlain(PXOp_ShiftLeft, {Twice, Count})->destination = Twice;
      L.appendPlain(PXOp_ShiftRight, {Twice, Width})->destination = Twice;
      L.appendPlain(PXOp_And, {Twice, Mask})->destination = D;
    } else {
      reportIntrinsicError(CI, "rotates a floating-point operand");
    }
    return true;
  }

  case ZYTIntrinsic::cross: {
    const PXOperand *D = writer.getOperand(&CI);
    // The cross product is written through a three-component view of D, so without this move the
    // fourth component would stay unwritten.
    L.appendMove(factory.getRegisterOperand(0, D->dataType))->destination =
        factory.componentOrSelf(D, 3);
    L.appendPlain(TIOp_Cross, {arg(0), arg(1)})->destination = factory.viewWithCount(D, 3, 0);
    return true;
  }
  case ZYTIntrinsic::dot:
  case ZYTIntrinsic::doth: {
    const PXOperand *D = writer.getOperand(&CI), *A0 = arg(0), *A1 = arg(1);
    auto *V = dyn_cast<FixedVectorType>(CI.getArgOperand(0)->getType());
    const unsigned N = V ? V->getNumElements() : 1;
    switch (N) {
    case 1:
      L.appendPlain(TIOp_Multiply, {A0, A1})->destination = D;
      break;
    case 2:
      L.appendPlain(TIOp_Dot2, {A0, A1, factory.getRegisterOperand(0, A0->dataType)})->destination =
          D;
      break;
    case 3:
      L.appendPlain(TIOp_Dot3, {A0, A1})->destination = D;
      break;
    case 4:
      L.appendPlain(TIOp_Dot4, {A0, A1})->destination = D;
      break;
    default:
      reportIntrinsicError(CI, "takes the dot product of more than 4 elements");
    }
    return true;
  }

  case ZYTIntrinsic::pack:
  case ZYTIntrinsic::packscale:
  case ZYTIntrinsic::packscaleu:
  case ZYTIntrinsic::packu:
  case ZYTIntrinsic::unpack:
  case ZYTIntrinsic::unpackscale:
  case ZYTIntrinsic::unpackscaleu:
  case ZYTIntrinsic::unpacku:
    translatePackIntrinsic(CI, ID);
    return true;

  case ZYTIntrinsic::ugetgroupid:
  case ZYTIntrinsic::ugetlocalid:
    translateWorkItemIdIntrinsic(CI, ID == ZYTIntrinsic::ugetlocalid);
    return true;

  default:
    reportIntrinsicError(CI, "must have been replaced before the writer");
    return true;
  }
}

// The integer families with high and low halves. D, A0, A1 (and A2) are
// fetched with the family's signedness.
void PXIntrinsicTranslator::translateHalvesFamily(CallInst &CI, bool S, unsigned FamilyCode) {
  const HalvesFamily Family = static_cast<HalvesFamily>(FamilyCode);
  PXInstList &L = insts;
  // The third argument exists for the multiply-adds alone and must not be asked for otherwise.
  const bool ThreeOperands = Family == HalvesFamily::MadHigh || Family == HalvesFamily::MadLow;
  const PXOperand *D = writer.getValueOperand(&CI, S);
  const PXOperand *A0 = writer.getValueOperand(CI.getArgOperand(0), S);
  const PXOperand *A1 = writer.getValueOperand(CI.getArgOperand(1), S);
  const PXOperand *A2 = ThreeOperands ? writer.getValueOperand(CI.getArgOperand(2), S) : nullptr;
  auto negate = [&](const PXOperand *From, const PXOperand *To) {
    PXInst *I = L.appendMove(From);
    I->firstSourceFlagA = 1;
    I->destination = To;
  };
  // For the wide instructions First receives the low half and Second the high half; swapping them
  // would swap the answers of the High and Low families.
  auto both = [&](PXInst *I, const PXOperand *First, const PXOperand *Second) {
    I->destination = First;
    I->secondDestination = Second;
  };

  // 64-bit elements.
  PXArithmeticTranslator Arithmetic(writer, factory, insts);
  // emit64BitPairOp returns true once it has emitted a 64-bit operation; false leads through the
  // break to the 32-, 16- and 8-bit code after the switch. SubHigh, MadHigh and MadLow are built
  // from several instructions instead.
  switch (Family) {
  case HalvesFamily::AddHigh:
    if (Arithmetic.emit64BitPairOp(TIOp_AddHigh64, D, A0, A1))
      return;
    break;
  case HalvesFamily::AddLow:
    if (Arithmetic.emit64BitPairOp(PXOp_Add64, D, A0, A1))
      return;
    break;
  case HalvesFamily::SubLow:
    if (Arithmetic.emit64BitPairOp(PXOp_Subtract64, D, A0, A1))
      return;
    break;
  case HalvesFamily::MulHigh:
    if (Arithmetic.emit64BitPairOp(TIOp_MulHigh64, D, A0, A1))
      return;
    break;
  case HalvesFamily::MulLow:
    if (Arithmetic.emit64BitPairOp(PXOp_Multiply64, D, A0, A1))
      return;
    break;
  case HalvesFamily::SubHigh:
    if (tiBits(CI.getArgOperand(0)) == 64) {
      // The difference is formed as A0 + (0 - A1). Zero stands for both words of the minuend:
      // negating 3 gives the pair 0xFFFFFFFD, 0xFFFFFFFF. The elements can share T2, as each round
      // rewrites it before reading it.
      const PXOperand *T2 = factory.newTempOperand(A1->dataType, 2);
      const PXOperand *Zero = factory.getRegisterOperand(0, PXDT_UInt32);
      for (uint32_t K = 0; K + 1 < A0->componentCount; K += 2) {
        both(L.appendPlain(PXOp_Subtract64, {Zero, Zero, factory.componentOrSelf(A1, K),
                                             factory.componentOrSelf(A1, K + 1)}),
             factory.getComponentOperand(T2, 0), factory.getComponentOperand(T2, 1));
        both(
            L.appendPlain(TIOp_AddHigh64,
                          {factory.componentOrSelf(A0, K), factory.componentOrSelf(A0, K + 1),
                           factory.getComponentOperand(T2, 0), factory.getComponentOperand(T2, 1)}),
            factory.componentOrSelf(D, K), factory.componentOrSelf(D, K + 1));
      }
      return;
    }
    break;
  case HalvesFamily::MadHigh:
    if (tiBits(CI.getArgOperand(0)) == 64) {
      for (uint32_t K = 0; K + 1 < D->componentCount; K += 2) {
        const PXOperand *Sources[] = {
            factory.componentOrSelf(A0, K), factory.componentOrSelf(A0, K + 1),
            factory.componentOrSelf(A1, K), factory.componentOrSelf(A1, K + 1)};
        // P is the full 128-bit product, lowest word first: the plain multiply supplies words 0
        // and 1, the high multiply words 2 and 3.
        const PXOperand *P = factory.newTempOperand(D->dataType, 4);
        both(L.appendPlain(PXOp_Multiply64, Sources), factory.getComponentOperand(P, 0),
             factory.getComponentOperand(P, 1));
        both(L.appendPlain(TIOp_MulHigh64, Sources), factory.getComponentOperand(P, 2),
             factory.getComponentOperand(P, 3));
        // X is the addend extended to 128 bits. It has to be added at full width, because a carry
        // out of the low words changes the high half that is the answer.
        const PXOperand *X = factory.newTempOperand(D->dataType, 4);
        L.appendMove(factory.componentOrSelf(A2, K))->destination =
            factory.getComponentOperand(X, 0);
        L.appendMove(factory.componentOrSelf(A2, K + 1))->destination =
            factory.getComponentOperand(X, 1);
        // G is non-zero when the addend's top bit is set. For the signed form that selects all
        // ones for words 2 and 3, so -1 stays -1 at 128 bits; for the unsigned form both choices
        // are 0.
        const PXOperand *G = factory.newTempOperand(PXDT_UInt32, 1);
        L.appendPlain(PXOp_And, {factory.getComponentOperand(X, 1),
                                 factory.getRegisterOperand(0x80000000u, PXDT_UInt32)})
            ->destination = G;
        const PXOperand *Extension = factory.getRegisterOperand(S ? 0xFFFFFFFFu : 0, PXDT_UInt32);
        for (uint32_t W = 2; W < 4; ++W)
          L.appendPlain(PXOp_Select, {G, Extension, factory.getRegisterOperand(0, PXDT_UInt32)})
              ->destination = factory.getComponentOperand(X, W);
        const PXOperand *R = factory.newTempOperand(PXDT_UInt32, 4);
        const PXOperand *Carry = factory.newTempOperand(PXDT_UInt32, 1);
        const PXOperand *Y = factory.newTempOperand(PXDT_UInt32, 1);
        const PXOperand *K1 = factory.newTempOperand(PXDT_UInt32, 1);
        const PXOperand *K2 = factory.newTempOperand(PXDT_UInt32, 1);
        L.appendMove(factory.getRegisterOperand(0, PXDT_UInt32))->destination = Carry;
        // One round adds two words and the incoming carry. K1 and K2 cannot both be 1: if the
        // first sum wraps, it is at most 0xFFFFFFFE, and adding 1 cannot wrap it again. With words
        // 0xFFFFFFFF and 1, Y is 0, K1 is 1 and the next round starts with Carry 1.
        for (uint32_t W = 0; W < 4; ++W) {
          // The words are added unsigned: the carries chain the 128-bit sum.
          both(
              L.appendPlain(TIOp_AddWide,
                            {factory.withDataType(factory.getComponentOperand(P, W), PXDT_UInt32),
                             factory.withDataType(factory.getComponentOperand(X, W), PXDT_UInt32)}),
              Y, K1);
          both(L.appendPlain(TIOp_AddWide, {Y, Carry}), Y, K2);
          L.appendPlain(PXOp_Add, {K1, K2})->destination = Carry;
          L.appendMove(Y)->destination = factory.getComponentOperand(R, W);
        }
        // Words 0 and 1 were needed for their carries; the answer is the high half, and a carry
        // out of word 3 is dropped.
        L.appendMove(factory.getComponentOperand(R, 2))->destination =
            factory.componentOrSelf(D, K);
        L.appendMove(factory.getComponentOperand(R, 3))->destination =
            factory.componentOrSelf(D, K + 1);
      }
      return;
    }
    break;
  case HalvesFamily::MadLow:
    if (tiBits(&CI) == 64) {
      for (uint32_t K = 0; K + 1 < D->componentCount; K += 2) {
        // The low 64 bits of the result depend on the low 64 bits of the product alone, so no
        // 128-bit sum is needed.
        const PXOperand *T2 = factory.newTempOperand(D->dataType, 2);
        both(L.appendPlain(PXOp_Multiply64,
                           {factory.componentOrSelf(A0, K), factory.componentOrSelf(A0, K + 1),
                            factory.componentOrSelf(A1, K), factory.componentOrSelf(A1, K + 1)}),
             factory.getComponentOperand(T2, 0), factory.getComponentOperand(T2, 1));
        both(L.appendPlain(PXOp_Add64,
                           {factory.getComponentOperand(T2, 0), factory.getComponentOperand(T2, 1),
                            factory.componentOrSelf(A2, K), factory.componentOrSelf(A2, K + 1)}),
             factory.componentOrSelf(D, K), factory.componentOrSelf(D, K + 1));
      }
      return;
    }
    break;
  }

  // The first operand's data type decides for the whole call.
  const uint32_t T0 = A0->dataType;
  if (!tiIs32(T0) && !tiIs16(T0) && !tiIs8(T0)) {
    reportIntrinsicError(CI, "takes integer halves of a floating-point operand");
    return;
  }

  if (tiIs32(T0)) {
    switch (Family) {
    case HalvesFamily::AddHigh:
    case HalvesFamily::AddLow: {
      // The wide add writes both halves, so the unwanted one goes to the temporary Q. Unsigned
      // 0xFFFFFFFF + 1 gives 0 in the first destination and 1 in the second.
      const PXOperand *Q = factory.newTempOperand(D->dataType, D->componentCount);
      PXInst *I = L.appendPlain(TIOp_AddWide, {A0, A1});
      Family == HalvesFamily::AddHigh ? both(I, Q, D) : both(I, D, Q);
      return;
    }
    case HalvesFamily::SubHigh:
    case HalvesFamily::SubLow: {
      // A1 is negated into a temporary, which leaves A1 itself unchanged for other users. 7 - 3
      // becomes 7 + 0xFFFFFFFD, whose low word is 4.
      const PXOperand *Q1 = factory.newTempOperand(D->dataType, D->componentCount);
      const PXOperand *Q2 = factory.newTempOperand(D->dataType, D->componentCount);
      negate(A1, Q2);
      PXInst *I = L.appendPlain(TIOp_AddWide, {A0, Q2});
      Family == HalvesFamily::SubHigh ? both(I, Q1, D) : both(I, D, Q1);
      return;
    }
    case HalvesFamily::MulHigh: {
      const PXOperand *Q = factory.newTempOperand(D->dataType, D->componentCount);
      both(L.appendPlain(TIOp_MulWide, {A0, A1}), Q, D);
      return;
    }
    case HalvesFamily::MulLow:
      L.appendPlain(TIOp_Multiply, {A0, A1})->destination = D;
      return;
    case HalvesFamily::MadHigh: {
      const PXOperand *Q = factory.newTempOperand(D->dataType, D->componentCount);
      both(L.appendPlain(TIOp_MulAddWide, {A0, A1, A2}), Q, D);
      return;
    }
    case HalvesFamily::MadLow:
      L.appendPlain(TIOp_MultiplyAdd, {A0, A1, A2})->destination = D;
      return;
    }
  }

  // 16- and 8-bit elements: the operands are moved into wider or same-width
  // temporaries and the result taken from the exact word.
  const bool Is16 = tiIs16(T0);
  // Products need twice the element's width. The largest unsigned 8-bit multiply-add, 0xFF * 0xFF
  // + 0xFF, is 0xFF00 and still fits 16 bits; in the same way 16-bit elements fit 32.
  const bool Multiplies = Family == HalvesFamily::MulHigh || Family == HalvesFamily::MulLow ||
                          Family == HalvesFamily::MadHigh || Family == HalvesFamily::MadLow;
  uint32_t W;
  if (Multiplies)
    W = Is16 ? (S ? PXDT_Int32 : PXDT_UInt32) : (S ? PXDT_Int16 : PXDT_UInt16);
  else
    W = Is16 ? (S ? PXDT_Int16 : PXDT_UInt16) : (S ? PXDT_Int8 : PXDT_UInt8);
  // 0 tells widen to keep each operand's own component count, as sums do; products use the
  // result's count.
  const uint32_t Count = Multiplies ? D->componentCount : 0;
  auto widen = [&](const PXOperand *A) {
    const PXOperand *X = factory.newTempOperand(W, Count ? Count : A->componentCount);
    writer.emitMoveWithModifiers(A, 0, 0)->destination = X;
    return X;
  };
  const PXOperand *X1 = widen(A0), *X2 = widen(A1);
  const PXOperand *X3 = ThreeOperands ? widen(A2) : nullptr;
  const PXOperand *Shift =
      factory.getRegisterOperand(Is16 ? 16 : 8, Multiplies ? PXDT_UInt32 : PXDT_Int32);
  switch (Family) {
  case HalvesFamily::AddHigh:
  case HalvesFamily::SubHigh:
    if (Family == HalvesFamily::SubHigh)
      negate(X2, X2);
    L.appendPlain(PXOp_Add, {X1, X2})->destination = D;
    L.appendPlain(PXOp_ShiftRight, {D, Shift})->destination = D;
    return;
  case HalvesFamily::AddLow:
  case HalvesFamily::SubLow:
    if (Family == HalvesFamily::SubLow)
      negate(X2, X2);
    L.appendPlain(PXOp_Add, {X1, X2})->destination = D;
    return;
  case HalvesFamily::MulHigh:
    // The product stays in the wide X1 until the shift has brought its high half down, since D is
    // typed for the result. Unsigned 8-bit 200 * 3 is 600, or 0x258, and the shift by 8 leaves 2.
    L.appendPlain(TIOp_Multiply, {X1, X2})->destination = X1;
    L.appendPlain(PXOp_ShiftRight, {X1, Shift})->destination = D;
    return;
  case HalvesFamily::MulLow:
    L.appendPlain(TIOp_Multiply, {X1, X2})->destination = D;
    return;
  case HalvesFamily::MadHigh:
    // The addend goes in before the shift, so its carry counts: 200 * 3 + 200 is 800, or 0x320,
    // whose high byte is 3 and not 2.
    L.appendPlain(TIOp_MultiplyAdd, {X1, X2, X3})->destination = X1;
    L.appendPlain(PXOp_ShiftRight, {X1, Shift})->destination = D;
    return;
  case HalvesFamily::MadLow:
    L.appendPlain(TIOp_MultiplyAdd, {X1, X2, X3})->destination = D;
    return;
  }
}

void PXIntrinsicTranslator::translatePackIntrinsic(CallInst &CI, ZYTIntrinsic ID) {
  PXInstList &L = insts;
  const bool Unpack = ID == ZYTIntrinsic::unpack || ID == ZYTIntrinsic::unpackscale ||
                      ID == ZYTIntrinsic::unpackscaleu || ID == ZYTIntrinsic::unpacku;
  const bool S = ID == ZYTIntrinsic::pack || ID == ZYTIntrinsic::packscale ||
                 ID == ZYTIntrinsic::unpack || ID == ZYTIntrinsic::unpackscale;
  const bool Scaled = ID == ZYTIntrinsic::packscale || ID == ZYTIntrinsic::packscaleu ||
                      ID == ZYTIntrinsic::unpackscale || ID == ZYTIntrinsic::unpackscaleu;
  bool IsConstant = false;
  // B is the width of one packed element and selects the format F; K carries the scaling choice as
  // 1 or 0.
  const uint32_t B = uint32_t(tiConstant(CI.getArgOperand(1), IsConstant));
  const PXOperand *F = getPackFormatOperand(B, S);
  const PXOperand *K = factory.getRegisterOperand(Scaled ? 1 : 0, PXDT_Float32);
  const PXOperand *Z = factory.getRegisterOperand(0, PXDT_Float32);
  if (!Unpack) {
    const PXOperand *Src = writer.getOperand(CI.getArgOperand(0));
    const PXOperand *D = writer.getValueOperand(&CI, S);
    const uint32_t N = writer.getTypeSizeInfo().getNumDwords(CI.getArgOperand(0)->getType());
    // Four elements of B bits fill B / 8 words of 32 bits: 1, 2 or 4 words for 8, 16 or 32 bits.
    const uint32_t WordsPerGroup = B / 8;
    const PXOperand *Q = factory.newTempOperand(D->dataType, 4);
    uint32_t J = 0;
    // Each round packs four source dwords into Q and moves the filled words on. J keeps counting
    // across rounds: 8 dwords at 8 bits put their first word in component 0 of D and the second in
    // component 1.
    for (uint32_t G = 0; G < N; G += 4) {
      const PXOperand *G4 = factory.viewWithCount(factory.componentOrSelf(Src, G), 4, PXSwz_XYZW);
      L.appendOp200(G4, F, K, Z)->destination = Q;
      for (uint32_t I = 0; I < WordsPerGroup && I < D->componentCount; ++I, ++J)
        L.appendMove(factory.getComponentOperand(Q, I))->destination =
            factory.componentOrSelf(D, J);
    }
    return;
  }
  // P is the number of elements in one 32-bit word; 0 marks a width that cannot be unpacked and
  // leads to the error below.
  const uint32_t P = B == 8 ? 4 : B == 16 ? 2 : B == 32 ? 1 : 0;
  if (!IsConstant || P == 0) {
    reportIntrinsicError(CI, "unpacks elements of a bit count other than 8, 16 and 32");
    return;
  }
  const PXOperand *D = writer.getOperand(&CI);
  const PXOperand *A0 = writer.getValueOperand(CI.getArgOperand(0), S);
  const PXOperand *Q = factory.newTempOperand(A0->dataType, 4);
  // Word J / P of the source feeds the elements from J on: at 16 bits, J = 0 reads word 0 and J =
  // 2 reads word 1.
  for (uint32_t J = 0; J < D->componentCount; J += P) {
    const PXOperand *V = factory.viewWithCount(factory.componentOrSelf(D, J), 4, PXSwz_XYZW);
    L.appendMove(factory.componentOrSelf(A0, J / P))->destination = Q;
    L.appendUnpack(Q, F, K, Z)->destination = V;
  }
}

void PXIntrinsicTranslator::translateWorkItemIdIntrinsic(CallInst &CI, bool Local) {
  PXInstList &L = insts;
  const unsigned Base = Local ? TILocalIdSlot : TIGroupIdSlot;
  // A size left at 0 is unknown. It passes neither test for 1 below, so the id is then read from
  // the work-item values.
  unsigned Size[TIDimensions] = {0, 0, 0};
  if (Local && writer.getCurrentKernel())
    getRequiredWorkGroupSize(writer.getAPIKind(), writer.getCurrentKernel(), Size[0], Size[1],
                             Size[2]);
  bool IsConstant = false;
  const uint64_t K = tiConstant(CI.getArgOperand(0), IsConstant);
  // A literal dimension needs no instruction of its own here: the call's value is bound to an
  // operand. The range test comes first in the condition, which keeps Size[K] inside its three
  // entries.
  if (IsConstant) {
    // Dimensions above 2 have id 0, as has a dimension of one work-item.
    if (K >= TIDimensions || (Local && Size[K] == 1))
      writer.bindValueToOperand(&CI, factory.getRegisterOperand(0, PXDT_UInt32));
    else
      writer.bindValueToOperand(&CI, writer.records().getWorkItemValue(Base + unsigned(K)));
    return;
  }
  const PXOperand *R = writer.getOperand(&CI, PXDT_UInt32, PXSign_Keep);
  // With one work-item in the group each local id is 0, whatever dimension is asked for at run
  // time, and no switch is needed.
  if (Local && Size[0] * Size[1] * Size[2] == 1) {
    L.appendMove(factory.getRegisterOperand(0, PXDT_UInt32))->destination = R;
    return;
  }
  // Op161 opens a switch on the dimension and Op162 an arm. The arms move into the same R and
  // close with their own EndCase, and the default arm also writes R, so R is set on each path. A
  // group id asked for with dimension 1 reads slot 49.
  L.appendOp161(writer.getOperand(CI.getArgOperand(0)));
  for (unsigned D = 0; D < TIDimensions; ++D) {
    L.appendOp162(factory.getRegisterOperand(D, PXDT_UInt32));
    L.appendMove(writer.records().getWorkItemValue(Base + D))->destination = R;
    L.appendPlain(PXOp_EndCase, {});
  }
  L.appendPlain(PXOp_DefaultCase, {});
  L.appendMove(factory.getRegisterOperand(0, PXDT_UInt32))->destination = R;
  L.appendPlain(PXOp_EndCase, {});
  L.appendPlain(PXOp_EndSwitch, {});
}

void PXIntrinsicTranslator::translateBlockTransfer(CallInst &CI, ZYTIntrinsic ID) {
  PXInstList &L = insts;
  bool IsConstant = false;
  if (ID == ZYTIntrinsic::burststore) {
    const uint32_t N = uint32_t(tiConstant(CI.getArgOperand(1), IsConstant));
    const uint32_t O = uint32_t(tiConstant(CI.getArgOperand(2), IsConstant));
    const PXOperand *P = writer.getOperand(CI.getArgOperand(0));
    // O counts 4-byte words while the address is in bytes, so an offset of 3 adds 12. The sum goes
    // to a fresh pair Q, leaving the pointer operand as it was for other users; offset 0 needs no
    // addition.
    if (O != 0) {
      const PXOperand *Q = factory.newTempOperand(PXDT_Int32, 2, CI.getArgOperand(0));
      PXDestinationSetter(
          memory().emitAddressArithmetic(P, factory.getRegisterOperand(4 * O, PXDT_Int32)), writer)
          .set(Q);
      P = Q;
    }
    PXInst *I = memory().emitBufferStore(P, writer.getOperand(CI.getArgOperand(3)), N,
                                         tiAddressSpace(CI.getArgOperand(0)), false);
    // OR-ing keeps the flags that the store already carries.
    I->flags |= tiCoherency(CI);
    return;
  }
  if (ID == ZYTIntrinsic::burstload) {
    const uint32_t N = uint32_t(tiConstant(CI.getArgOperand(1), IsConstant));
    const uint32_t O = uint32_t(tiConstant(CI.getArgOperand(2), IsConstant));
    const PXOperand *D = writer.getOperand(&CI), *P = writer.getOperand(CI.getArgOperand(0));
    const unsigned AS = tiAddressSpace(CI.getArgOperand(0));
    // These address spaces share a load that takes the offset O itself, so no separate address is
    // computed.
    if (AS == addrspace::Global || AS == addrspace::Constant || AS == addrspace::Wide) {
      PXInst *I = memory().appendGlobalLoad(P, O, N, AS, nullptr, nullptr, 0);
      I->flags |= tiCoherency(CI);
      I->destination = D;
      return;
    }
    // Local memory is read through its buffer at a byte address, so the offset is added here even
    // when it is 0, with 4 bytes for each step of O.
    if (AS == addrspace::Local) {
      const PXOperand *B = memory().localBufferFor(CI.getArgOperand(0));
      const PXOperand *Q = factory.newTempOperand(P->dataType, P->componentCount);
      PXDestinationSetter(
          memory().emitAddressArithmetic(P, factory.getRegisterOperand(4 * O, PXDT_UInt32)), writer)
          .set(Q);
      L.appendInst(TIOp_LocalTransfer, {B, Q, factory.getRegisterOperand(N, PXDT_UInt32)}, 0,
                   PXMO_NotAtomic, 2)
          ->destination = D;
      return;
    }
    // Other address spaces, and values that are no pointers, get no load.
    return reportIntrinsicError(CI, "loads a block from address space " + Twine(AS));
  }

  // asynccopy(destination, source, element count).
  if (!CI.use_empty())
    writer.bindValueToOperand(&CI, factory.getRegisterOperand(0, PXDT_UInt32));
  Value *V0 = CI.getArgOperand(0), *V1 = CI.getArgOperand(1);
  const PXOperand *P0 = writer.getOperand(V0), *P1 = writer.getOperand(V1),
                  *N = writer.getOperand(CI.getArgOperand(2));
  // The copy runs between local and global memory, and the element type is read from the global
  // side. If that argument is not a pointer, the elements count as bytes.
  const bool LocalIsSource = tiAddressSpace(V1) == addrspace::Local;
  Value *GlobalSide = LocalIsSource ? V0 : V1;
  Type *E = GlobalSide->getType()->isPointerTy() ? GlobalSide->getType()->getPointerElementType()
                                                 : Type::getInt8Ty(CI.getContext());
  const uint32_t Z = uint32_t(writer.getTypeSizeInfo().getAllocSize(getBaseScalarType(E)));
  auto *EV = dyn_cast<FixedVectorType>(E);
  const uint32_t V = EV ? EV->getNumElements() : 1;
  // Three-component elements lie four components apart in memory, so a run of them includes the
  // padding.
  const uint32_t VPadded = V == 3 ? 4 : V;
  unsigned X = 0, Y = 0, Zs = 0;
  if (writer.getCurrentKernel())
    getRequiredWorkGroupSize(writer.getAPIKind(), writer.getCurrentKernel(), X, Y, Zs);
  // Subtracting 1 from the unsigned product makes 0, an unknown size, wrap to a huge number. Sizes
  // 1 to 128 give 0 to 127 and need no guard; 129 and up and unknown sizes get one, except in
  // coefficient update tasks.
  const bool Guard = uint32_t(X * Y * Zs - 1) >= 128 && !isCoefficientUpdateTask(CI.getFunction());
  if (Guard) {
    // Q is the OR of the three local ids, zero for work-item (0, 0, 0) alone. The If arm stays
    // empty and the copy goes into the Else arm, so one work-item of the group issues it. The
    // EndIf at the end has to be emitted under the same condition.
    const PXOperand *Q = factory.newTempOperand(PXDT_UInt32, 1);
    L.appendPlain(PXOp_Or, {writer.records().getWorkItemValue(TILocalIdSlot),
                            writer.records().getWorkItemValue(TILocalIdSlot + 1)})
        ->destination = Q;
    L.appendPlain(PXOp_Or, {Q, writer.records().getWorkItemValue(TILocalIdSlot + 2)})->destination =
        Q;
    L.appendPlain(PXOp_If, {Q});
    L.appendPlain(PXOp_Else, {});
  }
  const bool DestinationLocal = tiAddressSpace(V0) == addrspace::Local;
  const PXOperand *M = memory().getLocalMemoryOperand(DestinationLocal ? P0 : P1, 0, PXDT_None, 1,
                                                      DestinationLocal ? V0 : V1);
  // S is the byte count. For elements of three floats, a literal count of 1 copies 12 bytes,
  // without the padding, while any other count N copies 16 * N. CountIsConstant is set by the call
  // on the left of the && and so must be read after it.
  const PXOperand *S = factory.newTempOperand(PXDT_UInt32, 1);
  bool CountIsConstant = false;
  if (tiConstant(CI.getArgOperand(2), CountIsConstant) == 1 && CountIsConstant)
    L.appendMove(factory.getRegisterOperand(Z * V, PXDT_UInt32))->destination = S;
  else
    L.appendOp4(N, factory.getRegisterOperand(Z * VPadded, PXDT_UInt32))->destination = S;
  const PXOperand *G = DestinationLocal ? P1 : P0;
  const PXOperand *Lo = factory.componentOrSelf(G, 0);
  // With 32-bit pointers the address has no second component to read, so its high word is a
  // literal 0.
  const PXOperand *Hi = writer.usesPointers32() ? factory.getRegisterOperand(0, PXDT_UInt32)
                                                : factory.componentOrSelf(G, 1);
  // Local memory M is the destination of the first form; in the second it is the fourth source,
  // and no destination is set.
  if (DestinationLocal)
    L.appendPlain(TIOp_AsyncToLocal, {Hi, Lo, S})->destination = M;
  else
    L.appendPlain(TIOp_AsyncToGlobal, {Hi, Lo, S, M});
  if (Guard)
    L.appendPlain(PXOp_EndIf, {});
}

} // namespace pxc
