// Tide6Encoder: the reconstructed frames and motion-vector buffers the core
// asks for after SET_PARAM, their registration with SET_FB, and the crop
// window the coded size and the rotation call for.
#pragma once

#include <cstring>

#include "address_word.h"
#include "logger/logger.h"
#include "tide6_enc/default_cdf.h"
#include "tide6_enc/register_bits.h"
#include "tide6_enc/tide6_encoder.h"
#include "tide6_enc/tide6_words.h"

namespace tide6 {

// Frame f takes words 5 + 6f to 10 + 6f, apart from 9 + 6f, which belongs to motion-vector buffer
// f. Sixteen of each therefore end at word 100, below the CDF address in word 102.
constexpr unsigned kMaxFrameBuffers = 16; // the SET_FB block's room
constexpr uint32_t kDefaultCdfBufferSize = 49152;
constexpr uint32_t kAv1MvBufferSize = 12288;
// The result of a default-CDF table that could not be copied in.
constexpr uint32_t kCdfCopyFailed = 3;

constexpr MemAttribute kPoolFrame = 16;
constexpr MemAttribute kPoolLumaTable = 17;
constexpr MemAttribute kPoolChromaTable = 18;
constexpr MemAttribute kPoolMotionVectors = 21;
constexpr MemAttribute kPoolDefaultCdf = 22;
constexpr MemAttribute kPoolQuarterLuma = 23;

// Bytes of a reconstructed row of x samples, k bytes per four samples.
constexpr uint32_t RowBytes(uint32_t x, uint32_t k) {
  // For x = 1000 and k = 5, the width becomes 1008, (5040 + 31) / 4 gives 1267, rounding down to 8
  // gives 1264, and the row ends up at 1280 bytes.
  return AlignUp(AlignDown((AlignUp(x, 16) * k + 31) / 4, 8), 32);
}

struct Size {
  uint32_t width, height;
};

// Rotation 0 with mirror 0, or rotation 180 with mirror 3, leave the
// picture as it is.
inline bool NoTransform(uint32_t rotation, uint32_t mirror) {
  // Mirror 3 flips both axes, which undoes a half turn.
  return (rotation == 0 && mirror == 0) || (rotation == 180 && mirror == 3);
}

// The size the core codes a w x h picture at.
inline Size ProgrammedSize(bool avc, uint32_t rotation, uint32_t mirror, uint32_t w, uint32_t h) {
  // A quarter turn swaps the sides before they are aligned. A 1920x1080 picture becomes 1920x1088
  // for AVC, stays 1920x1080 for the other codecs when untransformed, and becomes 1088x1920 for
  // them at 90 degrees.
  const bool turned = rotation == 90 || rotation == 270;
  if (avc)
    return turned ? Size{AlignUp(h, 16), AlignUp(w, 16)} : Size{AlignUp(w, 16), AlignUp(h, 16)};
  if (NoTransform(rotation, mirror))
    return {AlignUp(w, 8), AlignUp(h, 8)};
  return turned ? Size{AlignUp(h, 32), AlignUp(w, 32)} : Size{AlignUp(w, 32), AlignUp(h, 32)};
}

} // namespace tide6

template <typename Traits> bool Tide6Encoder<Traits>::SourceIs16Bit() const {
  return (m_enc_pic_param.words[Traits::kPicSourceFormatWord] >> 4 & 1) != 0;
}

// Gives the size left after pre-processing: the crop size if the core supports that crop and its
// enable bit is set, otherwise the picture size.
template <typename Traits>
void Tide6Encoder<Traits>::WorkingSize(uint32_t &width, uint32_t &height) const {
  using namespace tide6;
  uint32_t size = m_set_param.words[kPicSizeWord];
  if (Traits::kPreProcessingCrop && (m_set_param.words[kCropEnableWord] & 1) != 0)
    size = m_set_param.words[kCropSizeWord];
  width = size & 0xFFFF;
  height = size >> 16;
}

