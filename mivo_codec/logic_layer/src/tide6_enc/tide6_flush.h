// Tide6Encoder: the end-of-stream flush. The current frame, the queued
// frames and enough empty pictures to drain the core are encoded one by one
// into a temporary bitstream buffer, and each result is appended to the
// caller's output as [header, bitstream], the chain ended by a blank header.
#pragma once

#include <cstring>
#include <iterator>

#include "address_word.h"
#include "logger/logger.h"
#include "tide6_enc/tide6_encode.h"
#include "tide6_enc/tide6_encoder.h"

// Reuses one cached scratch buffer to drain the encoder when the stream ends, replacing it when it
// is too small. EncodeLastPictureOperate points params at that buffer, so each picture goes
// through EncodingOperate as usual, and waits on its fence before reading the result. The header
// is then patched with its final address and copied, along with the coded bytes, behind the
// segments already in the caller's buffer. The queue is emptied through TakeQueueHead, which must
// not be called on an empty list, and empty pictures follow. The first failure ends the flush with
// its status.
template <typename Traits>
typename Tide6Encoder<Traits>::BufferPtr Tide6Encoder<Traits>::FlushBuffer(uint32_t size) {
  if (m_flush_buffer && m_flush_buffer->GetBufferSize() >= size)
    return m_flush_buffer;
  // The member gives up the old buffer before a new one is made, and stays empty if initialisation
  // fails, so the next flush tries again.
  m_flush_buffer.reset();
  auto buffer =
      std::make_shared<BufferResource>(m_device, kCodecMemExport, kPoolBitstream, nullptr, size);
  if (!buffer->BufferResourceInit())
    return nullptr;
  m_flush_buffer = buffer;
  return m_flush_buffer;
}

template <typename Traits>
uint32_t Tide6Encoder<Traits>::EncodeLastPictureOperate(EncodeParams &params) {
  using namespace tide6;
  BufferPtr out = params.output_buffer;
  const size_t queued =
      static_cast<size_t>(std::distance(m_reorder_list.begin(), m_reorder_list.end()));
  const uint32_t size_word = params.set_param.words[kPicSizeWord];
  // Width is in the low half of the word and height in the high half; two bytes per pixel are
  // rounded up to 16. For 1366x769 that is 2100908, rounded to 2100912. The product is 64-bit
  // because two 16-bit sides can exceed 32 bits.
  const uint64_t bytes = (uint64_t(size_word & 0xFFFF) * (size_word >> 16) * 2 + 15) & ~15ull;
  BufferPtr temp = bytes <= UINT32_MAX ? FlushBuffer(static_cast<uint32_t>(bytes)) : nullptr;
  if (!temp) {
    LOGIC_LOG(kLogError, "temp_output_buffer alloc failed \n");
    return kCodecStatusFailed;
  }
  // EncodingOperate attaches the fence of params.output_buffer, so the wait below works on the
  // scratch buffer; out still holds the caller's buffer.
  params.output_buffer = temp;
  // The picture already in params counts as one of the total. With 3 queued and a GOP size of 4
  // the loop runs 7 times: the current picture, 3 queued ones and 3 empty ones.
  const size_t total = queued + m_custom_gop_size;
  uint64_t offset = 0;
  for (size_t picture = 0; picture < total; ++picture) {
    const uint32_t temp_size = temp->GetBufferSize();
    if (temp_size <= kSegmentHeaderSize) {
      LOGIC_LOG(kLogError, "output buffer import failed fd:%d size:%u \n", temp->GetBufferFd(),
                temp_size);
      return kCodecStatusFailed;
    }
    // These two words are set again for each picture because TakeQueueHead replaces the whole
    // enc_pic block. The address skips the header space and the size shrinks by the same amount.
    if (!DeviceAddressWord(*temp, "temp_output_buffer", &params.enc_pic.words[0]))
      return kCodecStatusFailed;
    params.enc_pic.words[0] += kSegmentHeaderSize;
    params.enc_pic.words[1] = temp_size - kSegmentHeaderSize;
    const uint32_t sent = EncodingOperate(params);
    if (sent != kCodecStatusSuccess) {
      LOGIC_LOG(kLogError, "EncodingOperate failed\n");
      return sent;
    }
    if (!temp->fence_wait(Traits::kFenceTimeoutMs, true)) {
      LOGIC_LOG(kLogError, "fence_wait failed\n");
      return kCodecStatusFailed;
    }
    uint8_t header[kSegmentHeaderSize];
    if (!CopyResourceFromDma(temp, header, kSegmentHeaderSize)) {
      LOGIC_LOG(kLogError, "CopyResourceFromDma failed\n");
      return kCodecStatusFailed;
    }
    uint32_t coded_size = 0;
    std::memcpy(&coded_size, header, sizeof(coded_size));
    // The segment and the blank header after it must both fit.
    const uint64_t end = offset + uint64_t(coded_size) + 2 * kSegmentHeaderSize;
    // The second test rejects a coded size larger than the space the core was given, which would
    // make the copy below read past the scratch buffer.
    if (end > out->GetBufferSize() || coded_size > temp_size - kSegmentHeaderSize) {
      LOGIC_LOG(kLogWarning, "output buffer is full\n");
      return kCodecStatusFailed;
    }
    // The header must name where the segment will finally lie, not its place in the scratch
    // buffer, so it is patched before the copy.
    const uint64_t segment_address = out->GetBufferResourcePhyAddr() + offset;
    std::memcpy(header + kSegmentAddressOffset, &segment_address, sizeof(segment_address));
    if (!CopyResourceFromVirt(temp, 0, header, kSegmentHeaderSize)) {
      LOGIC_LOG(kLogWarning, "CopyResourceFromVirt failed\n");
      return kCodecStatusFailed;
    }
    if (!CopyResourceFromGddr(temp, 0, out, static_cast<uint32_t>(offset),
                              coded_size + kSegmentHeaderSize)) {
      LOGIC_LOG(kLogWarning, "CopyResourceFromGddr failed\n");
      return kCodecStatusFailed;
    }
    offset += coded_size + kSegmentHeaderSize;
    // The blank header goes just past the new segment and the next segment overwrites it, so the
    // chain is already ended if a later picture fails.
    uint8_t blank[kSegmentHeaderSize] = {};
    if (!CopyResourceFromVirt(out, static_cast<uint32_t>(offset), blank, kSegmentHeaderSize)) {
      LOGIC_LOG(kLogWarning, "CopyResourceFromVirt failed\n");
      return kCodecStatusFailed;
    }
    if (picture + 1 == total)
      break;
    if (!m_reorder_list.empty()) {
      TakeQueueHead(params);
    } else {
      // An empty picture drains the core; it keeps the previous words.
      params.input_buffer.reset();
      // EncodingOperate adds no fence for a null buffer, so an empty picture carries the output
      // fence alone.
      params.src_buffer.reset();
      params.enc_pic.words[Traits::kPicSourceIndexWord] = kNoSourceIndex;
    }
  }
  return kCodecStatusSuccess;
}
