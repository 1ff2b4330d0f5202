//===- SimplifyOCLLibFunctionsPass.cpp - Burst vloadn/vstoren -------------===//
#include "passes/feature/SimplifyOCLLibFunctionsPass.h"

#include "passes/feature/BurstVectorAccess.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/PassReporting.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

// For a vector the element width counts, so <4 x half> is narrow at 16 bits and <4 x float> is
// not. Void needs its own test because it reports a size of 0 bits.
bool isNarrow(Type *T) { return !T->isVoidTy() && T->getScalarSizeInBits() < 32; }

bool isGlobalPointer(Type *T) {
  auto *PT = dyn_cast<PointerType>(T);
  return PT && PT->getAddressSpace() == addrspace::Global;
}

// vloadn(offset, global p) of elements narrower than 32 bits.
bool isLoadCandidate(const Function &F, StringRef Name) {
  FunctionType *FTy = F.getFunctionType();
  // The prefix also matches vload_half, but that returns float elements, so the width test drops
  // it.
  return Name.size() >= 5 && Name.startswith("vload") && isNarrow(FTy->getReturnType()) &&
         FTy->getNumParams() >= 2 && isGlobalPointer(FTy->getParamType(1));
}

// vstoren(data, offset, global p) of such elements; never a rounding-mode
// form.
bool isStoreCandidate(const Function &F, StringRef Name) {
  FunctionType *FTy = F.getFunctionType();
  return Name.size() >= 6 && Name.startswith("vstore") && !Name.contains("_rt") &&
         FTy->getNumParams() >= 3 && isNarrow(FTy->getParamType(0)) &&
         isGlobalPointer(FTy->getParamType(2));
}

} // namespace

bool simplifyOCLLibFunctions(Module &M) {
  // All calls are collected before the first rewrite, so neither the module's function list nor a
  // user list can change during the walk.
  SmallVector<CallInst *, 16> Loads, Stores;
  for (Function &F : M) {
    if (!F.isDeclaration())
      continue;
    StringRef Name = demangleBuiltinName(F.getName());
    bool IsLoad = isLoadCandidate(F, Name);
    if (!IsLoad && !isStoreCandidate(F, Name))
      continue;
    // Comparing the called function leaves out calls that only receive F as an argument.
    for (User *U : F.users())
      if (auto *CI = dyn_cast<CallInst>(U))
        if (CI->getCalledFunction() == &F)
          (IsLoad ? Loads : Stores).push_back(CI);
  }
  bool Changed = false;
  // The offset is not examined here; rewriteVectorAccessAtZeroOffset decides for each call and
  // reports whether it acted. The |= evaluates the call even when Changed is already true, so no
  // later call is skipped.
  for (CallInst *CI : Loads)
    Changed |= rewriteVectorAccessAtZeroOffset(CI, true);
  for (CallInst *CI : Stores)
    Changed |= rewriteVectorAccessAtZeroOffset(CI, false);
  return Changed;
}

PreservedAnalyses SimplifyOCLLibFunctionsPass::run(Module &M, ModuleAnalysisManager &) {
  return preservedCFGAndAPIInfoUnlessChanged(simplifyOCLLibFunctions(M));
}

} // namespace pxc
