// Tide6Encoder: the creation sequence, from the source format to a live
// firmware instance with its sequence parameters, frame buffers and source
// slots.
#pragma once

#include <cstring>

#include "address_word.h"
#include "debug_dump.h"
#include "logger/logger.h"
#include "tide6_enc/register_bits.h"
#include "tide6_enc/tide6_encoder.h"
#include "tide6_enc/tide6_words.h"

namespace tide6 {

constexpr MemAttribute kPoolTiming = 60;
constexpr uint32_t kTimingBufferSize = 24;
constexpr uint32_t kSlotSideBufferSize = 16384;

} // namespace tide6

template <typename Traits> int32_t Tide6Encoder<Traits>::CreateEncoder(CodecPixFmt format) {
  return tide6::Guarded("CreateEncoder", [&] { return CreateTide6Encoder(format); });
}

// Runs the creation steps in order and undoes them on failure. Before a slot is open there are
// just buffers to drop; after that, ReleaseInstance also closes the slot and destroys the firmware
// instance if there is one.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::CreateTide6Encoder(CodecPixFmt const &format) {
  using namespace tide6;
  // A second creation would open another slot and orphan the first.
  if (m_instance_id.load() != -1 || m_instance_index != -1) {
    LOGIC_LOG(kLogFatal, "instance id already created\n");
    return kCodecStatusInvalidState;
  }
  uint32_t result = CheckSrcFormatSupport(format);
  if (result != kCodecStatusSuccess) {
    DestoryBufferManager();
    return result;
  }
  if (!m_device->OpenInstanceId(m_instance_index)) {
    LOGIC_LOG(kLogError, "get instance index failed\n");
    // Puts the index back to its closed value, so the guard above does not refuse a later attempt.
    m_instance_index = -1;
    DestoryBufferManager();
    return kCodecStatusSetupFailed;
  }
  result = CreateEncoderInstanceCmd();
  if (result != kCodecStatusSuccess) {
    LOGIC_LOG(kLogError, "create instance failed\n");
    ReleaseInstance();
    return result;
  }
  const uint32_t size = SetWord(kPicSizeWord);
  FormatConfigureSourceParam(format, size & 0xFFFF, size >> 16);
  FormatConfigureKldicParam(format);
  // This must follow CreateEncoderInstanceCmd, which sets m_cmd_codec_type.
  m_device->IncreaseInstanceLoad(size & 0xFFFF, size >> 16, SetWord(kFrameRateWord),
                                 m_cmd_codec_type);
  result = InitEncoderSequenceCmd(format);
  if (result != kCodecStatusSuccess) {
    LOGIC_LOG(kLogError, "init param failed\n");
    ReleaseInstance();
    return result;
  }
  m_src_buffer_info.src_format = static_cast<uint32_t>(format);
  // Set last: from here on EncodingParamChange compares new parameters with the block sent during
  // creation.
  m_encoder_created.store(1);
  return kCodecStatusSuccess;
}

