//===- AnalysisRegistration.cpp - The program's analyses ahead of LLVM's --===//
#include "target/Pipeline/AnalysisRegistration.h"

#include "passes/feature/InstCombineUnlessUnchangedPass.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/CallGraphInfo.h"
#include "target/Analysis/GPUDivergenceAnalysisWrapper.h"
#include "target/Analysis/PXAliasAnalysis.h"
#include "target/ZYTTargetMachine.h"

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/BasicAliasAnalysis.h"
#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/Analysis/ScopedNoAliasAA.h"
#include "llvm/Analysis/TargetLibraryInfo.h"

using namespace llvm;

namespace pxc {

// Hands each manager a set of builder callbacks for the analyses the target wants in force.
// registerPass calls a builder at once or not at all, so the reference to TM is used only during
// the call that receives it. The alias stack built last refers to its members by type, and their
// results are fetched from the managers when a pass asks.
void registerAnalyses(ZYTTargetMachine &TM, ModuleAnalysisManager &MAM,
                      FunctionAnalysisManager &FAM) {
  // registerPass does not call the builder when the analysis is already
  // there, so an earlier registration stays in force.
  MAM.registerPass([] { return APIInfoAnalysis(); });
  MAM.registerPass([] { return CallGraphInfoAnalysis(); });
  MAM.registerPass([] { return PXAliasAnalysis(); });

  // Registered a second time because each manager has its own table, and the alias stack below
  // asks for both forms.
  FAM.registerPass([] { return PXAliasAnalysis(); });
  FAM.registerPass([] { return GPUDivergenceAnalysisWrapper(); });
  FAM.registerPass([] { return InstCombineFinishedAnalysis(); });
  FAM.registerPass([&TM] { return TargetLibraryAnalysis(TM.getLibraryInfo()); });
  FAM.registerPass([] {
    // Queries follow this order and stop at the first definite answer.
    AAManager AA;
    AA.registerFunctionAnalysis<BasicAA>();
    AA.registerFunctionAnalysis<ScopedNoAliasAA>();
    AA.registerFunctionAnalysis<PXAliasAnalysis>();
    AA.registerModuleAnalysis<GlobalsAA>();
    AA.registerModuleAnalysis<PXAliasAnalysis>();
    return AA;
  });
}

} // namespace pxc
