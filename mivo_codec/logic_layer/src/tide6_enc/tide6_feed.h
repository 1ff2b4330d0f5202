// Tide6Encoder: placing a caller's source picture where the core reads it.
// An aligned, large enough picture is read in place; otherwise it is copied
// into the frame's pooled source buffer by one transfer, one transfer per
// plane, or row by row when its pitches differ from the pooled layout.
#pragma once

#include <algorithm>
#include <vector>

#include "address_word.h"
#include "logger/logger.h"
#include "tide6_enc/register_bits.h"
#include "tide6_enc/tide6_encoder.h"
#include "tide6_enc/tide6_words.h"

namespace tide6 {

// The buffer domain the encoders treat like a buffer with a physical
// address (never read in place, always transferred device to device).
constexpr uint32_t kDomainTransferOnly = 4;

// Row geometry of a source format for a w x h picture.
struct FeedGeometry {
  uint32_t luma_row_bytes;
  uint32_t chroma_rows;
  uint32_t chroma_stride;
  uint32_t chroma_row_bytes;
};

inline FeedGeometry FeedGeometryOf(uint32_t f, uint32_t w, uint32_t h, uint32_t luma_stride) {
  const auto in = [f](uint32_t first, uint32_t last) { return f >= first && f <= last; };
  if (in(1, 4))
    return {w, h / 2, luma_stride / 2, w / 2};
  if (in(5, 20))
    return {2 * w, h / 2, luma_stride / 2, w};
  if (in(21, 24))
    return {w, h / 2, luma_stride, w / 2};
  if (in(25, 28))
    return {2 * w, 0, 0, 0};
  if (f == 29 || f == 30 || f == 33 || f == 34 || f == 37 || f == 38 || f == 41 || f == 42)
    return {2 * w, h / 2, luma_stride, w};
  if (in(45, 58) || in(61, 96))
    return {4 * w, 0, 0, 0};
  if (in(97, 102))
    return {3 * w, 0, 0, 0};
  if (in(103, 132) || in(145, 150))
    return {2 * w, 0, 0, 0};
  return {w, 0, 0, 0};
}

// The GOP presets whose pictures are coded out of display order.
constexpr bool IsReorderingPreset(uint32_t preset) {
  return preset == 4 || preset == 5 || preset == 8 || preset == 13 || preset == 15;
}

// RGB formats whose 32-bit words the core takes byte-reversed.
constexpr bool IsByteReversedSource(uint32_t f) { return f >= 85 && f <= 96; }

// Frame-buffer compressed sources, which TIDE627 reads where they lie.
constexpr bool IsCompressedInPlaceSource(uint32_t f) {
  return (f >= 154 && f <= 246) || (f >= 304 && f <= 327);
}

// Interleaved 4:2:2 formats: one chroma row per luma row.
constexpr bool IsInterleaved422(uint32_t f) {
  return f == 22 || f == 23 || f == 33 || f == 34 || f == 37 || f == 38;
}

// Planar formats whose chroma planes hold two chroma rows per row of the
// pooled layout.
constexpr bool IsPairedChromaRows(uint32_t f) {
  return f == 21 || f == 24 || f == 29 || f == 30 || f == 41 || f == 42;
}

// src_layout of the source format word: 0 or 3 separate chroma planes, 1 a
// single plane, 2 one interleaved chroma plane.
enum SourceLayoutKind : uint32_t { kLayoutPlanar = 0, kLayoutSingle = 1, kLayoutInterleaved = 2 };

inline uint32_t SourceLayoutOf(uint32_t format_word) {
  const uint32_t layout = format_word & 3;
  return layout == 3 ? kLayoutPlanar : layout;
}

} // namespace tide6

