//===- EliminateSpuriousOptsPass.cpp - Undo what compiles badly here ------===//
#include "passes/feature/EliminateSpuriousOptsPass.h"

#include "passes/feature/ConversionChains.h"
#include "passes/feature/WidenedIntegerNarrowing.h"
#include "target/Analysis/PointerUtils.h"
#include "target/Utils/CacheConfig.h"
#include "target/Utils/PassReporting.h"
#include "target/Utils/RecursiveValueEraser.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

constexpr StringLiteral DotU8Name("_Z10VEM::DotU8jjj");
// These two are prefixes because the parameter codes that follow them in a mangled name differ
// between overloads.
constexpr StringLiteral GlobalLoadPrefix("_Z25__builtin_VEM_global_load");
constexpr StringLiteral GlobalStorePrefix("_Z26__builtin_VEM_global_store");

// The matches are gathered before a phase changes anything, so it can insert and delete
// instructions without disturbing a live iterator. Instructions created by the phase are not
// visited by it.
template <typename T> SmallVector<T *, 16> collect(Function &F) {
  SmallVector<T *, 16> Found;
  for (Instruction &I : instructions(F))
    if (auto *Match = dyn_cast<T>(&I))
      Found.push_back(Match);
  return Found;
}

bool hasOpcode(const Instruction *I, unsigned Opcode) { return I && I->getOpcode() == Opcode; }

// A constant shift amount, read no further than 33.
Optional<unsigned> limitedShiftAmount(const Value *Amount) {
  auto *C = dyn_cast<ConstantInt>(Amount);
  if (!C)
    return None;
  // Clamping also keeps integers wider than 64 bits readable. Amounts of 40 and 50 both read as
  // 33, but they cannot be mistaken for a matching pair, since 33 is not a width that isWordPart
  // accepts.
  return unsigned(C->getValue().getLimitedValue(33));
}

bool isWordPart(unsigned Bits) { return Bits == 8 || Bits == 16 || Bits == 32; }

// (x shl c) ashr c is a sign extension of x's low bits; ((x shl 32) + y)
// shifted right by 32 is the 32-bit sum of x and y's high word.
bool rewriteShiftPairs(Function &F) {
  ValueReplacer Replacer;
  for (BinaryOperator *Shl : collect<BinaryOperator>(F)) {
    if (Shl->getOpcode() != Instruction::Shl)
      continue;
    Optional<unsigned> C = limitedShiftAmount(Shl->getOperand(1));
    if (!C)
      continue;
    Value *X = Shl->getOperand(0);
    Type *T = Shl->getType();
    unsigned Width = T->getScalarSizeInBits();
    for (User *U : Shl->users()) {
      auto *UI = dyn_cast<Instruction>(U);
      if (hasOpcode(UI, Instruction::AShr) && UI->getOperand(0) == Shl) {
        Optional<unsigned> D = limitedShiftAmount(UI->getOperand(1));
        // Both the amount and the remaining width must be 8, 16 or 32. An i32 shifted by 24 leaves
        // 8 bits and becomes a trunc to i8 and a sext; an i32 shifted by 8 would leave 24 bits and
        // is kept.
        if (D && *D == *C && isWordPart(*C) && Width > *C && isWordPart(Width - *C)) {
          IRBuilder<> B(UI);
          Value *Low = B.CreateTrunc(X, T->getWithNewBitWidth(Width - *C));
          Replacer.add(UI, B.CreateSExt(Low, T));
        }
        continue;
      }
      // The low 32 bits of x shl 32 are zero, so adding y's low word never carries into the high
      // word. With x = 5 and y = 3 * 2^32 + 7 the high word of the sum is 5 + 3 = 8, which a
      // 32-bit add gives directly.
      if (!hasOpcode(UI, Instruction::Add) || !T->isIntegerTy(64) || *C != 32)
        continue;
      Value *Y = UI->getOperand(0) == Shl ? UI->getOperand(1) : UI->getOperand(0);
      for (User *V : UI->users()) {
        auto *Shr = dyn_cast<Instruction>(V);
        bool Signed = hasOpcode(Shr, Instruction::AShr);
        // Comparing the amounts by pointer is enough, because equal constants of one type are the
        // same object; this shift is therefore also by 32.
        if (!(Signed || hasOpcode(Shr, Instruction::LShr)) || Shr->getOperand(0) != UI ||
            Shr->getOperand(1) != Shl->getOperand(1))
          continue;
        IRBuilder<> B(Shr);
        Value *Low = B.CreateTrunc(X, B.getInt32Ty());
        Value *High = B.CreateTrunc(B.CreateLShr(Y, 32), B.getInt32Ty());
        Value *Sum = B.CreateAdd(Low, High);
        // The kind of the right shift decides how the upper half is filled: copies of the sign bit
        // for ashr, zeros for lshr.
        Replacer.add(Shr, Signed ? B.CreateSExt(Sum, T) : B.CreateZExt(Sum, T));
      }
    }
  }
  bool Changed = Replacer.size() != 0;
  Replacer.apply();
  return Changed;
}

