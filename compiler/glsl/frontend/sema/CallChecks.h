//===- CallChecks.h - Arguments of calls and constructors -----------------===//
//
// Once the parser has chosen a call's callee, the arguments are checked
// against it: parameter directions and types, the shapes and data of
// constructors, the special first arguments of the atomic, interpolation
// and image functions. Arguments are converted where the language allows,
// the result precision is settled, and calls of constants are folded.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

struct FullySpecifiedType;
struct FunctionRecord;
struct ParseContext;
struct ParseTreeNode;

// Checks the resolved call (kNodeCall) or subroutine call (kNodeSubroutineCall). False
// when checking stopped at an error; the node may have become a constant.
bool ASTCheckFunctionCall(ParseContext *Context, ParseTreeNode *Node);

// Folds Conversion, a call of a type's constructor just made over one
// value, when that value is a constant: the node becomes a use of the
// converted constant. False when it stays a call.
bool FoldConversionOfConstant(ParseContext *Context, ParseTreeNode *Conversion);

// The subroutine type a subroutine uniform calls (its type names it, or
// else its first listed type); IdOut receives its id. Null when none.
FunctionRecord *SubroutineTypeOfUniform(ParseContext *Context, const FullySpecifiedType *Uniform,
                                        uint32_t *IdOut);

// Which arguments of a built-in the language asks to be constant
// expressions (texel offsets, gather components, vertex streams), worked
// out from its name and parameters once per call.
struct ConstantArgumentRoles {
  enum Family : uint8_t { None, Stream, OffsetLookup, Gather, GatherOffset, GatherOffsets };
  Family family = None;
  uint32_t offsetIndex = 0; // an offset lookup's last integer parameter
};
ConstantArgumentRoles ConstantArgumentRolesOf(const FunctionRecord *Function);

// Reports argument Index of a call of Function (whose roles Roles are)
// when the language asks for a constant expression there and Argument is
// none, or names a stream past the last. False when reported.
bool CheckConstantBuiltInArgument(ParseContext *Context, ParseTreeNode *Call,
                                  const FunctionRecord *Function,
                                  const ConstantArgumentRoles &Roles, uint32_t Index,
                                  const ParseTreeNode *Argument, bool Constant);

// Flags of the built-in functions by number.
bool BuiltInIsFoldable(uint32_t Number);
bool BuiltInNeedsDerivatives(uint32_t Number);
bool BuiltInPrecisionFromOpaque(uint32_t Number);

} // namespace pxc
