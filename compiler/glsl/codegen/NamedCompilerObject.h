//===- NamedCompilerObject.h - Named base of the GLSL IR generation --------===//
//
// The small base of every object of the GLSL IR generation that carries the
// compiler state: the code generator, the module context, the context
// set-up and the intermediate's reader and writer. Failures are never
// thrown: the failing object sets hasError and counts an internal error in
// the state's info log; the module driver fails the compile when it sees
// either.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

struct GLSLCompilerState;

namespace pxc {

struct SymbolTable;

class NamedCompilerObject {
public:
  NamedCompilerObject(const char *Name, GLSLCompilerState *State, SymbolTable *Table);
  virtual ~NamedCompilerObject();

  NamedCompilerObject(const NamedCompilerObject &) = delete;
  NamedCompilerObject &operator=(const NamedCompilerObject &) = delete;

  // Sets hasError and counts one internal error in the state's log.
  void failWithInternalError();

  const char *name;
  uint8_t hasError = 0;
  GLSLCompilerState *state;
  SymbolTable *symbolTable;
  // 1 when the language is desktop GLSL of any version or GLSL ES below
  // 3.00 (the versions that keep the older built-in forms).
  uint8_t featureFlag;
};

// The featureFlag of a compile with this state (a state without compiler
// data counts as desktop GLSL).
uint8_t computeFeatureFlag(const GLSLCompilerState *State);

} // namespace pxc
