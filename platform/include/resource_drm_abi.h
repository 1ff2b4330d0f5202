// Requests and records the codec's DRM memory manager sends on the GPU's DRM
// descriptor: the standard GEM name requests and the GPU driver's four
// private requests. Wire formats, shared with the tests' stand-in libdrm.
#pragma once

#include <fcntl.h>
#include <linux/ioctl.h>

#include <cstddef>
#include <cstdint>

namespace drm_abi {

// Flags of a PRIME export.
constexpr int kCloexec = O_CLOEXEC;
constexpr int kReadWrite = O_RDWR;

// Standard GEM requests.
struct GemClose {
  uint32_t handle;
  uint32_t pad;
};
struct GemFlink {
  uint32_t handle;
  uint32_t name; // written
};
struct GemOpen {
  uint32_t name;
  uint32_t handle; // written
  uint64_t size;   // written
};
constexpr unsigned long kIoctlGemClose = _IOW('d', 0x09, GemClose);
constexpr unsigned long kIoctlGemFlink = _IOWR('d', 0x0a, GemFlink);
constexpr unsigned long kIoctlGemOpen = _IOWR('d', 0x0b, GemOpen);

// The GPU driver's own requests.
struct ChipInfo {
  uint32_t chip_id; // written
  uint32_t reserved0;
  uint8_t placement_hint; // written; non-zero asks for kGemFlagPlaced
  uint8_t reserved1[7];
};
struct GemCreate {
  uint64_t size;
  uint32_t gem_flags;
  uint32_t gem_handle; // written
};
struct GemCpuAccess {
  uint32_t gem_handle;
  uint32_t op; // kCpuPrepareOp or kCpuFinishOp
};
constexpr unsigned long kIoctlGemCreate = 0xc0106460UL;
constexpr unsigned long kIoctlGemCpuPrepare = 0x40086462UL;
constexpr unsigned long kIoctlGemCpuFinish = 0x40086463UL;
constexpr unsigned long kIoctlChipInfo = 0xc0106470UL;

constexpr uint32_t kGemFlagAlways = 1u << 26;
constexpr uint32_t kGemFlagPlaced = 1u << 28;
constexpr uint32_t kCpuPrepareOp = 3;
constexpr uint32_t kCpuFinishOp = 0;

static_assert(sizeof(GemClose) == 8 && sizeof(GemFlink) == 8 && sizeof(GemOpen) == 16,
              "GEM records");
static_assert(kIoctlGemClose == 0x40086409UL && kIoctlGemFlink == 0xc008640aUL &&
                  kIoctlGemOpen == 0xc010640bUL,
              "GEM requests");
static_assert(sizeof(ChipInfo) == 16 && offsetof(ChipInfo, placement_hint) == 8, "chip info");
static_assert(sizeof(GemCreate) == 16 && offsetof(GemCreate, gem_flags) == 8 &&
                  offsetof(GemCreate, gem_handle) == 12,
              "GEM create");
static_assert(sizeof(GemCpuAccess) == 8, "CPU access");
static_assert(kIoctlGemCreate == _IOWR('d', 0x60, GemCreate) &&
                  kIoctlChipInfo == _IOWR('d', 0x70, ChipInfo) &&
                  kIoctlGemCpuPrepare == _IOW('d', 0x62, GemCpuAccess) &&
                  kIoctlGemCpuFinish == _IOW('d', 0x63, GemCpuAccess),
              "private requests");

// libdrm's entry points, as the manager takes them by name.
typedef int (*PrimeHandleToFdFn)(int fd, uint32_t handle, uint32_t flags, int *prime_fd);
typedef int (*PrimeFdToHandleFn)(int fd, int prime_fd, uint32_t *handle);
typedef int (*IoctlFn)(int fd, unsigned long request, void *arg);

} // namespace drm_abi
