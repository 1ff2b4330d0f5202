//===- VaryingSlotRules.h - Where varyings go and how they interpolate -*- C++ -*-===//
//
// The fixed slots of the built-in varyings, the register code of an
// output slot, and the per-register sets that record how each input
// register of a fragment shader is interpolated.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl_compiler.h"

#include <cstdint>

namespace pxc {

constexpr uint32_t NoFixedSlot = UINT32_MAX;
// The interface entries' built-in number of gl_ClipDistance.
constexpr uint32_t BuiltInClipDistance = 113;

// The slot a built-in varying always takes, or NoFixedSlot.
uint32_t fixedVaryingSlot(uint32_t BuiltIn, bool CountOutputSlots);

// Whether a gl_PerVertex member the stage before writes takes a fixed slot
// of its own (fixedVaryingSlot, not counting output slots) rather than its
// place in the block: the point size, the clip distances and the
// compatibility profile's colours, fog coordinate and texture coordinates.
bool HasFixedPerVertexSlot(uint32_t BuiltIn);

// The slot a built-in varying the front end declares as a plain variable
// (a geometry shader's gl_Layer, gl_ViewportIndex and gl_PrimitiveID, and
// the fragment inputs of the first two) always takes, by its name, or
// NoFixedSlot. Fixed, so that two stages meet whichever of them each uses.
uint32_t NamedBuiltinVaryingSlot(const char *Name);

// How many slots the run of a built-in varying that takes a run of them
// from its fixed slot (the clip distances, the texture coordinates) has
// room for; 0 for any other built-in.
uint32_t SlotRunLength(uint32_t BuiltIn);

// The slot after the highest fixed slot of any built-in.
uint32_t FirstSlotPastFixedSlots();

// Built-ins that take their slots directly, without a running slot.
bool takesSlotsDirectly(uint32_t BuiltIn);

// Built-in fragment inputs read from the slots the stage before writes
// them to, as the shader's own inputs are; the others are system values.
bool FragmentReadsFromSlots(uint32_t BuiltIn);

// The interpolation code of a varying (the register code of its slots):
// as inputRegisterCode, where a flat integer varying counts as sampled.
uint32_t varyingInterpolationCode(uint32_t CoreVariant, bool PerSampleOverride,
                                  uint32_t Interpolation, bool Flat, uint32_t TypeSpecifier);

// The register code of an output slot of a varying.
uint32_t outputSlotRegisterCode(uint32_t BuiltIn, uint32_t InterpolationCode);

// The last slot that fills a fragment input register (register 58).
constexpr uint32_t kLastInputSlot = 59;

// How a fragment shader's input registers are interpolated, register l
// (slot l + 1) at bit l; used inputs at bit l + 1, as the program keeps them.
struct InputRegisterSets {
  uint32_t used[2] = {};
  uint32_t flat[2] = {};
  uint32_t centroid[2] = {};
  uint32_t sample[2] = {};
  uint32_t attribute[2][2] = {}; // register codes 0x2000 (noperspective), 0x4000 (none yet)
  uint32_t interpolation[GLSL_PROGRAM_TABLE_WORDS] = {};

  // Records Registers registers of an input from slot FirstSlot on, with
  // its auxiliary qualifier bits (AuxiliaryBit) and interpolation word.
  // Slots outside 1-59 are not registers of the sets.
  void record(uint32_t FirstSlot, uint32_t Registers, uint32_t Auxiliary, uint32_t Interpolation);
  void copyTo(GLSLPolyvexProgram &Program) const;
};

} // namespace pxc
