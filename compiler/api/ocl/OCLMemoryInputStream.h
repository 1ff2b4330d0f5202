//===- OCLMemoryInputStream.h - An istream over the caller's bytes -*- C++ -*-===//
//
// The SPIR-V reader takes a std::istream. This one reads the caller's bytes
// in place: no copy, no seeking, no writing.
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
};

class OCLMemoryInputStream : public std::istream {
public:
  OCLMemoryInputStream(const void *Bytes, size_t Size);

private:
  OCLMemoryStreamBuffer Buffer;
};

} // namespace ocl
} // namespace pxc
