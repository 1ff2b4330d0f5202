//===- CacheConfig.cpp - Cache-hinted accesses as plain loads and stores --===//
#include "target/Utils/CacheConfig.h"

#include "llvmcompat/TypedPointers.h"
#include "target/Utils/IRQueries.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"

using namespace llvm;

namespace pxc {

// Every shape check comes before the builder creates anything, so a false return leaves the
// module's code as it was. On success Call has been erased, and callers must drop their pointers
// to it.
bool attachCacheConfig(IRBuilder<> &Builder, CallInst *Call, LLVMContext &Ctx, bool IsLoad) {
  unsigned FlagArg = IsLoad ? 1 : 2;
  // A load has flag and level at 1 and 2 and needs three arguments; a store has them at 2 and 3
  // and needs four.
  if (Call->arg_size() < FlagArg + 2)
    return false;
  CacheHint Hint = decodeCacheHintOperands(*Call, FlagArg, FlagArg + 1);
  if (!Hint.ok)
    return false;

  Value *Ptr = Call->getArgOperand(0);
  Type *Pointee = getPointerElementType(Ptr->getType());
  if (!Pointee)
    return false;
  Instruction *Access = nullptr;
  Builder.SetInsertPoint(Call);
  if (IsLoad) {
    // The load replaces the call's result, so it must have the same type.
    if (Pointee != Call->getType())
      return false;
    Access = Builder.CreateLoad(Pointee, Ptr);
  } else {
    Value *Stored = Call->getArgOperand(1);
    // A store yields no value that could stand in for a result still in use.
    if (Stored->getType() != Pointee || !Call->use_empty())
      return false;
    Access = Builder.CreateStore(Stored, Ptr);
  }
  Access->setMetadata(CacheConfigMetadata,
                      MDNode::get(Ctx, ConstantAsMetadata::get(
                                           ConstantInt::get(Type::getInt32Ty(Ctx), Hint.flags))));
  // Uses must move before the erase below.
  if (IsLoad) {
    Access->takeName(Call);
    Call->replaceAllUsesWith(Access);
  }
  Call->eraseFromParent();
  return true;
}

} // namespace pxc
