// Device addresses in 32-bit register words. The cores take a buffer's
// address in one 32-bit register, so a buffer placed above 4 GiB cannot be
// named: sending its low bits would make the core touch other memory.
#pragma once

#include <cstdint>

class BufferResource;

// The buffer's device address as a register word, in *word; false (logged
// with name, *word untouched) when the address needs more than 32 bits.
bool DeviceAddressWord(const BufferResource &buffer, const char *name, uint32_t *word);
