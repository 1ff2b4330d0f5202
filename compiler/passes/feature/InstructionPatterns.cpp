//===- InstructionPatterns.cpp - Trees that match expanded built-ins ------===//
#include "passes/feature/InstructionPatterns.h"

#include "llvmcompat/ZYTIntrinsics.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

// Matches pattern trees against IR values and counts the instructions a match needs.
// PatternNode::match starts at the root and descends through matchChildren, matchInsertChain and
// matchOperand, which call one another down the tree. The attempt shares one list of matched
// values and one slot map, and passesLeafTest checks and extends that map before a node's operands
// are examined. Nothing is rolled back on failure, so a new attempt needs fresh outputs.
static_assert(PatternNode::Wildcard == Instruction::OtherOpsEnd,
              "the wildcard is the first number that is no opcode");

// Slot 0 means "no slot": such a node binds nothing, yet it rejects a value already bound to
// another slot. The binding is made before the opcode test, so it stays even when that test fails.
bool passesLeafTest(uint32_t Code, const Value *V, SlotBindings &Bindings) {
  PatternNode Leaf(Code);
  auto Bound = Bindings.find(V);
  if (Bound != Bindings.end()) {
    if (Bound->second != Leaf.slot())
      return false;
  } else if (Leaf.slot() != 0) {
    Bindings.insert({V, Leaf.slot()});
  }
  if (Leaf.isWildcard())
    return true;
  const auto *I = dyn_cast<Instruction>(V);
  return I && I->getOpcode() == Leaf.opcode();
}

bool PatternNode::match(Value *V, MatchedValues &Matched, SlotBindings &Bindings) const {
  if (!passesLeafTest(Code, V, Bindings))
    return false;
  if (isWildcard()) {
    Matched.push_back(V);
    return true;
  }
  if (opcode() == Instruction::InsertElement)
    return matchInsertChain(V, Matched, Bindings);
  // The opcode has been tested by now, so V is an instruction, which matchChildren's cast relies
  // on.
  if (!matchChildren(V, Matched, Bindings))
    return false;
  Matched.push_back(V);
  return true;
}

bool PatternNode::matchOperand(Value *Operand, MatchedValues &Matched,
                               SlotBindings &Bindings) const {
  // Constants and arguments only stand for wildcards.
  if (!isa<Instruction>(Operand) && !isWildcard())
    return false;
  if (!passesLeafTest(Code, Operand, Bindings))
    return false;
  // Unlike at the root, a childless node here accepts the instruction whatever operands it has.
  if (isLeaf() || isWildcard()) {
    Matched.push_back(Operand);
    return true;
  }
  if (opcode() == Instruction::InsertElement)
    return matchInsertChain(Operand, Matched, Bindings);
  if (!matchChildren(Operand, Matched, Bindings))
    return false;
  Matched.push_back(Operand);
  return true;
}

bool PatternNode::matchChildren(Value *V, MatchedValues &Matched, SlotBindings &Bindings) const {
  auto *U = cast<Instruction>(V);
  // For a call this counts the callee too: a call of two arguments has three operands and needs a
  // designator plus two children.
  if (U->getNumOperands() != Children.size())
    return false;
  if (opcode() == Instruction::Call) {
    const auto *Call = cast<CallInst>(U);
    const Function *Callee = Call->getCalledFunction();
    if (Children.empty() || !Callee ||
        static_cast<unsigned>(getZYTIntrinsicID(Callee)) != Children[0]->designatedIntrinsic())
      return false;
    // The callee is the call's last operand: the arguments follow the
    // designator one for one.
    for (unsigned I = 1; I < Children.size(); ++I)
      if (!Children[I]->matchOperand(Call->getArgOperand(I - 1), Matched, Bindings))
        return false;
    return true;
  }
  for (unsigned I = 0; I < Children.size(); ++I)
    if (!Children[I]->matchOperand(U->getOperand(I), Matched, Bindings))
      return false;
  return true;
}

bool PatternNode::matchInsertChain(Value *V, MatchedValues &Matched, SlotBindings &Bindings) const {
  auto *Last = dyn_cast<InsertElementInst>(V);
  if (!Last)
    return false;
  auto *VecTy = dyn_cast<FixedVectorType>(Last->getType());
  unsigned N = Children.size();
  if (!VecTy || VecTy->getNumElements() != N)
    return false;
  SmallVector<Value *, 4> Elements(N, nullptr);
  Value *Cur = Last;
  // Takes exactly N steps from the last insertion back towards the first. As every element must
  // end up filled, an index written twice within those steps leaves another one empty and the
  // match fails.
  for (unsigned I = 0; I < N; ++I) {
    auto *Insert = dyn_cast<InsertElementInst>(Cur);
    if (!Insert)
      return false;
    auto *Index = dyn_cast<ConstantInt>(Insert->getOperand(2));
    Value *Scalar = Insert->getOperand(1);
    if (!Index || Index->getValue().uge(N) || !isa<Instruction>(Scalar))
      return false;
    // The insertion nearest the end of the chain is the one that stays.
    Value *&Slot = Elements[Index->getZExtValue()];
    if (!Slot)
      Slot = Scalar;
    Cur = Insert->getOperand(0);
  }
  for (unsigned J = 0; J < N; ++J)
    if (!Elements[J] || !Children[J]->matchOperand(Elements[J], Matched, Bindings))
      return false;
  return true;
}

// The leaf's upper half holds an intrinsic number here, not an instruction opcode, so designators
// never go through passesLeafTest.
unsigned PatternNode::designatedIntrinsic() const {
  const PatternNode *Node = this;
  while (!Node->isLeaf())
    Node = Node->Children.front();
  return Node->opcode();
}

unsigned PatternNode::countSubtree(bool InDesignator) const {
  // Returns before the children are visited, so everything below a slot node is left out as well.
  if (slot() != 0 || isWildcard())
    return 0;
  // Inside a callee designator a leaf names an intrinsic; elsewhere every
  // opcode but call stands for an instruction of its own.
  unsigned Count = InDesignator ? isLeaf() : opcode() != Instruction::Call;
  for (unsigned I = 0; I < Children.size(); ++I) {
    // For a call below the root with a leaf designator and two wildcard arguments, the call adds
    // 0, the designator 1 and the wildcards 0, giving 1.
    bool Designates = InDesignator || (opcode() == Instruction::Call && I == 0);
    Count += Children[I]->countSubtree(Designates);
  }
  return Count;
}

unsigned PatternNode::instructionCount() const {
  unsigned Count = 0;
  for (const PatternNode *Child : Children)
    Count += Child->countSubtree(/*InDesignator=*/false);
  return Count;
}

} // namespace pxc
