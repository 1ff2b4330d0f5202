/*
 * Obtains a block of driver memory in one of three ways and moves data in and out of it by CPU
 * copy or DMA. BufferResourceInit either builds its own resource and driver record or adopts the
 * caller's, and the flags it sets tell BufferResourceDeinit what may be released. The getters, the
 * fence calls and the copies then read through those records, with a missing record reported as a
 * neutral value or a failure. The destructor runs the release, so an owner need only drop the
 * object.
 */
#include "buffer_manager.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "logger/logger.h"
#include "os_seam.h"

namespace {

// a + b when it does not wrap and is at most limit.
bool RangeFits(uint32_t offset, uint32_t size, uint32_t limit) {
  // Compares by subtraction because a sum could wrap: 4096 + 0xFFFFFFFF is 4095 in 32 bits and
  // would pass a limit of 8192. The first test keeps limit - offset from going below zero.
  return offset <= limit && size <= limit - offset;
}

} // namespace

// Stores its arguments and acquires nothing. The resource matters for the wrapping type; the other
// two types replace the pointer with their own record in InitOwnRecords.
BufferResource::BufferResource(std::shared_ptr<VpuDeviceInteraction> device, CodecMemTypes type,
                               MemAttribute attr, _VPUResource *resource, unsigned size)
    : m_device(std::move(device)), m_mem_type(type), m_mem_attr(attr), m_codec_buffer(resource),
      m_size(size) {}

BufferResource::~BufferResource() {
  // Must come before the device is dropped, since the release calls go through m_device.
  BufferResourceDeinit();
  m_device.reset();
}

// Prepares the zero-filled pair that the driver call in BufferResourceInit completes. On failure
// nothing stays allocated and the members are unchanged.
bool BufferResource::InitOwnRecords() {
  auto *resource = static_cast<_VPUResource *>(std::calloc(1, sizeof(_VPUResource)));
  if (!resource) {
    LOGIC_LOG(kLogError, "VPUResource calloc failed\n");
    return false;
  }
  auto *record = static_cast<vpudrv_buffer_t *>(std::calloc(1, sizeof(vpudrv_buffer_t)));
  if (!record) {
    LOGIC_LOG(kLogError, "CodecBuffer_t calloc failed\n");
    std::free(resource);
    return false;
  }
  resource->codec_buffer = record;
  m_codec_buffer = resource;
  // Set before the driver is asked for memory, so a refused allocation still gets both records
  // freed by BufferResourceDeinit.
  m_own_resource = true;
  record->size = m_size;
  // Zero is a valid descriptor, so the calloc value would pass for an open file; -1 marks that
  // there is none yet.
  record->dma_fd = -1;
  record->domain = kVpuDomainVisible;
  return true;
}

bool BufferResource::InitWrapped() {
  _VPUResource *resource = m_codec_buffer;
  if (!resource) {
    LOGIC_LOG(kLogError, "resource is nullptr\n");
    return false;
  }
  // The caller already has a driver record, so it is borrowed: m_memory_held stays false and the
  // release leaves the record alone.
  if (resource->codec_buffer) {
    m_external_buffer = true;
    return true;
  }
  auto *record = static_cast<vpudrv_buffer_t *>(std::calloc(1, sizeof(vpudrv_buffer_t)));
  if (!record) {
    LOGIC_LOG(kLogError, "CodecBuffer_t calloc failed\n");
    return false;
  }
  record->dma_fd = resource->dma_fd;
  record->size = resource->size;
  if (!m_device->ImportDmaBuffer(*record, resource->size)) {
    // The caller's resource stays as it was given.
    LOGIC_LOG(kLogError, "import failed fd:%d size:%u\n", resource->dma_fd, resource->size);
    std::free(record);
    return false;
  }
  // The record is attached only after the import succeeded, and from here this object must undo
  // it. Size and CPU address are taken back from the record so that both structures agree.
  resource->codec_buffer = record;
  resource->size = record->size;
  resource->map_addr = reinterpret_cast<void *>(static_cast<uintptr_t>(record->virt_addr));
  m_memory_held = true;
  return true;
}

