// Tide6Encoder: the encode call. It imports the caller's output and input
// for the call's duration, feeds the source picture, passes the frame
// through the reorder queue and sends it; end of stream flushes the queue.
#pragma once

#include <cstring>

#include "address_word.h"
#include "logger/logger.h"
#include "tide6_enc/register_bits.h"
#include "tide6_enc/tide6_encoder.h"
#include "tide6_enc/tide6_encoder_object.h"
#include "tide6_enc/tide6_feed.h"
#include "tide6_enc/tide6_words.h"

namespace tide6 {

// Every bitstream buffer starts with this header; the bitstream follows.
constexpr uint32_t kSegmentHeaderSize = 48;
constexpr uint32_t kSegmentAddressOffset = 24;
// OperateReorderFrame: the frame waits in the queue.
constexpr uint32_t kFrameHeld = 32;
constexpr uint32_t kNoSourceIndex = 0xFFFFFFFFu;

// Picture option bits of the ENC_PIC option word.
constexpr uint32_t kOptionPicture = 0x3;
// An end-of-stream call without input sets 0x18, or 0x18 | 0x4 = 0x1C for HEVC.
constexpr uint32_t kOptionNoPicture = 0x18;
constexpr uint32_t kOptionNoPictureHevc = 0x4;

} // namespace tide6

template <typename Traits> int32_t Tide6Encoder<Traits>::Encode(EncodeInfoEx const &info) {
  return tide6::Guarded("Encode", [&] { return EncodeFrame(info); });
}

// The order matters: each image is copied into the frame before its one-shot words are cleared in
// the template, so this frame carries them and the next does not. Holding m_mutex keeps a
// parameter store from landing between copy and clear and being lost.
template <typename Traits>
void Tide6Encoder<Traits>::ConfigureEncodingParameters(EncPicRegs &pic, SetParamRegs &set_param) {
  std::lock_guard<std::mutex> lock(m_mutex);
  set_param = m_set_param;
  // Only the template loses word 1; the frame's set_param copy keeps it for the sending step.
  m_set_param.words[1] = 0;
  pic = m_enc_pic_param;
  // One-shot words apply to one frame only.
  PicWord(Traits::kPicMapWord) = 0;
  PicWord(Traits::kPicMapAddressWord) = 0;
  tide6::PutBits(PicWord(Traits::kPicOptionWord), 6, 2, 0);
  for (unsigned k = 0; k < 6; ++k)
    PicWord(Traits::kPicControlWord + k) = 0;
  // The loop above also zeroed this field, so the codec's standing value is put back: 3 for HEVC,
  // 2 for AV1, and 0 is left for AVC.
  const uint32_t intra_nxn = IsHevc() ? 3 : IsAv1() ? 2 : 0;
  if (intra_nxn != 0)
    tide6::PutBits(PicWord(Traits::kPicControlWord), 28, 2, intra_nxn);
}

// The wrapper is not added to a buffer pool; it lives as long as the call, or params, holds a
// reference.
template <typename Traits>
typename Tide6Encoder<Traits>::BufferPtr
Tide6Encoder<Traits>::ImportCallerBuffer(_VPUResource *resource, MemAttribute attribute) {
  auto buffer =
      std::make_shared<BufferResource>(m_device, kCodecMemWrapResource, attribute, resource, 0);
  return buffer->BufferResourceInit() ? buffer : nullptr;
}

