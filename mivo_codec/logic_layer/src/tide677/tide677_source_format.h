// The source pixel formats of the TIDE677 encoder: the TIDE627 list without
// the 3- to 1-byte RGB formats, plus 4:4:4, luma-only, 4-byte RGB and more
// compressed (KLDIC) formats; its rows carry the chroma format and RGB
// class in the source format word, and one conversion word describes RGB
// and compressed sources.
#pragma once

#include <cstdint>

#include "tide627/tide627_source_format.h"

namespace tide677_source {

using tide627_source::Kldic;
using tide627_source::Layout;

// Bits of the source format word this table sets.
constexpr uint32_t kFormatWordFields = 0x7F1FF07F;

bool Accepts(uint32_t format);
// The row of format for a width x height picture (format word with its
// component order); the default row for a format without one.
Layout SourceLayout(uint32_t format, uint32_t width, uint32_t height);
uint8_t RgbOrder(uint32_t format);
// The compressed-source description from the picture size w x h; for RGB
// and YUV sources only the component order goes to the core.
Kldic KldicLayout(uint32_t format, uint32_t w, uint32_t h);
// The one conversion word: planar Cr first, chroma swap, mode, format
// code, component order and the compressed flag.
uint32_t ConversionWord(uint32_t format, const Kldic &kldic, uint8_t rgb_order);

} // namespace tide677_source
