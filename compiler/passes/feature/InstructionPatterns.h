//===- InstructionPatterns.h - Trees that match expanded built-ins --------===//
//
// A pattern is a tree of nodes, each naming an instruction opcode, a slot
// or both. Slots tie values together across the tree: a value bound to a
// slot matches later only nodes of that slot, so a value never stands for
// two slots at once. The wildcard (one past the last opcode) matches any
// value.
//
// A call node's first child designates the callee instead of matching an
// operand: the designated target intrinsic is the one named by the first
// leaf reached through first children. An insertelement node matches a
// whole chain of insertions, one child per element in index order.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>

namespace llvm {
class Value;
} // namespace llvm

namespace pxc {

// Which values took which slots during one match attempt, in binding
// order (the first value of a slot is the one callers read back).
using SlotBindings = llvm::MapVector<const llvm::Value *, unsigned>;
using MatchedValues = llvm::SmallVectorImpl<llvm::Value *>;

class PatternNode {
public:
  // Opcode half of the wildcard: one past the last instruction opcode.
  static constexpr unsigned Wildcard = 68;

  static constexpr uint32_t code(unsigned Opcode, unsigned Slot = 0) {
    return (Opcode << 16) | (Slot & 0xffffu);
  }

  explicit PatternNode(uint32_t Code) : Code(Code) {}
  PatternNode(uint32_t Code, std::initializer_list<const PatternNode *> Children)
      : Code(Code), Children(Children) {}

  unsigned opcode() const { return Code >> 16; }
  unsigned slot() const { return Code & 0xffffu; }
  bool isWildcard() const { return opcode() == Wildcard; }
  bool isLeaf() const { return Children.empty(); }

  // Whether V matches this subtree. Matched values are pushed in
  // post-order (a wildcard pushes what it matched, a callee designator and
  // an insertelement node push nothing of their own). Both outputs are left
  // partly filled after a failure.
  bool match(llvm::Value *V, MatchedValues &Matched, SlotBindings &Bindings) const;

  // The least number of instructions a block needs to hold a match: nodes
  // that name an opcode other than call and designated intrinsics, below
  // the root; slot nodes and wildcards count nothing.
  unsigned instructionCount() const;

private:
  bool matchChildren(llvm::Value *V, MatchedValues &Matched, SlotBindings &Bindings) const;
  bool matchInsertChain(llvm::Value *V, MatchedValues &Matched, SlotBindings &Bindings) const;
  bool matchOperand(llvm::Value *Operand, MatchedValues &Matched, SlotBindings &Bindings) const;
  unsigned designatedIntrinsic() const;
  unsigned countSubtree(bool InDesignator) const;

  uint32_t Code;
  llvm::SmallVector<const PatternNode *, 4> Children;
};

// Whether V passes the node code's leaf test (binding V to the code's slot
// on the way).
bool passesLeafTest(uint32_t Code, const llvm::Value *V, SlotBindings &Bindings);

} // namespace pxc
