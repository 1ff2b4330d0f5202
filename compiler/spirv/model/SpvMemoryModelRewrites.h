//===- SpvMemoryModelRewrites.h - Memory-model operands of accesses -*- C++ -*-===//
//
// Rewrites of single memory accesses that the coherence steps share:
// adding availability and visibility to an access, and splitting a wide
// access into 32-bit ones. A rebuilt access is placed before the one it
// replaces, which takes the old one's uses; the old one is left for the
// caller to erase.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <vector>

namespace pxc {

class SpvInstruction;
class SpvObject;
struct SpvMemoryOperands;

// Makes Inst's access visible (MakeVisible semantics, MakePointerVisible
// or MakeTexelVisible with the CrossDevice scope). Barriers and atomics
// change in place; loads, stores, copies and image accesses are rebuilt,
// the old one added to Erase. Answers the instruction that now performs
// the access.
SpvInstruction *markAccessVisible(SpvInstruction *Inst, std::vector<SpvInstruction *> &Erase);
// The same for availability (MakeAvailable, MakePointerAvailable,
// MakeTexelAvailable).
SpvInstruction *markAccessAvailable(SpvInstruction *Inst, std::vector<SpvInstruction *> &Erase);

// The storage class an access reaches: its pointer's for loads, stores and
// atomics, Image for image reads and writes; ~0u for anything else.
uint32_t accessStorageClass(const SpvInstruction &Inst);

// Loads what Pointer points to, before Anchor, in 32-bit pieces with
// Operands on each piece: composites element by element, scalars wider
// than 32 bits word by word. Answers the value.
SpvObject *splitWideLoad(SpvInstruction *Anchor, SpvObject *Pointer,
                         const SpvMemoryOperands &Operands);
// Stores Value through Pointer, before Anchor, in the same pieces.
void splitWideStore(SpvInstruction *Anchor, SpvObject *Pointer, SpvObject *Value,
                    const SpvMemoryOperands &Operands);

} // namespace pxc
