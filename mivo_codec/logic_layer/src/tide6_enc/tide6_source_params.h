// Tide6Encoder: the source pixel format, programmed into the source-picture
// words of the picture parameters and into the source geometry.
#pragma once

#include "logger/logger.h"
#include "tide6_enc/register_bits.h"
#include "tide6_enc/tide6_encoder.h"
#include "tide6_enc/tide6_words.h"

// Leaves the decision to the core's Traits, so the accepted formats differ by core. A refusal is
// reported as kCodecStatusFailed, not as the invalid-parameter status that the range checks use.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::CheckSrcFormatSupport(CodecPixFmt const &format) {
  if (Traits::AcceptsSource(static_cast<uint32_t>(format)))
    return kCodecStatusSuccess;
  LOGIC_LOG(kLogError, "unsupport format:%d", format);
  return kCodecStatusFailed;
}

template <typename Traits>
void Tide6Encoder<Traits>::FormatConfigureSourceParam(CodecPixFmt const &format, uint32_t width,
                                                      uint32_t height) {
  // The layout depends only on the arguments, so it is worked out before the lock is taken.
  const auto layout = Traits::SourceLayout(static_cast<uint32_t>(format), width, height);
  const uint32_t row = tide6::AlignUp(width, 32);
  std::lock_guard<std::mutex> lock(m_mutex);
  const unsigned base = Traits::kPicLumaBaseWord;
  // Luma starts at offset 0, and the next two words hold the chroma offsets.
  PicWord(base) = 0;
  PicWord(base + 1) = layout.cb_offset;
  PicWord(base + 2) = layout.cr_offset;
  // Luma stride goes in the upper half and chroma in the lower; 1920 and 960 give 0x078003C0. The
  // mask keeps a large chroma stride out of the luma half.
  PicWord(base + 3) = layout.luma_stride << 16 | (layout.chroma_stride & 0xFFFF);
  uint32_t &word = PicWord(base + 4);
  // Only the format fields are replaced; other settings in this word survive.
  word = (word & ~Traits::kFormatWordFields) | layout.format_word;
  // A word index of 0 means the core has no such word.
  if (Traits::kPicWideSourceWord != 0 && SourceIs16Bit())
    PicWord(Traits::kPicWideSourceWord) = Traits::kWideSourceValue;
  m_src_buffer_info.frame_size = layout.frame_size;
  // Two bytes per sample on the 32-aligned row: width 1366 becomes 1376, and height 768 then gives
  // 2113536 bytes.
  m_src_buffer_info.max_frame_size = 2 * row * height;
  m_src_buffer_info.luma_size = layout.luma_size;
  m_src_buffer_info.chroma_size = layout.chroma_size;
  m_src_buffer_info.luma_stride = layout.luma_stride;
  m_src_buffer_info.width = width;
  m_src_buffer_info.height = height;
  m_src_buffer_info.pitch_align = 32;
  m_src_buffer_info.height_align = 8;
}

template <typename Traits>
uint8_t Tide6Encoder<Traits>::FormatGetRgbOrder(CodecPixFmt const &format) {
  return Traits::RgbOrder(static_cast<uint32_t>(format));
}

template <typename Traits>
void Tide6Encoder<Traits>::FormatConfigureKldicParam(CodecPixFmt const &format) {
  const uint32_t f = static_cast<uint32_t>(format);
  // The size comes from the word SetBasicParam stores, width low and height high, so that call has
  // to come first.
  const uint32_t size = m_set_param.words[tide6::kPicSizeWord];
  const auto kldic = Traits::KldicLayout(f, size & 0xFFFF, size >> 16);
  const uint8_t order = FormatGetRgbOrder(format);
  std::lock_guard<std::mutex> lock(m_mutex);
  Traits::StoreKldicWords(m_enc_pic_param.words, f, kldic, order);
  // A compressed layout replaces the base and offsets written by FormatConfigureSourceParam, so it
  // must be applied after that call.
  if (kldic.compressed) {
    PicWord(Traits::kPicLumaBaseWord) = kldic.luma_base;
    PicWord(Traits::kPicLumaBaseWord + 1) = kldic.cb_offset;
    PicWord(Traits::kPicLumaBaseWord + 2) = kldic.cr_offset;
    m_src_buffer_info.frame_size = kldic.frame_size;
  }
}
