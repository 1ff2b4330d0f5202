//===- SpvInterfaceStepUtils.h - Helpers shared by the interface steps ----===//
#pragma once

#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvObject.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pxc {

class SpvCompileContext;
class SpvDecorationMap;
class SpvVariable;

// The instructions that name Object in an operand, each once, in the order
// of Object's use list; safe to rewrite while walking the result.
inline std::vector<SpvInstruction *> collectUsingInstructions(const SpvObject &Object) {
  std::vector<SpvInstruction *> Users;
  for (SpvUseIterator It = Object.instructionUses(); It.Current;
       It.Current = It.Current->getNext(), It.skipToInstructionUse()) {
    auto *Inst = static_cast<SpvInstruction *>(It.Current->getOwner());
    if (It.Current->getIndex() >= 0 && std::find(Users.begin(), Users.end(), Inst) == Users.end())
      Users.push_back(Inst);
  }
  return Users;
}

// Reports every slot of Variable's leaves as read in this stage's table,
// or in the patch table with Patch.
void markVariableSlotsRead(SpvCompileContext &Context, const SpvVariable &Variable, bool Patch);

// Moves Slot to the Location and Component a struct member declares, if it
// declares them.
void applyMemberLocation(const SpvDecorationMap &Member, uint32_t &Slot);

} // namespace pxc
