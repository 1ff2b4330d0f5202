//===- SplitUniformArrays.h - GLSL uniform arrays a global an element -*- C++ -*-===//
//
// The GLSL code generator splits a uniform array of structures holding
// samplers into a global per element ("name", "name.0001", ...) and names
// each such array with its element count on the module's
// "GLSL.SplitUniformArrays" node ({name, count}), as elements the code
// never reads are gone by the time the writer lays the rest out.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <string>

namespace llvm {
class Module;
} // namespace llvm

namespace pxc {

struct SplitUniformArrayElement {
  std::string first;  // element 0's global name
  uint32_t index = 0; // this element's
  uint32_t count = 0; // the array's elements
};

// Whether the global named Name is an element of a split uniform array of
// M; Element says which.
bool getSplitUniformArrayElement(const llvm::Module &M, llvm::StringRef Name,
                                 SplitUniformArrayElement &Element);

} // namespace pxc
