/*
 * Allocates memory through the VPU device object, ties it to a _VPUResource by a heap-allocated
 * record in codec_buffer, and gives the host access to it. CreateVPUResource must succeed first:
 * the access methods refuse a resource whose codec_buffer is null. Lock and Unlock bracket direct
 * host access, with p_shadow_resource holding the temporary copy of device-only memory between
 * them. ReadResource, WriteResource and CopyResource move bytes in one call and need no lock, but
 * they check the size against both the resource and its record. DestroyVPUResource ends the
 * memory's life and clears the record.
 */
#include "resource_vpu.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "chip_device.h"
#include "device_interaction.h"
#include "logger/logger.h"
#include "os_seam.h"
#include "resource_copy.h"

namespace {

// The bytes a copy may move: the resource's size, bounded by its memory.
uint32_t CopyLimit(const _VPUResource *resource) {
  // The two sizes are separate fields, so the smaller wins: a resource of 4096 bytes over a record
  // of 1024 gives 1024.
  const uint32_t memory = resource->codec_buffer->size;
  return resource->size < memory ? resource->size : memory;
}

// A copy of size bytes must fit the resource; anything else would run past
// its memory.
bool SizeFits(const _VPUResource *resource, int size) {
  // The sign is tested before the cast, which would turn -1 into 4294967295. Zero and a size equal
  // to the limit both pass.
  if (size < 0 || static_cast<uint32_t>(size) > CopyLimit(resource)) {
    LOGIC_LOG(kLogError, "size %d does not fit resource %p of %u bytes\n", size,
              static_cast<const void *>(resource), CopyLimit(resource));
    return false;
  }
  return true;
}

} // namespace

VPUResourceManagerVPU::VPUResourceManagerVPU(uint32_t timeout_ms,
                                             std::shared_ptr<VpuDeviceInteraction> device)
    : m_timeout(timeout_ms), m_device(std::move(device)) {}

VPUResourceManagerVPU::~VPUResourceManagerVPU() = default;

int VPUResourceManagerVPU::CreateVPUResource(_CREATE_VPU_RESOURCE_ARGS args) {
  if (!args.resource || !m_device) {
    LOGIC_LOG(kLogError, "failed to create VPUResource, errno %d\n", EINVAL);
    return -1;
  }
  // A resource passed in is reused and its fields are overwritten. One allocated here stays in
  // *args.resource even if a later step fails; calloc left its codec_buffer null, so
  // DestroyVPUResource treats it as having no memory.
  if (!*args.resource) {
    *args.resource = static_cast<_VPUResource *>(std::calloc(1, sizeof(_VPUResource)));
    if (!*args.resource) {
      LOGIC_LOG(kLogError, "failed to create VPUResource, errno %d\n", ENOMEM);
      return -1;
    }
  }
  _VPUResource *resource = *args.resource;
  resource->format = args.format;
  resource->size = args.size;
  resource->flags = args.flags;
  resource->width = args.width;
  resource->height = args.height;

  auto *record = static_cast<vpudrv_buffer_t *>(std::calloc(1, sizeof(vpudrv_buffer_t)));
  if (!record) {
    LOGIC_LOG(kLogError, "failed to create VPUResource, errno %d\n", ENOMEM);
    return -1;
  }
  record->size = args.size;
  record->domain = args.domain;
  // Zero is a valid descriptor, so -1 marks "none"; DestroyVPUResource closes only values of 0 and
  // above.
  record->dma_fd = -1;
  if (!m_device->ExportDmaBuffer(*record)) {
    // Saved at once, because free and the logger may change errno before it is printed.
    const int error = errno;
    std::free(record);
    LOGIC_LOG(kLogError, "failed to create VPUResource, errno %d\n", error);
    return -1;
  }
  // The record is attached only after the export succeeded, so a record set here stands for memory
  // the device really handed out.
  resource->codec_buffer = record;
  resource->dma_fd = record->dma_fd;
  LOGIC_LOG(kLogDebug, "created VPUResource %p with header %p\n", static_cast<void *>(resource),
            static_cast<void *>(record));
  return 0;
}

// Releases the memory but not the _VPUResource itself, which stays with the caller. Clearing
// codec_buffer makes a second call return 0 instead of closing the descriptor again.
int VPUResourceManagerVPU::DestroyVPUResource(_DESTROY_VPU_RESOURCE_ARGS args) {
  _VPUResource *resource = args.resource;
  if (!resource || !resource->codec_buffer)
    return 0;
  vpudrv_buffer_t *record = resource->codec_buffer;
  if (record->dma_fd >= 0)
    OsSeam().close(record->dma_fd);
  // Without a device this is false, so the call ends in the error branch and returns -1. The
  // record is passed by reference and may be freed only afterwards.
  const bool released = m_device && m_device->DestroyDmaBuffer(*record);
  if (released)
    LOGIC_LOG(kLogInfo, "destroy VPUResource %p with header %p\n", static_cast<void *>(resource),
              static_cast<void *>(record));
  else
    LOGIC_LOG(kLogError, "the node kept the export of VPUResource %p\n",
              static_cast<void *>(resource));
  std::free(record);
  resource->codec_buffer = nullptr;
  resource->dma_fd = -1;
  // A kept export is a failure: the device must hear of it.
  return released ? 1 : -1;
}

int VPUResourceManagerVPU::ExportVPUResource(_EXPORT_VPU_RESOURCE_ARGS args) {
  (void)args;
  // This call always fails; the dma-buf descriptor is already in resource->dma_fd after creation.
  return -1;
}

