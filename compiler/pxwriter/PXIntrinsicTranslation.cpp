//===- PXIntrinsicTranslation.cpp - Calls of LLVM intrinsics --------------===//
//
// The intrinsics that reach the writer: block transfers first, then LLVM's
// own intrinsics with a hand-written expansion, then the target's
// "llvm.zyt." intrinsics (PXTargetIntrinsics.cpp), and last the table of
// intrinsics that are one instruction each. Anything else must have been
// expanded by the passes before the writer; it fails the compile naming the
// intrinsic and the function.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXIntrinsicTranslator.h"

#include "kld_polyvex.h"
#include "llvmcompat/ZYTIntrinsics.h"
#include "pxwriter/PXArithmeticTranslator.h"
#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXTranslationOpcodes.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Transforms/PrecisionInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace pxc {

namespace {

// Opcode numbers that the hand-written expansions below emit directly, without a lookup in the
// table. IntrinsicPower is the same opcode as the table's pow row, so powi and pow end in the same
// instruction, and a change to one must be made to the other.
constexpr uint32_t IntrinsicPopCount = 84;
constexpr uint32_t IntrinsicLeadingZeros = 82;
constexpr uint32_t IntrinsicTrailingZeros = 80;
constexpr uint32_t IntrinsicPower = 24;
constexpr uint32_t IntrinsicAddCarry = 224;
constexpr uint32_t IntrinsicMulWide = 206;

// One-instruction intrinsics: the opcode for OpenCL and for GLSL and
// SPIR-V, and whether the result and the sources are fetched signed.
struct IntrinsicOpcodeEntry {
  // In each row exactly one of the two IDs names an intrinsic and the other holds NoLLVM or
  // NoTarget. findIntrinsicEntry depends on this to decide which column to compare.
  Intrinsic::ID LLVMID;
  ZYTIntrinsic TargetID;
  uint32_t OpenCLOpcode, GraphicsOpcode;
  // Handed to getValueOperand when the operands are fetched: SourcesSigned covers the sources
  // together, ResultSigned the destination. The fabs row shows why they are separate, with a
  // signed source and an unsigned result.
  bool ResultSigned, SourcesSigned;
};

constexpr ZYTIntrinsic NoTarget = ZYTIntrinsic::not_intrinsic;
constexpr Intrinsic::ID NoLLVM = Intrinsic::not_intrinsic;

// Only cos, sin and log2 use different opcodes for OpenCL and graphics. A row is reached only when
// the expansion tried before it returned false, so a row for an intrinsic that
// translateGenericIntrinsic already handles would have no effect.
const IntrinsicOpcodeEntry IntrinsicOpcodeTable[] = {
    {NoLLVM, ZYTIntrinsic::atan, 280, 280, true, true},
    {NoLLVM, ZYTIntrinsic::lrp, 23, 23, true, true},
    {Intrinsic::fabs, NoTarget, 29, 29, false, true},
    {Intrinsic::ceil, NoTarget, 22, 22, true, true},
    {Intrinsic::cos, NoTarget, 37, 33, true, true},
    {Intrinsic::exp2, NoTarget, 13, 13, true, true},
    {Intrinsic::floor, NoTarget, 18, 18, true, true},
    {Intrinsic::fma, NoTarget, 5, 5, true, true},
    {Intrinsic::fmuladd, NoTarget, 5, 5, true, true},
    {NoLLVM, ZYTIntrinsic::frac, 17, 17, true, true},
    {Intrinsic::log2, NoTarget, 279, 14, true, true},
    {Intrinsic::maxnum, NoTarget, 26, 26, true, true},
    {Intrinsic::minnum, NoTarget, 25, 25, true, true},
    {Intrinsic::pow, NoTarget, 24, 24, true, true},
    {NoLLVM, ZYTIntrinsic::recip, 11, 11, true, true},
    {NoLLVM, ZYTIntrinsic::rsqrt, 12, 12, true, true},
    {Intrinsic::trunc, NoTarget, 19, 19, true, true},
    {Intrinsic::sin, NoTarget, 36, 32, true, true},
    {Intrinsic::sqrt, NoTarget, 68, 68, true, true},
    {Intrinsic::round, NoTarget, 20, 20, true, true},
    {Intrinsic::roundeven, NoTarget, 20, 20, true, true},
    {NoLLVM, ZYTIntrinsic::dFdx, 47, 47, false, false},
    {NoLLVM, ZYTIntrinsic::dFdy, 48, 48, false, false},
};

// A target ID takes priority: once it is set, the LLVM ID is ignored. The NoLLVM test matters
// because target-only rows store NoLLVM; without it, a call with neither ID would match the first
// such row, atan, instead of returning null and being reported as unsupported.
const IntrinsicOpcodeEntry *findIntrinsicEntry(Intrinsic::ID LLVMID, ZYTIntrinsic TargetID) {
  for (const IntrinsicOpcodeEntry &E : IntrinsicOpcodeTable)
    if (TargetID != NoTarget ? E.TargetID == TargetID : (E.LLVMID == LLVMID && LLVMID != NoLLVM))
      return &E;
  return nullptr;
}

// Whether the call must keep its exact floating-point meaning.
bool isPreciseIntrinsicCall(const CallInst &CI, Intrinsic::ID LLVMID, ZYTIntrinsic TargetID) {
  // A call that is no floating-point operation carries no fast-math flags, so it is answered here
  // before any flags are read.
  if (!isa<FPMathOperator>(&CI))
    return false;
  const uint32_t Flags = getPrecisionInfo(&CI).fastMathFlags;
  constexpr uint32_t NoNaNs = 2, ReassociateAndContract = 0x21;
  // The min and max calls depend only on the NaN flag: unless NaNs are ruled out, the instruction
  // has to stay precise.
  if (LLVMID == Intrinsic::maxnum || LLVMID == Intrinsic::minnum)
    return (Flags & NoNaNs) == 0;
  // Both bits of the mask must be present to give up precision. Flags of 0x01 or 0x20 alone still
  // leave an fma precise, while 0x21 does not. fmuladd is absent from the list, so it is never
  // marked precise although it shares fma's opcode.
  if (LLVMID == Intrinsic::fma || LLVMID == Intrinsic::sqrt || TargetID == ZYTIntrinsic::frac ||
      TargetID == ZYTIntrinsic::lrp)
    return (Flags & ReassociateAndContract) != ReassociateAndContract;
  return false;
}

// The width of one element, not of the whole vector: a <4 x i16> gives 16. The expansions choose
// their path by this number and take the element count from the operand's componentCount.
unsigned intrinsicScalarBits(const Value *V) {
  Type *T = V->getType()->getScalarType();
  return T->isIntegerTy() ? T->getIntegerBitWidth() : T->getPrimitiveSizeInBits();
}

// These three predicates look at the operand's data type code, which need not match the LLVM
// width. A 64-bit integer is handled as pairs of 32-bit words, and a narrow value may also sit in
// a 32-bit code, so the bit counts test both the code and intrinsicScalarBits.
bool is32BitIntegerCode(uint32_t DataType) {
  return DataType == PXDT_Int32 || DataType == PXDT_UInt32;
}
bool is16BitIntegerCode(uint32_t DataType) {
  return DataType == PXDT_Int16 || DataType == PXDT_UInt16;
}
bool is8BitIntegerCode(uint32_t DataType) {
  return DataType == PXDT_Int8 || DataType == PXDT_UInt8 || DataType == PXDT_UInt8Narrow;
}

} // namespace

