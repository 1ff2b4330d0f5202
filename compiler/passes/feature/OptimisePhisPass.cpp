//===- OptimisePhisPass.cpp - Phi and select simplification ---------------===//
#include "passes/feature/OptimisePhisPass.h"

#include "llvmcompat/ZYTIntrinsics.h"
#include "target/Analysis/APIInfo.h"
#include "target/Analysis/PointerUtils.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

struct PhiRewriter {
  PhiRewriter(Function &F, DominatorTree &DT, LoopInfo &LI) : F(F), DT(DT), LI(LI) {}

  Function &F;
  DominatorTree &DT;
  LoopInfo &LI;
  ValueReplacer Replacements;
  bool Moved = false;

  bool reduceToUniqueValue(PHINode *P);
  bool mergeInsertions(PHINode *P, Instruction *FirstNonPhi);
  void rewriteMinMax(Instruction *I);
};

BasicBlock *commonDominator(DominatorTree &DT, BasicBlock *A, BasicBlock *B) {
  BasicBlock *Entry = &A->getParent()->getEntryBlock();
  if (A == Entry || B == Entry)
    return Entry;
  return DT.findNearestCommonDominator(A, B);
}

// Whether I, and every operand that would move with it, can run at P on
// every path: moving must not make a division or a call happen that the
// program would not have made.
bool canSpeculateBefore(Instruction *I, Instruction *P, DominatorTree &DT,
                        SmallPtrSetImpl<Instruction *> &Checked) {
  if (DT.dominates(I, P) || !Checked.insert(I).second)
    return true;
  if (isa<PHINode>(I) || I->mayReadOrWriteMemory() || !isSafeToSpeculativelyExecute(I))
    return false;
  for (Value *Operand : I->operands())
    if (auto *OperandI = dyn_cast<Instruction>(Operand))
      if (!canSpeculateBefore(OperandI, P, DT, Checked))
        return false;
  return true;
}

// Rewrite 1: the phi becomes the one value it merges, moved up to a block
// that dominates the phi when it is not available there.
bool PhiRewriter::reduceToUniqueValue(PHINode *P) {
  PhiVisitedSet Visited;
  Visited.insert(P);
  Value *V = getUniqueIncomingValue(P, Visited).first;
  if (!V)
    return false;
  auto *VI = dyn_cast<Instruction>(V);
  if (!VI) {
    Replacements.add(P, V);
    return true;
  }
  if (DT.dominates(P, VI))
    return false;
  BasicBlock *D = commonDominator(DT, VI->getParent(), P->getParent());
  for (Value *Incoming : P->incoming_values()) {
    auto *IncomingI = dyn_cast<Instruction>(Incoming);
    if (!D || !IncomingI || DT.dominates(D, IncomingI->getParent()))
      continue;
    D = commonDominator(DT, D, IncomingI->getParent());
  }
  if (!D)
    return false;
  Instruction *Point = D->getTerminator();
  SmallPtrSet<Instruction *, 8> Checked;
  if (!canSpeculateBefore(VI, Point, DT, Checked) ||
      !hoistInstructionBefore(VI, Point, &DT, &Moved))
    return false;
  Replacements.add(P, V);
  return true;
}

// Which successor of Branch (0 or 1) every path into the phi's block from
// Incoming takes; -1 when that is not one fixed successor.
int armLeadingTo(DominatorTree &DT, BranchInst *Branch, BasicBlock *Incoming, BasicBlock *Join) {
  BasicBlock *D = Branch->getParent();
  BasicBlock *Succ[2] = {Branch->getSuccessor(0), Branch->getSuccessor(1)};
  if (Succ[0] == Succ[1])
    return -1;
  if (Incoming == D) {
    for (int Arm : {0, 1})
      if (Succ[Arm] == Join)
        return Arm;
    return -1;
  }
  for (int Arm : {0, 1})
    if (DT.dominates(BasicBlockEdge(D, Succ[Arm]), Incoming))
      return Arm;
  return -1;
}

