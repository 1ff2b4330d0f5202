//===- FunctionCloning.cpp - Copies of functions and remapped operands ----===//
#include "target/Utils/FunctionCloning.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instruction.h"
#include "llvm/Transforms/Utils/Cloning.h"

using namespace llvm;

namespace pxc {

Function *cloneFunctionWithSuffix(Function *F, StringRef Suffix) {
  ValueToValueMapTy Map;
  Function *Clone = CloneFunction(F, Map);
  Clone->setName(F->getName() + Suffix);
  return Clone;
}

void remapOperands(Instruction *I, const ValueToValueMapTy &Map) {
  for (unsigned Op = 0, E = I->getNumOperands(); Op != E; ++Op) {
    auto It = Map.find(I->getOperand(Op));
    if (It != Map.end() && It->second)
      I->setOperand(Op, It->second);
  }
}

} // namespace pxc
