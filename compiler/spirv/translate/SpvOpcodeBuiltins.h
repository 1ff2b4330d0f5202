//===- SpvOpcodeBuiltins.h - Opcodes translated as built-in calls -*- C++ -*-===//
//
// A few opcodes become calls of named built-ins that the built-in lowering
// resolves later by name: the table gives each its name and the index of
// its function-attribute set.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"

#include <cstdint>

namespace llvm {
class Type;
class Value;
} // namespace llvm

namespace pxc {

class SpvInstruction;
class SpvToLlvmTranslator;

// The built-in of Opcode, or null for an opcode outside the table. Kernel
// selects the OpenCL names of OpFRem and OpFMod.
const char *getOpcodeBuiltinName(uint32_t Opcode, bool Kernel);
// The attribute set of Opcode's built-in; only meaningful when it has one.
unsigned getOpcodeAttributeSet(uint32_t Opcode);

// Calls Opcode's built-in with Arguments, mangled after the SPIR-V types of
// Inst's id operands and relaxed when Inst carries RelaxedPrecision; the
// call takes Inst's floating-point decorations. Null, reported, for an
// opcode outside the table.
llvm::Value *emitOpcodeBuiltinCall(SpvToLlvmTranslator &T, uint32_t Opcode,
                                   const SpvInstruction &Inst,
                                   llvm::ArrayRef<llvm::Value *> Arguments, llvm::Type *Result);

} // namespace pxc