// Builds the subject of an error sentence, for example "the intrinsic llvm.bswap.i48 (in f)"; the
// caller adds the rest, starting with a verb. A question mark replaces a callee or function that
// is null. The text is turned into a string within the same expression because a Twine only refers
// to its temporaries.
std::string PXIntrinsicTranslator::intrinsicCallText(const CallInst &CI) const {
  const Function *Callee = CI.getCalledFunction();
  const Function *F = CI.getFunction();
  return ("the intrinsic " + (Callee ? Callee->getName() : StringRef("?")) + " (in " +
          (F ? F->getName() : StringRef("?")) + ")")
      .str();
}

// For calls whose shape the expansion cannot handle, reported as an internal error; an intrinsic
// that no route knows goes to reportUnsupported instead. Callers return right after this, leaving
// the call without a complete translation.
void PXIntrinsicTranslator::reportIntrinsicError(const CallInst &CI, const Twine &Why) {
  writer.reportInternalError(intrinsicCallText(CI) + " " + Why);
}

// Resolves the callee to an LLVM ID and a target ID, then tries the routes in order. A route that
// returns true has finished the call, and false passes it on to the table. An indirect call has no
// callee, so both IDs stay empty and it ends in the unsupported report.
void PXIntrinsicTranslator::translate(CallInst &CI) {
  Function *Callee = CI.getCalledFunction();
  const Intrinsic::ID LLVMID = Callee ? Callee->getIntrinsicID() : NoLLVM;
  const ZYTIntrinsic TargetID = Callee ? writer.getCallTable().intrinsicOf(*Callee) : NoTarget;

  if (TargetID == ZYTIntrinsic::burstload || TargetID == ZYTIntrinsic::burststore ||
      TargetID == ZYTIntrinsic::asynccopy)
    return translateBlockTransfer(CI, TargetID);

  // Used only by the table route at the end; the expansions do not receive it.
  const bool Precise = isPreciseIntrinsicCall(CI, LLVMID, TargetID);
  // A target intrinsic never reaches the generic expansion. If its own translator declines it, the
  // table is searched by target ID.
  if (TargetID != NoTarget) {
    if (translateTargetIntrinsic(CI, TargetID))
      return;
  } else if (translateGenericIntrinsic(CI, LLVMID)) {
    return;
  }

  const IntrinsicOpcodeEntry *E = findIntrinsicEntry(LLVMID, TargetID);
  if (!E)
    return writer.reportUnsupported(
        "the intrinsic " + (Callee ? Callee->getName() : StringRef("?")), CI);
  const bool Graphics = writer.isGraphics();
  const uint32_t Opcode = Graphics ? E->GraphicsOpcode : E->OpenCLOpcode;
  // The instruction description, not the call, decides how many arguments are read: the first
  // Sources arguments become operands in call order and later ones are ignored. The check below
  // runs before any operand is fetched, so getArgOperand is never asked for an argument the call
  // lacks.
  const PolyvexInstDesc *Desc = KLDPolyvexGetInputInstDesc(Opcode, 0);
  const unsigned Sources = Desc ? Desc->sources : 0;
  if (Sources > CI.arg_size() || Sources > PXMaxSources)
    return reportIntrinsicError(CI, "has fewer arguments than its instruction takes");
  SmallVector<const PXOperand *, 4> Operands;
  for (unsigned I = 0; I < Sources; ++I)
    Operands.push_back(writer.getValueOperand(CI.getArgOperand(I), E->SourcesSigned));
  PXInst *Inst = insts.appendInst(Opcode, Operands, 0, PXMO_NotAtomic, PXMS_System);
  if (Precise)
    Inst->precise = 1;
  // The destination is filled in after the append, through the returned instruction, and only if
  // the opcode writes one.
  if (Desc && Desc->destinations != 0)
    Inst->destination = writer.getValueOperand(&CI, E->ResultSigned);
}

