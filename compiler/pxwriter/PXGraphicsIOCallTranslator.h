//===- PXGraphicsIOCallTranslator.h - Stage input/output calls --*- C++ -*-===//
//
// One family of the call translators (PXTranslatorFamily.h): the graphics
// pseudo-calls that read or write stage inputs, outputs and special
// registers (vertex emission, discard, barriers, interpolation, fragment
// coordinates and depth, tessellation values, pixel packing, target reads,
// driver constant buffers). It is the last translator a graphics call
// meets, so a name it does not know fails the compile.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "pxwriter/PXTranslatorFamily.h"

#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace llvm {
class CallInst;
class GlobalVariable;
class Value;
} // namespace llvm

namespace pxc {

struct PXOperand;

class PXGraphicsIOCallTranslator : public PXTranslatorFamily {
public:
  using PXTranslatorFamily::PXTranslatorFamily;

  void translate(llvm::CallInst &CI);

private:
  // The row of the name table that matched, or false when none did.
  bool translateByName(llvm::CallInst &CI, llvm::StringRef Identifier, llvm::StringRef FullName,
                       bool Relaxed);
  void translateBarrier(llvm::CallInst &CI);
  void translateInterpolation(llvm::CallInst &CI, llvm::StringRef FullName);
  void translateTargetRead(llvm::CallInst &CI, llvm::StringRef Identifier);
  void translatePixelPack(llvm::CallInst &CI, llvm::StringRef Identifier);
  void translateDriverConstantBuffer(llvm::CallInst &CI);
  void translateUpdateSamplePosition(llvm::CallInst &CI);

  // A register the call names by numbers: the swizzle 1672 unless given.
  const PXOperand *newRegister(uint32_t Kind, uint32_t DataType, uint32_t Count, uint32_t Number,
                               uint16_t Swizzle = 1672);
  // The registers that hold module variable G (or the variable V is based
  // on); null, failing the compile naming the call, when it has none.
  const PXOperand *globalOperandOf(llvm::CallInst &CI, llvm::Value *V);
  // The constant argument Index as a word (0xFFFFFFFF when it does not fit);
  // a non-constant one fails the compile naming the call and reads 0.
  uint32_t constantWord(llvm::CallInst &CI, unsigned Index);
  // The memory barrier (opcode 232) with its order, scope and flags.
  void appendMemoryBarrier(uint32_t Semantics, uint32_t MemoryScope, uint32_t Flags);
};

} // namespace pxc