// Adds the alignment padding to the conformance window and then turns the window with the picture.
// It edits the words in place, so a second call would add the padding again. Rotation and mirror
// must be decoded before it runs.
template <typename Traits> void Tide6Encoder<Traits>::SetEncCropInfo() {
  using namespace tide6;
  // Creation sends 0 in these two bits, while EncodingParamChange puts 1 there for a later change.
  SetWord(0) &= ~3u;
  uint32_t w = 0, h = 0;
  WorkingSize(w, h);
  const uint32_t align = IsAvc() ? 16 : 32;
  // Without a transform these codecs are coded at 8-sample alignment, and the caller's window is
  // kept as it is.
  if (!IsAvc() && NoTransform(m_rotation, m_mirror))
    return;
  const uint32_t t = SetWord(kConfWinTopBottomWord) & 0xFFFF;
  // Padding is added at the bottom and the right of the unrotated picture. An AVC height of 1080
  // is coded as 1088, so the bottom offset grows by 8.
  const uint32_t b = (SetWord(kConfWinTopBottomWord) >> 16) + AlignUp(h, align) - h;
  const uint32_t l = SetWord(kConfWinLeftRightWord) & 0xFFFF;
  const uint32_t r = (SetWord(kConfWinLeftRightWord) >> 16) + AlignUp(w, align) - w;
  // (top, bottom, left, right) for each rotation (rows) and mirror.
  struct Window {
    uint32_t top, bottom, left, right;
  };
  // At 90 degrees without mirror, a bottom padding of 8 is looked up as {r, l, t, b} and lands in
  // right.
  const Window windows[4][4] = {
      {{t, b, l, r}, {b, t, l, r}, {t, b, r, l}, {b, t, r, l}},
      {{r, l, t, b}, {l, r, t, b}, {r, l, b, t}, {l, r, b, t}},
      {{b, t, r, l}, {t, b, r, l}, {b, t, l, r}, {t, b, l, r}},
      {{l, r, b, t}, {r, l, b, t}, {l, r, t, b}, {r, l, t, b}},
  };
  const Window &win = windows[(m_rotation / 90) & 3][m_mirror & 3];
  SetWord(kConfWinTopBottomWord) = (win.bottom & 0xFFFF) << 16 | (win.top & 0xFFFF);
  SetWord(kConfWinLeftRightWord) = (win.right & 0xFFFF) << 16 | (win.left & 0xFFFF);
}

