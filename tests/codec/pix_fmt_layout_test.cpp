/*
 * Checks the layout strategies that IPixFmtLayout::Layout hands out for pixel format codes. Four
 * layouts are looked up once and shared by the tests, which tie codes to strategy types and then
 * run tables of sizes through them. FrameSize is checked for whole frames, the per-plane calls for
 * the widths, strides and rows within one. A zero result stands for a refused alignment or a plane
 * the layout does not have, while an unknown code throws.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "codec_pix_fmt.h"
#include "pix_fmt_layout.h"

namespace {

const IPixFmtLayout &planar8 = IPixFmtLayout::Layout(1);
const IPixFmtLayout &nv12 = IPixFmtLayout::Layout(2);
const IPixFmtLayout &planar16 = IPixFmtLayout::Layout(5);
const IPixFmtLayout &semi16 = IPixFmtLayout::Layout(9);

TEST(PixFmtLayoutTest, CodesMapToTheirStrategies) {
  EXPECT_NE(dynamic_cast<const Planar420Strategy<1u> *>(&planar8), nullptr);
  EXPECT_NE(dynamic_cast<const SemiPlanar420Strategy<1u> *>(&nv12), nullptr);
  // Codes that share a layout must yield the same object, so these compare addresses, not types.
  EXPECT_EQ(&IPixFmtLayout::Layout(3), &nv12);
  EXPECT_EQ(&IPixFmtLayout::Layout(6), &planar16);
  EXPECT_EQ(&IPixFmtLayout::Layout(10), &semi16);
  EXPECT_NE(dynamic_cast<const Planar420Strategy<2u> *>(&planar16), nullptr);
  EXPECT_NE(dynamic_cast<const SemiPlanar420Strategy<2u> *>(&semi16), nullptr);
  EXPECT_EQ(IPixFmtLayout::Layout(3).PlaneNum(), 2u);
  EXPECT_EQ(planar8.PlaneNum(), 3u);
  // 4 and 7 sit right beside the accepted 3, 5 and 6, so a loose range check would be caught.
  for (CodecPixFmt code : {0u, 4u, 7u, 21u, 243u, 0xffffffffu}) {
    try {
      IPixFmtLayout::Layout(code);
      ADD_FAILURE() << "code " << code << " has no layout";
    } catch (const std::invalid_argument &error) {
      EXPECT_STREQ(error.what(), "invalid pixel format to get pixel calc strategy");
    }
  }
}

TEST(PixFmtLayoutTest, FrameSizes) {
  struct Case {
    const IPixFmtLayout *layout;
    uint32_t width, height, stride_align, height_align;
    // 33x17 aligned to 16 and 2 becomes 48x18: 864 luma bytes plus two 16x9 chroma planes make
    // 1152, plus one 48x9 interleaved plane 1296. 1080 is a multiple of 24, so the 0 in that row
    // comes from the alignment itself, which is no power of two.
    uint32_t size;
  } cases[] = {
      {&planar8, 1920, 1080, 32, 16, 3133440u},
      {&nv12, 1920, 1080, 32, 16, 3133440u},
      {&planar16, 1920, 1080, 32, 16, 6266880u},
      {&semi16, 1920, 1080, 32, 16, 6266880u},
      // Odd sizes: planar rounds the chroma pitch half down, semi-planar up.
      {&planar8, 33, 17, 16, 2, 48u * 18 + 2 * (9 * 16)},
      {&nv12, 33, 17, 16, 2, 48u * 18 + 9 * 48},
      {&planar16, 33, 17, 16, 2, 80u * 18 + 2 * (9 * 32)},
      {&semi16, 33, 17, 16, 2, 80u * 18 + 9 * 80},
      {&planar8, 1920, 1080, 0, 16, 0},
      {&nv12, 1920, 1080, 32, 24, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " align " << c.stride_align
                                    << "/" << c.height_align << " planes " << c.layout->PlaneNum());
    EXPECT_EQ(c.layout->FrameSize(c.width, c.height, c.stride_align, c.height_align), c.size);
  }
}

TEST(PixFmtLayoutTest, PerPlaneGeometry) {
  struct Case {
    const IPixFmtLayout *layout;
    uint32_t plane, width, align;
    // At width 33 a chroma row has 17 samples: 17 bytes when planar, 34 when both components share
    // the plane, 68 when they also take two bytes each. An alignment of 3 zeroes the stride but
    // not the width.
    uint32_t plane_width, stride;
  } cases[] = {
      {&planar8, 1, 33, 16, 17, 16}, {&nv12, 1, 33, 16, 34, 48},    {&planar16, 1, 33, 16, 34, 32},
      {&semi16, 1, 33, 16, 68, 80},  {&planar8, 0, 33, 16, 33, 48}, {&planar16, 0, 33, 16, 66, 80},
      {&planar8, 2, 33, 16, 17, 16}, {&nv12, 2, 33, 16, 0, 0},      {&planar8, 3, 33, 16, 0, 0},
      {&semi16, 2, 33, 16, 0, 0},    {&nv12, 0, 33, 3, 33, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "plane " << c.plane << " align " << c.align);
    EXPECT_EQ(c.layout->PlaneWidth(c.plane, c.width), c.plane_width);
    EXPECT_EQ(c.layout->PlaneStride(c.plane, c.width, c.align), c.stride);
  }
}

TEST(PixFmtLayoutTest, PlaneRowsAndSizes) {
  struct Case {
    const IPixFmtLayout *layout;
    uint32_t plane, stride, height, align;
    // Chroma rows are half the luma rows, rounded up: 1080 aligned to 16 is 1088 and gives 544,
    // and 1081 with alignment 1 gives 541.
    uint32_t rows; // the plane's size is stride * rows
  } cases[] = {
      {&nv12, 0, 1920, 1080, 0, 0},      {&nv12, 0, 1920, 1080, 24, 0},
      {&nv12, 0, 1920, 1080, 16, 1088},  {&nv12, 1, 1920, 1080, 16, 544},
      {&planar8, 2, 960, 1081, 1, 541},  {&planar8, 0, 1920, 1080, 16, 1088},
      {&planar8, 2, 960, 1080, 16, 544}, {&nv12, 2, 960, 1080, 16, 0},
      {&nv12, 1, 1920, 1080, 5, 0},      {&planar16, 3, 960, 1080, 16, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "plane " << c.plane << " height " << c.height << " align " << c.align);
    EXPECT_EQ(c.layout->PlaneHeight(c.plane, c.height, c.align), c.rows);
    EXPECT_EQ(c.layout->PlaneSize(c.plane, c.stride, c.height, c.align), c.stride * c.rows);
  }
}

} // namespace
