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

// One decoded memory-operands mask: the one record of a set of memory
// operands that loads, stores, copies and the transformation steps share.
struct SpvMemoryOperands {
  // Decodes the mask in slot Slot of Inst and the operands it announces;
  // returns the slot after them, or 0 when the mask announces operands Inst
  // lacks.
  uint32_t decodeSlots(const SpvInstruction &Inst, uint32_t Slot);
  // Appends the mask and the operands it announces; a mask left 0 is
  // dropped again when DropWhenEmpty.
  void appendOperands(SpvOperandList &List, bool DropWhenEmpty) const;

  bool Volatile = false;
  uint32_t Alignment = 0; // 0: none given
  bool Nontemporal = false;
  SpvObject *AvailableScope = nullptr;
  SpvObject *VisibleScope = nullptr;
  bool NonPrivate = false;
};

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

  // A new instruction in no block like Inst (opcode, result type, the
  // operands before the mask, decorations) carrying these image operands;
  // the mask is left out when no bit is set. Null unless Inst's opcode has
  // image operands.
  SpvInstruction *applyTo(const SpvInstruction &Inst) const;
};

enum : uint32_t { SpvNoImageOperands = 0xFFFFFFFFu };

// The slot of the image-operands mask of Opcode, or SpvNoImageOperands.
uint32_t getImageOperandsIndex(uint32_t Opcode);
SpvImageOperands getImageOperands(const SpvInstruction &Inst);

} // namespace pxc
