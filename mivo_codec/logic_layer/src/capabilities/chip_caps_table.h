// Shared lookup of the chip capability classes: a sparse column of figures.
#pragma once

#include <cstdint>

#include "chip_caps.h"

struct ChipCapsEntry {
  CapsIndexType index;
  uint32_t value;
};

// Looks index up in the column and writes its figure. kCodecStatusSuccess,
// or kCodecStatusInvalidParam with an error logged under source for a null
// value or an index the column lacks.
int32_t LookUpChipCaps(const ChipCapsEntry *column, uint32_t count, const char *source,
                       CapsIndexType index, void *value);

template <uint32_t N>
int32_t LookUpChipCaps(const ChipCapsEntry (&column)[N], const char *source, CapsIndexType index,
                       void *value) {
  return LookUpChipCaps(column, N, source, index, value);
}
