#include "resource_drm.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "chip_device.h"
#include "device_interaction.h"
#include "logger/logger.h"
#include "os_seam.h"
#include "resource_copy.h"

// Backings that cannot move data by themselves refuse: a caller must not
// read a buffer that was never filled.
int IVPUResourceManager::ReadResource(void *dst, _VPUResource *resource, int size) {
  LOGIC_LOG(kLogWarning, "function not implememt\n");
  return -1;
}

int IVPUResourceManager::WriteResource(_VPUResource *resource, void *src, int size) {
  LOGIC_LOG(kLogWarning, "function not implememt\n");
  return -1;
}

int IVPUResourceManager::CopyResource(_VPUResource *dst, _VPUResource *src, int size) {
  LOGIC_LOG(kLogWarning, "function not implememt\n");
  return -1;
}

namespace {

const char *DlErrorText() {
  const char *text = OsSeam().dlerror();
  return text ? text : "unknown error";
}

uint32_t KindOf(uint32_t flags) { return flags & kVPUResourceKindMask; }

// A driver record holds a node import once the node has given it a size.
bool IsImported(const vpudrv_buffer_t *record) { return record && record->size != 0; }

// A driver record for a dma-buf before any import: only the descriptor and
// the domain are known. GPU memory is CPU-visible unless the node places it
// out of reach (then the import has no mapping and copies go by DMA).
void ResetDriverRecord(vpudrv_buffer_t &record, int dma_fd) {
  record = vpudrv_buffer_t{};
  record.dma_fd = dma_fd;
  record.domain = kVpuDomainVisible;
}

vpudrv_buffer_t *NewDriverRecord(int dma_fd) {
  auto *record = static_cast<vpudrv_buffer_t *>(std::calloc(1, sizeof(vpudrv_buffer_t)));
  if (!record) {
    LOGIC_LOG(kLogError, "malloc error\n");
    return nullptr;
  }
  ResetDriverRecord(*record, dma_fd);
  return record;
}

} // namespace

VPUResourceManagerDRM::VPUResourceManagerDRM(int drm_fd,
                                             std::shared_ptr<VpuDeviceInteraction> device)
    : m_drm_fd(drm_fd), m_device(std::move(device)) {
  LoadLibdrm();
}

void VPUResourceManagerDRM::LoadLibdrm() {
  for (int number = 0; number <= 9 && !m_libdrm; ++number) {
    const std::string name = number == 0 ? "libdrm.so" : "libdrm.so." + std::to_string(number);
    m_libdrm = OsSeam().dlopen(name.c_str(), RTLD_NOW | RTLD_GLOBAL);
  }
  if (!m_libdrm) {
    LOGIC_LOG(kLogError, "load libdrm error: %s\n", DlErrorText());
    throw std::logic_error("dlopen fail");
  }
  m_drm_prime_handle_to_fd =
      reinterpret_cast<drm_abi::PrimeHandleToFdFn>(OsSeam().dlsym(m_libdrm, "drmPrimeHandleToFD"));
  if (m_drm_prime_handle_to_fd)
    m_drm_prime_fd_to_handle = reinterpret_cast<drm_abi::PrimeFdToHandleFn>(
        OsSeam().dlsym(m_libdrm, "drmPrimeFDToHandle"));
  if (m_drm_prime_fd_to_handle)
    m_drm_ioctl = reinterpret_cast<drm_abi::IoctlFn>(OsSeam().dlsym(m_libdrm, "drmIoctl"));
  if (!m_drm_ioctl) {
    LOGIC_LOG(kLogError, "load function error: %s\n", DlErrorText());
    // The destructor does not run for a constructor that throws.
    OsSeam().dlclose(m_libdrm);
    m_libdrm = nullptr;
    throw std::logic_error("can not find symble");
  }
}

