//===- StripCasts.h - A pointer at the type a new user needs --------------===//
#pragma once

namespace llvm {
class Instruction;
class Type;
class Value;
} // namespace llvm

namespace pxc {

// V as a value of pointer type T at InsertPt: V itself, the operand of a
// cast (instruction or constant) of V when that has T, a constant cast of a
// constant, else a new unnamed cast before InsertPt.
llvm::Value *stripCastsToType(llvm::Value *V, llvm::Type *T, llvm::Instruction *InsertPt);

} // namespace pxc
