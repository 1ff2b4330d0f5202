//===- SpvDecorations.cpp - Decorations of Vulkan resource globals --------===//
#include "target/Analysis/SpvDecorations.h"

#include "llvmcompat/TypedPointers.h"
#include "target/Utils/MetadataUtils.h"
#include "target/Utils/NameUtils.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

const NamedMDNode *getSpvDecorationNode(const GlobalVariable *G) {
  // A global that is not in a module has no metadata to search, so the parent is checked before it
  // is used.
  if (!G || !G->getName().startswith("_I") || !G->getParent())
    return nullptr;
  StringRef Name = decodeLengthPrefixedName(G->getName());
  return Name.empty() ? nullptr : G->getParent()->getNamedMetadata(Name);
}

static const MDNode *getDecorationTuple(const NamedMDNode *Node) {
  return Node && Node->getNumOperands() > 0 ? Node->getOperand(0) : nullptr;
}

unsigned getFirstDecorationValue(const NamedMDNode *Node) {
  MDString *Value = getStringOperand(getDecorationTuple(Node), 1);
  return Value ? parseDecimalU32OrZero(Value->getString()) : 0;
}

// Whether Node's pairs list Decoration; its value goes to *Value when given.
static bool getDecorationPair(const NamedMDNode *Node, unsigned Decoration, unsigned *Value) {
  const MDNode *Pairs = getNodeOperand(getDecorationTuple(Node), 2);
  if (!Pairs)
    return false;
  // The first pair with a matching key decides. The result is true even when its value cannot be
  // read, so a caller presets *Value to what it wants in that case.
  for (const MDOperand &Op : Pairs->operands()) {
    auto *Pair = dyn_cast_or_null<MDNode>(Op.get());
    MDString *Key = getStringOperand(Pair, 0);
    if (!Key || parseDecimalU32OrZero(Key->getString()) != Decoration)
      continue;
    if (Value)
      if (MDString *Text = getStringOperand(Pair, 1))
        parseDecimalU32(Text->getString(), *Value);
    return true;
  }
  return false;
}

bool getSpvDecoration(const GlobalVariable *G, unsigned Decoration, unsigned *Value) {
  return getDecorationPair(getSpvDecorationNode(G), Decoration, Value);
}

unsigned getResourceGroupKey(const GlobalVariable *G, bool ByBinding) {
  const NamedMDNode *Node = getSpvDecorationNode(G);
  if (!Node)
    return 0;
  // The preset 0 stands when the pair has no readable value; the key is then 1, as for binding 0.
  unsigned Binding = 0;
  // Adding one keeps 0 free for "no resource": binding 4 gives key 5. The highest binding is left
  // as it is, because adding one would wrap it to 0.
  if (ByBinding && getDecorationPair(Node, SpvBindingDecoration, &Binding))
    return Binding == ~0u ? Binding : Binding + 1;
  return getFirstDecorationValue(Node);
}

unsigned getResourceSlotCount(const GlobalVariable *G, bool ByBinding) {
  // An array of length 0 still takes one slot, so globals in the table always advance the
  // position. Only the outermost array dimension counts.
  if (auto *A = ByBinding ? dyn_cast<ArrayType>(G->getValueType()) : nullptr)
    return static_cast<unsigned>(std::max<uint64_t>(A->getNumElements(), 1));
  return 1;
}

bool getResourceBindingInfo(const ResourceBindingTable &Table, const GlobalVariable *G,
                            unsigned &Start, unsigned &Position, unsigned &Count) {
  Start = Position = Count = 0;
  if (!G)
    return false;
  const ResourceBindingTable::Map *Map = nullptr;
  bool ByBinding = false;
  switch (getPointerAddressSpace(G->getType())) {
  case 10:
    Map = &Table.space10;
    break;
  case 1:
  case 11:
    Map = &Table.space1And11;
    ByBinding = Table.buffersByBinding;
    break;
  default:
    return false;
  }
  unsigned Key = getResourceGroupKey(G, ByBinding);
  if (Key == 0)
    return false;
  auto Entry = Map->find(Key);
  if (Entry == Map->end())
    return false;
  unsigned Before = 0;
  // Slots are summed over the map in key order. With entries 1: {A} and 3: {B, C}, B being a
  // by-binding array of 4 and A a single block, C gets Start 1, Position 1 + 4 = 5 and Count 2.
  // Count is in globals, not in slots.
  for (auto It = Map->begin(); It != Entry; ++It)
    for (const GlobalVariable *Other : It->second)
      Before += getResourceSlotCount(Other, ByBinding);
  const auto &List = Entry->second;
  Start = Before;
  Count = static_cast<unsigned>(List.size());
  for (const GlobalVariable *Other : List) {
    if (Other == G) {
      Position = Before;
      return true;
    }
    Before += getResourceSlotCount(Other, ByBinding);
  }
  // Start and Count still describe the entry that G's key led to, although G is not in it.
  Position = 0;
  return false;
}

} // namespace pxc