// Returns true when the call needs nothing more, which includes calls that emit no instruction and
// calls that were reported as errors. False means only that this switch has no case for the ID, or
// that the target translator declined a min or max, and sends the caller to the table.
bool PXIntrinsicTranslator::translateGenericIntrinsic(CallInst &CI, Intrinsic::ID ID) {
  PXInstList &L = insts;
  switch (ID) {
  case Intrinsic::assume:
  case Intrinsic::lifetime_start:
  case Intrinsic::lifetime_end:
    return true;
  // The result is simply the first argument; the expected value in the second is only a hint and
  // is dropped.
  case Intrinsic::expect:
    L.appendMove(writer.getOperand(CI.getArgOperand(0)))->destination = writer.getOperand(&CI);
    return true;
  // Joins the magnitude bits of the first argument with the sign bit of the second. For
  // copysign(1.5, -2.0) in 32-bit floats, 0x3FC00000 | 0x80000000 gives 0xBFC00000, which is -1.5.
  // The magnitude goes to a temporary because D holds the sign bit until the final Or.
  case Intrinsic::copysign: {
    const PXOperand *D = writer.getOperand(&CI);
    const PXOperand *Q = factory.newTempOperand(PXDT_UInt32, D->componentCount);
    L.appendPlain(PXOp_And, {writer.getOperand(CI.getArgOperand(0)),
                             factory.getRegisterOperand(0x7FFFFFFFu, PXDT_UInt32)})
        ->destination = Q;
    L.appendPlain(PXOp_And, {writer.getOperand(CI.getArgOperand(1)),
                             factory.getRegisterOperand(0x80000000u, PXDT_UInt32)})
        ->destination = D;
    L.appendPlain(PXOp_Or, {Q, D})->destination = D;
    return true;
  }
  case Intrinsic::powi: {
    const PXOperand *D = writer.getOperand(&CI);
    const PXOperand *A0 = writer.getOperand(CI.getArgOperand(0), PXDT_None, PXSign_Signed);
    // The exponent is an integer, while the power instruction takes both sources in the base's
    // type, so it is first moved into a temporary of that type.
    const PXOperand *Q = factory.newTempOperand(A0->dataType, A0->componentCount);
    writer.emitMoveWithModifiers(writer.getOperand(CI.getArgOperand(1)), 0, 0)->destination = Q;
    L.appendPlain(IntrinsicPower, {A0, Q})->destination = D;
    return true;
  }
  // The writer's preparation turns these into the target's own min and
  // max on every road; a module written without it still gets them here.
  case Intrinsic::smax:
    return translateTargetIntrinsic(CI, ZYTIntrinsic::max);
  case Intrinsic::smin:
    return translateTargetIntrinsic(CI, ZYTIntrinsic::min);
  case Intrinsic::umax:
    return translateTargetIntrinsic(CI, ZYTIntrinsic::umax);
  case Intrinsic::umin:
    return translateTargetIntrinsic(CI, ZYTIntrinsic::umin);
  case Intrinsic::ctpop:
    translatePopCount(CI);
    return true;
  case Intrinsic::ctlz:
  case Intrinsic::cttz:
    translateBitCount(CI, ID == Intrinsic::ctlz);
    return true;
  case Intrinsic::bswap:
    translateByteSwap(CI);
    return true;
  case Intrinsic::fshl:
  case Intrinsic::fshr:
    translateFunnelShift(CI, ID == Intrinsic::fshl);
    return true;
  case Intrinsic::sadd_sat:
  case Intrinsic::uadd_sat:
  case Intrinsic::ssub_sat:
  case Intrinsic::usub_sat: {
    const bool Signed = ID == Intrinsic::sadd_sat || ID == Intrinsic::ssub_sat;
    const bool Add = ID == Intrinsic::sadd_sat || ID == Intrinsic::uadd_sat;
    // Saturation is shared with the arithmetic translator, built here on the same writer, factory
    // and instruction list. It is given the element width because the limits depend on it: a
    // signed 8-bit add clamps to -128 and 127, a 16-bit one to -32768 and 32767.
    PXArithmeticTranslator(writer, factory, insts)
        .emitSaturatingAddSub(writer.getValueOperand(&CI, Signed),
                              writer.getValueOperand(CI.getArgOperand(0), Signed),
                              writer.getValueOperand(CI.getArgOperand(1), Signed), Add, Signed,
                              intrinsicScalarBits(&CI));
    return true;
  }
  case Intrinsic::sadd_with_overflow:
  case Intrinsic::uadd_with_overflow:
  case Intrinsic::ssub_with_overflow:
  case Intrinsic::usub_with_overflow:
  case Intrinsic::smul_with_overflow:
  case Intrinsic::umul_with_overflow:
    translateOverflowIntrinsic(CI, ID);
    return true;
  default:
    return false;
  }
}

