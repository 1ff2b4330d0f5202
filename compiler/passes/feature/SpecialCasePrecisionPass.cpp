//===- SpecialCasePrecisionPass.cpp - Full precision for normalisations ---===//
#include "passes/feature/SpecialCasePrecisionPass.h"

#include "llvmcompat/ZYTIntrinsics.h"
#include "passes/feature/InstructionPatterns.h"
#include "target/Transforms/PrecisionInfo.h"
#include "target/Transforms/PrecisionInserter.h"
#include "target/Utils/AddressSpaces.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

#include <utility>

using namespace llvm;

namespace pxc {

namespace {

using Node = PatternNode;

constexpr uint32_t code(unsigned Opcode, unsigned Slot = 0) { return Node::code(Opcode, Slot); }
constexpr uint32_t intrinsicCode(ZYTIntrinsic ID) { return Node::code(static_cast<unsigned>(ID)); }
constexpr uint32_t Any = code(Node::Wildcard);
constexpr uint32_t SlotX = code(Node::Wildcard, 1);
constexpr uint32_t SlotY = code(Node::Wildcard, 2);

// Matched values of one normalisation element: x, index, extractelement,
// x, x, dot, rsqrt, fmul; the first element's calls are at 5 and 6.
constexpr unsigned DotPosition = 5;
constexpr unsigned RsqrtPosition = 6;

// The two patterns, built on the stack for one run: three elements of
// x[i] * rsqrt(dot(x, x)), and three of x[i] * y[j] - x[k] * y[l].
struct Patterns {
  Node X{SlotX}, Y{SlotY}, AnyNode{Any};
  Node ExtractX{code(Instruction::ExtractElement), {&X, &AnyNode}};
  Node ExtractY{code(Instruction::ExtractElement), {&Y, &AnyNode}};

  Node RsqrtLeaf{intrinsicCode(ZYTIntrinsic::rsqrt)};
  Node DotLeaf{intrinsicCode(ZYTIntrinsic::dot)};
  Node RsqrtCallee{code(Instruction::Call), {&RsqrtLeaf, &AnyNode}};
  Node Dot{code(Instruction::Call), {&DotLeaf, &X, &X}};
  Node Rsqrt{code(Instruction::Call), {&RsqrtCallee, &Dot}};
  Node Scaled{code(Instruction::FMul), {&ExtractX, &Rsqrt}};
  Node Normalize{code(Instruction::InsertElement), {&Scaled, &Scaled, &Scaled}};

