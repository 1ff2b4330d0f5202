//===- SpvMemoryOperands.h - Memory-access and image operand records -*- C++ -*-===//
//
// Loads, stores, copies and image instructions carry optional operands
// behind a mask. These records decode them, so that the transformation
// steps and the translation never walk the masks themselves, and re-encode
// an edited memory access. Decoding never reads past the operand count:
// operands a mask announces but the instruction lacks stay unset.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "spirv/model/SpvOperand.h"

#include <cstdint>

namespace pxc {

class SpvInstruction;
class SpvObject;

// One decoded memory-operands mask.
struct SpvMemoryOperands {
  bool Volatile = false;
  uint32_t Alignment = 0; // 0: none given
  bool Nontemporal = false;
  SpvObject *AvailableScope = nullptr;
  SpvObject *VisibleScope = nullptr;
  bool NonPrivate = false;
};

// Decodes the mask in slot Slot of Inst into Out; returns the slot after
// the mask's operands, or 0 when the mask announces operands Inst lacks.
uint32_t decodeMemoryOperands(const SpvInstruction &Inst, uint32_t Slot, SpvMemoryOperands &Out);
// Appends the mask of Operands and the operands it announces; an empty mask
// is left out when OmitIfEmpty.
void appendMemoryOperands(SpvOperandList &List, const SpvMemoryOperands &Operands,
                          bool OmitIfEmpty);

// The memory operands of one load (61), store (62) or copy (63, 64).
struct SpvMemoryAccess {
  explicit SpvMemoryAccess(const SpvInstruction &Inst);
  SpvMemoryAccess() = default;

  // Appends the masks and operands Opcode carries to List.
  void encode(uint32_t Opcode, SpvOperandList &List) const;
  // A new instruction in no block like Inst, with these memory operands and
  // a copy of Inst's decorations; null unless Inst is a load, store or copy.
  SpvInstruction *applyTo(const SpvInstruction &Inst) const;

  SpvMemoryOperands Target; // the written memory
  SpvMemoryOperands Source; // the read memory
  bool Writes = false;
  bool Reads = false;
};

// One decoded image-operands mask; absent operands are null.
struct SpvImageOperands {
  SpvObject *Bias = nullptr;
  SpvObject *Lod = nullptr;
  SpvObject *GradientX = nullptr;
  SpvObject *GradientY = nullptr;
  SpvObject *ConstOffset = nullptr;
  SpvObject *Offset = nullptr;
  SpvObject *ConstOffsets = nullptr;
  SpvObject *Sample = nullptr;
  SpvObject *MinLod = nullptr;
  SpvObject *MakeTexelAvailableScope = nullptr;
  SpvObject *MakeTexelVisibleScope = nullptr;
  bool NonPrivateTexel = false;
  bool VolatileTexel = false;
  bool SignExtend = false;
  bool ZeroExtend = false;
};

enum : uint32_t { SpvNoImageOperands = 0xFFFFFFFFu };

// The slot of the image-operands mask of Opcode, or SpvNoImageOperands.
uint32_t getImageOperandsIndex(uint32_t Opcode);
SpvImageOperands getImageOperands(const SpvInstruction &Inst);

} // namespace pxc
