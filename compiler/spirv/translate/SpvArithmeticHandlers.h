//===- SpvArithmeticHandlers.h - Arithmetic and logic ------------*- C++ -*-===//
//
// The arithmetic, bitwise, logical and comparison instructions, the vector
// and integer dot products. Comparisons and logical results are i1, widened
// to the 8-bit boolean form unless every use is logical.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class Type;
class Value;
} // namespace llvm

namespace pxc {

class SpvDecorationMap;
class SpvInstruction;
class SpvToLlvmTranslator;

// The LLVM operation of a two-operand opcode, decorated; the logical ones
// work on i1 and widen their result unless KeepI1. Null, reported, for an
// opcode without one.
llvm::Value *createBinaryOp(SpvToLlvmTranslator &T, uint32_t Opcode, llvm::Value *Lhs,
                            llvm::Value *Rhs, const SpvDecorationMap &Decorations, bool KeepI1);
// A mod B with the sign of B (OpSMod), lane by lane for vectors.
llvm::Value *emitSignedModulo(SpvToLlvmTranslator &T, llvm::Type *Type, llvm::Value *A,
                              llvm::Value *B);

llvm::Value *translateBinaryOpInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateShiftInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateCompareInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateFDivInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateSModInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateFModInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateVectorTimesScalarInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateDotInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateExtendedArithmeticInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateAnyAllInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateLogicalNotInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateNotInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateNegateInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateBitFieldInsertInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateBitFieldExtractInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateBitCountOrReverseInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateIntegerDotInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);

} // namespace pxc
