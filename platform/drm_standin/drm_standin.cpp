/*
 * Emulates a DRM device in memory, with one process-wide Device holding the object and handle
 * tables behind a mutex. drmIoctl counts a request, checks the descriptor, applies an injected
 * fault and then dispatches; the PRIME calls convert between handles and descriptors over the same
 * tables. Handles keep objects alive, and the last one to go releases the memory. OpenDevice must
 * come first, and the StandIn given to it has to outlive the matching CloseDevice, which still
 * closes descriptors through it.
 */
#include "drm_standin.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "resource_drm_abi.h"
#include "vpu_standin.h"

namespace {

// One GEM object, which several handles may name. dev and ino identify its memory, so that a
// descriptor with another number can be matched to it.
struct Object {
  uint64_t id = 0;
  uint64_t size = 0;
  int memory = -1;        // our own descriptor of the memory (not the VPU stand-in's)
  int registered_fd = -1; // the VPU stand-in's dma-buf, until handed out
  dev_t dev = 0;
  ino_t ino = 0;
  uint32_t name = 0; // flink name, 0 none
};

// A pending injected failure; remaining is how many matching calls are left, the failing one
// included.
struct Fault {
  unsigned long request;
  int remaining;
  int error;
};

// The id, handle and name counters are not reset by OpenDevice, so a handle from an earlier device
// does not reappear soon in a later one. They start at 1, which leaves 0 to mean "no flink name".
struct Device {
  std::mutex mu;
  vpu_standin::StandIn *standin = nullptr;
  int fd = -1;
  uint32_t chip_id = 7;
  uint8_t placement_hint = 0;
  int failing_placed_creates = 0;
  int prime_error = 0;
  std::vector<Fault> faults;
  std::map<unsigned long, size_t> requests;
  std::vector<uint32_t> create_flags;
  uint64_t next_object = 1;
  uint32_t next_handle = 1;
  uint32_t next_name = 1;
  std::map<uint64_t, Object> objects;
  std::map<uint32_t, uint64_t> handles; // handle -> object
};

Device &Dev() {
  static Device device;
  return device;
}

int Fail(int error) {
  errno = error;
  return -1;
}

// Frees the object unless a handle still refers to it, so callers remove the handle first. The id
// must exist, since the lookup by operator[] would otherwise insert an empty object.
void Release(Device &d, uint64_t id) {
  for (const auto &handle : d.handles)
    if (handle.second == id)
      return;
  Object &object = d.objects[id];
  ::close(object.memory);
  if (object.registered_fd >= 0 && d.standin)
    d.standin->SeamTable().close(object.registered_fd);
  d.objects.erase(id);
}

uint32_t NewHandle(Device &d, uint64_t id) {
  const uint32_t handle = d.next_handle++;
  d.handles[handle] = id;
  return handle;
}

// Each handle entry refers to a live object, so the lookup does not insert. The pointer holds
// until that object is erased, as map elements do not move.
Object *ObjectOf(Device &d, uint32_t handle) {
  auto found = d.handles.find(handle);
  return found == d.handles.end() ? nullptr : &d.objects[found->second];
}

// Counts down on matching requests only: with nth 3, remaining goes 3, 2, 1 and the third call
// brings it to 0 and fails. Unused in the build without drmIoctl.
[[maybe_unused]] bool TakeFault(Device &d, unsigned long request, int *error) {
  for (auto it = d.faults.begin(); it != d.faults.end(); ++it) {
    if (it->request != request || --it->remaining > 0)
      continue;
    *error = it->error;
    d.faults.erase(it);
    return true;
  }
  return false;
}

// The error set for the next prime call, taken once; 0 when none is set.
int TakePrimeError(Device &d) {
  const int error = d.prime_error;
  d.prime_error = 0;
  return error;
}

// The object of handle when [offset, offset + size) lies inside it.
Object *ObjectRange(Device &d, uint32_t handle, uint64_t offset, size_t size) {
  Object *object = ObjectOf(d, handle);
  // Subtracting avoids the wrap that offset + size could have. In an object of 4096 bytes, offset
  // 4000 leaves 96, so a size of 200 is refused.
  if (!object || offset > object->size || size > object->size - offset)
    return nullptr;
  return object;
}

// A new object over a duplicate of fd's memory.
Object *Wrap(Device &d, int fd, int registered_fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return nullptr;
  Object object;
  object.id = d.next_object++;
  // A duplicate keeps the memory reachable after the caller closes fd. On failure registered_fd is
  // left open for the caller to deal with.
  object.memory = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (object.memory < 0)
    return nullptr;
  object.size = static_cast<uint64_t>(st.st_size);
  object.registered_fd = registered_fd;
  object.dev = st.st_dev;
  object.ino = st.st_ino;
  return &(d.objects[object.id] = object);
}

int CreateObject(Device &d, drm_abi::GemCreate &create) {
  if (create.size == 0 || create.size > UINT32_MAX)
    return Fail(EINVAL);
  // Comes after the size check, so a create refused for its size does not use up one of the
  // requested failures.
  if ((create.gem_flags & drm_abi::kGemFlagPlaced) && d.failing_placed_creates > 0) {
    --d.failing_placed_creates;
    return Fail(ENOMEM);
  }
  const int fd = d.standin->MakeDmaBuf(static_cast<uint32_t>(create.size));
  if (fd < 0)
    return -1;
  // The same descriptor serves twice: its memory is duplicated for our own access, and it is
  // itself kept for the first PRIME export.
  Object *object = Wrap(d, fd, fd);
  if (!object) {
    // Saved first, because the close may overwrite errno.
    const int error = errno;
    d.standin->SeamTable().close(fd);
    return Fail(error);
  }
  create.gem_handle = NewHandle(d, object->id);
  return 0;
}

// Runs with the device lock held and relies on drmIoctl having refused a null arg.
[[maybe_unused]] int Dispatch(Device &d, unsigned long request, void *arg) {
  using namespace drm_abi;
  switch (request) {
  case kIoctlChipInfo: {
    auto &info = *static_cast<ChipInfo *>(arg);
    info.chip_id = d.chip_id;
    info.placement_hint = d.placement_hint;
    return 0;
  }
  case kIoctlGemCreate:
    return CreateObject(d, *static_cast<GemCreate *>(arg));
  case kIoctlGemCpuPrepare:
  case kIoctlGemCpuFinish: {
    auto &access = *static_cast<GemCpuAccess *>(arg);
    const uint32_t op = request == kIoctlGemCpuPrepare ? kCpuPrepareOp : kCpuFinishOp;
    if (access.op != op)
      return Fail(EINVAL);
    return ObjectOf(d, access.gem_handle) ? 0 : Fail(ENOENT);
  }
  case kIoctlGemFlink: {
    auto &flink = *static_cast<GemFlink *>(arg);
    Object *object = ObjectOf(d, flink.handle);
    if (!object)
      return Fail(ENOENT);
    // The name is given once; a later flink of the same object returns the same name.
    if (object->name == 0)
      object->name = d.next_name++;
    flink.name = object->name;
    return 0;
  }
  case kIoctlGemOpen: {
    auto &open_args = *static_cast<GemOpen *>(arg);
    for (auto &entry : d.objects) {
      // Objects without a flink have name 0, so a request for name 0 must not match them.
      if (open_args.name != 0 && entry.second.name == open_args.name) {
        open_args.handle = NewHandle(d, entry.first);
        open_args.size = entry.second.size;
        return 0;
      }
    }
    return Fail(ENOENT);
  }
  case kIoctlGemClose: {
    auto found = d.handles.find(static_cast<GemClose *>(arg)->handle);
    if (found == d.handles.end())
      return Fail(EINVAL);
    const uint64_t id = found->second;
    // The handle goes before Release, which would otherwise find it and keep the object. The id
    // was copied because erasing invalidates found.
    d.handles.erase(found);
    Release(d, id);
    return 0;
  }
  default:
    return Fail(ENOTTY);
  }
}

} // namespace

