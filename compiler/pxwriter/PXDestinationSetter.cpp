//===- PXDestinationSetter.cpp - Destinations of two-result opcodes -------===//

#include "pxwriter/PXFunctionWriter.h"

#include "kld_polyvex.h"

namespace pxc {

// Component 0 of the operand becomes the destination; component 1 becomes the second one if the
// opcode, set beforehand, has two destinations and the operand is a multi-component non-immediate.
void PXDestinationSetter::set(const PXOperand *Op) {
  inst->destination = writer.getOperandFactory().componentOrSelf(Op, 0);
  if (Op->isImmediate() || Op->componentCount <= 1)
    return;
  const PolyvexInstDesc *Desc = KLDPolyvexGetInputInstDesc(inst->opcode, 0);
  if (Desc && Desc->destinations == 2)
    inst->secondDestination = writer.getOperandFactory().componentOrSelf(Op, 1);
}

} // namespace pxc
