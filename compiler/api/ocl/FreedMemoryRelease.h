//===- FreedMemoryRelease.h - Hand freed heap pages back ---------*- C++ -*-===//
//
// A build frees most of what each stage allocated (the front end's AST, the
// pipeline's copies of helpers and analyses) in small pieces that the C
// library keeps resident for later allocations. The kernel records written
// next are larger than any of those pieces, so without this they would
// take fresh pages on top.
//
//===----------------------------------------------------------------------===//
#pragma once

namespace pxc {
namespace ocl {

// Returns the heap's wholly free pages to the system (glibc's malloc_trim);
// nothing elsewhere. Allocated memory is not touched.
void releaseFreedMemory();

} // namespace ocl
} // namespace pxc
