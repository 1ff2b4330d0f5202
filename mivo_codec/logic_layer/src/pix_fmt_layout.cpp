/*
 * Works out widths, strides, heights and byte sizes for the planes of 4:2:0 frames, and finds the
 * calculator for a pixel format. The arithmetic is written once over a Chroma policy and
 * instantiated for planar and semi-planar chroma at one and two bytes per sample. Layout looks the
 * format up in a table of shared objects built on first use, and throws for an unknown one. Sizes
 * are 32-bit and wrap on overflow; a bad alignment or plane number gives 0.
 */
#include "pix_fmt_layout.h"

#include <stdexcept>
#include <unordered_map>

namespace {

// A power of two has a single bit, which align - 1 clears: 16 & 15 is 0, but 24 & 23 is 16.
bool ValidAlign(uint32_t align) { return align != 0 && (align & (align - 1)) == 0; }

// Needs a power of two, since 0u - align then masks off the low bits: 1081 aligned to 16 is 1096 &
// ~15 = 1088.
uint32_t RoundUp(uint32_t value, uint32_t align) { return (value + align - 1) & (0u - align); }

uint32_t AlignedHeight(uint32_t height, uint32_t align) {
  return ValidAlign(align) ? RoundUp(height, align) : 0;
}

uint32_t ChromaRows(uint32_t aligned_height) { return (aligned_height + 1) >> 1; }

template <typename Chroma> bool IsChromaPlane(uint32_t plane) {
  return plane >= 1 && plane <= Chroma::kPlanes;
}

} // namespace

template <typename Chroma>
uint32_t Yuv420Layout<Chroma>::PlaneWidth(uint32_t plane, uint32_t w) const {
  if (plane == 0)
    return Chroma::kBytesPerSample * w;
  return IsChromaPlane<Chroma>(plane) ? Chroma::Width(w) : 0;
}

template <typename Chroma>
uint32_t Yuv420Layout<Chroma>::PlaneStride(uint32_t plane, uint32_t w, uint32_t a) const {
  if (!ValidAlign(a))
    return 0;
  if (plane == 0)
    return RoundUp(Chroma::kBytesPerSample * w, a);
  // Chroma is aligned on its own, not as half the luma stride: 8-bit planar at width 130 and
  // alignment 64 has strides 192 and 128.
  return IsChromaPlane<Chroma>(plane) ? RoundUp(Chroma::PitchBase(w), a) : 0;
}

template <typename Chroma>
uint32_t Yuv420Layout<Chroma>::PlaneHeight(uint32_t plane, uint32_t h, uint32_t a) const {
  // Chroma rows follow the aligned luma height: 1080 aligned to 16 gives 1088 and 544.
  uint32_t ah = AlignedHeight(h, a);
  if (plane == 0)
    return ah;
  return IsChromaPlane<Chroma>(plane) ? ChromaRows(ah) : 0;
}

// Other plane numbers have no rows, and so no bytes.
template <typename Chroma>
uint32_t Yuv420Layout<Chroma>::PlaneSize(uint32_t plane, uint32_t stride, uint32_t h,
                                         uint32_t a) const {
  return stride * PlaneHeight(plane, h, a);
}

template <typename Chroma>
uint32_t Yuv420Layout<Chroma>::FrameSize(uint32_t w, uint32_t h, uint32_t a, uint32_t b) const {
  if (!ValidAlign(a) || !ValidAlign(b))
    return 0;
  uint32_t rows = RoundUp(h, b);
  return PlaneStride(0, w, a) * rows + Chroma::kPlanes * (ChromaRows(rows) * PlaneStride(1, w, a));
}

// The header declares these four extern, so their member code must be instantiated here or users
// fail to link.
template class Yuv420Layout<PlanarChroma<1u>>;
template class Yuv420Layout<PlanarChroma<2u>>;
template class Yuv420Layout<SemiPlanarChroma<1u>>;
template class Yuv420Layout<SemiPlanarChroma<2u>>;

namespace {

// Built on first use, so that callers' own static initialisers may ask too.
const std::unordered_map<uint32_t, const IPixFmtLayout &> &Layouts() {
  static const Planar420Strategy<1u> kPlanar8;
  static const Planar420Strategy<2u> kPlanar16;
  static const SemiPlanar420Strategy<1u> kSemiPlanar8;
  static const SemiPlanar420Strategy<2u> kSemiPlanar16;
  // The map holds references, so the strategies are static too and are constructed before it. NV12
  // and NV21 share one because chroma byte order does not change sizes.
  static const std::unordered_map<uint32_t, const IPixFmtLayout &> layouts = {
      {kCodecPixFmtNV12, kSemiPlanar8},     {kCodecPixFmtNV21, kSemiPlanar8},
      {kCodecPixFmtI420, kPlanar8},         {kCodecPixFmtP016, kSemiPlanar16},
      {kCodecPixFmtP016Alt, kSemiPlanar16}, {kCodecPixFmtI420P16Alt, kPlanar16},
      {kCodecPixFmtI420P16, kPlanar16},
  };
  return layouts;
}

} // namespace

const IPixFmtLayout &IPixFmtLayout::Layout(CodecPixFmt format) {
  const auto &layouts = Layouts();
  auto found = layouts.find(format);
  if (found == layouts.end())
    throw std::invalid_argument("invalid pixel format to get pixel calc strategy");
  return found->second;
}
