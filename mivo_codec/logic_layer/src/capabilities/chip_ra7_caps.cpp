/*
 * Answers Ra7 capability queries from a constant column through the shared lookup.
 */
#include "capabilities/chip_ra7_caps.h"

#include "capabilities/chip_caps_table.h"

namespace {
// The lookup template deduces the row count, so adding a row needs no length update.
const ChipCapsEntry kRa7CapsColumn[] = {
    {0, 8192},
    {1, 8192},
    {2, 256},
    {3, 128},
    {8, 15},
    {10, 31},
    {kCapsPitchAlign, 32},
    {kCapsWidthAlign, 32},
    {kCapsHeightAlign, 16},
};
} // namespace

int32_t ChipRa7Caps::GetChipCapabilites(CapsIndexType index, void *value) {
  return LookUpChipCaps(kRa7CapsColumn, "chip_ra7_caps", index, value);
}
