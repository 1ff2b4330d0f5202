/*
 * Carries out one copy between host memory and a driver record's memory, choosing between memcpy
 * and the node's DMA engine. CopyResourceMemory syncs first, so that both paths start after the
 * wait, and hands what the CPU may not or should not copy to DmaCopyResourceMemory.
 */
#include "resource_copy.h"

#include <cerrno>
#include <cstring>

#include "chip_device.h"
#include "device_interaction.h"
#include "logger/logger.h"

bool DmaCopyResourceMemory(VpuDeviceInteraction &device, const vpudrv_buffer_t &record, void *host,
                           uint32_t size, bool to_device) {
  vpu_dma_info_t info{};
  // The host side is described by address and size alone, the device side by the whole record.
  if (to_device) {
    info.direction = kVpuDmaHostToDevice;
    info.src.virt_addr = reinterpret_cast<uintptr_t>(host);
    info.src.size = size;
    info.dst = record;
  } else {
    info.direction = kVpuDmaDeviceToHost;
    info.src = record;
    info.dst.virt_addr = reinterpret_cast<uintptr_t>(host);
    info.dst.size = size;
  }
  info.size = size;
  return device.DmaTransferData(info);
}

int CopyResourceMemory(VpuDeviceInteraction &device, uint32_t timeout_ms,
                       const vpudrv_buffer_t &record, void *host, int size, bool to_device,
                       int cpu_limit) {
  if (Sync(timeout_ms, record.dma_fd) != 0) {
    LOGIC_LOG(kLogError, "sync error %s\n", std::strerror(errno));
    return -1;
  }
  void *memory = reinterpret_cast<void *>(static_cast<uintptr_t>(record.virt_addr));
  // The limit is inclusive. A visible record without a mapping still goes by DMA. Size must not be
  // negative: the casts below would make it huge.
  if (size <= cpu_limit && record.domain == kVpuDomainVisible && memory) {
    if (to_device)
      std::memcpy(memory, host, static_cast<size_t>(size));
    else
      std::memcpy(host, memory, static_cast<size_t>(size));
    return 0;
  }
  if (!DmaCopyResourceMemory(device, record, host, static_cast<uint32_t>(size), to_device)) {
    LOGIC_LOG(kLogError, "dma transfer error %s\n", std::strerror(errno));
    return -1;
  }
  return 0;
}
