//===- ConstructorFolding.h - Constant values of constructor calls --------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstdint>

namespace pxc {

struct FullySpecifiedType;
struct ParseContext;
struct ParseTreeNode;

enum ConstructorKind : uint32_t {
  CK_Basic = 2,
  CK_Struct = 3,
};

// Computes the value of constructor call Call, whose arguments are all
// constants, as a constant of Constructed's type (at least ValueSize
// bytes), and turns the call into a use of it. SingleScalar: the one
// scalar argument fills every element (a matrix's diagonal). False, the
// call unchanged, when the value cannot be computed.
bool FoldConstructor(ParseContext *Context, ParseTreeNode *Call,
                     const FullySpecifiedType *Constructed, uint32_t Kind, uint32_t ValueSize,
                     bool SingleScalar, uint32_t Precision);

} // namespace pxc
