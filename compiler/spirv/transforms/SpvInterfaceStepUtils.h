//===- SpvInterfaceStepUtils.h - Helpers shared by the interface steps ----===//
#pragma once

#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvObject.h"

#include <algorithm>
#include <vector>

namespace pxc {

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

} // namespace pxc
