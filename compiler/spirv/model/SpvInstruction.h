//===- SpvInstruction.h - Instructions of the SPIR-V model -----*- C++ -*-===//
//
// An instruction holds its operands in slots allocated once, with the
// capacity given at construction; each slot embeds the use record (role 1,
// index = slot) that is linked while the slot names an object. The slots
// never move, so a linked record stays valid for the instruction's life.
//
// Instructions sit in their block's doubly linked list. The list operations
// move an instruction: it leaves its current block (if any) first.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvObject.h"

#include <vector>

namespace pxc {

class SpvBlock;

enum : uint32_t {
  SpvOpTypeRuntimeArray = 29,
  SpvOpTypeDeviceEvent = 35,
  SpvOpConstantTrue = 41,
  SpvOpConstant = 43,
  SpvOpSpecConstantTrue = 48,
  SpvOpSpecConstantFalse = 49,
  SpvOpSpecConstant = 50,
  SpvOpSpecConstantComposite = 51,
  SpvOpSpecConstantOp = 52,
  SpvOpLoad = 61,
  SpvOpStore = 62,
  SpvOpCopyMemory = 63,
  SpvOpCopyMemorySized = 64,
  SpvOpAccessChain = 65,
  SpvOpInBoundsAccessChain = 66,
  SpvOpCopyObject = 83,
  SpvOpConvertFToU = 109,
  SpvOpConvertFToS = 110,
  SpvOpUConvert = 113,
  SpvOpSConvert = 114,
  SpvOpBitcast = 124,
  SpvOpPhi = 245,
  SpvOpBranch = 249,
  SpvOpBranchConditional = 250,
  SpvOpSwitch = 251,
  SpvOpKill = 252,
  SpvOpReturn = 253,
  SpvOpReturnValue = 254,
  SpvOpUnreachable = 255,
  SpvOpTerminateInvocation = 4416,
};

// The pointee type of Value's pointer type; null when its type is not a
// pointer.
SpvObject *getSpvPointeeOf(const SpvObject *Value);

class SpvInstruction final : public SpvObject {
public:
  static bool classof(const SpvObject *O) { return O->getKind() == SpvObjectKind::Instruction; }
  // Capacity empty slots, count 0.
  SpvInstruction(uint32_t Opcode, SpvObject *ResultType, const SpvSourceLocation &Location,
                 uint32_t Capacity);
  SpvInstruction(uint32_t Opcode, SpvObject *ResultType, uint32_t Capacity)
      : SpvInstruction(Opcode, ResultType, SpvSourceLocation(), Capacity) {}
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
  // Sets slot Slot, raising the operand count to reach it; the slot's
  // record follows the operand's object. False, and nothing changes, when
  // Slot is not below the capacity.
  bool setOperand(uint32_t Slot, const SpvOperand &Operand);
  bool appendOperand(const SpvOperand &Operand) { return setOperand(Count, Operand); }
  // Replaces every operand; false, with no operand left, when they do not
  // fit the capacity.
  bool setOperands(llvm::ArrayRef<SpvOperand> Operands);
  // Unlinks every operand's record and empties the slots; the count is 0.
  void dropOperandUses();

