//===- GeometryContextUpdate.cpp - Set-up of geometry and tessellation ----===//
#include "glsl/codegen/ContextSetupStages.h"

using namespace llvm;

namespace pxc {

void GeometryTessContextUpdate::lowerInputs(Module &) {}

void GeometryTessContextUpdate::lowerStageBody(Module &) {}

void GeometryTessContextUpdate::finishStage(Module &M) {
  if (samplesTextures)
    defineSamplerQueries(M);
}

} // namespace pxc
