//===- GeometryContextUpdate.cpp - Set-up of geometry and tessellation ----===//
#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/VertexContextOutputs.h"
#include "glsl/frontend/support/CompilerState.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr uint32_t GeometryShader = 3;
constexpr uint32_t TessEvaluationShader = 5;

// The first constant input-vertex index of a geometry shader at or above
// Limit, compared unsigned; false when every index is below it.
bool hasIndexAtOrAbove(Module &M, uint64_t Limit) {
  for (Function &F : M) {
    if (!F.getName().startswith("VEM::MOVVI"))
      continue;
    for (User *U : F.users()) {
      auto *Index = U->getNumOperands() ? dyn_cast<ConstantInt>(U->getOperand(0)) : nullptr;
      if (Index && Index->getValue().getLimitedValue(0xFFFFFFFFu) >= Limit)
        return true;
    }
  }
  return false;
}

} // namespace

void GeometryTessContextUpdate::lowerInputs(Module &M) {
  if (shaderType != GeometryShader)
    return;
  // A driver that sets no limit (0) asks for no check.
  uint32_t Limit =
      state && state->owner ? state->owner->driverWords[GLSL_DRIVER_GEOMETRY_INPUT_INDEX_LIMIT] : 0;
  if (Limit && hasIndexAtOrAbove(M, Limit))
    failWithInternalError();
}

void GeometryTessContextUpdate::lowerStageBody(Module &M) {
  lowerVertexPipelineBody(*this, M, shaderType);
}

void GeometryTessContextUpdate::finishStage(Module &M) {
  SmallVector<Instruction *, 4> Returns;
  if (Function *Main = moduleFlags->mainFunction)
    collectReturns(*Main, Returns);
  if (shaderType == TessEvaluationShader)
    storeDefaultBuiltinValue(*this, M, Returns, PositionBuiltinId, DefaultPositionWords);
  fixPointSizeAtReturns(*this, Returns, M, shaderType);
}

} // namespace pxc