// An element extracted right after it was inserted is the inserted value;
// an insertion overwritten at the same index is skipped.
bool foldInsertExtractChains(Function &F) {
  RecursiveValueEraser Eraser;
  bool Changed = false;
  for (InsertElementInst *Insert : collect<InsertElementInst>(F)) {
    // The operands are read when the insertion's turn comes, since handling an earlier one may
    // have redirected operand 0. Three insertions in a row at one index thus all end up on the
    // first one's source vector.
    Value *Vector = Insert->getOperand(0);
    Value *Element = Insert->getOperand(1);
    Value *Index = Insert->getOperand(2);
    // A copy of the user list is needed because setOperand below takes the user out of the live
    // one.
    SmallVector<User *, 4> Users(Insert->users());
    for (User *U : Users) {
      if (auto *Extract = dyn_cast<ExtractElementInst>(U)) {
        // Indices are compared as values, so a variable index matches only itself, and i32 0 does
        // not match i64 0; such pairs are simply left alone.
        if (Extract->getIndexOperand() != Index)
          continue;
        Extract->replaceAllUsesWith(Element);
        Eraser.insert(Extract);
        Changed = true;
      } else if (auto *Over = dyn_cast<InsertElementInst>(U)) {
        if (Over->getOperand(0) != Insert || Over->getOperand(2) != Index)
          continue;
        // For v1 = insert v0, a, 0 and v2 = insert v1, b, 0, this makes v2 insert into v0, and v1
        // loses a user.
        Over->setOperand(0, Vector);
        Changed = true;
      }
    }
    // Droppable users, such as assumes, do not keep a value alive. The test also holds when no use
    // is left at all, which is the usual state after an overwrite was redirected. Folded extracts
    // are still users at this point, as they are only queued.
    bool OnlyDroppable = std::all_of(Insert->use_begin(), Insert->use_end(),
                                     [](const Use &U) { return U.getUser()->isDroppable(); });
    if (OnlyDroppable) {
      Insert->dropDroppableUses();
      Eraser.insert(Insert);
      Changed = true;
    }
  }
  Eraser.drain();
  return Changed;
}

// True when every integer element of the mask is 2^k - 1 with 2^k >= Width.
bool masksWholeShiftRange(const Constant *Mask, unsigned Width) {
  auto Covers = [Width](const APInt &M) {
    // For a 32-bit shift 31 and 63 pass, 15 is too small and 47 is not of the form 2^k - 1. A
    // 64-bit mask of all ones wraps to 0 when 1 is added and is not accepted.
    return !M.isZero() && M.isMask() && (M.getZExtValue() + 1) >= Width;
  };
  // The width test must come first, because getZExtValue needs a value that fits in 64 bits.
  if (auto *C = dyn_cast<ConstantInt>(Mask))
    return C->getValue().getActiveBits() <= 64 && Covers(C->getValue());
  auto *Data = dyn_cast<ConstantDataVector>(Mask);
  if (!Data || !Data->getElementType()->isIntegerTy())
    return false;
  for (unsigned I = 0; I < Data->getNumElements(); ++I)
    if (!Covers(APInt(Data->getElementType()->getIntegerBitWidth(), Data->getElementAsInteger(I))))
      return false;
  return true;
}

