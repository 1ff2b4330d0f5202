//===- PXOperandBlock.h - A writer operand in the back end's layout -*- C++ -*-===//
//
// The back end reads every operand as a 44-byte PolyvexOperand block: in
// instruction records, and in the locations of the debug records.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

struct PolyvexOperand;

namespace pxc {

struct PXOperand;

// Fills Block with the Part-th four-component register of Op (the record
// of that register, for operands that span several). A part past the
// last component reads the last one again. Returns false when Op has no
// component left for that register; Block is filled all the same.
bool fillPolyvexOperand(const PXOperand &Op, PolyvexOperand &Block, uint32_t Part);

// Where a value lives, as the debug records say it: Op's first register
// with the write mask of its swizzle in the mask byte; or memory of a
// register kind (14 private, 20 local) and bank, with every other field 0.
void fillLocationBlock(const PXOperand &Op, PolyvexOperand &Block);
void fillMemoryBlock(uint32_t RegisterKind, uint32_t Bank, PolyvexOperand &Block);

} // namespace pxc
