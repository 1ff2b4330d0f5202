//===- SpvOpcodeHandlerTable.h - Reader handlers by opcode ----------------===//
//
// The SPIR-V reader hands each decoded instruction to one handler chosen by
// its opcode; an opcode without a row gets the generic instruction. The 75
// rows are constant data (SpvOpcodeHandlerTable), copied at load into the
// hash map the reader looks opcodes up in (SpvOpcodeHandlerMap).
//
// A row whose handler is null is not built: a reader that meets such a row
// gets an internal error instead of a call (getBuiltSpvOpcodeHandler).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"

#include <cstdint>

namespace llvm {
class LLVMContext;
} // namespace llvm

namespace pxc {

class SpvBinaryReader;
struct SpvDecodedInstruction;

// Reads one instruction into the reader's module; false rejects the module.
using SpvOpcodeHandler = bool (*)(SpvBinaryReader &Reader, const SpvDecodedInstruction &Inst);

// What a handler reads: the module's types and constants, or everything
// else (module information, annotations, entry points, function bodies).
enum class SpvHandlerFamily : uint8_t {
  TypesAndConstants,
  ModuleAndFunctionBodies,
};

struct SpvOpcodeHandlerRow {
  uint32_t opcode;
  const char *instruction; // "OpTypeInt"
  const char *handlerName; // "SpvBinaryReader::handleTypeInt"
  SpvHandlerFamily family;
  SpvOpcodeHandler handler; // null: not built
};

// The rows, in opcode order; every opcode once.
llvm::ArrayRef<SpvOpcodeHandlerRow> getSpvOpcodeHandlerTable();

using SpvOpcodeHandlerMap = llvm::DenseMap<uint32_t, const SpvOpcodeHandlerRow *>;

// Opcode -> its row, built on the first call (the library builds it at load).
const SpvOpcodeHandlerMap &getSpvOpcodeHandlerMap();

// The row of Opcode, or null: the instruction is a generic one.
const SpvOpcodeHandlerRow *findSpvOpcodeHandler(uint32_t Opcode);

// Row's handler when it is built. Otherwise reports an internal error naming
// the opcode to the compile of Ctx and returns null; the caller must not
// read the instruction then.
SpvOpcodeHandler getBuiltSpvOpcodeHandler(const SpvOpcodeHandlerRow &Row, llvm::LLVMContext &Ctx);

} // namespace pxc
