#include "output_import.h"

#include <cstdint>
#include <new>

#include "logger/logger.h"

namespace {

struct OutputImport {
  std::shared_ptr<VpuDeviceInteraction> node;
  vpudrv_buffer_t record{};
};

// The surface record keeps its import in the first reserved word; records
// made by the device start zero-filled.
OutputImport *ImportOf(const _VPUResource *resource) {
  auto *import = reinterpret_cast<OutputImport *>(static_cast<uintptr_t>(resource->reserved1[0]));
  return import && resource->codec_buffer == &import->record ? import : nullptr;
}

} // namespace

bool AttachOutputImport(_VPUResource *resource, const std::shared_ptr<VpuDeviceInteraction> &node) {
  auto import = std::make_unique<OutputImport>();
  import->node = node;
  import->record.dma_fd = resource->dma_fd;
  import->record.size = resource->size;
  if (!node->ImportDmaBuffer(import->record, resource->size))
    return false;
  // map_addr stays the resource manager's: its Unlock unmaps what it finds
  // there, and this mapping is the node's.
  resource->codec_buffer = &import->record;
  resource->reserved1[0] = reinterpret_cast<uintptr_t>(import.release());
  return true;
}

bool ReleaseOutputImport(_VPUResource *resource) {
  OutputImport *import = resource ? ImportOf(resource) : nullptr;
  if (!import)
    return false;
  if (!import->node->DestroyDmaBuffer(import->record))
    LOGIC_LOG(kLogError, "DestroyDmaBuffer error\n");
  resource->codec_buffer = nullptr;
  resource->reserved1[0] = 0;
  delete import;
  return true;
}
