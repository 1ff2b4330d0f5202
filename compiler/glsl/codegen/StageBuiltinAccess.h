//===- StageBuiltinAccess.h - Reads of built-ins by the stage code --------===//
//
// The stage operations read built-in variables the way the translated
// shader does: from the register that holds one, else by a load under the
// current precision state.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class Type;
class Value;
} // namespace llvm

struct GLSLCompilerData;

namespace pxc {

class AST_Translator;

// The value of the built-in stored at Storage.
llvm::Value *loadBuiltin(AST_Translator &T, llvm::Value *Storage);

// The type of the value Storage points to.
llvm::Type *valueType(llvm::Value *Storage);

// The compiler data of the compile, or null without a state.
const GLSLCompilerData *compilerData(const AST_Translator &T);

} // namespace pxc
