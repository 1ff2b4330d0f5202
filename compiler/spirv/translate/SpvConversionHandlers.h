//===- SpvConversionHandlers.h - Conversions and bit casts ------*- C++ -*-===//
//
// A conversion is a plain LLVM cast unless it asks for a rounding mode (its
// own or the module's) or saturation; then it calls the named conversion
// built-in ("convert_" + type + "_sat" + rounding) that the built-in
// lowering implements.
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
class SpvType;

// Value of SPIR-V type Source converted to Destination by conversion
// Opcode, with the rounding and saturation of Decorations. Null, reported,
// for a width or rounding mode the built-ins do not have.
llvm::Value *emitConversion(SpvToLlvmTranslator &T, uint32_t Opcode, llvm::Value *Value,
                            SpvType *Source, llvm::Type *Destination,
                            const SpvDecorationMap &Decorations);

llvm::Value *translateConversionInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);
llvm::Value *translateBitcastInstruction(SpvToLlvmTranslator &T, SpvInstruction *Inst);

} // namespace pxc
