/*
 * Lets an address through up to 0xFFFFFFFF and refuses 0x100000000, testing before the narrowing
 * cast that would drop the high bits.
 */
#include "address_word.h"

#include "buffer_manager.h"
#include "logger/logger.h"

bool DeviceAddressWord(const BufferResource &buffer, const char *name, uint32_t *word) {
  const uint64_t address = buffer.GetBufferResourceDevAddr();
  if (address > UINT32_MAX) {
    LOGIC_LOG(kLogError, "%s device address 0x%llx does not fit a 32-bit register\n", name,
              static_cast<unsigned long long>(address));
    return false;
  }
  *word = static_cast<uint32_t>(address);
  return true;
}