template <typename Traits>
bool Tide6Encoder<Traits>::EncodeFeedBuffer(BufferPtr &input, BufferPtr src, EncodeParams &params) {
  using namespace tide6;
  const uint32_t size_word = params.set_param.words[kPicSizeWord];
  const uint32_t width = size_word & 0xFFFF;
  const uint32_t height = size_word >> 16;
  const uint32_t format = m_src_buffer_info.src_format;
  const uint32_t layout = SourceLayoutOf(PicWord(Traits::kPicSourceFormatWord));

  // The chroma pitch the core reads with is that of the stride word; the
  // row table halves it for the semi-planar formats too.
  const uint32_t chroma_stride = PicWord(Traits::kPicLumaBaseWord + 3) & 0xFFFF;
  Tide6SourceInfo &info = m_src_buffer_info;
  info.y_pitch = info.luma_stride;
  info.cb_pitch = layout == kLayoutSingle ? 0 : chroma_stride;
  info.cr_pitch = layout == kLayoutPlanar ? chroma_stride : 0;
  info.y_offset = 0;
  info.cb_offset = layout == kLayoutSingle ? 0 : info.luma_size;
  info.cr_offset = layout == kLayoutPlanar ? info.luma_size + info.chroma_size : 0;
  params.input_buffer = nullptr;

  if (!input || !src) {
    LOGIC_LOG(kLogError, "input_buffer obtain failed \n");
    return false;
  }
  const uint32_t preset = params.set_param.words[kGopPresetWord] & 0xFF;
  const uint32_t input_size = input->GetBufferSize();
  const bool aligned = info.pitch_align != 0 && info.height_align != 0 &&
                       input->GetBufferPitch(0) % info.pitch_align == 0 &&
                       input->GetBufferHeight() % info.height_align == 0;
  // The core reads a picture in place at the pooled layout's strides, so
  // the caller's pitches must be those too.
  const bool same_pitches = input->GetBufferPitch(0) == info.y_pitch &&
                            input->GetBufferPitch(1) == info.cb_pitch &&
                            input->GetBufferPitch(2) == info.cr_pitch;
  bool in_place =
      aligned && same_pitches && !IsReorderingPreset(preset) && input_size >= src->GetBufferSize();
  // Compressed sources are read where they lie, when the whole frame is
  // there.
  if (Traits::kKldicInPlace && IsCompressedInPlaceSource(format))
    in_place = input_size >= info.frame_size;
  // Byte-reversed sources are reversed in the pooled copy, never in the
  // caller's buffer.
  if (IsByteReversedSource(format))
    in_place = false;

  bool copied = false;
  if (in_place && input->GetBufferDomain() == kDomainTransferOnly) {
    if (!m_device->DmaTransferData(input, src, kVpuDmaDeviceToDevice))
      return false;
    copied = true;
  } else if (in_place) {
    return FeedInPlace(input, params);
  }
  if (!copied) {
    const bool same_placement =
        input->GetBufferHeight() == info.height && input->GetBufferOffset(0) == info.y_offset &&
        input->GetBufferOffset(1) == info.cb_offset && input->GetBufferOffset(2) == info.cr_offset;
    if (same_pitches && same_placement)
      copied = FeedWholeBuffer(input, src);
    else if (same_pitches)
      copied = FeedPlanes(input, src);
    else
      copied = FeedRows(input, src, width, height);
    if (!copied)
      return false;
  }
  if (IsByteReversedSource(format) && !ReverseSourceWords(src))
    return false;
  return FeedAddressWords(src, params);
}

template <typename Traits>
bool Tide6Encoder<Traits>::FeedInPlace(BufferPtr &input, EncodeParams &params) {
  using namespace tide6;
  uint32_t base = 0;
  if (!DeviceAddressWord(*input, "input buffer", &base))
    return false;
  params.input_buffer = input;
  uint32_t *words = params.enc_pic.words;
  const unsigned luma = Traits::kPicLumaBaseWord;
  words[luma] += base;
  if (Traits::kKldicInPlace && (PicWord(Traits::kPicConversionWord) >> 31) != 0) {
    words[luma + 1] = PicWord(luma + 1) + base;
    words[luma + 2] = PicWord(luma + 2) + base;
    return true;
  }
  const uint32_t format_word = PicWord(Traits::kPicSourceFormatWord);
  const uint32_t layout = SourceLayoutOf(format_word);
  if (layout == kLayoutInterleaved) {
    words[luma + 1] = base + input->GetBufferOffset(1);
  } else if (layout == kLayoutPlanar) {
    uint32_t cb = base + input->GetBufferOffset(1);
    uint32_t cr = base + input->GetBufferOffset(2);
    if ((format_word >> 2 & 1) != 0)
      std::swap(cb, cr);
    words[luma + 1] = cb;
    words[luma + 2] = cr;
  }
  return true;
}

template <typename Traits>
bool Tide6Encoder<Traits>::FeedWholeBuffer(BufferPtr &input, BufferPtr &src) {
  const bool device_side = input->GetBufferResourcePhyAddr() != 0 ||
                           input->GetBufferDomain() == tide6::kDomainTransferOnly;
  if (device_side)
    return m_device->DmaTransferData(input, src, kVpuDmaDeviceToDevice);
  if (input->GetBufferResourceVirAddr() != 0)
    return m_device->DmaTransferData(input, src, kVpuDmaHostToDevice);
  LOGIC_LOG(kLogError, "feed buffer invalid param");
  return false;
}

