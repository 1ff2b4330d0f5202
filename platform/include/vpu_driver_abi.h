// Wire records and requests of the kernel VPU driver, as the library sends
// them on a node's descriptor. Every request is _IO('V', nr): no size or
// direction bits, and the argument is a pointer to one of the records below.
// Because the request carries no size, the driver trusts the layout alone, so
// each record is built from fixed-width fields at natural alignment (the same
// on x86-64 and aarch64) and pinned below; a record never grows.
//
// Shared by the codec library and by the in-process stand-in driver of the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include <linux/ioctl.h>

// Request numbers (the nr of _IO('V', nr)).
enum VpuDriverRequestNr : uint32_t {
  kVdevNrAllocDmaBuffer = 0x00,
  kVdevNrFreeDmaBuffer = 0x01,
  kVdevNrGetCommonMemory = 0x06,
  kVdevNrOpenInstanceId = 0x09,
  kVdevNrCloseInstanceId = 0x0a,
  kVdevNrExportDmaBuffer = 0x0e,
  kVdevNrImportDmaBuffer = 0x0f,
  kVdevNrDmabufDestroy = 0x10,
  kVdevNrDmaFenceSignal = 0x12,
  kVdevNrDmaFenceCreate = 0x13,
  kVdevNrDmaTransfer = 0x14,
  kVdevNrGetChipInfo = 0x15,
  kVdevNrIncreaseLoad = 0x1c,
  kVdevNrExecuteSyncCmd = 0x21,
  kVdevNrSendAsyncCmd = 0x22,
  kVdevNrGetWorkload = 0x25,
  kVdevNrConfigSourceBuffer = 0x26,
  kVdevNrGetMeminfo = 0x27,
  kVdevNrGetBusinfo = 0x28,
};

constexpr uint32_t kVdevIoctlType = 'V';

// The request value of a number: 0x5600 + nr.
constexpr unsigned long VdevRequest(uint32_t nr) {
  return static_cast<unsigned long>(_IO(kVdevIoctlType, nr));
}
// The number of a request value, or -1 when it is not a 'V' request without
// size and direction bits.
constexpr int VdevRequestNr(unsigned long request) {
  return (request & ~0xffUL) == static_cast<unsigned long>(_IO(kVdevIoctlType, 0))
             ? static_cast<int>(request & 0xffUL)
             : -1;
}

constexpr unsigned long VDEV_IOCTL_ALLOC_DMA_BUFFER = VdevRequest(kVdevNrAllocDmaBuffer);
constexpr unsigned long VDEV_IOCTL_FREE_DMA_BUFFER = VdevRequest(kVdevNrFreeDmaBuffer);
constexpr unsigned long VDEV_IOCTL_GET_COMMON_MEMORY = VdevRequest(kVdevNrGetCommonMemory);
constexpr unsigned long VDEV_IOCTL_OPEN_INSTANCE_ID = VdevRequest(kVdevNrOpenInstanceId);
constexpr unsigned long VDEV_IOCTL_CLOSE_INSTANCE_ID = VdevRequest(kVdevNrCloseInstanceId);
constexpr unsigned long VDEV_IOCTL_EXPORT_DMA_BUFFER = VdevRequest(kVdevNrExportDmaBuffer);
constexpr unsigned long VDEV_IOCTL_IMPORT_DMA_BUFFER = VdevRequest(kVdevNrImportDmaBuffer);
constexpr unsigned long VDEV_IOCTL_DMABUF_DESTROY = VdevRequest(kVdevNrDmabufDestroy);
constexpr unsigned long VDEV_IOCTL_DMA_FENCE_SIGNAL = VdevRequest(kVdevNrDmaFenceSignal);
constexpr unsigned long VDEV_IOCTL_DMA_FENCE_CREATE = VdevRequest(kVdevNrDmaFenceCreate);
constexpr unsigned long VDEV_IOCTL_DMA_TRANSFER = VdevRequest(kVdevNrDmaTransfer);
constexpr unsigned long VDEV_IOCTL_GET_CHIP_INFO = VdevRequest(kVdevNrGetChipInfo);
constexpr unsigned long VDEV_IOCTL_INCREASE_LOAD = VdevRequest(kVdevNrIncreaseLoad);
constexpr unsigned long VDEV_IOCTL_EXECUTE_SYNC_CMD = VdevRequest(kVdevNrExecuteSyncCmd);
constexpr unsigned long VDEV_IOCTL_SEND_ASYNC_CMD = VdevRequest(kVdevNrSendAsyncCmd);
constexpr unsigned long VDEV_IOCTL_GET_WORKLOAD = VdevRequest(kVdevNrGetWorkload);
constexpr unsigned long VDEV_IOCTL_CONFIG_SOURCE_BUFFER = VdevRequest(kVdevNrConfigSourceBuffer);
constexpr unsigned long VDEV_IOCTL_GET_MEMINFO = VdevRequest(kVdevNrGetMeminfo);
constexpr unsigned long VDEV_IOCTL_GET_BUSINFO = VdevRequest(kVdevNrGetBusinfo);

