//===- NamedCompilerObject.cpp - Named base of the GLSL IR generation ------===//

#include "glsl/codegen/NamedCompilerObject.h"

#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"

namespace pxc {

// Gives the IR generation objects their shared base state: a version flag worked out at
// construction, and a failure path that marks the object and the log.
uint8_t computeFeatureFlag(const GLSLCompilerState *State) {
  const GLSLCompilerData *Data = State ? State->owner : nullptr;
  if (!Data || Data->languageProfile == 0)
    return 1;
  // With a nonzero profile, version 100 gives 1 and 300 gives 0.
  return State->languageVersion < 300 ? 1 : 0;
}

// The flag is computed once, so profile and version must be set in the state beforehand.
NamedCompilerObject::NamedCompilerObject(const char *Name, GLSLCompilerState *State,
                                         SymbolTable *Table)
    : name(Name), state(State), symbolTable(Table), featureFlag(computeFeatureFlag(State)) {}

NamedCompilerObject::~NamedCompilerObject() = default;

void NamedCompilerObject::failWithInternalError() {
  hasError = 1;
  CountInternalError(StateInfoLog(state));
}

} // namespace pxc
