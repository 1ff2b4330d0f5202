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

// The first output component a store through an index register writes
// from; false for any other destination.
bool IndexedOutputBase(const PolyvexOperand &Destination, uint32_t *Base);

// The first output component of every store through an index register.
std::vector<uint32_t> IndexedOutputBases(const PolyvexInst *First);

// The output registers a store through an index register may write: from
// its base on, every register of the slots of the outputs (a variable, a
// block or a block member) the base falls in.
class IndexedOutputReach {
public:
  // Windows are the slots' {first, count} before renumbering, by default
  // the slots' own.
  IndexedOutputReach(const GLSLInterfaceTable *Interface, const GLSLOutputSlot *Slots,
                     uint32_t SlotCount);
  IndexedOutputReach(const GLSLInterfaceTable *Interface,
                     std::vector<std::pair<uint32_t, uint32_t>> Windows,
                     const GLSLOutputSlot *Slots, uint32_t SlotCount);

  // Appends the registers a store from Base reaches.
  void registersFrom(uint32_t Base, std::vector<uint32_t> &Registers) const;

private:
  void collect(const GLSLInterfaceTable *Interface, const GLSLOutputSlot *Slots,
               uint32_t SlotCount);

  std::vector<std::pair<uint32_t, uint32_t>> Windows; // {first, count} by slot
  std::vector<std::vector<uint32_t>> Outputs;         // each output's slots, by key
};

// The back end's output table (Table) with the registers the stores from
// Bases reach: one the back end dropped takes the register at its distance
// from the base's, as the index addresses the registers from there.
std::vector<int32_t> IndexedOutputTable(const IndexedOutputReach &Reach,
                                        const std::vector<uint32_t> &Bases, const int32_t *Table);

} // namespace pxc
