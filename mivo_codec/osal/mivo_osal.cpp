/*
 * Forwards to the C library after screening signed sizes, so that a negative one is not converted
 * to a huge size_t.
 */
#include "mivo_osal.h"

#include <cstdlib>
#include <cstring>

extern "C" {

void *mivo_osal_memcpy(void *dst, const void *src, int32_t size) {
  // Size 0 also returns here, so the pointers are not touched.
  if (size <= 0)
    return dst;
  return memcpy(dst, src, static_cast<size_t>(size));
}

int mivo_osal_memcmp(const void *first, const void *second, int32_t size) {
  if (size <= 0)
    return 0;
  return memcmp(first, second, static_cast<size_t>(size));
}

void *mivo_osal_memset(void *dst, int32_t value, int32_t size) {
  if (size <= 0)
    return dst;
  return memset(dst, value, static_cast<size_t>(size));
}

void *mivo_osal_malloc(int32_t size) {
  if (size < 0)
    return nullptr;
  return malloc(static_cast<size_t>(size));
}

// On a negative size the old block is left as it was and still belongs to the caller.
void *mivo_osal_realloc(void *ptr, int32_t size) {
  if (size < 0)
    return nullptr;
  return realloc(ptr, static_cast<size_t>(size));
}

void mivo_osal_free(void *ptr) { free(ptr); }

void *mivo_osal_calloc(size_t count, size_t size) { return calloc(count, size); }

char *mivo_osal_strdup(const char *str) {
  if (!str)
    return nullptr;
  size_t length = strlen(str) + 1;
  // The length includes the terminator and must fit the int32_t parameter below.
  if (length > INT32_MAX)
    return nullptr;
  // Through the exported symbol, so a replacement of realloc applies here too.
  auto *copy = static_cast<char *>(mivo_osal_realloc(nullptr, static_cast<int32_t>(length)));
  if (copy)
    memcpy(copy, str, length);
  return copy;
}
}
