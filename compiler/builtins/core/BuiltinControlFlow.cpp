//===- BuiltinControlFlow.cpp - Structured control flow of bodies ---------===//
//
// if/else and loops as blocks and branches, with their scopes on the
// generator's block stack; returns, arguments and plain stores.
//
//===----------------------------------------------------------------------===//

#include "builtins/core/BuiltinGenerator.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// A new block before the continuation block (at the function's end when
// there is none).
static BasicBlock *newBlockBeforeContinuation(Function &F, BasicBlock *Continuation,
                                              const Twine &Name) {
  return BasicBlock::Create(F.getContext(), Name, &F, Continuation);
}

// Opens both branches at once, before it is known whether an else follows. The calls must come as
// beginIf, at most one beginElse, then endIf; the exit block gets its final place only in endIf.
void BuiltinGenerator::beginIf(const BuiltinBool &Cond) {
  BasicBlock *Cur = B.GetInsertBlock();
  BasicBlock *Then = newBlockBeforeContinuation(F, Continuation, "IfBranch");
  BasicBlock *Else = newBlockBeforeContinuation(F, Continuation, "ElseBranch");
  Then->moveAfter(Cur);
  Else->moveAfter(Then);
  B.CreateCondBr(Cond.getValue(), Then, Else);
  B.SetInsertPoint(Then);
  BasicBlock *Exit = BasicBlock::Create(F.getContext(), "IfExit", &F);
  // The false marks a scope that is no loop, so breakLoop passes over it.
  Blocks.push_back({Else, Exit, false});
}

void BuiltinGenerator::beginElse() {
  if (Blocks.empty())
    return reportInternalError("else without if");
  BlockScope &Top = Blocks.back();
  BasicBlock *Else = Top.ElseOrHead;
  // Clearing the field tells endIf that the else block is in use and must not be removed.
  Top.ElseOrHead = nullptr;
  BasicBlock *Cur = B.GetInsertBlock();
  Else->moveAfter(Cur);
  // A then part that ended in a return or a break already has its terminator, and a block may hold
  // only one.
  if (!Cur->getTerminator())
    B.CreateBr(Top.Exit);
  B.SetInsertPoint(Else);
}

void BuiltinGenerator::endIf() {
  if (Blocks.empty())
    return reportInternalError("end of an if that was not begun");
  BlockScope Top = Blocks.pop_back_val();
  BasicBlock *W = B.GetInsertBlock();
  Top.Exit->moveAfter(W);
  if (!W->getTerminator()) {
    // An empty last block is folded away by sending its predecessors straight to the exit. This
    // happens when an inner if ends right before the outer one: the inner exit is still empty.
    if (W->empty()) {
      W->replaceAllUsesWith(Top.Exit);
      W->eraseFromParent();
    } else {
      B.CreateBr(Top.Exit);
    }
  }
  B.SetInsertPoint(Top.Exit);
  // No else was begun, so the false edge of the condition is redirected to the exit and the unused
  // block goes.
  if (Top.ElseOrHead) {
    Top.ElseOrHead->replaceAllUsesWith(Top.Exit);
    Top.ElseOrHead->eraseFromParent();
  }
}

// The caller sets Counter beforehand. The test precedes the body, so from 0 with limit 4 and step
// 1 the body runs for 0, 1, 2 and 3, and not at all if the start is not below the limit.
BranchInst *BuiltinGenerator::beginFor(BuiltinVariable &Counter, const BuiltinOperand &Limit,
                                       const BuiltinOperand &Step, StringRef Name) {
  LLVMContext &Ctx = F.getContext();
  BasicBlock *Cur = B.GetInsertBlock();
  BasicBlock *Entry = BasicBlock::Create(Ctx, Name + "Entry", &F);
  BasicBlock *Body = BasicBlock::Create(Ctx, Name + "Body", &F);
  BasicBlock *Inc = BasicBlock::Create(Ctx, Name + "Increment", &F);
  BasicBlock *Exit = newBlockBeforeContinuation(F, Continuation, Name + "Exit");
  Entry->moveAfter(Cur);
  Body->moveAfter(Entry);
  Inc->moveAfter(Body);
  B.CreateBr(Entry);
  B.SetInsertPoint(Entry);
  // Entry is a new block, so the counter's one-block cache does not apply and the read becomes a
  // load. That makes the test see the incremented value on each round.
  B.CreateCondBr((Counter.read() < Limit).getValue(), Body, Exit);
  // The increment is written before the body although it runs after it. This works without a phi
  // because the counter lives in its stack slot.
  B.SetInsertPoint(Inc);
  Counter += Step;
  BranchInst *BackEdge = B.CreateBr(Entry);
  B.SetInsertPoint(Body);
  Blocks.push_back({Inc, Exit, true});
  // The back edge is the branch on which LLVM expects loop metadata.
  return BackEdge;
}

