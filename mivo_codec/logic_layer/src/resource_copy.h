// Copies between host memory and the memory behind a VPU driver record,
// shared by the resource managers that reach their memory through the node.
#pragma once

#include <cstdint>

#include "vpu_driver_abi.h"

class VpuDeviceInteraction;

// Moves size bytes between host and the start of record's memory by the
// node's DMA engine; false (errno set) when the node refuses. Logs nothing.
bool DmaCopyResourceMemory(VpuDeviceInteraction &device, const vpudrv_buffer_t &record, void *host,
                           uint32_t size, bool to_device);

// Syncs with the device, then moves size bytes between host and the start
// of record's memory: by CPU when the memory is CPU-visible and size is at
// most cpu_limit, by DMA otherwise. 0, or -1 after logging the failure.
int CopyResourceMemory(VpuDeviceInteraction &device, uint32_t timeout_ms,
                       const vpudrv_buffer_t &record, void *host, int size, bool to_device,
                       int cpu_limit);
