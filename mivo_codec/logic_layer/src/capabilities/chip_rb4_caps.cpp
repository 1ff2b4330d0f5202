/*
 * Answers Rb4 queries from an included column that the Rd9 shares, so editing it changes both.
 */
#include "capabilities/chip_rb4_caps.h"

#include "capabilities/chip_caps_table.h"
#include "capabilities/chip_rb4_caps.inc"

int32_t ChipRb4Caps::GetChipCapabilites(CapsIndexType index, void *value) {
  return LookUpChipCaps(kRb4CapsColumn, "chip_rb4_caps", index, value);
}
