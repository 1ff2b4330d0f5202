//===- InsertedCalls.cpp - Calls inserted into aggregate values -----------===//
#include "passes/feature/InsertedCalls.h"

#include "builtins/core/BuiltinNameMangling.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

CallInst *getInsertedCallAtIndex2(Value *V, Value **FirstArg) {
  *FirstArg = nullptr;
  auto *Insert = dyn_cast<InsertValueInst>(V);
  // Only the outermost insertvalue is examined; the aggregate it builds on is not searched.
  if (!Insert || Insert->getNumIndices() != 1 || Insert->getIndices()[0] != 2)
    return nullptr;
  auto *Call = dyn_cast<CallInst>(Insert->getInsertedValueOperand());
  // A call without arguments is refused, so a non-null result comes with a non-null first
  // argument.
  if (!Call || Call->arg_size() == 0)
    return nullptr;
  *FirstArg = Call->getArgOperand(0);
  return Call;
}

ConstantInt *getSampledSymbolId(Value *Sampler) {
  Value *First = nullptr;
  CallInst *Index = getInsertedCallAtIndex2(Sampler, &First);
  if (!Index)
    return nullptr;
  // A first argument that is no pointer marks the form made from the id alone.
  if (!First->getType()->isPointerTy())
    return dyn_cast<ConstantInt>(First);
  const Function *Callee = Index->getCalledFunction();
  constexpr unsigned SymbolIdArgument = 2;
  // The pointer form must have exactly three arguments and the expected callee, as only then is
  // argument 2 known to be the id.
  if (!Callee || Index->arg_size() != SymbolIdArgument + 1 ||
      !demangleBuiltinName(Callee->getName()).startswith("VEM::GetSamplerIndex"))
    return nullptr;
  return dyn_cast<ConstantInt>(Index->getArgOperand(SymbolIdArgument));
}

} // namespace pxc
