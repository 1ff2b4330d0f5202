//===- InlineAnalysisPass.cpp - Inlining where constants fold -------------===//
#include "passes/feature/InlineAnalysisPass.h"

#include "target/Utils/PassReporting.h"

#include "llvm/ADT/Optional.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/Cloning.h"

#include <cstdint>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Calls with more arguments are never inlined here.
constexpr unsigned MaxArguments = 7;

// For each arithmetic instruction of a callee that reads parameters
// directly, in instruction order: bit k set for parameter k among its
// operands.
using OperatorTable = std::vector<uint64_t>;

OperatorTable buildOperatorTable(const Function &F) {
  OperatorTable Table;
  for (const Instruction &I : instructions(F)) {
    if (!I.isBinaryOp())
      continue;
    uint64_t Mask = 0;
    for (const Value *Operand : I.operands())
      if (auto *Param = dyn_cast<Argument>(Operand))
        if (Param->getArgNo() < 64)
          Mask |= uint64_t(1) << Param->getArgNo();
    if (Mask)
      Table.push_back(Mask);
  }
  return Table;
}

uint64_t constantArgumentMask(const CallBase &Call) {
  uint64_t Mask = 0;
  for (unsigned I = 0; I < Call.arg_size() && I < 64; ++I)
    if (isa<Constant>(Call.getArgOperand(I)))
      Mask |= uint64_t(1) << I;
  return Mask;
}

} // namespace

bool analyseInlining(Module &M) {
  SmallVector<CallBase *, 16> ToInline;
  for (Function &F : M) {
    // Built at the first call that may be inlined.
    Optional<OperatorTable> Table;
    for (Use &U : F.uses()) {
      auto *Call = dyn_cast<CallBase>(U.getUser());
      if (!Call || !Call->isCallee(&U) || Call->arg_size() > MaxArguments)
        continue;
      uint64_t Constants = constantArgumentMask(*Call);
      if (!Table)
        Table = buildOperatorTable(F);
      for (uint64_t Parameters : *Table)
        if ((Parameters & ~Constants) == 0) {
          ToInline.push_back(Call);
          break;
        }
    }
  }
  for (CallBase *Call : ToInline) {
    InlineFunctionInfo Info;
    InlineFunction(*Call, Info, /*CalleeAAR=*/nullptr, /*InsertLifetime=*/false);
  }
  return !ToInline.empty();
}

PreservedAnalyses InlineAnalysisPass::run(Module &M, ModuleAnalysisManager &) {
  return preservedUnlessChanged(analyseInlining(M));
}

} // namespace pxc
