/*
 * Maps a source format number to what the encoder programs for it: row stride, plane offsets and
 * sizes with a format word, the RGB component order, and a tile description for compressed
 * sources. SourceLayout tries the four-byte RGB formula, then kYuvRows, then BareWord and last a
 * default, while KldicLayout adapts the TIDE627 result or counts tiles from the families in
 * NewKldic. ConversionWord then packs that description together with the order from RgbOrder. The
 * functions keep no state, and Accepts is a separate test that the layout functions do not call,
 * so they answer for unlisted formats as well.
 */
#include "tide677/tide677_source_format.h"

#include "tide6_enc/register_bits.h"

namespace tide677_source {

namespace {

using tide6::AlignUp;
using tide6::CeilDiv;

bool In(uint32_t f, uint32_t first, uint32_t last) { return f >= first && f <= last; }

// Single-plane RGB rows of four bytes per pixel.
bool IsWideRgb(uint32_t f) {
  return In(f, 61, 96) || In(f, 253, 264) || In(f, 272, 283) || In(f, 291, 302);
}

// Rows of 64-byte alignment; the others (packed 4:2:2, default) take 32.
bool RowOf64(uint32_t f) {
  return In(f, 1, 24) || In(f, 29, 42) || In(f, 247, 252) || In(f, 265, 271) || In(f, 284, 290) ||
         f == 303;
}

using tide627_source::RowRange;

// The interleaved 4:2:2 rows (22, 23, 33, 34, 37, 38) size the frame for a
// full-height chroma plane as large as the luma plane.
constexpr RowRange kYuvRows[] = {
    {1, 1, {4, 5, 2, 1, 0x1000F000, 6, 4, 1}},
    {2, 2, {4, 4, 2, 2, 0x1000F002, 6, 4, 1}},
    {3, 3, {4, 4, 2, 2, 0x1000F006, 6, 4, 1}},
    {4, 4, {5, 4, 2, 1, 0x1000F000, 6, 4, 1}},
    {5, 6, {8, 10, 4, 2, 0x1000E010, 12, 8, 2}},
    {9, 10, {8, 8, 4, 4, 0x1000E012, 12, 8, 2}},
    {13, 14, {8, 8, 4, 4, 0x1000E016, 12, 8, 2}},
    {17, 18, {10, 8, 4, 2, 0x1000E010, 12, 8, 2}},
    {21, 21, {4, 6, 2, 1, 0x2000F000, 8, 4, 2}},
    {22, 22, {4, 4, 2, 2, 0x2000F002, 8, 4, 0}},
    {23, 23, {4, 4, 2, 2, 0x2000F006, 8, 4, 0}},
    {24, 24, {6, 4, 2, 1, 0x2000F000, 8, 4, 2}},
    {25, 25, {8, 8, 4, 0, 0x2000F001, 8, 8, 0}},
    {26, 26, {8, 8, 4, 0, 0x2000F005, 8, 8, 0}},
    {27, 27, {8, 8, 4, 0, 0x2000F009, 8, 8, 0}},
    {28, 28, {8, 8, 4, 0, 0x2000F00D, 8, 8, 0}},
    {29, 29, {8, 12, 4, 2, 0x2000E010, 16, 8, 4}},
    {30, 30, {8, 12, 4, 4, 0x2000E050, 16, 8, 4}},
    {33, 34, {8, 8, 4, 8, 0x2000E012, 16, 8, 0}},
    {37, 38, {8, 8, 4, 8, 0x2000E016, 16, 8, 0}},
    {41, 42, {12, 8, 4, 4, 0x2000E010, 16, 8, 4}},
    {45, 46, {16, 16, 8, 4, 0x2000F011, 16, 16, 0}},
    {49, 50, {16, 16, 8, 4, 0x2000F015, 16, 16, 0}},
    {53, 54, {16, 16, 8, 4, 0x2000F019, 16, 16, 0}},
    {57, 58, {16, 16, 8, 4, 0x2000F01D, 16, 16, 0}},
    // 4:4:4 three planes: 8-bit, 16-bit, 16-bit second variant.
    {247, 247, {4, 8, 2, 2, 0x3000F000, 12, 4, 4}},
    {248, 248, {8, 4, 2, 2, 0x3000F000, 12, 4, 4}},
    {249, 249, {0, 4, 2, 2, 0x3000F000, 12, 4, 4}},
    {250, 250, {0, 8, 2, 2, 0x3000F000, 12, 4, 4}},
    {251, 251, {4, 0, 2, 2, 0x3000F000, 12, 4, 4}},
    {252, 252, {8, 0, 2, 2, 0x3000F000, 12, 4, 4}},
    {265, 265, {0, 0, 2, 0, 0x0000F000, 4, 4, 0}},
    {266, 266, {8, 16, 4, 4, 0x3000E010, 24, 8, 8}},
    {267, 267, {16, 8, 4, 4, 0x3000E010, 24, 8, 8}},
    {268, 268, {0, 8, 4, 4, 0x3000E010, 24, 8, 8}},
    {269, 269, {0, 16, 4, 4, 0x3000E010, 24, 8, 8}},
    {270, 270, {8, 0, 4, 4, 0x3000E010, 24, 8, 8}},
    {271, 271, {16, 0, 4, 4, 0x3000E010, 24, 8, 8}},
    {284, 284, {0, 0, 4, 0, 0x0000F010, 8, 8, 0}},
    {285, 285, {8, 16, 4, 4, 0x3000E050, 24, 8, 8}},
    {286, 286, {16, 8, 4, 4, 0x3000E050, 24, 8, 8}},
    {287, 287, {0, 8, 4, 4, 0x3000E050, 24, 8, 8}},
    {288, 288, {0, 16, 4, 4, 0x3000E050, 24, 8, 8}},
    {289, 289, {8, 0, 4, 4, 0x3000E050, 24, 8, 8}},
    {290, 290, {16, 0, 4, 4, 0x3000E050, 24, 8, 8}},
    {303, 303, {0, 0, 4, 0, 0x0000E050, 8, 8, 0}},
};

// The format word of a row without planes of its own (no offsets or
// sizes); 0 when the format has none.
uint32_t BareWord(uint32_t f) {
  // These six numbers lie inside the 155 to 225 range tested next, so they have to be picked out
  // first.
  if (f == 167 || f == 177 || f == 191 || f == 201 || f == 215 || f == 225)
    return 0x14000010;
  if (In(f, 155, 225))
    return 0x0000F000;
  if (In(f, 244, 246))
    return 0x1400F010;
  if (In(f, 304, 315))
    return 0x2800F000;
  return 0;
}

// Tiles of a compressed format: luma tile width and height, chroma tile
// width (of the halved or full width) and height of the halved height.
struct Tiling {
  uint32_t mode, code;
  bool swap;
  uint32_t luma_w, luma_h, chroma_w;
  bool chroma_full_width; // chroma tiles count the full width
  bool chroma_same_rows;  // chroma rows are the luma rows
  uint32_t chroma_h;      // tile height of the halved height otherwise
};

// Finds the family and mode whose number equals f and fills *t; on false *t is left as it was.
// Format 308 is 304 + 1 * 4, so it gets mode 2, code 97, luma tiles of 64 x 4 and chroma tiles 32
// wide.
bool NewKldic(uint32_t f, Tiling *t) {
  struct Family {
    uint32_t first, step, code;
    bool swap;
    uint32_t luma_w, chroma_w;
    bool full_width, same_rows;
  };
  // Three modes each: tile widths double and heights halve from mode to
  // mode.
  const Family families[] = {
      {244, 1, 101, true, 16, 8, false, false},  {304, 4, 97, true, 32, 16, false, true},
      {305, 4, 103, false, 32, 16, false, true}, {306, 4, 100, true, 16, 8, false, true},
      {322, 1, 98, true, 32, 16, true, true},    {325, 1, 102, true, 16, 8, true, true},
  };
  // The step interleaves families: with step 4 the family at 304 owns 304, 308 and 312, and the
  // one at 305 owns 305, 309 and 313. A new family must not overlap these numbers, as the first
  // match wins.
  for (const Family &family : families)
    for (uint32_t mode = 0; mode < 3; ++mode)
      if (f == family.first + mode * family.step) {
        *t = {mode + 1,          family.code,
              family.swap,       family.luma_w << mode,
              8u >> mode,        family.chroma_w << mode,
              family.full_width, family.same_rows,
              8u >> mode};
        return true;
      }
  return false;
}

} // namespace

bool Accepts(uint32_t f) {
  // The bound of 58 keeps the TIDE627 list from deciding higher numbers; those pass only through
  // the ranges given here.
  return (f <= 58 && tide627_source::Accepts(f)) || In(f, 61, 96) || In(f, 154, 243) ||
         In(f, 247, 327);
}

Layout SourceLayout(uint32_t format, uint32_t width, uint32_t height) {
  const uint32_t order = RgbOrder(format);
  if (IsWideRgb(format)) {
    // Four bytes per pixel, rounded up to 64: a width of 100 needs 400 bytes and gets a stride of
    // 448.
    const uint32_t r = AlignUp(4 * width, 64);
    uint32_t word = In(format, 61, 72)     ? 0x4010F000
                    : In(format, 73, 96)   ? 0x4010C050
                    : In(format, 253, 264) ? 0x3D10C001
                                           : 0x3D10C011;
    // Formats up to 96 also carry the plane size in the first two layout values; the later RGB
    // ranges leave both at zero but still report the size further on.
    const bool own_offsets = format <= 96;
    const uint32_t plane = r * height;
    return {own_offsets ? plane : 0,
            own_offsets ? plane : 0,
            r,
            0,
            word | order << 16,
            plane,
            plane,
            0};
  }
  // The stride is fixed before the table lookup because the rows of kYuvRows are scaled by it and
  // the height. A width of 1000 gives 1024 at either alignment, while 1056 gives 1088 at 64 and
  // stays 1056 at 32.
  const uint32_t s = AlignUp(width, RowOf64(format) ? 64 : 32);
  Layout layout{};
  if (tide627_source::LayoutFromRows(kYuvRows, sizeof(kYuvRows) / sizeof(kYuvRows[0]), format, s,
                                     height, &layout))
    return layout;
  const uint32_t bare = BareWord(format);
  const uint32_t row32 = AlignUp(width, 32);
  // Of the words BareWord returns, only this one goes with a stride; the others leave the whole
  // layout at zero apart from the format word.
  if (bare == 0x0000F000)
    return {0, 0, row32, 0, bare | order << 16, 0, 0, 0};
  if (bare != 0)
    return {0, 0, 0, 0, bare | order << 16, 0, 0, 0};
  // The fallback has the same word and stride as the case above but no component order.
  return {0, 0, row32, 0, 0x0000F000, 0, 0, 0};
}

// The first format of each four-byte range (61, 253, 272, 291) falls through to 0, so the table
// begins one number later: 254 gives 1 and 258 gives 2.
uint8_t RgbOrder(uint32_t f) {
  static constexpr uint8_t kWide[11] = {1, 4, 5, 3, 2, 8, 9, 12, 13, 11, 10};
  if (In(f, 62, 96) || In(f, 155, 225))
    return tide627_source::RgbOrder(f);
  if (In(f, 254, 264))
    return kWide[f - 254];
  if (In(f, 273, 283))
    return kWide[f - 273];
  if (In(f, 292, 302))
    return kWide[f - 292];
  return 0;
}

// A format that is neither in 154 to 243 nor in a NewKldic family returns the value-initialised
// description. Callers can hand that to ConversionWord, which stops early when compressed is not
// set.
Kldic KldicLayout(uint32_t f, uint32_t w, uint32_t h) {
  Kldic k{};
  if (In(f, 154, 243)) {
    // The TIDE627 tiles and offsets, this core's codes for 10-bit RGB and
    // its frame size: the luma part, then one chroma part per plane.
    k = tide627_source::KldicLayout(f, w, h);
    if (k.format_code == 60)
      k.format_code = 14;
    else if (k.format_code == 93)
      k.format_code = 85;
    k.ten_bit = false;
    const uint32_t l = k.luma_tiles;
    const uint32_t kk = k.chroma_tiles;
    // Three planes mean two chroma parts of equal size. Any other count adds one part, which comes
    // to nothing when chroma_tiles is 0.
    const uint32_t chroma_planes = k.planes == 3 ? 2 : 1;
    k.frame_size = AlignUp(l, 256) + 256 * l + chroma_planes * (AlignUp(kk, 256) + 256 * kk);
    return k;
  }
  Tiling t{};
  if (!NewKldic(f, &t))
    return k;
  // Partial tiles at the right and bottom edges count as whole ones. Format 304 at 1920 x 1080 has
  // 32 x 8 luma tiles, so 60 * 135 = 8100.
  const uint32_t l = CeilDiv(w, t.luma_w) * CeilDiv(h, t.luma_h);
  const uint32_t chroma_columns = CeilDiv(t.chroma_full_width ? w : w / 2, t.chroma_w);
  // With chroma_same_rows the luma tile height divides the full height, otherwise chroma_h divides
  // half of it. Format 304 takes the first way and gets 60 * 135 = 8100 chroma tiles too.
  const uint32_t chroma_rows =
      t.chroma_same_rows ? CeilDiv(h, t.luma_h) : CeilDiv(h / 2, t.chroma_h);
  const uint32_t kk = chroma_columns * chroma_rows;
  k.mode = t.mode;
  k.format_code = t.code;
  k.cr_first = t.swap;
  k.planes = 2;
  k.enable = true;
  k.compressed = true;
  k.luma_tiles = l;
  k.chroma_tiles = kk;
  // Each part is one byte per tile rounded up to 256, followed by 256 bytes per tile. For the 8100
  // tiles above, the luma tiles start at 8192.
  k.luma_base = AlignUp(l, 256);
  // Both offsets are equal because the two chroma components share one plane. They skip the luma
  // part and the chroma per-tile bytes: 8192 + 2073600 + 8192 = 2089984, and the frame ends at
  // 4163584.
  k.cb_offset = k.cr_offset = AlignUp(l, 256) + 256 * l + AlignUp(kk, 256);
  k.frame_size = AlignUp(l, 256) + 256 * l + AlignUp(kk, 256) + 256 * kk;
  return k;
}

// The component order is written for every source, the remaining fields only for compressed ones.
// Format 304 with mode 1, code 97, order 0 and cr_first set gives 0x80611002.
uint32_t ConversionWord(uint32_t f, const Kldic &k, uint8_t rgb_order) {
  uint32_t word = uint32_t(rgb_order & 0xF) << 24;
  if (!k.compressed)
    return word;
  // These three formats report Cr first through bit 0, and bit 1 is then held clear, so the two
  // bits are never set together.
  const bool planar_cr_first = f == 229 || f == 233 || f == 237;
  word |= planar_cr_first ? 1u : 0;
  word |= (k.cr_first && !planar_cr_first) ? 2u : 0;
  word |= (k.mode & 3) << 12 | (k.format_code & 0xFF) << 16 | 1u << 31;
  return word;
}

} // namespace tide677_source
