//===- VaryingSlotRules.cpp - Where varyings go and how they interpolate --===//
#include "api/glsl/VaryingSlotRules.h"

#include "api/glsl/BackEndHandOff.h"
#include "glsl/frontend/sema/Declarations.h"

#include <algorithm>
#include <cstring>

namespace pxc {

namespace {

struct FixedSlot {
  uint32_t builtIn, slot;
};
// Position, point size, layer and viewport, and the like.
constexpr FixedSlot FixedSlots[] = {
    {1, 0},   {108, 0},  {168, 61}, {203, 62}, {67, 64},
    {86, 66}, {124, 78}, {186, 78}, {179, 79}, {225, 81},
};
struct NamedSlot {
  const char *name;
  uint32_t slot;
};
// Beside the hardware layer and viewport slots, past the clip distances'.
constexpr NamedSlot NamedSlots[] = {
    {"gl_PrimitiveID", 75},
    {"gl_Layer", 76},
    {"gl_ViewportIndex", 77},
};
constexpr uint32_t BuiltInPointSize = 2;
constexpr uint32_t PointSizeSlot = 63;
struct SlotRun {
  uint32_t builtIn, slot, count;
};
// Varyings the next stage reads at slots that do not follow the varyings
// each stage declares for itself, past every other fixed slot: the clip
// distances (distance i at 82 + i, as many as the clipper's copies at 66
// on), then the legacy varyings (the colours, front and back, primary and
// secondary, the fog coordinate, and the texture coordinates a slot each,
// as many as gl_MaxTextureCoords' default).
constexpr SlotRun SlotRuns[] = {{BuiltInClipDistance, 82, 8},
                                {61, 90, 1},
                                {62, 91, 1},
                                {63, 92, 1},
                                {64, 93, 1},
                                {66, 94, 1},
                                {65, 95, 32}};

bool isIntegerType(uint32_t Type) { return Type >= 10 && Type <= 17; }

void setBit(uint32_t (&Words)[2], uint32_t Bit) {
  if (Bit < 64)
    Words[Bit / 32] |= 1u << (Bit % 32);
}

} // namespace

uint32_t fixedVaryingSlot(uint32_t BuiltIn, bool CountOutputSlots) {
  if (BuiltIn == BuiltInPointSize)
    return CountOutputSlots ? NoFixedSlot : PointSizeSlot;
  for (const FixedSlot &F : FixedSlots)
    if (F.builtIn == BuiltIn)
      return F.slot;
  for (const SlotRun &R : SlotRuns)
    if (R.builtIn == BuiltIn)
      return R.slot;
  return NoFixedSlot;
}

bool HasFixedPerVertexSlot(uint32_t BuiltIn) {
  if (BuiltIn == BuiltInPointSize)
    return true;
  for (const SlotRun &R : SlotRuns)
    if (R.builtIn == BuiltIn)
      return true;
  return false;
}

uint32_t NamedBuiltinVaryingSlot(const char *Name) {
  if (!Name)
    return NoFixedSlot;
  for (const NamedSlot &N : NamedSlots)
    if (!strcmp(N.name, Name))
      return N.slot;
  return NoFixedSlot;
}

uint32_t SlotRunLength(uint32_t BuiltIn) {
  for (const SlotRun &R : SlotRuns)
    if (R.builtIn == BuiltIn && R.count > 1)
      return R.count;
  return 0;
}

uint32_t FirstSlotPastFixedSlots() {
  uint32_t Past = PointSizeSlot + 1;
  for (const FixedSlot &F : FixedSlots)
    Past = std::max(Past, F.slot + 1);
  for (const SlotRun &R : SlotRuns)
    Past = std::max(Past, R.slot + R.count);
  for (const NamedSlot &N : NamedSlots)
    Past = std::max(Past, N.slot + 1);
  return Past;
}

bool takesSlotsDirectly(uint32_t BuiltIn) {
  return BuiltIn == 123 || BuiltIn == 129 || BuiltIn == 130 || BuiltIn == 132 || BuiltIn == 178;
}

bool FragmentReadsFromSlots(uint32_t BuiltIn) {
  for (const SlotRun &R : SlotRuns)
    if (R.builtIn == BuiltIn)
      return true;
  return takesSlotsDirectly(BuiltIn);
}

uint32_t varyingInterpolationCode(uint32_t CoreVariant, bool PerSampleOverride,
                                  uint32_t Interpolation, bool Flat, uint32_t TypeSpecifier) {
  return inputRegisterCode(CoreVariant, PerSampleOverride, Interpolation, Flat,
                           isIntegerType(TypeSpecifier));
}

uint32_t outputSlotRegisterCode(uint32_t BuiltIn, uint32_t InterpolationCode) {
  switch (BuiltIn) {
  case 1:
  case 108:
    return 8;
  case 2:
    return 1024;
  case 86:
    return 4;
  case 124:
  case 186:
    return 4096;
  case 179:
    return 2048;
  default:
    return InterpolationCode;
  }
}

void InputRegisterSets::record(uint32_t FirstSlot, uint32_t Registers, uint32_t Auxiliary,
                               uint32_t Interpolation) {
  for (uint64_t Slot = FirstSlot; Slot < uint64_t(FirstSlot) + Registers; ++Slot) {
    if (Slot < 1 || Slot > kLastInputSlot)
      continue;
    const uint32_t L = uint32_t(Slot) - 1;
    setBit(used, L + 1);
    if (Auxiliary & AB_Flat)
      setBit(flat, L);
    if (Auxiliary & AB_Centroid)
      setBit(centroid, L);
    if (Auxiliary & AB_Sample)
      setBit(sample, L);
    if (Auxiliary & AB_NoPerspective)
      setBit(attribute[0], L);
    interpolation[L] = Interpolation;
  }
}

void InputRegisterSets::copyTo(GLSLPolyvexProgram &Program) const {
  memcpy(Program.inputRegistersUsed, used, sizeof(used));
  memcpy(Program.flatInputs, flat, sizeof(flat));
  memcpy(Program.centroidInputs, centroid, sizeof(centroid));
  memcpy(Program.sampleInputs, sample, sizeof(sample));
  memcpy(Program.attributeInputs, attribute, sizeof(attribute));
  memcpy(Program.interpolation, interpolation, sizeof(interpolation));
}

} // namespace pxc
