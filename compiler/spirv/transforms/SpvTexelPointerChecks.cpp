// A texel pointer also tells whether its texel lies inside the image; the
// atomic operation on it runs only then, and yields zero otherwise.
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvImageStepSupport.h"
#include "spirv/transforms/SpvImageSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

namespace pxc {
namespace {

// The texel pointer's pair: the pointer and whether its texel is inside.
SpvInstruction *pairTexelPointer(SpvModule &Module, SpvInstruction *Pointer) {
  // Member 0 keeps the old pointer type and member 1 is the bool; the extracts in
  // addPtrCheckForTexelPointers rely on this order.
  SpvType *Pair =
      Module.getStructType({Pointer->getType(), Module.getBoolType()}, {"varPtr", "isInBounds"},
                           {SpvDecorationMap(), SpvDecorationMap()}, SpvDecorationMap());
  SpvOperandList Operands;
  for (uint32_t I = 0; I < Pointer->getOperandCount(); ++I)
    Operands.push_back(Pointer->getOperand(I));
  // The new instruction has the opcode and operands of the old one and differs in its result type.
  SpvInstruction *Paired = SpvInstruction::insertBefore(
      Pointer, Module.createInstruction(SpvImageOp::ImageTexelPointer, Pair, Operands));
  Pointer->replaceInstructionUsesWith(Paired);
  return Paired;
}

} // namespace

// Works in three passes: pair the pointers, check and collect their users, then guard each user.
bool addPtrCheckForTexelPointers(SpvModule &Module) {
  if (!Module.hasOptionFlag24or25())
    return false;
  llvm::ArrayRef<SpvInstruction *> Found =
      Module.instructionsWithOpcode(SpvImageOp::ImageTexelPointer);
  // Found is only a view, and pairTexelPointer creates instructions of the same opcode, so the
  // loops run over a copy.
  const std::vector<SpvInstruction *> Pointers(Found.begin(), Found.end());
  std::vector<SpvInstruction *> Pairs;
  for (SpvInstruction *Pointer : Pointers)
    Pairs.push_back(pairTexelPointer(Module, Pointer));
  SpvInstruction::eraseAll(Pointers);
  // Users are gathered before any is guarded, because the extracts added below use the pair too
  // and are no atomic operations.
  std::vector<std::pair<SpvInstruction *, SpvInstruction *>> Users;
  for (SpvInstruction *Pair : Pairs)
    for (auto [User, Slot] : collectOperandUsers(*Pair)) {
      // An AtomicIAdd with the pair in slot 0 passes; a Load, or an atomic holding the pair in
      // another slot, fails the step.
      if (Slot != 0 || !isSpvAtomicOpcode(User->getOpcode()))
        return failSpvStep(Module, "texel pointer '" + Pair->getName() + "' is used by opcode " +
                                       llvm::Twine(User->getOpcode()) +
                                       ", which is no atomic operation on it");
      Users.emplace_back(User, Pair);
    }
  SpvType *Bool = Module.getBoolType();
  for (auto [User, Pair] : Users) {
    auto *PairType = static_cast<SpvType *>(Pair->getType());
    // The condition is extracted first, so it stands ahead of Pointer and User, which are handed
    // to guardInstructions.
    SpvInstruction *InBounds = SpvInstruction::insertExtractBefore(User, Bool, SpvOperand(Pair), 1);
    SpvInstruction *Pointer =
        SpvInstruction::insertExtractBefore(User, PairType->getSubType(0), SpvOperand(Pair), 0);
    // The atomic's slot 0 has held the whole pair since pairTexelPointer redirected the uses; it
    // needs a plain pointer again.
    User->setOperand(0, SpvOperand(Pointer));
    if (!guardInstructions(Pointer, User, InBounds))
      return false;
  }
  return !Users.empty();
}

} // namespace pxc
