// Video memory backed by the GPU's DRM driver: GEM objects created here, or
// memory the caller already has (a dma-buf descriptor or a GEM name), mapped
// for the CPU around the GPU driver's CPU-access requests and moved through
// the VPU node's DMA engine. libdrm is not linked but loaded at construction.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "resource_drm_abi.h"
#include "vpu_resource.h"

class VpuDeviceInteraction;
struct vpudrv_buffer_t;

class VPUResourceManagerDRM : public IVPUResourceManager {
public:
  // drm_fd stays the caller's. Throws std::logic_error when no libdrm loads
  // ("dlopen fail") or it lacks a function ("can not find symble").
  VPUResourceManagerDRM(int drm_fd, std::shared_ptr<VpuDeviceInteraction> device);
  // Ends the imports and closes the GEM handles and own descriptors of the
  // memory still listed; the records themselves stay the caller's.
  ~VPUResourceManagerDRM() override;
  VPUResourceManagerDRM(const VPUResourceManagerDRM &) = delete;
  VPUResourceManagerDRM &operator=(const VPUResourceManagerDRM &) = delete;

  int CreateVPUResource(_CREATE_VPU_RESOURCE_ARGS args) override;
  int DestroyVPUResource(_DESTROY_VPU_RESOURCE_ARGS args) override;
  int ExportVPUResource(_EXPORT_VPU_RESOURCE_ARGS args) override;
  int Lock(_LOCK_ARGS args) override;
  int Unlock(_UNLOCK_ARGS args) override;
  int ReadResource(void *dst, _VPUResource *resource, int size) override;
  int WriteResource(_VPUResource *resource, void *src, int size) override;
  int GetDetectChipID() override;

  // Reads at most this many bytes of CPU-visible memory by CPU, writes at
  // most kCpuWriteLimit; larger copies go by DMA.
  static constexpr int kCpuReadLimit = 2048;
  static constexpr int kCpuWriteLimit = 65536;

private:
  void LoadLibdrm();
  int CreateNew(_CREATE_VPU_RESOURCE_ARGS &args, _VPUResource *resource);
  int Adopt(_CREATE_VPU_RESOURCE_ARGS &args, _VPUResource *resource);
  // Copies between host memory and the start of the resource through the
  // node import of its memory, made at the first copy and kept.
  int Transfer(_VPUResource *resource, void *host, int size, bool to_device);
  // Leaves the resource's record unimported, ready for the next import.
  // Ends the resource's import, if any, and frees its record.
  void ReleaseRecord(_VPUResource *resource);
  void ClearImport(_VPUResource *resource);
  // Ends the import a failed copy went through (not an adopted dma-buf's).
  void DropImport(_VPUResource *resource);
  int CloseHandle(uint32_t handle);

  uint32_t m_timeout = 10000;
  int m_drm_fd;
  uint64_t m_drm_get_chip_info = drm_abi::kIoctlChipInfo;
  uint64_t m_drm_gem_create = drm_abi::kIoctlGemCreate;
  uint64_t m_drm_gem_cpu_prepare = drm_abi::kIoctlGemCpuPrepare;
  uint64_t m_drm_gem_cpu_fini = drm_abi::kIoctlGemCpuFinish;
  // Who holds each GEM handle of the DRM descriptor. The descriptor gives
  // one handle per buffer, so records adopting the same buffer share it;
  // it is closed with the last of them.
  struct HandleHolders {
    _VPUResource *own = nullptr; // memory created here (kinds 0 and 6)
    uint32_t records = 0;        // records of adopted memory holding it
  };
  std::unordered_map<uint32_t, HandleHolders> m_handles;
  std::mutex m_mutex; // guards m_handles
  std::shared_ptr<VpuDeviceInteraction> m_device;
  drm_abi::PrimeFdToHandleFn m_drm_prime_fd_to_handle = nullptr;
  drm_abi::PrimeHandleToFdFn m_drm_prime_handle_to_fd = nullptr;
  drm_abi::IoctlFn m_drm_ioctl = nullptr;
  void *m_libdrm = nullptr;
};