  Node Product{code(Instruction::FMul), {&ExtractX, &ExtractY}};
  Node Difference{code(Instruction::FSub), {&Product, &Product}};
  Node Cross{code(Instruction::InsertElement), {&Difference, &Difference, &Difference}};
};

bool isVectorOf3(const Value *V) {
  auto *Ty = dyn_cast<FixedVectorType>(V->getType());
  return Ty && Ty->getNumElements() == 3;
}

Value *firstBoundTo(const SlotBindings &Bindings, unsigned Slot) {
  for (const auto &Entry : Bindings)
    if (Entry.second == Slot)
      return const_cast<Value *>(Entry.first);
  return nullptr;
}

// Walks each block of at least Pattern's instruction count backwards from
// the instruction before its terminator; after a match the walk resumes
// count - 1 positions earlier, since a match covers that many.
template <typename OnMatch> void scanBlocks(Function &F, const Node &Pattern, OnMatch Found) {
  unsigned Count = Pattern.instructionCount();
  SmallVector<Instruction *, 64> Order;
  for (BasicBlock &BB : F) {
    if (BB.size() < Count)
      continue;
    Order.clear();
    for (Instruction &I : BB)
      Order.push_back(&I);
    for (int Pos = static_cast<int>(Order.size()) - 2; Pos >= 0;) {
      Instruction *I = Order[Pos];
      if (isVectorOf3(I)) {
        SlotBindings Bindings;
        SmallVector<Value *, 21> Matched;
        if (Pattern.match(I, Matched, Bindings) && Found(I, Matched, Bindings)) {
          Pos -= static_cast<int>(Count) - 1;
          continue;
        }
      }
      --Pos;
    }
  }
}

// The scalar that V repeats in all of its elements: an insertelement chain
// that writes the same scalar at every index, or a zero-mask shuffle of an
// insertion at index 0.
Value *splattedScalar(Value *V) {
  auto *Ty = dyn_cast<FixedVectorType>(V->getType());
  if (!Ty)
    return nullptr;
  if (auto *Shuffle = dyn_cast<ShuffleVectorInst>(V)) {
    if (!Shuffle->isZeroEltSplat())
      return nullptr;
    auto *Insert = dyn_cast<InsertElementInst>(Shuffle->getOperand(0));
    auto *Index = Insert ? dyn_cast<ConstantInt>(Insert->getOperand(2)) : nullptr;
    return Index && Index->isZero() ? Insert->getOperand(1) : nullptr;
  }
  unsigned N = Ty->getNumElements();
  SmallVector<bool, 4> Written(N, false);
  Value *Scalar = nullptr;
  unsigned Count = 0, Steps = 0;
  // Unreachable code may hold an insertion that feeds itself: give up after
  // a few more insertions than the vector holds.
  for (Value *Cur = V; Count < N;) {
    if (++Steps > 2 * N)
      return nullptr;
    auto *Insert = dyn_cast<InsertElementInst>(Cur);
    auto *Index = Insert ? dyn_cast<ConstantInt>(Insert->getOperand(2)) : nullptr;
    if (!Index || Index->getValue().uge(N))
      return nullptr;
    if (Scalar && Insert->getOperand(1) != Scalar)
      return nullptr;
    Scalar = Insert->getOperand(1);
    if (!Written[Index->getZExtValue()]) {
      Written[Index->getZExtValue()] = true;
      ++Count;
    }
    Cur = Insert->getOperand(0);
  }
  return Scalar;
}

CallInst *callOf(Value *V, ZYTIntrinsic ID) {
  auto *Call = dyn_cast<CallInst>(V);
  return Call && getZYTIntrinsicID(Call) == ID ? Call : nullptr;
}

// The whole-vector form of a normalisation, x * rsqrt(splat(dot(x, x))),
// with x first in the product (as the per-element form): the dot and
// rsqrt calls, or nulls. X is left at the normalised vector.
std::pair<CallInst *, CallInst *> matchWholeVectorNormalize(Instruction *I, Value *&X) {
  if (I->getOpcode() != Instruction::FMul || !isVectorOf3(I))
    return {nullptr, nullptr};
  X = I->getOperand(0);
  CallInst *Rsqrt = callOf(I->getOperand(1), ZYTIntrinsic::rsqrt);
  if (!isa<Instruction>(X) || !Rsqrt || Rsqrt->arg_size() != 1)
    return {nullptr, nullptr};
  Value *Scalar = splattedScalar(Rsqrt->getArgOperand(0));
  CallInst *Dot = Scalar ? callOf(Scalar, ZYTIntrinsic::dot) : nullptr;
  if (!Dot || Dot->arg_size() != 2 || Dot->getArgOperand(0) != X || Dot->getArgOperand(1) != X)
    return {nullptr, nullptr};
  return {Dot, Rsqrt};
}

// The cross products of a function: their vector operands and the
// instructions of their expansions (extractions, products, differences).
struct CrossProducts {
  SmallPtrSet<Value *, 16> Operands;
  SmallPtrSet<Value *, 32> Members;

