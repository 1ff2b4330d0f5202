/*
 * Asks four chip capability classes for each index from 0 to 24 and checks status and value
 * against one table, whose columns are shared by chips with equal figures.
 */
#include <memory>

#include <gtest/gtest.h>

#include "capabilities/chip_ra5_caps.h"
#include "capabilities/chip_ra7_caps.h"
#include "capabilities/chip_rb4_caps.h"
#include "capabilities/chip_rd9_caps.h"

namespace {

constexpr uint32_t kAbsent = 0xdeadbeef; // marks an index a chip lacks
// Preloaded into the output before each call, so a write on a refused index shows up; no expected
// figure equals it.
constexpr uint32_t kUntouched = 0x5a5a5a5a;

// Columns: Rb4/Rd9, Ra7, Ra5.
const uint32_t kExpected[23][3] = {
    {8192, 8192, 8192},
    {8192, 8192, 8192},
    {256, 256, 256},
    {128, 128, 128},
    {8192, kAbsent, kAbsent},
    {8192, kAbsent, kAbsent},
    {256, kAbsent, kAbsent},
    {128, kAbsent, kAbsent},
    {15, 15, 15},
    {15, kAbsent, kAbsent},
    {31, 31, 31},
    {255, kAbsent, kAbsent},
    {16, kAbsent, kAbsent},
    {0, kAbsent, kAbsent},
    {1, kAbsent, kAbsent},
    {3, kAbsent, kAbsent},
    {3, kAbsent, kAbsent},
    {0x10002, kAbsent, kAbsent},
    {0x40000, kAbsent, kAbsent},
    {16384, kAbsent, kAbsent},
    {32, 32, 32},
    {32, 32, 16},
    {16, 16, 16},
};

TEST(ChipCapsTest, EveryIndexOfEveryChip) {
  std::unique_ptr<IChipCaps> chips[] = {
      std::make_unique<ChipRb4Caps>(), std::make_unique<ChipRd9Caps>(),
      std::make_unique<ChipRa7Caps>(), std::make_unique<ChipRa5Caps>()};
  // Chips 0 and 1 share column 0, so the order here must follow that of the chips array.
  const int column_of_chip[] = {0, 0, 1, 2};
  for (int chip = 0; chip < 4; ++chip) {
    // The table has 23 rows, so indices 23 and 24 lie past its end and every chip must refuse
    // them.
    for (CapsIndexType index = 0; index < 25; ++index) {
      SCOPED_TRACE(testing::Message() << "chip " << chip << " index " << index);
      uint32_t value = kUntouched;
      int32_t result = chips[chip]->GetChipCapabilites(index, &value);
      uint32_t expected = index < 23 ? kExpected[index][column_of_chip[chip]] : kAbsent;
      if (expected == kAbsent) {
        // Every chip refuses an index it has no figure for and leaves the value alone.
        EXPECT_EQ(result, kCodecStatusInvalidParam);
        EXPECT_EQ(value, kUntouched);
      } else {
        EXPECT_EQ(result, kCodecStatusSuccess);
        EXPECT_EQ(value, expected);
      }
    }
    // A null output pointer must be answered with an error status.
    EXPECT_EQ(chips[chip]->GetChipCapabilites(kCapsPitchAlign, nullptr), kCodecStatusInvalidParam);
  }
}

} // namespace
