//===- ConstantBytes.h - Constants of a type from recorded bytes ----------===//
//
// A caller recorded the bytes of a value (a kernel argument, an array of
// them) and wants it back as an LLVM constant of the value's type. Reads
// take the host's byte order and need no alignment. The cursor carries the
// end of the recorded bytes: a value that would read past it is not
// representable and gives null, as every type that is no number, array of
// numbers or fixed vector of numbers does.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace llvm {
class Constant;
class Type;
} // namespace llvm

namespace pxc {

struct ByteCursor {
  const uint8_t *bytes;
  uint64_t offset; // advanced past every value read
  uint64_t end;    // bytes that may be read, from bytes
};

// An integer or floating-point constant of 8, 16, 32 or 64 bits read at the
// cursor, which moves past it; null (cursor unmoved) for another size or
// when the bytes end first.
llvm::Constant *readScalarConstant(llvm::Type *T, ByteCursor &Cursor);

// A number, an array (of arrays) of numbers or a fixed vector of numbers
// read at the cursor; null for any other type, a scalable vector, or bytes
// that end first (the cursor is then left where the failing read began).
llvm::Constant *buildValueForType(llvm::Type *T, ByteCursor &Cursor);

} // namespace pxc
