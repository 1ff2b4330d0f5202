//===- ZYTCostPrinter.h - Printers of the cost model and divergence hooks -===//
#pragma once

#include "llvm/IR/PassManager.h"

namespace llvm {
class raw_ostream;
}

namespace pxc {

// Prints, for every instruction of a function, the target's user cost and
// its reciprocal-throughput cost.
class ZYTCostPrinterPass : public llvm::PassInfoMixin<ZYTCostPrinterPass> {
public:
  explicit ZYTCostPrinterPass(llvm::raw_ostream &OS) : OS(OS) {}
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  llvm::raw_ostream &OS;
};

// Prints the arguments and instructions of a function that the target calls
// sources of divergence.
class ZYTDivergenceSourcePrinterPass : public llvm::PassInfoMixin<ZYTDivergenceSourcePrinterPass> {
public:
  explicit ZYTDivergenceSourcePrinterPass(llvm::raw_ostream &OS) : OS(OS) {}
  llvm::PreservedAnalyses run(llvm::Function &F, llvm::FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  llvm::raw_ostream &OS;
};

} // namespace pxc
