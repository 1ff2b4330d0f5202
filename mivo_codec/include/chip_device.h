// ChipDevice, the library's entry: one per graphics card (or one simulation
// device). It opens its own VPU node, answers chip capabilities, and builds
// and owns the decoders and encoders, each on a node of its own.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "chip_caps.h"
#include "codec_interfaces.h"
#include "codec_pix_fmt.h"
#include "vpu_resource.h"

#define MIVO_CODEC_EXPORT __attribute__((visibility("default")))

class VpuDeviceInteraction;
class VpuNodeManager;

// Codec standards.
typedef uint32_t CodecType;
enum : CodecType {
  kCodecTypeAvc = 0,
  kCodecTypeHevc = 12,
  kCodecTypeAv1 = 16,
  kCodecTypeIpcModel = 17, // encoder requests of 17 and 18 get the simulation encoder
  kCodecTypeIpcModelAlt = 18,
};

struct MIVO_CODEC_EXPORT _CREATE_DEVICE_ARGS {
  uint32_t is_decoder; // nonzero: a decoder; 0: an encoder
  CodecType codec_type;
  void **codec;                             // receives the IDecoder* or IEncoder* on success
  VpuDeviceInteraction *device_interaction; // test only: non-null installs the Rb4 table
  int32_t node_index;                       // "/dev/vpu<node_index>" on a device without DRM
};

struct MIVO_CODEC_EXPORT _DESTROY_DEVICE_ARGS {
  uint32_t is_decoder; // names the list that holds codec
  void *codec;         // as CreateCodecDevice handed it out
};

class MIVO_CODEC_EXPORT ChipDevice {
public:
  enum : uint32_t {
    kDeviceModeNodeManager = 0, // hardware with DRM: nodes chosen by load
    kDeviceModeNodeIndex = 1,   // hardware without DRM, or simulation: nodes named by index
  };

  // Hardware device on the card at card_bus_number. A negative drm_fd gives a
  // device without DRM-backed memory whose codec nodes the caller names.
  ChipDevice(int32_t drm_fd, uint32_t card_bus_number);
  // Simulation device; the argument is not used.
  explicit ChipDevice(uint64_t unused);
  ~ChipDevice();
  ChipDevice(const ChipDevice &) = delete;
  ChipDevice &operator=(const ChipDevice &) = delete;

  // 0 with the new codec stored through args.codec, -1 on failure (nothing
  // stored).
  int32_t CreateCodecDevice(_CREATE_DEVICE_ARGS args);
  // 0 when args.codec was null or found in the named list and deleted; -1
  // when it is not in that list (nothing deleted).
  int32_t DestroyCodecDevice(_DESTROY_DEVICE_ARGS args);
  // The capability table's answer; kCodecStatusInvalidParam when the chip has
  // no table.
  int32_t GetChipCapabilites(CapsIndexType index, void *value);

  uint32_t GetDeviceMode() const { return m_device_mode; }

  // Video memory. flags bit 0 routes a resource to the DRM memory, else bit 5
  // to the VPU driver's (simulation: the model's) memory; results are the
  // manager's, -1 for a resource no manager of this device can take.

  // Lays out record for format from the chip's alignments: width, height,
  // pitches, offsets and size; the computed size is also stored in args.size
  // except for opaque formats. 0, or -1 for a failed alignment query, an
  // unsupported format or a layout beyond 32 bits.
  int32_t CalculateFormatResource(CodecPixFmt format, _CREATE_VPU_RESOURCE_ARGS &args,
                                  _VPUResource &record);
  // Stores the new record through args.resource (null on failure); the
  // manager sees the arguments with the aligned width, height and size.
  int32_t CreateVPUResource(_CREATE_VPU_RESOURCE_ARGS args);
  // Frees the record, except when another holder of a shared DRM resource
  // remains (0) or no manager of this device backs it (-1).
  int32_t DestroyVPUResource(_DESTROY_VPU_RESOURCE_ARGS args);
  int32_t Lock(_LOCK_ARGS args);
  int32_t Unlock(_UNLOCK_ARGS args);
  // Copies size bytes from the start of the memory; -1 when nothing was
  // copied.
  int32_t ReadResource(void *dst, _VPUResource *resource, int32_t size);
  int32_t WriteResource(_VPUResource *resource, void *src, int32_t size);
  // Always through the VPU (simulation) manager.
  int32_t CopyResource(_VPUResource *dst, _VPUResource *src, int32_t size);
  // A new dma-buf descriptor for DRM memory, through the DRM manager.
  int32_t ExportVPUResource(_EXPORT_VPU_RESOURCE_ARGS args);
  // Not supported: always -1.
  int32_t EndFrame(_END_FRAME_ARGS args);

private:
  friend class ChipDeviceTestPeer;

  // CreateCodecDevice but for turning what is thrown into -1.
  int32_t CreateCodecDeviceUnguarded(_CREATE_DEVICE_ARGS &args);
  // The manager that flags name, or null.
  IVPUResourceManager *ManagerOf(uint32_t flags) const;

  uint32_t m_device_mode = kDeviceModeNodeIndex;
  int32_t m_drm_fd = -1;
  uint32_t m_card_bus_number = 0;
  IVPUResourceManager *m_drm_resource_manager = nullptr;
  IVPUResourceManager *m_vpu_resource_manager = nullptr;
  std::list<IDecoder *> m_decoder_list;
  std::list<IEncoder *> m_encoder_list;
  std::shared_ptr<VpuDeviceInteraction> m_vpu_device;
  std::shared_ptr<IChipCaps> m_chip_caps;
  std::shared_ptr<VpuNodeManager> m_node_manager;
};

// Waits until fd is ready for writing, at most timeout_ms (clamped to
// INT_MAX). 0 ready; -1 with errno ETIME after the time-out, EINVAL on
// POLLERR/POLLNVAL, or poll's own errno.
MIVO_CODEC_EXPORT int32_t Sync(uint64_t timeout_ms, int32_t fd);

// Trace points; does nothing and never blocks.
MIVO_CODEC_EXPORT void TraceWrite(const char *format, ...) __attribute__((format(printf, 1, 2)));
