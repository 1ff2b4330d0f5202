//===- TexCoordRestriction.h - Outputs the next stage reads -----*- C++ -*-===//
//
// When the driver lists the texture coordinates the next stage reads, a
// vertex shader's output mask keeps only those (and the position and the
// fixed slots above 60).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"

#include <cstdint>

namespace pxc {

// A texture coordinate the next stage reads (the request's 16-byte records).
struct TexCoordInput {
  uint32_t kind; // 0 and 1 are restricted by
  uint32_t firstComponent;
  uint32_t componentCount;
  uint32_t reserved;
};
static_assert(sizeof(TexCoordInput) == 16, "TexCoordInput layout");

// Narrows Mask to the components the records name, moved from the next
// stage's inputs to this program's outputs of the same name. False, with
// Mask unchanged, when a record has no matching input or output.
bool restrictTexCoordOutputs(const TexCoordInput *Records, uint32_t Count,
                             const GLSLInterfaceTable &NextStage, const GLSLInterfaceTable &Own,
                             const GLSLOutputSlot *Slots, uint32_t SlotCount, uint32_t (&Mask)[8]);

} // namespace pxc
