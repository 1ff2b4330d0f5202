//===- OperatorTable.h - LLVM codes of the GLSL operators -----------------===//
//
// One row per arithmetic, bitwise or comparison node kind: the name its
// matrix or mixed-layout form is called by, and the LLVM code for unsigned,
// signed and floating operands (an instruction opcode for arithmetic, a
// predicate for comparisons).
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

struct OperatorInfo {
  const char *name = nullptr;
  uint32_t unsignedOp = 0;
  uint32_t signedOp = 0;
  uint32_t floatOp = 0;
};

// The row of node kind Kind; an empty row for a kind without one.
OperatorInfo getOperatorInfo(uint32_t Kind);

} // namespace pxc
