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

// The first output component of every store through an index register.
std::vector<uint32_t> IndexedOutputBases(const PolyvexInst *First);

// The back end's output table (Table) with the registers indexed stores
// reach: from the register of a store's base on, every register of the
// slots of an output (a variable, a block or a block member) the base
// falls in that the back end dropped takes the register at its distance
// from the base's, as the index addresses the registers from there.
// Windows are the slots' {first, count} before renumbering.
std::vector<int32_t> IndexedOutputTable(const GLSLInterfaceTable *Interface,
                                        const std::vector<uint32_t> &Bases,
                                        const std::vector<std::pair<uint32_t, uint32_t>> &Windows,
                                        const int32_t *Table, const GLSLOutputSlot *Slots,
                                        uint32_t SlotCount);

} // namespace pxc
