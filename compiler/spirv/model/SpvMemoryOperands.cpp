/*
 * Translates between the masks on memory and image instructions and plain records. For a memory
 * access, the constructor finds the mask behind the fixed operands and decodes it into the written
 * side, the read side or both; after a caller has edited the record, applyTo copies the fixed
 * operands and has encode append fresh masks. Decoding and encoding must agree that extra operands
 * follow the mask in ascending bit order. Image masks are decoded in the same manner from a slot
 * looked up by opcode. Masks given as literals or as constants are both read through getUintValue.
 */
#include "spirv/model/SpvMemoryOperands.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"

#include <algorithm>
#include <iterator>

namespace pxc {
namespace {

namespace MemoryMask {
// Bit values fixed by SPIR-V. Aligned, the two make-pointer bits and the alias lists each bring
// one operand; the other bits bring none.
enum : uint32_t {
  Volatile = 0x1,
  Aligned = 0x2,
  Nontemporal = 0x4,
  MakePointerAvailable = 0x8,
  MakePointerVisible = 0x10,
  NonPrivatePointer = 0x20,
  // Alias-scope lists: one id each, not kept in the record.
  AliasScopes = 0x10000,
  NoAliases = 0x20000,
};
} // namespace MemoryMask

// Operands before the mask, by opcode - 61.
constexpr uint32_t FixedMemoryOperandCounts[] = {1, 2, 2, 3};

// Guards the lookups in FixedMemoryOperandCounts, whose four entries match exactly this opcode
// range.
bool isMemoryAccessOpcode(uint32_t Opcode) {
  return Opcode >= SpvOpLoad && Opcode <= SpvOpCopyMemorySized;
}

} // namespace

// Fields set before an announced operand turns out to be missing keep their values even though 0
// is returned. A Slot beyond the operands also gives 0 and leaves the record unchanged.
uint32_t SpvMemoryOperands::decodeSlots(const SpvInstruction &Inst, uint32_t Slot) {
  SpvMemoryOperands &Out = *this;
  uint32_t Count = Inst.getOperandCount();
  if (Slot >= Count)
    return 0;
  uint32_t Mask = Inst.getOperand(Slot).getUintValue();
  uint32_t Next = Slot + 1;
  // Takes the next slot; false when the instruction has no more.
  auto Take = [&](const SpvOperand *&Operand) {
    if (Next >= Count)
      return false;
    Operand = &Inst.getOperand(Next++);
    return true;
  };
  const SpvOperand *Operand = nullptr;
  Out.Volatile = Mask & MemoryMask::Volatile;
  Out.Nontemporal = Mask & MemoryMask::Nontemporal;
  Out.NonPrivate = Mask & MemoryMask::NonPrivatePointer;
  // The tests run in ascending bit order because the operands are stored that way. For a load with
  // mask 0x32 in slot 1, slot 2 is the alignment, slot 3 the visible scope, and 4 is returned.
  if (Mask & MemoryMask::Aligned) {
    if (!Take(Operand))
      return 0;
    Out.Alignment = Operand->getLiteral();
  }
  if (Mask & MemoryMask::MakePointerAvailable) {
    if (!Take(Operand))
      return 0;
    Out.AvailableScope = Operand->getObject();
  }
  if (Mask & MemoryMask::MakePointerVisible) {
    if (!Take(Operand))
      return 0;
    Out.VisibleScope = Operand->getObject();
  }
  // The alias lists are stepped over so that the returned slot is right; on a copy, a second mask
  // may start there.
  for (uint32_t Skipped : {MemoryMask::AliasScopes, MemoryMask::NoAliases})
    if ((Mask & Skipped) && !Take(Operand))
      return 0;
  return Next;
}

void SpvMemoryOperands::appendOperands(SpvOperandList &List, bool DropWhenEmpty) const {
  const SpvMemoryOperands &Operands = *this;
  // The mask precedes its operands but is known only after them, so a 0 holds its place and is
  // overwritten at the end.
  size_t MaskPlace = List.size();
  List.push_back(SpvOperand::literal(0));
  uint32_t Mask = 0;
  if (Operands.Alignment) {
    List.push_back(SpvOperand::literal(Operands.Alignment));
    Mask |= MemoryMask::Aligned;
  }
  if (Operands.Volatile)
    Mask |= MemoryMask::Volatile;
  if (Operands.Nontemporal)
    Mask |= MemoryMask::Nontemporal;
  if (Operands.AvailableScope) {
    List.emplace_back(Operands.AvailableScope);
    Mask |= MemoryMask::MakePointerAvailable;
  }
  if (Operands.VisibleScope) {
    List.emplace_back(Operands.VisibleScope);
    Mask |= MemoryMask::MakePointerVisible;
  }
  if (Operands.NonPrivate)
    Mask |= MemoryMask::NonPrivatePointer;
  // With a mask of 0 no operand was added, so removing the placeholder restores the list exactly.
  if (Mask == 0 && DropWhenEmpty) {
    List.erase(List.begin() + static_cast<std::ptrdiff_t>(MaskPlace));
    return;
  }
  List[MaskPlace] = SpvOperand::literal(Mask);
}

SpvMemoryAccess::SpvMemoryAccess(const SpvInstruction &Inst) {
  uint32_t Opcode = Inst.getOpcode();
  Writes = Opcode == SpvOpStore || Opcode == SpvOpCopyMemory || Opcode == SpvOpCopyMemorySized;
  Reads = Opcode == SpvOpLoad || Opcode == SpvOpCopyMemory || Opcode == SpvOpCopyMemorySized;
  if (!isMemoryAccessOpcode(Opcode))
    return;
  uint32_t Slot = FixedMemoryOperandCounts[Opcode - SpvOpLoad];
  if (Slot >= Inst.getOperandCount())
    return;
  // The first mask describes the written side if there is one, so for a copy it lands in Target. A
  // load has just a read side.
  uint32_t Next = (Writes ? Target : Source).decodeSlots(Inst, Slot);
  if (!(Writes && Reads))
    return;
  // One mask on a copy applies to both sides.
  if (Next && Next < Inst.getOperandCount())
    Source.decodeSlots(Inst, Next);
  else
    Source = Target;
}

void SpvMemoryAccess::encode(uint32_t Opcode, SpvOperandList &List) const {
  switch (Opcode) {
  case SpvOpLoad:
    Source.appendOperands(List, true);
    break;
  case SpvOpStore:
    Target.appendOperands(List, true);
    break;
  // Were the first mask dropped while Source has one, Source's mask would move into its place and
  // be decoded as applying to both sides.
  case SpvOpCopyMemory:
  case SpvOpCopyMemorySized:
    // A copy's first mask is always written, even when empty.
    Target.appendOperands(List, false);
    Source.appendOperands(List, true);
    break;
  default:
    break;
  }
}

SpvInstruction *SpvMemoryAccess::applyTo(const SpvInstruction &Inst) const {
  uint32_t Opcode = Inst.getOpcode();
  SpvModule *Module = Inst.getModule();
  if (!isMemoryAccessOpcode(Opcode) || !Module)
    return nullptr;
  // Copying stops at the fixed operands, which leaves the old masks behind; encode then adds the
  // new ones.
  uint32_t Fixed = FixedMemoryOperandCounts[Opcode - SpvOpLoad];
  SpvOperandList List;
  for (uint32_t Slot = 0; Slot < Fixed && Slot < Inst.getOperandCount(); ++Slot)
    List.push_back(Inst.getOperand(Slot));
  encode(Opcode, List);
  SpvInstruction *New = Module->createInstruction(Opcode, Inst.getType(), List);
  New->initCopy(Inst.getDecorations());
  return New;
}

// --- Image operands -------------------------------------------------------------------

uint32_t getImageOperandsIndex(uint32_t Opcode) {
  // Sampling, fetch, read and their sparse forms; then those with a depth
  // reference, component or texel operand before the mask, and writes.
  static constexpr uint32_t AtTwo[] = {87, 88, 91, 92, 95, 98, 305, 306, 309, 310, 313, 320};
  // These opcodes have one more operand before the mask. OpImageWrite, 99, has image, coordinate
  // and texel in slots 0 to 2, so its mask is in slot 3.
  static constexpr uint32_t AtThree[] = {89, 90, 93, 94, 96, 97, 99, 307, 308, 311, 312, 314, 315};
  if (std::find(std::begin(AtTwo), std::end(AtTwo), Opcode) != std::end(AtTwo))
    return 2;
  if (std::find(std::begin(AtThree), std::end(AtThree), Opcode) != std::end(AtThree))
    return 3;
  return SpvNoImageOperands;
}

SpvImageOperands getImageOperands(const SpvInstruction &Inst) {
  SpvImageOperands Record;
  uint32_t Slot = getImageOperandsIndex(Inst.getOpcode());
  uint32_t Count = Inst.getOperandCount();
  // An instruction without a mask gives the same empty record as an opcode that cannot have one.
  if (Slot == SpvNoImageOperands || Slot >= Count)
    return Record;
  uint32_t Mask = Inst.getOperand(Slot).getUintValue();
  uint32_t Next = Slot + 1;
  // The objects the mask bits announce, in bit order; an operand the
  // instruction lacks stays null.
  SpvObject **Pulled[] = {&Record.Bias,
                          &Record.Lod,
                          &Record.GradientX,
                          &Record.ConstOffset,
                          &Record.Offset,
                          &Record.ConstOffsets,
                          &Record.Sample,
                          &Record.MinLod,
                          &Record.MakeTexelAvailableScope,
                          &Record.MakeTexelVisibleScope};
  const uint32_t Bits[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200};
  for (size_t I = 0; I < std::size(Bits); ++I) {
    if (!(Mask & Bits[I]))
      continue;
    if (Next < Count)
      *Pulled[I] = Inst.getOperand(Next++).getObject();
    // The gradient bit is the one that announces two operands. With mask 0xC in slot 2, slots 3
    // and 4 are the gradients and slot 5 the constant offset.
    if (Bits[I] == 0x4 && Next < Count)
      Record.GradientY = Inst.getOperand(Next++).getObject();
  }
  // These bits carry no operands, so they can be read after the walk.
  Record.NonPrivateTexel = Mask & 0x400;
  Record.VolatileTexel = Mask & 0x800;
  Record.SignExtend = Mask & 0x1000;
  Record.ZeroExtend = Mask & 0x2000;
  return Record;
}

// --- Operand values -------------------------------------------------------------------

uint32_t SpvOperand::getUintValue() const {
  // Wider values are cut to their low 32 bits: 0x100000002 reads as 2. A result of 0 is ambiguous,
  // since strings and objects that are not one of the constants tested here also give 0.
  if (Kind == SpvOperandKind::Literal)
    return Payload.Value;
  if (Kind == SpvOperandKind::WideLiteral)
    return Payload.Wide->Low;
  if (Kind == SpvOperandKind::String)
    return 0;
  const SpvObject *Target = getObject();
  if (const auto *Int = spvDynCast<SpvConstantInt>(Target))
    return static_cast<uint32_t>(Int->getBits());
  if (const auto *Float = spvDynCast<SpvConstantFloat>(Target))
    return static_cast<uint32_t>(Float->getBits());
  if (const auto *Bool = spvDynCast<SpvConstantBool>(Target))
    return Bool->getValue() ? 1 : 0;
  return 0;
}

} // namespace pxc
