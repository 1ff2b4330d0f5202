//===- FrontEndAlloc.h - The front end's heap allocations -------*- C++ -*-===//
//
// Every malloc, calloc and realloc of the front end goes through these, so
// that a test can fail the Nth allocation of a compile and watch each
// "out of memory" path run. Outside such a test they are the C library's
// calls; what they return is freed with free().
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>

namespace pxc {

void *FrontEndMalloc(size_t Size);
void *FrontEndCalloc(size_t Count, size_t Size);
void *FrontEndRealloc(void *Block, size_t Size);

// Allocations that failed on this thread since it started, for the
// driver's check that a failed compile says "out of memory".
uint64_t FrontEndFailedAllocations();

// Test switch, per thread: from this call on, the Nth allocation (counting
// from 1) fails, and every later one; 0 turns failing off. Counting restarts
// at every call.
void SetFrontEndAllocationFailure(uint64_t FailAt);
// The allocations counted on this thread since the last call above.
uint64_t FrontEndAllocationCount();

} // namespace pxc