extern "C" {

#ifndef DRM_STANDIN_WITHOUT_IOCTL
DRM_STANDIN_API int drmIoctl(int fd, unsigned long request, void *arg) {
  Device &d = Dev();
  std::lock_guard<std::mutex> lock(d.mu);
  // Counted before any check, so refused calls show in RequestCount too.
  ++d.requests[request];
  if (fd < 0 || fd != d.fd || !d.standin)
    return Fail(EBADF);
  if (!arg)
    return Fail(EFAULT);
  // Recorded ahead of the faults, so CreateFlags also lists creates that then fail.
  if (request == drm_abi::kIoctlGemCreate)
    d.create_flags.push_back(static_cast<drm_abi::GemCreate *>(arg)->gem_flags);
  int error = 0;
  // An injected failure returns before Dispatch, so it leaves objects and handles unchanged.
  if (TakeFault(d, request, &error))
    return Fail(error);
  return Dispatch(d, request, arg);
}
#endif

DRM_STANDIN_API int drmPrimeHandleToFD(int fd, uint32_t handle, uint32_t flags, int *prime_fd) {
  (void)flags;
  Device &d = Dev();
  std::lock_guard<std::mutex> lock(d.mu);
  // Taken before the argument checks, so a call with bad arguments uses up the injected error as
  // well.
  if (const int error = TakePrimeError(d))
    return Fail(error);
  if (fd < 0 || fd != d.fd || !prime_fd)
    return Fail(EBADF);
  Object *object = ObjectOf(d, handle);
  if (!object)
    return Fail(ENOENT);
  if (object->registered_fd >= 0) {
    *prime_fd = object->registered_fd;
    // From here the descriptor belongs to the caller, and Release will not close it.
    object->registered_fd = -1;
    return 0;
  }
  const int dup_fd = ::fcntl(object->memory, F_DUPFD_CLOEXEC, 0);
  if (dup_fd < 0)
    return -1;
  *prime_fd = dup_fd;
  return 0;
}

DRM_STANDIN_API int drmPrimeFDToHandle(int fd, int prime_fd, uint32_t *handle) {
  Device &d = Dev();
  std::lock_guard<std::mutex> lock(d.mu);
  if (const int error = TakePrimeError(d))
    return Fail(error);
  if (fd < 0 || fd != d.fd || !handle)
    return Fail(EBADF);
  struct stat st {};
  if (prime_fd < 0 || ::fstat(prime_fd, &st) != 0)
    return Fail(EBADF);
  // Compares the file behind the descriptor, not its number, so a duplicate finds the same object.
  for (const auto &entry : d.objects) {
    if (entry.second.dev != st.st_dev || entry.second.ino != st.st_ino)
      continue;
    // Returns the lowest existing handle and adds none: after importing the same memory twice, a
    // single GEM_CLOSE of that handle ends both uses.
    for (const auto &h : d.handles) {
      if (h.second == entry.first) {
        *handle = h.first;
        return 0;
      }
    }
  }
  // No registered descriptor: prime_fd stays the caller's, and the object works on its own
  // duplicate.
  Object *object = Wrap(d, prime_fd, -1);
  if (!object)
    return -1;
  *handle = NewHandle(d, object->id);
  return 0;
}

} // extern "C"

