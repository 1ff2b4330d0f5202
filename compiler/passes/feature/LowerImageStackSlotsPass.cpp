//===- LowerImageStackSlotsPass.cpp - Images and samplers out of slots ----===//
#include "passes/feature/LowerImageStackSlotsPass.h"

#include "passes/feature/SamplerSourceTracing.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "target/Utils/PassReporting.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DIBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

bool isImageBuiltin(StringRef Name) {
  return (Name.size() >= 10 && Name.startswith("read_image")) ||
         (Name.size() >= 11 && Name.startswith("write_image")) ||
         (Name.size() >= 10 && Name.startswith("get_image_"));
}

// The first debug declaration of Slot becomes a debug value of Source.
bool redescribeSlot(AllocaInst *Slot, Value *Source) {
  auto *Wrapper = LocalAsMetadata::getIfExists(Slot);
  if (!Wrapper)
    return false;
  auto *AsValue = MetadataAsValue::getIfExists(Slot->getContext(), Wrapper);
  if (!AsValue)
    return false;
  for (User *U : AsValue->users()) {
    auto *Declare = dyn_cast<DbgDeclareInst>(U);
    if (!Declare)
      continue;
    DIBuilder DIB(*Declare->getModule(), /*AllowUnresolved=*/false);
    DIB.insertDbgValueIntrinsic(Source, Declare->getVariable(), Declare->getExpression(),
                                Declare->getDebugLoc().get(), Declare);
    Declare->eraseFromParent();
    return true;
  }
  return false;
}

// A slot stored into on several paths holds no one source; the trace
// would give the first store it meets.
bool storedOnce(const AllocaInst *Slot) {
  unsigned Stores = 0;
  for (const User *U : Slot->users())
    if (auto *SI = dyn_cast<StoreInst>(U))
      Stores += SI->getPointerOperand() == Slot;
  return Stores == 1;
}

// Source as a value of Old's type: a sampler's integer constant becomes the
// sampler pointer the initialiser would make of it. Null when it cannot.
Value *asReplacementOf(Value *Old, Value *Source) {
  if (Source->getType() == Old->getType())
    return Source;
  auto *Integer = dyn_cast<ConstantInt>(Source);
  if (Integer && Old->getType()->isPointerTy())
    return ConstantExpr::getIntToPtr(Integer, Old->getType());
  return nullptr;
}

} // namespace

bool lowerImageStackSlots(Module &M) {
  ValueReplacer Replacer;
  // A reload feeding several calls is replaced once.
  SmallPtrSet<Value *, 8> Queued;
  bool Changed = false;
  auto Queue = [&](Value *Old, Value *Source) {
    if (Source == Old || Queued.count(Old))
      return;
    if (Value *New = asReplacementOf(Old, Source)) {
      Replacer.add(Old, New);
      Queued.insert(Old);
      Changed = true;
    }
  };
  for (Function &F : M) {
    if (!F.isDeclaration())
      continue;
    StringRef Name = demangleBuiltinName(F.getName());
    if (!isImageBuiltin(Name))
      continue;
    bool TracesSampler = Name.startswith("read_image") && F.arg_size() == 3;
    for (User *U : F.users()) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledFunction() != &F || Call->arg_size() < 1)
        continue;
      AllocaInst *Slot = nullptr;
      Value *Image = Call->getArgOperand(0);
      Value *Source = traceSamplerSource(Image, Slot);
      if (Source && (!Slot || storedOnce(Slot)))
        Queue(Image, Source);
      if (!TracesSampler)
        continue;
      Slot = nullptr;
      Value *Sampler = Call->getArgOperand(1);
      Source = traceSamplerSource(Sampler, Slot);
      if (!Source || (Slot && !storedOnce(Slot)))
        continue;
      Value *New = asReplacementOf(Sampler, Source);
      if (!New)
        continue;
      if (Slot)
        Changed |= redescribeSlot(Slot, New);
      Queue(Sampler, New);
    }
  }
  Replacer.apply();
  return Changed;
}

PreservedAnalyses LowerImageStackSlotsPass::run(Module &M, ModuleAnalysisManager &) {
  return preservedCFGAndAPIInfoUnlessChanged(lowerImageStackSlots(M));
}

} // namespace pxc
