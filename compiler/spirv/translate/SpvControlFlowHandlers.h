//===- SpvControlFlowHandlers.h - Control flow and calls ---------*- C++ -*-===//
//
// Terminators and phis, function calls, the opcodes the compiler implements
// as named built-ins, helper-invocation demotion and the expect and assume
// hints. Loop controls become "llvm.loop" nodes on a loop's latch branch,
// where LLVM's loop passes read them.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class Value;
} // namespace llvm

namespace pxc {

class SpvInstruction;
class SpvToLlvmTranslator;

llvm::Value *translatePhiInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateBranchInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateBranchConditionalInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateSwitchInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateKillInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateUnreachableInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateFunctionCallInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateViaBuiltinInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateDemoteToHelperInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateIsHelperInvocationInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateAssumeTrueInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateExpectInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);

} // namespace pxc