namespace drm_standin {

int OpenDevice(vpu_standin::StandIn &standin) {
  Device &d = Dev();
  std::lock_guard<std::mutex> lock(d.mu);
  if (d.fd >= 0)
    return Fail(EBUSY);
  // The memfd holds no data here; it supplies a real descriptor number for the other calls to
  // compare with.
  d.fd = ::memfd_create("drm-standin", MFD_CLOEXEC);
  if (d.fd < 0)
    return -1;
  d.standin = &standin;
  d.chip_id = 7;
  d.placement_hint = 0;
  d.failing_placed_creates = 0;
  d.prime_error = 0;
  // Faults, counts and flags start afresh, so set up failures after opening the device.
  d.faults.clear();
  d.requests.clear();
  d.create_flags.clear();
  return d.fd;
}

void CloseDevice(int drm_fd) {
  Device &d = Dev();
  std::lock_guard<std::mutex> lock(d.mu);
  // Any descriptor but the open device's is ignored, so a second close does nothing.
  if (drm_fd != d.fd || d.fd < 0)
    return;
  // Handles go first, because Release keeps an object that still has one and the loop below would
  // not end.
  d.handles.clear();
  while (!d.objects.empty())
    Release(d, d.objects.begin()->first);
  ::close(d.fd);
  d.fd = -1;
  // Cleared after the objects are gone, since Release needs it to close their registered
  // descriptors.
  d.standin = nullptr;
}

void SetChipInfo(uint32_t chip_id, uint8_t placement_hint) {
  Device &d = Dev();
  std::lock_guard<std::mutex> lock(d.mu);
  d.chip_id = chip_id;
  d.placement_hint = placement_hint;
}

void FailPlacedCreates(int count) {
  Device &d = Dev();
  std::lock_guard<std::mutex> lock(d.mu);
  d.failing_placed_creates = count;
}

// Replaces an error still waiting; 0 cancels it.
void FailPrime(int error) {
  Device &d = Dev();
  std::lock_guard<std::mutex> lock(d.mu);
  d.prime_error = error;
}

void FailRequest(unsigned long request, int error, int nth) {
  Device &d = Dev();
  std::lock_guard<std::mutex> lock(d.mu);
  d.faults.push_back({request, nth, error});
}

// Counts since the last OpenDevice. Uses find so that asking does not add an entry.
size_t RequestCount(unsigned long request) {
  Device &d = Dev();
  std::lock_guard<std::mutex> lock(d.mu);
  auto found = d.requests.find(request);
  return found == d.requests.end() ? 0 : found->second;
}

std::vector<uint32_t> CreateFlags() {
  Device &d = Dev();
  std::lock_guard<std::mutex> lock(d.mu);
  return d.create_flags;
}

// Handles come first, then objects, each in ascending order, for example "handle 3 -> object#2"
// and "object#2 size 4096".
std::vector<std::string> Live() {
  Device &d = Dev();
  std::lock_guard<std::mutex> lock(d.mu);
  std::vector<std::string> lines;
  for (const auto &h : d.handles)
    lines.push_back("handle " + std::to_string(h.first) + " -> object#" + std::to_string(h.second));
  for (const auto &o : d.objects)
    lines.push_back("object#" + std::to_string(o.first) + " size " + std::to_string(o.second.size));
  return lines;
}

size_t HandleCount() {
  Device &d = Dev();
  std::lock_guard<std::mutex> lock(d.mu);
  return d.handles.size();
}

bool ReadObject(uint32_t handle, uint64_t offset, void *out, size_t size) {
  Device &d = Dev();
  std::lock_guard<std::mutex> lock(d.mu);
  const Object *object = ObjectRange(d, handle, offset, size);
  if (!object)
    return false;
  // pread leaves the file position alone, which descriptors duplicated from this one share. A
  // short read counts as failure.
  return ::pread(object->memory, out, size, static_cast<off_t>(offset)) ==
         static_cast<ssize_t>(size);
}

bool WriteObject(uint32_t handle, uint64_t offset, const void *data, size_t size) {
  Device &d = Dev();
  std::lock_guard<std::mutex> lock(d.mu);
  const Object *object = ObjectRange(d, handle, offset, size);
  if (!object)
    return false;
  return ::pwrite(object->memory, data, size, static_cast<off_t>(offset)) ==
         static_cast<ssize_t>(size);
}

// Looks up the address of this very function, so dladdr reports the library containing it; empty
// when the lookup fails.
std::string LibraryPath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void *>(&LibraryPath), &info) == 0 || !info.dli_fname)
    return std::string();
  return info.dli_fname;
}

} // namespace drm_standin