template <typename Traits> uint32_t Tide6Encoder<Traits>::EncodeFrame(EncodeInfoEx const &info) {
  using namespace tide6;
  // Tested before ConfigureEncodingParameters, so a refused call does not use up the one-shot
  // words meant for the next frame.
  if (m_encoder_created.load() == 0 || info.src_format != m_src_buffer_info.src_format ||
      !info.output_resource) {
    LOGIC_LOG(kLogWarning,
              "instance is not created or m_src_buffer_info.src_format:%d != src_format\n",
              m_src_buffer_info.src_format);
    return kCodecStatusInvalidState;
  }
  EncodeParams params{};
  ConfigureEncodingParameters(params.enc_pic, params.set_param);
  // An alias into params, not a copy: after the reorder queue has swapped another frame into
  // params, pic addresses that frame's words.
  uint32_t *pic = params.enc_pic.words;

  _VPUResource *out_resource = info.output_resource;
  BufferPtr output = ImportCallerBuffer(out_resource, kPoolBitstream);
  if (!output) {
    LOGIC_LOG(kLogError, "output buffer import failed fd:%d size:%u \n", out_resource->dma_fd,
              out_resource->size);
    return kCodecStatusFailed;
  }
  uint8_t blank[kSegmentHeaderSize] = {};
  // The size test also protects the later subtraction of the header size from wrapping. Blanking
  // the header first means a call whose frame is held returns with a zeroed header rather than old
  // contents.
  if (output->GetBufferSize() < kSegmentHeaderSize ||
      !CopyResourceFromVirt(output, 0, blank, kSegmentHeaderSize)) {
    LOGIC_LOG(kLogError, "output buffer fd:%d size:%u va_coded_buffer_segment_copy:%d\n",
              output->GetBufferFd(), output->GetBufferSize(), kSegmentHeaderSize);
    return kCodecStatusFailed;
  }

  // End of stream encodes its input like any other call in both device
  // modes; only the sending differs.
  if (!info.input_resource) {
    // The bits go into this frame's copy of the option word, so they do not carry over to the next
    // frame.
    pic[Traits::kPicOptionWord] |= kOptionNoPicture | (IsHevc() ? kOptionNoPictureHevc : 0);
  } else {
    _VPUResource *in_resource = info.input_resource;
    BufferPtr input = ImportCallerBuffer(in_resource, kPoolSource);
    if (!input) {
      LOGIC_LOG(kLogError, "input buffer import failed fd:%d size:%u \n", in_resource->dma_fd,
                in_resource->size);
      return kCodecStatusFailed;
    }
    unsigned index = 0;
    // This request advances the encoder to its next source slot, so it must be made once per input
    // picture. It comes back empty while the slot's picture is still in use.
    BufferPtr src = GetValidBuffer(index, kPoolSource);
    pic[Traits::kPicOptionWord] |= kOptionPicture;
    pic[Traits::kPicSourceIndexWord] = index;
    // The input may still be written by its producer, so its fence is waited for before
    // EncodeFeedBuffer touches the picture.
    if (!src || !input->fence_wait(Traits::kFenceTimeoutMs, true)) {
      LOGIC_LOG(kLogError, "input_buffer fence_wait failed or src_buffer is nullptr\n");
      return kCodecStatusFailed;
    }
    if (!EncodeFeedBuffer(input, src, params)) {
      LOGIC_LOG(kLogError, "EncodeFeedBuffer failed\n");
      return kCodecStatusFailed;
    }
    params.frame_poc = info.frame_poc;
    params.src_buffer = src;
    // The preset is the low byte of the word, read from the frame's own copy so that a concurrent
    // parameter change cannot affect it.
    if (IsReorderingPreset(params.set_param.words[kGopPresetWord] & 0xFF)) {
      if (!src->fence_create(false)) {
        LOGIC_LOG(kLogError, "fence_wait or fence_create failed  src_buffer fd:%d",
                  src->GetBufferFd());
        return kCodecStatusFailed;
      }
      // input_buffer can be empty after feeding, so only the source slot is fenced
      // unconditionally. Both fences exist before the frame can enter the queue.
      if (params.input_buffer && !params.input_buffer->fence_create(false)) {
        LOGIC_LOG(kLogError, "fence_wait or fence_create failed  input_buffer fd:%d",
                  params.input_buffer->GetBufferFd());
        return kCodecStatusFailed;
      }
      if (OperateReorderFrame(params, info.end_of_stream) == kFrameHeld) {
        LOGIC_LOG(kLogDebug, "reorder frames frame_poc:%d", info.frame_poc);
        return kCodecStatusSuccess;
      }
    }
  }

  // Set only after the queue step: the frame now in params may have come from an earlier call, but
  // its bitstream goes to the output of this one.
  params.output_buffer = output;
  if (!DeviceAddressWord(*output, "output buffer", &pic[0]))
    return kCodecStatusFailed;
  // The bitstream starts behind the header, and the capacity is rounded down to a multiple of 16.
  // A 1000-byte output leaves 952 bytes, programmed as 944.
  pic[0] += kSegmentHeaderSize;
  pic[1] = (output->GetBufferSize() - kSegmentHeaderSize) & ~15u;

  // With a custom GOP of at least 2, frames may still be queued at end of stream, so the flush
  // sends this frame together with them. Smaller sizes take the normal path even at end of stream.
  if (m_custom_gop_size >= 2 && info.end_of_stream)
    return EncodeLastPictureOperate(params);
  const uint32_t result = EncodingOperate(params);
  if (result != kCodecStatusSuccess) {
    LOGIC_LOG(kLogError, "EncodingOperate failed\n");
    return result;
  }
  return kCodecStatusSuccess;
}