// Builds the SET_FB block from the buffer counts in the SET_PARAM result, has SetFbDpbBufferAddr
// fill in the addresses, and sends it. On failure the buffers made so far are not released here;
// creation does that through ReleaseInstance.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::RegisterFrameBufferCmd(SeqResultRegs &result) {
  using namespace tide6;
  SetFbRegs block;
  std::memset(&block, 0, sizeof(block));
  const uint32_t frames = result.words[Traits::kResultFramesWord];
  const uint32_t mvs = result.words[Traits::kResultMvWord];
  // The block names at most 16 of each; more would be written past it.
  if (frames > kMaxFrameBuffers || mvs > kMaxFrameBuffers) {
    LOGIC_LOG(kLogError, "frame buffer count:%u or mv buffer count:%u above %u\n", frames, mvs,
              kMaxFrameBuffers);
    return kCodecStatusFailed;
  }
  if (IsAv1()) {
    BufferPtr cdf =
        CreateNewBufferResource(kDefaultCdfBufferSize, kCodecMemAlloc, kPoolDefaultCdf, -1);
    if (!cdf) {
      LOGIC_LOG(kLogError, "def_cdf_buffer alloc failed \n");
      return kCodecStatusFailed;
    }
    cdf->SetBufferStatus(true);
    // Cores whose traits do not ask for the table still get the buffer's address, but nothing is
    // copied into it here.
    if (Traits::kFillsDefaultCdf &&
        !CopyResourceFromVirt(cdf, 0, const_cast<uint16_t *>(kDefaultCdf), sizeof(kDefaultCdf))) {
      LOGIC_LOG(kLogError, "def_cdf_buffer CopyResourceFromVirt size:%d",
                static_cast<int>(sizeof(kDefaultCdf)));
      return kCdfCopyFailed;
    }
    if (!DeviceAddressWord(*cdf, "def_cdf_buffer", &block.words[102]))
      return kCodecStatusFailed;
  }

  uint32_t w = 0, h = 0;
  WorkingSize(w, h);
  const Size programmed = ProgrammedSize(IsAvc(), m_rotation, m_mirror, w, h);
  block.words[0] = 0x00100018;
  // SetFbDpbBufferAddr reads the programmed size back from this word, so it must be set before
  // that call.
  block.words[2] = programmed.width << 16 | programmed.height;
  uint32_t x = 0, y = 0;
  // Both values are derived from width alone. An untransformed width of 1920 gives x = 1984 and y
  // = 976; a programmed width of 1088 after a turn gives x = 1152 and y = 560.
  if (NoTransform(m_rotation, m_mirror)) {
    x = AlignDown(w + 126, 64);
    y = AlignDown((w + 62) / 2, 16);
  } else {
    x = AlignDown(programmed.width + 94, 32);
    y = AlignDown((programmed.width + 62) / 2, 16);
  }
  block.words[4] = (x & 0xFFFF) << 16 | (y & 0xFFFF);
  // The counts are stored less one, so 5 frames and 5 motion-vector buffers give 0x00040004.
  block.words[3] =
      ((mvs - 1) & 0x3FF) | ((frames - 1) & 31) << 16 | (((frames - 1) >> 8) & 31) << 24;

  const uint32_t built = SetFbDpbBufferAddr(block, frames, mvs);
  if (built != kCodecStatusSuccess)
    return built;
  CmdBufferMessage msg = EmptyCmdMessage();
  const uint32_t sent =
      GenerateSendCmd(Traits::kSetFbCmd, block.words, sizeof(block.words) / 4, msg);
  // The reply is read from the block that was sent: zero in the low two status bits means refusal,
  // and the following word holds the reason.
  if (block.words[Traits::kSetFbStatusWord] & 3)
    return sent;
  LOGIC_LOG(kLogError, "SET_FB failed reason:0x%x\n", block.words[Traits::kSetFbStatusWord + 1]);
  return kCodecStatusFailed;
}

