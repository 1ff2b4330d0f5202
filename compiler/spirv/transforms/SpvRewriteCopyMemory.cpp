/*
 * Replaces each memory copy whose two pointers have known pointee types by a load from the source
 * and a store to the target, both placed before the copy, then erases the replaced copies
 * together.
 */
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvMemoryOperands.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvCleanUpSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <vector>

namespace pxc {

bool rewriteCopyMemoryAsLoadStore(SpvModule &Module) {
  llvm::ArrayRef<SpvInstruction *> Found = Module.instructionsWithOpcode(SpvStepOp::CopyMemory);
  // An ArrayRef does not own its elements and the loop adds instructions to the module, so the
  // list is copied first.
  const std::vector<SpvInstruction *> Copies(Found.begin(), Found.end());
  std::vector<SpvInstruction *> Replaced;
  for (SpvInstruction *Copy : Copies) {
    if (Copy->getOperandCount() < 2)
      continue;
    SpvObject *Target = Copy->getOperand(0).getObject();
    SpvObject *Source = Copy->getOperand(1).getObject();
    auto *Element = spvDynCast<SpvType>(getSpvPointeeOf(Target));
    if (!Element || !getSpvPointeeOf(Source))
      continue;
    // The source pointer is cast to the target's element type but keeps its own storage class, so
    // the loaded value has the type that the store needs.
    if (getSpvPointeeOf(Source) != Element)
      Source = SpvInstruction::insertBefore1(
          Copy, SpvStepOp::Bitcast, SpvType::getPointerTo(Element, getPointerStorageClass(Source)),
          SpvOperand(Source));
    // The copy's memory operands are decoded once and encoded twice, once for each new opcode.
    SpvMemoryAccess Access(*Copy);
    SpvOperandList LoadOperands{SpvOperand(Source)};
    Access.encode(SpvStepOp::Load, LoadOperands);
    SpvInstruction *Load = SpvInstruction::insertBefore(
        Copy, Module.createInstruction(SpvStepOp::Load, Element, LoadOperands));
    SpvOperandList StoreOperands{SpvOperand(Target), SpvOperand(Load)};
    Access.encode(SpvStepOp::Store, StoreOperands);
    SpvInstruction::insertBefore(
        Copy, Module.createInstruction(SpvStepOp::Store, nullptr, StoreOperands));
    Replaced.push_back(Copy);
  }
  // A copy has no result: nothing refers to it.
  SpvInstruction::eraseAll(Replaced);
  return !Replaced.empty();
}

} // namespace pxc
