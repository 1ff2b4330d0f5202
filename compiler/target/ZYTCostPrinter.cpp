/*
 * Writes the target's cost and divergence answers for a function as text to the stream each pass
 * was built with. Both passes take TargetTransformInfo from the function analysis manager, so they
 * show the answers of the machine that manager was set up with, and they leave the IR unchanged.
 */
#include "target/ZYTCostPrinter.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace pxc {

// An invalid InstructionCost has no value to dereference, so validity is tested first.
static void printCost(raw_ostream &OS, InstructionCost Cost) {
  if (Cost.isValid())
    OS << *Cost.getValue();
  else
    OS << "invalid";
}

PreservedAnalyses ZYTCostPrinterPass::run(Function &F, FunctionAnalysisManager &FAM) {
  const TargetTransformInfo &TTI = FAM.getResult<TargetIRAnalysis>(F);
  OS << "Cost model for function '" << F.getName() << "'\n";
  for (Instruction &I : instructions(F)) {
    SmallVector<const Value *, 4> Operands(I.operand_values());
    OS << "  user ";
    printCost(OS, TTI.getUserCost(&I, Operands, TargetTransformInfo::TCK_SizeAndLatency));
    OS << " throughput ";
    printCost(OS, TTI.getInstructionCost(&I, TargetTransformInfo::TCK_RecipThroughput));
    // LLVM prints an instruction with its own leading indent, so no space follows "for".
    OS << " for" << I << "\n";
  }
  return PreservedAnalyses::all();
}

PreservedAnalyses ZYTDivergenceSourcePrinterPass::run(Function &F, FunctionAnalysisManager &FAM) {
  const TargetTransformInfo &TTI = FAM.getResult<TargetIRAnalysis>(F);
  OS << "Divergence sources in function '" << F.getName() << "'\n";
  for (Argument &A : F.args())
    if (TTI.isSourceOfDivergence(&A))
      OS << "  DIVERGENT: " << A << "\n";
  for (Instruction &I : instructions(F))
    if (TTI.isSourceOfDivergence(&I))
      OS << "  DIVERGENT:" << I << "\n";
  return PreservedAnalyses::all();
}

} // namespace pxc
