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
// its base on, every register of the outputs (a variable, a block or a
// block member) whose slots the base falls in, at their own components.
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

  // Whether Base lies in an output's slot at a component no output takes
  // (a block's store is indexed from the block's first word, where no
  // member need lie).
  bool baseOfNoOutput(uint32_t Base) const;

private:
  void collect(const GLSLInterfaceTable *Interface, const GLSLOutputSlot *Slots,
               uint32_t SlotCount);
  // Whether Base lies in one of the slots Own of an output.
  bool holds(const std::vector<std::pair<uint32_t, uint32_t>> &Own, uint32_t Base) const;

  std::vector<std::pair<uint32_t, uint32_t>> Windows; // {first, count} by slot
  // Each output's slots, by key, with the components it takes in each.
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> Outputs;
};

// The back end's output table (Table) with the registers the stores from
// Bases reach: one the back end dropped takes the register at its distance
// from the base's, as the index addresses the registers from there. A base
// of no output is dropped once the others are placed: no slot has it.
std::vector<int32_t> IndexedOutputTable(const IndexedOutputReach &Reach,
                                        const std::vector<uint32_t> &Bases, const int32_t *Table);

} // namespace pxc
