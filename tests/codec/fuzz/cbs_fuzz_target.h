#pragma once

#include <cstddef>
#include <cstdint>

// Runs the H.265 SPS parser and the bit reader over one input, taken once
// as a unit and once as the element values of a unit written from them.
// Traps when the parser accepts a unit outside the ranges it promises,
// changes the record of a unit it refuses, or answers a written unit other
// than its values call for.
void CbsFuzzOne(const uint8_t *data, size_t size);

struct H265RawSPS;
// A parser with the signature of ParseH265SpsBitstream.
using SpsParser = bool (*)(H265RawSPS &sps, signed char *data, uint32_t size);
// CbsFuzzOne over another parser, so that a test can show the target
// catching a broken one.
void CbsFuzzOneWith(SpsParser parse, const uint8_t *data, size_t size);
