//===- MangleFunctionType.cpp - Built-in names from function types --------===//
#include "target/Utils/NameUtils.h"

#include "builtins/core/BuiltinNameMangling.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/DerivedTypes.h"

using namespace llvm;

namespace pxc {

std::string mangleNameForFunctionType(StringRef Name, FunctionType *FTy) {
  SmallVector<BuiltinParam, 8> Params;
  for (Type *T : FTy->subtypes()) // the return type first
    Params.push_back({T, /*isSigned=*/true});
  return mangleBuiltinName(Name, Params);
}

} // namespace pxc
