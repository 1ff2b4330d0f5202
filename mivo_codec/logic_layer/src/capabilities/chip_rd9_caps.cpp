#include "capabilities/chip_rd9_caps.h"

#include "capabilities/chip_caps_table.h"
#include "capabilities/chip_rb4_caps.inc"

// The Rd9 answers exactly as the Rb4.
int32_t ChipRd9Caps::GetChipCapabilites(CapsIndexType index, void *value) {
  return LookUpChipCaps(kRb4CapsColumn, "chip_rd9_caps", index, value);
}
