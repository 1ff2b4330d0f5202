// Video memory as the media driver sees it: the resource record, the
// argument records of the resource calls, and the interface of the managers
// that back the memory (DRM, VPU driver, simulation model).
#pragma once

#include <atomic>
#include <cstdint>

#define MIVO_CODEC_EXPORT __attribute__((visibility("default")))

struct vpudrv_buffer_t;

// flags of a resource: which manager backs it, and (bits 1-4) what to create.
enum : uint32_t {
  kVPUResourceFlagDrm = 1u << 0,
  kVPUResourceFlagVpu = 1u << 5,
  kVPUResourceKindMask = 0x1e,
  kVPUResourceKindNew = 0,
  kVPUResourceKindGemName = 2,
  kVPUResourceKindDmaBuf = 4,
  kVPUResourceKindHostData = 6,
};

// One block of video memory; allocated zero-filled and freed by the device.
struct MIVO_CODEC_EXPORT _VPUResource {
  vpudrv_buffer_t *codec_buffer; // the memory's driver record, null until created or imported
  uint32_t width;                // aligned width in pixels
  uint32_t height;               // aligned height in pixels
  uint32_t format;               // CodecPixFmt
  uint32_t pitch[3];             // bytes per row of planes 0-2
  uint32_t offset[3];            // byte offset of planes 0-2
  uint32_t size;                 // total bytes
  uint32_t reserved0;
  std::atomic<int32_t> import_count; // DRM: extra adoptions of the same memory
  uint32_t flags;
  uint32_t gem_handle; // DRM only
  int32_t dma_fd;      // -1 in simulation
  void *map_addr;
  void *p_shadow_resource; // host copy of device-only memory while locked
  uint64_t reserved1[4];
};

struct MIVO_CODEC_EXPORT _CREATE_VPU_RESOURCE_ARGS {
  uint32_t width;
  uint32_t height;
  uint32_t format; // CodecPixFmt
  uint32_t size;
  uint64_t reserved0;
  _VPUResource **resource; // out: the record the device created
  uint32_t flags;
  uint32_t reserved1;
  uint64_t external; // dma-buf descriptor, GEM name or host pointer, by kind
  uint32_t domain;   // VPU manager: 1 CPU-visible, 2 device-only
  uint32_t reserved2;
  uint64_t reserved3;
};

struct MIVO_CODEC_EXPORT _DESTROY_VPU_RESOURCE_ARGS {
  _VPUResource *resource;
  uint64_t reserved;
};

struct MIVO_CODEC_EXPORT _LOCK_ARGS {
  _VPUResource *resource;
  void **data; // receives the CPU address
  uint32_t sync;
};

struct MIVO_CODEC_EXPORT _UNLOCK_ARGS {
  _VPUResource *resource;
  uint32_t sync;
};

struct MIVO_CODEC_EXPORT _EXPORT_VPU_RESOURCE_ARGS {
  _VPUResource *resource;
  int *fd; // receives a new dma-buf descriptor
};

struct MIVO_CODEC_EXPORT _END_FRAME_ARGS {
  uint64_t reserved;
};

// A backing of video memory. Results: 0 success, negative failure.
class MIVO_CODEC_EXPORT IVPUResourceManager {
public:
  virtual ~IVPUResourceManager() = default;
  virtual int CreateVPUResource(_CREATE_VPU_RESOURCE_ARGS args) = 0;
  virtual int DestroyVPUResource(_DESTROY_VPU_RESOURCE_ARGS args) = 0;
  virtual int ExportVPUResource(_EXPORT_VPU_RESOURCE_ARGS args) = 0;
  virtual int Lock(_LOCK_ARGS args) = 0;
  virtual int Unlock(_UNLOCK_ARGS args) = 0;
  // A backing that cannot copy logs a warning and returns -1, copying nothing.
  virtual int ReadResource(void *dst, _VPUResource *resource, int size);
  virtual int WriteResource(_VPUResource *resource, void *src, int size);
  virtual int CopyResource(_VPUResource *dst, _VPUResource *src, int size);
  virtual int GetDetectChipID() = 0;
  // The simulation library and its DDR adapter behind this backing; null
  // for every backing but the simulation model's.
  virtual void *GetLibHandle() const { return nullptr; }
  virtual void *GetDdrAdapter() const { return nullptr; }
};
