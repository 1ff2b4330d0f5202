//===- ConstantArgumentClone.cpp - A function with one argument fixed -----===//

#include "builtins/math/ConstantArgumentClone.h"
#include "target/Utils/FunctionCloning.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"

using namespace llvm;

namespace pxc {

Function *cloneWithConstantArgument(Function *F, unsigned ArgNo, Constant *K) {
  Function *G = cloneFunctionWithSuffix(F, "ConstProp");
  // Replacing all uses also moves the debug (metadata) uses to K.
  G->getArg(ArgNo)->replaceAllUsesWith(K);
  return G;
}

} // namespace pxc
