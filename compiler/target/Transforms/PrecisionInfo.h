//===- PrecisionInfo.h - Precision of an existing instruction -------------===//
//
// Passes that replace an instruction give the replacement the precision of
// the old one: its fast-math flags and its "mediumPrecision" mark.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace llvm {
class Function;
class Value;
} // namespace llvm

namespace pxc {

// Metadata kind of the medium-precision mark (an empty node).
constexpr llvm::StringLiteral MediumPrecisionMDName("mediumPrecision");

struct PrecisionInfo {
  // LLVM's fast-math bits: reassoc 1, nnan 2, ninf 4, nsz 8, arcp 16,
  // contract 32, afn 64.
  uint32_t fastMathFlags = 0;
  bool mediumPrecision = false;
};

// (0, false) for anything but an instruction; the flags only for operations
// that can carry fast-math flags.
PrecisionInfo getPrecisionInfo(const llvm::Value *V);

// Whether an instruction of F carries the medium-precision mark.
bool hasMediumPrecisionMark(const llvm::Function &F);

} // namespace pxc