void PXIntrinsicTranslator::translatePopCount(CallInst &CI) {
  PXInstList &L = insts;
  const PXOperand *D = writer.getOperand(&CI);
  const PXOperand *A0 = writer.getOperand(CI.getArgOperand(0));
  if (intrinsicScalarBits(&CI) == 64) {
    // Each 64-bit element is two neighbouring components, low word first. The counts of both words
    // are added into the low result word and the high one is cleared, since a sum of at most 64
    // needs no carry. 0xFFFFFFFF00000001 gives 1 + 32 = 33. Writing the bound as K + 1 also keeps
    // it false for a count of zero, where subtracting 1 would wrap.
    for (uint32_t K = 0; K + 1 < A0->componentCount; K += 2) {
      const PXOperand *Q1 = factory.newTempOperand(A0->dataType, 1);
      const PXOperand *Q2 = factory.newTempOperand(A0->dataType, 1);
      L.appendPlain(IntrinsicPopCount, {factory.componentOrSelf(A0, K)})->destination = Q1;
      L.appendPlain(IntrinsicPopCount, {factory.componentOrSelf(A0, K + 1)})->destination = Q2;
      L.appendPlain(PXOp_Add, {Q1, Q2})->destination = factory.componentOrSelf(D, K);
      L.appendMove(factory.getRegisterOperand(0, D->dataType))->destination =
          factory.componentOrSelf(D, K + 1);
    }
    return;
  }
  // Bits above the narrow value must not be counted: an 8-bit -1 held as 0xFFFFFFFF would count 32
  // instead of 8. D holds the masked word and is then counted in place by the last instruction.
  if (is8BitIntegerCode(A0->dataType) || is16BitIntegerCode(A0->dataType)) {
    const uint32_t Mask = is8BitIntegerCode(A0->dataType) ? 0xFFu : 0xFFFFu;
    L.appendPlain(PXOp_And, {A0, factory.getRegisterOperand(Mask, PXDT_Int32)})->destination = D;
  } else if (is32BitIntegerCode(A0->dataType)) {
    L.appendMove(A0)->destination = D;
  } else {
    return reportIntrinsicError(CI, "counts the bits of a floating-point operand");
  }
  L.appendPlain(IntrinsicPopCount, {D})->destination = D;
}

