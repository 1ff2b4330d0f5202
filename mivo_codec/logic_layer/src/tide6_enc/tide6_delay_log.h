// Tide6Encoder: the encoding time log. While "CODEC_SAVE_ENC_DEALY_LOG" is
// 1, each frame sent takes a timing buffer that the driver fills while the
// frame is encoded; the buffer's line is written when the slot comes round
// again, one pool length later.
#pragma once

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "logger/logger.h"
#include "tide6_enc/tide6_encoder.h"
#include "tide6_enc/tide6_encoder_object.h"
#include "tide6_enc/tide6_sequence.h"

namespace tide6 {

constexpr const char *kDelayLogVariable = "CODEC_SAVE_ENC_DEALY_LOG";

// A timing buffer: the frame it was handed to, then the two timings.
struct TimingRecord {
  uint64_t frame;
  uint64_t first;
  uint64_t second;
};
static_assert(sizeof(TimingRecord) == kTimingBufferSize, "timing buffer layout");

} // namespace tide6

template <typename Traits> void Tide6Encoder<Traits>::EncodeTimeCostRecord() {
  const char *value = std::getenv(tide6::kDelayLogVariable);
  const long switch_value = value ? std::strtol(value, nullptr, 10) : 0;
  if (value && switch_value == 1) {
    if (m_delay_log_file)
      return;
    char name[64];
    std::snprintf(name, sizeof(name), "./delay%u%d.csv", m_device->GetChipInfo().log_id,
                  m_instance_id.load());
    m_delay_log_file = std::fopen(name, "w");
    if (!m_delay_log_file)
      LOGIC_LOG(kLogError, "fopen ERROR:%s %s\n", name, std::strerror(errno));
    LOGIC_LOG(kLogInfo, "fopen:%s \n", name);
    return;
  }
  if (value && switch_value != 0)
    return;
  if (m_delay_log_file) {
    m_delay_log_frames = 0;
    std::fclose(m_delay_log_file);
    m_delay_log_file = nullptr;
  }
}

template <typename Traits> void Tide6Encoder<Traits>::AssignDelayLogSlot(CmdBufferMessage &msg) {
  using namespace tide6;
  std::lock_guard<std::mutex> lock(m_pool_mutex);
  const auto pool = m_buffer_pools.find(kPoolTiming);
  if (pool == m_buffer_pools.end() || pool->second.empty())
    return;
  const size_t slots = pool->second.size();
  if (m_delay_log_slot < slots) {
    BufferPtr &slot = pool->second[m_delay_log_slot];
    msg.delay_log_fd = slot->GetBufferFd();
    // The slot may have no CPU mapping: it is read and reset by copies.
    TimingRecord record{};
    if (CopyResourceFromDma(slot, &record, sizeof(record)) && record.frame != 0 &&
        m_delay_log_frames > slots) {
      std::fprintf(m_delay_log_file, "%llu,%llu,%llu\n",
                   static_cast<unsigned long long>(record.frame),
                   static_cast<unsigned long long>(record.first / 1000),
                   static_cast<unsigned long long>(record.second / 1000));
      std::fflush(m_delay_log_file);
    }
    record = {m_delay_log_frames, 0, 0};
    CopyResourceFromVirt(slot, 0, &record, sizeof(record));
  }
  m_delay_log_slot = static_cast<uint32_t>((m_delay_log_slot + 1) % slots);
}
