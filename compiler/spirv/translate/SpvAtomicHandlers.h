//===- SpvAtomicHandlers.h - Atomics and barriers ----------------*- C++ -*-===//
//
// Atomics on ordinary memory are native LLVM atomics; atomics on image
// texels and the atomic flags call named built-ins. Barriers call
// "VEM::SPVBarrier" ("VEM::TessBarrier" in tessellation control shaders),
// and surround atomics whose semantics reach other storage classes than the
// one they touch. The pointer compares, the pointer difference and the
// lifetime markers share their shape.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class CallInst;
class Value;
} // namespace llvm

namespace pxc {

class SpvInstruction;
class SpvToLlvmTranslator;

// "VEM::SPVBarrier"(execution scope, memory scope, semantics).
llvm::CallInst *emitSpvBarrier(SpvToLlvmTranslator &T, uint32_t Semantics, uint32_t MemoryScope,
                               uint32_t ExecutionScope);

llvm::Value *translateBarrierInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateAtomicInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateAtomicFlagInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translatePtrCompareInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translatePtrDiffInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateLifetimeInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);

} // namespace pxc
