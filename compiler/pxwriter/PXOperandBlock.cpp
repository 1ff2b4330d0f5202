//===- PXOperandBlock.cpp - A writer operand in the back end's layout -----===//

#include "pxwriter/PXOperandBlock.h"

#include "kld_polyvex.h"
#include "pxwriter/PXOperand.h"
#include "pxwriter/PXSwizzles.h"

#include <algorithm>
#include <cstring>

namespace pxc {

namespace {

// Translates the writer's operands into the records the back end reads. fillPolyvexOperand copies
// the fields for one register of the operand, and fillLocationBlock builds on it, then replaces
// the swizzle's low byte with a write mask. The index fields are written only for an indexed
// operand, so a block must be zeroed beforehand, as both location fillers do.
constexpr uint32_t IndexedAddressing = 6;

// Register kinds whose operands keep their own swizzle in every record.
bool keepsOwnSwizzle(uint32_t Kind) { return Kind == 4 || Kind == 9 || Kind == 31; }

} // namespace

bool fillPolyvexOperand(const PXOperand &Op, PolyvexOperand &Block, uint32_t Part) {
  uint32_t Offset = std::min(Part, Op.componentCount ? Op.componentCount - 1 : 0);
  Block.regNumber = Op.registerNumber + Offset;
  Block.regKind = Op.registerKind;
  Block.dataType = Op.dataType;
  Block.bank = Op.bank;
  Block.indexScale = Op.indexScale;
  Block.swizzle = Op.swizzle;
  bool HasRegister = true;
  if (Op.componentCount > 0 && !keepsOwnSwizzle(Op.registerKind)) {
    // Signed, because Offset can pass the last register: with 6 components, part 0 has 6 left and
    // takes four lanes, part 1 has 2 left, and part 2 gets -2, which keeps Op's swizzle and
    // returns false.
    int64_t Remaining = int64_t(Op.componentCount) - 4 * int64_t(Offset);
    if (Remaining > 0)
      Block.swizzle =
          sliceSwizzle(Op.firstLane(), static_cast<unsigned>(std::min<int64_t>(Remaining, 4)));
    else
      HasRegister = false;
  }
  if (Op.indexOperand) {
    Block.indexKind = IndexedAddressing;
    Block.indexRegister = Op.indexOperand->registerNumber;
  }
  return HasRegister;
}

void fillLocationBlock(const PXOperand &Op, PolyvexOperand &Block) {
  std::memset(&Block, 0, sizeof(Block));
  fillPolyvexOperand(Op, Block, 0);
  Block.swizzle =
      static_cast<uint16_t>((Block.swizzle & 0xFF00u) | swizzleToWriteMask(Block.swizzle));
}

void fillMemoryBlock(uint32_t RegisterKind, uint32_t Bank, PolyvexOperand &Block) {
  std::memset(&Block, 0, sizeof(Block));
  Block.regKind = RegisterKind;
  Block.swizzle = 0x0f; // all four components
  Block.bank = Bank;
}

} // namespace pxc
