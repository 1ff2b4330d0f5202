// What this thread allocates while an UncountedAllocations lives is not
// counted by LeakSanitizer (a no-op in other builds). For calls that crash
// recovery ends on purpose: the frames it abandons, like those of clang's
// own in-process compile jobs, keep what they allocated, and LLVM's readers
// free little of a module they give up on.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define MIVO_TEST_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIVO_TEST_LEAK_CHECKS 1
#endif
#endif

#ifdef MIVO_TEST_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

struct UncountedAllocations {
#ifdef MIVO_TEST_LEAK_CHECKS
  UncountedAllocations() { __lsan_disable(); }
  ~UncountedAllocations() { __lsan_enable(); }
#else
  UncountedAllocations() {}
  ~UncountedAllocations() {}
#endif
  UncountedAllocations(const UncountedAllocations &) = delete;
  UncountedAllocations &operator=(const UncountedAllocations &) = delete;
};