template <typename Traits> bool Tide6Encoder<Traits>::FeedPlanes(BufferPtr &input, BufferPtr &src) {
  using namespace tide6;
  const Tide6SourceInfo &info = m_src_buffer_info;
  const bool device_side =
      input->GetBufferResourcePhyAddr() != 0 || input->GetBufferDomain() == kDomainTransferOnly;
  const uint64_t host = input->GetBufferResourceVirAddr();
  if (!device_side && host == 0) {
    LOGIC_LOG(kLogError, "feed buffer invalid param");
    return false;
  }
  const uint32_t input_size = input->GetBufferSize();
  const uint32_t src_size = src->GetBufferSize();
  const bool src_smaller = src_size < input_size;
  const uint32_t input_height = input->GetBufferHeight();
  const uint32_t format = m_src_buffer_info.src_format;
  const bool chroma_422 = IsInterleaved422(format) || IsPairedChromaRows(format);

  struct Plane {
    int input_plane;
    uint32_t destination;
    uint32_t expected_pitch;
  };
  std::vector<Plane> planes = {{0, 0, info.y_pitch}};
  const uint32_t format_word = PicWord(Traits::kPicSourceFormatWord);
  const uint32_t layout = SourceLayoutOf(format_word);
  const uint32_t cb_at = PicWord(Traits::kPicLumaBaseWord + 1);
  const uint32_t cr_at = PicWord(Traits::kPicLumaBaseWord + 2);
  if (layout == kLayoutInterleaved) {
    planes.push_back({1, cb_at, info.cb_pitch});
  } else if (layout == kLayoutPlanar) {
    const bool cr_first = (format_word >> 2 & 1) != 0;
    planes.push_back({1, cr_first ? cr_at : cb_at, info.cb_pitch});
    planes.push_back({2, cr_first ? cb_at : cr_at, info.cr_pitch});
  }

  for (const Plane &plane : planes) {
    const uint32_t offset = plane.input_plane == 0 ? 0 : input->GetBufferOffset(plane.input_plane);
    uint64_t size = 0;
    if (plane.input_plane == 0) {
      size = src_smaller ? uint64_t(info.y_pitch) * info.height
                         : uint64_t(input->GetBufferPitch(0)) * input_height;
    } else {
      // Planar chroma on the device path keeps the input's geometry only
      // when the input is the smaller buffer.
      const bool input_geometry =
          layout == kLayoutPlanar && device_side ? input_size < src_size : !src_smaller;
      size = input_geometry ? uint64_t(input->GetBufferPitch(plane.input_plane)) * input_height
                            : uint64_t(plane.expected_pitch) * info.height;
      // 4:2:0 chroma has half the rows; 4:2:2 chroma a row per luma row.
      if (!chroma_422)
        size /= 2;
    }
    // Never past the end of either buffer.
    if (offset >= input_size || plane.destination >= src_size)
      continue;
    size = std::min<uint64_t>({size, input_size - offset, src_size - plane.destination});
    if (size == 0)
      continue;
    vpu_dma_info_t dma{};
    dma.size = static_cast<uint32_t>(size);
    if (device_side) {
      dma.direction = kVpuDmaDeviceToDevice;
      dma.src.phys_addr = input->GetBufferResourcePhyAddr() + offset;
      dma.src.dev_addr = input->GetBufferResourceDevAddr() + offset;
    } else {
      dma.direction = kVpuDmaHostToDevice;
      dma.src.virt_addr = host + offset;
    }
    dma.src.domain = input->GetBufferDomain();
    dma.dst.phys_addr = src->GetBufferResourcePhyAddr() + plane.destination;
    dma.dst.dev_addr = src->GetBufferResourceDevAddr() + plane.destination;
    dma.dst.domain = src->GetBufferDomain();
    if (!m_device->DmaTransferData(dma))
      return false;
  }
  return true;
}