  // --- Instruction lists ------------------------------------------------------
  // Move Inst next to Anchor, which must be in a block; return Inst.
  static SpvInstruction *insertBefore(SpvInstruction *Anchor, SpvInstruction *Inst);
  static SpvInstruction *insertAfter(SpvInstruction *Anchor, SpvInstruction *Inst);
  // A new instruction of Anchor's module with one operand, before Anchor.
  static SpvInstruction *insertBefore1(SpvInstruction *Anchor, uint32_t Opcode,
                                       SpvObject *ResultType, const SpvOperand &Operand);
  // A new OpLoad of Variable (its pointee type), before Anchor.
  static SpvInstruction *insertLoadBefore(SpvInstruction *Anchor, SpvObject *Variable);
  // Builders of new instructions of Anchor's module with a fresh id, placed
  // before or after Anchor, which must lie in a block (null, reported,
  // otherwise). The operands follow the argument order.
  static SpvInstruction *insertBefore2(SpvInstruction *Anchor, uint32_t Opcode,
                                       SpvObject *ResultType, const SpvOperand &Operand,
                                       SpvObject *Second);
  static SpvInstruction *insertBefore2Pair(SpvInstruction *Anchor, uint32_t Opcode,
                                           SpvObject *ResultType, const SpvOperand &Operand,
                                           SpvObject *Second) {
    return insertBefore2(Anchor, Opcode, ResultType, Operand, Second);
  }
  static SpvInstruction *insertBefore2b(SpvInstruction *Anchor, uint32_t Opcode,
                                        SpvObject *ResultType, const SpvOperand &Operand,
                                        SpvObject *Second) {
    return insertBefore2(Anchor, Opcode, ResultType, Operand, Second);
  }
  static SpvInstruction *insertBefore3(SpvInstruction *Anchor, uint32_t Opcode,
                                       SpvObject *ResultType, const SpvOperand &Operand,
                                       SpvObject *Second, SpvObject *Third);
  static SpvInstruction *insertBefore3b(SpvInstruction *Anchor, uint32_t Opcode,
                                        SpvObject *ResultType, const SpvOperand &Operand,
                                        SpvObject *Second, SpvObject *Third) {
    return insertBefore3(Anchor, Opcode, ResultType, Operand, Second, Third);
  }
  static SpvInstruction *insertExtractBefore(SpvInstruction *Anchor, SpvObject *ResultType,
                                             const SpvOperand &Composite, uint32_t Index);
  static SpvInstruction *insertExtractBefore2(SpvInstruction *Anchor, SpvObject *ResultType,
                                              const SpvOperand &Composite, const SpvOperand &Index);
  static SpvInstruction *insertInsertBefore(SpvInstruction *Anchor, SpvObject *ResultType,
                                            const SpvOperand &Object, SpvObject *Composite,
                                            uint32_t Index);
  static SpvInstruction *insertCallBefore(SpvInstruction *Anchor, SpvObject *ResultType,
                                          const SpvOperand &Function, SpvObject *First,
                                          SpvObject *Second, SpvObject *Third);
  static SpvInstruction *insertStoreBefore(SpvInstruction *Anchor, const SpvOperand &Pointer,
                                           SpvObject *Object);
  static SpvInstruction *insertNotEqualAfter(SpvInstruction *Anchor, SpvObject *ResultType,
                                             const SpvOperand &Operand, SpvObject *Second);
  static SpvInstruction *insertSelectAfter(SpvInstruction *Anchor, SpvObject *ResultType,
                                           const SpvOperand &Condition, SpvObject *IfTrue,
                                           SpvObject *IfFalse);
  static SpvInstruction *insertExtractAfter(SpvInstruction *Anchor, SpvObject *ResultType,
                                            const SpvOperand &Composite, uint32_t Index);
  static SpvInstruction *insertInsertAfter(SpvInstruction *Anchor, SpvObject *ResultType,
                                           const SpvOperand &Object, SpvObject *Composite,
                                           uint32_t Index);
  static SpvInstruction *insertAfter1(SpvInstruction *Anchor, uint32_t Opcode,
                                      SpvObject *ResultType, const SpvOperand &Operand);
  // Drops the operand uses, leaves the block and destroys the instruction.
  void eraseFromBlock();
  // eraseFromBlock on each instruction of List, in order. Each must have no
  // use left when its turn comes (checked in the sanitizer build).
  static void eraseAll(const std::vector<SpvInstruction *> &List);

private:
  friend class SpvBlock;
  SpvInstruction(const SpvInstruction &Source);
  // Leaves the current block, joining the neighbours.
  void unlinkFromBlock();

  struct OperandSlot {
    OperandSlot(SpvInstruction *Owner, uint32_t Index)
        : Operand(SpvOperand::literal(0)),
          Use(SpvUseRole::Instruction, Owner, 0, static_cast<int32_t>(Index)) {}
    SpvOperand Operand;
    SpvOperandSlotUse Use;
  };
  void allocateSlots(uint32_t SlotCount);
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
