//===- VertexContextUpdate.cpp - Context set-up of vertex shaders ---------===//
#include "glsl/codegen/ContextSetupStages.h"

using namespace llvm;

namespace pxc {

void VertexContextUpdate::lowerInputs(Module &) {}

void VertexContextUpdate::recordInterfaceInfo(Module &) {}

void VertexContextUpdate::lowerStageBody(Module &) {}

void VertexContextUpdate::finishStage(Module &M) {
  if (samplesTextures)
    defineSamplerQueries(M);
}

} // namespace pxc
