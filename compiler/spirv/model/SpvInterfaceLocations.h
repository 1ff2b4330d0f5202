//===- SpvInterfaceLocations.h - Interface locations and usage -*- C++ -*-===//
//
// Stage inputs and outputs meet the next stage by location and component
// and are packed into 32-bit interface components. The location iterator
// walks those components of one variable in location order; the usage tree
// mirrors a variable's type so that the parts no instruction touches can be
// left out of the interface.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvOperand.h"

#include <cstdint>
#include <vector>

namespace pxc {

class SpvInstruction;
class SpvType;
class SpvVariable;

// One node per part of a type: one child per element of a vector, matrix
// or struct and of an array of up to 8 elements, one child shared by all
// elements of a longer or runtime array, none for anything else.
struct SpvUsageNode {
  bool Used = false;
  std::vector<SpvUsageNode *> Children;

  // Marks the node and its whole subtree used.
  void markAll();
  // Frees Node and its subtree; null is accepted.
  static void destroy(SpvUsageNode *Node);
};

// Marks what the index operands in slots [First, Last) of the access chain
// Chain reach from Node: the whole subtree at the end of the path; a
// constant index follows one child, any other index every child.
void markUsedByAccessPath(SpvUsageNode *Node, const SpvInstruction &Chain, uint32_t First,
                          uint32_t Last);

// Walks the 32-bit components of an interface variable in location order.
// A slot is location * 4 + component; -1 while no location is known, and
// the leaves met then are skipped. At each leaf callers use (getType(),
// getSlot()), call step() and then advance(); a 64-bit scalar is thus met
// at two consecutive slots.
class SpvLocationIterator {
public:
  static constexpr int64_t NoSlot = -1;

  SpvLocationIterator() { Stack.reserve(2); }
  // At the variable's first leaf component.
  static SpvLocationIterator begin(const SpvVariable &Variable);
  // In the end state and advanced once: what a finished walk compares to.
  static SpvLocationIterator end();

  // Moves to the next leaf component, or to the end state.
  void advance();
  // The caller's move past the leaf it used.
  void step() {
    ++Index;
    if (Slot != NoSlot)
      ++Slot;
  }
  // Makes room for at least two frames, keeping those there.
  void reserve() { Stack.reserve(Stack.size() + 2); }

  bool atEnd() const { return Type == nullptr; }
  const SpvType *getType() const { return Type; }
  uint32_t getIndex() const { return Index; }
  int64_t getSlot() const { return Slot; }
  bool operator==(const SpvLocationIterator &O) const {
    return Type == O.Type && Index == O.Index && Slot == O.Slot && Stack == O.Stack;
  }
  bool operator!=(const SpvLocationIterator &O) const { return !(*this == O); }

private:
  struct Frame {
    int64_t Slot;
    uint32_t Index;
    const SpvType *Type;
    bool operator==(const Frame &O) const {
      return Slot == O.Slot && Index == O.Index && Type == O.Type;
    }
  };
  // Restores the innermost frame and moves its slot past the element just
  // walked; false when the stack was empty and the walk ended.
  bool pop();

  std::vector<Frame> Stack;
  const SpvType *Type = nullptr;
  uint32_t Index = 0;
  int64_t Slot = NoSlot;
};

} // namespace pxc