  // Whether U is an extraction of a cross product that only the cross
  // product uses.
  bool isPrivateExtraction(const User *U) const {
    if (!isa<ExtractElementInst>(U) || !Members.count(const_cast<User *>(U)))
      return false;
    return all_of(U->users(), [&](const User *Product) {
      return Members.count(const_cast<User *>(Product)) != 0;
    });
  }
};

// Whether every use of V ends as a cross-product operand, looking through
// the instructions that only move values around; Reached tells that at
// least one use got there. An operand of a cross product with other uses
// still has those checked: a normalised vector that is also stored needs
// its precision.
bool feedsOnlyCrossProducts(Value *V, const CrossProducts &Cross, SmallPtrSetImpl<Value *> &Visited,
                            bool &Reached) {
  if (Visited.count(V))
    return true;
  bool IsOperand = Cross.Operands.count(V) != 0;
  if (IsOperand)
    Reached = true;
  else if (!isa<PHINode>(V) && !isa<SelectInst>(V) && !isa<ExtractElementInst>(V) &&
           !isa<InsertElementInst>(V) && !isa<ShuffleVectorInst>(V) && !isa<ExtractValueInst>(V) &&
           !isa<InsertValueInst>(V))
    return false;
  Visited.insert(V);
  for (User *U : V->users()) {
    if (!isa<Instruction>(U) || (IsOperand && Cross.isPrivateExtraction(U)))
      continue;
    if (!feedsOnlyCrossProducts(U, Cross, Visited, Reached))
      return false;
  }
  return true;
}

} // namespace

bool derivesFromSpace14Load(const Value *V) {
  SmallPtrSet<const Value *, 16> Visited;
  while (const auto *I = dyn_cast<Instruction>(V)) {
    if (!Visited.insert(I).second)
      return false;
    if (const auto *Load = dyn_cast<LoadInst>(I))
      return Load->getPointerAddressSpace() == addrspace::FragmentInput;
    if (const auto *Extract = dyn_cast<ExtractElementInst>(I)) {
      V = Extract->getVectorOperand();
    } else if (const auto *Insert = dyn_cast<InsertElementInst>(I)) {
      if (derivesFromSpace14Load(Insert->getOperand(1)))
        return true;
      V = Insert->getOperand(0);
    } else if (const auto *Shuffle = dyn_cast<ShuffleVectorInst>(I)) {
      if (derivesFromSpace14Load(Shuffle->getOperand(0)))
        return true;
      V = Shuffle->getOperand(1);
    } else {
      return false;
    }
  }
  return false;
}

bool relaxSpecialCasePrecision(Function &F) {
  Patterns P;
  MapVector<Instruction *, SmallVector<Instruction *, 9>> Candidates;
  scanBlocks(F, P.Normalize, [&](Instruction *I, MatchedValues &Matched, SlotBindings &Bindings) {
    Value *X = firstBoundTo(Bindings, 1);
    if (!X || !derivesFromSpace14Load(X))
      return false;
    Candidates[I] = {I, cast<Instruction>(Matched[DotPosition]),
                     cast<Instruction>(Matched[RsqrtPosition])};
    return true;
  });
  // The math built-ins expand normalize on the whole vector; blocks of
  // any size hold it, as it takes no more than a few instructions.
  for (BasicBlock &BB : F)
    for (Instruction &I : BB) {
      Value *X = nullptr;
      auto [Dot, Rsqrt] = matchWholeVectorNormalize(&I, X);
      if (Dot && derivesFromSpace14Load(X))
        Candidates[&I] = {&I, Dot, Rsqrt};
    }
  if (Candidates.empty())
    return false;

  CrossProducts Cross;
  scanBlocks(F, P.Cross, [&](Instruction *, MatchedValues &Matched, SlotBindings &Bindings) {
    Value *X = firstBoundTo(Bindings, 1);
    Value *Y = firstBoundTo(Bindings, 2);
    Cross.Operands.insert(X);
    Cross.Operands.insert(Y);
    for (Value *V : Matched)
      if (isa<Instruction>(V) && V != X && V != Y)
        Cross.Members.insert(V);
    return true;
  });

  bool Changed = false;
  for (auto &Candidate : Candidates) {
    SmallPtrSet<Value *, 16> Visited;
    bool Reached = false;
    if (feedsOnlyCrossProducts(Candidate.first, Cross, Visited, Reached) && Reached)
      continue;
    for (Instruction *I : Candidate.second) {
      PrecisionInfo Info = getPrecisionInfo(I);
      if (!Info.mediumPrecision)
        continue;
      PrecisionInserter::applyPrecision(Info.fastMathFlags, /*MediumPrecision=*/false, I);
      Changed = true;
    }
  }
  return Changed;
}

PreservedAnalyses SpecialCasePrecisionPass::run(Function &F, FunctionAnalysisManager &) {
  if (!relaxSpecialCasePrecision(F))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}

} // namespace pxc
