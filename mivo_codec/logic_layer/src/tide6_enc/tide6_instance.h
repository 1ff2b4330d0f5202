// Tide6Encoder: the firmware instance, from CREATE_INSTANCE with its work
// buffers to DESTROY_INSTANCE and the release of the instance slot.
#pragma once

#include "address_word.h"
#include "debug_dump.h"
#include "logger/logger.h"
#include "tide6_enc/tide6_encoder.h"
#include "tide6_enc/tide6_words.h"

// Opens and closes the encoder's instance in the firmware. Creation maps the codec, allocates
// three work buffers, puts their addresses and the core's constants into a command block, and
// reads the instance id back from that same block. An id of 0 or more means there is an instance
// to destroy, while m_instance_index separately tracks the device slot. ReleaseInstance uses the
// id to choose between a full destroy and closing just the slot, so it suits a creation that
// stopped at either stage.
template <typename Traits> uint32_t Tide6Encoder<Traits>::CreateEncoderInstanceCmd() {
  using namespace tide6;
  switch (m_codec_type) {
  case kCodecTypeHevc:
    m_cmd_codec_type = CODEC_TYPE_TIDE6_HEVC;
    break;
  case kCodecTypeAvc:
    m_cmd_codec_type = CODEC_TYPE_TIDE6_AVC;
    break;
  case kCodecTypeAv1:
    m_cmd_codec_type = CODEC_TYPE_TIDE6_AV1;
    break;
  default:
    LOGIC_LOG(kLogError, "codecType:%d unsupportted for %s\n", m_codec_type, Traits::kCoreName);
    return kCodecStatusFailed;
  }

  uint32_t block[kCreateInstanceWords] = {};
  struct WorkBuffer {
    uint32_t size;
    MemAttribute attribute;
    unsigned address_word;
    const char *name;
  };
  const WorkBuffer buffers[] = {
      {Traits::kWorkBufferSize, kPoolWork, Traits::kWorkAddressWord, "work_buf"},
      {Traits::kTempBufferSize, kPoolTemporary, Traits::kTempAddressWord, "temp_buf"},
      {Traits::kArTableSize, kPoolArTable, Traits::kArTableAddressWord, "ar_table_buf"},
  };
  // A failure here leaves earlier work buffers allocated; the caller's ReleaseInstance lets them
  // go.
  for (const WorkBuffer &work : buffers) {
    BufferPtr buffer = CreateNewBufferResource(work.size, kCodecMemAlloc, work.attribute, -1);
    if (!buffer) {
      LOGIC_LOG(kLogError, "%s alloc failed \n", work.name);
      return kCodecStatusFailed;
    }
    buffer->SetBufferStatus(true);
    if (!DeviceAddressWord(*buffer, work.name, &block[work.address_word]))
      return kCodecStatusFailed;
  }
  for (const WordValue &constant : Traits::kCreateInstanceConstants)
    block[constant.word] = constant.value;

  CmdBufferMessage msg = EmptyCmdMessage();
  const uint32_t sent =
      GenerateSendCmd(Traits::kCreateInstanceCmd, block, kCreateInstanceWords, msg);
  if (sent != kCodecStatusSuccess)
    return sent;
  // A command can be sent successfully and still be refused, so the status in the returned block
  // is checked as well.
  if ((block[kCreateStatusWord] & 3) == 0) {
    LOGIC_LOG(kLogError, "create_inst fail reason:0x%x\n", block[kCreateReasonWord]);
    return 2;
  }
  const int32_t id = static_cast<int32_t>(block[kCreateInstanceIdWord]);
  // The id is stored before the range check. An id that is too high thus still makes
  // ReleaseInstance send a destroy, while a negative one just closes the slot.
  m_instance_id.store(id);
  if (id < 0 || id > kMaxInstanceId) {
    LOGIC_LOG(kLogFatal, "instance id  :%d failed out of range [0,31]\n", id);
    return 2;
  }
  if (m_debug_dump_enable)
    WriteDebugDump(block, sizeof(block), "%s/cinst_%d.bin", m_debug_dump_folder.c_str(), id);
  return kCodecStatusSuccess;
}

template <typename Traits> int32_t Tide6Encoder<Traits>::DestroyEncoder() {
  uint32_t result = kCodecStatusInvalidState;
  if (m_instance_id.load() < 0) {
    LOGIC_LOG(kLogWarning, "DO not destory instance due to instace id -1\n");
    return static_cast<int32_t>(result);
  }
  m_encoder_created.store(0);
  uint32_t block[2] = {};
  CmdBufferMessage msg = EmptyCmdMessage();
  result = GenerateSendCmd(Traits::kDestroyInstanceCmd, block, 2, msg);
  // A failed destroy is logged but does not stop the local cleanup; the send status is returned at
  // the end.
  if (result != kCodecStatusSuccess || (block[0] & 3) == 0)
    LOGIC_LOG(kLogFatal, "destory instance failed reason:0x%x run_cmd_status:%d\n", block[1],
              block[0] & 3);
  // CreateTide6Encoder refuses to run unless both the id and the slot index are -1, so both must
  // be reset before a new creation.
  m_instance_id.store(-1);
  DestoryBufferManager();
  CloseInstanceSlot();
  return static_cast<int32_t>(result);
}

template <typename Traits> void Tide6Encoder<Traits>::ReleaseInstance() {
  if (m_instance_id.load() >= 0) {
    DestroyEncoder();
    return;
  }
  CloseInstanceSlot();
  DestoryBufferManager();
}

template <typename Traits> void Tide6Encoder<Traits>::CloseInstanceSlot() {
  // The index becomes -1 after the first close, which makes a repeated call harmless, and it is
  // reset even if the device reports a failure.
  if (m_instance_index < 0)
    return;
  if (!m_device->CloseInstanceId(m_instance_index))
    LOGIC_LOG(kLogError, "CloseInstanceId instance id failed\n");
  m_instance_index = -1;
}
