// Tide6Encoder: the reorder queue and the sending of one frame: its
// parameter changes (a synchronous exchange through the result buffer),
// then its ENC_PIC command with the fences of its buffers.
#pragma once

#include <iterator>

#include "debug_dump.h"
#include "logger/logger.h"
#include "tide6_enc/tide6_encoder.h"
#include "tide6_enc/tide6_words.h"

namespace tide6 {

// Fence kinds of a frame's buffers.
constexpr uint32_t kFenceKindPicture = 1;
constexpr uint32_t kFenceKindBitstream = 2;

// The change-enable bits of a SET_PARAM block against the last block the
// core accepted: each bit names a group of registers to take over.
template <typename Block>
uint32_t SetParamChangeBits(const Block &now, const Block &sent, CodecType codec) {
  // Both blocks must use the same word layout, since they are compared index by index.
  const auto differs = [&](unsigned word) { return now.words[word] != sent.words[word]; };
  const auto any = [&](unsigned first, unsigned last) {
    for (unsigned word = first; word <= last; ++word)
      if (differs(word))
        return true;
    return false;
  };
  const bool av1 = codec == kCodecTypeAv1;
  // A change of the bitrate word alone gives 1 << 10 = 0x400. The slice and header groups are left
  // out for AV1, and bit 2 watches a different word for AVC than for the other codecs.
  uint32_t bits = 0;
  const auto set = [&bits](unsigned bit, bool on) { bits |= on ? 1u << bit : 0; };
  set(0, differs(kPpsWord));
  set(1, differs(kGopPresetWord));
  set(2, differs(codec == kCodecTypeAvc ? kIntraCopyWord : kIntraWord));
  set(4, any(97, 100));
  set(5, differs(kRdoWord));
  set(6, differs(kSliceWord) && !av1);
  set(10, differs(kBitrateWord));
  set(11, differs(kRateControlWord));
  set(12, differs(kRcQpRangeWord) || differs(kQpRangeWord));
  set(13, differs(kMaxBitrateWord));
  set(14, differs(kVbvBufferWord));
  set(15, differs(kMaxInterPicBitWord) || differs(kMaxIntraPicBitWord));
  set(20, any(kHeadersWord, kHrdAddressWord) && !av1);
  set(22, differs(kBackgroundWord));
  set(26, differs(kQroundWord));
  set(27, differs(kQuantParam1Word) || differs(kQuantParam2Word));
  return bits;
}

} // namespace tide6

// Stores a copy of the incoming frame in the queue and then either holds it or hands back the
// queue's head. On success params may therefore describe a different frame from the one passed in,
// while its output buffer stays the caller's. When a frame is held, params is left untouched.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::OperateReorderFrame(EncodeParams &params, bool end_of_stream) {
  auto &queue = m_reorder_list;
  const int32_t poc = params.frame_poc;
  // A frame with count 0 starts a new run and goes to the tail. On an empty list last stays at
  // before_begin, where inserting is still valid.
  if (poc == 0 || queue.empty()) {
    auto last = queue.before_begin();
    for (auto it = queue.begin(); it != queue.end(); ++it)
      last = it;
    queue.insert_after(last, params);
  } else {
    // The walk starts at the last frame with count 0: frames after it are
    // kept in ascending order, never moved before it.
    auto start = queue.begin();
    // With counts 0, 4 queued and 2 arriving, the walk starts at 0, steps to 4, finds it larger
    // and inserts after prev, giving 0, 2, 4.
    for (auto it = queue.begin(); it != queue.end(); ++it)
      if (it->frame_poc == 0)
        start = it;
    auto prev = queue.begin();
    auto cur = start;
    while (true) {
      // The comparison is strict, so a frame with an equal count goes behind the one already
      // queued.
      if (cur->frame_poc > poc) {
        // Nothing precedes the head in a singly linked list, and prev equals the head here, so
        // this case needs push_front.
        if (cur == queue.begin())
          queue.push_front(params);
        else
          queue.insert_after(prev, params);
        break;
      }
      if (std::next(cur) == queue.end()) {
        queue.insert_after(cur, params);
        break;
      }
      prev = cur;
      ++cur;
    }
  }

  const size_t count = static_cast<size_t>(std::distance(queue.begin(), queue.end()));
  // Without a GOP size the queue would hold every frame, and its source
  // slot, until end of stream.
  const size_t release_at = m_custom_gop_size > 1 ? m_custom_gop_size : 1;
  // A head with count 0 has nothing to wait for and leaves at once. With a GOP size of 4, a head
  // with another count waits until four frames are queued or the stream ends.
  if (count < release_at && queue.front().frame_poc != 0 && !end_of_stream)
    return tide6::kFrameHeld;

  TakeQueueHead(params);
  return kCodecStatusSuccess;
}

// The list must not be empty. The output buffer is deliberately outside the copied fields, as it
// belongs to the current call and not to the queued frame.
template <typename Traits> void Tide6Encoder<Traits>::TakeQueueHead(EncodeParams &params) {
  EncodeParams &head = m_reorder_list.front();
  params.enc_pic = head.enc_pic;
  params.set_param = head.set_param;
  params.frame_poc = head.frame_poc;
  params.input_buffer = head.input_buffer;
  params.src_buffer = head.src_buffer;
  // head refers into this node, so the node may go only after the last field has been copied.
  m_reorder_list.pop_front();
}

