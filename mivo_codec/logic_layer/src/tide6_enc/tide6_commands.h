// Tide6Encoder: sending register programs to the core and reading the
// answer of the result query.
#pragma once

#include <cstring>
#include <new>
#include <vector>

#include "logger/logger.h"
#include "tide6_enc/tide6_encoder.h"

namespace tide6 {

// Counted in 32-bit words, while the register mirror below is counted in bytes: 2048 bytes hold
// 512 registers.
constexpr uint32_t kCmdBufferWords = 1024;
constexpr uint32_t kRegMirrorBytes = 2048;

} // namespace tide6

template <typename Traits>
typename Tide6Encoder<Traits>::CmdBufferMessage Tide6Encoder<Traits>::EmptyCmdMessage() {
  // The 0xFF fill turns both descriptors into -1, and GenerateSendCmd takes a negative result_fd
  // to mean that no result query follows. The fill would also leave fence_count at 0xFFFFFFFF,
  // which AddFenceEntry would treat as full, so the count is zeroed separately.
  CmdBufferMessage msg;
  std::memset(&msg, 0xFF, sizeof(msg));
  msg.fence_count = 0;
  return msg;
}

template <typename Traits>
bool Tide6Encoder<Traits>::AddFenceEntry(CmdBufferMessage &msg, uint32_t kind, int32_t index,
                                         const BufferResource &buffer) {
  // A full message is left unchanged, so the entries added before stay usable.
  if (msg.fence_count >= kVpuAsyncFenceEntries)
    return false;
  vpudrv_fence_entry_t &entry = msg.fence_entries[msg.fence_count++];
  entry.kind = kind;
  entry.index = index;
  entry.dma_fd = buffer.GetBufferFd();
  // The driver reads the whole word: 0xFF filler bytes would tell it that
  // every buffer already carries the library's fence, and it would guard
  // none of them.
  entry.skip_fence_track = buffer.GetBufferSkipFenceTrack() ? 1 : 0;
  return true;
}

