//===- TreeGlobalUses.cpp - The globals a call tree uses ------------------===//

#include "pxwriter/TreeGlobalUses.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constant.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"

using namespace llvm;

namespace pxc {

TreeGlobals collectTreeGlobals(const CallTree &Tree) {
  TreeGlobals Used;
  // Constants and globals can refer to each other in cycles.
  SmallPtrSet<const Constant *, 32> Visited;
  SmallVector<const Constant *, 32> Work;
  // Plain data (numbers, nulls, undefined values) uses nothing.
  auto Visit = [&](const Value *V) {
    auto *C = dyn_cast<Constant>(V);
    if (C && !isa<ConstantData>(C) && Visited.insert(C).second)
      Work.push_back(C);
  };
  for (const Function *F : Tree)
    for (const Instruction &I : instructions(*F))
      for (const Value *Operand : I.operands())
        Visit(Operand);
  // A constant's operands are the values it uses: a global's initialiser,
  // a function's personality, an expression's operands.
  while (!Work.empty()) {
    const Constant *C = Work.pop_back_val();
    if (auto *G = dyn_cast<GlobalVariable>(C))
      Used.insert(G);
    for (const Value *Operand : C->operands())
      Visit(Operand);
  }
  return Used;
}

} // namespace pxc
