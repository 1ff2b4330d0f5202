//===- SpvSubgroupHandlers.h - Sub-group instructions -----------*- C++ -*-===//
//
// The group non-uniform instructions and the older ballot, vote and rotate
// forms become calls of the "::VEM::subgroup" built-ins, which work on the
// task's 128 lanes. The handlers fit them to the API's sub-group size S:
// ballot masks move to the sub-group's own bits, reductions and scans are
// clustered by S, and whole-task operations run once per sub-group.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class Constant;
class Type;
class Value;
} // namespace llvm

namespace pxc {

class SpvInstruction;
class SpvToLlvmTranslator;

// The value an exclusive scan of Opcode starts from, for Type; null,
// reported, for an opcode without one.
llvm::Constant *getGroupOperationIdentity(SpvToLlvmTranslator &T, uint32_t Opcode,
                                          llvm::Type *Type);

llvm::Value *translateElectInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateVoteInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateBroadcastInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateBroadcastFirstInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateBallotInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateBallotBitTestInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateBallotBitCountInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateBallotFindBitInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateShuffleInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateGroupArithmeticInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateQuadBroadcastInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateQuadSwapInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateRotateInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);

} // namespace pxc
