//===- OCLMemoryInputStream.h - An istream over the caller's bytes -*- C++ -*-===//
//
// The SPIR-V reader takes a std::istream. This one reads the caller's bytes
// in place: no copy, no writing; the reader may seek within them.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>

namespace pxc {
namespace ocl {

class OCLMemoryStreamBuffer : public std::streambuf {
public:
  OCLMemoryStreamBuffer(const void *Bytes, size_t Size);

protected:
  // The SPIR-V reader asks for and returns to positions in the stream.
  pos_type seekoff(off_type Offset, std::ios_base::seekdir Dir,
                   std::ios_base::openmode Which) override;
  pos_type seekpos(pos_type Pos, std::ios_base::openmode Which) override;
};

class OCLMemoryInputStream : public std::istream {
public:
  OCLMemoryInputStream(const void *Bytes, size_t Size);

private:
  OCLMemoryStreamBuffer Buffer;
};

} // namespace ocl
} // namespace pxc
