//===- SpvTranslationSupport.h - What the translator asks the model -*- C++ -*-===//
//
// Small pieces of the translation to LLVM IR that belong with the model:
// LLVM types by width and name, and the opcode handlers that only touch the
// translator's feature word.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace llvm {
class LLVMContext;
class Type;
} // namespace llvm

namespace pxc {

// Bit of the translator's feature word: the module has a loop.
constexpr uint32_t SpvFeatureHasLoop = 0x10;

// half, float or double for 16, 32 or 64 bits; null for another width.
llvm::Type *getLlvmFloatType(llvm::LLVMContext &Ctx, uint32_t Width);

// Whether T is a struct whose name begins with Prefix; an unnamed struct
// is looked through when its only element is a named struct.
bool hasStructNamePrefix(llvm::Type *T, llvm::StringRef Prefix);

// The handlers of OpLoopMerge, OpNop and OpSelectionMerge: the first marks
// the module as having a loop, the others do nothing.
void translateLoopMerge(uint32_t &Features);
inline void translateNop(uint32_t &) {}
inline void translateSelectionMerge(uint32_t &) {}

// An opcode the translator has no handler for: reported on the compile's
// error channel; the module is rejected (always false).
bool rejectUntranslatedOpcode(llvm::LLVMContext &Ctx, uint32_t Opcode);

} // namespace pxc
