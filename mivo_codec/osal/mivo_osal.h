// Exported memory and string wrappers of the codec library's OS layer.
// Sizes are signed 32-bit: a negative size is refused (memcpy/memset do
// nothing and return the destination, memcmp answers 0, malloc/realloc
// return null) instead of being widened to a huge size.
#pragma once

#include <cstddef>
#include <cstdint>

#define MIVO_OSAL_EXPORT __attribute__((visibility("default")))

extern "C" {
MIVO_OSAL_EXPORT void *mivo_osal_memcpy(void *dst, const void *src, int32_t size);
MIVO_OSAL_EXPORT int mivo_osal_memcmp(const void *first, const void *second, int32_t size);
MIVO_OSAL_EXPORT void *mivo_osal_memset(void *dst, int32_t value, int32_t size);
MIVO_OSAL_EXPORT void *mivo_osal_malloc(int32_t size);
MIVO_OSAL_EXPORT void *mivo_osal_realloc(void *ptr, int32_t size);
MIVO_OSAL_EXPORT void mivo_osal_free(void *ptr);
MIVO_OSAL_EXPORT void *mivo_osal_calloc(size_t count, size_t size);
MIVO_OSAL_EXPORT char *mivo_osal_strdup(const char *str);
}
