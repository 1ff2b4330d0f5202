/*
 * Hands out consecutive Location numbers from one counter, first to the trace and callable-call
 * instructions, then to the global variables that hold ray queries.
 */
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvRayTracingSteps.h"

namespace pxc {

bool numberRays(SpvModule &Module) {
  // Number 0 belongs to the incoming payload in the shaders that have one.
  uint32_t Model = Module.getExecutionModel();
  uint32_t Next = Model >= SpvRay::ModelIntersection && Model <= SpvRay::ModelCallable ? 1 : 0;
  bool Changed = false;
  for (SpvInstruction *Call :
       Module.instructionsWithOpcodes({SpvRay::OpTraceRay, SpvRay::OpExecuteCallable})) {
    Call->setDecoration(SpvDecoration::Location, {SpvOperand::literal(Next++)});
    Changed = true;
  }
  for (SpvVariable *Variable : Module.getGlobalVariables()) {
    if (Variable->superseded())
      continue;
    uint32_t Count = countSpvRayQueries(Variable->getDataType());
    if (!Count)
      continue;
    // An array takes a whole range and the decoration holds its first number: with Next at 3, an
    // array of 4 queries gets Location 3 and the next variable gets 7.
    Variable->setDecoration(SpvDecoration::Location, {SpvOperand::literal(Next)});
    Next += Count;
    Changed = true;
  }
  return Changed;
}

} // namespace pxc
