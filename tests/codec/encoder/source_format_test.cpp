// The TIDE627 and TIDE677 encoders' source formats: which each takes, the
// plane layout of each uncompressed row and the description of RGB and
// compressed sources.
// Expected values are the format tables' worked out by hand, at 1000 x 600
// (S = 1024, Y = 614400).
#include <gtest/gtest.h>

#include "expect_layout.h"
#include "tide627/tide627_source_format.h"
#include "tide677/tide677_source_format.h"

namespace {

using namespace tide627_source;

TEST(Tide627SourceFormat, AcceptsItsListOnly) {
  // All 36 YUV formats up to 58, then samples from the long RGB and compressed ranges, among them
  // the ends 61 and 243 and both sides of the step from uncompressed to compressed, 153 and 154.
  const uint32_t accepted[] = {1,  2,  3,  4,  5,  6,  9,  10, 13, 14,  17,  18,  21, 22,
                               23, 24, 25, 26, 27, 28, 29, 30, 33, 34,  37,  38,  41, 42,
                               45, 46, 49, 50, 53, 54, 57, 58, 61, 100, 153, 154, 243};
  // Holds all the gaps between the YUV runs, the neighbours 60 and 244 of the upper range, and the
  // largest 32-bit value. 247 and 327 are formats that TIDE677 takes and TIDE627 must not.
  const uint32_t refused[] = {0,  7,  8,  11, 12, 15, 16, 19, 20, 31, 32,  35,  36,  39,        40,
                              43, 44, 47, 48, 51, 52, 55, 56, 59, 60, 244, 247, 327, 0xFFFFFFFF};
  for (uint32_t f : accepted)
    EXPECT_TRUE(Accepts(f)) << f;
  for (uint32_t f : refused)
    EXPECT_FALSE(Accepts(f)) << f;
}

// Checks sampled rows against literal numbers, so a mistake in the shared constants or fractions
// of source_format_rows_test.cpp does not repeat itself here.
TEST(Tide627SourceFormat, RowsGiveOffsetsStridesAndSizes) {
  struct Case {
    uint32_t format;
    Layout expected; // cb, cr, luma stride, chroma stride, word, frame, luma, chroma
  };
  // Format 1 traced: luma is 1024 x 600 = 614400, each chroma plane 512 x 300 = 153600, so Cr
  // starts at 768000 and the frame ends at 921600. The last cases show that SourceLayout also
  // returns a layout for the refused values 0 and 7, the same as for the accepted 154. Its result
  // therefore says nothing about acceptance, which is left to Accepts.
  const Case cases[] = {
      {1, {614400, 768000, 1024, 512, 0xF000, 921600, 614400, 153600}},
      {2, {614400, 614400, 1024, 1024, 0xF002, 921600, 614400, 153600}},
      {3, {614400, 614400, 1024, 1024, 0xF006, 921600, 614400, 153600}},
      {4, {768000, 614400, 1024, 512, 0xF004, 921600, 614400, 153600}},
      {5, {1228800, 1536000, 2048, 1024, 0xE010, 1843200, 1228800, 307200}},
      {6, {1228800, 1536000, 2048, 1024, 0xE050, 1843200, 1228800, 307200}},
      {10, {1228800, 1228800, 2048, 2048, 0xE052, 1843200, 1228800, 307200}},
      {13, {1228800, 1228800, 2048, 2048, 0xE016, 1843200, 1228800, 307200}},
      {18, {1536000, 1228800, 2048, 1024, 0xE050, 1843200, 1228800, 307200}},
      {21, {614400, 921600, 1024, 2048, 0xF000, 1228800, 614400, 307200}},
      {22, {614400, 614400, 1024, 2048, 0xF002, 1228800, 614400, 0}},
      {24, {921600, 614400, 1024, 2048, 0xF000, 1228800, 614400, 307200}},
      {27, {1228800, 1228800, 2048, 1024, 0xF009, 1228800, 1228800, 0}},
      {30, {1228800, 1843200, 2048, 2048, 0xF050, 2457600, 1228800, 614400}},
      {33, {1228800, 1228800, 2048, 4096, 0xF012, 2457600, 1228800, 0}},
      {42, {1843200, 1228800, 2048, 2048, 0xF050, 2457600, 1228800, 614400}},
      {45, {2457600, 2457600, 4096, 2048, 0xF011, 2457600, 2457600, 0}},
      {58, {2457600, 2457600, 4096, 2048, 0xF05D, 2457600, 2457600, 0}},
      {61, {2457600, 2457600, 4096, 0, 0x10F000, 2457600, 2457600, 0}},
      {73, {2457600, 2457600, 4096, 0, 0x10F050, 2457600, 2457600, 0}},
      {100, {1843200, 1843200, 3072, 0, 0x10F000, 1843200, 1843200, 0}},
      {150, {1228800, 1228800, 2048, 0, 0x10F000, 1228800, 1228800, 0}},
      {151, {614400, 614400, 1024, 0, 0x10F000, 614400, 614400, 0}},
      // Values without a row: strides S and 0, only the endian field.
      {0, {0, 0, 1024, 0, 0xF000, 0, 0, 0}},
      {7, {0, 0, 1024, 0, 0xF000, 0, 0, 0}},
      {154, {0, 0, 1024, 0, 0xF000, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    ExpectLayout(SourceLayout(c.format, 1000, 600), c.expected);
  }
}

TEST(Tide627SourceFormat, RgbOrders) {
  struct Case {
    uint32_t format;
    uint8_t order;
  };
  // Mostly the first and last formats of the blocks, where a wrong start or block length shows: 72
  // ends a block with 9 and 73 starts over at 0. 226, 60 and 0 lie outside the RGB ranges and give
  // 0.
  const Case cases[] = {{61, 0},   {62, 1},   {63, 4},   {67, 12}, {72, 9},  {73, 0},   {96, 9},
                        {97, 0},   {102, 3},  {108, 3},  {114, 3}, {115, 8}, {120, 11}, {121, 0},
                        {129, 12}, {132, 11}, {137, 10}, {144, 3}, {145, 2}, {150, 8},  {151, 2},
                        {153, 1},  {154, 0},  {160, 12}, {225, 9}, {226, 0}, {60, 0},   {0, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(RgbOrder(c.format), c.order) << c.format;
}

TEST(Tide627SourceFormat, KldicWords) {
  struct Case {
    uint32_t format;
    uint32_t conversion, planes; // from old words 0
    uint32_t luma_base, cb, cr, frame;
  };
  // Format 74 traced: 74 - 61 = 13, 13 % 12 = 1, so order 1. With code 60 = 0x3C, mode 3, the
  // direct bit and bit 31 that makes 0x813C3100.
  const Case cases[] = {
      // YUV: nothing but two planes.
      {1, 0x00000000, 0x2, 0, 0, 0, 0},
      // Uncompressed RGB: direct, mode 3, the format code and order.
      {61, 0x800C3100, 0x2, 0, 0, 0, 0},
      {74, 0x813C3100, 0x52, 0, 0, 0, 0},
      {80, 0x8D5D3100, 0x52, 0, 0, 0, 0},
      {135, 0x84013100, 0x2, 0, 0, 0, 0},
      // 226: L 2400, K 608.
      {226, 0x80381000, 0x3, 2560, 617728, 774144, 929792},
      // 229 exchanges Cb and Cr.
      {229, 0x80391000, 0x7, 2560, 774144, 617728, 929792},
      // 227: K = ceil(500/16) x ceil(300/8) = 32 x 38 = 1216.
      {227, 0x80361000, 0x2, 2560, 618240, 930816, 1242112},
      // 154: L 9375, K 0: both offsets at the end.
      {154, 0x800C1000, 0x2, 9472, 2409472, 2409472, 2409472},
      // 166: 10-bit RGB, order 0 (166 - 154 = 12).
      {166, 0x803C1000, 0x52, 9472, 2409472, 2409472, 2409472},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    const Kldic k = KldicLayout(c.format, 1000, 600);
    // The order is computed separately and passed in, so this line also depends on RgbOrder. If
    // RgbOrders fails too, look there first.
    EXPECT_EQ(ConversionWord(k, RgbOrder(c.format), 0), c.conversion);
    EXPECT_EQ(PlaneWord(k, 0), c.planes);
    EXPECT_EQ(k.luma_base, c.luma_base);
    EXPECT_EQ(k.cb_offset, c.cb);
    EXPECT_EQ(k.cr_offset, c.cr);
    EXPECT_EQ(k.frame_size, c.frame);
  }
  // Kept bits survive: conversion bits 30-28, plane bits 7 and 16-31.
  const Kldic rgb = KldicLayout(61, 1000, 600);
  // The word of format 61 from 0 is 0x800C3100. Starting from all ones, bits 30-28 raise the top
  // digit from 8 to F, and all other bits must be replaced, including the order, which is passed
  // as 0.
  EXPECT_EQ(ConversionWord(rgb, 0, 0xFFFFFFFF), 0xF00C3100u);
  // From an old word of 0 the same source gives 0x2. Here bits 11-8 follow the old word as well,
  // which accounts for the 0x0F00, while bits 15-12, 6-2 and 0 must come out clear.
  EXPECT_EQ(PlaneWord(rgb, 0xFFFFFFFF), 0xFFFF0F82u);
}

namespace tide677 {

namespace fmt = tide677_source;

TEST(Tide677SourceFormat, AcceptsItsListOnly) {
  // The ends of the three long ranges 61-96, 154-243 and 247-327, where an off-by-one would show
  // first.
  for (uint32_t f : {1u, 2u, 58u, 61u, 96u, 154u, 243u, 247u, 327u})
    EXPECT_TRUE(fmt::Accepts(f)) << f;
  // The values just outside those ranges. 97 and 153 are accepted by TIDE627, so the two lists
  // cannot be shared.
  for (uint32_t f : {0u, 7u, 59u, 60u, 97u, 153u, 244u, 246u, 328u})
    EXPECT_FALSE(fmt::Accepts(f)) << f;
}

TEST(Tide677SourceFormat, RowsGiveOffsetsStridesAndSizes) {
  // 1000 x 600: S = 1024 for 64- and 32-byte rows alike, Y = 614400; RGB
  // rows R = 4032 (R x height 2419200). 1056 wide: S = 1088 for 64-byte
  // rows, 1056 for 32-byte rows.
  struct Case {
    // The width varies because 1000 hides the row alignment; the height is 600 in all cases.
    uint32_t format, width;
    fmt::Layout expected; // cb, cr, luma stride, chroma stride, word, frame, luma, chroma
  };
  // The two cases at 1056 separate the alignments. Format 1 rounds to 1088, giving luma 1088 x 600
  // = 652800 and Cr at 816000. Format 25 keeps 1056, a multiple of 32, so its stride is 2 x 1056 =
  // 2112. Format 160 shows the order in the word: entry 6 is 12, hence 0x000CF000.
  const Case cases[] = {
      {2, 1000, {614400, 614400, 1024, 1024, 0x1000F002, 921600, 614400, 153600}},
      {4, 1000, {768000, 614400, 1024, 512, 0x1000F000, 921600, 614400, 153600}},
      {6, 1000, {1228800, 1536000, 2048, 1024, 0x1000E050, 1843200, 1228800, 307200}},
      {21, 1000, {614400, 921600, 1024, 512, 0x2000F000, 1228800, 614400, 307200}},
      {26, 1000, {1228800, 1228800, 2048, 0, 0x2000F005, 1228800, 1228800, 0}},
      {29, 1000, {1228800, 1843200, 2048, 1024, 0x2000E010, 2457600, 1228800, 614400}},
      {30, 1000, {1228800, 1843200, 2048, 2048, 0x2000E050, 2457600, 1228800, 614400}},
      {61, 1000, {2419200, 2419200, 4032, 0, 0x4010F000, 2419200, 2419200, 0}},
      {74, 1000, {2419200, 2419200, 4032, 0, 0x4011C050, 2419200, 2419200, 0}},
      {160, 1000, {0, 0, 1024, 0, 0x000CF000, 0, 0, 0}},
      {167, 1000, {0, 0, 0, 0, 0x14010010, 0, 0, 0}},
      {247, 1000, {614400, 1228800, 1024, 1024, 0x3000F000, 1843200, 614400, 614400}},
      {254, 1000, {0, 0, 4032, 0, 0x3D11C001, 2419200, 2419200, 0}},
      {266, 1000, {1228800, 2457600, 2048, 2048, 0x3000E010, 3686400, 1228800, 1228800}},
      {284, 1000, {0, 0, 2048, 0, 0x0000F010, 1228800, 1228800, 0}},
      {304, 1000, {0, 0, 0, 0, 0x2800F000, 0, 0, 0}},
      {316, 1000, {0, 0, 1024, 0, 0x0000F000, 0, 0, 0}},
      {1, 1056, {652800, 816000, 1088, 544, 0x1000F000, 979200, 652800, 163200}},
      {25, 1056, {1267200, 1267200, 2112, 0, 0x2000F001, 1267200, 1267200, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + " at " + std::to_string(c.width));
    ExpectLayout(fmt::SourceLayout(c.format, c.width, 600), c.expected);
  }
}

TEST(Tide677SourceFormat, RgbOrders) {
  struct Case {
    uint32_t format;
    uint8_t order;
  };
  // Looks at both sides of each block's start: 253 has order 0 and 254 order 1, likewise 272 and
  // 273, and 291 and 292. 265 and 303 directly follow a block and must be back at 0.
  const Case cases[] = {{62, 1},   {96, 9},  {97, 0},   {154, 0},  {160, 12}, {226, 0},
                        {253, 0},  {254, 1}, {264, 10}, {265, 0},  {272, 0},  {273, 1},
                        {283, 10}, {291, 0}, {292, 1},  {302, 10}, {303, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(fmt::RgbOrder(c.format), c.order) << c.format;
}

TEST(Tide677SourceFormat, KldicWords) {
  struct Case {
    uint32_t format;
    uint32_t conversion, luma_base, cb, cr, frame;
  };
  // 244 is refused by Accepts, yet KldicLayout still describes it: 4864 + 256 x 4725 + 2560 =
  // 1217024 for both chroma offsets, and 256 x 2394 more for the frame, 1829888. So these
  // functions have to be called with a format that Accepts has already passed.
  const Case cases[] = {
      // Uncompressed sources carry only the component order.
      {61, 0x00000000, 0, 0, 0, 0},
      {62, 0x01000000, 0, 0, 0, 0},
      // 226: L 2400, K 608, two chroma planes.
      {226, 0x80381000, 2560, 617728, 774144, 929792},
      // 227: K 1216, one interleaved chroma plane.
      {227, 0x80361000, 2560, 618240, 930816, 929536},
      {228, 0x80371002, 2560, 618240, 930816, 929536},
      {229, 0x80391001, 2560, 774144, 617728, 929792},
      {154, 0x800C1000, 9472, 2409472, 2409472, 2409472},
      {166, 0x800E1000, 9472, 2409472, 2409472, 2409472},
      // 244: L 63 x 75 = 4725, K 63 x 38 = 2394.
      {244, 0x80651002, 4864, 1217024, 1217024, 1829888},
      // 308: L 16 x 150 = 2400, K 16 x 150 = 2400.
      {308, 0x80612002, 2560, 619520, 619520, 1233920},
      // 325: L 63 x 75 = 4725, K 125 x 75 = 9375.
      {325, 0x80661002, 4864, 1223936, 1223936, 3623936},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    const fmt::Kldic k = fmt::KldicLayout(c.format, 1000, 600);
    // There is no plane word to compare here as there is for TIDE627; the flags of 228 and 229 are
    // part of this word, in bits 1-0.
    EXPECT_EQ(fmt::ConversionWord(c.format, k, fmt::RgbOrder(c.format)), c.conversion);
    EXPECT_EQ(k.luma_base, c.luma_base);
    EXPECT_EQ(k.cb_offset, c.cb);
    EXPECT_EQ(k.cr_offset, c.cr);
    EXPECT_EQ(k.frame_size, c.frame);
  }
}

} // namespace tide677

} // namespace