// ctlz and cttz (and the target's flsb, a cttz). Narrow values count on
// their zero-extended word: leading zeros then include the 32 - w bits
// above the value, which are taken off again; trailing zeros are bounded
// by ones set above the value.
void PXIntrinsicTranslator::translateBitCount(CallInst &CI, bool Leading) {
  PXInstList &L = insts;
  const PXOperand *D = writer.getOperand(&CI);
  const PXOperand *A0 = writer.getOperand(CI.getArgOperand(0));
  // The width is taken from the argument rather than from the result, because it is the argument's
  // bits that are counted.
  const unsigned Bits = intrinsicScalarBits(CI.getArgOperand(0));
  const uint32_t Count = Leading ? IntrinsicLeadingZeros : IntrinsicTrailingZeros;
  if (!is32BitIntegerCode(A0->dataType) && !is16BitIntegerCode(A0->dataType) &&
      !is8BitIntegerCode(A0->dataType))
    return reportIntrinsicError(CI, "counts the bits of a floating-point operand");
  if (Bits == 64) {
    for (uint32_t K = 0; K + 1 < A0->componentCount; K += 2) {
      const PXOperand *Low = factory.componentOrSelf(D, K),
                      *High = factory.componentOrSelf(D, K + 1);
      // Leading zeros look at the high word first, trailing ones at the low.
      const PXOperand *First = factory.componentOrSelf(A0, Leading ? K + 1 : K);
      const PXOperand *Second = factory.componentOrSelf(A0, Leading ? K : K + 1);
      L.appendMove(factory.getRegisterOperand(0, High->dataType))->destination = High;
      // If the word looked at first is not zero it holds the answer; otherwise its 32 bits are all
      // zeros and are added to the count of the other word. ctlz of the 64-bit value 1 finds a
      // zero high word, counts 31 in the low word and yields 63. The result's high word was
      // already cleared above, as the count fits the low one.
      L.appendPlain(PXOp_If, {First});
      L.appendPlain(Count, {First})->destination = Low;
      L.appendPlain(PXOp_Else, {});
      L.appendPlain(Count, {Second})->destination = Low;
      L.appendPlain(PXOp_Add, {Low, factory.getRegisterOperand(32, Low->dataType)})->destination =
          Low;
      L.appendPlain(PXOp_EndIf, {});
    }
    return;
  }
  if (Bits >= 32 || is32BitIntegerCode(A0->dataType)) {
    if (Bits < 32 && Leading) {
      // A narrow value in a 32-bit code still counts only its own bits.
      const PXOperand *Q = factory.newTempOperand(PXDT_UInt32, A0->componentCount);
      // Example for 8 bits: 0x10 has 27 leading zeros as a 32-bit word, and taking off 32 - 8 = 24
      // leaves 3. The mask shift is valid because Bits is below 32 on this path.
      L.appendPlain(PXOp_And, {A0, factory.getRegisterOperand((1u << Bits) - 1, PXDT_UInt32)})
          ->destination = Q;
      L.appendPlain(Count, {Q})->destination = D;
      L.appendPlain(PXOp_Subtract, {D, factory.getRegisterOperand(32 - Bits, PXDT_UInt32)})
          ->destination = D;
      return;
    }
    L.appendPlain(Count, {A0})->destination = D;
    return;
  }
  const PXOperand *Q = factory.newTempOperand(PXDT_UInt32, A0->componentCount);
  const uint32_t ValueMask = Bits == 8 ? 0xFFu : 0xFFFFu;
  if (Leading) {
    L.appendPlain(PXOp_And, {A0, factory.getRegisterOperand(ValueMask, PXDT_UInt32)})->destination =
        Q;
    L.appendPlain(Count, {Q})->destination = D;
    L.appendPlain(PXOp_Subtract, {D, factory.getRegisterOperand(32 - Bits, PXDT_UInt32)})
        ->destination = D;
    return;
  }
  // The ones above the value stop the count at its width. An 8-bit 0 becomes 0xFFFFFF00, whose
  // trailing zeros number 8, while a nonzero value finds its own lowest set bit first and is not
  // affected.
  L.appendPlain(PXOp_Or, {A0, factory.getRegisterOperand(~ValueMask, PXDT_UInt32)})->destination =
      Q;
  L.appendPlain(Count, {Q})->destination = D;
}

void PXIntrinsicTranslator::emitByteSwap32(const PXOperand *S, const PXOperand *R) {
  PXInstList &L = insts;
  auto imm = [&](uint32_t V) { return factory.getRegisterOperand(V, PXDT_UInt32); };
  const PXOperand *Q1 = factory.newTempOperand(PXDT_UInt32, 1),
                  *Q2 = factory.newTempOperand(PXDT_UInt32, 1);
  const PXOperand *Q3 = factory.newTempOperand(PXDT_UInt32, 1),
                  *Q4 = factory.newTempOperand(PXDT_UInt32, 1);
  const PXOperand *Q5 = factory.newTempOperand(PXDT_UInt32, 1),
                  *Q6 = factory.newTempOperand(PXDT_UInt32, 1);
  // Each byte is isolated and moved to its mirrored place. 0x11223344 gives Q1 = 0x11, Q2 =
  // 0x2200, Q3 = 0x330000 and Q4 = 0x44000000, which combine to 0x44332211. The inner bytes are
  // masked before shifting so that their neighbours do not come along. R is written only by the
  // last instruction, after every read of S.
  L.appendPlain(PXOp_ShiftRight, {S, imm(24)})->destination = Q1;
  L.appendPlain(PXOp_And, {S, imm(0xFF0000)})->destination = Q2;
  L.appendPlain(PXOp_ShiftRight, {Q2, imm(8)})->destination = Q2;
  L.appendPlain(PXOp_And, {S, imm(0xFF00)})->destination = Q3;
  L.appendPlain(PXOp_ShiftLeft, {Q3, imm(8)})->destination = Q3;
  L.appendPlain(PXOp_ShiftLeft, {S, imm(24)})->destination = Q4;
  L.appendPlain(PXOp_Or, {Q2, Q1})->destination = Q5;
  L.appendPlain(PXOp_Or, {Q4, Q3})->destination = Q6;
  L.appendPlain(PXOp_Or, {Q5, Q6})->destination = R;
}

