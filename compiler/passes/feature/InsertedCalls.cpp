//===- InsertedCalls.cpp - Calls inserted into aggregate values -----------===//
#include "passes/feature/InsertedCalls.h"

#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

CallInst *getInsertedCallAtIndex2(Value *V, Value **FirstArg) {
  *FirstArg = nullptr;
  auto *Insert = dyn_cast<InsertValueInst>(V);
  if (!Insert || Insert->getNumIndices() != 1 || Insert->getIndices()[0] != 2)
    return nullptr;
  auto *Call = dyn_cast<CallInst>(Insert->getInsertedValueOperand());
  if (!Call || Call->arg_size() == 0)
    return nullptr;
  *FirstArg = Call->getArgOperand(0);
  return Call;
}

} // namespace pxc
