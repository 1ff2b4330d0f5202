// Pixel-format codes shared with the media driver, and their plane layouts.
#pragma once

#include <cstdint>

#define MIVO_CODEC_EXPORT __attribute__((visibility("default")))

// The numbering is shared with the media driver; only the codes this
// library names are listed.
typedef uint32_t CodecPixFmt;
enum : CodecPixFmt {
  kCodecPixFmtNone = 0,
  kCodecPixFmtI420 = 1,    // 8-bit 4:2:0, three planes, Cb first
  kCodecPixFmtNV12 = 2,    // 8-bit 4:2:0, luma + interleaved CbCr
  kCodecPixFmtNV21 = 3,    // 8-bit 4:2:0, luma + interleaved CrCb
  kCodecPixFmtYV12 = 4,    // 8-bit 4:2:0, three planes, Cr first
  kCodecPixFmtI420P16 = 5, // 16-bit samples, three planes (two variants)
  kCodecPixFmtI420P16Alt = 6,
  kCodecPixFmtP016 = 9, // 16-bit samples, luma + interleaved chroma (two variants)
  kCodecPixFmtP016Alt = 10,
};

// Plane geometry of a pixel format. Sizes, widths and pitches are bytes,
// heights rows; arithmetic is unsigned 32-bit. An alignment must be a non-zero
// power of two: otherwise the results depending on it are 0.
class MIVO_CODEC_EXPORT IPixFmtLayout {
public:
  virtual ~IPixFmtLayout() = default;
  virtual uint32_t PlaneNum() const = 0;
  virtual uint32_t FrameSize(uint32_t width, uint32_t height, uint32_t stride_align,
                             uint32_t height_align) const = 0;
  virtual uint32_t PlaneStride(uint32_t plane, uint32_t width, uint32_t align) const = 0;
  virtual uint32_t PlaneSize(uint32_t plane, uint32_t stride, uint32_t height,
                             uint32_t align) const = 0;
  virtual uint32_t PlaneWidth(uint32_t plane, uint32_t width) const = 0;
  virtual uint32_t PlaneHeight(uint32_t plane, uint32_t height, uint32_t align) const = 0;

  // The layout of a code; throws std::invalid_argument for a code without one.
  static const IPixFmtLayout &Layout(CodecPixFmt format);
};
