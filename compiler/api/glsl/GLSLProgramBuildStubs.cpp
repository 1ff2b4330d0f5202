//===- GLSLProgramBuildStubs.cpp - Program builders not yet present -------===//
//
// Until the builder lands, it fails with an internal error so that the
// compile entry takes its failure paths.
//
//===----------------------------------------------------------------------===//
#include "api/glsl/GLSLProgramBuild.h"

#include "glsl/frontend/support/CompilerState.h"

namespace pxc {

bool BuildProgramResources(GLSLCompilerState *State, GLSLModuleResult *, GLSLOutputSlot **SlotsOut,
                           uint32_t *SlotCountOut) {
  *SlotsOut = nullptr;
  *SlotCountOut = 0;
  return ReportInternalErrorZero(State) != 0;
}

} // namespace pxc
