//===- BuiltinDeclaration.cpp - Declarations of built-in functions --------===//
#include "builtins/core/BuiltinDeclaration.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

Function *getOrInsertBuiltin(Module &M, StringRef Name, ArrayRef<BuiltinParam> Params,
                             Type *ReturnType, AttributeList Attrs) {
  LLVMContext &Ctx = M.getContext();
  SmallVector<Type *, 8> Types;
  for (const BuiltinParam &P : Params)
    Types.push_back(P.type);
  FunctionType *FTy =
      FunctionType::get(ReturnType ? ReturnType : Type::getVoidTy(Ctx), Types, false);
  std::string Mangled = mangleBuiltinName(Name, Params);
  // An existing function is called with its own type, never through a cast.
  Function *F = M.getFunction(Mangled);
  if (!F)
    F = Function::Create(FTy, GlobalValue::ExternalLinkage, Mangled, M);
  F->setAttributes(Attrs);
  F->addFnAttr(Attribute::NoUnwind);
  return F;
}

} // namespace pxc
