//===- AnchorCalls.cpp - Keep-alive calls of variables and values ---------===//

#include "glsl/codegen/AnchorCalls.h"

#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// Emits, finds and erases the calls that keep a variable or value in the module. Nothing records
// an emitted call: it is found again through the users of its operand and this prefix of its
// callee's name.
constexpr StringLiteral AnchorPrefix("VEM::Anchor");

bool isAnchorCall(const User *U) {
  auto *Call = dyn_cast<CallInst>(U);
  // Null for an indirect call, which therefore never counts as an anchor.
  Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  // A prefix match accepts both kinds of anchor, and names LLVM made unique with a suffix.
  return Callee && Callee->getName().size() > 10 && Callee->getName().startswith(AnchorPrefix);
}

} // namespace

CallInst *emitAnchorCall(Module &M, GLSLIRBuilder &Builder, ArrayRef<Type *> ArgumentTypes,
                         ArrayRef<Value *> Args, bool ValueFlag) {
  auto *Type = FunctionType::get(Builder.getVoidTy(), ArgumentTypes, false);
  Function *F = declareIntrinsic(M, ValueFlag ? vem::AnchorVal : vem::AnchorPtr, Type, "", true);
  return F ? Builder.CreateCall(Type, F, Args) : nullptr;
}

CallInst *findAnchorCall(Value *V) {
  // Sees direct users only, so an anchor on a cast of V is missed.
  for (User *U : V->users())
    if (isAnchorCall(U))
      return cast<CallInst>(U);
  return nullptr;
}

bool removeAnchorCall(Value *V) {
  CallInst *Call = findAnchorCall(V);
  if (!Call)
    return false;
  // Erases one call; a second anchor of V, and the callee's declaration, stay.
  Call->eraseFromParent();
  return true;
}

bool removeBuiltinAnchor(Module &M, const TranslatedSymbolInfo &Info, uint32_t BuiltinId) {
  GlobalVariable *G = findResourceGlobal(M, Info, BuiltinId, nullptr);
  return G && removeAnchorCall(G);
}

} // namespace pxc