// Memory domains of vpudrv_buffer_t::domain.
constexpr uint32_t kVpuDomainVisible = 1; // the CPU reaches it through the node
constexpr uint32_t kVpuDomainDevice = 2;  // device-only, never mapped

// One driver buffer (messages call it "CodecBuffer_t").
struct vpudrv_buffer_t {
  uint64_t phys_addr; // bus address; also the mmap offset through the node
  uint64_t reserved;  // driver-defined, copied but never set or read
  uint64_t virt_addr; // CPU address of the library's mapping, 0 when none
  uint64_t dev_addr;  // address at which the VPU sees the buffer
  uint32_t size;      // bytes
  int32_t dma_fd;     // dma-buf descriptor, -1 when none
  uint32_t domain;    // kVpuDomainVisible or kVpuDomainDevice
  uint32_t padding;
};

// Written whole by GET_CHIP_INFO; the reserved words are not read.
struct vpudrv_chip_info_t {
  uint64_t reserved0;
  uint64_t visible_limit; // largest phys_addr the library maps when sharing
  uint64_t reserved16;
  uint64_t reserved24;
  uint32_t chip_id;
  uint32_t reserved36;
  uint32_t chip_flags; // bit 0: the card has device-only memory
  uint32_t reserved44;
  uint32_t log_id;
  uint32_t product_id; // PRODUCT_CODE_E
  uint64_t reserved56;
};

// Zero-filled before GET_MEMINFO; sizes in MiB.
struct vpudrv_meminfo_t {
  uint8_t is_smallbar; // non-zero: the CPU sees only a small window
  uint8_t padding[7];
  uint64_t visiblemem_free;
  uint64_t invisiblemem_free;
};

struct vpudrv_inst_info_t {
  uint32_t reserved0;
  int32_t inst_idx; // written on open, given on close
  uint64_t reserved8;
};

struct vpudrv_load_info_t {
  uint32_t width;
  uint32_t height;
  uint32_t frame_rate;
  uint32_t codec; // CODEC_TYPE_E
};

struct vpudrv_sync_cmd_t {
  uint64_t cmd;         // address of the program
  uint64_t result;      // address of the result buffer
  uint32_t cmd_size;    // program length in 32-bit words
  uint32_t result_size; // result buffer in bytes
  int32_t cmd_type;     // CMD_TYPE_E
  uint32_t codec;       // CODEC_TYPE_E
};

// kind 0 or dma_fd -1 ends a fence list.
struct vpudrv_fence_entry_t {
  uint32_t kind;
  int32_t index; // -1 for none
  int32_t dma_fd;
  uint32_t skip_fence_track; // non-zero: the library already created a fence
};

constexpr uint32_t kVpuAsyncFenceEntries = 4;

struct vpudrv_async_cmd_t {
  uint64_t cmd;      // address of the program
  uint32_t cmd_size; // words
  vpudrv_fence_entry_t fences[kVpuAsyncFenceEntries];
  uint32_t cmd2_size; // words of the second program, 0 when none
  int32_t cmd2_fd;    // dma-buf holding the second program, -1 when none
  uint32_t cmd_type;  // CMD_TYPE_E
  int32_t extra_fd;   // one more dma-buf the command uses, -1 when none
  uint32_t padding;
};

struct vpudrv_fence_t {
  int32_t dma_fd;
  uint8_t flag;
  uint8_t padding[3];
};

// Directions of vpu_dma_info_t::direction.
constexpr uint32_t kVpuDmaHostToDevice = 0; // src.virt_addr is host memory
constexpr uint32_t kVpuDmaDeviceToHost = 1; // dst.virt_addr is host memory
constexpr uint32_t kVpuDmaDeviceToDevice = 2;

struct vpu_dma_info_t {
  vpudrv_buffer_t src;
  vpudrv_buffer_t dst;
  uint32_t size; // bytes to copy
  uint32_t direction;
};

struct vpudrv_workload_t {
  uint32_t inst;
  uint32_t product_code;
  uint32_t workload;
};

struct vpudrv_busid_t {
  uint32_t busnumber;
};

struct vpudrv_src_buffer_t {
  int32_t index;
  uint32_t reserved;
  vpudrv_buffer_t buf;
};

