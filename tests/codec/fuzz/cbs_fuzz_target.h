#pragma once

#include <cstddef>
#include <cstdint>

// Runs the H.265 SPS parser and the bit reader over one input.
void CbsFuzzOne(const uint8_t *data, size_t size);
