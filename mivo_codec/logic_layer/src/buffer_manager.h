// BufferResource: the codecs' handle on one block of VPU-visible memory, of
// their own or wrapped around a caller's _VPUResource.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "device_interaction.h"
#include "vpu_resource.h"

// How a buffer gets its memory.
typedef uint32_t CodecMemTypes;
enum : CodecMemTypes {
  kCodecMemWrapResource = 0, // the caller's _VPUResource, imported when needed
  kCodecMemAlloc = 1,        // a new driver buffer
  kCodecMemExport = 4,       // a new driver buffer exported as a dma-buf
};

class BufferResource {
public:
  // Copies up to this many bytes by CPU into a mapped buffer, and up to the
  // second out of one or between two; larger copies use the DMA engine.
  static constexpr uint32_t kCpuCopyInLimit = 65536;
  static constexpr uint32_t kCpuCopyOutLimit = 2048;

  BufferResource(std::shared_ptr<VpuDeviceInteraction> device, CodecMemTypes type,
                 MemAttribute attr, _VPUResource *resource, unsigned size);
  ~BufferResource();
  BufferResource(const BufferResource &) = delete;
  BufferResource &operator=(const BufferResource &) = delete;

  // Acquires the memory; on false the owner discards the object.
  bool BufferResourceInit();
  // Releases what this object acquired; safe after a failed Init and twice.
  void BufferResourceDeinit();

  // Getters of an initialised buffer; 0 (-1 for the descriptor) without one.
  uint64_t GetBufferResourcePhyAddr() const;
  uint64_t GetBufferResourceVirAddr() const;
  uint64_t GetBufferResourceDevAddr() const;
  uint32_t GetBufferSize() const;
  int GetBufferFd() const;
  uint32_t GetBufferDomain() const;
  uint32_t GetBufferPitch(int plane) const;
  uint32_t GetBufferOffset(int plane) const;
  uint32_t GetBufferFormat() const;
  uint32_t GetBufferWidth() const;
  uint32_t GetBufferHeight() const;
  uint32_t GetBufferFlag() const;
  vpudrv_buffer_t GetCodecBuffer() const;
  bool HasCodecBuffer() const { return m_codec_buffer && m_codec_buffer->codec_buffer; }

  bool GetBufferStatus() const { return m_status; }
  // For a wrapped resource, going from in use to idle signals its fence.
  void SetBufferStatus(bool in_use);

  // Waits until the dma-buf is ready; false with errno ETIME after the
  // time-out, EINVAL on POLLERR/POLLNVAL, or poll's own errno.
  bool fence_wait(int timeout_ms, bool for_write);
  bool fence_create(bool flag);
  bool GetBufferSkipFenceTrack() const { return m_skip_fence_track; }

  bool CopyResourceFromVirt(unsigned offset, void *src, int size);
  bool CopyResourceToVirt(unsigned offset, void *dst, unsigned size);
  bool CopyResourceToResource(unsigned src_offset, std::shared_ptr<BufferResource> &dst,
                              unsigned dst_offset, unsigned size);

private:
  bool InitOwnRecords();
  bool InitWrapped();

  std::shared_ptr<VpuDeviceInteraction> m_device;
  CodecMemTypes m_mem_type;
  MemAttribute m_mem_attr;
  _VPUResource *m_codec_buffer;
  std::atomic<bool> m_status{false};
  uint32_t m_size;
  std::atomic<bool> m_skip_fence_track{false};
  std::atomic<bool> m_external_buffer{false};
  // The driver memory (allocation, export or import) is held by this object.
  bool m_memory_held = false;
  // m_codec_buffer was allocated here (types 1 and 4).
  bool m_own_resource = false;
};
