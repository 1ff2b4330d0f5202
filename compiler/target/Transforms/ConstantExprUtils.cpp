//===- ConstantExprUtils.cpp - Turning constant expressions into instructions ===//
#include "target/Transforms/ConstantExprUtils.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include <utility>

using namespace llvm;

namespace pxc {

bool needsConstantExpansion(const Constant *C) {
  if (isa<ConstantExpr>(C))
    return true;
  if (!isa<ConstantStruct>(C) && !isa<ConstantVector>(C))
    return false;
  // Nesting is bounded by the type's nesting.
  for (const Use &Op : C->operands())
    if (needsConstantExpansion(cast<Constant>(Op.get())))
      return true;
  return false;
}

void breakConstantExprOperands(Instruction &I, ConstantUseWorklist &Worklist) {
  for (Use &Op : I.operands())
    if (isa<ConstantExpr>(Op.get()) || isa<ConstantStruct>(Op.get()) ||
        isa<ConstantVector>(Op.get()))
      Worklist.push_back(&Op);
}

// The memoised stand-in of an operand that needed expansion, or the operand.
static Value *expandedOperand(Constant *Op, const ConstantInstructionMap &Memo) {
  auto It = Memo.find(Op);
  return It == Memo.end() ? static_cast<Value *>(Op) : It->second;
}

// Builds the instruction form of C, whose operands needing expansion are
// already memoised.
static Instruction *buildInstruction(Constant *C, Instruction *InsertBefore,
                                     const ConstantInstructionMap &Memo) {
  if (auto *CE = dyn_cast<ConstantExpr>(C)) {
    Instruction *I = CE->getAsInstruction(InsertBefore);
    for (unsigned Op = 0, E = I->getNumOperands(); Op != E; ++Op)
      if (auto *OpC = dyn_cast<Constant>(I->getOperand(Op)))
        I->setOperand(Op, expandedOperand(OpC, Memo));
    return I;
  }
  Value *Aggregate = UndefValue::get(C->getType());
  Instruction *Last = nullptr;
  Type *Int32Ty = Type::getInt32Ty(C->getContext());
  bool IsStruct = isa<ConstantStruct>(C);
  for (unsigned Index = 0, E = C->getNumOperands(); Index != E; ++Index) {
    Value *Element = expandedOperand(cast<Constant>(C->getOperand(Index)), Memo);
    if (IsStruct)
      Last = InsertValueInst::Create(Aggregate, Element, {Index}, "", InsertBefore);
    else
      Last = InsertElementInst::Create(Aggregate, Element, ConstantInt::get(Int32Ty, Index), "",
                                       InsertBefore);
    Aggregate = Last;
  }
  return Last;
}

Value *expandConstantExpr(Constant *Root, Instruction *InsertBefore, ConstantInstructionMap &Memo) {
  if (!needsConstantExpansion(Root))
    return Root;
  // Depth-first with an explicit stack (expressions can nest deeply):
  // operands are built before the constants that use them.
  SmallVector<std::pair<Constant *, bool>, 8> Stack;
  Stack.push_back({Root, false});
  while (!Stack.empty()) {
    auto [C, OperandsDone] = Stack.back();
    if (Memo.count(C)) {
      Stack.pop_back();
      continue;
    }
    if (!OperandsDone) {
      Stack.back().second = true;
      // Pushed in reverse so that the operands are built in order.
      for (unsigned Op = C->getNumOperands(); Op-- > 0;) {
        auto *OpC = cast<Constant>(C->getOperand(Op));
        if (!Memo.count(OpC) && needsConstantExpansion(OpC))
          Stack.push_back({OpC, false});
      }
      continue;
    }
    Stack.pop_back();
    if (Instruction *I = buildInstruction(C, InsertBefore, Memo))
      Memo.insert({C, I});
  }
  auto It = Memo.find(Root);
  return It == Memo.end() ? static_cast<Value *>(Root) : It->second;
}

// A constant that can go: nothing uses it, and no metadata (a debug value,
// kernel metadata) refers to it.
static bool isDestroyable(const Constant *C) { return C->use_empty() && !C->isUsedByMetadata(); }

bool destroyDeadConstant(ConstantExpr *Root) {
  // Post-order over the constant-expression users: every user comes before
  // the expressions it uses, so a dead chain goes in one sweep.
  SmallVector<ConstantExpr *, 16> Order;
  SmallPtrSet<ConstantExpr *, 16> Seen;
  SmallVector<std::pair<ConstantExpr *, Value::user_iterator>, 16> Stack;
  Seen.insert(Root);
  Stack.push_back({Root, Root->user_begin()});
  while (!Stack.empty()) {
    auto &[C, Next] = Stack.back();
    if (Next == C->user_end()) {
      Order.push_back(C);
      Stack.pop_back();
      continue;
    }
    User *U = *Next++;
    if (auto *UserCE = dyn_cast<ConstantExpr>(U))
      if (Seen.insert(UserCE).second)
        Stack.push_back({UserCE, UserCE->user_begin()});
  }
  bool Destroyed = false;
  for (ConstantExpr *C : Order)
    if (isDestroyable(C)) {
      C->destroyConstant();
      Destroyed = true;
    }
  return Destroyed;
}

bool dropDeadConstantUsers(Function &F) {
  bool Destroyed = false;
  bool Again = true;
  while (Again) {
    Again = false;
    for (User *U : F.users()) {
      auto *C = dyn_cast<Constant>(U);
      // Globals that refer to F are not constants to destroy.
      if (!C || isa<GlobalValue>(C) || !isDestroyable(C))
        continue;
      C->destroyConstant();
      Destroyed = Again = true;
      break;
    }
  }
  return Destroyed;
}

} // namespace pxc
