//===- UniqueFunctionCallsPass.cpp - Each function belongs to one kernel --===//
#include "passes/feature/UniqueFunctionCallsPass.h"

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Utils/FunctionCloning.h"
#include "target/Utils/PassReporting.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

// For one kernel root: each defined function it reaches, and the function
// its calls must use instead (the function itself, or the root's copy).
using VersionList = SmallVector<std::pair<Function *, Function *>, 8>;

// The root and the versions its calls use: the functions whose calls
// belong to the root. Looked up, never iterated.
SmallPtrSet<const Function *, 16> functionsOf(const Function *Root, const VersionList &Versions) {
  SmallPtrSet<const Function *, 16> Own;
  Own.insert(Root);
  for (const auto &Pair : Versions)
    Own.insert(Pair.second);
  return Own;
}

} // namespace

bool uniqueFunctionCalls(Module &M, const APIInfo &API) {
  // The copies made below would join a shared call graph; this one lives
  // for the run.
  CallGraphInfo CallGraph(M);
  MapVector<Function *, SmallVector<Function *, 4>> Owners;
  MapVector<Function *, VersionList> Versions;
  bool Copied = false;
  for (Function *Root : API.kernels) {
    VersionList &Mine = Versions[Root];
    for (Function *R : CallGraph.getReachableFunctions(Root)) {
      if (R->isDeclaration())
        continue;
      SmallVector<Function *, 4> &RootsOfR = Owners[R];
      RootsOfR.push_back(Root);
      if (RootsOfR.size() == 1) {
        Mine.emplace_back(R, R);
        continue;
      }
      Mine.emplace_back(R, cloneFunctionWithSuffix(R, Root->getName()));
      Copied = true;
    }
  }
  if (!Copied)
    return false;

  SmallVector<std::pair<CallInst *, Function *>, 16> Redirections;
  for (auto &[Root, Mine] : Versions) {
    const SmallPtrSet<const Function *, 16> Own = functionsOf(Root, Mine);
    for (const auto &[Source, Version] : Mine) {
      if (Source == Version)
        continue;
      for (User *U : Source->users()) {
        auto *Call = dyn_cast<CallInst>(U);
        if (!Call || Call->getCalledOperand() != Source || !Own.count(Call->getFunction()))
          continue;
        Redirections.emplace_back(Call, Version);
      }
    }
  }
  for (auto &[Call, Target] : Redirections)
    Call->setCalledFunction(Target);
  return true;
}

PreservedAnalyses UniqueFunctionCallsPass::run(Module &M, ModuleAnalysisManager &AM) {
  return preservedCFGAndAPIInfoUnlessChanged(
      uniqueFunctionCalls(M, AM.getResult<APIInfoAnalysis>(M)));
}

} // namespace pxc
