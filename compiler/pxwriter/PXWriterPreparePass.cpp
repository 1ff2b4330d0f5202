//===- PXWriterPreparePass.cpp - LLVM 14 constructs for the writer --------===//

#include "pxwriter/PXWriterPreparePass.h"

#include "llvmcompat/ZYTIntrinsics.h"

#include "llvm/CodeGen/AtomicExpandUtils.h"
#include "llvm/CodeGen/ExpandReductions.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// abs(x) = x < 0 ? 0 - x : x, 64-bit and vectors included.
void expandAbs(IntrinsicInst &II) {
  // The subtraction carries no no-wrap flag, so the smallest value maps to itself: for i8, -128
  // gives 0 - (-128) = -128. The intrinsic's second operand, which may declare that case poison,
  // can therefore be ignored.
  IRBuilder<> B(&II);
  Value *X = II.getArgOperand(0);
  Value *Negative = B.CreateICmpSLT(X, Constant::getNullValue(X->getType()));
  Value *Negated = B.CreateSub(Constant::getNullValue(X->getType()), X);
  II.replaceAllUsesWith(B.CreateSelect(Negative, Negated, X));
  II.eraseFromParent();
}

// fshl(a, b, c) = a << s | b >> (w - s), fshr(a, b, c) = a << (w - s) | b >> s,
// s = c mod w; with s = 0 the result is a (fshl) or b (fshr).
void expandFunnelShift(IntrinsicInst &II) {
  bool Left = II.getIntrinsicID() == Intrinsic::fshl;
  IRBuilder<> B(&II);
  Value *Hi = II.getArgOperand(0);
  Value *Lo = II.getArgOperand(1);
  Type *T = II.getType();
  unsigned Width = T->getScalarSizeInBits();
  // For a vector type this constant is a splat, so the same code handles each lane.
  Value *WidthC = ConstantInt::get(T, Width);
  // The amount is reduced first, since a plain shift by the width or more is poison. For i8,
  // fshl(0x12, 0x34, 12) has Amount 4 and Rest 4: 0x20 | 0x03 = 0x23.
  Value *Amount = B.CreateURem(II.getArgOperand(2), WidthC);
  Value *Rest = B.CreateSub(WidthC, Amount);
  Value *HiPart = B.CreateShl(Hi, Left ? Amount : Rest);
  Value *LoPart = B.CreateLShr(Lo, Left ? Rest : Amount);
  Value *Shifted = B.CreateOr(HiPart, LoPart);
  // With Amount 0, Rest equals the full width and one of the shifts is poison. The select then
  // takes the unshifted operand, so the poison does not reach the result.
  Value *IsZero = B.CreateICmpEQ(Amount, Constant::getNullValue(T));
  II.replaceAllUsesWith(B.CreateSelect(IsZero, Left ? Hi : Lo, Shifted));
  II.eraseFromParent();
}

// LLVM's integer min and max become the target's own.
void retargetMinMax(IntrinsicInst &II) {
  ZYTIntrinsic ID;
  switch (II.getIntrinsicID()) {
  case Intrinsic::smax:
    ID = ZYTIntrinsic::max;
    break;
  case Intrinsic::smin:
    ID = ZYTIntrinsic::min;
    break;
  case Intrinsic::umax:
    ID = ZYTIntrinsic::umax;
    break;
  // Stands for umin: run sends only the four integer min and max intrinsics here. A further
  // intrinsic added to the collection needs its own case.
  default:
    ID = ZYTIntrinsic::umin;
    break;
  }
  Type *T = II.getType();
  FunctionType *FTy = FunctionType::get(T, {T, T}, false);
  Function *Target = getOrInsertZYTIntrinsic(*II.getModule(), ID, FTy, {T});
  IRBuilder<> B(&II);
  CallInst *Call = B.CreateCall(FTy, Target, {II.getArgOperand(0), II.getArgOperand(1)});
  Call->takeName(&II);
  II.replaceAllUsesWith(Call);
  II.eraseFromParent();
}

// The compare-exchange of a loop that replaces an atomicrmw, on the integer
// of the value's width.
void createIntegerCmpXchg(IRBuilder<> &B, Value *Addr, Value *Loaded, Value *NewVal,
                          Align Alignment, AtomicOrdering Order, SyncScope::ID Scope,
                          Value *&Success, Value *&NewLoaded) {
  // The cmpxchg instruction takes integers or pointers, not floating-point values, so a float
  // exchange is done on i32 through a cast address. Nand works on integers already and needs no
  // casts.
  Type *OrigTy = NewVal->getType();
  bool NeedsCast = !OrigTy->isIntegerTy();
  if (NeedsCast) {
    Type *IntTy = B.getIntNTy(OrigTy->getPrimitiveSizeInBits());
    unsigned AS = Addr->getType()->getPointerAddressSpace();
    Addr = B.CreateBitCast(Addr, IntTy->getPointerTo(AS));
    NewVal = B.CreateBitCast(NewVal, IntTy);
    Loaded = B.CreateBitCast(Loaded, IntTy);
  }
  // A failed exchange stores nothing, so its ordering may not contain a release: acq_rel gives
  // acquire on failure, and release gives monotonic.
  Value *Pair = B.CreateAtomicCmpXchg(Addr, Loaded, NewVal, Alignment, Order,
                                      AtomicCmpXchgInst::getStrongestFailureOrdering(Order), Scope);
  Success = B.CreateExtractValue(Pair, 1, "success");
  NewLoaded = B.CreateExtractValue(Pair, 0, "newloaded");
  // The loop feeds the loaded value back into its next round, so it must have the type of the
  // original operation again.
  if (NeedsCast)
    NewLoaded = B.CreateBitCast(NewLoaded, OrigTy);
}

