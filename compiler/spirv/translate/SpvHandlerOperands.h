//===- SpvHandlerOperands.h - Operand access for the handlers ---*- C++ -*-===//
//
// The operand reads every instruction handler makes: the object in a slot,
// its LLVM value, and the SPIR-V type of an object.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/translate/SpvToLlvmTranslator.h"

#include "llvm/ADT/Twine.h"

namespace pxc {

// The SPIR-V type of Object's value; null without one.
inline SpvType *getSpvValueType(const SpvObject *Object) {
  return Object ? spvDynCast<SpvType>(Object->getType()) : nullptr;
}

// The object in operand Slot of Inst; null for a literal or a missing slot.
inline SpvObject *getOperandObject(const SpvInstruction *Inst, uint32_t Slot) {
  return Slot < Inst->getOperandCount() ? Inst->getOperand(Slot).getObject() : nullptr;
}

// The LLVM value of operand Slot of Inst; null, reported, when it has none.
inline llvm::Value *getOperandValue(SpvToLlvmTranslator &T, const SpvInstruction *Inst,
                                    uint32_t Slot) {
  SpvObject *Object = getOperandObject(Inst, Slot);
  if (!Object)
    return T.fail("Internal error: the SPIR-V translator met instruction " +
                  llvm::Twine(Inst->getId()) + " without its operand " + llvm::Twine(Slot) + ".");
  return T.getValue(Object);
}

} // namespace pxc
