//===- DuplicateKernelsPass.cpp - Plain-function twins of called kernels --===//
#include "passes/feature/DuplicateKernelsPass.h"

#include "target/Analysis/APIInfo.h"
#include "target/Utils/FunctionCloning.h"
#include "target/Utils/PassReporting.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/Local.h"

using namespace llvm;

namespace pxc {
namespace {

// Moves every use of Kernel to Twin. A call that now reaches the twin takes
// its calling convention: a call whose convention differs from its callee's
// is undefined, and LLVM's passes delete such calls.
void redirectUses(Function &Kernel, Function &Twin) {
  Kernel.replaceUsesWithIf(&Twin, [](Use &) { return true; });
  for (User *U : Twin.users())
    if (auto *CB = dyn_cast<CallBase>(U))
      if (CB->getCalledOperand() == &Twin)
        CB->setCallingConv(Twin.getCallingConv());
}

} // namespace

bool duplicateKernels(const APIInfo &Info) {
  bool Changed = false;
  for (Function *Kernel : Info.entryPoints) {
    if (Kernel->isDeclaration())
      continue;
    Changed |= removeUnreachableBlocks(*Kernel);
    if (Kernel->use_empty())
      continue;
    Function *Twin = cloneFunctionWithSuffix(Kernel, "_duplicate");
    Twin->setCallingConv(CallingConv::C);
    redirectUses(*Kernel, *Twin);
    Changed = true;
  }
  return Changed;
}

PreservedAnalyses DuplicateKernelsPass::run(Module &M, ModuleAnalysisManager &AM) {
  return preservedAPIInfoUnlessChanged(duplicateKernels(AM.getResult<APIInfoAnalysis>(M)));
}

} // namespace pxc