// The target takes shift amounts modulo the width: a mask covering every
// meaningful amount is redundant.
bool dropShiftAmountMasks(Function &F) {
  bool Changed = false;
  for (BinaryOperator *Shift : collect<BinaryOperator>(F)) {
    if (!Shift->isShift() || Shift->getType()->getScalarSizeInBits() < 32)
      continue;
    auto *Mask = dyn_cast<BinaryOperator>(Shift->getOperand(1));
    if (!Mask || Mask->getOpcode() != Instruction::And)
      continue;
    auto *M = dyn_cast<Constant>(Mask->getOperand(1));
    if (M && masksWholeShiftRange(M, Shift->getType()->getScalarSizeInBits())) {
      // Only this shift stops using the mask; the And itself stays for its other users.
      Shift->setOperand(1, Mask->getOperand(0));
      Changed = true;
    }
  }
  return Changed;
}

// The compare's answer when the non-null operand is above null.
bool nonNullAnswer(CmpInst::Predicate P, bool NullFirst) {
  // For a non-null p, p ugt null is true and null ugt p is false, hence the negated flag. The
  // default covers the less-than predicates, where null has to come first for a true answer.
  switch (P) {
  case CmpInst::ICMP_EQ:
    return false;
  case CmpInst::ICMP_NE:
    return true;
  case CmpInst::ICMP_UGT:
  case CmpInst::ICMP_UGE:
  case CmpInst::ICMP_SGT:
  case CmpInst::ICMP_SGE:
    return !NullFirst;
  default:
    return NullFirst;
  }
}

bool isNeverNullObject(const Value *V) {
  // An extern_weak global resolves to null when nothing defines it. Arguments, loaded pointers and
  // call results are not variables and fail the test below.
  if (auto *G = dyn_cast<GlobalVariable>(V))
    return !G->hasExternalWeakLinkage();
  return isa<AllocaInst>(V);
}

// Addresses of variables are never null.
bool foldNullTestsOfObjects(Function &F) {
  RecursiveValueEraser Eraser;
  bool Changed = false;
  for (ICmpInst *Cmp : collect<ICmpInst>(F)) {
    if (!Cmp->getOperand(0)->getType()->isPointerTy())
      continue;
    bool NullFirst = isa<ConstantPointerNull>(Cmp->getOperand(0));
    bool NullSecond = isa<ConstantPointerNull>(Cmp->getOperand(1));
    // Equal flags mean that neither side is a null constant or that both are; exactly one is
    // needed to know which operand to trace.
    if (NullFirst == NullSecond)
      continue;
    UnderlyingObjectSet Objects;
    SmallPtrSet<Value *, 16> Visited;
    collectUnderlyingObjects(Cmp->getOperand(NullFirst ? 1 : 0), Objects, Visited);
    // A pointer that may come from several objects folds only if all of them qualify. The empty
    // set needs its own test, since all_of holds for it.
    if (Objects.empty() || !std::all_of(Objects.begin(), Objects.end(), isNeverNullObject))
      continue;
    Cmp->replaceAllUsesWith(
        ConstantInt::getBool(Cmp->getType(), nonNullAnswer(Cmp->getPredicate(), NullFirst)));
    Eraser.insert(Cmp);
    Changed = true;
  }
  Eraser.drain();
  return Changed;
}

