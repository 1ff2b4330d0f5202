//===- LegaliseTypesPass.cpp - No integers of widths the writer lacks -----===//
#include "passes/feature/LegaliseTypesPass.h"

#include "passes/feature/OddWidthIntegers.h"
#include "passes/feature/TypeLegaliser.h"
#include "target/Utils/PassReporting.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/InstIterator.h"

using namespace llvm;

namespace pxc {

namespace {

// Instructions of legal type with an operand of illegal type, in order.
SmallVector<Instruction *, 8> findRoots(Function &F) {
  SmallVector<Instruction *, 8> Roots;
  for (Instruction &I : instructions(F)) {
    bool ConsumesIllegal = false;
    for (Value *Op : I.operands())
      if (!isLegalType(Op->getType())) {
        ConsumesIllegal = true;
        break;
      }
    if (ConsumesIllegal && isLegalType(I.getType()))
      Roots.push_back(&I);
  }
  return Roots;
}

} // namespace

PreservedAnalyses LegaliseTypesPass::run(Function &F, FunctionAnalysisManager &) {
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  bool Widened = widenOddWidthIntegers(F);
  SmallVector<Instruction *, 8> Roots = findRoots(F);
  if (Roots.empty())
    return preservedCFGAndAPIInfoUnlessChanged(Widened);
  TypeLegaliser Legaliser(F);
  for (auto It = Roots.rbegin(); It != Roots.rend(); ++It) {
    Instruction *Root = *It;
    Value *Rebuilt = Legaliser.legaliseValue(Root);
    // A root that no rule rebuilt (a return, a call with an illegal
    // argument), or whose rebuilt value could not take its uses, stays for
    // the writer to report; deleting it would leave undef behind.
    if (Rebuilt && Rebuilt != Root && Root->use_empty())
      Legaliser.eraseLater(Root);
  }
  Legaliser.eraseQueued();
  return preservedCFGAndAPIInfoUnlessChanged(true);
}

} // namespace pxc
