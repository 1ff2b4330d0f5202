/*
 * Adapts handlers to the signature that the dispatch rows store. Merge and nop handlers go through
 * onFlags, which lends them the pipeline flags; the return handlers forward to the translator's
 * own methods.
 */
#include "spirv/translate/SpvTranslatorHandlers.h"

#include "spirv/translate/SpvToLlvmTranslator.h"
#include "spirv/translate/SpvTranslationSupport.h"

namespace pxc {

namespace {

// The handler changes a local copy, which is then handed back through addPipelineFlags. Null is
// returned because these opcodes have no result value.
template <void (*Handler)(uint32_t &)> llvm::Value *onFlags(SpvToLlvmTranslator &T) {
  uint32_t Flags = T.getPipelineFlags();
  Handler(Flags);
  T.addPipelineFlags(Flags);
  return nullptr;
}

} // namespace

llvm::Value *translateNopInstruction(SpvToLlvmTranslator &T, SpvInstruction *) {
  return onFlags<translateNop>(T);
}

llvm::Value *translateSelectionMergeInstruction(SpvToLlvmTranslator &T, SpvInstruction *) {
  return onFlags<translateSelectionMerge>(T);
}

llvm::Value *translateLoopMergeInstruction(SpvToLlvmTranslator &T, SpvInstruction *) {
  return onFlags<translateLoopMerge>(T);
}

llvm::Value *translateReturnInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  return T.translateReturn(Inst);
}

llvm::Value *translateReturnValueInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst) {
  return T.translateReturnValue(Inst);
}

} // namespace pxc