// Works out the size of each buffer kind, allocates them and writes their addresses into the
// block. The products are plain 32-bit arithmetic, and the first failed allocation or address ends
// the work.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::SetFbDpbBufferAddr(SetFbRegs &block, unsigned frame_count,
                                                  unsigned mv_count) {
  using namespace tide6;
  const uint32_t pw = block.words[2] >> 16;
  const uint32_t ph = block.words[2] & 0xFFFF;
  const bool wide = SourceIs16Bit();
  // Bytes per four samples: five for a wide source, four otherwise.
  const uint32_t k = wide ? 5 : 4;
  // The reconstructed frame follows the picture size, the rest the
  // programmed size (they differ under TIDE677's pre-processing crop).
  const uint32_t picture = m_set_param.words[kPicSizeWord];
  const Size frame = ProgrammedSize(IsAvc(), m_rotation, m_mirror, picture & 0xFFFF, picture >> 16);
  uint32_t ls = 0;
  uint32_t chroma = 0;
  // For a programmed size of 1920x1088 this is 1024 * 1088 / 32 = 34816 bytes, and the luma table
  // below is 2048 * 1088 / 32 = 69632.
  uint32_t chroma_table = AlignUp(pw / 2, 256) * AlignUp(ph, 64) / 32;
  if (!Traits::kFrameExtraWords) {
    ls = RowBytes(frame.width, k);
    chroma = RowBytes(frame.width / 2, k) * frame.height;
  } else {
    ls = wide ? AlignDown((AlignUp(frame.width, 16) * 5 + 127) / 4, 32) : AlignUp(frame.width, 32);
    const uint32_t chroma_format = SetWord(kSeqWord) >> 19 & 3;
    const uint32_t rows = AlignUp(frame.height, 16);
    // With ls = 1920, k = 4 and 1088 rows, formats 0 and 1 give 1044480 bytes, half the luma size.
    // Format 2 gives as much as luma and format 3 twice as much.
    if (chroma_format <= 1)
      chroma = AlignUp(ls / 2 * k, 128) * rows / 4;
    else if (chroma_format == 2)
      chroma = AlignUp(ls / 2 * k, 128) * rows / 2;
    else
      chroma = wide ? AlignUp(ls * 5, 128) * rows / 2 : ls * 4 * rows / 2;
    // The table grows with the chroma samples: twice the base size for format 2 and four times for
    // format 3.
    chroma_table *= chroma_format == 2 ? 2 : chroma_format == 3 ? 4 : 1;
  }
  const uint32_t luma = ls * frame.height;
  const uint32_t luma_table = AlignUp(pw, 256) * AlignUp(ph, 64) / 32;
  const uint32_t quarter = AlignUp(pw / 4, 16) * AlignUp(ph / 4, 32);
  // At 1920x1088, AVC needs 4 * 68 * 16 = 4352 bytes and HEVC 30 * 17 * 128 = 65280; AV1 uses a
  // fixed size.
  const uint32_t mv_size = IsAvc()    ? CeilDiv(pw, 512) * CeilDiv(ph, 16) * 16
                           : IsHevc() ? CeilDiv(pw, 64) * CeilDiv(ph, 64) * 128
                                      : kAv1MvBufferSize;
  block.words[1] = ls;

  for (unsigned m = 0; m < mv_count; ++m) {
    BufferPtr mv = CreateNewBufferResource(mv_size, kCodecMemAlloc, kPoolMotionVectors, -1);
    if (!mv) {
      LOGIC_LOG(kLogError, "mov_col_buffer alloc failed \n");
      return kCodecStatusFailed;
    }
    mv->SetBufferStatus(true);
    if (!DeviceAddressWord(*mv, "mov_col_buffer", &block.words[9 + 6 * m]))
      return kCodecStatusFailed;
  }
  for (unsigned f = 0; f < frame_count; ++f) {
    // Luma and chroma share one allocation, so this list has four parts although the block names
    // five addresses per frame.
    const struct {
      uint32_t size;
      MemAttribute attribute;
      unsigned word;
    } parts[] = {{luma + chroma, kPoolFrame, 5 + 6 * f},
                 {luma_table, kPoolLumaTable, 7 + 6 * f},
                 {chroma_table, kPoolChromaTable, 8 + 6 * f},
                 {quarter, kPoolQuarterLuma, 10 + 6 * f}};
    for (const auto &part : parts) {
      BufferPtr buffer = CreateNewBufferResource(part.size, kCodecMemAlloc, part.attribute, -1);
      if (!buffer)
        return kCodecStatusFailed;
      buffer->SetBufferStatus(true);
      if (!DeviceAddressWord(*buffer, "frame buffer", &block.words[part.word]))
        return kCodecStatusFailed;
    }
    const uint32_t luma_address = block.words[5 + 6 * f];
    // Chroma starts right behind luma in the same buffer, so its address is derived and must wait
    // until word 5 + 6f is filled.
    block.words[6 + 6 * f] = luma_address + luma;
    // These cores also take the address of the second half of the chroma data and of its table.
    if (Traits::kFrameExtraWords) {
      block.words[105 + 2 * f] = luma_address + luma + chroma / 2;
      block.words[106 + 2 * f] = block.words[8 + 6 * f] + chroma_table / 2;
    }
  }
  return kCodecStatusSuccess;
}