// Both kinds of command share the first half: zero the buffers, check the instance, generate the
// program. The type then decides between running it synchronously and decoding the register mirror
// into params, or queueing it with the fences and descriptors of msg.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::GenerateSendCmd(CMD_TYPE_E type, uint32_t *params, uint32_t count,
                                               CmdBufferMessage &msg) {
  using namespace tide6;
  // Held until return, because every command builds its program in the one m_cmd_buffer and reads
  // back through the one mirror. A synchronous command therefore blocks other senders for its
  // whole run.
  std::lock_guard<std::mutex> lock(m_cmd_mutex);
  if (!m_cmd_buffer) {
    // The pointer type is shared_ptr of a single unsigned, so the array deleter must be given
    // explicitly to match new[]. With nothrow, a failed allocation becomes a status code instead
    // of an exception.
    m_cmd_buffer.reset(new (std::nothrow) unsigned[kCmdBufferWords],
                       std::default_delete<unsigned[]>());
    if (!m_cmd_buffer) {
      LOGIC_LOG(kLogError, "cmd buffer alloc failed size:%d\n", kCmdBufferWords);
      return kCodecStatusFailed;
    }
  }
  if (!m_reg_mirror_buffer) {
    m_reg_mirror_buffer.reset(new (std::nothrow) unsigned char[kRegMirrorBytes],
                              std::default_delete<unsigned char[]>());
    if (!m_reg_mirror_buffer) {
      LOGIC_LOG(kLogError, "register mirror buffer alloc failed size:%d\n", kRegMirrorBytes);
      return kCodecStatusFailed;
    }
  }
  // Clearing both buffers keeps words of an earlier, longer program or older register values from
  // showing up in this command.
  std::memset(m_cmd_buffer.get(), 0, kCmdBufferWords * sizeof(unsigned));
  std::memset(m_reg_mirror_buffer.get(), 0, kRegMirrorBytes);

  // Without an instance the command would name instance 0, which may be
  // another codec's on this node; a second CREATE_INSTANCE would orphan
  // the first. Neither is sent.
  const int32_t instance = m_instance_id.load();
  if (instance < 0 && type != Traits::kCreateInstanceCmd) {
    LOGIC_LOG(kLogFatal, "create instance is not executed %d\n", type);
    return kCodecStatusFailed;
  }
  if (instance != -1 && type == Traits::kCreateInstanceCmd) {
    LOGIC_LOG(kLogFatal, "create instance already executed\n");
    return kCodecStatusFailed;
  }

  // CREATE_INSTANCE runs while the id is still -1; it is passed as 0 because a plain cast would
  // give 0xFFFFFFFF.
  cmd_layer_info_msg info = {type, m_cmd_codec_type, instance < 0 ? 0u : uint32_t(instance),
                             Traits::kProductCode};
  cmd_layer_buffer_msg message{};
  message.params = params;
  message.param_size = count;
  message.cmd_buffer = m_cmd_buffer.get();
  message.cmd_buffer_size = kCmdBufferWords;
  if (!generate_render_cmd(info, &message)) {
    LOGIC_LOG(kLogError, "generate_render_cmd generate render cmd failed\n");
    return kCodecStatusFailed;
  }
  // Saved now because the read-back below reuses message and resets its position to 0.
  const uint32_t program_words = message.cmd_current_location;

  if (type != Traits::kSetParamCmd && type != Traits::kEncPicCmd) {
    const bool executed =
        m_device->ExecuteSyncCmd(m_cmd_buffer.get(), program_words, m_reg_mirror_buffer.get(),
                                 kRegMirrorBytes, static_cast<int>(type), m_cmd_codec_type);
    // The registers are read back even after a failed run.
    message.cmd_buffer = reinterpret_cast<uint32_t *>(m_reg_mirror_buffer.get());
    message.cmd_buffer_size = kRegMirrorBytes / 4;
    message.cmd_current_location = 0;
    message.read_kind = 0;
    if (!analysis_render_cmd(info, &message)) {
      LOGIC_LOG(kLogError, " analysis render cmd faield cmd_type :%d", type);
      return kCodecStatusFailed;
    }
    // A run that failed still reports failure here, although params may already hold decoded
    // registers.
    return executed ? kCodecStatusSuccess : kCodecStatusFailed;
  }

  VpuAsyncCmdMsg async{};
  async.cmd = m_cmd_buffer.get();
  async.cmd_size = program_words;
  async.result = nullptr;
  async.result_size = 0;
  // This points into the caller's msg, so msg has to stay alive until SendAsyncCmd returns.
  async.fences = msg.fence_entries;
  async.fence_count = msg.fence_count;
  async.cmd_type = type;
  async.extra_fd = msg.delay_log_fd;
  async.cmd2_size = 0;
  async.cmd2_fd = msg.result_fd;
  async.reserved = 0;
  if (msg.result_fd >= 0) {
    // The query program is built in host memory and copied in: the result
    // buffer may have no CPU mapping.
    const uint32_t result_bytes = m_result_buffer ? m_result_buffer->GetBufferSize() : 0;
    // Without a result buffer the size is 0 and the vector stays empty, which the check before
    // generation turns into a failure.
    std::vector<uint32_t> program(result_bytes / 4, 0);
    SeqResultRegs query{};
    query.words[0] = Traits::kQueryOption;
    // Changing info is harmless at this point: the main program is already generated, and
    // async.cmd_type keeps the original type.
    info.cmd_type = Traits::kQueryResultCmd;
    cmd_layer_buffer_msg query_message{};
    query_message.params = query.words;
    query_message.param_size = sizeof(query.words) / 4;
    query_message.cmd_buffer = program.data();
    query_message.cmd_buffer_size = static_cast<uint32_t>(program.size());
    if (program.empty() || !generate_render_cmd(info, &query_message)) {
      LOGIC_LOG(kLogError, "generate_render_cmd generate render cmd failed\n");
      return kCodecStatusFailed;
    }
    // The whole buffer is written, not just the program, so the words behind the query are zero.
    // This must happen before the send, since the queued command refers to the buffer by
    // descriptor.
    if (!CopyResourceFromVirt(m_result_buffer, 0, program.data(), result_bytes))
      return kCodecStatusFailed;
    async.cmd2_size = query_message.cmd_current_location;
  }
  return m_device->SendAsyncCmd(async) ? kCodecStatusSuccess : kCodecStatusFailed;
}

// Decodes with the same command type, codec and instance that GenerateSendCmd used to build the
// query. It works on its own host mirror, so it does not take m_cmd_mutex.
template <typename Traits> bool Tide6Encoder<Traits>::AnalysisResultBuffer(SeqResultRegs &result) {
  const uint32_t result_bytes = m_result_buffer ? m_result_buffer->GetBufferSize() : 0;
  // Read into host memory: the result buffer may have no CPU mapping.
  std::vector<uint32_t> mirror(result_bytes / 4, 0);
  // The empty test comes first: a missing result buffer gives size 0 and an empty mirror, and the
  // copy is then never attempted.
  bool ok = !mirror.empty() && CopyResourceFromDma(m_result_buffer, mirror.data(), result_bytes);
  if (ok) {
    const int32_t instance = m_instance_id.load();
    const cmd_layer_info_msg info = {Traits::kQueryResultCmd, m_cmd_codec_type,
                                     instance < 0 ? 0u : uint32_t(instance), Traits::kProductCode};
    cmd_layer_buffer_msg message{};
    message.params = result.words;
    message.param_size = sizeof(result.words) / 4;
    message.cmd_buffer = mirror.data();
    message.cmd_buffer_size = static_cast<uint32_t>(mirror.size());
    message.read_kind = 0;
    ok = analysis_render_cmd(info, &message);
  }
  if (!ok)
    LOGIC_LOG(kLogError, " analysis render cmd faield cmd_type :%d", Traits::kQueryResultCmd);
  return ok;
}
