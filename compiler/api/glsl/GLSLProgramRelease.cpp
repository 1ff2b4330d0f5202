//===- GLSLProgramRelease.cpp - Releasing a compiled GLSL program ---------===//
#include "api/glsl/GLSLProgramRelease.h"

#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InterfaceVariables.h"

#include "kld_polyvex.h"

#include <cstdlib>

namespace pxc {

// Works in two stages: borrowed pointers are nulled without being freed, then ReleaseAll decides
// whether the hardware program and the record itself go too. Without it the caller keeps a program
// whose hwProgram is still attached.
void ReleasePolyvexProgram(KLDPolyvexContext *Context, GLSLPolyvexProgram *Program,
                           bool ReleaseAll) {
  if (!Program)
    return;
  Program->instructions = nullptr;
  for (GLSLRangeList &List : Program->constantRanges)
    if (List.count)
      List.ranges = nullptr;
  for (uint64_t &Word : Program->bufferWords)
    Word = 0;
  for (unsigned I = 0; I < GLSL_RESOURCE_LIST_COUNT; ++I) {
    GLSLRangeList &List = Program->resourceLists[I];
    if (!List.count)
      continue;
    List.ranges = nullptr;
    // Lists 0 to 2 keep their count though their ranges are gone: a count of 5 stays 5 at index 2
    // but becomes 0 at index 3. After a partial release, a nonzero count therefore doesn't prove
    // that ranges exist.
    if (I >= 3)
      List.count = 0;
  }
  Program->registerBits = nullptr;
  Program->pairs = nullptr;
  Program->samplerSlots = nullptr;
  Program->samplerShadow = nullptr;
  if (!ReleaseAll)
    return;
  if (PolyvexHwProgram *Hw = Program->hwProgram) {
    // Cleanup needs the record's contents, so it must run before the free.
    KLDCleanupPolyvexHw(Context, Hw);
    free(Hw);
    Program->hwProgram = nullptr;
  }
  free(Program);
}

void ReleaseCompiledProgramContents(GLSLCompilerState *State, GLSLCompiledProgram *Result) {
  if (!Result)
    return;
  ReleasePolyvexProgram(State ? State->backEndContext : nullptr, Result->polyvexProgram, true);
  // The record was just freed; the null makes a repeated call return early in
  // ReleasePolyvexProgram.
  Result->polyvexProgram = nullptr;
  FreeInterfaceVariableList(Result->interfaceTable);
  Result->interfaceTable = nullptr;
  free(Result->stateText);
  Result->stateText = nullptr;
  free(Result->outputSlots);
  Result->outputSlots = nullptr;
  Result->outputSlotCount = 0;
  GLSLFreeIntermediate(&Result->intermediate);
}

} // namespace pxc

using namespace pxc;

extern "C" void GLSLFreeCompiledPolyvexProgram(GLSLCompilerData *Data,
                                               GLSLCompiledProgram *Program) {
  if (!Program)
    return;
  ReleaseCompiledProgramContents(Data ? Data->state : nullptr, Program);
  free(Program->infoLog);
  uint32_t Count = Program->diagnosticCount;
  // A count above GLSL_MAX_DIAGNOSTICS frees only that many texts.
  for (uint32_t I = 0; I < Count && I < GLSL_MAX_DIAGNOSTICS; ++I)
    free(Program->diagnostics[I].text);
  free(Program);
}

extern "C" void GLSLDisplayMetrics(GLSLCompilerData * /*Data*/,
                                   GLSLCompiledProgram * /*Program*/) {}
