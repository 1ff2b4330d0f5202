//===- LayoutEntries.h - A declaration's layout entries --------------------===//
//
// The written layout qualifiers of a declaration turned into the fixed
// arrangement of LayoutEntry values that the rest of the compiler reads.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLTypes.h"

#include <cstdint>

namespace pxc {

struct LayoutListElement;
struct ParseContext;

// What a declaration is, for its layout entries.
enum LayoutDeclarationKind : uint32_t {
  LDK_Block = 0,
  LDK_BlockMember = 1,
  LDK_Interface = 2, // layout(...) in; and the like
  LDK_Variable = 3,
  LDK_TypeOnly = 4, // layout(binding = 0, offset = 4) uniform atomic_uint;
  LDK_ReturnType = 5,
};

// Gives Type its entries (on the parse's record chain) for a declaration
// of Kind and Storage: first the defaults, then the written qualifiers in
// order, later ones overriding earlier ones. Also keeps the fragment
// outputs of a shader in one format mode and checks pixel-local-storage
// formats. False after a reported error (the entries built so far stay)
// or when out of memory.
bool ASTBuildLayoutEntries(ParseContext *Context, const ScannerToken *Token, uint32_t Kind,
                           uint32_t Storage, const LayoutListElement *Written, QualifiedType *Type,
                           const char *Name);

} // namespace pxc
