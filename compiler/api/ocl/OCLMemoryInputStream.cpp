//===- OCLMemoryInputStream.cpp - An istream over the caller's bytes ------===//
#include "api/ocl/OCLMemoryInputStream.h"

namespace pxc {
namespace ocl {

OCLMemoryStreamBuffer::OCLMemoryStreamBuffer(const void *Bytes, size_t Size) {
  // The get area is the caller's memory; streambuf never writes through it.
  char *Begin = const_cast<char *>(static_cast<const char *>(Bytes));
  if (!Begin)
    Size = 0;
  setg(Begin, Begin, Begin + Size);
}

// The buffer is a member, constructed after the base: the base is given it
// only once it exists.
OCLMemoryInputStream::OCLMemoryInputStream(const void *Bytes, size_t Size)
    : std::istream(nullptr), Buffer(Bytes, Size) {
  rdbuf(&Buffer);
}

} // namespace ocl
} // namespace pxc
