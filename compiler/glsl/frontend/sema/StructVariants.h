//===- StructVariants.h - Struct identity and per-storage variants --------===//
//
// Whether two types are the same, structs included, and the variant of a
// struct for an interface storage (StructVariants.cpp).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstdint>

namespace pxc {

struct LayoutEntry;
struct ParseContext;
struct QualifiedType;

// Equal type specifiers and, for structs, SameStructType.
bool SameType(ParseContext *Context, const QualifiedType *A, const QualifiedType *B);
// The same struct, or storage variants of the same base definition.
bool SameStructType(ParseContext *Context, const QualifiedType *A, const QualifiedType *B);

// The variant of struct StructId for a storage qualifier: the base
// definition itself for a block of storage below 8 (other than shared),
// else a variant "<name>@<n>@struct_def" found by storage, block flag and
// layout entries, or made from the base definition with its members moved
// to the storage. IdOut receives it (0 on failure), FlagWordOut the flag
// word its declarations store as block flags. LaidApart asks for the
// variant of a member of a block laid at its members' components (its
// nested structs likewise), never shared with the others.
bool InstantiateStructForStorage(ParseContext *Context, bool BlockFlag, SymbolId StructId,
                                 uint32_t Storage, uint32_t Interpolation, uint32_t EntryCount,
                                 LayoutEntry *Entries, SymbolId *IdOut, uint32_t *FlagWordOut,
                                 bool LaidApart = false);

} // namespace pxc
