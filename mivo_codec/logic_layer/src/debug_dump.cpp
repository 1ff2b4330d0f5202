/*
 * Formats a path from printf-style arguments and writes a block of memory there as raw bytes,
 * returning silently when no file can be opened.
 */
#include "debug_dump.h"

#include <cstdio>

namespace {

// Bytes of a dump path with its terminating zero.
constexpr size_t kDumpPathSize = 255;

} // namespace

void WriteDebugDumpV(const void *data, size_t size, const char *format, va_list args) {
  char path[kDumpPathSize];
  const int length = std::vsnprintf(path, sizeof(path), format, args);
  if (length < 0 || static_cast<size_t>(length) >= sizeof(path))
    return;
  FILE *file = std::fopen(path, "wb");
  if (!file)
    return;
  // Null data or a zero size leaves an empty file, since "wb" has already created or truncated it.
  if (size > 0 && data)
    std::fwrite(data, 1, size, file);
  std::fclose(file);
}

void WriteDebugDump(const void *data, size_t size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  WriteDebugDumpV(data, size, format, args);
  va_end(args);
}
