//===- SpvLogicalUses.h - Booleans kept as i1 --------------------*- C++ -*-===//
//
// SPIR-V booleans live in memory as 8-bit integers, but conditions are i1.
// A boolean result whose every use is a logical one stays i1; any other
// use needs the 8-bit form.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class Value;
} // namespace llvm

namespace pxc {

class SpvInstruction;
class SpvToLlvmTranslator;

// Every use of Inst's result is logical: the condition of OpSelect or
// OpBranchConditional, or an operand of OpAny, OpAll or OpLogicalEqual ..
// OpLogicalNot. True without uses.
bool hasOnlyLogicalUses(const SpvInstruction &Inst);

// An i1 result of Inst in the form its uses need: unchanged when they are
// all logical, else widened to 8 bits.
llvm::Value *widenUnlessLogical(SpvToLlvmTranslator &T, const SpvInstruction &Inst,
                                llvm::Value *Result);

} // namespace pxc
