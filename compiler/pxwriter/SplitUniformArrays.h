//===- SplitUniformArrays.h - GLSL uniform arrays a global an element -*- C++ -*-===//
//
// The GLSL code generator splits a uniform array of structures holding
// samplers into a global per element ("name", "name.0001", ...) and names
// each such array with its element count on the module's
// "GLSL.SplitUniformArrays" node ({name, count}), as elements the code
// never reads are gone by the time the writer lays the rest out. The
// writer asks about a global once per placement and per indexed read, so
// the list is read once into a table.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringMap.h"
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

class SplitUniformArrays {
public:
  explicit SplitUniformArrays(const llvm::Module &M);

  // Whether the global named Name is an element of a split uniform array;
  // Element says which.
  bool find(llvm::StringRef Name, SplitUniformArrayElement &Element) const;

private:
  // The element counts each array is listed with, in the list's order.
  llvm::StringMap<llvm::SmallVector<uint32_t, 1>> counts;
};

} // namespace pxc