bool BufferResource::BufferResourceInit() {
  if (!m_device) {
    LOGIC_LOG(kLogError, "device_interface is nullptr\n");
    return false;
  }
  // A second run would overwrite the pointers to live records. m_own_resource stays set after a
  // refused allocation, so a retry on the same object is also turned away until
  // BufferResourceDeinit has run.
  if (m_memory_held || m_external_buffer || m_own_resource) {
    LOGIC_LOG(kLogError, "buffer already initialised\n");
    return false;
  }
  switch (m_mem_type) {
  case kCodecMemAlloc:
    if (!InitOwnRecords())
      return false;
    m_memory_held = m_device->AllocDmaBuffer(*m_codec_buffer->codec_buffer, m_mem_attr);
    return m_memory_held;
  case kCodecMemExport:
    if (!InitOwnRecords())
      return false;
    m_memory_held = m_device->ExportDmaBuffer(*m_codec_buffer->codec_buffer);
    return m_memory_held;
  case kCodecMemWrapResource:
    return InitWrapped();
  default:
    LOGIC_LOG(kLogError, "unsupported mem_type:%d\n", m_mem_type);
    return false;
  }
}

void BufferResource::BufferResourceDeinit() {
  if (!m_codec_buffer)
    return;
  vpudrv_buffer_t *record = m_codec_buffer->codec_buffer;
  if (m_mem_type == kCodecMemWrapResource) {
    // True only for an import made by this object. Clearing codec_buffer afterwards returns the
    // resource to its state without a record, so it can be wrapped and imported again.
    if (m_memory_held && record) {
      m_device->DestroyDmaBuffer(*record);
      std::free(record);
      m_codec_buffer->codec_buffer = nullptr;
    }
    m_memory_held = false;
    return;
  }
  // Without own records the pointer is still the constructor's argument, which is not this
  // object's to free.
  if (!m_own_resource)
    return;
  if (record && m_memory_held) {
    if (m_mem_type == kCodecMemAlloc) {
      m_device->FreeDmaBuffer(*record);
    } else {
      // An exported buffer carries a descriptor besides its memory, so both are given up; a plain
      // allocation goes back through FreeDmaBuffer instead.
      if (record->dma_fd >= 0)
        OsSeam().close(record->dma_fd);
      m_device->DestroyDmaBuffer(*record);
    }
  }
  std::free(record);
  std::free(m_codec_buffer);
  // The null pointer makes a second call return at the top, which keeps the destructor from
  // freeing twice after an explicit release.
  m_codec_buffer = nullptr;
  m_own_resource = false;
  m_memory_held = false;
}

uint64_t BufferResource::GetBufferResourcePhyAddr() const {
  return HasCodecBuffer() ? m_codec_buffer->codec_buffer->phys_addr : 0;
}
uint64_t BufferResource::GetBufferResourceVirAddr() const {
  return HasCodecBuffer() ? m_codec_buffer->codec_buffer->virt_addr : 0;
}
uint64_t BufferResource::GetBufferResourceDevAddr() const {
  return HasCodecBuffer() ? m_codec_buffer->codec_buffer->dev_addr : 0;
}
uint32_t BufferResource::GetBufferSize() const {
  return HasCodecBuffer() ? m_codec_buffer->codec_buffer->size : 0;
}
int BufferResource::GetBufferFd() const {
  return HasCodecBuffer() ? m_codec_buffer->codec_buffer->dma_fd : -1;
}
uint32_t BufferResource::GetBufferDomain() const {
  return HasCodecBuffer() ? m_codec_buffer->codec_buffer->domain : 0;
}
// This getter and those below read the _VPUResource and not the driver record, so a wrapped
// resource answers before its import. A plane outside 0 to 2 gives 0.
uint32_t BufferResource::GetBufferPitch(int plane) const {
  return m_codec_buffer && plane >= 0 && plane < 3 ? m_codec_buffer->pitch[plane] : 0;
}
uint32_t BufferResource::GetBufferOffset(int plane) const {
  return m_codec_buffer && plane >= 0 && plane < 3 ? m_codec_buffer->offset[plane] : 0;
}
uint32_t BufferResource::GetBufferFormat() const {
  return m_codec_buffer ? m_codec_buffer->format : 0;
}
uint32_t BufferResource::GetBufferWidth() const {
  return m_codec_buffer ? m_codec_buffer->width : 0;
}
uint32_t BufferResource::GetBufferHeight() const {
  return m_codec_buffer ? m_codec_buffer->height : 0;
}
uint32_t BufferResource::GetBufferFlag() const {
  return m_codec_buffer ? m_codec_buffer->flags : 0;
}
// Returns a copy, so later changes to the record do not reach the caller; without a record the
// copy is zero except for a descriptor of -1.
vpudrv_buffer_t BufferResource::GetCodecBuffer() const {
  if (!HasCodecBuffer()) {
    vpudrv_buffer_t none{};
    none.dma_fd = -1;
    return none;
  }
  return *m_codec_buffer->codec_buffer;
}

