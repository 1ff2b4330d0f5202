//===- BuiltInFolding.h - Compile-time values of built-in calls -----------===//
#pragma once

#include "glsl/BuiltInNumbers.h"

#include <cstdint>

namespace pxc {

struct FunctionRecord;
struct ParseContext;
struct ParseTreeNode;

// One constant argument: its type specifier and its 32-bit words (two
// per double component).
struct BuiltInArgument {
  uint32_t type;
  const uint32_t *words;
};

enum class BuiltInFold {
  Folded,
  NotFolded, // left as run-time code
  Unknown,   // no rule for the function number
};

// The value of built-in Number over the arguments as ResultType's words
// (Out has room for ResultType's components).
BuiltInFold EvaluateBuiltIn(bifn::Function Number, const BuiltInArgument *Args, uint32_t Count,
                            uint32_t ResultType, uint32_t *Out);

// EvaluateBuiltIn for calls that take or give doubles, in double
// precision; NotFolded for what has no rule.
BuiltInFold EvaluateDoubleBuiltIn(bifn::Function Number, const BuiltInArgument *Args,
                                  uint32_t Count, uint32_t ResultType, uint32_t *Out);

// Folds a call of a foldable built-in whose arguments are all constants:
// the call becomes a use of the result constant. False when not folded.
bool ASTFoldBuiltInCall(ParseContext *Context, ParseTreeNode *Call, const FunctionRecord *Function);

} // namespace pxc
