//===- WidenedIntegerNarrowing.cpp - Integer operations at their own width ===//
#include "passes/feature/WidenedIntegerNarrowing.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "llvmcompat/ZYTIntrinsics.h"
#include "target/Analysis/PointerUtils.h"
#include "target/Utils/IRQueries.h"
#include "target/Utils/MetadataUtils.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/KnownBits.h"

using namespace llvm;

namespace pxc {

namespace {

// A narrow value and how it was widened.
struct NarrowOperand {
  Value *Source = nullptr;
  bool ZeroExtended = false;
};

// Queries whose results are sizes and ids: never negative.
bool isWorkItemSizeQuery(const Value *V) {
  auto *Call = dyn_cast<CallBase>(V);
  const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  if (!Callee)
    return false;
  if (Callee->isIntrinsic()) {
    ZYTIntrinsic ID = getZYTIntrinsicID(Callee);
    return ID == ZYTIntrinsic::ugetgroupid || ID == ZYTIntrinsic::ugetlocalid;
  }
  StringRef Identifier = demangleBuiltinName(Callee->getName());
  for (StringRef Prefix : {"::VEM:GetGlobalOffset", "::VEM:GetGlobalSize",
                           "::VEM:GetActualLocalSize", "::VEM:GetEnqueuedLocalSize"})
    if (Identifier.startswith(Prefix))
      return true;
  return false;
}

bool isDivisionOrRemainder(unsigned Opcode) {
  return Opcode == Instruction::UDiv || Opcode == Instruction::SDiv ||
         Opcode == Instruction::URem || Opcode == Instruction::SRem;
}

// A signed narrow division overflows only for MIN / -1.
bool mayOverflowSigned(const NarrowOperand &Dividend, const NarrowOperand &Divisor,
                       const DataLayout &DL) {
  KnownBits Top = computeKnownBits(Dividend.Source, DL);
  bool NotMin = Top.isNonNegative() || !Top.One.isSubsetOf(APInt::getSignMask(Top.getBitWidth()));
  KnownBits Bottom = computeKnownBits(Divisor.Source, DL);
  bool NotMinusOne = !Bottom.Zero.isZero();
  return !NotMin && !NotMinusOne;
}

class Narrower {
public:
  explicit Narrower(Function &F) : DL(F.getParent()->getDataLayout()), Replacements(true) {}

  void visit(Instruction *K);
  bool changed() const { return Replacements.size() != 0; }
  void apply() { Replacements.apply(); }

private:
  NarrowOperand narrowOperand(Value *V) const;
  void narrowDivision(BinaryOperator *K);

  const DataLayout &DL;
  ValueReplacer Replacements;
  // Divisions and remainders already redone, with their narrow results.
  DenseMap<Value *, NarrowOperand> Narrowed;
};

NarrowOperand Narrower::narrowOperand(Value *V) const {
  NarrowOperand Result;
  Result.Source = getExtendSource(V, Result.ZeroExtended);
  if (!Result.Source) {
    auto It = Narrowed.find(V);
    if (It != Narrowed.end())
      return It->second;
  }
  return Result;
}

// Only extensions of one kind that the operation reads the same way at the
// narrow width: zero extensions for all four (an unsigned narrow operation,
// both values being non-negative), sign extensions for the signed two when
// MIN / -1 cannot happen. Anything else keeps the wide operation.
void Narrower::narrowDivision(BinaryOperator *K) {
  NarrowOperand A = narrowOperand(K->getOperand(0)), B = narrowOperand(K->getOperand(1));
  if (!A.Source || !B.Source || A.Source->getType() != B.Source->getType() ||
      A.ZeroExtended != B.ZeroExtended)
    return;
  bool Remainder = K->getOpcode() == Instruction::URem || K->getOpcode() == Instruction::SRem;
  bool SignedWide = K->getOpcode() == Instruction::SDiv || K->getOpcode() == Instruction::SRem;
  bool Signed = !A.ZeroExtended;
  if (Signed && (!SignedWide || mayOverflowSigned(A, B, DL)))
    return;
  Instruction::BinaryOps Opcode = Remainder ? (Signed ? Instruction::SRem : Instruction::URem)
                                            : (Signed ? Instruction::SDiv : Instruction::UDiv);
  auto *Narrow = BinaryOperator::Create(Opcode, A.Source, B.Source, K->getName(), K);
  copyInstructionMetadata(K, Narrow);
  Narrow->setDebugLoc(K->getDebugLoc());
  Narrowed[K] = NarrowOperand{Narrow, !Signed};
  CastInst *Back = Signed
                       ? CastInst::Create(Instruction::SExt, Narrow, K->getType(), "castRevert", K)
                       : CastInst::Create(Instruction::ZExt, Narrow, K->getType(), "castRevert", K);
  Back->setDebugLoc(K->getDebugLoc());
  Replacements.add(K, Back);
}

void Narrower::visit(Instruction *K) {
  if (auto *Trunc = dyn_cast<TruncInst>(K)) {
    if (Value *Rebuilt = retypeExpression(Trunc->getOperand(0), Trunc->getType()))
      if (Rebuilt != Trunc)
        Replacements.add(Trunc, Rebuilt);
    return;
  }
  if (auto *SExt = dyn_cast<SExtInst>(K)) {
    auto *Query = dyn_cast<Instruction>(SExt->getOperand(0));
    if (!Query || !isWorkItemSizeQuery(Query))
      return;
    auto *ZExt = new ZExtInst(Query, SExt->getType());
    ZExt->insertAfter(Query);
    Replacements.add(SExt, ZExt);
    return;
  }
  if (auto *Op = dyn_cast<BinaryOperator>(K))
    if (isDivisionOrRemainder(Op->getOpcode()))
      narrowDivision(Op);
}

} // namespace

bool narrowWidenedIntegerOps(Function &F) {
  SmallVector<Instruction *, 16> Candidates;
  for (Instruction &I : instructions(F))
    if (isa<TruncInst>(I) || isa<SExtInst>(I) || isDivisionOrRemainder(I.getOpcode()))
      Candidates.push_back(&I);
  Narrower N(F);
  for (Instruction *K : llvm::reverse(Candidates))
    N.visit(K);
  bool Changed = N.changed();
  N.apply();
  return Changed;
}

} // namespace pxc