void BufferResource::SetBufferStatus(bool in_use) {
  // Acts on the change from in use to idle alone: a repeated false finds m_status already false
  // and signals nothing.
  if (m_mem_type == kCodecMemWrapResource && !in_use && m_status && HasCodecBuffer())
    m_device->DmaFenceSignal(m_codec_buffer->codec_buffer->dma_fd, false);
  m_status = in_use;
}

bool BufferResource::fence_wait(int timeout_ms, bool for_write) {
  // Without a descriptor there is no fence to wait for, which counts as ready.
  if (!HasCodecBuffer() || m_codec_buffer->codec_buffer->dma_fd < 0)
    return true;
  const int fd = m_codec_buffer->codec_buffer->dma_fd;
  // On a dma-buf, POLLOUT waits for readers and writers to finish, while POLLIN waits for writers
  // only.
  const short events = for_write ? POLLOUT : POLLIN;
  struct pollfd entry = {fd, events, 0};
  const int result = OsSeamPollOne(entry, timeout_ms);
  if (result > 0) {
    if (entry.revents & (POLLERR | POLLNVAL)) {
      LOGIC_LOG(kLogWarning, "fence_wait failed %d %d", fd, events);
      errno = EINVAL;
      return false;
    }
    return true;
  }
  if (result == 0) {
    LOGIC_LOG(kLogWarning, "fence_wait timeout %d %d", fd, events);
    errno = ETIME;
    return false;
  }
  // The fence state is unknown: the core may still use the buffer.
  const int error = errno;
  // Uses the copy of errno and restores it below, because logging may change errno before the
  // caller reads it.
  LOGIC_LOG(kLogWarning, "fence_wait poll error %d %d errno:%d", fd, events, error);
  errno = error;
  return false;
}

bool BufferResource::fence_create(bool flag) {
  if (!HasCodecBuffer() || m_codec_buffer->codec_buffer->dma_fd < 0) {
    LOGIC_LOG(kLogError, "buffer is error\n");
    return false;
  }
  const int fd = m_codec_buffer->codec_buffer->dma_fd;
  if (!m_device->DmaFenceCreate(fd, flag)) {
    LOGIC_LOG(kLogError, "DmaFenceCreate failed fd:%d", fd);
    return false;
  }
  // Set once a fence exists, and nothing in this class clears it again.
  m_skip_fence_track = true;
  return true;
}

bool BufferResource::CopyResourceFromVirt(unsigned offset, void *src, int size) {
  const uint32_t buffer_size = GetBufferSize();
  // A negative size turns into a huge one that the range test refuses: -1 becomes 4294967295, far
  // beyond a 2048-byte buffer. An offset equal to the buffer size is refused here even for an
  // empty copy, unlike in CopyResourceToVirt.
  const uint32_t copy_size = static_cast<uint32_t>(size);
  if (!HasCodecBuffer() || offset >= buffer_size || !src ||
      !RangeFits(offset, copy_size, buffer_size)) {
    LOGIC_LOG(kLogError, "m_codec_buffer size :%u copy_size:%d buffer_offset:%u resource_buffer:%p",
              buffer_size, size, offset, src);
    return false;
  }
  const vpudrv_buffer_t &record = *m_codec_buffer->codec_buffer;
  // A buffer above the node's visible limit has no CPU mapping: the DMA
  // engine reaches it all the same.
  if (record.domain == kVpuDomainDevice || copy_size > kCpuCopyInLimit || record.virt_addr == 0) {
    vpu_dma_info_t info{};
    info.direction = kVpuDmaHostToDevice;
    info.size = copy_size;
    info.src.virt_addr = reinterpret_cast<uintptr_t>(src);
    // The offset is added to both device-side addresses, whereas the host side is the caller's
    // pointer as given.
    info.dst.phys_addr = record.phys_addr + offset;
    info.dst.dev_addr = record.dev_addr + offset;
    info.dst.domain = record.domain;
    return m_device->DmaTransferData(info);
  }
  std::memcpy(reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(record.virt_addr)) + offset, src,
              copy_size);
  return true;
}

