// Tide6Encoder: the buffer pools and the copies between host memory and
// device buffers.
#pragma once

#include "logger/logger.h"
#include "tide6_enc/tide6_encoder.h"

// Builds and initialises the buffer before taking the lock, so a buffer that fails to initialise
// never enters a pool. Pools grow at the end, and GetValidBuffer uses the position as the slot
// number, so buffers of different pools that belong together must be created in the same order.
template <typename Traits>
typename Tide6Encoder<Traits>::BufferPtr
Tide6Encoder<Traits>::CreateNewBufferResource(unsigned size, CodecMemTypes type,
                                              MemAttribute attribute, int tag) {
  (void)tag;
  auto buffer = std::make_shared<BufferResource>(m_device, type, attribute, nullptr, size);
  if (!buffer->BufferResourceInit()) {
    LOGIC_LOG(kLogError, "buffer failed memtype:%d attribute:%d\n", type, attribute);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(m_pool_mutex);
  m_buffer_pools[attribute].push_back(buffer);
  return buffer;
}

// Hands out slots of the source pool as a ring, and companion buffers of the same slot from other
// pools. Only a request for kPoolSource moves the ring on, so companions of a picture have to be
// fetched before its source buffer. With four sources, slot 3 is followed by slot 0.
template <typename Traits>
typename Tide6Encoder<Traits>::BufferPtr
Tide6Encoder<Traits>::GetValidBuffer(unsigned &index, MemAttribute attribute) {
  std::lock_guard<std::mutex> lock(m_pool_mutex);
  const auto sources = m_buffer_pools.find(kPoolSource);
  if (sources == m_buffer_pools.end() || m_src_buffer_index >= sources->second.size())
    return nullptr;
  // The slot is free once the core has released its previous picture.
  if (!sources->second[m_src_buffer_index]->fence_wait(Traits::kFenceTimeoutMs, true))
    return nullptr;
  // Set only after the wait succeeded, but before the companion pool is looked up, so a null from
  // that lookup still leaves index changed.
  index = m_src_buffer_index;
  if (attribute == kPoolSource) {
    m_src_buffer_index = (m_src_buffer_index + 1) % sources->second.size();
    return sources->second[index];
  }
  const auto pool = m_buffer_pools.find(attribute);
  if (pool == m_buffer_pools.end() || index >= pool->second.size())
    return nullptr;
  return pool->second[index];
}

// Drops the encoder's own references under the pool lock; a buffer that a caller still holds
// through its BufferPtr lives until that reference goes too.
template <typename Traits> void Tide6Encoder<Traits>::DestoryBufferManager() {
  std::lock_guard<std::mutex> lock(m_pool_mutex);
  m_buffer_pools.clear();
  m_pre_create_vui_buffer.reset();
  m_pre_create_hrd_buffer.reset();
  m_flush_buffer.reset();
}

template <typename Traits>
bool Tide6Encoder<Traits>::CopyResourceFromVirt(BufferPtr &dst, uint32_t offset, void *host_src,
                                                uint32_t size) {
  const uint32_t dst_size = dst ? dst->GetBufferSize() : 0;
  // Testing offset first keeps dst_size - offset from wrapping. In a 16-byte buffer, offset 12
  // allows at most 4 bytes, and offset 16 is refused even for size 0.
  if (!dst || !host_src || offset >= dst_size || size > dst_size - offset) {
    LOGIC_LOG(kLogError, "dest_buffer size :%u resource_size:%u dest_buffer:%p resource_buffer:%p",
              dst_size, size, static_cast<void *>(dst.get()), host_src);
    return false;
  }
  return dst->CopyResourceFromVirt(offset, host_src, static_cast<int>(size));
}

// The copy starts at the beginning of the buffer, so size alone is checked against its length.
template <typename Traits>
bool Tide6Encoder<Traits>::CopyResourceFromDma(BufferPtr &src, void *host_dst, uint32_t size) {
  const uint32_t src_size = src ? src->GetBufferSize() : 0;
  if (!src || !host_dst || size > src_size) {
    LOGIC_LOG(kLogError, "src_buffer size :%u src_size:%u dest_buffer:%p src_buffer:%p", src_size,
              size, host_dst, static_cast<void *>(src.get()));
    return false;
  }
  return src->CopyResourceToVirt(0, host_dst, size);
}

template <typename Traits>
bool Tide6Encoder<Traits>::CopyResourceFromGddr(BufferPtr &src, uint32_t src_offset, BufferPtr &dst,
                                                uint32_t dst_offset, uint32_t size) {
  const uint32_t src_size = src ? src->GetBufferSize() : 0;
  const uint32_t dst_size = dst ? dst->GetBufferSize() : 0;
  // Comparing size with the remaining room avoids the overflow that offset + size could have.
  // Unlike the host copy, an offset equal to the limit passes when size is 0.
  const auto fits = [size](uint32_t offset, uint32_t limit) {
    return offset <= limit && size <= limit - offset;
  };
  if (!src || !dst || !fits(src_offset, src_size) || !fits(dst_offset, dst_size)) {
    LOGIC_LOG(kLogError,
              "src_buffer size :%u src_offset:%u dest_buffer size:%u src_offset:%u copy_size:%u "
              "dest_buffer:%p src_buffer:%p",
              src_size, src_offset, dst_size, dst_offset, size, static_cast<void *>(dst.get()),
              static_cast<void *>(src.get()));
    return false;
  }
  return src->CopyResourceToResource(src_offset, dst, dst_offset, size);
}
