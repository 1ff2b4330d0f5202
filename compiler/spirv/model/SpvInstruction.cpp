#include "spirv/model/SpvInstruction.h"

#include <algorithm>
#include <new>

namespace pxc {

SpvInstruction::SpvInstruction(uint32_t Opcode, SpvObject *ResultType, uint32_t Capacity)
    : SpvObject(SpvObjectKind::Instruction), Opcode(Opcode), ResultType(ResultType) {
  grow(Capacity);
  attachUses();
}

SpvInstruction::SpvInstruction(const SpvInstruction &Source)
    : SpvObject(Source), Opcode(Source.Opcode), ResultType(Source.ResultType) {
  setSourceLocation(SpvSourceLocation());
  grow(Source.Capacity);
  attachUses();
  for (uint32_t I = 0; I < Source.Count; ++I)
    setOperand(I, Source.Slots[I].Operand);
}

SpvInstruction::~SpvInstruction() {
  detachUse(TypeUse, ResultType);
  for (uint32_t I = 0; I < Count; ++I)
    detachUse(Slots[I].Use, Slots[I].Operand.getObject());
  destroySlots();
  unregisterFromModule();
}

void SpvInstruction::destroySlots() {
  for (uint32_t I = 0; I < Capacity; ++I)
    Slots[I].~OperandSlot();
  ::operator delete(Slots);
  Slots = nullptr;
  Capacity = Count = 0;
}

// Slots live in one array. Growing it moves each linked record into its new
// slot in place, so every target's list keeps its order.
void SpvInstruction::grow(uint32_t MinCapacity) {
  if (MinCapacity <= Capacity)
    return;
  uint32_t NewCapacity = std::max(MinCapacity, Capacity * 2);
  auto *NewSlots = static_cast<OperandSlot *>(::operator new(sizeof(OperandSlot) * NewCapacity));
  for (uint32_t I = 0; I < NewCapacity; ++I)
    new (&NewSlots[I]) OperandSlot(this, I);
  for (uint32_t I = 0; I < Count; ++I) {
    SpvObject *Target = Slots[I].Operand.getObject();
    if (Target && Slots[I].Use.isLinked())
      Target->replaceLinkedUse(Slots[I].Use, NewSlots[I].Use);
    NewSlots[I].Operand = std::move(Slots[I].Operand);
  }
  uint32_t OldCount = Count;
  if (Slots)
    destroySlots();
  Slots = NewSlots;
  Capacity = NewCapacity;
  Count = OldCount;
}

void SpvInstruction::setOperand(uint32_t Slot, const SpvOperand &Operand) {
  if (Slot >= Capacity)
    grow(Slot + 1);
  Count = std::max(Count, Slot + 1);
  OperandSlot &Target = Slots[Slot];
  if (SpvObject *Old = Target.Operand.getObject())
    Old->unlinkUse(Target.Use);
  Target.Operand = Operand;
  if (SpvObject *New = Target.Operand.getObject())
    New->linkUse(Target.Use);
}

void SpvInstruction::replaceUse(SpvUse &U, SpvObject *New) {
  if (U.getRole() != SpvUseRole::Instruction)
    SpvObject::replaceUse(U, New);
  else if (U.getIndex() < 0)
    setResultType(New);
  else if (static_cast<uint32_t>(U.getIndex()) < Count)
    setOperand(static_cast<uint32_t>(U.getIndex()), SpvOperand(New));
}

void SpvInstruction::attachUses() {
  if (ResultType)
    ResultType->linkUse(TypeUse);
  for (uint32_t I = 0; I < Count; ++I)
    if (SpvObject *Target = Slots[I].Operand.getObject())
      Target->linkUse(Slots[I].Use);
  SpvObject::attachUses();
}

} // namespace pxc
