//===- GlobalInfoUpdatePass.cpp - Mark built-ins still present after writing ===//
#include "target/Transforms/GlobalInfoUpdatePass.h"

#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

BuiltinPresenceRecords::~BuiltinPresenceRecords() = default;

// Declarations count: a built-in the written program still calls is present.
static bool hasFunctionWithPrefix(const Module &M, StringRef Prefix) {
  for (const Function &F : M)
    if (F.getName().startswith(Prefix))
      return true;
  return false;
}

PreservedAnalyses GlobalInfoUpdatePass::run(Module &M, ModuleAnalysisManager &) {
  if (!Records)
    return PreservedAnalyses::all();
  LLVMContext &Ctx = M.getContext();
  Records->forEachVariableRecord([&](uint32_t &Flags, uint32_t SymbolId) {
    if ((Flags & ExcludedBits) || SymbolId == 0)
      return;
    unsigned Intrinsic = Records->getSymbolIntrinsic(SymbolId);
    if (Intrinsic == BuiltinPresenceRecords::NoIntrinsic)
      return;
    StringRef Name = Records->getIntrinsicName(Ctx, Intrinsic);
    // An empty name would match every function.
    if (!Name.empty() && hasFunctionWithPrefix(M, Name))
      Flags |= PresentInModule;
  });
  if (uint32_t *FragDepth = Records->findFlagsBySymbolId(FragDepthSymbolId)) {
    StringRef Name = Records->getIntrinsicName(Ctx, SaveFragDepthIntrinsic);
    if (!Name.empty() && hasFunctionWithPrefix(M, Name))
      *FragDepth |= PresentInModule;
  }
  return PreservedAnalyses::all();
}

} // namespace pxc
