//===- StageBuiltinAccess.cpp - Reads of built-ins by the stage code ------===//

#include "glsl/codegen/StageBuiltinAccess.h"
#include "glsl/codegen/ASTTranslator.h"

#include "glsl/frontend/support/CompilerState.h"
#include "llvmcompat/TypedPointers.h"

using namespace llvm;

namespace pxc {

// Reads a built-in through its storage pointer: a value from loadRegister wins, and a null one
// leads to a load whose type valueType takes from the pointer. compilerData separately guards
// against a null state.
Value *loadBuiltin(AST_Translator &T, Value *Storage) {
  if (Value *Register = T.loadRegister(Storage))
    return Register;
  return T.loadWithPrecisionState(valueType(Storage), Storage, false);
}

Type *valueType(Value *Storage) { return getPointerElementType(Storage->getType()); }

const GLSLCompilerData *compilerData(const AST_Translator &T) {
  return T.state ? T.state->owner : nullptr;
}

} // namespace pxc
