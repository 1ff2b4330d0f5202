// Size queries of images become the size intrinsic, which knows texel
// buffers addressed as 2D images and storage images apart.
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvImageStepSupport.h"
#include "spirv/transforms/SpvImageSteps.h"

namespace pxc {

// Puts a call right after each query, moves the query's instruction uses to it and erases the
// replaced queries at the end. Kernel modules are left alone.
bool rewriteImageQuerySize(SpvModule &Module) {
  if (Module.getExecutionModel() == SpvExecutionModelKernel)
    return false;
  std::vector<SpvInstruction *> Queries;
  for (SpvInstruction *Query :
       Module.instructionsWithOpcodes({SpvImageOp::ImageQuerySize, SpvImageOp::ImageQuerySizeLod}))
    Queries.push_back(Query);
  std::vector<SpvInstruction *> Replaced;
  for (SpvInstruction *Query : Queries) {
    auto *Type = spvDynCast<SpvType>(Query->getType());
    // The call is inserted before the query's successor, so a query without one is skipped.
    if (!Type || !Query->getOperandCount() || !Query->getNext())
      continue;
    // Null stands for a query without a level operand.
    SpvObject *Level =
        Query->getOpcode() == SpvImageOp::ImageQuerySizeLod && Query->getOperandCount() > 1
            ? Query->getOperand(1).getObject()
            : nullptr;
    SpvInstruction *Call =
        insertSampleDimCall(Query->getNext(), Type, Query->getOperand(0).getObject(), Level);
    // A query that got no call stays in place with its uses.
    if (!Call)
      continue;
    Query->replaceInstructionUsesWith(Call);
    Replaced.push_back(Query);
  }
  SpvInstruction::eraseAll(Replaced);
  return !Replaced.empty();
}

} // namespace pxc