void BuiltinGenerator::beginWhile(function_ref<BuiltinBool()> Cond, StringRef Name) {
  BasicBlock *Cur = B.GetInsertBlock();
  BasicBlock *Head = newBlockBeforeContinuation(F, Continuation, Name + "Head");
  BasicBlock *Body = newBlockBeforeContinuation(F, Continuation, Name + "Body");
  BasicBlock *Exit = newBlockBeforeContinuation(F, Continuation, Name + "Exit");
  Head->moveAfter(Cur);
  Body->moveAfter(Head);
  Exit->moveAfter(Body);
  B.CreateBr(Head);
  B.SetInsertPoint(Head);
  // Cond is called with the builder inside the head block, so what it emits runs again on every
  // round. If it opens blocks of its own, the branch below goes where it left the builder, and the
  // loop still returns to Head.
  BuiltinBool C = Cond();
  B.CreateCondBr(C.getValue(), Body, Exit);
  B.SetInsertPoint(Body);
  Blocks.push_back({Head, Exit, true});
}

void BuiltinGenerator::endLoop() {
  if (Blocks.empty())
    return reportInternalError("end of a loop that was not begun");
  BlockScope Top = Blocks.pop_back_val();
  BasicBlock *W = B.GetInsertBlock();
  // An empty last block is bypassed: its predecessors jump directly to the increment block of a
  // for or the head of a while. A block that already ends in a return or a break gets no back
  // edge.
  if (W->empty()) {
    W->replaceAllUsesWith(Top.ElseOrHead);
    W->eraseFromParent();
  } else if (!W->getTerminator()) {
    B.CreateBr(Top.ElseOrHead);
  }
  B.SetInsertPoint(Top.Exit);
}

// Leaves the innermost loop, looking past the ifs around the call. The builder stays in the block
// just terminated, so nothing more should be emitted before the enclosing scope is closed or its
// else begun.
void BuiltinGenerator::breakLoop() {
  for (auto It = Blocks.rbegin(); It != Blocks.rend(); ++It)
    if (It->IsLoop) {
      if (!B.GetInsertBlock()->getTerminator())
        B.CreateBr(It->Exit);
      return;
    }
  reportInternalError("leaving a loop outside any loop");
}

// Removes the scope without touching its blocks or the builder; branching to them and placing
// them, as endIf and endLoop do, is then up to the caller.
BuiltinGenerator::BlockScope BuiltinGenerator::popBlockScope() {
  if (Blocks.empty()) {
    reportInternalError("no open scope to close");
    return BlockScope();
  }
  return Blocks.pop_back_val();
}

// In a void function the operand is dropped. Open scopes stay open and must still be closed; their
// closing calls notice the terminator.
void BuiltinGenerator::ret(const BuiltinOperand &X) {
  Type *RetT = F.getReturnType();
  if (RetT->isVoidTy())
    return retVoid();
  B.CreateRet(X.get(RetT, false));
}

void BuiltinGenerator::retVoid() { B.CreateRetVoid(); }

BuiltinValue BuiltinGenerator::arg(unsigned I, StringRef Name) {
  if (I >= Args.size()) {
    reportInternalError("argument " + Twine(I) + " of '" + F.getName() + "' does not exist");
    return BuiltinValue(this, true, UndefValue::get(B.getInt32Ty()));
  }
  // Every call renames the argument, so the last name given stays.
  F.getArg(I)->setName(Name);
  return Args[I];
}

// Unlike an assignment to Var, this writes the slot and leaves the variable's cached value as it
// was, so the two are not interchangeable.
void BuiltinGenerator::store(BuiltinVariable &Var, const BuiltinOperand &X) {
  B.CreateAlignedStore(X.get(Var.getType(), false), Var.getSlot(),
                       module().getDataLayout().getABITypeAlign(Var.getType()));
}

void BuiltinGenerator::store(const BuiltinValue &Ptr, const BuiltinOperand &X) {
  Type *Pointee = getPointerElementType(Ptr.getType());
  if (!Pointee)
    return reportInternalError("a store through a value that is no pointer");
  B.CreateStore(X.get(Pointee, false), Ptr.getValue());
}

} // namespace pxc
