#include "capabilities/chip_ra5_caps.h"

#include "capabilities/chip_caps_table.h"

namespace {
// As the Ra7 but for a width alignment of 16.
const ChipCapsEntry kRa5CapsColumn[] = {
    {0, 8192},
    {1, 8192},
    {2, 256},
    {3, 128},
    {8, 15},
    {10, 31},
    {kCapsPitchAlign, 32},
    {kCapsWidthAlign, 16},
    {kCapsHeightAlign, 16},
};
} // namespace

int32_t ChipRa5Caps::GetChipCapabilites(CapsIndexType index, void *value) {
  return LookUpChipCaps(kRa5CapsColumn, "chip_ra5_caps", index, value);
}
