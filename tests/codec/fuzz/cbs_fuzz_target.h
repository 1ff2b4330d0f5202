#pragma once

#include <cstddef>
#include <cstdint>

// Runs the H.265 SPS parser and the bit reader over one input. Traps when
// the parser accepts a unit outside the ranges it promises, or changes the
// record of a unit it refuses.
void CbsFuzzOne(const uint8_t *data, size_t size);
