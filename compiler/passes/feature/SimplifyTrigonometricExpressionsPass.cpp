//===- SimplifyTrigonometricExpressionsPass.cpp - Fewer sin/cos calls -----===//
#include "passes/feature/SimplifyTrigonometricExpressionsPass.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "passes/feature/TrigonometricProduct.h"
#include "target/Utils/PassReporting.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

using DeclarationList = SmallVector<Function *, 4>;

// Sorted by the key of the return type (bisection needs it); a declaration
// met twice is kept once.
void sortByReturnType(DeclarationList &List) {
  // The stable sort keeps declarations with equal keys in module order, so the result does not
  // depend on pointer values.
  std::stable_sort(List.begin(), List.end(), [](Function *A, Function *B) {
    return trigTypeKey(A->getReturnType()) < trigTypeKey(B->getReturnType());
  });
  List.erase(std::unique(List.begin(), List.end()), List.end());
}

// An instruction without uses is refused, so a product whose uses have been replaced is not
// offered again even if it still stands in its block.
bool isCandidate(const Value *V, Type *Ty) {
  return isa<Instruction>(V) && !V->use_empty() && V->getType() == Ty;
}

// The FPMathOperator test must come first, since fast-math flags can only be read from such an
// operation.
bool hasAllFastMathFlags(const CallInst *Call) {
  return isa<FPMathOperator>(Call) && Call->getFastMathFlags().isFast();
}

// The users of fast cosine calls, and the single user of each one with a
// single use, first occurrences only.
SmallVector<Instruction *, 16> collectCandidates(ArrayRef<Function *> Cosines) {
  // Looking one user further finds products nested one level deep: in (cos(x) * y) * sin(x), the
  // inner product uses the cosine and the outer one is its only user. Seen is needed because
  // cos(x) * cos(x) appears twice among the users of its cosine.
  SmallVector<Instruction *, 16> Candidates;
  SmallPtrSet<Instruction *, 4> Seen;
  auto Add = [&](Value *V) {
    auto *I = cast<Instruction>(V);
    if (Seen.insert(I).second)
      Candidates.push_back(I);
  };
  for (Function *Cosine : Cosines) {
    Type *Ty = Cosine->getReturnType();
    for (User *U : Cosine->users()) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledOperand() != Cosine || !hasAllFastMathFlags(Call))
        continue;
      for (User *Q : Call->users()) {
        if (!isCandidate(Q, Ty))
          continue;
        Add(Q);
        if (Q->hasOneUse() && isCandidate(Q->user_back(), Ty))
          Add(Q->user_back());
      }
    }
  }
  return Candidates;
}

bool isFMul(const Instruction *I) { return I->getOpcode() == Instruction::FMul; }

// One sweep: true at the first rewrite.
bool sweep(ArrayRef<Function *> Sines, ArrayRef<Function *> Cosines, TrigProductRewrite Rewrite) {
  // The candidates are collected afresh in each sweep and dropped after a rewrite, as a rewrite
  // may change or remove instructions that the list still points to.
  for (Instruction *G : collectCandidates(Cosines)) {
    Function *Sine = findByReturnType(Sines, G->getType());
    Function *Cosine = findByReturnType(Cosines, G->getType());
    if (!Sine || !Cosine || !isFMul(G))
      continue;
    // Both orders are offered because Rewrite takes its declarations by position; the swapped one
    // is tried only if the first was refused.
    if (Rewrite(G, Sine, Cosine) || Rewrite(G, Cosine, Sine))
      return true;
  }
  return false;
}

} // namespace

bool simplifyTrigonometricProducts(Module &M, TrigProductRewrite Rewrite) {
  DeclarationList Sines, Cosines;
  for (Function &F : M) {
    if (!F.isDeclaration())
      continue;
    StringRef Name = demangleBuiltinName(F.getName());
    if (Name.size() < 10)
      continue;
    if (Name.startswith("native_sin"))
      Sines.push_back(&F);
    else if (Name.startswith("native_cos"))
      Cosines.push_back(&F);
  }
  // A rewrite is handed one declaration of each kind, so nothing can be done when either is
  // missing.
  if (Sines.empty() || Cosines.empty())
    return false;
  sortByReturnType(Sines);
  sortByReturnType(Cosines);

  bool Changed = false;
  // The loop ends only when a sweep rewrites nothing, so Rewrite must make progress each time it
  // returns true.
  while (sweep(Sines, Cosines, Rewrite))
    Changed = true;
  return Changed;
}

PreservedAnalyses SimplifyTrigonometricExpressionsPass::run(Module &M, ModuleAnalysisManager &) {
  return preservedUnlessChanged(simplifyTrigonometricProducts(M, rewriteSinCosProduct));
}

} // namespace pxc
