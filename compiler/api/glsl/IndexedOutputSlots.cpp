//===- IndexedOutputSlots.cpp - Output slots an indexed store reaches -----===//
#include "api/glsl/IndexedOutputSlots.h"

#include "api/glsl/OutputSlotRegisters.h"
#include "api/glsl/OutputSlotRenumbering.h"

#include <algorithm>
#include <map>

namespace pxc {

namespace {

constexpr uint32_t KindIndexed = 6;
constexpr uint32_t EntryOutput = 10;

// The slot keys an output's words take: its location + 1 on, a key for
// every four words from its first location's start.
std::pair<uint64_t, uint64_t> keysOf(const GLSLInterfaceEntry &E) {
  const uint64_t Elements = E.elementCount ? E.elementCount : 1;
  const uint64_t Words = uint64_t(E.firstRegister % 4) + Elements * E.registerStride;
  const uint64_t First = uint64_t(E.firstRegister) / 4 + 1;
  return {First, First + (Words + 3) / 4};
}

} // namespace

bool IndexedOutputBase(const PolyvexOperand &Destination, uint32_t *Base) {
  if (Destination.regKind != kOutputWordKind || Destination.indexKind != KindIndexed)
    return false;
  for (uint32_t C = 0; C != 4; ++C)
    if ((Destination.swizzle >> C) & 1) {
      *Base = Destination.regNumber + C;
      return true;
    }
  return false;
}

std::vector<uint32_t> IndexedOutputBases(const PolyvexInst *First) {
  // Every record: a return may close a block laid before others.
  std::vector<uint32_t> Bases;
  uint32_t Base;
  for (const PolyvexInst *I = First; I; I = I->next)
    if (IndexedOutputBase(I->dest, &Base))
      Bases.push_back(Base);
  return Bases;
}

IndexedOutputReach::IndexedOutputReach(const GLSLInterfaceTable *Interface,
                                       const GLSLOutputSlot *Slots, uint32_t SlotCount) {
  for (uint32_t S = 0; Slots && S != SlotCount; ++S)
    Windows.push_back({Slots[S].firstRegister, Slots[S].count});
  collect(Interface, Slots, SlotCount);
}

IndexedOutputReach::IndexedOutputReach(const GLSLInterfaceTable *Interface,
                                       std::vector<std::pair<uint32_t, uint32_t>> Windows,
                                       const GLSLOutputSlot *Slots, uint32_t SlotCount)
    : Windows(std::move(Windows)) {
  collect(Interface, Slots, SlotCount);
}

void IndexedOutputReach::collect(const GLSLInterfaceTable *Interface, const GLSLOutputSlot *Slots,
                                 uint32_t SlotCount) {
  if (!Interface || !Interface->entries || !Slots)
    return;
  std::map<uint64_t, uint32_t> ByKey; // slot index by key
  for (uint32_t S = 0; S != SlotCount && S < Windows.size(); ++S)
    ByKey[Slots[S].key] = S;
  auto AddOutput = [&](const GLSLInterfaceEntry &E) {
    if (E.builtIn || !E.registerStride)
      return;
    const auto [FirstKey, EndKey] = keysOf(E);
    std::vector<uint32_t> Own;
    for (auto It = ByKey.lower_bound(FirstKey); It != ByKey.end() && It->first < EndKey; ++It)
      Own.push_back(It->second);
    if (!Own.empty())
      Outputs.push_back(std::move(Own));
  };
  for (uint32_t E = 0; E != Interface->entryCount; ++E) {
    const GLSLInterfaceEntry &Entry = Interface->entries[E];
    if (Entry.storage != EntryOutput || (Entry.flags & GLSL_ENTRY_INACTIVE))
      continue;
    // A block's store may be indexed from the block's first word, past
    // the member holding it.
    AddOutput(Entry);
    for (uint32_t M = 0; Entry.members && M != Entry.memberCount; ++M)
      AddOutput(Entry.members[M]);
  }
}

void IndexedOutputReach::registersFrom(uint32_t Base, std::vector<uint32_t> &Registers) const {
  // An output's slots need not lie in key order: a structure's members
  // lie where the code lays them, by type.
  for (const std::vector<uint32_t> &Own : Outputs) {
    const bool Holds = std::any_of(Own.begin(), Own.end(), [&](uint32_t S) {
      const auto &[First, Count] = Windows[S];
      return Base >= First && Base - First < Count;
    });
    if (!Holds)
      continue;
    for (uint32_t S : Own) {
      const auto &[First, Count] = Windows[S];
      for (uint64_t R = std::max(First, Base); R < uint64_t(First) + Count; ++R)
        Registers.push_back(uint32_t(R));
    }
  }
}

std::vector<int32_t> IndexedOutputTable(const IndexedOutputReach &Reach,
                                        const std::vector<uint32_t> &Bases, const int32_t *Table) {
  std::vector<int32_t> Kept(Table, Table + KLD_HW_OUTPUT_REGISTERS);
  std::vector<uint32_t> Registers;
  for (uint32_t Base : Bases) {
    const int32_t BaseRegister = hwOutputRegister(Table, Base);
    if (BaseRegister < 0)
      continue;
    Registers.clear();
    Reach.registersFrom(Base, Registers);
    // The registers the back end kept, the base's among them, stay.
    for (uint32_t R : Registers)
      if (R < Kept.size() && Kept[R] < 0)
        Kept[R] = BaseRegister + int32_t(R - Base);
  }
  return Kept;
}

} // namespace pxc
