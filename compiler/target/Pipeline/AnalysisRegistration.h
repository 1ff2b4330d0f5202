//===- AnalysisRegistration.h - The program's analyses ahead of LLVM's ----===//
//
// Analysis managers keep the first registration of an analysis, so calling
// registerAnalyses before PassBuilder registers its stock analyses decides,
// for every pass of a compile, which library information (none), which
// alias-analysis stack and which divergence analysis are in force.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace pxc {

class ZYTTargetMachine;

// Registers, each only where the manager has none of that analysis yet:
// module: APIInfoAnalysis, CallGraphInfoAnalysis, PXAliasAnalysis;
// function: PXAliasAnalysis, GPUDivergenceAnalysisWrapper,
// TargetLibraryAnalysis over a copy of TM's library information, and an
// AAManager asking basic-aa, scoped-noalias-aa, PXAliasAnalysis, then (when
// already computed for the module) globals-aa and the module
// PXAliasAnalysis. Type-based alias analysis is not part of the stack.
void registerAnalyses(ZYTTargetMachine &TM, llvm::ModuleAnalysisManager &MAM,
                      llvm::FunctionAnalysisManager &FAM);

} // namespace pxc
