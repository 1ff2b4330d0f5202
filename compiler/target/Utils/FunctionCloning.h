//===- FunctionCloning.h - Copies of functions and remapped operands ------===//
#pragma once

#include "llvm/ADT/StringRef.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

namespace llvm {
class Function;
class Instruction;
} // namespace llvm

namespace pxc {

// A full copy of F added to F's module under F's name followed by Suffix
// ("_duplicate", "__inline_duplicate", "_clone", "ConstProp", ...); the
// module makes the name unique when it is taken.
llvm::Function *cloneFunctionWithSuffix(llvm::Function *F, llvm::StringRef Suffix);

// Replaces each operand of I that Map has a (non-null) entry for by the
// mapped value, in operand order.
void remapOperands(llvm::Instruction *I, const llvm::ValueToValueMapTy &Map);

} // namespace pxc
