//===- UniformFootprint.h - What a uniform outside blocks takes -----------===//
//
// A uniform outside blocks takes the constant registers its elements take
// laid as in a std140 block, each element starting a 16-byte register, and
// an entry of the opaque tables per opaque element (which take no bytes).
// The tables count elements in 16 bits, the registers in 32-bit bytes; a
// uniform past either is refused at its declaration, its redeclaration
// with a size or the index that sizes it.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

struct ScannerToken;

namespace pxc {

struct ParseContext;
struct ParseTreeNode;
struct QualifiedType;

// The element count of Type with its outermost size taken as Outermost
// (the declared sizes when it is negative); unsized dimensions count 1.
uint64_t UniformElementCount(const QualifiedType &Type, int64_t Outermost);

// Whether a uniform of Type (outside blocks) with Elements elements fits;
// otherwise the reason is reported at Token, or at Node when Token is null.
bool CheckDefaultUniformFits(ParseContext *Context, const ScannerToken *Token,
                             const ParseTreeNode *Node, const char *Name, const QualifiedType &Type,
                             uint64_t Elements);

} // namespace pxc
