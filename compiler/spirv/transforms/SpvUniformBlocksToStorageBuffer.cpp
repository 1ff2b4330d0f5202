// Uniform blocks that cannot live in registers move to the StorageBuffer
// class, where they are read through memory like storage blocks.
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvStepSupport.h"
#include "spirv/transforms/SpvUniformBlockSteps.h"

namespace pxc {
namespace {

bool moveUniformBlocks(SpvModule &Module, bool (*Qualifies)(const SpvVariable &)) {
  bool Changed = false;
  for (SpvVariable *Variable : Module.getGlobalVariables()) {
    if (Variable->superseded() || !Variable->hasInstructionUse() ||
        Variable->getStorageClass() != SpvStorage::Uniform || !Qualifies(*Variable))
      continue;
    Variable->setStorageClass(SpvStorage::StorageBuffer);
    Variable->setType(SpvType::getPointerTo(Variable->getDataType(), SpvStorage::StorageBuffer));
    Variable->forEachReadingInstruction();
    Changed = true;
  }
  return Changed;
}

} // namespace

bool rewriteSpilledUniformBlocks(SpvModule &Module) {
  return moveUniformBlocks(
      Module, [](const SpvVariable &Variable) { return Variable.queryResourceBinding() != 0; });
}

bool rewriteVariableCountUniformBlockArrays(SpvModule &Module) {
  return moveUniformBlocks(
      Module, [](const SpvVariable &Variable) { return Variable.isAbsentFromLayout(); });
}

} // namespace pxc
