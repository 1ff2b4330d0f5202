//===- PXDivision.cpp - Integer division and remainder, float division ----===//
//
// Integer division and remainder, with 64-bit integers as component pairs,
// and float division by the reciprocal; halves without reciprocal freedom
// scale both operands when the reciprocal leaves the range.
//
//===----------------------------------------------------------------------===//

#include "pxwriter/PXArithmeticTranslator.h"

#include "pxwriter/PXFunctionWriter.h"
#include "pxwriter/PXInstList.h"
#include "pxwriter/PXTranslationOpcodes.h"

#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instruction.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr uint32_t FloatOneBits = 0x3F800000;
constexpr uint32_t FloatQuarterBits = 0x3E800000;

} // namespace

void PXArithmeticTranslator::translateDivision(Instruction &I, bool IsSigned) {
  const PXOperand *D = writer.getValueOperand(&I, IsSigned);
  const PXOperand *A = writer.getValueOperand(I.getOperand(0), IsSigned);
  const PXOperand *B = writer.getValueOperand(I.getOperand(1), IsSigned);
  if (emit64BitPairOp(PXOp_Divide64, D, A, B))
    return;
  insts.appendPlain(PXOp_Divide, {A, B})->destination = D;
}

void PXArithmeticTranslator::translateRemainder(Instruction &I, bool IsSigned) {
  const PXOperand *D = writer.getValueOperand(&I, IsSigned);
  const PXOperand *A = writer.getValueOperand(I.getOperand(0), IsSigned);
  const PXOperand *B = writer.getValueOperand(I.getOperand(1), IsSigned);
  if (emit64BitPairOp(PXOp_Remainder64, D, A, B))
    return;
  // The quotient goes to a scratch register, the remainder to D.
  PXInst *DivRem = insts.appendPlain(PXOp_DivRem, {A, B});
  DivRem->destination = factory.newTempOperand(D->dataType, D->componentCount);
  DivRem->secondDestination = D;
}

//===----------------------------------------------------------------------===//
// Division by reciprocal
//===----------------------------------------------------------------------===//

void PXArithmeticTranslator::translateFDiv(BinaryOperator &I) {
  if (I.getType()->getScalarType()->isDoubleTy())
    return writer.reportLimitation("the 64-bit floating-point fdiv", I);
  const PXOperand *D = writer.getOperand(&I);
  const PXOperand *A = writer.getOperand(I.getOperand(0));
  const PXOperand *B = writer.getOperand(I.getOperand(1));
  PXInstList &L = insts;
  L.appendPlain(PXOp_Reciprocal, {B})->destination = D;

  if (D->dataType != PXDT_Float16 || I.hasAllowReciprocal()) {
    if (A->isImmediate() && A->registerNumber == FloatOneBits)
      return;
    L.appendOp4(A, D)->destination = D;
    return;
  }
  // Half without reciprocal freedom: when the reciprocal fails the range
  // test, both operands are scaled by 0.25 before dividing.
  const PXOperand *Q = factory.newTempOperand(B->dataType, 1);
  const PXOperand *Quarter = factory.getRegisterOperand(FloatQuarterBits, PXDT_Float32);
  for (uint32_t C = 0; C < D->componentCount; ++C) {
    const PXOperand *Di = factory.componentOrSelf(D, C);
    const PXOperand *Ai = factory.componentOrSelf(A, C);
    const PXOperand *Bi = factory.componentOrSelf(B, C);
    L.appendOp29(Di)->destination = Q;
    L.appendPlain(PXOp_If, {Q});
    L.appendOp4(Ai, Di)->destination = Di;
    L.appendPlain(PXOp_Else, {});
    L.appendOp4(Ai, Quarter)->destination = Q;
    L.appendOp4(Bi, Quarter)->destination = Di;
    L.appendPlain(PXOp_Reciprocal, {Di})->destination = Di;
    L.appendOp4(Di, Q)->destination = Di;
    L.appendPlain(PXOp_EndIf, {});
  }
}

} // namespace pxc
