//===- SpvInstruction.h - Instructions of the SPIR-V model -----*- C++ -*-===//
//
// An instruction holds its operands in slots allocated in one array; each
// slot embeds the use record (role 1, index = slot) that is linked while the
// slot names an object, so slots never move while a record is linked: the
// array only grows by moving every linked record into its new slot in place.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvObject.h"

namespace pxc {

class SpvBlock;

enum : uint32_t { SpvOpCopyObject = 83 };

class SpvInstruction final : public SpvObject {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::Instruction; }
  SpvInstruction(uint32_t Opcode, SpvObject *ResultType, uint32_t Capacity);
  ~SpvInstruction() override;
  // A copy in no block, without neighbours or source line.
  SpvObject *clone() const override { return new SpvInstruction(*this); }
  SpvObject *getType() const override { return ResultType; }
  void replaceUse(SpvUse &U, SpvObject *New) override;
  void attachUses() override;

  uint32_t getOpcode() const { return Opcode; }
  void setResultType(SpvObject *NewType) { repoint(TypeUse, ResultType, NewType); }
  const SpvUse &getTypeUse() const { return TypeUse; }
  SpvBlock *getBlock() const { return Block; }
  SpvInstruction *getNext() const { return Next; }
  SpvInstruction *getPrevious() const { return Previous; }

  uint32_t getOperandCount() const { return Count; }
  uint32_t getCapacity() const { return Capacity; }
  const SpvOperand &getOperand(uint32_t Slot) const { return Slots[Slot].Operand; }
  const SpvUse &getSlotUse(uint32_t Slot) const { return Slots[Slot].Use; }
  // Sets slot Slot, growing the operand count (and the slots) to reach it;
  // the slot's record follows the operand's object.
  void setOperand(uint32_t Slot, const SpvOperand &Operand);
  void appendOperand(const SpvOperand &Operand) { setOperand(Count, Operand); }

private:
  friend class SpvBlock;
  SpvInstruction(const SpvInstruction &Source);

  struct OperandSlot {
    OperandSlot(SpvInstruction *Owner, uint32_t Index)
        : Use(SpvUseRole::Instruction, Owner, 0, static_cast<int32_t>(Index)) {}
    SpvOperand Operand;
    SpvOperandSlotUse Use;
  };
  void grow(uint32_t MinCapacity);
  void destroySlots();

  SpvInstruction *Next = nullptr;
  SpvInstruction *Previous = nullptr;
  SpvBlock *Block = nullptr;
  uint32_t Opcode;
  SpvObject *ResultType;
  SpvInstructionTypeUse TypeUse{SpvUseRole::Instruction, this, 0, -1};
  uint32_t Count = 0;
  uint32_t Capacity = 0;
  OperandSlot *Slots = nullptr;
};

} // namespace pxc