VPUResourceManagerDRM::~VPUResourceManagerDRM() {
  std::vector<_VPUResource *> left;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &holders : m_handles)
      if (holders.second.own)
        left.push_back(holders.second.own);
    m_handles.clear();
  }
  // Memory the caller never destroyed: its handle and our descriptor would
  // otherwise stay open for the life of the DRM descriptor.
  for (_VPUResource *resource : left) {
    // The import kept since the resource's first copy.
    ReleaseRecord(resource);
    CloseHandle(resource->gem_handle);
    if (resource->dma_fd > 0)
      OsSeam().close(resource->dma_fd);
    resource->dma_fd = -1;
  }
  if (m_libdrm)
    OsSeam().dlclose(m_libdrm);
  m_device.reset();
}

int VPUResourceManagerDRM::CloseHandle(uint32_t handle) {
  drm_abi::GemClose close_args{handle, 0};
  const int result = m_drm_ioctl(m_drm_fd, drm_abi::kIoctlGemClose, &close_args);
  if (result != 0)
    LOGIC_LOG(kLogError, "DRM_IOCTL_GEM_CLOSE %d failed : %s\n", handle, std::strerror(errno));
  return result;
}

int VPUResourceManagerDRM::CreateVPUResource(_CREATE_VPU_RESOURCE_ARGS args) {
  if (!args.resource || !*args.resource) {
    LOGIC_LOG(kLogError, "no resource record to create\n");
    return -1;
  }
  const uint32_t kind = KindOf(args.flags);
  if (kind == kVPUResourceKindGemName || kind == kVPUResourceKindDmaBuf)
    return Adopt(args, *args.resource);
  return CreateNew(args, *args.resource);
}

