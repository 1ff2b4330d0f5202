//===- ImplicitBlockArraySizes.h - Sizes of block arrays without one ------===//
//
// A member array of a uniform or buffer block declared without a size,
// other than a buffer block's last member (sized when the shader runs),
// is sized implicitly, as any other array declared without one (GLSL 4.30
// sections 4.1.9 and 4.3.9): by the highest constant index the shader
// uses, through the block's name, any of its instances or, in a block
// without an instance name, the member's own variable. The block is laid
// in declaration order with that size, so the members after it stay
// where the application writes them.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstdint>

struct ScannerToken;

namespace pxc {

struct ParseContext;
struct StructMemberGroupList;

// A block with such a member, as declared: its size and its members'
// offsets are checked again once the members are sized.
struct ImplicitBlockNote {
  SymbolId block;
  ScannerToken *name;
  uint32_t memberCount;
  ScannerToken **memberNames; // memberCount names, in declaration order
  uint8_t *wasUnsized;        // memberCount flags: sized by its indices
  ImplicitBlockNote *next;
};

// Records the uniform or buffer block Block (built from Groups, named at
// Name) on Context's notes when it has such a member.
void NoteImplicitlySizedBlock(ParseContext *Context, SymbolId Block, ScannerToken *Name,
                              const StructMemberGroupList &Groups);

// Gives each such member of the blocks in the program table one element
// past the highest constant index used (one element when none was used),
// in the block's definition and in the member's own variable alike; from
// then on it is a sized array. Each noted block that no longer fits in 32
// bits, or whose offsets now lie inside the sized members, is reported at
// its name or at the member's.
void SizeImplicitBlockArrays(ParseContext *Context);

} // namespace pxc
