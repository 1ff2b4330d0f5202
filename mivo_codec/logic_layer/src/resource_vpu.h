// Video memory that the VPU driver itself allocates and exports as dma-bufs.
// Device-only memory (domain 2) is reached through a host shadow copy between
// Lock and Unlock, and through the node's DMA engine for reads and writes.
#pragma once

#include <cstdint>
#include <memory>

#include "vpu_resource.h"

class VpuDeviceInteraction;

class VPUResourceManagerVPU : public IVPUResourceManager {
public:
  VPUResourceManagerVPU(uint32_t timeout_ms, std::shared_ptr<VpuDeviceInteraction> device);
  ~VPUResourceManagerVPU() override;

  int CreateVPUResource(_CREATE_VPU_RESOURCE_ARGS args) override;
  // 1 when the node released the export, -1 when it did not (the record is
  // freed either way), 0 for a resource without memory.
  int DestroyVPUResource(_DESTROY_VPU_RESOURCE_ARGS args) override;
  int ExportVPUResource(_EXPORT_VPU_RESOURCE_ARGS args) override;
  int Lock(_LOCK_ARGS args) override;
  int Unlock(_UNLOCK_ARGS args) override;
  int ReadResource(void *dst, _VPUResource *resource, int size) override;
  int WriteResource(_VPUResource *resource, void *src, int size) override;
  int CopyResource(_VPUResource *dst, _VPUResource *src, int size) override;
  int GetDetectChipID() override;

  // Reads at most this many bytes of CPU-visible memory by CPU, writes at
  // most kCpuWriteLimit; larger copies and device-only memory go by DMA.
  static constexpr int kCpuReadLimit = 2048;
  static constexpr int kCpuWriteLimit = 65536;

private:
  uint32_t m_timeout;
  std::shared_ptr<VpuDeviceInteraction> m_device;
};
