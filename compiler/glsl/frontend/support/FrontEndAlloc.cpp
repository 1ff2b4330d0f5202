//===- FrontEndAlloc.cpp - The front end's heap allocations ---------------===//
#include "glsl/frontend/support/FrontEndAlloc.h"

#include <cstdlib>

namespace pxc {

namespace {

// Per thread, so that a test's failures never reach another thread's compile.
thread_local uint64_t AllocationCount = 0;
thread_local uint64_t FailFrom = 0; // 0: never fail
thread_local uint64_t FailedCount = 0;

// Counts one allocation; true when it is to fail.
bool countAndFail() {
  ++AllocationCount;
  bool Fail = FailFrom != 0 && AllocationCount >= FailFrom;
  FailedCount += Fail;
  return Fail;
}

// Counts a failure of the C library's call.
void *countFailure(void *Block) {
  FailedCount += Block == nullptr;
  return Block;
}

} // namespace

void *FrontEndMalloc(size_t Size) {
  return countAndFail() ? nullptr : countFailure(std::malloc(Size));
}

void *FrontEndCalloc(size_t Count, size_t Size) {
  return countAndFail() ? nullptr : countFailure(std::calloc(Count, Size));
}

void *FrontEndRealloc(void *Block, size_t Size) {
  return countAndFail() ? nullptr : countFailure(std::realloc(Block, Size));
}

uint64_t FrontEndFailedAllocations() { return FailedCount; }

void SetFrontEndAllocationFailure(uint64_t FailAt) {
  AllocationCount = 0;
  FailFrom = FailAt;
}

uint64_t FrontEndAllocationCount() { return AllocationCount; }

} // namespace pxc