bool BufferResource::CopyResourceToVirt(unsigned offset, void *dst, unsigned size) {
  const uint32_t buffer_size = GetBufferSize();
  if (!HasCodecBuffer() || !dst || !RangeFits(offset, size, buffer_size)) {
    LOGIC_LOG(kLogError, "src_buffer size :%u copy_size:%u dest_buffer:%p", buffer_size, size, dst);
    return false;
  }
  const vpudrv_buffer_t &record = *m_codec_buffer->codec_buffer;
  // The limit is much lower than for copies in: 4096 bytes are written by the CPU but read back by
  // DMA.
  if (record.domain == kVpuDomainDevice || size > kCpuCopyOutLimit || record.virt_addr == 0) {
    vpu_dma_info_t info{};
    info.direction = kVpuDmaDeviceToHost;
    info.size = size;
    info.src.phys_addr = record.phys_addr + offset;
    info.src.dev_addr = record.dev_addr + offset;
    info.src.domain = record.domain;
    info.dst.virt_addr = reinterpret_cast<uintptr_t>(dst);
    return m_device->DmaTransferData(info);
  }
  std::memcpy(dst, reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(record.virt_addr)) + offset,
              size);
  return true;
}

bool BufferResource::CopyResourceToResource(unsigned src_offset,
                                            std::shared_ptr<BufferResource> &dst,
                                            unsigned dst_offset, unsigned size) {
  const uint32_t src_size = GetBufferSize();
  const uint32_t dst_size = dst ? dst->GetBufferSize() : 0;
  if (!HasCodecBuffer() || !dst || !dst->HasCodecBuffer() ||
      !RangeFits(src_offset, size, src_size) || !RangeFits(dst_offset, size, dst_size)) {
    LOGIC_LOG(kLogError,
              "src_buffer size :%u buffer_offset:%u dest_buffer size:%u src_offset:%u "
              "copy_size:%u dest_buffer:%p ",
              src_size, src_offset, dst_size, dst_offset, size, static_cast<void *>(dst.get()));
    return false;
  }
  const vpudrv_buffer_t &from = *m_codec_buffer->codec_buffer;
  const vpudrv_buffer_t &to = *dst->m_codec_buffer->codec_buffer;
  if (from.domain == kVpuDomainVisible && to.domain == kVpuDomainVisible && from.virt_addr != 0 &&
      to.virt_addr != 0 && size <= kCpuCopyOutLimit) {
    // Both handles may name the same memory with overlapping ranges, which memmove handles and
    // memcpy does not.
    std::memmove(reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(to.virt_addr)) + dst_offset,
                 reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(from.virt_addr)) + src_offset,
                 size);
    return true;
  }
  vpu_dma_info_t info{};
  info.direction = kVpuDmaDeviceToDevice;
  info.size = size;
  info.src.phys_addr = from.phys_addr + src_offset;
  // Zero means unmapped and has to stay zero: adding the offset would turn it into a non-zero
  // address that points nowhere.
  info.src.virt_addr = from.virt_addr ? from.virt_addr + src_offset : 0;
  info.src.dev_addr = from.dev_addr + src_offset;
  info.src.domain = from.domain;
  info.dst.phys_addr = to.phys_addr + dst_offset;
  info.dst.virt_addr = to.virt_addr ? to.virt_addr + dst_offset : 0;
  info.dst.dev_addr = to.dev_addr + dst_offset;
  info.dst.domain = to.domain;
  return m_device->DmaTransferData(info);
}