int VPUResourceManagerDRM::CreateNew(_CREATE_VPU_RESOURCE_ARGS &args, _VPUResource *resource) {
  const bool fill = KindOf(args.flags) == kVPUResourceKindHostData;
  if (fill && args.external == 0) {
    LOGIC_LOG(kLogError, "no host data to fill the resource with\n");
    return -1;
  }
  drm_abi::ChipInfo info{};
  if (m_drm_ioctl(m_drm_fd, m_drm_get_chip_info, &info) != 0) {
    LOGIC_LOG(kLogError, "failed to get chip info: %s\n", std::strerror(errno));
    return -1;
  }
  drm_abi::GemCreate create{};
  create.size = args.size;
  create.gem_flags = drm_abi::kGemFlagAlways | (info.placement_hint ? drm_abi::kGemFlagPlaced : 0);
  int result = m_drm_ioctl(m_drm_fd, m_drm_gem_create, &create);
  if (result != 0 && errno == ENOMEM && info.placement_hint) {
    // No room where the hint asked for: anywhere will do.
    create.gem_flags &= ~drm_abi::kGemFlagPlaced;
    create.gem_handle = 0;
    result = m_drm_ioctl(m_drm_fd, m_drm_gem_create, &create);
  }
  if (result != 0) {
    // Without an object there is nothing to export: stop here.
    LOGIC_LOG(kLogError, "failed to m_drm_gem_create: %s\n", std::strerror(errno));
    return -1;
  }
  int dma_fd = -1;
  if (m_drm_prime_handle_to_fd(m_drm_fd, create.gem_handle, drm_abi::kCloexec | drm_abi::kReadWrite,
                               &dma_fd) < 0) {
    const int error = errno;
    LOGIC_LOG(kLogError, "cfailed to obtain handle from fd: %s\n", std::strerror(error));
    CloseHandle(create.gem_handle);
    return error > 0 ? -error : -1;
  }
  resource->dma_fd = dma_fd;
  resource->gem_handle = create.gem_handle;
  if (fill) {
    // The result is not used: the memory exists either way.
    WriteResource(resource, reinterpret_cast<void *>(static_cast<uintptr_t>(args.external)),
                  static_cast<int>(std::min<uint32_t>(resource->size, args.size)));
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_handles[resource->gem_handle] = {resource, 0};
  return 0;
}

int VPUResourceManagerDRM::Adopt(_CREATE_VPU_RESOURCE_ARGS &args, _VPUResource *resource) {
  const bool by_name = KindOf(args.flags) == kVPUResourceKindGemName;
  uint32_t handle = 0;
  int dma_fd = -1;
  uint64_t size = args.size;
  if (by_name) {
    drm_abi::GemOpen open_args{};
    open_args.name = static_cast<uint32_t>(args.external);
    if (m_drm_ioctl(m_drm_fd, drm_abi::kIoctlGemOpen, &open_args) != 0) {
      LOGIC_LOG(kLogError, "DRM_IOCTL_GEM_OPEN error %s\n", std::strerror(errno));
      return -1;
    }
    handle = open_args.handle;
    size = static_cast<uint32_t>(open_args.size);
  } else {
    dma_fd = static_cast<int>(static_cast<uint32_t>(args.external));
    if (m_drm_prime_fd_to_handle(m_drm_fd, dma_fd, &handle) < 0) {
      LOGIC_LOG(kLogError, "drmPrimeFDToHandle error %s\n", std::strerror(errno));
      return -1;
    }
  }

  bool handle_held = false;
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto known = m_handles.find(handle);
    if (known != m_handles.end() && known->second.own) {
      _VPUResource *existing = known->second.own;
      lock.unlock();
      ++existing->import_count;
      std::free(*args.resource);
      *args.resource = existing;
      return 0;
    }
    handle_held = known != m_handles.end();
  }

  // From here on a failure gives back what this call took; a handle that
  // other records hold stays open.
  auto give_back = [&](bool own_fd) {
    if (own_fd && dma_fd > 0)
      OsSeam().close(dma_fd);
    if (!handle_held)
      CloseHandle(handle);
  };
  if (by_name) {
    if (m_drm_prime_handle_to_fd(m_drm_fd, handle, drm_abi::kCloexec | drm_abi::kReadWrite,
                                 &dma_fd) < 0) {
      LOGIC_LOG(kLogError, "drmPrimeHandleToFD error %s\n", std::strerror(errno));
      dma_fd = -1;
      give_back(false);
      return -1;
    }
  }
  if (size == 0) {
    const off_t end = OsSeam().lseek(dma_fd, 0, SEEK_END);
    if (end <= 0 || static_cast<uint64_t>(end) > UINT32_MAX) {
      LOGIC_LOG(kLogError, "no size for dma-buf %d: %s\n", dma_fd, std::strerror(errno));
      give_back(by_name);
      return -1;
    }
    size = static_cast<uint64_t>(end);
  }
  vpudrv_buffer_t *record = NewDriverRecord(dma_fd);
  if (!record) {
    give_back(by_name);
    return -ENOMEM;
  }
  // A dma-buf is imported on the node now; memory adopted by name at its
  // first read or write.
  if (!by_name && !m_device->ImportDmaBuffer(*record, static_cast<uint32_t>(size))) {
    LOGIC_LOG(kLogError, "ImportDmaBuffer error\n");
    std::free(record);
    give_back(false);
    return -1;
  }
  resource->dma_fd = dma_fd;
  resource->codec_buffer = record;
  resource->width = args.width;
  resource->height = args.height;
  resource->format = args.format;
  resource->flags = args.flags;
  resource->size = static_cast<uint32_t>(size);
  resource->gem_handle = handle;
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_handles[handle].records;
  return 0;
}

int VPUResourceManagerDRM::DestroyVPUResource(_DESTROY_VPU_RESOURCE_ARGS args) {
  _VPUResource *resource = args.resource;
  if (!resource) {
    LOGIC_LOG(kLogError, "no resource to destroy\n");
    return -1;
  }
  bool last_holder = true;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto holders = m_handles.find(resource->gem_handle);
    if (holders != m_handles.end()) {
      if (holders->second.own != resource && holders->second.records > 1) {
        --holders->second.records;
        last_holder = false;
      } else {
        m_handles.erase(holders);
      }
    }
  }
  const int result = last_holder ? CloseHandle(resource->gem_handle) : 0;
  ReleaseRecord(resource);
  // An adopted dma-buf's descriptor belongs to the caller.
  if (resource->dma_fd > 0 && KindOf(resource->flags) != kVPUResourceKindDmaBuf)
    OsSeam().close(resource->dma_fd);
  resource->dma_fd = -1;
  return result;
}

