//===- SpvTranslatorHandlers.h - Handlers bound into the dispatch -*- C++ -*-===//
//
// The built handlers of the dispatch rows, in the dispatch's handler form.
// Each forwards to the translator or to the model-side handler it stands for.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace llvm {
class Value;
} // namespace llvm

namespace pxc {

class SpvInstruction;
class SpvToLlvmTranslator;

// OpNop and OpSelectionMerge: nothing is emitted.
llvm::Value *translateNopInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateSelectionMergeInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
// OpLoopMerge: asks the pipeline to optimise loops.
llvm::Value *translateLoopMergeInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateReturnInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateReturnValueInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);

} // namespace pxc