#define VPU_ABI_PIN(type, size_bytes, align_bytes)                                                 \
  static_assert(sizeof(type) == (size_bytes), #type " size");                                      \
  static_assert(alignof(type) == (align_bytes), #type " alignment")
#define VPU_ABI_AT(type, field, offset)                                                            \
  static_assert(offsetof(type, field) == (offset), #type "::" #field " offset")

VPU_ABI_PIN(vpudrv_buffer_t, 48, 8);
VPU_ABI_AT(vpudrv_buffer_t, phys_addr, 0);
VPU_ABI_AT(vpudrv_buffer_t, reserved, 8);
VPU_ABI_AT(vpudrv_buffer_t, virt_addr, 16);
VPU_ABI_AT(vpudrv_buffer_t, dev_addr, 24);
VPU_ABI_AT(vpudrv_buffer_t, size, 32);
VPU_ABI_AT(vpudrv_buffer_t, dma_fd, 36);
VPU_ABI_AT(vpudrv_buffer_t, domain, 40);

VPU_ABI_PIN(vpudrv_chip_info_t, 64, 8);
VPU_ABI_AT(vpudrv_chip_info_t, visible_limit, 8);
VPU_ABI_AT(vpudrv_chip_info_t, chip_id, 32);
VPU_ABI_AT(vpudrv_chip_info_t, chip_flags, 40);
VPU_ABI_AT(vpudrv_chip_info_t, log_id, 48);
VPU_ABI_AT(vpudrv_chip_info_t, product_id, 52);

VPU_ABI_PIN(vpudrv_meminfo_t, 24, 8);
VPU_ABI_AT(vpudrv_meminfo_t, is_smallbar, 0);
VPU_ABI_AT(vpudrv_meminfo_t, visiblemem_free, 8);
VPU_ABI_AT(vpudrv_meminfo_t, invisiblemem_free, 16);

VPU_ABI_PIN(vpudrv_inst_info_t, 16, 8);
VPU_ABI_AT(vpudrv_inst_info_t, inst_idx, 4);

VPU_ABI_PIN(vpudrv_load_info_t, 16, 4);
VPU_ABI_AT(vpudrv_load_info_t, width, 0);
VPU_ABI_AT(vpudrv_load_info_t, height, 4);
VPU_ABI_AT(vpudrv_load_info_t, frame_rate, 8);
VPU_ABI_AT(vpudrv_load_info_t, codec, 12);

VPU_ABI_PIN(vpudrv_sync_cmd_t, 32, 8);
VPU_ABI_AT(vpudrv_sync_cmd_t, cmd, 0);
VPU_ABI_AT(vpudrv_sync_cmd_t, result, 8);
VPU_ABI_AT(vpudrv_sync_cmd_t, cmd_size, 16);
VPU_ABI_AT(vpudrv_sync_cmd_t, result_size, 20);
VPU_ABI_AT(vpudrv_sync_cmd_t, cmd_type, 24);
VPU_ABI_AT(vpudrv_sync_cmd_t, codec, 28);

VPU_ABI_PIN(vpudrv_fence_entry_t, 16, 4);
VPU_ABI_AT(vpudrv_fence_entry_t, kind, 0);
VPU_ABI_AT(vpudrv_fence_entry_t, index, 4);
VPU_ABI_AT(vpudrv_fence_entry_t, dma_fd, 8);
VPU_ABI_AT(vpudrv_fence_entry_t, skip_fence_track, 12);

VPU_ABI_PIN(vpudrv_async_cmd_t, 96, 8);
VPU_ABI_AT(vpudrv_async_cmd_t, cmd, 0);
VPU_ABI_AT(vpudrv_async_cmd_t, cmd_size, 8);
VPU_ABI_AT(vpudrv_async_cmd_t, fences, 12);
VPU_ABI_AT(vpudrv_async_cmd_t, cmd2_size, 76);
VPU_ABI_AT(vpudrv_async_cmd_t, cmd2_fd, 80);
VPU_ABI_AT(vpudrv_async_cmd_t, cmd_type, 84);
VPU_ABI_AT(vpudrv_async_cmd_t, extra_fd, 88);

VPU_ABI_PIN(vpudrv_fence_t, 8, 4);
VPU_ABI_AT(vpudrv_fence_t, dma_fd, 0);
VPU_ABI_AT(vpudrv_fence_t, flag, 4);

VPU_ABI_PIN(vpu_dma_info_t, 104, 8);
VPU_ABI_AT(vpu_dma_info_t, src, 0);
VPU_ABI_AT(vpu_dma_info_t, dst, 48);
VPU_ABI_AT(vpu_dma_info_t, size, 96);
VPU_ABI_AT(vpu_dma_info_t, direction, 100);

VPU_ABI_PIN(vpudrv_workload_t, 12, 4);
VPU_ABI_AT(vpudrv_workload_t, inst, 0);
VPU_ABI_AT(vpudrv_workload_t, product_code, 4);
VPU_ABI_AT(vpudrv_workload_t, workload, 8);

VPU_ABI_PIN(vpudrv_busid_t, 4, 4);
VPU_ABI_AT(vpudrv_busid_t, busnumber, 0);

VPU_ABI_PIN(vpudrv_src_buffer_t, 56, 8);
VPU_ABI_AT(vpudrv_src_buffer_t, index, 0);
VPU_ABI_AT(vpudrv_src_buffer_t, reserved, 4);
VPU_ABI_AT(vpudrv_src_buffer_t, buf, 8);

#undef VPU_ABI_AT
#undef VPU_ABI_PIN
