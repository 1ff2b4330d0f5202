//===- BuiltinDeclaration.h - Declarations of built-in functions ----------===//
//
// Finding or declaring a built-in by its plain name and parameters: a name
// operation that passes use as well as the bodies, so it sits with the
// mangling, below both.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "builtins/core/BuiltinNameMangling.h"

#include "llvm/IR/Attributes.h"

namespace llvm {
class Function;
class Module;
} // namespace llvm

namespace pxc {

// The function named by the mangling of Name for Params in M, declared
// with that signature and ReturnType (null: void) when M has none; an
// existing function keeps its own type. Its attributes become Attrs plus
// nounwind.
llvm::Function *getOrInsertBuiltin(llvm::Module &M, llvm::StringRef Name,
                                   llvm::ArrayRef<BuiltinParam> Params, llvm::Type *ReturnType,
                                   llvm::AttributeList Attrs);

} // namespace pxc
