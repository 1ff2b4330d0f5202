//===- PXSwizzlesTest.cpp - Swizzles, write masks and register classes ----===//

#include "pxwriter/PXSwizzles.h"
#include "pxwriter/PXRegisterClasses.h"

#include <gtest/gtest.h>

using namespace pxc;

namespace {

// Checks the arithmetic on packed swizzles and the table that maps register classes to a kind and
// a bank. The functions are pure, so the tests need no writer and can run in any order. A swizzle
// holds four lane numbers of three bits, lowest first, and a write mask has one bit for each lane
// named: 1736 is x y w w, giving 1 + 2 + 8 = 11.
TEST(PXSwizzles, WriteMaskOfEverySwizzleTheWriterMakes) {
  struct Row {
    uint16_t Swizzle;
    uint8_t Mask;
  };
  const Row Rows[] = {
      {0, 1},     {585, 2},   {1170, 4},  {1755, 8},  {520, 3},   {584, 3},  {136, 7},   {1160, 7},
      {1672, 15}, {209, 15},  {538, 15},  {1091, 15}, {1105, 6},  {1169, 6}, {1168, 5},  {721, 14},
      {1745, 14}, {1690, 12}, {1754, 12}, {1736, 11}, {1744, 13}, {1752, 9}, {1753, 10},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(swizzleToWriteMask(R.Swizzle), R.Mask) << "swizzle " << R.Swizzle;
}

TEST(PXSwizzles, SliceSwizzleByFirstLaneAndRemainingComponents) {
  // Lanes past w stay at w instead of wrapping: lane 1 with 4 gives y z w w (1745), where
  // rotatedSwizzle gives y z w x (209).
  const uint16_t Expected[4][4] = {
      {0, 520, 136, 1672},
      {585, 1105, 721, 1745},
      {1170, 1690, 1242, 1754},
      {1755, 1755, 1755, 1755},
  };
  for (unsigned Lane = 0; Lane < 4; ++Lane)
    for (unsigned Remaining = 1; Remaining <= 4; ++Remaining)
      EXPECT_EQ(sliceSwizzle(Lane, Remaining), Expected[Lane][Remaining - 1])
          << "lane " << Lane << ", " << Remaining << " components";
}

TEST(PXSwizzles, CountRotationAndReplicatedLanes) {
  EXPECT_EQ(swizzleForCount(1), 0);
  EXPECT_EQ(swizzleForCount(2), 520);
  EXPECT_EQ(swizzleForCount(3), 1160);
  EXPECT_EQ(swizzleForCount(4), 1672);
  // Counts above four are treated as four.
  EXPECT_EQ(swizzleForCount(9), 1672);

  const uint16_t Replicated[] = {0, 585, 1170, 1755};
  for (unsigned Lane = 0; Lane < 4; ++Lane) {
    EXPECT_EQ(replicatedSwizzle(Lane), Replicated[Lane]);
    EXPECT_EQ(laneOfReplicatedSwizzle(Replicated[Lane]), Lane);
  }
  // The result 0 also means "not replicated", so it does not prove lane x. 1105 begins with lane 1
  // and still gives 0.
  EXPECT_EQ(laneOfReplicatedSwizzle(1672), 0u) << "not a replicated swizzle";
  EXPECT_EQ(laneOfReplicatedSwizzle(1105), 0u);

  // (s, s+1, s+2, s+3), (s, s+1, s+2, s), (s, s+1, s, s+1), (s, s, s, s).
  EXPECT_EQ(rotatedSwizzle(0, 4), 1672);
  EXPECT_EQ(rotatedSwizzle(0, 3), 136);
  EXPECT_EQ(rotatedSwizzle(0, 2), 520);
  EXPECT_EQ(rotatedSwizzle(0, 1), 0);
  EXPECT_EQ(rotatedSwizzle(1, 4), 209);  // y z w x
  EXPECT_EQ(rotatedSwizzle(2, 4), 538);  // z w x y
  EXPECT_EQ(rotatedSwizzle(3, 4), 1091); // w x y z
  EXPECT_EQ(rotatedSwizzle(1, 2), 1105); // y z y z
  EXPECT_EQ(rotatedSwizzle(3, 1), 1755);
}

TEST(PXRegisterClasses, KindAndBankOfEveryClass) {
  struct Row {
    uint32_t Class;
    uint32_t Kind;
    uint8_t Bank;
  };
  // In the rows from 17 to 32 the bank is the class minus 17, and in those from 33 to 40 the class
  // minus 2. Classes 16 and 18 share bank 1, so kind and bank do not identify a class.
  const Row Rows[] = {
      {0, 0, 0},
      {1, 11, 0},
      {2, 9, 0},
      {3, 20, 0},
      {4, 23, 0},
      {6, 23, 0},
      {7, 12, 0},
      {8, 1, 0},
      {9, 6, 0},
      {10, 14, 0},
      {11, 25, 0},
      {12, 26, 0},
      {13, 21, 0},
      {14, 2, 21},
      {15, 2, 18},
      {16, 2, 1},
      {17, 2, 0},
      {18, 2, 1},
      {19, 2, 2},
      {20, 2, 3},
      {32, 2, 15},
      {33, 2, 31},
      {40, 2, 38},
      // Classes made from decoration values lie anywhere past the table.
      {41, 23, 0},
      {17 + 255, 23, 0},
      {0xFFFFFFFF, 23, 0},
  };
  for (const Row &R : Rows) {
    EXPECT_EQ(getRegisterKind(R.Class), R.Kind) << "class " << R.Class;
    EXPECT_EQ(getRegisterBank(R.Class), R.Bank) << "class " << R.Class;
  }
}

} // namespace
