//===- BuiltinCallArguments.h - Arguments of built-in calls ---------------===//
//
// The arguments of a built-in call are evaluated in order. An out or inout
// argument travels through a stack copy that holds its current value; the
// callee writes the copy and writeBackOutArgument stores it back after the
// call, into the element the argument was read from.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <map>

namespace llvm {
class AllocaInst;
class Value;
} // namespace llvm

namespace pxc {

class AST_Translator;
struct FunctionRecord;
struct ParseTreeNode;
struct QualifiedType;

struct BuiltinCallArguments {
  llvm::SmallVector<llvm::Value *, 6> values;
  // The stack copies of out and inout arguments, by argument index.
  std::map<uint32_t, llvm::AllocaInst *> copies;
};

// Evaluates the arguments of Node from index First on into Out; false when
// one fails (hasError set or counted).
bool evaluateCallArguments(AST_Translator &T, const FunctionRecord &Callee, ParseTreeNode *Node,
                           uint32_t First, BuiltinCallArguments &Out);

// The precision of a built-in call of CallType: its own, else high for
// booleans, else the pending precision of the expression.
uint32_t builtinCallPrecision(const AST_Translator &T, const QualifiedType &CallType);

// The declared qualifier of parameter Index (0 when there is none).
uint32_t parameterQualifier(const FunctionRecord &Callee, uint32_t Index);

// The stack copy of out or inout argument Index (node Argument, value V)
// of a call of Callee, holding V for an inout one; null (counted) on
// failure.
llvm::AllocaInst *outArgumentCopy(AST_Translator &T, const FunctionRecord &Callee, uint32_t Index,
                                  ParseTreeNode *Argument, llvm::Value *V);

// Whether an out value of type Parameter goes back to an argument of type
// Argument through an implicit conversion (int to float, float to double,
// ...), lane by lane: scalars and vectors of one size.
bool convertsOnCopyOut(const QualifiedType &Parameter, const QualifiedType &Argument);

// V, an out value of type Parameter, in the type of the argument it goes
// back to. Null (counted) when Argument is null.
llvm::Value *convertedForCopyOut(AST_Translator &T, llvm::Value *V, const QualifiedType &Parameter,
                                 const QualifiedType *Argument);

// Stores the value the callee left in Copy, the stack copy of an out or
// inout argument, back into Target, the l-value the argument was read
// from: converted from Parameter's type (when given) to Target's, laid out
// as structure ValueStructId. False (counted) when it fails.
bool writeBackOutArgument(AST_Translator &T, ParseTreeNode *Target, llvm::AllocaInst *Copy,
                          const QualifiedType *Parameter, uint32_t ValueStructId);

} // namespace pxc
