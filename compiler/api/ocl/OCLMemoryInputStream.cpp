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
OCLMemoryStreamBuffer::pos_type OCLMemoryStreamBuffer::seekoff(off_type Offset,
                                                               std::ios_base::seekdir Dir,
                                                               std::ios_base::openmode Which) {
  if (!(Which & std::ios_base::in))
    return pos_type(off_type(-1));
  off_type Base = 0;
  if (Dir == std::ios_base::cur)
    Base = gptr() - eback();
  else if (Dir == std::ios_base::end)
    Base = egptr() - eback();
  const off_type Target = Base + Offset;
  if (Target < 0 || Target > egptr() - eback())
    return pos_type(off_type(-1));
  setg(eback(), eback() + Target, egptr());
  return pos_type(Target);
}

OCLMemoryStreamBuffer::pos_type OCLMemoryStreamBuffer::seekpos(pos_type Pos,
                                                               std::ios_base::openmode Which) {
  return seekoff(off_type(Pos), std::ios_base::beg, Which);
}

OCLMemoryInputStream::OCLMemoryInputStream(const void *Bytes, size_t Size)
    : std::istream(nullptr), Buffer(Bytes, Size) {
  rdbuf(&Buffer);
}

} // namespace ocl
} // namespace pxc
