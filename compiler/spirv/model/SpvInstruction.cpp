/*
 * Keeps two sets of links consistent: the use records that tie an instruction to its operands and
 * result type, and the doubly linked list of its block. Single operand changes go through
 * setOperand, which unlinks the old object before linking the new one; setOperands empties the
 * slots and refills them the same way. The insert functions first take an instruction out of its
 * current block, and eraseFromBlock undoes both sets of links before destroying it.
 */
#include "spirv/model/SpvInstruction.h"

#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"

#include <new>

namespace pxc {

SpvObject *getSpvPointeeOf(const SpvObject *Value) {
  const auto *Pointer = spvDynCast<SpvTypePointer>(Value ? Value->getType() : nullptr);
  return Pointer ? Pointer->getSubTypeReference() : nullptr;
}

SpvInstruction::SpvInstruction(uint32_t Opcode, SpvObject *ResultType,
                               const SpvSourceLocation &Location, uint32_t Capacity)
    : SpvObject(SpvObjectKind::Instruction), Opcode(Opcode), ResultType(ResultType) {
  setSourceLocation(Location);
  allocateSlots(Capacity);
  // The count is still 0 here, so among this class's records only the one for the result type gets
  // linked.
  attachUses();
}

SpvInstruction::SpvInstruction(const SpvInstruction &Source)
    : SpvObject(Source), Opcode(Source.Opcode), ResultType(Source.ResultType) {
  setSourceLocation(SpvSourceLocation());
  allocateSlots(Source.Capacity);
  // This must run before the operands are copied, while the count is 0. setOperand links each
  // operand itself, so attaching afterwards would link every record twice.
  attachUses();
  for (uint32_t I = 0; I < Source.Count; ++I)
    setOperand(I, Source.Slots[I].Operand);
}

// The use records live inside the slots, so they are detached before the slots are freed;
// otherwise the operands' use lists would point at freed memory. Block neighbours are not joined
// here: eraseFromBlock does that before it deletes.
SpvInstruction::~SpvInstruction() {
  detachUse(TypeUse, ResultType);
  for (uint32_t I = 0; I < Count; ++I)
    detachUse(Slots[I].Use, Slots[I].Operand.getObject());
  destroySlots();
  unregisterFromModule();
}

void SpvInstruction::allocateSlots(uint32_t SlotCount) {
  Slots = static_cast<OperandSlot *>(allocateSpvMemory(sizeof(OperandSlot) * SlotCount));
  // The memory is raw, so each slot is constructed in place, with its own index in its use record.
  // destroySlots runs the matching destructors by hand.
  for (uint32_t I = 0; I < SlotCount; ++I)
    new (&Slots[I]) OperandSlot(this, I);
  Capacity = SlotCount;
}

void SpvInstruction::destroySlots() {
  for (uint32_t I = 0; I < Capacity; ++I)
    Slots[I].~OperandSlot();
  releaseSpvMemory(Slots);
  Slots = nullptr;
  Capacity = Count = 0;
}

// Slots at and above the count always hold the literal 0 with an unlinked
// record, so raising the count over a gap needs no clean-up.
bool SpvInstruction::setOperand(uint32_t Slot, const SpvOperand &Operand) {
  if (Slot >= Capacity)
    return false;
  // Setting slot 3 when the count is 1 raises it to 4, and slots 1 and 2 then read as literal 0.
  if (Slot >= Count)
    Count = Slot + 1;
  OperandSlot &Target = Slots[Slot];
  // The old object can only be found through the operand, so it is unlinked before the operand is
  // overwritten.
  if (SpvObject *Old = Target.Operand.getObject())
    Old->unlinkUse(Target.Use);
  Target.Operand = Operand;
  // The assigned operand may carry the record of the slot it was copied from. It is cleared, and
  // this slot's own record takes its place if the operand names an object.
  Target.Operand.setRecord(nullptr);
  if (SpvObject *New = Target.Operand.getObject()) {
    Target.Operand.setRecord(&Target.Use);
    New->linkUse(Target.Use);
  }
  return true;
}

bool SpvInstruction::setOperands(llvm::ArrayRef<SpvOperand> Operands) {
  if (Count != 0) {
    // Operands may be this instruction's own: copy before emptying the slots.
    SpvOperandList Copy(Operands.begin(), Operands.end());
    dropOperandUses();
    // The count is now 0, so the nested call skips this branch and goes on to the capacity check.
    // That is why a list that is too long leaves no operands.
    return setOperands(Copy);
  }
  if (Operands.size() > Capacity)
    return false;
  for (const SpvOperand &Operand : Operands)
    setOperand(Count, Operand);
  return true;
}

// Leaves the result type linked. Writing literal 0 back into each slot keeps the rule that
// setOperand relies on for slots above the count.
void SpvInstruction::dropOperandUses() {
  for (uint32_t I = 0; I < Count; ++I) {
    if (SpvObject *Target = Slots[I].Operand.getObject())
      Target->unlinkUse(Slots[I].Use);
    Slots[I].Operand = SpvOperand::literal(0);
  }
  Count = 0;
}

// The record's index tells what to change: -1 is the result type, 0 and up are operand slots.
// Slots at or above the count are ignored, and records of other roles go to the base class.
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

// --- Instruction lists -----------------------------------------------------------------

void SpvInstruction::unlinkFromBlock() {
  if (!Block)
    return;
  if (Previous)
    Previous->Next = Next;
  else
    Block->First = Next;
  if (Next)
    Next->Previous = Previous;
  else
    Block->Last = Previous;
  Next = Previous = nullptr;
  Block = nullptr;
}

SpvInstruction *SpvInstruction::insertBefore(SpvInstruction *Anchor, SpvInstruction *Inst) {
  if (!Anchor || !Anchor->Block || !Inst || Inst == Anchor)
    return Inst;
  // Unlinking comes before Anchor's neighbours are read. If Inst already stands just before
  // Anchor, Anchor->Previous would otherwise still be Inst, which would become its own neighbour.
  Inst->unlinkFromBlock();
  Inst->Next = Anchor;
  Inst->Previous = Anchor->Previous;
  if (Anchor->Previous)
    Anchor->Previous->Next = Inst;
  else
    Anchor->Block->First = Inst;
  Anchor->Previous = Inst;
  Inst->Block = Anchor->Block;
  return Inst;
}

SpvInstruction *SpvInstruction::insertAfter(SpvInstruction *Anchor, SpvInstruction *Inst) {
  if (!Anchor || !Anchor->Block || !Inst || Inst == Anchor)
    return Inst;
  // The last instruction has no successor to insert before, so the block's append takes over. If
  // Inst already follows Anchor, insertBefore gets the same instruction twice and leaves it in
  // place.
  if (!Anchor->Next)
    return Anchor->Block->append(Inst);
  return insertBefore(Anchor->Next, Inst);
}

// Anchor is dereferenced without a check, so it must be non-null and belong to a module. If it is
// in no block, the new instruction is returned unplaced.
SpvInstruction *SpvInstruction::insertBefore1(SpvInstruction *Anchor, uint32_t Opcode,
                                              SpvObject *ResultType, const SpvOperand &Operand) {
  SpvInstruction *Inst = Anchor->getModule()->createInstruction(Opcode, ResultType, {Operand});
  return insertBefore(Anchor, Inst);
}

SpvInstruction *SpvInstruction::insertLoadBefore(SpvInstruction *Anchor, SpvObject *Variable) {
  return insertBefore1(Anchor, SpvOpLoad, getSpvPointeeOf(Variable), SpvOperand(Variable));
}

void SpvInstruction::eraseFromBlock() {
  dropOperandUses();
  unlinkFromBlock();
  delete this;
}

// An instruction gives up its operand uses only at its own turn, so a user must come before what
// it uses: a store of a loaded value precedes the load.
void SpvInstruction::eraseAll(const std::vector<SpvInstruction *> &List) {
  for (size_t I = 0; I < List.size(); ++I) {
#ifdef MIVO_CHECKED_BUILD
    // A step redirects every use of what it erases first: a use left here
    // would point at freed memory, and fail far from its cause.
    if (List[I]->getFirstUse())
      __builtin_trap();
#endif
    List[I]->eraseFromBlock();
  }
}

} // namespace pxc
