//===- IndexedOutputSlots.cpp - Output slots an indexed store reaches -----===//
#include "api/glsl/IndexedOutputSlots.h"

#include "api/glsl/OutputSlotRegisters.h"
#include "api/glsl/OutputSlotRenumbering.h"
#include "api/glsl/ProgramResources.h"

#include "glsl/frontend/support/GLSLTypes.h"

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

// The components an output takes in each slot of its own, by key, as its
// slots were counted: a scalar, vector or matrix takes its own components
// from its first in every register (the second register of a wide double
// column those that spill); any other output, all four of every slot its
// words reach. A slot's other components belong to outputs beside it or
// to none.
void addOwnComponents(const GLSLInterfaceEntry &E, std::map<uint64_t, uint32_t> &Masks) {
  const RegisterSize Size = E.typeSpecifier >= GTS_Double && E.typeSpecifier <= GTS_LastMatrix
                                ? VariableRegisterSize(E.typeSpecifier, E.elementCount)
                                : RegisterSize();
  const uint64_t First = uint64_t(E.firstRegister) / 4 + 1;
  if (!Size.registers) {
    const auto [FirstKey, EndKey] = keysOf(E);
    for (uint64_t Key = FirstKey; Key < EndKey && Key - FirstKey < KLD_HW_OUTPUT_REGISTERS; ++Key)
      Masks[Key] |= 0xF;
    return;
  }
  const uint32_t Component = E.firstRegister % 4;
  for (uint32_t I = 0; I < Size.registers && I < KLD_HW_OUTPUT_REGISTERS; ++I) {
    const uint32_t Words = RegisterComponents(Size, I);
    Masks[First + I] |= (((1u << std::min<uint32_t>(Words, 4)) - 1) << Component) & 0xF;
  }
}

// The members of an array of blocks name its first element alone, and
// each later element takes their components a stride on; those of an
// array of structures name every element, past the first's stride.
void addLaterElements(const GLSLInterfaceEntry &E, std::map<uint64_t, uint32_t> &Masks) {
  const uint64_t KeyStride = E.registerStride % 4 ? 0 : E.registerStride / 4;
  const uint64_t FirstKey = uint64_t(E.firstRegister) / 4 + 1;
  if (!KeyStride || Masks.empty() || Masks.rbegin()->first >= FirstKey + KeyStride)
    return;
  const std::map<uint64_t, uint32_t> FirstElement = Masks;
  for (uint64_t Element = 1; Element < E.elementCount && Element < KLD_HW_OUTPUT_REGISTERS;
       ++Element)
    for (const auto &[Key, Components] : FirstElement)
      Masks[Key + Element * KeyStride] |= Components;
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
    // A structure or block takes its members' components alone: a slot
    // in a gap between its members' locations is other outputs' or none.
    std::map<uint64_t, uint32_t> Masks; // components by key
    for (uint32_t M = 0; E.members && M != E.memberCount; ++M)
      if (!E.members[M].builtIn)
        addOwnComponents(E.members[M], Masks);
    if (!E.members || !E.memberCount)
      addOwnComponents(E, Masks);
    else
      addLaterElements(E, Masks);
    std::vector<std::pair<uint32_t, uint32_t>> Own; // {slot, components}
    for (const auto &[Key, Components] : Masks) {
      auto Found = ByKey.find(Key);
      if (Found != ByKey.end() && Components)
        Own.push_back({Found->second, Components});
    }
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
  // lie where the code lays them, by type. The base may lie among
  // components of no output, and the store reaches only the output's own.
  for (const auto &Own : Outputs) {
    if (!holds(Own, Base))
      continue;
    for (const auto &[S, Components] : Own) {
      const auto &[First, Count] = Windows[S];
      for (uint64_t R = std::max(First, Base); R < uint64_t(First) + Count; ++R)
        if (R - First < 4 && (Components >> (R - First)) & 1)
          Registers.push_back(uint32_t(R));
    }
  }
}

bool IndexedOutputReach::baseOfNoOutput(uint32_t Base) const {
  bool Held = false;
  for (const auto &Own : Outputs) {
    if (!holds(Own, Base))
      continue;
    Held = true;
    for (const auto &[S, Components] : Own) {
      const uint64_t Component = uint64_t(Base) - Windows[S].first;
      if (Base >= Windows[S].first && Component < Windows[S].second && Component < 4 &&
          (Components >> Component) & 1)
        return false;
    }
  }
  return Held;
}

bool IndexedOutputReach::holds(const std::vector<std::pair<uint32_t, uint32_t>> &Own,
                               uint32_t Base) const {
  return std::any_of(Own.begin(), Own.end(), [&](const auto &Slot) {
    const auto &[First, Count] = Windows[Slot.first];
    return Base >= First && Base - First < Count;
  });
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
  for (uint32_t Base : Bases)
    if (Base < Kept.size() && Reach.baseOfNoOutput(Base))
      Kept[Base] = -1;
  return Kept;
}

} // namespace pxc
