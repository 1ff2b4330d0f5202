//===- GLSLModuleRecords.cpp - Release of the module driver's records -----===//
#include "glsl/codegen/GLSLModuleRecords.h"

#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "pxwriter/KernelRecordRelease.h"

#include <cstdlib>

namespace pxc {

GLSLTranslationResult::GLSLTranslationResult(GLSLCompilerState *State) : state(State) {}

GLSLTranslationResult::~GLSLTranslationResult() {
  // The symbol records point into the program information.
  symbolInfo.reset();
  releaseGLSLProgramInfo(&programInfo);
  // Nothing on this road hands the kernels to the back end yet: no
  // back-end context is needed to release them.
  releaseGraphicsProgramRecords(nullptr, program);
  if (releaseAssembly)
    releaseAssembly(assembly);
}

void releaseGLSLModuleResult(GLSLModuleResult *Result) {
  if (!Result)
    return;
  delete Result->translation;
  if (Result->symbolTable)
    SymTabDestroy(Result->symbolTable);
  std::free(Result);
}

} // namespace pxc