void PXIntrinsicTranslator::translateByteSwap(CallInst &CI) {
  PXInstList &L = insts;
  const PXOperand *D = writer.getOperand(&CI);
  const PXOperand *A0 = writer.getOperand(CI.getArgOperand(0));
  const PXOperand *Eight = factory.getRegisterOperand(8, PXDT_UInt32);
  switch (intrinsicScalarBits(&CI)) {
  case 16: {
    const PXOperand *Q = factory.newTempOperand(D->dataType, D->componentCount);
    L.appendPlain(PXOp_ShiftLeft, {A0, Eight})->destination = D;
    L.appendPlain(PXOp_ShiftRight, {A0, Eight})->destination = Q;
    L.appendPlain(PXOp_Or, {D, Q})->destination = D;
    // The left shift pushes the old high byte past bit 15. For 0x1234 the Or gives 0x123412, and
    // the mask leaves 0x3412.
    L.appendPlain(PXOp_And, {D, factory.getRegisterOperand(0xFFFF, PXDT_UInt32)})->destination = D;
    return;
  }
  case 32:
    for (uint32_t K = 0; K < D->componentCount; ++K)
      emitByteSwap32(factory.componentOrSelf(A0, K), factory.componentOrSelf(D, K));
    return;
  case 64:
    for (uint32_t K = 0; K + 1 < D->componentCount; K += 2) {
      // Reversing eight bytes reverses each word and also exchanges the two words, hence the
      // crossed indices. 0x1122334455667788 becomes 0x8877665544332211: the low word 0x55667788
      // supplies the high word 0x88776655. D must not share registers with A0, because the first
      // call writes D before the second reads A0.
      emitByteSwap32(factory.componentOrSelf(A0, K), factory.componentOrSelf(D, K + 1));
      emitByteSwap32(factory.componentOrSelf(A0, K + 1), factory.componentOrSelf(D, K));
    }
    return;
  default:
    return reportIntrinsicError(CI, "swaps the bytes of a width other than 16, 32 and 64 bits");
  }
}

