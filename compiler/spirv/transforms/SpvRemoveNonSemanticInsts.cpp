#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleObjects.h"
#include "spirv/transforms/SpvCleanUpSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <vector>

namespace pxc {

bool removeNonSemanticInsts(SpvModule &Module) {
  std::vector<SpvInstruction *> Pending;
  for (SpvInstruction *Inst : Module.instructionsWithOpcode(SpvStepOp::ExtInst)) {
    const auto *Set = spvDynCast<SpvExtInstImport>(
        Inst->getOperandCount() ? Inst->getOperand(0).getObject() : nullptr);
    if (Set && Set->isNonSemantic())
      Pending.push_back(Inst);
  }
  if (Pending.empty())
    return false;
  // Non-semantic results may only feed other non-semantic instructions, so
  // each pass frees at least the last of a chain. A pass that erases
  // nothing means something else holds on to one: give up on the module.
  while (!Pending.empty()) {
    bool Erased = false;
    for (size_t I = 0; I < Pending.size();) {
      if (Pending[I]->getFirstUse()) {
        ++I;
        continue;
      }
      Pending[I]->eraseFromBlock();
      Pending[I] = Pending.back();
      Pending.pop_back();
      Erased = true;
      // The moved instruction waits for the next pass.
      ++I;
    }
    if (!Erased) {
      failSpvStep(Module, "a non-semantic instruction is used by an ordinary one");
      break;
    }
  }
  return true;
}

} // namespace pxc