// Settles parameter changes first, because the picture must be coded with them; if that fails, no
// picture is sent. The returned status covers the sending, and completion is seen through the
// output buffer's fence, as the flush does.
template <typename Traits> uint32_t Tide6Encoder<Traits>::EncodingOperate(EncodeParams &params) {
  using namespace tide6;
  const uint32_t changed = EncodingParamChange(params.set_param);
  if (changed != kCodecStatusSuccess) {
    LOGIC_LOG(kLogError, "change param failed\n");
    return changed;
  }
  CmdBufferMessage msg = EmptyCmdMessage();
  // The input and source buffers share this picture index, while the bitstream fence carries -1.
  const int32_t index = static_cast<int32_t>(params.enc_pic.words[Traits::kPicSourceIndexWord]);
  if (params.input_buffer)
    AddFenceEntry(msg, kFenceKindPicture, index, *params.input_buffer);
  if (params.output_buffer)
    AddFenceEntry(msg, kFenceKindBitstream, -1, *params.output_buffer);
  if (params.src_buffer)
    AddFenceEntry(msg, kFenceKindPicture, index, *params.src_buffer);

  ++m_delay_log_frames;
  EncodeTimeCostRecord();
  if (m_delay_log_file)
    AssignDelayLogSlot(msg);

  const uint32_t result = GenerateSendCmd(Traits::kEncPicCmd, params.enc_pic.words,
                                          sizeof(params.enc_pic.words) / 4, msg);
  // The number moves on after the picture dump, so a SET_PARAM dump made earlier for the same
  // frame carries the same number.
  if (m_debug_dump_enable) {
    WriteDebugDump(&params.enc_pic, sizeof(params.enc_pic), "%s/encpic_%d_%ld.bin",
                   m_debug_dump_folder.c_str(), m_instance_id.load(),
                   static_cast<long>(m_frame_count));
    ++m_frame_count;
  }
  return result;
}

// Sends SET_PARAM when some register group has changed, and waits for the core's answer. The
// change mask is cleared on each path after sending, so the caller's block does not carry old bits
// into the next comparison.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::EncodingParamChange(SetParamRegs &set_param) {
  using namespace tide6;
  // The lock is held through the wait and the parsing, because concurrent changes would share one
  // result buffer and one reference block.
  std::lock_guard<std::mutex> lock(m_mutex);
  SeqResultRegs result;
  std::memset(&result, 0, sizeof(result));
  // This is a reference into the caller's block, so setting and clearing the mask changes word 1
  // itself.
  uint32_t &mask = set_param.words[1];
  // Until creation has finished there is no accepted block to compare with, and the mask stands as
  // the caller set it.
  if (m_encoder_created.load() != 0)
    mask |= SetParamChangeBits(set_param, m_sent_set_param, m_codec_type);
  if (mask == 0) {
    // Nothing the core takes over changed.
    m_sent_set_param = set_param;
    return kCodecStatusSuccess;
  }
  const uint32_t *w = set_param.words;
  LOGIC_LOG(kLogInfo,
            "change enable:%u pps:%u intra param:%u rdo param:%u slice:%u quant_param_1:%u "
            "quant_param_2:%u",
            w[1], w[kPpsWord], w[kIntraWord], w[kRdoWord], w[kSliceWord], w[kQuantParam1Word],
            w[kQuantParam2Word]);
  LOGIC_LOG(kLogInfo,
            "vcl_param:%u intra_min_max_qp:%u target_rate:%u rc_param:%u max_bitrate:%u "
            "max_intra_pic_bit:%u max_inter_pic_bit:%u",
            w[kQpRangeWord], w[kBitrateWord], w[kRateControlWord], w[kMaxBitrateWord],
            w[kMaxIntraPicBitWord], w[kMaxInterPicBitWord], w[kBackgroundWord]);
  PutBits(set_param.words[0], 0, 2, 1);

  CmdBufferMessage msg = EmptyCmdMessage();
  msg.result_fd = m_result_buffer ? m_result_buffer->GetBufferFd() : -1;
  // The core reads the pre-crop size where the picture size is sent.
  SetParamRegs sent = set_param;
  // The swap is done on a copy, so set_param keeps its own order and can become the reference
  // below.
  if (Traits::kPreProcessingCrop && (sent.words[kCropEnableWord] & 1) != 0)
    std::swap(sent.words[kPicSizeWord], sent.words[kCropSizeWord]);
  const uint32_t r = GenerateSendCmd(Traits::kSetParamCmd, sent.words, sizeof(sent.words) / 4, msg);
  if (m_debug_dump_enable)
    WriteDebugDump(&sent, sizeof(sent), "%s/setparam_%d_%ld.bin", m_debug_dump_folder.c_str(),
                   m_instance_id.load(), static_cast<long>(m_frame_count));
  // The reference stays at the last accepted block, so the same differences are found again next
  // time.
  if (r != kCodecStatusSuccess) {
    mask = 0;
    return r;
  }
  // The result buffer is filled by the core and must not be parsed before its fence signals.
  if (!m_result_buffer->fence_wait(Traits::kFenceTimeoutMs, true)) {
    LOGIC_LOG(kLogError, "fence_wait failed\n");
    mask = 0;
    return kCodecStatusFailed;
  }
  if (!AnalysisResultBuffer(result)) {
    LOGIC_LOG(kLogError, "result_buffer AnalysisResultBuffer failed\n");
    mask = 0;
    return kCodecStatusFailed;
  }
  if ((result.words[Traits::kResultStatusWord] & Traits::kResultStatusMask) == 0) {
    LOGIC_LOG(kLogError, "%s fail reason:0x%x\n", Traits::kSetParamName,
              result.words[Traits::kResultReasonWord]);
    mask = 0;
    return kCodecStatusFailed;
  }
  // Only a confirmed change becomes the reference: a refused one is sent
  // again with the next frame.
  m_sent_set_param = set_param;
  mask = 0;
  return kCodecStatusSuccess;
}
