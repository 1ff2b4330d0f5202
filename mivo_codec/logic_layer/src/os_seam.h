// The library's one door to the kernel and the file system: every open,
// ioctl, mmap, poll, directory read, flock and dlopen of the device, node and
// resource code goes through the table below instead of calling libc by name.
// The table defaults to libc, so the shipped library behaves exactly as with
// direct calls; tests install another table (an in-process VPU driver) through
// InstallOsSeam, which is internal to the library and never exported.
//
// Environment variables are not part of the seam: getenv stays real.
#pragma once

#include <cerrno>
#include <cstddef>

#include <dirent.h>
#include <poll.h>
#include <sys/types.h>

struct OsSeamTable {
  // open(2) with the mode always given (ignored unless O_CREAT/O_TMPFILE).
  int (*open)(const char *path, int flags, mode_t mode);
  int (*close)(int fd);
  // ioctl(2) with its one pointer argument.
  int (*ioctl)(int fd, unsigned long request, void *arg);
  void *(*mmap)(void *addr, size_t length, int prot, int flags, int fd, off_t offset);
  int (*munmap)(void *addr, size_t length);
  int (*poll)(struct pollfd *fds, nfds_t nfds, int timeout);
  off_t (*lseek)(int fd, off_t offset, int whence);
  DIR *(*opendir)(const char *name);
  struct dirent *(*readdir)(DIR *dir);
  int (*closedir)(DIR *dir);
  int (*flock)(int fd, int operation);
  int (*access)(const char *path, int mode);
  void *(*dlopen)(const char *file, int mode);
  void *(*dlsym)(void *handle, const char *name);
  int (*dlclose)(void *handle);
  char *(*dlerror)();
};

// The table in force; libc's unless a test installed another.
const OsSeamTable &OsSeam();

// OsSeamPollOne's polls after an interruption.
int OsSeamPollAgain(struct pollfd &entry, int timeout_ms);

// poll(2) through the table on the one descriptor of entry. When interrupted
// (EINTR, EAGAIN) it polls again for what is left of timeout_ms counted from
// the first interruption, so an interrupted wait lasts at most twice
// timeout_ms; a negative timeout_ms waits without limit. poll's result:
// above 0 with entry.revents set, 0 after the time-out, -1 with errno.
// Inline: a fence wait precedes every copy, and the first poll nearly
// always answers.
inline int OsSeamPollOne(struct pollfd &entry, int timeout_ms) {
  entry.revents = 0;
  const int result = OsSeam().poll(&entry, 1, timeout_ms);
  if (result >= 0 || (errno != EINTR && errno != EAGAIN))
    return result;
  return OsSeamPollAgain(entry, timeout_ms);
}

// The libc table (each entry calls the libc function of its name).
const OsSeamTable &OsSeamLibc();

// Installs table (null restores libc) and returns the table it replaces.
// The table must stay alive until it is replaced again. Calls already inside
// the old table finish there. For tests that link the static library only.
__attribute__((visibility("hidden"))) const OsSeamTable *InstallOsSeam(const OsSeamTable *table);
