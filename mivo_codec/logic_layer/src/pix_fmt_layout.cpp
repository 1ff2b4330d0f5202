#include "pix_fmt_layout.h"

#include <stdexcept>
#include <unordered_map>

namespace {

bool ValidAlign(uint32_t align) { return align != 0 && (align & (align - 1)) == 0; }

uint32_t RoundUp(uint32_t value, uint32_t align) { return (value + align - 1) & (0u - align); }

uint32_t AlignedHeight(uint32_t height, uint32_t align) {
  return ValidAlign(align) ? RoundUp(height, align) : 0;
}

uint32_t ChromaRows(uint32_t aligned_height) { return (aligned_height + 1) >> 1; }

// Bytes of the meaningful data of a chroma row, before alignment.
template <uint32_t B> uint32_t PlanarChromaPitchBase(uint32_t w) {
  // The planar chroma pitch rounds half the width down.
  return B == 1 ? (w >> 1) : (w & ~1u);
}
template <uint32_t B> uint32_t SemiPlanarChromaBytes(uint32_t w) {
  return B == 1 ? ((w + 1) & ~1u) : 4 * ((w + 1) >> 1);
}

}  // namespace

template <uint32_t B> uint32_t Planar420Strategy<B>::PlaneWidth(uint32_t plane, uint32_t w) const {
  if (plane == 0)
    return B * w;
  if (plane == 1 || plane == 2)
    return B == 1 ? (w + 1) >> 1 : (w + 1) & ~1u;
  return 0;
}

template <uint32_t B>
uint32_t Planar420Strategy<B>::PlaneStride(uint32_t plane, uint32_t w, uint32_t a) const {
  if (!ValidAlign(a))
    return 0;
  if (plane == 0)
    return RoundUp(B * w, a);
  if (plane == 1 || plane == 2)
    return RoundUp(PlanarChromaPitchBase<B>(w), a);
  return 0;
}

template <uint32_t B>
uint32_t Planar420Strategy<B>::PlaneHeight(uint32_t plane, uint32_t h, uint32_t a) const {
  uint32_t ah = AlignedHeight(h, a);
  if (plane == 0)
    return ah;
  if (plane == 1 || plane == 2)
    return ChromaRows(ah);
  return 0;
}

template <uint32_t B>
uint32_t Planar420Strategy<B>::PlaneSize(uint32_t plane, uint32_t stride, uint32_t h, uint32_t a) const {
  if (plane > 2)
    return 0;
  return stride * PlaneHeight(plane, h, a);
}

template <uint32_t B>
uint32_t Planar420Strategy<B>::FrameSize(uint32_t w, uint32_t h, uint32_t a, uint32_t b) const {
  if (!ValidAlign(a) || !ValidAlign(b))
    return 0;
  uint32_t rows = RoundUp(h, b);
  return PlaneStride(0, w, a) * rows + 2 * (ChromaRows(rows) * PlaneStride(1, w, a));
}

template <uint32_t B> uint32_t SemiPlanar420Strategy<B>::PlaneWidth(uint32_t plane, uint32_t w) const {
  if (plane == 0)
    return B * w;
  if (plane == 1)
    return SemiPlanarChromaBytes<B>(w);
  return 0;
}

template <uint32_t B>
uint32_t SemiPlanar420Strategy<B>::PlaneStride(uint32_t plane, uint32_t w, uint32_t a) const {
  if (!ValidAlign(a))
    return 0;
  if (plane == 0)
    return RoundUp(B * w, a);
  if (plane == 1)
    return RoundUp(SemiPlanarChromaBytes<B>(w), a);
  return 0;
}

template <uint32_t B>
uint32_t SemiPlanar420Strategy<B>::PlaneHeight(uint32_t plane, uint32_t h, uint32_t a) const {
  uint32_t ah = AlignedHeight(h, a);
  if (plane == 0)
    return ah;
  if (plane == 1)
    return ChromaRows(ah);
  return 0;
}

template <uint32_t B>
uint32_t SemiPlanar420Strategy<B>::PlaneSize(uint32_t plane, uint32_t stride, uint32_t h,
                                             uint32_t a) const {
  if (plane > 1)
    return 0;
  return stride * PlaneHeight(plane, h, a);
}

template <uint32_t B>
uint32_t SemiPlanar420Strategy<B>::FrameSize(uint32_t w, uint32_t h, uint32_t a, uint32_t b) const {
  if (!ValidAlign(a) || !ValidAlign(b))
    return 0;
  uint32_t rows = RoundUp(h, b);
  return PlaneStride(0, w, a) * rows + ChromaRows(rows) * PlaneStride(1, w, a);
}

template class Planar420Strategy<1u>;
template class Planar420Strategy<2u>;
template class SemiPlanar420Strategy<1u>;
template class SemiPlanar420Strategy<2u>;

namespace {

// Built on first use, so that callers' own static initialisers may ask too.
const std::unordered_map<uint32_t, const IPixFmtLayout &> &Layouts() {
  static const Planar420Strategy<1u> kPlanar8;
  static const Planar420Strategy<2u> kPlanar16;
  static const SemiPlanar420Strategy<1u> kSemiPlanar8;
  static const SemiPlanar420Strategy<2u> kSemiPlanar16;
  static const std::unordered_map<uint32_t, const IPixFmtLayout &> layouts = {
      {kCodecPixFmtNV12, kSemiPlanar8},     {kCodecPixFmtNV21, kSemiPlanar8},
      {kCodecPixFmtI420, kPlanar8},         {kCodecPixFmtP016, kSemiPlanar16},
      {kCodecPixFmtP016Alt, kSemiPlanar16}, {kCodecPixFmtI420P16Alt, kPlanar16},
      {kCodecPixFmtI420P16, kPlanar16},
  };
  return layouts;
}

}  // namespace

const IPixFmtLayout &IPixFmtLayout::Layout(CodecPixFmt format) {
  const auto &layouts = Layouts();
  auto found = layouts.find(format);
  if (found == layouts.end())
    throw std::invalid_argument("invalid pixel format to get pixel calc strategy");
  return found->second;
}
