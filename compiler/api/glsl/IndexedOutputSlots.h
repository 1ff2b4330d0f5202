//===- IndexedOutputSlots.h - Slots an indexed store reaches ----*- C++ -*-===//
//
// A store through an index register names only its base register, so the
// back end's output table shows the later elements of an output array
// written that way as never written. The code still writes them, at their
// distance from the base.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"
#include "kld_polyvex.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace pxc {

// The first output component of every store through an index register in
// the records from First up to the first return.
std::vector<uint32_t> IndexedOutputBases(const PolyvexInst *First);

// Gives the slots of every output (a variable, a block or a block member)
// an indexed store reaches their registers: from the slot of the store's base
// on, a slot of which the back end kept no component takes the register at
// its distance from the base's, as the index addresses the registers from
// there. Windows are the slots' {first, count} before renumbering; Table
// is the back end's output table.
void KeepIndexedOutputSlots(const GLSLInterfaceTable *Interface, const std::vector<uint32_t> &Bases,
                            const std::vector<std::pair<uint32_t, uint32_t>> &Windows,
                            const int32_t *Table, GLSLOutputSlot *Slots, uint32_t SlotCount);

} // namespace pxc
