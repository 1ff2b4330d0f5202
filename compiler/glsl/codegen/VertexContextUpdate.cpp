//===- VertexContextUpdate.cpp - Context set-up of vertex shaders ---------===//
#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/VertexContextOutputs.h"
#include "glsl/frontend/support/CompilerState.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

constexpr uint32_t PositionBuiltin = 1;
constexpr uint32_t VertexShader = 0;

} // namespace

void VertexContextUpdate::lowerInputs(Module &) {}

void VertexContextUpdate::recordInterfaceInfo(Module &M) {
  if (uint32_t Reserved = moduleFlags->reservedTemporaries) {
    LLVMContext &Ctx = M.getContext();
    M.getOrInsertNamedMetadata("Temporaries.reserved")
        ->addOperand(MDNode::get(Ctx, {MDString::get(Ctx, std::to_string(Reserved))}));
    noteModuleChanged();
  }
}

void VertexContextUpdate::lowerStageBody(Module &M) {
  lowerVertexPipelineBody(*this, M, VertexShader);
}

void VertexContextUpdate::finishStage(Module &M) {
  SmallVector<Instruction *, 4> Returns;
  if (Function *Main = moduleFlags->mainFunction)
    collectReturns(*Main, Returns);
  state->positionFactFlag = (moduleFlags->factFlags & 0x200) ? 1 : 0;
  storeDefaultBuiltinValue(*this, M, Returns, PositionBuiltin, DefaultPositionWords);
  fixPointSizeAtReturns(*this, Returns, M, VertexShader);
  if (samplesTextures)
    defineSamplerQueries(M);
}

} // namespace pxc
