/*
 * Forwards system calls through a replaceable table of function pointers that starts out as
 * libc's. Callers fetch the table with OsSeam() and call through it, so an installed table serves
 * the calls that follow. The poll retry below goes through the same table.
 */
#include "os_seam.h"

#include <atomic>
#include <cerrno>
#include <chrono>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Wrappers give each entry the table's exact signature; open and ioctl are variadic in libc, so
// their addresses would not fit.
int LibcOpen(const char *path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int LibcClose(int fd) { return ::close(fd); }
int LibcIoctl(int fd, unsigned long request, void *arg) { return ::ioctl(fd, request, arg); }
void *LibcMmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset) {
  return ::mmap(addr, length, prot, flags, fd, offset);
}
int LibcMunmap(void *addr, size_t length) { return ::munmap(addr, length); }
int LibcPoll(struct pollfd *fds, nfds_t nfds, int timeout) { return ::poll(fds, nfds, timeout); }
off_t LibcLseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
DIR *LibcOpendir(const char *name) { return ::opendir(name); }
struct dirent *LibcReaddir(DIR *dir) {
  return ::readdir(dir);
}
int LibcClosedir(DIR *dir) { return ::closedir(dir); }
int LibcFlock(int fd, int operation) { return ::flock(fd, operation); }
int LibcAccess(const char *path, int mode) { return ::access(path, mode); }
void *LibcDlopen(const char *file, int mode) { return ::dlopen(file, mode); }
void *LibcDlsym(void *handle, const char *name) { return ::dlsym(handle, name); }
int LibcDlclose(void *handle) { return ::dlclose(handle); }
char *LibcDlerror() { return ::dlerror(); }

// Filled by position: the order must match the fields of OsSeamTable.
const OsSeamTable kLibcTable = {
    LibcOpen,   LibcClose,   LibcIoctl,   LibcMmap,     LibcMunmap, LibcPoll,
    LibcLseek,  LibcOpendir, LibcReaddir, LibcClosedir, LibcFlock,  LibcAccess,
    LibcDlopen, LibcDlsym,   LibcDlclose, LibcDlerror,
};

std::atomic<const OsSeamTable *> gTable{&kLibcTable};

} // namespace

const OsSeamTable &OsSeam() { return *gTable.load(std::memory_order_acquire); }

const OsSeamTable &OsSeamLibc() { return kLibcTable; }

const OsSeamTable *InstallOsSeam(const OsSeamTable *table) {
  // The exchange swaps and reads in one step, so the caller gets exactly the table it displaced
  // and can reinstall it later.
  return gTable.exchange(table != nullptr ? table : &kLibcTable, std::memory_order_acq_rel);
}

int OsSeamPollAgain(struct pollfd &entry, int timeout_ms) {
  // The clock is read only here, once a poll was interrupted: reading it
  // costs as much as a small copy.
  using Clock = std::chrono::steady_clock;
  // A negative time-out has no deadline; the placeholder is never read.
  const Clock::time_point deadline =
      timeout_ms < 0 ? Clock::time_point() : Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int remaining = timeout_ms;
    if (timeout_ms >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // With 100 ms asked and 30 ms gone, this polls for 70. Once the deadline has passed it must
      // be 0, one last check without blocking, since a negative value would wait forever.
      remaining = left > 0 ? static_cast<int>(left) : 0;
    }
    entry.revents = 0;
    const int result = OsSeam().poll(&entry, 1, remaining);
    // A time-out (0) ends the loop as well; only EINTR and EAGAIN go round again.
    if (result >= 0 || (errno != EINTR && errno != EAGAIN))
      return result;
  }
}