// Rewrite 2: two insertions into one vector at one lane, merged by the phi,
// become one insertion of a select on the branch that chose the path. The
// arms follow the phi's incoming edges, so an insertion made in the
// branching block itself (a triangle) gets the right scalar.
bool PhiRewriter::mergeInsertions(PHINode *P, Instruction *FirstNonPhi) {
  if (P->getNumIncomingValues() != 2)
    return false;
  auto *I0 = dyn_cast<InsertElementInst>(P->getIncomingValue(0));
  auto *I1 = dyn_cast<InsertElementInst>(P->getIncomingValue(1));
  if (!I0 || !I1 || I0->getOperand(0) != I1->getOperand(0) ||
      I0->getOperand(2) != I1->getOperand(2))
    return false;
  BasicBlock *D = commonDominator(DT, I0->getParent(), I1->getParent());
  auto *Branch = D ? dyn_cast<BranchInst>(D->getTerminator()) : nullptr;
  // A branch inside a loop may have run several times on the way here.
  if (!Branch || !Branch->isConditional() || LI.getLoopFor(D))
    return false;
  int Arm0 = armLeadingTo(DT, Branch, P->getIncomingBlock(0), P->getParent());
  int Arm1 = armLeadingTo(DT, Branch, P->getIncomingBlock(1), P->getParent());
  if (Arm0 < 0 || Arm1 < 0 || Arm0 == Arm1)
    return false;
  Value *S0 = I0->getOperand(1), *S1 = I1->getOperand(1);
  for (Value *S : {S0, S1})
    if (auto *SI = dyn_cast<Instruction>(S))
      if (!DT.dominates(SI, FirstNonPhi))
        return false;
  IRBuilder<> B(FirstNonPhi);
  Value *OnTrue = Arm0 == 0 ? S0 : S1, *OnFalse = Arm0 == 0 ? S1 : S0;
  Value *Select = B.CreateSelect(Branch->getCondition(), OnTrue, OnFalse, "PhiOptSelect");
  Value *Insert =
      B.CreateInsertElement(I0->getOperand(0), Select, I0->getOperand(2), "PhiOptInsert");
  Replacements.add(P, Insert);
  return true;
}

// Rewrite 3: select (x > y), y, x is the minimum; select (x < y), y, x the
// maximum (strict integer compares only).
void PhiRewriter::rewriteMinMax(Instruction *I) {
  auto *Select = dyn_cast<SelectInst>(I);
  auto *Compare = Select ? dyn_cast<ICmpInst>(Select->getCondition()) : nullptr;
  if (!Compare)
    return;
  Value *X = Compare->getOperand(0), *Y = Compare->getOperand(1);
  if (Select->getTrueValue() != Y || Select->getFalseValue() != X ||
      !Y->getType()->isIntOrIntVectorTy())
    return;
  ZYTIntrinsic ID;
  const char *Name = "Min";
  switch (Compare->getPredicate()) {
  case ICmpInst::ICMP_SGT:
    ID = ZYTIntrinsic::min;
    break;
  case ICmpInst::ICMP_UGT:
    ID = ZYTIntrinsic::umin;
    break;
  case ICmpInst::ICMP_SLT:
    ID = ZYTIntrinsic::max;
    Name = "Max";
    break;
  case ICmpInst::ICMP_ULT:
    ID = ZYTIntrinsic::umax;
    Name = "Max";
    break;
  default:
    return;
  }
  Type *T = Y->getType();
  Function *Callee =
      getOrInsertZYTIntrinsic(*F.getParent(), ID, FunctionType::get(T, {T, T}, false), {T});
  Replacements.add(Select, CallInst::Create(Callee, {Y, X}, Name, Select));
}

} // namespace

bool areEquivalentCasts(Value *A, Value *B) {
  while (A != B) {
    auto *CA = dyn_cast<CastInst>(A), *CB = dyn_cast<CastInst>(B);
    if (!CA || !CB || CA->getOpcode() != CB->getOpcode() || CA->getType() != CB->getType())
      return false;
    A = CA->getOperand(0);
    B = CB->getOperand(0);
  }
  return true;
}

std::pair<Value *, bool> getUniqueIncomingValue(PHINode *P, PhiVisitedSet &Visited) {
  Value *Candidate = nullptr;
  for (Value *U : P->incoming_values()) {
    // An undefined value merges with anything, however often it comes.
    if (isa<UndefValue>(U))
      continue;
    if (Visited.insert(U).second) {
      if (auto *Nested = dyn_cast<PHINode>(U)) {
        std::pair<Value *, bool> Inner = getUniqueIncomingValue(Nested, Visited);
        if (!Inner.first && !Inner.second)
          continue;
        if (!Inner.first)
          return {nullptr, true};
        U = Inner.first;
      }
    }
    if (!Candidate)
      Candidate = U;
    else if (!areEquivalentCasts(U, Candidate))
      return {nullptr, true};
  }
  return {Candidate, Candidate != nullptr};
}

PreservedAnalyses OptimisePhisPass::run(Function &F, FunctionAnalysisManager &AM) {
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  PhiRewriter R(F, AM.getResult<DominatorTreeAnalysis>(F), AM.getResult<LoopAnalysis>(F));
  for (BasicBlock &BB : F) {
    if (R.LI.getLoopFor(&BB))
      continue;
    Instruction *FirstNonPhi = BB.getFirstNonPHI();
    for (PHINode &P : BB.phis())
      if (!R.reduceToUniqueValue(&P))
        R.mergeInsertions(&P, FirstNonPhi);
    // The rewrites above insert before FirstNonPhi: the walk meets what
    // they made, as it meets the block's own instructions.
    for (Instruction &I : make_range(BB.getFirstNonPHI()->getIterator(), BB.end()))
      R.rewriteMinMax(&I);
  }
  bool Changed = R.Moved || R.Replacements.size() != 0;
  R.Replacements.apply();
  if (!Changed)
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  PA.preserve<LoopAnalysis>();
  PA.preserve<APIInfoAnalysis>();
  return PA;
}

} // namespace pxc
