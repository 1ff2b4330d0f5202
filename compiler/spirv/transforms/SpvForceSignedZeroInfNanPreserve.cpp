/*
 * Adds the SignedZeroInfNanPreserve execution mode for 16, 32 and 64 bit floats to the module's
 * entry points when the compile context asks for it; without a context or that setting the module
 * stays unchanged.
 */
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/transforms/SpvCleanUpSteps.h"

namespace pxc {

bool forceSignedZeroInfNanPreserve(SpvModule &Module) {
  const SpvCompileContext *Context = Module.getCompileContext();
  if (!Context || !Context->preservesSignedZeroInfNan())
    return false;
  enum : int32_t { SignedZeroInfNanPreserve = 4461 };
  const SpvOperand Widths[] = {SpvOperand::literal(16), SpvOperand::literal(32),
                               SpvOperand::literal(64)};
  for (SpvEntryPoint *Entry : Module.getEntryPoints())
    Entry->addExecutionModeOperands(SignedZeroInfNanPreserve, Widths);
  return true;
}

} // namespace pxc
