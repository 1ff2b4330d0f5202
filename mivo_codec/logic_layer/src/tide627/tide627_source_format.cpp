/*
 * Turns a source format number and picture size into plane offsets, strides and register words.
 * Uncompressed layouts come from a table scaled by SourceLayout, while KldicLayout computes the
 * description of RGB and compressed sources. RgbOrder's result and that description are then
 * merged by ConversionWord and PlaneWord into words that already hold other bits. The functions
 * keep no state, and the format number ranges must agree between all of them.
 */
#include "tide627/tide627_source_format.h"

#include "tide6_enc/register_bits.h"

namespace tide627_source {

namespace {

using tide6::AlignUp;
using tide6::CeilDiv;

// Values without a row: strides S and 0, only the endian field.
constexpr RowRange kDefaultRow = {0, 0, {0, 0, 2, 0, 0x0000F000, 0, 0, 0}};

// The interleaved 4:2:2 rows (22, 23, 33, 34, 37, 38) size the frame for a
// full-height chroma plane as large as the luma plane.
constexpr RowRange kRows[] = {
    {1, 1, {4, 5, 2, 1, 0xF000, 6, 4, 1}},          {2, 2, {4, 4, 2, 2, 0xF002, 6, 4, 1}},
    {3, 3, {4, 4, 2, 2, 0xF006, 6, 4, 1}},          {4, 4, {5, 4, 2, 1, 0xF004, 6, 4, 1}},
    {5, 6, {8, 10, 4, 2, 0xE010, 12, 8, 2}},        {9, 10, {8, 8, 4, 4, 0xE012, 12, 8, 2}},
    {13, 14, {8, 8, 4, 4, 0xE016, 12, 8, 2}},       {17, 18, {10, 8, 4, 2, 0xE010, 12, 8, 2}},
    {21, 21, {4, 6, 2, 4, 0xF000, 8, 4, 2}},        {22, 22, {4, 4, 2, 4, 0xF002, 8, 4, 0}},
    {23, 23, {4, 4, 2, 4, 0xF006, 8, 4, 0}},        {24, 24, {6, 4, 2, 4, 0xF000, 8, 4, 2}},
    {25, 25, {8, 8, 4, 2, 0xF001, 8, 8, 0}},        {26, 26, {8, 8, 4, 2, 0xF005, 8, 8, 0}},
    {27, 27, {8, 8, 4, 2, 0xF009, 8, 8, 0}},        {28, 28, {8, 8, 4, 2, 0xF00D, 8, 8, 0}},
    {29, 30, {8, 12, 4, 4, 0xF010, 16, 8, 4}},      {33, 34, {8, 8, 4, 8, 0xF012, 16, 8, 0}},
    {37, 38, {8, 8, 4, 8, 0xF016, 16, 8, 0}},       {41, 42, {12, 8, 4, 4, 0xF010, 16, 8, 4}},
    {45, 46, {16, 16, 8, 4, 0xF011, 16, 16, 0}},    {49, 50, {16, 16, 8, 4, 0xF015, 16, 16, 0}},
    {53, 54, {16, 16, 8, 4, 0xF019, 16, 16, 0}},    {57, 58, {16, 16, 8, 4, 0xF01D, 16, 16, 0}},
    {61, 72, {16, 16, 8, 0, 0x10F000, 16, 16, 0}},  {73, 96, {16, 16, 8, 0, 0x10F050, 16, 16, 0}},
    {97, 102, {12, 12, 6, 0, 0x10F000, 12, 12, 0}}, {103, 132, {8, 8, 4, 0, 0x10F000, 8, 8, 0}},
    {133, 144, {4, 4, 2, 0, 0x10F000, 4, 4, 0}},    {145, 150, {8, 8, 4, 0, 0x10F000, 8, 8, 0}},
    {151, 153, {4, 4, 2, 0, 0x10F000, 4, 4, 0}},
};

// The code of an uncompressed RGB format.
uint32_t RgbFormatCode(uint32_t f) {
  // The tests run upwards and rely on KldicLayout passing only 61 to 153. Within 73 to 96 the code
  // alternates every six formats: 73-78 and 85-90 give 60, the others 93.
  if (f <= 72)
    return 12;
  if (f <= 96)
    return (f <= 78 || (f >= 85 && f <= 90)) ? 60 : 93;
  if (f <= 102)
    return 127;
  if (f <= 108)
    return 5;
  if (f <= 114)
    return 4;
  if (f <= 120)
    return 83;
  if (f <= 132)
    return 2;
  if (f <= 144)
    return 1;
  if (f <= 150)
    return 7;
  return 0;
}

} // namespace

bool Accepts(uint32_t f) {
  switch (f) {
  case 1:
  case 2:
  case 3:
  case 4:
  case 5:
  case 6:
  case 9:
  case 10:
  case 13:
  case 14:
  case 17:
  case 18:
  case 33:
  case 34:
  case 37:
  case 38:
  case 41:
  case 42:
  case 45:
  case 46:
  case 49:
  case 50:
  case 53:
  case 54:
  case 57:
  case 58:
    return true;
  default:
    // Formats from 154 up have no row in the table; they are compressed and described by
    // KldicLayout.
    return (f >= 21 && f <= 30) || (f >= 61 && f <= 243);
  }
}

bool LayoutFromRows(const RowRange *rows, size_t count, uint32_t format, uint32_t s,
                    uint32_t height, Layout *out) {
  for (size_t i = 0; i < count; ++i) {
    const RowRange &range = rows[i];
    if (format < range.first || format > range.last)
      continue;
    // A copy, so that setting bit 6 leaves the table alone. Format 6 is the last of the pair 5-6,
    // so its word 0xE010 becomes 0xE050.
    Row row = range.row;
    if (format <= 58 && range.last == range.first + 1 && format == range.last)
      row.word |= 0x40;
    // Exact for the rows SourceLayout passes, which are multiples of 32. Format 1 at 1920x1080
    // gives a quarter of 518400, so Cb starts at 2073600, Cr at 2592000, and the frame takes
    // 3110400 bytes.
    const uint32_t quarter = s * height / 4;
    *out = {row.cb_q * quarter,
            row.cr_q * quarter,
            row.luma_stride_h * s / 2,
            row.chroma_stride_h * s / 2,
            row.word,
            row.frame_q * quarter,
            row.luma_q * quarter,
            row.chroma_q * quarter};
    return true;
  }
  return false;
}

Layout SourceLayout(uint32_t format, uint32_t width, uint32_t height) {
  Layout layout{};
  const uint32_t s = AlignUp(width, 32);
  // The default row covers only format 0, so 0 is passed in place of the real format to make it
  // match.
  if (!LayoutFromRows(kRows, sizeof(kRows) / sizeof(kRows[0]), format, s, height, &layout))
    LayoutFromRows(&kDefaultRow, 1, 0, s, height, &layout);
  return layout;
}

uint8_t RgbOrder(uint32_t f) {
  static constexpr uint8_t kPattern[12] = {0, 1, 4, 5, 2, 3, 12, 13, 10, 11, 8, 9};
  static constexpr uint8_t k97[6] = {0, 1, 4, 5, 2, 3};
  static constexpr uint8_t k115[6] = {8, 9, 12, 13, 10, 11};
  static constexpr uint8_t k121[12] = {0, 1, 4, 5, 2, 3, 8, 9, 12, 13, 10, 11};
  static constexpr uint8_t k133[12] = {0, 1, 4, 5, 10, 11, 8, 9, 12, 13, 2, 3};
  static constexpr uint8_t k145[6] = {2, 0, 1, 10, 9, 8};
  static constexpr uint8_t k151[3] = {2, 0, 1};
  // Format 61 needs no lookup, as its pattern entry is 0 as well. Formats above 225 are compressed
  // YUV and have no RGB order.
  if (f < 62 || f > 225)
    return 0;
  // The order repeats every 12 formats: 75 is entry 14 % 12 = 2, which gives 4.
  if (f <= 96)
    return kPattern[(f - 61) % 12];
  if (f <= 114)
    return k97[(f - 97) % 6];
  if (f <= 120)
    return k115[f - 115];
  if (f <= 132)
    return k121[f - 121];
  if (f <= 144)
    return k133[f - 133];
  if (f <= 150)
    return k145[f - 145];
  if (f <= 153)
    return k151[f - 151];
  return kPattern[(f - 154) % 12];
}

Kldic KldicLayout(uint32_t f, uint32_t w, uint32_t h) {
  Kldic k{};
  k.planes = 2;
  if (f >= 61 && f <= 153) {
    k.rgb_direct = true;
    k.mode = 3;
    k.enable = true;
    k.format_code = RgbFormatCode(f);
    k.ten_bit = f >= 73 && f <= 96;
    return k;
  }
  // Formats outside the RGB and compressed ranges keep enable false and two planes.
  if (f < 154 || f > 243)
    return k;
  uint32_t luma_tiles = 0;
  uint32_t chroma_tiles = 0;
  if (f <= 225) {
    // Each block of 24 formats has one tile shape of 64 pixels: 8x8, 16x4, then 32x2. Format 190
    // is block 1 at position 12, so it gets mode 2, code 60 and ten_bit.
    const uint32_t block = (f - 154) / 24; // tile shape
    const uint32_t at = (f - 154) % 24;
    k.mode = block + 1;
    k.format_code = at < 12 ? 12 : at < 18 ? 60 : 93;
    k.ten_bit = at >= 12;
    luma_tiles = CeilDiv(w, 8u << block) * CeilDiv(h, 8u >> block);
  } else {
    const bool ten_bit_yuv = f >= 238;
    const uint32_t group = ten_bit_yuv ? (f - 238) / 2 : (f - 226) / 4;
    // Formats 226-237 come in fours and 238-243 in pairs that use only the two-plane variants 1
    // and 2. Format 233 is group 1, variant 3: mode 2, code 57, three planes, Cr first.
    const uint32_t variant = ten_bit_yuv ? 1 + (f - 238) % 2 : (f - 226) % 4;
    static constexpr uint32_t kCodes[4] = {56, 54, 55, 57};
    const bool planar = variant == 0 || variant == 3;
    k.mode = group + 1;
    k.format_code = ten_bit_yuv ? 94 + (variant - 1) : kCodes[variant];
    k.planes = planar ? 3 : 2;
    k.cr_first = variant >= 2;
    luma_tiles = CeilDiv(w, 32u << group) * CeilDiv(h, 8u >> group);
    // With two planes, each chroma position carries both Cb and Cr, so a tile half as wide holds
    // the same number of samples.
    chroma_tiles = CeilDiv(w / 2, (planar ? 32u : 16u) << group) * CeilDiv(h / 2, 8u >> group);
  }
  const uint32_t l = luma_tiles;
  const uint32_t kk = chroma_tiles;
  k.luma_tiles = l;
  k.chroma_tiles = kk;
  k.compressed = true;
  k.enable = true;
  // Every plane's 256-byte tiles follow an area of one byte per tile, rounded up to 256. Format
  // 226 at 1920x1080 has 8100 luma and 2040 chroma tiles, so luma starts at 8192, Cb at 2083840
  // and Cr at 2608128, and the frame ends at 3130368.
  k.luma_base = AlignUp(l, 256);
  k.cb_offset = AlignUp(l, 256) + 256 * l + AlignUp(kk, 256);
  k.cr_offset = AlignUp(l, 256) + 2 * AlignUp(kk, 256) + 256 * (l + kk);
  k.frame_size = AlignUp(l, 256) + 2 * AlignUp(kk, 256) + 256 * l + 512 * kk;
  if (kk == 0)
    k.cb_offset = k.cr_offset = k.frame_size;
  // These are the three-plane formats with Cr stored first, so the offsets trade places once both
  // are known.
  if (f == 229 || f == 233 || f == 237) {
    const uint32_t cb = k.cb_offset;
    k.cb_offset = k.cr_offset;
    k.cr_offset = cb;
  }
  return k;
}

uint32_t ConversionWord(const Kldic &k, uint8_t rgb_order, uint32_t old) {
  // Masks keep each field within its own bits. Format 62 with order 1 and an old word of 0 gives
  // 0x810C3100.
  return (old & 0x70000000u) | (k.enable ? 1u << 31 : 0) | uint32_t(rgb_order & 0xF) << 24 |
         (k.format_code & 0xFF) << 16 | (k.mode & 3) << 12 | (k.rgb_direct ? 1u << 8 : 0);
}

uint32_t PlaneWord(const Kldic &k, uint32_t old) {
  // Bits 0-6 and 12-15 are cleared first so that no setting of an earlier source remains. Format
  // 73, with two planes and ten_bit, then adds 0x52.
  uint32_t word = old & ~0xF07Fu;
  word |= k.planes & 3;
  word |= k.cr_first ? 1u << 2 : 0;
  word |= k.ten_bit ? (1u << 4 | 1u << 6) : 0;
  return word;
}

} // namespace tide627_source
