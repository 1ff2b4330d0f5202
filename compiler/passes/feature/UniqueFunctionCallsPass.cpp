//===- UniqueFunctionCallsPass.cpp - Each function belongs to one kernel --===//
#include "passes/feature/UniqueFunctionCallsPass.h"

#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Utils/FunctionCloning.h"
#include "target/Utils/PassReporting.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <utility>

using namespace llvm;

namespace pxc {
namespace {

// For one kernel root: each defined function it reaches, and the function
// its calls must use instead (the function itself, or the root's copy).
using VersionList = SmallVector<std::pair<Function *, Function *>, 8>;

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

  // A call belongs to the roots whose versions include its caller (a
  // kernel that another kernel reaches belongs to both); when several of
  // them have their own copy of the callee, the last root's copy is taken.
  // Each call of a copied function is looked at once, however many roots
  // copied it. The maps are looked up, never iterated.
  DenseMap<const Function *, SmallVector<unsigned, 1>> RootsOwning;
  // (root, function): the root's copy and its place in the root's list.
  DenseMap<std::pair<unsigned, const Function *>, std::pair<Function *, unsigned>> CopyOf;
  SmallVector<Function *, 16> CopiedSources;
  SmallPtrSet<const Function *, 16> SeenSources;
  for (unsigned Index = 0; Index < Versions.size(); ++Index) {
    auto &[Root, Mine] = *(Versions.begin() + Index);
    auto Own = [&](const Function *F) {
      SmallVector<unsigned, 1> &Roots = RootsOwning[F];
      if (Roots.empty() || Roots.back() != Index)
        Roots.push_back(Index);
    };
    Own(Root);
    for (unsigned Place = 0; Place < Mine.size(); ++Place) {
      auto [Source, Version] = Mine[Place];
      Own(Version);
      if (Source == Version)
        continue;
      CopyOf[{Index, Source}] = {Version, Place};
      if (SeenSources.insert(Source).second)
        CopiedSources.push_back(Source);
    }
  }

  struct Redirection {
    unsigned Root, Place;
    CallInst *Call;
    Function *Target;
  };
  SmallVector<Redirection, 16> Redirections;
  for (Function *Source : CopiedSources) {
    for (User *U : Source->users()) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledOperand() != Source)
        continue;
      auto Roots = RootsOwning.find(Call->getFunction());
      if (Roots == RootsOwning.end())
        continue;
      for (unsigned Index : reverse(Roots->second)) {
        auto Copy = CopyOf.find({Index, Source});
        if (Copy != CopyOf.end()) {
          Redirections.push_back({Index, Copy->second.second, Call, Copy->second.first});
          break;
        }
      }
    }
  }
  // In the order of the roots and their lists, each copy's calls in the
  // order of the original's uses: the copies' use lists come out as when
  // each root redirected its own calls in turn.
  std::stable_sort(Redirections.begin(), Redirections.end(), [](const auto &L, const auto &R) {
    return std::make_pair(L.Root, L.Place) < std::make_pair(R.Root, R.Place);
  });
  for (const Redirection &R : Redirections)
    R.Call->setCalledFunction(R.Target);
  return true;
}

PreservedAnalyses UniqueFunctionCallsPass::run(Module &M, ModuleAnalysisManager &AM) {
  return preservedCFGAndAPIInfoUnlessChanged(
      uniqueFunctionCalls(M, AM.getResult<APIInfoAnalysis>(M)));
}

} // namespace pxc