bool needsCmpXchgLoop(const AtomicRMWInst &RMW) {
  return RMW.getOperation() == AtomicRMWInst::Nand || RMW.isFloatingPointOperation();
}

// clang widens a float passed to printf to double, as for any variadic
// call; printf writes the float itself, so the widening goes.
bool hasWidenedPrintfArgument(const CallInst &Call) {
  // The called function is null for an indirect call, which is therefore left alone.
  const Function *Callee = Call.getCalledFunction();
  if (!Callee || Callee->getName() != "printf")
    return false;
  // Argument 0 is the format string, so the scan starts at 1.
  for (unsigned I = 1; I < Call.arg_size(); ++I)
    if (isa<FPExtInst>(Call.getArgOperand(I)))
      return true;
  return false;
}

void unwidenPrintfArguments(CallInst &Call) {
  for (unsigned I = 1; I < Call.arg_size(); ++I) {
    auto *Ext = dyn_cast<FPExtInst>(Call.getArgOperand(I));
    if (!Ext)
      continue;
    Call.setArgOperand(I, Ext->getOperand(0));
    // One extension can feed several arguments or other instructions. In printf("%f %f", x, x)
    // with a shared extension, the first round leaves one use and the second erases it.
    if (Ext->use_empty())
      Ext->eraseFromParent();
  }
}

// Matches by name prefix, which covers each reduction operation and its type suffixes without
// listing their IDs.
bool isReduction(const IntrinsicInst &II) {
  return II.getCalledFunction()->getName().startswith("llvm.vector.reduce.");
}

} // namespace

PreservedAnalyses PXWriterPreparePass::run(Function &F, FunctionAnalysisManager &AM) {
  // Instructions are collected first and rewritten afterwards, because the rewrites erase
  // instructions and the atomic loops split blocks, which would upset the walk over the function.
  std::vector<Instruction *> Work;
  bool HasReductions = false;
  for (Instruction &I : instructions(F)) {
    if (isa<FreezeInst>(I)) {
      Work.push_back(&I);
    } else if (auto *Call = dyn_cast<CallInst>(&I);
               Call && !isa<IntrinsicInst>(Call) && hasWidenedPrintfArgument(*Call)) {
      Work.push_back(&I);
    } else if (auto *RMW = dyn_cast<AtomicRMWInst>(&I)) {
      if (needsCmpXchgLoop(*RMW))
        Work.push_back(&I);
    } else if (auto *II = dyn_cast<IntrinsicInst>(&I)) {
      switch (II->getIntrinsicID()) {
      case Intrinsic::abs:
      case Intrinsic::smax:
      case Intrinsic::smin:
      case Intrinsic::umax:
      case Intrinsic::umin:
      case Intrinsic::experimental_noalias_scope_decl:
        Work.push_back(&I);
        break;
      case Intrinsic::fshl:
      case Intrinsic::fshr:
        // The scalar width decides, so a vector of 32-bit lanes stays as well.
        if (II->getType()->getScalarSizeInBits() != 32)
          Work.push_back(&I);
        break;
      default:
        // Reductions are only noted, not collected: the LLVM pass at the end finds them by itself.
        HasReductions |= isReduction(*II);
      }
    }
  }
  if (Work.empty() && !HasReductions)
    return PreservedAnalyses::all();

  // Each rewrite erases its own entry and, for printf, extensions that are never collected, so the
  // remaining pointers in Work stay valid. The tests must cover each kind collected above.
  for (Instruction *I : Work) {
    if (auto *Freeze = dyn_cast<FreezeInst>(I)) {
      // In a chain of freezes the outer one's operand is updated by this replacement, so the order
      // of the two does not matter.
      Freeze->replaceAllUsesWith(Freeze->getOperand(0));
      Freeze->eraseFromParent();
    } else if (auto *RMW = dyn_cast<AtomicRMWInst>(I)) {
      expandAtomicRMWToCmpXchg(RMW, createIntegerCmpXchg);
    } else if (!isa<IntrinsicInst>(I)) {
      // Neither a freeze, an atomicrmw nor an intrinsic, so it can only be a printf call with a
      // widened argument.
      unwidenPrintfArguments(*cast<CallInst>(I));
    } else {
      auto *II = cast<IntrinsicInst>(I);
      switch (II->getIntrinsicID()) {
      case Intrinsic::abs:
        expandAbs(*II);
        break;
      case Intrinsic::fshl:
      case Intrinsic::fshr:
        expandFunnelShift(*II);
        break;
      case Intrinsic::experimental_noalias_scope_decl:
        II->eraseFromParent();
        break;
      default:
        retargetMinMax(*II);
      }
    }
  }
  if (HasReductions)
    ExpandReductionsPass().run(F, AM);
  return PreservedAnalyses::none();
}

} // namespace pxc
