// The four 4:2:0 plane-layout strategies; the template argument is the
// number of bytes per sample.
#pragma once

#include "codec_pix_fmt.h"

template <uint32_t BytesPerSample>
class Planar420Strategy final : public IPixFmtLayout {
public:
  uint32_t PlaneNum() const override { return 3; }
  uint32_t FrameSize(uint32_t width, uint32_t height, uint32_t stride_align,
                     uint32_t height_align) const override;
  uint32_t PlaneStride(uint32_t plane, uint32_t width, uint32_t align) const override;
  uint32_t PlaneSize(uint32_t plane, uint32_t stride, uint32_t height, uint32_t align) const override;
  uint32_t PlaneWidth(uint32_t plane, uint32_t width) const override;
  uint32_t PlaneHeight(uint32_t plane, uint32_t height, uint32_t align) const override;
};

template <uint32_t BytesPerSample>
class SemiPlanar420Strategy final : public IPixFmtLayout {
public:
  uint32_t PlaneNum() const override { return 2; }
  uint32_t FrameSize(uint32_t width, uint32_t height, uint32_t stride_align,
                     uint32_t height_align) const override;
  uint32_t PlaneStride(uint32_t plane, uint32_t width, uint32_t align) const override;
  uint32_t PlaneSize(uint32_t plane, uint32_t stride, uint32_t height, uint32_t align) const override;
  uint32_t PlaneWidth(uint32_t plane, uint32_t width) const override;
  uint32_t PlaneHeight(uint32_t plane, uint32_t height, uint32_t align) const override;
};

extern template class Planar420Strategy<1u>;
extern template class Planar420Strategy<2u>;
extern template class SemiPlanar420Strategy<1u>;
extern template class SemiPlanar420Strategy<2u>;
