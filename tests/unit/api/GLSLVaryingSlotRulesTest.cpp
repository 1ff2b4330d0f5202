//===- GLSLVaryingSlotRulesTest.cpp - Fixed slots and interpolation codes -===//
#include "api/glsl/VaryingSlotRules.h"
#include "glsl/frontend/sema/Declarations.h"

#include <gtest/gtest.h>

using namespace pxc;

// Named: unity builds compile the test files of this folder together.
namespace varying_rules_test {

TEST(VaryingSlotRules, FixedSlotsOfTheBuiltIns) {
  struct Row {
    uint32_t BuiltIn;
    bool Counting;
    uint32_t Slot;
  };
  const Row Rows[] = {
      {1, false, 0},
      {108, false, 0},
      {168, false, 61},
      {203, false, 62},
      {2, false, 63},
      {2, true, NoFixedSlot},
      {67, false, 64},
      {86, false, 66},
      {124, false, 78},
      {186, true, 78},
      {179, false, 79},
      {225, false, 81},
      {123, false, NoFixedSlot},
      {0, false, NoFixedSlot},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(fixedVaryingSlot(R.BuiltIn, R.Counting), R.Slot) << R.BuiltIn << " " << R.Counting;
  // Built-in 123 is also in the table above with NoFixedSlot: having no fixed slot and taking
  // slots directly are separate answers, and callers need both. Built-in 1, with fixed slot 0,
  // gives the opposite pair.
  for (uint32_t BuiltIn : {123u, 129u, 130u, 132u, 178u})
    EXPECT_TRUE(takesSlotsDirectly(BuiltIn)) << BuiltIn;
  EXPECT_FALSE(takesSlotsDirectly(1));
}

TEST(VaryingSlotRules, InterpolationAndRegisterCodes) {
  struct Row {
    uint32_t Core;
    bool Override;
    uint32_t Interpolation;
    bool Flat;
    uint32_t Type, Code;
  };
  // Rows that differ in one field show what decides the code. With core 1, interpolation 2, flat
  // and type 9 the code is 66; setting Override, or changing the type to 13, makes it 65.
  const Row Rows[] = {
      {0, false, 1, false, 9, 17}, {0, false, 1, true, 10, 65}, {1, false, 1, false, 9, 18},
      {1, false, 2, true, 13, 65}, {1, false, 2, true, 9, 66},  {1, true, 2, true, 9, 65},
      {1, false, 0, true, 9, 65},  {1, false, 3, false, 9, 17},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(varyingInterpolationCode(R.Core, R.Override, R.Interpolation, R.Flat, R.Type), R.Code)
        << R.Core << R.Override << R.Interpolation << R.Flat << " type " << R.Type;
  // The second argument is the fallback: built-in 0 has no code of its own, so the 66 passed in
  // comes back unchanged.
  const uint32_t Codes[][2] = {{1, 8},      {108, 8},    {2, 1024},   {86, 4},
                               {124, 4096}, {186, 4096}, {179, 2048}, {0, 66}};
  for (const auto &C : Codes)
    EXPECT_EQ(outputSlotRegisterCode(C[0], 66), C[1]) << C[0];
}

TEST(VaryingSlotRules, InputSetsFollowTheQualifiers) {
  // The first argument counts from 1. The used sets keep that number as the bit, while the flat,
  // sample, centroid and attribute sets and the interpolation array go by register, one lower. So
  // record(3, 1, AB_Centroid, 1) sets used bit 3, centroid bit 2 and interpolation[2] = 1.
  InputRegisterSets Sets;
  Sets.record(1, 2, AB_Flat | AB_Sample, 2); // registers 0, 1
  Sets.record(3, 1, AB_Centroid, 1);         // register 2
  Sets.record(4, 1, AB_NoPerspective, 0);    // register 3
  Sets.record(59, 3, AB_Flat, 0);            // register 58 only
  EXPECT_EQ(Sets.used[0], 0b11110u);
  // The call at 59 asks for three registers, yet bits 60 and 61 stay clear.
  EXPECT_EQ(Sets.used[1], 1u << (59 - 32));
  EXPECT_EQ(Sets.flat[0], 0b0011u);
  EXPECT_EQ(Sets.flat[1], 1u << (58 - 32));
  EXPECT_EQ(Sets.sample[0], 0b0011u);
  EXPECT_EQ(Sets.centroid[0], 0b0100u);
  EXPECT_EQ(Sets.attribute[0][0], 0b1000u);
  EXPECT_EQ(Sets.attribute[1][0], 0u);
  EXPECT_EQ(Sets.interpolation[1], 2u);
  EXPECT_EQ(Sets.interpolation[2], 1u);
}

} // namespace varying_rules_test
