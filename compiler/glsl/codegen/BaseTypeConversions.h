//===- BaseTypeConversions.h - 16-bit narrowing of integers ---------------===//
#pragma once

#include "glsl/codegen/GLSLIRBuilder.h"

namespace llvm {
class Value;
} // namespace llvm

namespace pxc {

// V (i32 or a vector of i32) truncated to 16 bits and extended back, with
// sign when Signed is set: a medium-precision integer result.
llvm::Value *narrowTo16Bits(GLSLIRBuilder &Builder, llvm::Value *V, bool Signed);

} // namespace pxc
