//===- PrecisionState.h - Precision recorded for a pointer ----------------===//
//
// Every pointer the code generator makes keeps the precision its storage was
// created with: the fast-math flags (LLVM's bits, reassoc 1 ... afn 64), the
// medium-precision mark and the !range node put on every load through it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class MDNode;
} // namespace llvm

namespace pxc {

struct PrecisionState {
  uint32_t fastMathFlags;
  uint8_t mediumPrecision;
  llvm::MDNode *range; // null for none
};

} // namespace pxc
