/*
 * Folds the Workgroup variables whose type is a Block struct onto one of them, the largest, so
 * that they share its storage. One walk collects them and finds the largest, a second moves the
 * instruction uses of the others to it. With fewer than two such variables the module stays as it
 * is and the result is false.
 */
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvBufferCoherenceSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <vector>

namespace pxc {

bool rewriteAliasedWorkgroupStorage(SpvModule &Module) {
  std::vector<SpvVariable *> Blocks;
  SpvVariable *Largest = nullptr;
  uint32_t LargestSize = 0;
  for (SpvVariable *Variable : Module.getGlobalVariables()) {
    SpvType *Pointee = Variable->getDataType();
    if (Variable->getStorageClass() != SpvStorage::Workgroup || !Pointee ||
        Pointee->getKind() != SpvObjectKind::TypeStruct ||
        !Pointee->getDecorations().count(SpvDecoration::Block))
      continue;
    Blocks.push_back(Variable);
    uint32_t Size = Pointee->getSizeInBytes();
    // Only a strictly larger block takes over, so the first of equal sizes wins: sizes 16, 64, 64
    // pick the second variable.
    if (!Largest || Size > LargestSize) {
      Largest = Variable;
      LargestSize = Size;
    }
  }
  if (Blocks.size() < 2)
    return false;
  for (SpvVariable *Variable : Blocks) {
    if (Variable == Largest)
      continue;
    // Each pass re-points the oldest instruction use, which leaves the list.
    for (SpvUseIterator It = Variable->instructionUses(); It.Current != It.End;
         It = Variable->instructionUses()) {
      SpvUse *U = It.Current;
      auto *User = static_cast<SpvInstruction *>(U->getOwner());
      SpvObject *Replacement = Largest;
      // A user keeps the pointer type it was built for: where the types differ, it reads a cast of
      // the largest placed just ahead of it.
      if (Variable->getType() != Largest->getType()) {
        if (!User->getBlock())
          break;
        Replacement = SpvInstruction::insertBefore1(User, SpvStepOp::Bitcast, Variable->getType(),
                                                    SpvOperand(Largest));
      }
      User->replaceUse(*U, Replacement);
    }
    Variable->setSuperseded(true);
  }
  return true;
}

} // namespace pxc
