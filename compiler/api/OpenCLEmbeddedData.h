//===- OpenCLEmbeddedData.h - OpenCL data carried inside the library ------===//
//
// An OpenCL C compile gets the built-in declarations that clang's own table
// lacks from text carried inside the library, in two variants (without and
// with fp64), and from twelve clang precompiled headers of that text, one
// per fp64 setting, OpenCL version band and device width. The descriptors
// are constant; the data is made when the library is built.
//
// A descriptor whose data is null is not built yet: a compile that needs it
// gets an internal error (isOpenCLEmbeddedDataBuilt) and must not read it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"

#include <cstdint>

namespace llvm {
class LLVMContext;
} // namespace llvm

namespace pxc {

// The versions a precompiled header serves: below 2.0, 2.x, 3.0 and above.
enum class OpenCLVersionBand : uint8_t { Any = 0, CL12 = 1, CL20 = 2, CL30 = 3 };

// The device a precompiled header is made for.
enum class OpenCLEmbeddedTarget : uint8_t { Any = 0, ZYT = 1, ZYT64 = 2 };

struct OpenCLEmbeddedData {
  const void *data;            // null until built
  uint64_t size;               // bytes
  uint8_t isText;              // 1: declaration text, 0: precompiled header
  uint8_t hasFP64;             // declares the double types and functions
  OpenCLVersionBand band;      // Any for the texts
  OpenCLEmbeddedTarget target; // Any for the texts
};

// The 14 descriptors: the two texts (without, with fp64), then the twelve
// precompiled headers ordered by fp64, version band and device.
llvm::ArrayRef<OpenCLEmbeddedData> getOpenCLEmbeddedData();

// The band of an OpenCL C version written as major * 100 + minor * 10.
OpenCLVersionBand getOpenCLVersionBand(unsigned Version);

const OpenCLEmbeddedData &getOpenCLBuiltinDeclarations(bool FP64);
const OpenCLEmbeddedData &getOpenCLPrecompiledHeader(bool FP64, OpenCLVersionBand Band,
                                                     OpenCLEmbeddedTarget Target);

// Whether Data is built; if not, reports an internal error naming it to the
// compile of Ctx.
bool isOpenCLEmbeddedDataBuilt(const OpenCLEmbeddedData &Data, llvm::LLVMContext &Ctx);

} // namespace pxc
