//===- ConstantExprUtils.h - Turning constant expressions into instructions ===//
//
// Helpers of the passes that must not leave constant expressions in
// instructions (the writer translates instructions only) and of the passes
// that erase globals and functions (which must first shed the dead
// constants still pointing at them).
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {
class Constant;
class ConstantExpr;
class Function;
class Instruction;
class Use;
class Value;
} // namespace llvm

namespace pxc {

// Operand uses still to be looked at.
using ConstantUseWorklist = llvm::SmallVector<llvm::Use *, 16>;
// The instruction that stands for a constant in one function, in the order
// the constants were expanded.
using ConstantInstructionMap = llvm::MapVector<llvm::Constant *, llvm::Instruction *>;

// Whether C has to become instructions: a constant expression, or a
// constant structure or vector with such an element (looked at through
// nested structures and vectors).
bool needsConstantExpansion(const llvm::Constant *C);

// Appends every operand use of I whose value is a constant expression, a
// constant structure or a constant vector.
void breakConstantExprOperands(llvm::Instruction &I, ConstantUseWorklist &Worklist);

// The value that stands for C before InsertBefore: C itself when it needs
// no expansion, else the memoised instruction, else a new one. New
// instructions (the operands' first) are inserted right before InsertBefore
// in creation order, so operands always come before their users, and are
// memoised. Structures and vectors become insertvalue / insertelement
// chains that start from undef.
// Precondition: every call with one Memo passes the same InsertBefore, in
// one function, and that point dominates every use the result will take
// (BreakConstExprPass passes the entry block's first insertion point). A
// memoised instruction is handed out where it stands, never moved.
llvm::Value *expandConstantExpr(llvm::Constant *C, llvm::Instruction *InsertBefore,
                                ConstantInstructionMap &Memo);

// Destroys the dead constant-expression users of CE (restarting the walk
// after each), then CE itself when nothing uses it. Constants that
// metadata refers to (debug values) are kept. True when anything was
// destroyed.
bool destroyDeadConstant(llvm::ConstantExpr *CE);

// Destroys every constant that uses F directly and has no use itself (one
// level only). True when anything was destroyed.
bool dropDeadConstantUsers(llvm::Function &F);

} // namespace pxc
