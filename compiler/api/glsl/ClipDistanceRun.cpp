//===- ClipDistanceRun.cpp - The clip distances' registers in one run -----===//
#include "api/glsl/ClipDistanceRun.h"

#include "api/glsl/VaryingSlotRules.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "kld_polyvex.h"

namespace pxc {

const GLSLOutputSlot *OutputSlotKeyed(const GLSLOutputSlot *Slots, uint32_t SlotCount,
                                      uint64_t Key) {
  // Null Slots skips the loop, so the lookup ends in null; with duplicate keys the first slot
  // wins.
  for (uint32_t S = 0; Slots && S != SlotCount; ++S)
    if (Slots[S].key == Key)
      return &Slots[S];
  return nullptr;
}

namespace {

// The register the back end gave the distances' slot Key, -1 for none.
int64_t clipRunRegister(const GLSLOutputSlot *Slots, uint32_t SlotCount, uint64_t Key,
                        const int32_t *Table) {
  const GLSLOutputSlot *Slot = OutputSlotKeyed(Slots, SlotCount, Key);
  // The bound keeps the index inside Table, which holds KLD_HW_OUTPUT_REGISTERS words.
  if (!Slot || !Slot->count || Slot->firstRegister >= KLD_HW_OUTPUT_REGISTERS)
    return -1;
  return Table[Slot->firstRegister];
}

bool entryKeptInOneRun(const GLSLInterfaceEntry &Entry, const GLSLOutputSlot *Slots,
                       uint32_t SlotCount, const int32_t *Table) {
  // Other built-ins and inactive entries have no run to keep, so they pass.
  if (Entry.builtIn != BuiltInClipDistance || (Entry.flags & GLSL_ENTRY_INACTIVE))
    return true;
  // Each distance has its own key: firstRegister 32 with three elements gives keys 9, 10 and 11.
  const uint64_t FirstKey = uint64_t(Entry.firstRegister) / 4 + 1;
  const int64_t First = clipRunRegister(Slots, SlotCount, FirstKey, Table);
  // Registers 5, 6, 7 pass and 5, 6, 8 fail. A negative First fails at once, so two missing
  // distances can't look consecutive; zero elements pass.
  for (uint32_t D = 0; D < Entry.elementCount; ++D)
    if (First < 0 || clipRunRegister(Slots, SlotCount, FirstKey + D, Table) != First + D)
      return false;
  return true;
}

} // namespace

bool ClipDistancesKeptInOneRun(const GLSLInterfaceTable *Interface, const GLSLOutputSlot *Slots,
                               uint32_t SlotCount, const int32_t *Table) {
  for (uint32_t E = 0; Interface && Interface->entries && E != Interface->entryCount; ++E) {
    const GLSLInterfaceEntry &Entry = Interface->entries[E];
    if (Entry.storage != GSQ_VertexOut)
      continue;
    if (!entryKeptInOneRun(Entry, Slots, SlotCount, Table))
      return false;
    // A block isn't itself the clip-distance built-in, so it passes above and its members are
    // tested here, one level deep, under the block's storage.
    for (uint32_t M = 0; Entry.members && M != Entry.memberCount; ++M)
      if (!entryKeptInOneRun(Entry.members[M], Slots, SlotCount, Table))
        return false;
  }
  return true;
}

} // namespace pxc
