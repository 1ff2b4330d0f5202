// A cross-process advisory lock on a file.
#pragma once

#include <string>

#define MIVO_CODEC_EXPORT __attribute__((visibility("default")))

class MIVO_CODEC_EXPORT FileLock {
public:
  // Opens (creating) the file; a failure is logged and leaves the lock
  // without a descriptor, so Lock and Unlock then only log.
  explicit FileLock(const std::string &path);
  ~FileLock();
  FileLock(const FileLock &) = delete;
  FileLock &operator=(const FileLock &) = delete;

  void Lock(); // exclusive, blocking
  void Unlock();

private:
  std::string m_path;
  int m_fd = -1;
};
