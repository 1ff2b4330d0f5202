//===- SpvInterfaceLocations.cpp - Location walk and usage trees -----------===//
#include "spirv/model/SpvInterfaceLocations.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include "llvm/Support/MathExtras.h"

namespace pxc {

namespace {

// Slots past this are far outside any interface table; keeping them there
// spares the walk arithmetic that could wrap.
constexpr int64_t SlotCeiling = int64_t(1) << 40;

int64_t addSlots(int64_t Slot, uint64_t Count) {
  uint64_t Sum = llvm::SaturatingAdd(uint64_t(Slot), Count);
  return Sum > uint64_t(SlotCeiling) ? SlotCeiling : int64_t(Sum);
}

bool isLocationComposite(SpvObjectKind K) {
  return K == SpvObjectKind::TypeVector || K == SpvObjectKind::TypeMatrix ||
         K == SpvObjectKind::TypeArray || K == SpvObjectKind::TypeStruct;
}

// 32-bit words of a bool, int or float; any other leaf counts as one.
uint32_t leafWordCount(const SpvType &Leaf) {
  uint32_t Bits = 32;
  if (const auto *Int = spvDynCast<SpvTypeInt>(&Leaf))
    Bits = Int->getWidth();
  else if (const auto *Float = spvDynCast<SpvTypeFloat>(&Leaf))
    Bits = Float->getValue();
  return (Bits / 8 + 3) / 4;
}

int64_t slotOf(const SpvDecorationMap &Map) {
  const uint32_t *Location = SpvObject::findDecorationLiteral(Map, SpvDecoration::Location);
  if (!Location)
    return SpvLocationIterator::NoSlot;
  const uint32_t *Component = SpvObject::findDecorationLiteral(Map, SpvDecoration::Component);
  return int64_t(*Location) * 4 + (Component ? *Component : 0);
}

} // namespace

// --- Usage trees -----------------------------------------------------------------

void SpvUsageNode::markAll() {
  Used = true;
  for (SpvUsageNode *Child : Children)
    if (Child)
      Child->markAll();
}

void SpvUsageNode::destroy(SpvUsageNode *Node) {
  if (!Node)
    return;
  for (SpvUsageNode *Child : Node->Children)
    destroy(Child);
  delete Node;
}

void markUsedByAccessPath(SpvUsageNode *Node, const SpvInstruction &Chain, uint32_t First,
                          uint32_t Last) {
  if (!Node)
    return;
  if (First >= Last || First >= Chain.getOperandCount()) {
    Node->markAll();
    return;
  }
  Node->Used = true;
  const auto *Constant = spvDynCast<SpvConstantInt>(Chain.getOperand(First).getObject());
  if (Constant && Node->Children.size() > 1) {
    // An index past the children reaches nothing the tree knows of.
    if (Constant->getBits() < Node->Children.size())
      markUsedByAccessPath(Node->Children[Constant->getBits()], Chain, First + 1, Last);
    return;
  }
  for (SpvUsageNode *Child : Node->Children)
    markUsedByAccessPath(Child, Chain, First + 1, Last);
}

void SpvVariable::setUsageTree(SpvUsageNode *Root) {
  if (Root != UsageTree)
    SpvUsageNode::destroy(UsageTree);
  UsageTree = Root;
}

void SpvVariable::markAllUsed(SpvObject *Object) {
  auto *Variable = spvDynCast<SpvVariable>(Object);
  if (Variable && Variable->UsageTree)
    Variable->UsageTree->markAll();
}

// --- Location walk -----------------------------------------------------------------

SpvLocationIterator SpvLocationIterator::begin(const SpvVariable &Variable) {
  SpvLocationIterator It;
  It.Slot = slotOf(Variable.getDecorations());
  const SpvType *Start = Variable.getDataType();
  // The per-vertex array level is the pipeline's, not a part of the value.
  if (Start && Start->getKind() == SpvObjectKind::TypeArray &&
      (Variable.isPerVertexArrayed() || Variable.isTessControlPerVertexOutput()))
    Start = Start->getSubType(0);
  It.Type = Start;
  It.advance();
  return It;
}

SpvLocationIterator SpvLocationIterator::end() {
  SpvLocationIterator It;
  It.reserve();
  It.advance();
  return It;
}

bool SpvLocationIterator::pop() {
  if (Stack.empty()) {
    Type = nullptr;
    Index = 0;
    Slot = NoSlot;
    return false;
  }
  const Frame Top = Stack.back();
  Stack.pop_back();
  Type = Top.Type;
  Index = Top.Index;
  Slot = Top.Slot;
  if (Slot != NoSlot) {
    const SpvType *Finished = Type->getElementType(Index);
    if (Type->getKind() == SpvObjectKind::TypeVector)
      Slot = addSlots(Slot, Finished ? leafWordCount(*Finished) : 1);
    else
      Slot = addSlots(
          Slot, llvm::SaturatingMultiply(uint64_t(4), Finished ? Finished->getLocationCount() : 0));
  }
  ++Index;
  return true;
}

void SpvLocationIterator::advance() {
  while (Type) {
    if (isLocationComposite(Type->getKind())) {
      if (Index >= Type->getElementCount()) {
        if (!pop())
          return;
        continue;
      }
      Stack.push_back({Slot, Index, Type});
      if (const auto *Struct = spvDynCast<SpvTypeStruct>(Type)) {
        const SpvDecorationMap &Member = Struct->getMemberDecorations(Index);
        if (const uint32_t *Location =
                SpvObject::findDecorationLiteral(Member, SpvDecoration::Location)) {
          Slot = int64_t(*Location) * 4;
          if (const uint32_t *Component =
                  SpvObject::findDecorationLiteral(Member, SpvDecoration::Component))
            Slot |= *Component;
        }
      }
      Type = Type->getElementType(Index);
      Index = 0;
      if (!Type) // a sub-type not yet defined: nothing more to walk
        *this = SpvLocationIterator();
      continue;
    }
    // A leaf: a scalar of one or two words; any other type counts as one
    // word, so that no leaf is met for ever.
    uint32_t Words = leafWordCount(*Type);
    if (Index >= Words) {
      if (!pop())
        return;
      continue;
    }
    if (Slot != NoSlot)
      return;
    ++Index;
  }
}

std::pair<SpvLocationIterator, SpvLocationIterator> SpvVariable::getLocationRange() const {
  return {SpvLocationIterator::begin(*this), SpvLocationIterator::end()};
}

} // namespace pxc
