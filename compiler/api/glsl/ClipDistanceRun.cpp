//===- ClipDistanceRun.cpp - The clip distances' slots kept whole ---------===//
#include "api/glsl/ClipDistanceRun.h"

#include "api/glsl/VaryingSlotRules.h"

#include "kld_polyvex.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace pxc {

std::vector<int32_t> KeepClipDistancesWhole(const GLSLOutputSlot *Slots, uint32_t SlotCount,
                                            const int32_t *Table) {
  std::vector<int32_t> Kept(Table, Table + KLD_HW_OUTPUT_REGISTERS);
  std::set<uint32_t> Words; // of the distances' slots
  for (uint32_t S = 0; Slots && S != SlotCount; ++S) {
    const GLSLOutputSlot &Slot = Slots[S];
    if (!IsClipDistanceSlot(Slot.key) || Slot.firstRegister == UINT32_MAX)
      continue;
    for (uint64_t W = Slot.firstRegister; W < uint64_t(Slot.firstRegister) + Slot.count; ++W)
      if (W < KLD_HW_OUTPUT_REGISTERS)
        Words.insert(uint32_t(W));
  }
  const auto Anchor =
      std::find_if(Words.begin(), Words.end(), [&](uint32_t W) { return Table[W] >= 0; });
  if (Anchor == Words.end())
    return Kept;
  std::set<int32_t> Taken;
  for (int32_t Register : Kept)
    if (Register >= 0)
      Taken.insert(Register);
  for (uint32_t W : Words) {
    const int64_t Register = int64_t(Table[*Anchor]) + int64_t(W) - int64_t(*Anchor);
    if (Kept[W] >= 0 || Register < 0 || Register > INT32_MAX ||
        !Taken.insert(int32_t(Register)).second)
      continue;
    Kept[W] = int32_t(Register);
  }
  return Kept;
}

} // namespace pxc
