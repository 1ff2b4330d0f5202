//===- SpvMemoryAndCompositeHandlers.h - Memory and composites --*- C++ -*-===//
//
// Loads, stores, copies and access chains across the padded LLVM layouts,
// the vector and composite instructions, OpSelect, OpUndef and the copies.
// One SPIR-V type can have several LLVM forms (with or without explicit
// layout, row-major matrices as rows), so values are converted between the
// forms of two SPIR-V types where they meet.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class Value;
} // namespace llvm

namespace pxc {

class SpvInstruction;
class SpvObject;
class SpvToLlvmTranslator;
class SpvType;

// Value, of the LLVM form of Source, converted to the LLVM form of
// Destination: member-wise, transposing between row- and column-major
// matrices. Null, reported, for a copy of a type that is not a matrix,
// array or struct.
llvm::Value *convertLayout(SpvToLlvmTranslator &T, SpvType *Destination, SpvType *Source,
                           llvm::Value *Value);

// Pointer's type points to a matrix.
bool pointsToMatrix(const SpvObject *Pointer);
// The type an access chain reaches is a matrix decorated RowMajor; false for
// variables and parameters. Any other kind is reported.
bool reachesRowMajorMatrix(SpvToLlvmTranslator &T, SpvObject *Pointer);

llvm::Value *translateUndefInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateLoadInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateStoreInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateCopyMemoryInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateAccessChainInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateVectorExtractDynamicInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateVectorInsertDynamicInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateVectorShuffleInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateCompositeConstructInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateCompositeExtractInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateCompositeInsertInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateCopyObjectInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateSelectInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateCopyLogicalInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);

} // namespace pxc