int VPUResourceManagerDRM::ExportVPUResource(_EXPORT_VPU_RESOURCE_ARGS args) {
  if (!args.resource || !args.fd) {
    LOGIC_LOG(kLogError, "nothing to export\n");
    return -1;
  }
  if (m_drm_prime_handle_to_fd(m_drm_fd, args.resource->gem_handle,
                               drm_abi::kCloexec | drm_abi::kReadWrite, args.fd) < 0) {
    const int error = errno;
    LOGIC_LOG(kLogError, "failed to obtain handle from fd: %s\n", std::strerror(error));
    return error > 0 ? -error : -1;
  }
  return 0;
}

int VPUResourceManagerDRM::Lock(_LOCK_ARGS args) {
  if (!args.data || !args.resource) {
    LOGIC_LOG(kLogError, "nothing to lock\n");
    return -1;
  }
  *args.data = nullptr;
  _VPUResource *resource = args.resource;
  if (Sync(m_timeout, resource->dma_fd) != 0) {
    const int error = errno;
    LOGIC_LOG(kLogWarning, "%s:%d: Error wait buffer %d : %s %d.\n", __FILE__, __LINE__,
              resource->gem_handle, std::strerror(error), resource->dma_fd);
    return error > 0 ? -error : -1;
  }
  const bool mapped_before = resource->map_addr != nullptr;
  if (!mapped_before) {
    void *addr = OsSeam().mmap(nullptr, resource->size, PROT_READ | PROT_WRITE, MAP_SHARED,
                               resource->dma_fd, 0);
    if (addr == MAP_FAILED) {
      // Nothing is mapped, so there is no CPU access to prepare or finish.
      LOGIC_LOG(kLogError, "%s:%d: Error mapping buffer %d: %s .\n", __FILE__, __LINE__,
                resource->gem_handle, std::strerror(errno));
      return -1;
    }
    resource->map_addr = addr;
  }
  drm_abi::GemCpuAccess access{resource->gem_handle, drm_abi::kCpuPrepareOp};
  if (m_drm_ioctl(m_drm_fd, m_drm_gem_cpu_prepare, &access) != 0) {
    LOGIC_LOG(kLogError, "drm_gem_cpu_prepare error %s\n", std::strerror(errno));
    if (!mapped_before) {
      OsSeam().munmap(resource->map_addr, resource->size);
      resource->map_addr = nullptr;
    }
    return -1;
  }
  *args.data = resource->map_addr;
  LOGIC_LOG(kLogDebug, "VPUResourceManagerDRM LockDRM: %d  -> %p\n", resource->gem_handle,
            resource->map_addr);
  return 0;
}

int VPUResourceManagerDRM::Unlock(_UNLOCK_ARGS args) {
  _VPUResource *resource = args.resource;
  if (!resource) {
    LOGIC_LOG(kLogError, "nothing to unlock\n");
    return -1;
  }
  drm_abi::GemCpuAccess access{resource->gem_handle, drm_abi::kCpuFinishOp};
  if (m_drm_ioctl(m_drm_fd, m_drm_gem_cpu_fini, &access) != 0) {
    LOGIC_LOG(kLogError, "drm_gem_cpu_fini error %s\n", std::strerror(errno));
    return -1;
  }
  if (resource->map_addr) {
    if (OsSeam().munmap(resource->map_addr, resource->size) != 0) {
      LOGIC_LOG(kLogError, "munmap failed: %s\n", std::strerror(errno));
      return -1;
    }
    resource->map_addr = nullptr;
  }
  return 0;
}

