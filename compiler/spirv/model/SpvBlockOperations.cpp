// Instruction-list surgery on blocks, block creation and splitting, and the
// walk over a block's successors.
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"

#include <algorithm>

namespace pxc {

// Moves Inst to the end of this block, taking it out of the block it was in. Null is passed
// through, so a failed creation can be chained.
SpvInstruction *SpvBlock::append(SpvInstruction *Inst) {
  if (!Inst)
    return Inst;
  // Must come before Last is read: if Inst already ends this block, a Last read earlier would be
  // Inst itself and link it to itself.
  Inst->unlinkFromBlock();
  Inst->Block = this;
  Inst->Previous = Last;
  Inst->Next = nullptr;
  if (Last)
    Last->Next = Inst;
  else
    First = Inst;
  Last = Inst;
  return Inst;
}

SpvInstruction *SpvBlock::prependInstruction(SpvInstruction *Inst) {
  if (!Inst)
    return Inst;
  if (!First)
    return append(Inst);
  return SpvInstruction::insertBefore(First, Inst);
}

// Moves First through Last to the end of Block, keeping their order. A null First means from the
// start of Last's block, a null Last means to the end of First's. Returns the instruction that
// followed the range, or null if the list ended there.
SpvInstruction *SpvBlock::moveRange(SpvInstruction *First, SpvInstruction *Last, SpvBlock *Block) {
  if (!First && !Last)
    return nullptr;
  if (!First)
    First = Last->Block ? Last->Block->First : nullptr;
  if (!Last)
    Last = First->Block ? First->Block->Last : nullptr;
  // Taken before the move, since append rewrites the Next links.
  SpvInstruction *Stop = Last ? Last->Next : nullptr;
  // Gather the range before moving: moving into its own block would
  // otherwise bring the walk back round to the moved instructions.
  std::vector<SpvInstruction *> Range;
  SpvInstruction *Current = First;
  for (; Current && Current != Stop; Current = Current->Next)
    Range.push_back(Current);
  for (SpvInstruction *Inst : Range)
    Block->append(Inst);
  return Current;
}

SpvInstruction *SpvBlock::append1(uint32_t Opcode, SpvObject *ResultType,
                                  const SpvOperand &Operand) {
  return append(getModule()->createInstruction(Opcode, ResultType, {Operand}));
}

SpvInstruction *SpvBlock::createLoad(SpvObject *Variable) {
  return append1(SpvOpLoad, getSpvPointeeOf(Variable), SpvOperand(Variable));
}

// Places the new block right after Block in the function's order: creating from A in {A, B} gives
// {A, New, B}. If Block belongs to no function, neither does the new one.
SpvBlock *SpvBlock::create(SpvBlock *Block) {
  auto *New = new SpvBlock(nullptr);
  Block->getModule()->addEntity(New, 0);
  New->assignDefaultName();
  if (SpvFunction *Function = Block->Function) {
    std::vector<SpvBlock *> &Blocks = Function->Blocks;
    auto It = std::find(Blocks.begin(), Blocks.end(), Block);
    Blocks.insert(It == Blocks.end() ? It : std::next(It), New);
    New->Function = Function;
  }
  return New;
}

// Inst itself moves too, along with everything after it. Old keeps what came before and gets no
// branch to New here, so ending Old is left to the caller.
SpvBlock *SpvBlock::splitAfter(SpvInstruction *Inst) {
  SpvBlock *Old = Inst->getBlock();
  SpvBlock *New = create(Old);
  moveRange(Inst, nullptr, New);
  // Has to follow the move, because the successors are found through the terminator New has just
  // received.
  New->retargetSuccessorPhis(Old, New);
  return New;
}

void SpvBlock::getSuccessors(std::vector<SpvBlock *> &Out) const {
  const SpvInstruction *Terminator = Last;
  if (!Terminator)
    return;
  auto Add = [&](uint32_t Slot) {
    if (Slot < Terminator->getOperandCount())
      if (auto *Target = spvDynCast<SpvBlock>(Terminator->getOperand(Slot).getObject()))
        Out.push_back(Target);
  };
  switch (Terminator->getOpcode()) {
  case SpvOpBranch:
    Add(0);
    break;
  case SpvOpBranchConditional:
    Add(1);
    Add(2);
    break;
  case SpvOpSwitch:
    // Slot 0 is the selector, slot 1 the default target, then come literal and target pairs; with
    // six operands the targets are slots 1, 3 and 5.
    for (uint32_t Slot = 1; Slot < Terminator->getOperandCount(); Slot += 2)
      Add(Slot);
    break;
  default: // returns, kills, unreachable, or no terminator at all
    break;
  }
}

bool SpvBlock::endsInReturn() const {
  return Last && (Last->getOpcode() == SpvOpReturn || Last->getOpcode() == SpvOpReturnValue);
}

void SpvBlock::skipToReturningBlock(BlockIterator &Current, BlockIterator End) {
  while (Current != End && !(*Current)->endsInReturn())
    ++Current;
}

// Phi operands alternate value and predecessor, so predecessors sit in the odd slots. The walk
// stops at the first instruction that is not a phi. A successor listed twice does no harm, as the
// second pass finds no Old left.
void SpvBlock::retargetSuccessorPhis(SpvBlock *Old, SpvBlock *New) {
  std::vector<SpvBlock *> Successors;
  getSuccessors(Successors);
  for (SpvBlock *Successor : Successors)
    for (SpvInstruction *Phi = Successor->First; Phi && Phi->getOpcode() == SpvOpPhi;
         Phi = Phi->Next)
      for (uint32_t Slot = 1; Slot < Phi->getOperandCount(); Slot += 2)
        if (Phi->getOperand(Slot).getObject() == Old)
          Phi->setOperand(Slot, SpvOperand(New));
}

} // namespace pxc
