/*
 * Finds a capability figure by scanning a column from its start; the first matching row wins, and
 * an empty column leaves every index unsupported.
 */
#include "capabilities/chip_caps_table.h"

#include <cstring>

#include "logger/logger.h"

int32_t LookUpChipCaps(const ChipCapsEntry *column, uint32_t count, const char *source,
                       CapsIndexType index, void *value) {
  if (!value) {
    CLog(LogicLayerLogger(), kLogError, source, "GetChipCapabilites", __LINE__,
         "input params is nullptr\n");
    return kCodecStatusInvalidParam;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (column[i].index == index) {
      // Exactly four bytes are written, so the caller's storage must hold a uint32_t but needs no
      // particular alignment.
      memcpy(value, &column[i].value, sizeof(uint32_t));
      return kCodecStatusSuccess;
    }
  }
  CLog(LogicLayerLogger(), kLogError, source, "GetChipCapabilites", __LINE__,
       "unsupported type:%d\n", static_cast<int>(index));
  return kCodecStatusInvalidParam;
}
