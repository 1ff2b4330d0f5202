//===- BlockMemberOffsets.h - Byte offsets of uniform and buffer members -===//
//
// A member of a std140 or std430 uniform or buffer block may name its byte
// offset (GL_ARB_enhanced_layouts, GLSL 4.40 section 4.4.5). The offset
// must be a multiple of the base alignment of the member's type and may
// not lie inside a member before it; the members after it follow on from
// it. The block is checked where it is declared, so that each refusal
// names its member's line.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLTypes.h"

#include <cstdint>

struct SymbolTable;

namespace pxc {

struct ParseContext;
struct StructMemberGroupList;

// The base alignment and the size, in bytes, of a value in a std140 or
// std430 block (the rules of OpenGL 4.4 section 7.6.2.2). An array's
// size is its stride times its elements, a structure's is rounded up to
// its alignment: the next member starts at or after it.
struct StandardLayoutSize {
  uint64_t alignment;
  uint64_t size;
};

// The base alignment and size of Type under std430 (Std430) or std140
// rules, its matrices row-major when RowMajor; a structure's members read
// from their definitions in Table. An unsized array takes no bytes. False
// for a type a block cannot lay (an opaque type, a structure Table does
// not hold). With OpaqueElements an opaque type is laid too, taking no
// bytes and no place among the others, and its elements are added there.
bool StandardLayoutOf(SymbolTable *Table, const QualifiedType &Type, bool Std430, bool RowMajor,
                      StandardLayoutSize &Out, uint64_t *OpaqueElements = nullptr);

// Reports, at the member's name, each offset of the uniform or buffer
// block Block (built from Groups) that is written in a block without the
// std140 or std430 layout, off its member's base alignment, or inside the
// member before; in a block with an instance name also each member's own
// align in such a block or not a power of two.
void CheckBlockMemberOffsets(ParseContext *Context, const StructDefinition &Block,
                             const StructMemberGroupList &Groups, bool HasInstanceName);

// Reports, at the member's name in MemberNames, each offset of Block that
// lies inside the members before it now that the members flagged in
// WasUnsized have their sizes, and did not while those took no bytes (the
// declaration's check reported those).
void CheckSizedBlockMemberOffsets(ParseContext *Context, const StructDefinition &Block,
                                  ScannerToken *const *MemberNames, const uint8_t *WasUnsized);

} // namespace pxc