// Whenever args.data is given, it is null after a failure, so a caller never keeps an old pointer.
int VPUResourceManagerVPU::Lock(_LOCK_ARGS args) {
  if (!args.data || !args.resource || !args.resource->codec_buffer) {
    LOGIC_LOG(kLogError, "lock of a resource without memory\n");
    if (args.data)
      *args.data = nullptr;
    return -1;
  }
  *args.data = nullptr;
  _VPUResource *resource = args.resource;
  vpudrv_buffer_t *record = resource->codec_buffer;
  // The wait comes before either kind of access, so the host does not touch the buffer while the
  // device is still working on it. A timeout arrives here as errno ETIME.
  if (Sync(m_timeout, record->dma_fd) != 0) {
    LOGIC_LOG(kLogError, "sync error %s\n", std::strerror(errno));
    return -1;
  }
  // Memory outside the device-only domain is handed out by its mapped address, with no copy, which
  // is why Unlock has nothing to write back for it.
  if (record->domain != kVpuDomainDevice) {
    *args.data = reinterpret_cast<void *>(static_cast<uintptr_t>(record->virt_addr));
    return 0;
  }
  if (resource->p_shadow_resource) {
    // Locked already: hand out the same copy rather than lose the first.
    *args.data = resource->p_shadow_resource;
    return 0;
  }
  // malloc(0) may return null, which would look like exhausted memory, so an empty resource still
  // gets one byte.
  const uint32_t size = CopyLimit(resource);
  void *shadow = std::malloc(size ? size : 1);
  if (!shadow) {
    LOGIC_LOG(kLogError, "malloc error\n");
    return -1;
  }
  resource->p_shadow_resource = shadow;
  if (!DmaCopyResourceMemory(*m_device, *record, shadow, size, /*to_device=*/false)) {
    LOGIC_LOG(kLogError, "dma transfer error %s\n", std::strerror(errno));
    std::free(shadow);
    // Cleared along with the free, or the next Lock would hand out the freed copy and Unlock would
    // write it to the device.
    resource->p_shadow_resource = nullptr;
    return -1;
  }
  *args.data = shadow;
  return 0;
}

// Writes the entire shadow back, even if the caller only read it, then frees it whether or not the
// transfer worked. After a failed transfer the host's changes are therefore gone and a new Lock is
// needed.
int VPUResourceManagerVPU::Unlock(_UNLOCK_ARGS args) {
  _VPUResource *resource = args.resource;
  if (!resource || !resource->codec_buffer) {
    LOGIC_LOG(kLogError, "unlock of a resource without memory\n");
    return -1;
  }
  vpudrv_buffer_t *record = resource->codec_buffer;
  if (record->domain != kVpuDomainDevice)
    return 0;
  if (!resource->p_shadow_resource) {
    LOGIC_LOG(kLogError, "p_shadow_resource is nullptr\n");
    return 0;
  }
  const bool ok = DmaCopyResourceMemory(*m_device, *record, resource->p_shadow_resource,
                                        CopyLimit(resource), /*to_device=*/true);
  // Taken before free, which may overwrite the transfer's errno.
  const int error = errno;
  std::free(resource->p_shadow_resource);
  resource->p_shadow_resource = nullptr;
  if (!ok) {
    LOGIC_LOG(kLogError, "dma transfer error %s\n", std::strerror(error));
    return -1;
  }
  return 0;
}

int VPUResourceManagerVPU::ReadResource(void *dst, _VPUResource *resource, int size) {
  if (!dst || !resource || !resource->codec_buffer) {
    LOGIC_LOG(kLogError, "read of a resource without memory\n");
    return -1;
  }
  if (!SizeFits(resource, size))
    return -1;
  // The read limit is far below the write limit: for CPU-visible memory, 4096 bytes exceed the
  // 2048 for reads but stay within the 65536 for writes.
  return CopyResourceMemory(*m_device, m_timeout, *resource->codec_buffer, dst, size,
                            /*to_device=*/false, kCpuReadLimit);
}

int VPUResourceManagerVPU::WriteResource(_VPUResource *resource, void *src, int size) {
  if (!src || !resource || !resource->codec_buffer) {
    LOGIC_LOG(kLogError, "write of a resource without memory\n");
    return -1;
  }
  if (!SizeFits(resource, size))
    return -1;
  return CopyResourceMemory(*m_device, m_timeout, *resource->codec_buffer, src, size,
                            /*to_device=*/true, kCpuWriteLimit);
}

// Copies inside device memory, without a host buffer. The size must fit both resources, as the
// transfer reads one and writes the other.
int VPUResourceManagerVPU::CopyResource(_VPUResource *dst, _VPUResource *src, int size) {
  if (!dst || !src || !dst->codec_buffer || !src->codec_buffer) {
    LOGIC_LOG(kLogError, "copy of a resource without memory\n");
    return -1;
  }
  if (!SizeFits(dst, size) || !SizeFits(src, size))
    return -1;
  // Each wait has its own timeout, so the call can block for up to twice m_timeout. If the first
  // fails, the second is skipped.
  if (Sync(m_timeout, dst->codec_buffer->dma_fd) != 0 ||
      Sync(m_timeout, src->codec_buffer->dma_fd) != 0) {
    LOGIC_LOG(kLogError, "sync error %s\n", std::strerror(errno));
    return -1;
  }
  vpu_dma_info_t info{};
  info.direction = kVpuDmaDeviceToDevice;
  info.src = *src->codec_buffer;
  info.dst = *dst->codec_buffer;
  info.size = static_cast<uint32_t>(size);
  if (!m_device->DmaTransferData(info)) {
    LOGIC_LOG(kLogError, "dma transfer error %s\n", std::strerror(errno));
    return -1;
  }
  return 0;
}

// A fixed number; the device is not asked.
int VPUResourceManagerVPU::GetDetectChipID() { return 17; }
