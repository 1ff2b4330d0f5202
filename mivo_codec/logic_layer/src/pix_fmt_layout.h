// The four 4:2:0 plane-layout strategies; the template argument is the
// number of bytes per sample.
#pragma once

#include "codec_pix_fmt.h"

// The 4:2:0 geometry both arrangements share: a luma plane and chroma planes
// of half the rows. Chroma gives the number of chroma planes and the bytes of
// a chroma row, before alignment (Width) and as the pitch's base (PitchBase).
template <typename Chroma> class Yuv420Layout : public IPixFmtLayout {
public:
  uint32_t PlaneNum() const override { return 1 + Chroma::kPlanes; }
  uint32_t FrameSize(uint32_t width, uint32_t height, uint32_t stride_align,
                     uint32_t height_align) const override;
  uint32_t PlaneStride(uint32_t plane, uint32_t width, uint32_t align) const override;
  uint32_t PlaneSize(uint32_t plane, uint32_t stride, uint32_t height,
                     uint32_t align) const override;
  uint32_t PlaneWidth(uint32_t plane, uint32_t width) const override;
  uint32_t PlaneHeight(uint32_t plane, uint32_t height, uint32_t align) const override;
};

// Two chroma planes; their pitch rounds half the width down.
template <uint32_t BytesPerSample> struct PlanarChroma {
  static constexpr uint32_t kBytesPerSample = BytesPerSample;
  static constexpr uint32_t kPlanes = 2;
  static uint32_t Width(uint32_t w) { return BytesPerSample == 1 ? (w + 1) >> 1 : (w + 1) & ~1u; }
  static uint32_t PitchBase(uint32_t w) { return BytesPerSample == 1 ? (w >> 1) : (w & ~1u); }
};

// One interleaved chroma plane; its pitch rounds half the width up.
template <uint32_t BytesPerSample> struct SemiPlanarChroma {
  static constexpr uint32_t kBytesPerSample = BytesPerSample;
  static constexpr uint32_t kPlanes = 1;
  static uint32_t Width(uint32_t w) {
    return BytesPerSample == 1 ? ((w + 1) & ~1u) : 4 * ((w + 1) >> 1);
  }
  static uint32_t PitchBase(uint32_t w) { return Width(w); }
};

template <uint32_t BytesPerSample>
class Planar420Strategy final : public Yuv420Layout<PlanarChroma<BytesPerSample>> {};

template <uint32_t BytesPerSample>
class SemiPlanar420Strategy final : public Yuv420Layout<SemiPlanarChroma<BytesPerSample>> {};

extern template class Yuv420Layout<PlanarChroma<1u>>;
extern template class Yuv420Layout<PlanarChroma<2u>>;
extern template class Yuv420Layout<SemiPlanarChroma<1u>>;
extern template class Yuv420Layout<SemiPlanarChroma<2u>>;
