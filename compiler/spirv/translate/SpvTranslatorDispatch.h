//===- SpvTranslatorDispatch.h - Translator handlers by opcode ------------===//
//
// The translator dispatches every instruction of a module through one hash
// map from opcode to handler, filled at load from 244 constant rows. An
// opcode without a row cannot be translated.
//
// Every row is present now, but a handler is only called once it is built:
// until then the row's handler is null, and a translator that meets such a
// row gets an internal error instead of a call (getBuiltSpvTranslator).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"

#include <cstdint>

namespace llvm {
class LLVMContext;
class Value;
} // namespace llvm

namespace pxc {

class SpvInstruction;
class SpvToLlvmTranslator;

// Emits the LLVM form of one instruction; returns the value that stands for
// its result, or null when it has none.
using SpvTranslatorHandler = llvm::Value *(*)(SpvToLlvmTranslator &Translator,
                                              SpvInstruction *Inst);

// What a handler translates.
enum class SpvTranslatorFamily : uint8_t {
  ModuleTranslation, // the few opcodes the module translation handles itself
  ArithmeticAndLogic,
  MemoryAndComposites,
  ControlFlowAndCalls, // with the opcodes translated as built-in calls
  SubGroup,
  ImageSampling,
  AtomicsAndBarriers,
  ExtendedInstructions,
  Conversions,
  ImageReadsWritesAndQueries,
};

struct SpvTranslatorRow {
  uint32_t opcode;
  // "SpvToLlvmTranslator::translateBinaryOp"; empty for the few opcodes the
  // module translation itself handles (OpNop, OpLoopMerge, OpSelectionMerge).
  const char *handlerName;
  SpvTranslatorFamily family;
  SpvTranslatorHandler handler; // null until the handler is built
};

// The rows, grouped by family, in opcode order within one.
llvm::ArrayRef<SpvTranslatorRow> getSpvTranslatorTable();

using SpvTranslatorDispatch = llvm::DenseMap<uint32_t, const SpvTranslatorRow *>;

// Opcode -> its row, built on the first call (the library builds it at load).
const SpvTranslatorDispatch &getSpvTranslatorDispatch();

// The row of Opcode, or null when the opcode cannot be translated.
const SpvTranslatorRow *findSpvTranslator(uint32_t Opcode);

// Row's handler when it is built. Otherwise reports an internal error naming
// the opcode to the compile of Ctx and returns null; the caller must not
// translate the instruction then.
SpvTranslatorHandler getBuiltSpvTranslator(const SpvTranslatorRow &Row, llvm::LLVMContext &Ctx);

} // namespace pxc
