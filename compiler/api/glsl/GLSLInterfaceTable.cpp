//===- GLSLInterfaceTable.cpp - Finishing a compiled program's table ------===//
#include "api/glsl/GLSLInterfaceTable.h"

#include "api/glsl/GLSLInterfaceRules.h"

#include "glsl/codegen/GLSLProgramInfo.h"
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InterfaceVariables.h"

namespace pxc {

namespace {

bool registerOutputRanges(GLSLCompilerState *State, GLSLProgramInfo *Info,
                          const GLSLInterfaceTable *Table) {
  for (uint32_t I = 0; I < Table->entryCount; ++I) {
    const GLSLInterfaceEntry &Entry = Table->entries[I];
    if (Entry.storage != kStorageVertexOut || (Entry.flags & GLSL_ENTRY_INACTIVE))
      continue;
    for (const LocationRange &Range : EntryLocationRanges(Entry))
      if (!AddLocationRange(State, &Info->locationRanges, Range.first, Range.count))
        return false;
  }
  return true;
}

} // namespace

bool FinishInterfaceTable(GLSLCompilerState *State, GLSLProgramInfo *Info,
                          GLSLInterfaceTable *Table, uint32_t ShaderKind) {
  if (!State->outputRemapping && !registerOutputRanges(State, Info, Table))
    return false;
  if (State->countOutputSlots && (ShaderKind == 0 || ShaderKind == 5)) {
    State->outputSlotCount = CountOutputRegisters(Table->entryCount, Table->entries, false) + 1;
    if (!AddLocationRange(State, &Info->locationRanges, 0, State->outputSlotCount))
      return false;
  }
  MarkLayerEntries(ShaderKind, Table->entryCount, Table->entries);
  const GLSLCompilerData *Data = State->owner;
  if (ShaderKind == 1 && Data &&
      isFeatureAvailable(Data->languageProfile, State->languageVersion, Data->deprecationVersion,
                         GLSLFeature::ExplicitAttribLocation))
    return CheckFragmentOutputs(State->infoLog, Table->entryCount, Table->entries,
                                Data->builtInLimits[GLSL_LIMIT_MAX_DRAW_BUFFERS]);
  return true;
}

} // namespace pxc
