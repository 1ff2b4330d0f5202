// The source pixel formats of the TIDE627 encoder: which it takes, how an
// uncompressed picture of each lies in the source buffer, and how RGB and
// frame-buffer compressed (KLDIC) sources are described to the core.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tide627_source {

// Where the planes of an uncompressed source lie and what the core is told.
struct Layout {
  uint32_t cb_offset;
  uint32_t cr_offset;
  uint32_t luma_stride;
  uint32_t chroma_stride;
  uint32_t format_word; // the source format word's fields
  uint32_t frame_size;
  uint32_t luma_size;
  uint32_t chroma_size;
};

// The conversion and plane words of a source, and for a compressed one
// where its planes lie.
struct Kldic {
  bool rgb_direct;
  uint32_t mode;
  uint32_t format_code;
  bool enable;
  uint32_t planes;
  bool cr_first;
  bool ten_bit;
  bool compressed;
  uint32_t luma_base;
  uint32_t cb_offset;
  uint32_t cr_offset;
  uint32_t frame_size;
  uint32_t luma_tiles;   // compression tiles of the luma plane
  uint32_t chroma_tiles; // and of one chroma plane (0 for RGB)
};

// A row of a format table: offsets and sizes in quarters of the luma plane
// Y = S x height, strides in halves of the row S.
struct Row {
  uint32_t cb_q, cr_q, luma_stride_h, chroma_stride_h, word, frame_q, luma_q, chroma_q;
};
struct RowRange {
  uint32_t first, last;
  Row row;
};

// The layout of format from the first range that holds it, at row s; the
// second value of each 16-bit pair (6, 10, ... 58) also sets bit 6. False
// when no range holds format.
bool LayoutFromRows(const RowRange *rows, size_t count, uint32_t format, uint32_t s,
                    uint32_t height, Layout *out);

// Bits of the source format word this table sets; the others keep their
// value.
constexpr uint32_t kFormatWordFields = 0x0010F07F;

bool Accepts(uint32_t format);
// The row of format for a width x height picture; the default row for a
// format without one.
Layout SourceLayout(uint32_t format, uint32_t width, uint32_t height);
// The 4-bit component order of an RGB or KLDIC format; 0 for others.
uint8_t RgbOrder(uint32_t format);
// The compressed-source description from the picture size w x h.
Kldic KldicLayout(uint32_t format, uint32_t w, uint32_t h);
// The conversion word (bits 30-28 taken from old) and the plane word (its
// kept bits taken from old).
uint32_t ConversionWord(const Kldic &kldic, uint8_t rgb_order, uint32_t old);
uint32_t PlaneWord(const Kldic &kldic, uint32_t old);

} // namespace tide627_source
