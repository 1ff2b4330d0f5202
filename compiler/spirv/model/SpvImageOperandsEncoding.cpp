/*
 * Rebuilds an image instruction around a new set of image operands. The operands before the mask
 * slot are copied, the mask and what follows it are encoded afresh, and decorations are carried
 * over. Nothing here inserts the result into a block or redirects uses of the old instruction.
 */
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvMemoryOperands.h"
#include "spirv/model/SpvModule.h"

namespace pxc {

SpvInstruction *SpvImageOperands::applyTo(const SpvInstruction &Inst) const {
  uint32_t MaskSlot = getImageOperandsIndex(Inst.getOpcode());
  SpvModule *Module = Inst.getModule();
  if (MaskSlot == SpvNoImageOperands || !Module)
    return nullptr;
  SpvOperandList List;
  for (uint32_t Slot = 0; Slot < MaskSlot && Slot < Inst.getOperandCount(); ++Slot)
    List.push_back(Inst.getOperand(Slot));
  size_t MaskPlace = List.size();
  // The mask is complete only once the operands are gathered, so a literal 0 holds its place. With
  // Bias and ConstOffset set it becomes 0x1 | 0x8 = 0x9, followed by those two operands.
  List.push_back(SpvOperand::literal(0));
  uint32_t Mask = 0;
  // The operands follow the mask in bit order.
  const struct {
    uint32_t Bit;
    SpvObject *Operand;
  } WithOperands[] = {
      {0x1, Bias},
      {0x2, Lod},
      {0x4, GradientX},
      {0x4, GradientY},
      {0x8, ConstOffset},
      {0x10, Offset},
      {0x20, ConstOffsets},
      {0x40, Sample},
      {0x80, MinLod},
      {0x100, MakeTexelAvailableScope},
      {0x200, MakeTexelVisibleScope},
  };
  for (const auto &Entry : WithOperands) {
    if (!Entry.Operand)
      continue;
    // The two gradients share bit 0x4: together they add one bit but two operands.
    Mask |= Entry.Bit;
    List.emplace_back(Entry.Operand);
  }
  const struct {
    uint32_t Bit;
    bool Set;
  } Flags[] = {
      {0x400, NonPrivateTexel}, {0x800, VolatileTexel}, {0x1000, SignExtend}, {0x2000, ZeroExtend}};
  for (const auto &Entry : Flags)
    if (Entry.Set)
      Mask |= Entry.Bit;
  // With no bit set the placeholder goes too, leaving an instruction without a mask.
  if (Mask)
    List[MaskPlace] = SpvOperand::literal(Mask);
  else
    List.erase(List.begin() + static_cast<std::ptrdiff_t>(MaskPlace));
  SpvInstruction *New = Module->createInstruction(Inst.getOpcode(), Inst.getType(), List);
  New->initCopy(Inst.getDecorations());
  return New;
}

} // namespace pxc
