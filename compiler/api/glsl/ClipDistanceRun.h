//===- ClipDistanceRun.h - The clip distances' registers in one run -*- C++ -*-===//
//
// The next stage reads the clip distances as one run from the first
// distance's register on (an arrayed stage through one input-map entry).
// The code writes every distance the shader declares, so the back end keeps
// each one's word; a back end that laid them apart would leave the reader
// finding other outputs where it looks for distances, so the compile fails
// instead.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"

#include <cstdint>

namespace pxc {

// The output slot of Key (location + 1; 0 the position) among Slots, or
// null.
const GLSLOutputSlot *OutputSlotKeyed(const GLSLOutputSlot *Slots, uint32_t SlotCount,
                                      uint64_t Key);

// Whether the back end's output table (Table, KLD_HW_OUTPUT_REGISTERS
// words) keeps the word of every clip distance of the output entries of
// Interface (the gl_ClipDistance built-in, also as a block member), each
// in the register after the one before's. Slots are the output slots
// before renumbering, keyed by location + 1.
bool ClipDistancesKeptInOneRun(const GLSLInterfaceTable *Interface, const GLSLOutputSlot *Slots,
                               uint32_t SlotCount, const int32_t *Table);

} // namespace pxc