// fshl(a, b, s) = the high word of (a:b) << s; fshr(a, b, s) = the low word
// of (a:b) >> s, with s taken modulo the width w.
void PXIntrinsicTranslator::translateFunnelShift(CallInst &CI, bool Left) {
  PXInstList &L = insts;
  const PXOperand *D = writer.getOperand(&CI);
  const PXOperand *A0 = writer.getOperand(CI.getArgOperand(0));
  const PXOperand *A1 = writer.getOperand(CI.getArgOperand(1));
  const unsigned W = intrinsicScalarBits(&CI);
  Value *Amount = CI.getArgOperand(2);
  // Matches only a scalar constant; a vector of constants takes the variable path. Both paths
  // reduce the amount with W - 1, which equals the modulo only when W is a power of two: for W =
  // 32, a shift of 35 becomes 3.
  const auto *Constant = dyn_cast<ConstantInt>(Amount);
  const PXOperand *H;
  if (Constant) {
    H = factory.getRegisterOperand(
        uint32_t(Constant->getValue().getLoBits(64).getZExtValue() & (W - 1)),
        W == 64 ? PXDT_UInt32 : D->dataType);
  } else {
    const PXOperand *S = writer.getOperand(Amount);
    const PXOperand *Q = factory.newTempOperand(D->dataType, D->componentCount);
    L.appendPlain(PXOp_And, {S, factory.getRegisterOperand(W - 1, S->dataType)})->destination = Q;
    H = Q;
  }
  const PXOperand *Zero = factory.getRegisterOperand(0, PXDT_UInt32);
  if (W == 32) {
    // One pair shift per element does the whole job, with b as the low word and a as the high
    // word. fshl keeps the high result and fshr the low one, and the other half goes to the
    // scratch Q. For a = 0x12345678, b = 0x9ABCDEF0 and a shift of 8, fshl gives 0x3456789A and
    // fshr 0x789ABCDE.
    for (uint32_t K = 0; K < D->componentCount; ++K) {
      const PXOperand *Q = factory.newTempOperand(D->dataType, 1);
      PXInst *I =
          L.appendPlain(Left ? PXOp_ShiftLeft64 : PXOp_ShiftRight64,
                        {factory.componentOrSelf(A1, K), factory.componentOrSelf(A0, K),
                         factory.componentOrSelf(H, K), factory.withDataType(Zero, H->dataType)});
      I->destination = Left ? Q : factory.componentOrSelf(D, K);
      I->secondDestination = Left ? factory.componentOrSelf(D, K) : Q;
    }
    return;
  }
  if (W == 64) {
    // Two pair shifts: (a << s) | (b >> (64 - s)) for fshl, and
    // (a << (64 - s)) | (b >> s) for fshr; a shift of 0 keeps a or b.
    for (uint32_t K = 0; K + 1 < D->componentCount; K += 2) {
      // A variable amount is itself a 64-bit value in two words, and its low word at K holds the
      // shift. A constant was reduced to a single immediate, so component 0 serves for every
      // element.
      const PXOperand *S = factory.componentOrSelf(H, Constant ? 0 : K);
      const PXOperand *Complement = factory.newTempOperand(PXDT_UInt32, 1);
      L.appendPlain(PXOp_Subtract, {factory.getRegisterOperand(64, PXDT_UInt32), S})->destination =
          Complement;
      const PXOperand *Hi = factory.newTempOperand(PXDT_UInt32, 2),
                      *Lo = factory.newTempOperand(PXDT_UInt32, 2);
      PXInst *I = L.appendPlain(PXOp_ShiftLeft64,
                                {factory.componentOrSelf(A0, K), factory.componentOrSelf(A0, K + 1),
                                 Left ? S : Complement, Zero});
      I->destination = factory.getComponentOperand(Hi, 0);
      I->secondDestination = factory.getComponentOperand(Hi, 1);
      I = L.appendPlain(PXOp_ShiftRight64,
                        {factory.componentOrSelf(A1, K), factory.componentOrSelf(A1, K + 1),
                         Left ? Complement : S, Zero});
      I->destination = factory.getComponentOperand(Lo, 0);
      I->secondDestination = factory.getComponentOperand(Lo, 1);
      const PXOperand *IsZero = factory.newTempOperand(PXDT_UInt32, 1);
      L.appendPlain(PXOp_CompareEQ, {factory.withDataType(S, PXDT_UInt32), Zero})->destination =
          IsZero;
      for (uint32_t Word = 0; Word < 2; ++Word) {
        const PXOperand *Out = factory.componentOrSelf(D, K + Word);
        L.appendPlain(PXOp_Or, {factory.getComponentOperand(Hi, Word),
                                factory.getComponentOperand(Lo, Word)})
            ->destination = Out;
        // With a shift of 0 the complement is 64, a full width. Selecting the untouched input in
        // that case means the result does not depend on what the pair shift does with 64. The
        // inputs are read here after Out has been written, so D must not overlap them.
        L.appendPlain(PXOp_Select, {IsZero, factory.componentOrSelf(Left ? A0 : A1, K + Word), Out})
            ->destination = Out;
      }
    }
    return;
  }
  // Narrower widths: the value sits in the low w bits of each word.
  const PXOperand *Complement;
  if (Constant) {
    // The reduced constant is read back from the immediate operand's registerNumber, so the
    // complement is computed now and no Subtract is emitted.
    Complement = factory.getRegisterOperand(W - H->registerNumber, H->dataType);
  } else {
    Complement = factory.newTempOperand(H->dataType, H->componentCount);
    L.appendPlain(PXOp_Subtract, {factory.getRegisterOperand(W, H->dataType), H})->destination =
        Complement;
  }
  const PXOperand *Q1 = factory.newTempOperand(A0->dataType, A0->componentCount);
  const PXOperand *Q2 = factory.newTempOperand(A1->dataType, A1->componentCount);
  const PXOperand *Mask = factory.getRegisterOperand((1u << W) - 1, A1->dataType);
  L.appendPlain(PXOp_ShiftLeft, {A0, Left ? H : Complement})->destination = Q1;
  // Only b needs masking before its right shift, which would otherwise bring bits from above the
  // value down into it; whatever a carries up there is removed by the last And. For 8-bit
  // fshl(0x12, 0x34, 4), Q1 is 0x120 and Q2 is 3, so the Or gives 0x123 and the mask 0x23.
  L.appendPlain(PXOp_And, {A1, Mask})->destination = Q2;
  L.appendPlain(PXOp_ShiftRight, {Q2, Left ? Complement : H})->destination = Q2;
  L.appendPlain(PXOp_Or, {Q1, Q2})->destination = D;
  // A shift of 0 takes its complement as w, which a 32-bit shift keeps.
  L.appendPlain(PXOp_And, {D, Mask})->destination = D;
}

