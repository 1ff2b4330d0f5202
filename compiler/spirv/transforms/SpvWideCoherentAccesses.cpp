/*
 * Splits loads and stores that carry certain memory-operand bits and touch more than one word. The
 * matches are collected, each is replaced through splitWideLoad or splitWideStore, and the
 * originals are erased together afterwards.
 */
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvMemoryModelRewrites.h"
#include "spirv/model/SpvMemoryOperands.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvBufferCoherenceSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <vector>

namespace pxc {
namespace {

// Whether Inst carries memory operands of the memory model and reaches a
// composite or a scalar wider than a word.
bool isWideCoherentAccess(const SpvInstruction &Inst) {
  // A load has its pointer in slot 0 and the mask in slot 1; a store has its value in between. The
  // mask is optional, so the operand count is tested before it is read.
  uint32_t MaskSlot = Inst.getOpcode() == SpvStepOp::Load ? 1 : 2;
  if (Inst.getOperandCount() <= MaskSlot ||
      !(Inst.getOperand(MaskSlot).getLiteral() & (0x8 | 0x10 | 0x20)))
    return false;
  const auto *Type = spvDynCast<SpvType>(getSpvPointeeOf(Inst.getOperand(0).getObject()));
  if (!Type)
    return false;
  switch (Type->getKind()) {
  case SpvObjectKind::TypeVector:
  case SpvObjectKind::TypeMatrix:
  case SpvObjectKind::TypeArray:
  case SpvObjectKind::TypeStruct:
    return true;
  default:
    // A 64-bit scalar has 8 bytes and qualifies, a 32-bit one does not; the composites above
    // qualify at any size.
    return !Type->isOpaqueOrArrayOfOpaque() && Type->getSizeInBytes() > 4;
  }
}

} // namespace

bool expandWideCoherentLoadsAndStores(SpvModule &Module) {
  std::vector<SpvInstruction *> Wide;
  for (SpvInstruction *Inst : Module.instructionsWithOpcodes({SpvStepOp::Load, SpvStepOp::Store}))
    if (Inst->getBlock() && isWideCoherentAccess(*Inst))
      Wide.push_back(Inst);
  for (SpvInstruction *Inst : Wide) {
    SpvMemoryAccess Access(*Inst);
    SpvObject *Pointer = Inst->getOperand(0).getObject();
    // A load reads from the pointer and so passes on the Source side of the access; a store passes
    // on Target.
    if (Inst->getOpcode() == SpvStepOp::Load)
      Inst->replaceInstructionUsesWith(splitWideLoad(Inst, Pointer, Access.Source));
    else
      splitWideStore(Inst, Pointer, Inst->getOperand(1).getObject(), Access.Target);
  }
  SpvInstruction::eraseAll(Wide);
  return !Wide.empty();
}

} // namespace pxc
