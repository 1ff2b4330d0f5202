//===- FreedMemoryRelease.cpp - Hand freed heap pages back -----------------===//
#include "api/ocl/FreedMemoryRelease.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pxc {
namespace ocl {

void releaseFreedMemory() {
#if defined(__GLIBC__)
  (void)malloc_trim(0);
#endif
}

} // namespace ocl
} // namespace pxc
