//===- SpvLogicalUses.cpp - Booleans kept as i1 ---------------------------===//
#include "spirv/translate/SpvLogicalUses.h"

#include "spirv/model/SpvInstruction.h"
#include "spirv/translate/SpvToLlvmTranslator.h"

namespace pxc {

namespace {

// Decides whether an i1 result may stay i1 by walking its uses and checking the opcode and operand
// slot of each. The first use that is not logical, or whose owner is not an instruction, settles
// the answer and the result is widened to 8 bits.
enum : uint32_t {
  LogicalUseAny = 154,
  LogicalUseAll = 155,
  LogicalUseFirstLogical = 164, // OpLogicalEqual
  LogicalUseLastLogical = 168,  // OpLogicalNot
  LogicalUseSelect = 169,
};

bool isLogicalUse(const SpvInstruction &User, int32_t Slot) {
  const uint32_t Opcode = User.getOpcode();
  // Only slot 0 is the condition; a boolean in slot 1 or 2 of a select is a value being chosen and
  // needs the 8-bit form.
  if (Opcode == LogicalUseSelect || Opcode == SpvOpBranchConditional)
    return Slot == 0;
  return Opcode == LogicalUseAny || Opcode == LogicalUseAll ||
         (Opcode >= LogicalUseFirstLogical && Opcode <= LogicalUseLastLogical);
}

} // namespace

bool hasOnlyLogicalUses(const SpvInstruction &Inst) {
  for (SpvUseIterator It = Inst.instructionUses(); It.Current;
       It.Current = It.Current->getNext(), It.skipToInstructionUse()) {
    const auto *User = spvDynCast<SpvInstruction>(It.Current->getOwner());
    if (!User || !isLogicalUse(*User, It.Current->getIndex()))
      return false;
  }
  return true;
}

llvm::Value *widenUnlessLogical(SpvToLlvmTranslator &T, const SpvInstruction &Inst,
                                llvm::Value *Result) {
  return hasOnlyLogicalUses(Inst) ? Result : T.boolToInt8(Result);
}

} // namespace pxc