int VPUResourceManagerDRM::ReadResource(void *dst, _VPUResource *resource, int size) {
  return Transfer(resource, dst, size, false);
}

int VPUResourceManagerDRM::WriteResource(_VPUResource *resource, void *src, int size) {
  return Transfer(resource, src, size, true);
}

int VPUResourceManagerDRM::Transfer(_VPUResource *resource, void *host, int size, bool to_device) {
  if (!resource || !host) {
    LOGIC_LOG(kLogError, "%s without a resource or host memory\n", to_device ? "write" : "read");
    return -1;
  }
  uint32_t limit = resource->size;
  if (IsImported(resource->codec_buffer))
    limit = std::min(limit, resource->codec_buffer->size);
  if (size < 0 || static_cast<uint32_t>(size) > limit) {
    LOGIC_LOG(kLogError, "size %d does not fit resource %p of %u bytes\n", size,
              static_cast<void *>(resource), limit);
    return -1;
  }

  // The node import maps the whole frame, which costs far more than a small
  // copy: it is made at the first copy and kept until the resource is
  // destroyed or a copy through it fails.
  if (!resource->codec_buffer) {
    vpudrv_buffer_t *record = NewDriverRecord(resource->dma_fd);
    if (!record)
      return -ENOMEM;
    if (!m_device->ImportDmaBuffer(*record, resource->size)) {
      LOGIC_LOG(kLogError, "ImportDmaBuffer error\n");
      std::free(record);
      return -1;
    }
    resource->codec_buffer = record;
  } else if (!IsImported(resource->codec_buffer)) {
    // Memory adopted by name, or an import that was dropped.
    if (!m_device->ImportDmaBuffer(*resource->codec_buffer, resource->size)) {
      LOGIC_LOG(kLogError, "ImportDmaBuffer error\n");
      // A refused import may have cleared the record: keep it retryable.
      ClearImport(resource);
      return -1;
    }
  }

  const int result = CopyResourceMemory(*m_device, m_timeout, *resource->codec_buffer, host, size,
                                        to_device, to_device ? kCpuWriteLimit : kCpuReadLimit);
  // The node may have dropped or moved what the import maps: the next copy
  // imports afresh.
  if (result != 0)
    DropImport(resource);
  return result;
}

void VPUResourceManagerDRM::ReleaseRecord(_VPUResource *resource) {
  if (vpudrv_buffer_t *record = resource->codec_buffer) {
    // End the node's import, or it stays listed for the device's life.
    if (IsImported(record) && !m_device->DestroyDmaBuffer(*record))
      LOGIC_LOG(kLogError, "DestroyDmaBuffer error\n");
    std::free(record);
    resource->codec_buffer = nullptr;
  }
}

void VPUResourceManagerDRM::ClearImport(_VPUResource *resource) {
  ResetDriverRecord(*resource->codec_buffer, resource->dma_fd);
}

void VPUResourceManagerDRM::DropImport(_VPUResource *resource) {
  vpudrv_buffer_t *record = resource->codec_buffer;
  // An adopted dma-buf's import is the adoption's own.
  if (!IsImported(record) || KindOf(resource->flags) == kVPUResourceKindDmaBuf)
    return;
  if (!m_device->DestroyDmaBuffer(*record)) {
    LOGIC_LOG(kLogError, "DestroyDmaBuffer error\n");
    return; // kept, and ended when the resource is destroyed
  }
  if (KindOf(resource->flags) == kVPUResourceKindGemName) {
    ClearImport(resource);
    return;
  }
  std::free(record);
  resource->codec_buffer = nullptr;
}

int VPUResourceManagerDRM::GetDetectChipID() {
  drm_abi::ChipInfo info{};
  if (m_drm_ioctl(m_drm_fd, m_drm_get_chip_info, &info) != 0) {
    LOGIC_LOG(kLogError, "failed to get chip info: %s\n", std::strerror(errno));
    return 17;
  }
  return static_cast<int>(info.chip_id);
}