// DotU8(a, b, 0) + z is DotU8(a, b, z).
bool absorbDotAccumulation(Function &F) {
  Function *Dot = F.getParent()->getFunction(DotU8Name);
  if (!Dot)
    return false;
  bool Changed = false;
  for (CallInst *Call : collect<CallInst>(F)) {
    auto *Zero = Call->getCalledFunction() == Dot && Call->arg_size() == 3
                     ? dyn_cast<ConstantInt>(Call->getArgOperand(2))
                     : nullptr;
    // The single use matters because the call is erased below; it also rules out an Add that has
    // the call as both operands.
    if (!Zero || !Zero->isZero() || !Call->hasOneUse())
      continue;
    auto *Add = dyn_cast<BinaryOperator>(Call->user_back());
    if (!Add || Add->getOpcode() != Instruction::Add)
      continue;
    Value *Z = Add->getOperand(0) == Call ? Add->getOperand(1) : Add->getOperand(0);
    // The fused call goes in front of the Add and not in the old call's place, because z may be
    // computed between the two.
    auto *Fused = CallInst::Create(Call->getFunctionType(), Dot,
                                   {Call->getArgOperand(0), Call->getArgOperand(1), Z}, "", Add);
    Fused->setDebugLoc(Add->getDebugLoc());
    Add->replaceAllUsesWith(Fused);
    Fused->takeName(Add);
    // The Add must go first, as it still uses the call. Neither erasure leaves a dangling entry to
    // visit: the Add is not a CallInst and the call is the current entry.
    Add->eraseFromParent();
    Call->eraseFromParent();
    Changed = true;
  }
  return Changed;
}

bool isCacheHintedAccess(const Function *Callee) {
  // Indirect calls have no callee, and a function with a body is not taken for the built-in even
  // if its name matches.
  return Callee && Callee->isDeclaration() &&
         (Callee->getName().startswith(GlobalLoadPrefix) ||
          Callee->getName().startswith(GlobalStorePrefix));
}

// Cache-hinted global accesses of OpenCL modules become plain accesses that
// carry their cache configuration. Only the function's own calls are looked
// at: the pass runs on every function, and a look over all the module's
// declarations each time cost more than the step itself.
bool attachCacheConfigs(Function &F) {
  if (!F.getParent()->getNamedMetadata("opencl.ocl.version"))
    return false;
  SmallVector<CallInst *, 16> Hinted;
  // The calls are collected first so that rewriting them cannot disturb the walk over the
  // function.
  for (Instruction &I : instructions(F))
    if (auto *Call = dyn_cast<CallInst>(&I))
      if (isCacheHintedAccess(Call->getCalledFunction()))
        Hinted.push_back(Call);
  bool Changed = false;
  IRBuilder<> B(F.getContext());
  for (CallInst *Call : Hinted) {
    Function *Callee = Call->getCalledFunction();
    B.SetInsertPoint(Call);
    Changed |=
        attachCacheConfig(B, Call, F.getContext(), Callee->getName().startswith(GlobalLoadPrefix));
  }
  return Changed;
}

} // namespace

// Each phase works on the IR left by the ones before it. The results are joined with |=, which
// does not short-circuit, so every phase runs even after an earlier one has changed something.
bool eliminateSpuriousOpts(Function &F) {
  bool Changed = rewriteShiftPairs(F);
  Changed |= narrowWidenedIntegerOps(F);
  Changed |= foldInsertExtractChains(F);
  Changed |= removeRedundantConversions(F);
  Changed |= dropShiftAmountMasks(F);
  Changed |= foldNullTestsOfObjects(F);
  Changed |= absorbDotAccumulation(F);
  Changed |= attachCacheConfigs(F);
  return Changed;
}

// A declaration has no body to rewrite and counts as unchanged. When something did change, the CFG
// analyses are still reported valid, so a phase added above must not split blocks or alter
// branches.
PreservedAnalyses EliminateSpuriousOptsPass::run(Function &F, FunctionAnalysisManager &) {
  return preservedCFGDominatorsAndAPIInfoUnlessChanged(!F.isDeclaration() &&
                                                       eliminateSpuriousOpts(F));
}

} // namespace pxc
