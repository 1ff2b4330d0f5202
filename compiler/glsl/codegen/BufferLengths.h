//===- BufferLengths.h - Where each buffer's run-time length is read ------===//
//
// The driver writes the element count of the run-time array that ends a
// buffer block into gl_QZMLastBufferMemberTopArrayLength, one word per
// buffer in the order of their address words (binding order, each element
// of an array of blocks a buffer of its own), so that each block's
// .length() reads its own buffer's word.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/GLSLIRBuilder.h"

#include <cstdint>

namespace pxc {

struct SymbolTable;

// The buffers the program's buffer blocks stand for (at least one).
int32_t bufferBlockSlotCount(SymbolTable *Table);

// The element of the array of blocks Base that Pointer reaches into, as an
// i32; null when Base is no array or Pointer is not reached through it.
llvm::Value *blockArrayElement(GLSLIRBuilder &Builder, llvm::Value *Pointer, llvm::Value *Base);

} // namespace pxc