void PXIntrinsicTranslator::translateOverflowIntrinsic(CallInst &CI, Intrinsic::ID ID) {
  PXInstList &L = insts;
  const bool Signed = ID == Intrinsic::sadd_with_overflow || ID == Intrinsic::ssub_with_overflow ||
                      ID == Intrinsic::smul_with_overflow;
  const uint32_t T = Signed ? PXDT_Int32 : PXDT_UInt32;
  const PXOperand *R = writer.getOperand(&CI, T, PXSign_Keep);
  // The result is a pair: R0 is the arithmetic value and R1 the overflow flag. Until the final
  // Select, R1 is a working value in which anything other than zero means overflow, and each case
  // below has to leave it in that form.
  const PXOperand *R0 = factory.componentOrSelf(R, 0), *R1 = factory.componentOrSelf(R, 1);
  if (intrinsicScalarBits(CI.getArgOperand(0)) != 32)
    return reportIntrinsicError(CI, "checks the overflow of a width other than 32 bits");
  auto setBoth = [&](PXInst *I) {
    I->destination = R0;
    I->secondDestination = R1;
  };
  switch (ID) {
  case Intrinsic::sadd_with_overflow:
  case Intrinsic::uadd_with_overflow:
  case Intrinsic::smul_with_overflow:
  case Intrinsic::umul_with_overflow: {
    const bool Add = ID == Intrinsic::sadd_with_overflow || ID == Intrinsic::uadd_with_overflow;
    // The second destination receives what does not fit in 32 bits. For the unsigned forms it is
    // already the test: 0x10000 * 0x10000 leaves a low word of 0 and a high word of 1, so it
    // overflows.
    setBoth(L.appendPlain(Add ? IntrinsicAddCarry : IntrinsicMulWide,
                          {writer.getValueOperand(CI.getArgOperand(0), Signed),
                           writer.getValueOperand(CI.getArgOperand(1), Signed)}));
    if (Signed) {
      // The exact signed result fits 32 bits when its high word is the
      // sign extension of its low word.
      const PXOperand *Sign = factory.newTempOperand(PXDT_Int32, 1);
      L.appendPlain(PXOp_ShiftRightArithmetic, {R0, factory.getRegisterOperand(31, PXDT_UInt32)})
          ->destination = Sign;
      // The Xor is zero exactly when the two words agree. For 0x7FFFFFFF + 1 the low word is
      // 0x80000000 and its sign word 0xFFFFFFFF, while the high word of the true sum is 0, so the
      // result is nonzero and overflow is flagged.
      L.appendPlain(PXOp_Xor, {R1, Sign})->destination = R1;
    }
    break;
  }
  case Intrinsic::ssub_with_overflow: {
    // a - b overflows when a and b differ in sign and the difference does
    // not keep a's sign. (Adding -b instead would miss b = INT_MIN, whose
    // negation is itself.)
    const PXOperand *A0 = writer.getOperand(CI.getArgOperand(0), PXDT_None, PXSign_Signed);
    const PXOperand *A1 = writer.getOperand(CI.getArgOperand(1), PXDT_None, PXSign_Signed);
    const PXOperand *Q = factory.newTempOperand(PXDT_Int32, 1);
    L.appendPlain(PXOp_Subtract, {A0, A1})->destination = R0;
    // Only bit 31 of these values matters. For INT_MIN - 1 the difference is 0x7FFFFFFF, a ^ b is
    // 0x80000001 and a ^ difference is 0xFFFFFFFF; their And keeps bit 31, which the shift turns
    // into 1.
    L.appendPlain(PXOp_Xor, {A0, A1})->destination = Q;
    L.appendPlain(PXOp_Xor, {A0, R0})->destination = R1;
    L.appendPlain(PXOp_And, {Q, R1})->destination = R1;
    L.appendPlain(PXOp_ShiftRight, {R1, factory.getRegisterOperand(31, PXDT_UInt32)})->destination =
        R1;
    break;
  }
  default: { // usub.with.overflow
    const PXOperand *A0 = writer.getOperand(CI.getArgOperand(0), PXDT_None, PXSign_Unsigned);
    const PXOperand *A1 = writer.getOperand(CI.getArgOperand(1), PXDT_None, PXSign_Unsigned);
    L.appendPlain(PXOp_Subtract, {A0, A1})->destination = R0;
    // An unsigned difference wraps exactly when a is less than b: 3 - 5 stores 0xFFFFFFFE in R0
    // and sets the flag.
    L.appendPlain(PXOp_CompareLT, {A0, A1})->destination = R1;
    break;
  }
  }
  // Turns the working value into exactly 1 or 0. This is needed because a wide product or the Xor
  // above can leave any nonzero word in R1.
  L.appendPlain(PXOp_Select,
                {R1, factory.getRegisterOperand(1, T), factory.getRegisterOperand(0, T)})
      ->destination = R1;
}

} // namespace pxc
