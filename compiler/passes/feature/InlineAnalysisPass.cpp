//===- InlineAnalysisPass.cpp - Inlining where constants fold -------------===//
#include "passes/feature/InlineAnalysisPass.h"

#include "target/Utils/PassReporting.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/Cloning.h"

#include <cstdint>
#include <utility>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Calls with more arguments are never inlined here.
constexpr unsigned MaxArguments = 7;

bool isTwoOperandArithmetic(unsigned Opcode) {
  switch (Opcode) {
  case Instruction::Add:
  case Instruction::FAdd:
  case Instruction::Sub:
  case Instruction::FSub:
  case Instruction::Mul:
  case Instruction::FMul:
  case Instruction::UDiv:
  case Instruction::SDiv:
  case Instruction::FDiv:
  case Instruction::URem:
  case Instruction::SRem:
  case Instruction::FRem:
  case Instruction::Shl:
  case Instruction::LShr:
  case Instruction::AShr:
  case Instruction::And:
  case Instruction::Or:
  case Instruction::Xor:
    return true;
  default:
    return false;
  }
}

// Each arithmetic instruction of a callee that reads parameters directly,
// in instruction order, with bit k set for parameter k among its operands.
using OperatorTable = std::vector<std::pair<const Instruction *, uint64_t>>;

OperatorTable buildOperatorTable(const Function &F) {
  OperatorTable Table;
  for (const Instruction &I : instructions(F)) {
    if (!isTwoOperandArithmetic(I.getOpcode()))
      continue;
    uint64_t Mask = 0;
    for (const Value *Operand : I.operands())
      if (auto *Param = dyn_cast<Argument>(Operand))
        if (Param->getArgNo() < 64)
          Mask |= uint64_t(1) << Param->getArgNo();
    if (Mask)
      Table.emplace_back(&I, Mask);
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
  DenseMap<const Function *, OperatorTable> Tables;
  SmallVector<CallBase *, 16> ToInline;
  for (Function &F : M) {
    for (Use &U : F.uses()) {
      auto *Call = dyn_cast<CallBase>(U.getUser());
      if (!Call || !Call->isCallee(&U) || Call->arg_size() > MaxArguments)
        continue;
      uint64_t Constants = constantArgumentMask(*Call);
      auto It = Tables.find(&F);
      if (It == Tables.end())
        It = Tables.try_emplace(&F, buildOperatorTable(F)).first;
      for (const auto &Entry : It->second)
        if ((Entry.second & ~Constants) == 0) {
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
