//===- ComputeContextUpdate.cpp - Context set-up of compute shaders -------===//
#include "glsl/codegen/ContextSetupStages.h"

using namespace llvm;

namespace pxc {

void ComputeContextUpdate::finishStage(Module &M) {
  if (samplesTextures)
    defineSamplerQueries(M);
}

void ComputeContextUpdate::lowerStageBody(Module &) {}

} // namespace pxc
