//===- ClipDistanceRun.h - The clip distances' slots kept whole -*- C++ -*-===//
//
// The next stage reads the clip distances as one run from the first
// distance's slot on (an arrayed stage through one input-map entry), however
// few of them the shader writes: a distance it never writes is undefined,
// as GLSL leaves an unwritten output, but its slot stays, or the run would
// start elsewhere than the reader's entry says.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"

#include <cstdint>
#include <vector>

namespace pxc {

// The back end's output table (Table, KLD_HW_OUTPUT_REGISTERS words) with
// every word of the clip distances' slots (Slots, before renumbering) the
// back end dropped given the register at its distance from a distance's
// word it kept, unless another kept word has that register. Distances the
// back end kept no word of stay dropped.
std::vector<int32_t> KeepClipDistancesWhole(const GLSLOutputSlot *Slots, uint32_t SlotCount,
                                            const int32_t *Table);

} // namespace pxc
