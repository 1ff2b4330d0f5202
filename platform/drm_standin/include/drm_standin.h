// An in-process stand-in for libdrm and the GPU's DRM driver, for the codec
// tests. Built as a shared library exporting libdrm's drmIoctl,
// drmPrimeHandleToFD and drmPrimeFDToHandle, it links the stand-in VPU driver
// so that its memory is the VPU stand-in's: a test, the library's seam and
// the dlopen'ed "libdrm" share one driver state. A second build,
// libmivo_drm_standin_noioctl.so, lacks drmIoctl.
//
// Conventions:
//   - The DRM descriptor is a memfd made by OpenDevice; requests on any other
//     descriptor answer EBADF. The system's libdrm is never involved.
//   - GEM objects: GEM create, the chip-information request, CPU prepare and
//     finish (on a known handle, ENOENT otherwise), GEM_FLINK, GEM_OPEN (a new
//     handle each time) and GEM_CLOSE (EINVAL for an unknown handle). An
//     object lives while it has a handle; unknown requests answer ENOTTY.
//   - Memory: a new object is a dma-buf of the VPU stand-in (MakeDmaBuf). The
//     first PRIME descriptor of an object is that dma-buf's own descriptor, so
//     node imports resolve; later ones are duplicates sharing the memory but
//     unknown to the VPU stand-in (it has no call to alias a dma-buf yet).
//   - drmPrimeFDToHandle gives the existing handle of the object behind a
//     descriptor (its memory decides), or wraps a caller's dma-buf in a new
//     object.
//   - Fault injection: ENOMEM for GEM creates that ask for bit 28, any
//     request's n-th call, or the next PRIME conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#define DRM_STANDIN_API __attribute__((visibility("default")))

// libdrm's entry points as this library serves them.
extern "C" {
DRM_STANDIN_API int drmIoctl(int fd, unsigned long request, void *arg);
DRM_STANDIN_API int drmPrimeHandleToFD(int fd, uint32_t handle, uint32_t flags, int *prime_fd);
DRM_STANDIN_API int drmPrimeFDToHandle(int fd, int prime_fd, uint32_t *handle);
}

namespace vpu_standin {
class StandIn;
}

namespace drm_standin {

// The DRM descriptor of a new device whose memory lives in standin; one at a
// time. -1 with errno on failure.
DRM_STANDIN_API int OpenDevice(vpu_standin::StandIn &standin);
// Closes the objects still alive and the descriptor.
DRM_STANDIN_API void CloseDevice(int drm_fd);

// What the chip-information request answers.
DRM_STANDIN_API void SetChipInfo(uint32_t chip_id, uint8_t placement_hint);
// The next count GEM creates that ask for bit 28 fail with ENOMEM.
DRM_STANDIN_API void FailPlacedCreates(int count);
// The nth call of request from now fails with error.
DRM_STANDIN_API void FailRequest(unsigned long request, int error, int nth = 1);

// The next drmPrimeHandleToFD or drmPrimeFDToHandle fails with error.
DRM_STANDIN_API void FailPrime(int error);

// Observation.
DRM_STANDIN_API size_t RequestCount(unsigned long request);
DRM_STANDIN_API std::vector<uint32_t> CreateFlags(); // gem_flags of every create
// Live handles and objects, one line each.
DRM_STANDIN_API std::vector<std::string> Live();
DRM_STANDIN_API size_t HandleCount();
// Memory of the object behind a handle.
DRM_STANDIN_API bool ReadObject(uint32_t handle, uint64_t offset, void *out, size_t size);
DRM_STANDIN_API bool WriteObject(uint32_t handle, uint64_t offset, const void *data, size_t size);

// The file this library was loaded from.
DRM_STANDIN_API std::string LibraryPath();

} // namespace drm_standin