template <typename Traits>
bool Tide6Encoder<Traits>::FeedRows(BufferPtr &input, BufferPtr &src, uint32_t width,
                                    uint32_t height) {
  using namespace tide6;
  const uint32_t format = m_src_buffer_info.src_format;
  const uint32_t stride = m_src_buffer_info.luma_stride;
  const FeedGeometry g = FeedGeometryOf(format, width, height, stride);
  const uint32_t ratio = g.chroma_rows ? height / g.chroma_rows : 0;
  const uint32_t layout = SourceLayoutOf(PicWord(Traits::kPicSourceFormatWord));
  const uint32_t cb_at = PicWord(Traits::kPicLumaBaseWord + 1);
  const uint32_t cr_at = PicWord(Traits::kPicLumaBaseWord + 2);
  const uint32_t pitch0 = input->GetBufferPitch(0);
  const uint32_t pitch1 = input->GetBufferPitch(1);
  const uint32_t pitch2 = input->GetBufferPitch(2);
  const uint32_t plane1 = input->GetBufferOffset(1);
  const uint32_t plane2 = input->GetBufferOffset(2);
  const auto copy = [&](uint64_t from, uint64_t to, uint32_t size) {
    if (from > UINT32_MAX || to > UINT32_MAX ||
        !CopyResourceFromGddr(input, static_cast<uint32_t>(from), src, static_cast<uint32_t>(to),
                              size)) {
      LOGIC_LOG(kLogError, "feed CopyResourceFromGddr invalid param");
      return false;
    }
    return true;
  };
  const bool interleaved_422 = layout == kLayoutInterleaved && IsInterleaved422(format);
  for (uint32_t r = 0; r < height; ++r) {
    if (!copy(uint64_t(pitch0) * r, uint64_t(stride) * r, g.luma_row_bytes))
      return false;
    if (interleaved_422) {
      // 4:2:2 chroma has a row for every luma row.
      if (!copy(plane1 + uint64_t(pitch1) * r, cb_at + uint64_t(r) * stride, g.luma_row_bytes))
        return false;
      continue;
    }
    if (ratio != 2 || r % 2 != 0)
      continue;
    const uint32_t k = r / 2;
    if (layout == kLayoutInterleaved) {
      if (!copy(plane1 + uint64_t(pitch1) * k, cb_at + uint64_t(r) * stride / 2, g.luma_row_bytes))
        return false;
    } else if (IsPairedChromaRows(format)) {
      // 4:2:2 chroma rows r and r + 1, each at the input's own pitch.
      const uint64_t to = uint64_t(r) * g.chroma_stride / 2;
      const uint64_t next = g.chroma_stride / 2;
      if (!copy(plane1 + uint64_t(pitch1) * r, cb_at + to, g.chroma_row_bytes) ||
          !copy(plane1 + uint64_t(pitch1) * (r + 1), cb_at + to + next, g.chroma_row_bytes) ||
          !copy(plane2 + uint64_t(pitch2) * r, cr_at + to, g.chroma_row_bytes) ||
          !copy(plane2 + uint64_t(pitch2) * (r + 1), cr_at + to + next, g.chroma_row_bytes))
        return false;
    } else {
      const uint64_t to = uint64_t(r) * g.chroma_stride / 2;
      if (!copy(plane1 + uint64_t(pitch1) * k, cb_at + to, g.chroma_row_bytes) ||
          !copy(plane2 + uint64_t(pitch2) * k, cr_at + to, g.chroma_row_bytes))
        return false;
    }
  }
  return true;
}

template <typename Traits>
bool Tide6Encoder<Traits>::FeedAddressWords(BufferPtr &src, EncodeParams &params) {
  uint32_t base = 0;
  if (!src) {
    LOGIC_LOG(kLogError, "input_buffer obtain failed \n");
    return false;
  }
  if (!DeviceAddressWord(*src, "src buffer", &base))
    return false;
  const uint32_t size = src->GetBufferSize();
  uint32_t *words = params.enc_pic.words;
  const unsigned luma = Traits::kPicLumaBaseWord;
  words[luma] += base;
  // The chroma words are offsets from the buffer's start; one at or past
  // its end names no plane.
  for (unsigned word = luma + 1; word <= luma + 2; ++word)
    words[word] = words[word] < size ? words[word] + base : 0xFFFFFFFFu;
  return true;
}

template <typename Traits> bool Tide6Encoder<Traits>::ReverseSourceWords(BufferPtr &src) {
  const uint32_t size = src->GetBufferSize() / 4 * 4;
  const auto reverse = [](uint8_t *bytes, uint32_t count) {
    for (uint32_t at = 0; at + 4 <= count; at += 4) {
      std::swap(bytes[at], bytes[at + 3]);
      std::swap(bytes[at + 1], bytes[at + 2]);
    }
  };
  const uint64_t mapping = src->GetBufferResourceVirAddr();
  if (mapping != 0 && src->GetBufferDomain() == kVpuDomainVisible) {
    reverse(reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(mapping)), size);
    return true;
  }
  std::vector<uint8_t> host(size);
  if (size == 0 || !CopyResourceFromDma(src, host.data(), size)) {
    LOGIC_LOG(kLogError, "feed buffer invalid param");
    return false;
  }
  reverse(host.data(), size);
  if (!CopyResourceFromVirt(src, 0, host.data(), size)) {
    LOGIC_LOG(kLogError, "feed buffer invalid param");
    return false;
  }
  return true;
}
