//===- ExtInstSetNames.h - The extended instruction sets we know ----------===//
//
// A module imports extended instruction sets by name. The reader classifies
// each import by the position of its name in ExtInstSetNames, and the
// translation of non-semantic instructions compares against the same names.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace pxc {

// Position of a set's name in ExtInstSetNames.
enum class ExtInstSetKind : uint32_t {
  Unknown = 0, // any other set, "Unknown" itself included
  GLSLStd450 = 1,
  OpenCLStd = 2,
};

// "Unknown", "GLSL.std.450", "OpenCL.std", indexed by ExtInstSetKind.
llvm::ArrayRef<llvm::StringLiteral> getExtInstSetNames();

// The kind of an imported set's name: GLSLStd450 or OpenCLStd for an exact
// match, Unknown for every other name.
ExtInstSetKind classifyExtInstSet(llvm::StringRef Name);

} // namespace pxc
