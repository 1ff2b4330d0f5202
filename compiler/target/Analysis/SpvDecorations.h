//===- SpvDecorations.h - Decorations of Vulkan resource globals ----------===//
//
// On the Vulkan SPIR-V road a resource global named "_I" + length + name
// owns the named metadata called by the decoded name. Its operand 0 is a
// tuple: a decimal string (the number findGlobalByDecoration matches), a
// decimal string (the value resources are grouped by), and a tuple of
// (decoration, value) pairs, each two decimal strings.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <map>
#include <vector>

namespace llvm {
class GlobalVariable;
class MDNode;
class NamedMDNode;
} // namespace llvm

namespace pxc {

// The decoration node of G, or null when G's name has no "_I" form or the
// module has no metadata of the decoded name.
const llvm::NamedMDNode *getSpvDecorationNode(const llvm::GlobalVariable *G);

// Operand 1 of the node's operand 0, parsed; 0 when absent or not a number
// (0 means "no value").
unsigned getFirstDecorationValue(const llvm::NamedMDNode *Node);

// The decoration holding a resource's binding.
constexpr unsigned SpvBindingDecoration = 9;

// Whether G lists Decoration; its value goes to *Value when given (left
// unchanged when the value string is not a number below 2^32).
bool getSpvDecoration(const llvm::GlobalVariable *G, unsigned Decoration,
                      unsigned *Value = nullptr);

// The writer's binding table: resource globals by their group key, in
// ascending order of that key; one map for address space 10, one shared by
// address spaces 1 and 11.
struct ResourceBindingTable {
  using Map = std::map<unsigned, std::vector<const llvm::GlobalVariable *>>;
  Map space10;
  Map space1And11;
  // GLSL buffer blocks all carry the value 0 (they have no parent), so the
  // second map keys them by their binding layout entry instead.
  bool buffersByBinding = false;
};

// The key G is grouped by: its first decoration value or, ByBinding, its
// binding layout entry plus one (so binding 0 is a key) when it has one.
// 0 means G is no resource.
unsigned getResourceGroupKey(const llvm::GlobalVariable *G, bool ByBinding);

// The slots G takes in the table: one, but for a GLSL array of buffer
// blocks (ByBinding) one per element, each element being a buffer of its
// own at the array's binding plus its index.
unsigned getResourceSlotCount(const llvm::GlobalVariable *G, bool ByBinding);

// Where G sits in the table. Start: the slots of the entries before G's;
// Count: the size of G's entry; Position: Start plus the slots of the
// globals before G in its entry. All three are 0 when G has no entry; the result tells
// whether G was found in its own entry (Position is 0 when it was not).
bool getResourceBindingInfo(const ResourceBindingTable &Table, const llvm::GlobalVariable *G,
                            unsigned &Start, unsigned &Position, unsigned &Count);

} // namespace pxc