// Sends the first SET_PARAM, registers the frame buffers the core asks for in its result, and then
// allocates the source slots. The order matters, as both the buffer counts and the slot count come
// from that result.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::InitEncoderSequenceCmd(CodecPixFmt const &format) {
  using namespace tide6;
  SeqResultRegs result;
  std::memset(&result, 0, sizeof(result));
  // The result buffer is given its memory on first use; its descriptor goes into the message
  // below.
  if (!m_result_buffer ||
      (!m_result_buffer->HasCodecBuffer() && !m_result_buffer->BufferResourceInit())) {
    LOGIC_LOG(kLogError, "cmd result buffer alloc failed \n");
    return kCodecStatusFailed;
  }

  uint32_t sent = kCodecStatusFailed;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint32_t rotation_word = SetWord(kRotationWord);
    // Bit 0 enables the transform, bits 1 and 2 count quarter turns and bits 3 and 4 hold the
    // mirror. A word of 29 gives rotation 180 and mirror 3, which NoTransform treats as no change.
    if (m_chip_device && m_chip_device->GetDeviceMode() == ChipDevice::kDeviceModeNodeIndex &&
        (rotation_word & 1) != 0) {
      m_rotation = GetBits(rotation_word, 1, 2) * 90;
      m_mirror = GetBits(rotation_word, 3, 2);
    }
    // Needs the rotation and mirror decoded just above, and must come before the send so that the
    // core gets the adjusted window.
    SetEncCropInfo();
    bool wide = SourceIs16Bit();
    if constexpr (Traits::kKldic10BitIsWide)
      wide = wide || (PicWord(Traits::kPicPlaneWord) >> 4 & 1) != 0;
    if (wide)
      PutBits(SetWord(kSeqWord), 14, 5, 10);

    CmdBufferMessage msg = EmptyCmdMessage();
    msg.result_fd = m_result_buffer->GetBufferFd();
    // The core reads the pre-crop size where the picture size is sent.
    const bool swap = Traits::kPreProcessingCrop && (SetWord(kCropEnableWord) & 1) != 0;
    if (swap)
      std::swap(SetWord(kPicSizeWord), SetWord(kCropSizeWord));
    sent = GenerateSendCmd(Traits::kSetParamCmd, m_set_param.words, sizeof(m_set_param.words) / 4,
                           msg);
    // The words are swapped in place here, so they must be swapped back: RegisterFrameBufferCmd
    // reads both sizes later, and the reference block must keep the normal order.
    if (swap)
      std::swap(SetWord(kPicSizeWord), SetWord(kCropSizeWord));
    // Recorded before the reply is known, which does no harm because a refusal ends the creation.
    m_sent_set_param = m_set_param;
    if (m_debug_dump_enable)
      WriteDebugDump(&m_set_param, sizeof(m_set_param), "%s/setparam_%d_%ld.bin",
                     m_debug_dump_folder.c_str(), m_instance_id.load(),
                     static_cast<long>(m_frame_count));
  }
  if (sent != kCodecStatusSuccess)
    return sent;

  if (!m_result_buffer->fence_wait(Traits::kFenceTimeoutMs, true)) {
    LOGIC_LOG(kLogError, "fence_wait failed\n");
    return kCodecStatusFailed;
  }
  if (!AnalysisResultBuffer(result)) {
    LOGIC_LOG(kLogError, "result_buffer AnalysisResultBuffer failed\n");
    return kCodecStatusFailed;
  }
  if ((result.words[Traits::kResultStatusWord] & Traits::kResultStatusMask) == 0) {
    LOGIC_LOG(kLogError, "%s fail reason:0x%x\n", Traits::kSetParamName,
              result.words[Traits::kResultReasonWord]);
    return kCodecStatusFailed;
  }
  const uint32_t registered = RegisterFrameBufferCmd(result);
  if (registered != kCodecStatusSuccess) {
    LOGIC_LOG(kLogError, "RegisterFrameBufferCmd failed\n");
    return registered;
  }
  const uint32_t min_sources = result.words[Traits::kResultMinSourceWord];
  const uint32_t gop = SetWord(kGopSizeWord) & 31;
  // Too few sources are reported but do not stop creation; the slot count below adds the GOP size
  // in any case.
  if (min_sources < gop)
    LOGIC_LOG(kLogWarning, "CMD_ENC_GET_RESULT_MIN_SRC_BUF_NUM :%d < CUSTOM_GOP_SIZE :%d\n",
              min_sources, gop);
  // OperateReorderFrame uses this as its queue depth, and the flush uses it to count the draining
  // pictures.
  m_custom_gop_size = gop;

  // A rotated HEVC picture is read at the coded size; the geometry is that
  // of the format being created.
  if ((SetWord(kRotationWord) & 1) != 0 && IsHevc()) {
    // A 1920x1080 picture is set up as 1920x1088. The mask keeps 17 bits because 65535 rounds up
    // to 65536. This must come before the slots are made, since they use the resulting frame_size.
    const uint32_t size = SetWord(kPicSizeWord);
    FormatConfigureSourceParam(format, AlignUp(size & 0xFFFF, 32) & 0x1FFFF,
                               AlignUp(size >> 16, 32) & 0x1FFFF);
  }

  // With a minimum of 4 sources and a GOP size of 4, this gives 8 slots plus the core's extra
  // ones, leaving room for frames held in the reorder queue.
  const uint32_t slots = min_sources + Traits::kExtraSourceSlots + m_custom_gop_size;
  const uint32_t map_size = IsAvc() ? 0x40000 : 0x10000;
  for (uint32_t slot = 0; slot < slots; ++slot) {
    const struct {
      uint32_t size;
      CodecMemTypes type;
      MemAttribute attribute;
    } parts[] = {{m_src_buffer_info.frame_size, kCodecMemExport, kPoolSource},
                 {kSlotSideBufferSize, kCodecMemAlloc, kPoolPrefixSei},
                 {kSlotSideBufferSize, kCodecMemAlloc, kPoolVui},
                 {kSlotSideBufferSize, kCodecMemAlloc, kPoolHrd},
                 {map_size, kCodecMemAlloc, kPoolCustomMap},
                 {kTimingBufferSize, kCodecMemExport, kPoolTiming}};
    for (const auto &part : parts) {
      BufferPtr buffer = CreateNewBufferResource(part.size, part.type, part.attribute, -1);
      // The address is dropped after the call, which serves here just to make creation fail early
      // if a buffer's address cannot be put in a register.
      uint32_t address = 0;
      // Every slot buffer but the timing record is named in a register.
      if (!buffer ||
          (part.attribute != kPoolTiming && !DeviceAddressWord(*buffer, "src buffer", &address))) {
        LOGIC_LOG(kLogError, "src buffer or sei buffer or roi buffer vui hrd alloc failed\n");
        return kCodecStatusFailed;
      }
      // The timing record starts out as zeros, so a reader does not find old memory contents
      // before the first write.
      if (part.attribute == kPoolTiming) {
        uint8_t zeros[kTimingBufferSize] = {};
        if (!CopyResourceFromVirt(buffer, 0, zeros, kTimingBufferSize)) {
          LOGIC_LOG(kLogError, "src buffer or sei buffer or roi buffer vui hrd alloc failed\n");
          return kCodecStatusFailed;
        }
      }
    }
    if (IsHevc()) {
      BufferPtr suffix =
          CreateNewBufferResource(kSlotSideBufferSize, kCodecMemAlloc, kPoolSuffixSei, -1);
      uint32_t address = 0;
      if (!suffix || !DeviceAddressWord(*suffix, "sei suffix buffer", &address)) {
        LOGIC_LOG(kLogError, "sei suffix buffer alloc failed\n");
        return kCodecStatusFailed;
      }
    }
  }
  // Kept once everything has succeeded, so a failed creation does not replace the stored result.
  m_seq_result = result;
  return kCodecStatusSuccess;
}
