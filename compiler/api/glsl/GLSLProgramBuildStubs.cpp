//===- GLSLProgramBuildStubs.cpp - Program builders not yet present -------===//
//
// Until the builders land, each fails with an internal error so that the
// compile entry takes its failure paths.
//
//===----------------------------------------------------------------------===//
#include "api/glsl/GLSLProgramBuild.h"

#include "glsl/frontend/support/CompilerState.h"

namespace pxc {

GLSLPolyvexProgram *AssemblePolyvexProgram(GLSLCompilerState *State, GLSLModuleResult *,
                                           GLSLInterfaceTable **TableOut, GLSLOutputSlot **SlotsOut,
                                           uint32_t *SlotCountOut) {
  *TableOut = nullptr;
  *SlotsOut = nullptr;
  *SlotCountOut = 0;
  ReportInternalErrorZero(State);
  return nullptr;
}

} // namespace pxc
