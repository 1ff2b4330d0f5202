//===- BuiltinGenerator.cpp - Construction, emit and finish of bodies -----===//

#include "builtins/core/BuiltinGenerator.h"
#include "llvmcompat/CompileErrors.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// The builder's word from the context's: all ones stays all ones, anything
// else keeps the seven LLVM bits; contract is added unless the module asks
// for none.
static uint32_t initialFastMathWord(const BuiltinContext &Context) {
  uint32_t Word = Context.fastMathFlags == ~0u ? ~0u : Context.fastMathFlags & 0x7f;
  if (!Context.function.getParent()->getNamedMetadata("vem.disablefpcontract"))
    Word |= 32;
  return Word;
}

BuiltinGenerator::BuiltinGenerator(const BuiltinContext &Context, CallInst *InlineAt)
    : F(Context.function), API(Context.apiInfo), B(F.getContext()),
      Relaxed(Context.relaxedPrecision), Signature(F.getParent(), F.getName()) {
  for (Argument &A : F.args())
    Args.push_back(BuiltinValue(this, Signature.isParamSigned(A.getArgNo()), &A));
  if (Signature.hasError())
    reportInternalError("cannot read the signature of '" + F.getName() +
                        "': " + Signature.getErrorText());
  auto IsScalable = [](Type *T) {
    Type *Pointee = getPointerElementType(T);
    return isa<ScalableVectorType>(T) || (Pointee && isa<ScalableVectorType>(Pointee));
  };
  if (IsScalable(F.getReturnType()) ||
      any_of(F.args(), [&](Argument &A) { return IsScalable(A.getType()); }))
    reportInternalError("'" + F.getName() + "' has a scalable vector type");
  setFastMathWord(initialFastMathWord(Context));
  setRelaxedPrecision(Relaxed != 0);

  BasicBlock *Entry = BasicBlock::Create(F.getContext(), "entry", &F);
  B.SetInsertPoint(Entry);
  if (!InlineAt)
    return;
  BasicBlock *CallBlock = InlineAt->getParent();
  Continuation = CallBlock->splitBasicBlock(InlineAt, CallBlock->getName() + ".split");
  CallBlock->getTerminator()->setSuccessor(0, Entry);
  Entry->setName("inlineBuiltinEntry");
  Entry->moveAfter(CallBlock);
}

BuiltinGenerator::~BuiltinGenerator() = default;

Module &BuiltinGenerator::module() { return *F.getParent(); }
LLVMContext &BuiltinGenerator::context() { return F.getContext(); }

void BuiltinGenerator::setFastMathWord(uint32_t Word) {
  this->Word = Word;
  B.getInserter().FastMathWord = Word;
  B.setFastMathFlags(PrecisionInserter::fastMathFlags(Word));
}

void BuiltinGenerator::setRelaxedPrecision(bool On) {
  Relaxed = On;
  B.getInserter().MediumPrecision = On;
}

void BuiltinGenerator::pushFastMath() { FastMathSaved.push_back({fastMathWord(), Relaxed}); }

void BuiltinGenerator::popFastMath() {
  if (FastMathSaved.empty())
    return;
  FastMathState S = FastMathSaved.pop_back_val();
  setFastMathWord(S.Word);
  setRelaxedPrecision(S.Relaxed != 0);
}

void BuiltinGenerator::reportInternalError(const Twine &What) {
  if (Failed)
    return;
  Failed = true;
  reportCompileError(F.getContext(), "Internal compiler error: " + What);
}

// A vector becomes its element type, a pointer to a vector a pointer to its
// element; anything else stays.
static Type *scalarOf(Type *T) {
  if (auto *VT = dyn_cast<VectorType>(T))
    return VT->getElementType();
  if (Type *Pointee = getPointerElementType(T))
    if (auto *VT = dyn_cast<VectorType>(Pointee))
      return PointerType::get(VT->getElementType(), T->getPointerAddressSpace());
  return T;
}

void BuiltinGenerator::emit() {
  // A function the toolkit cannot describe gets no body of substance.
  if (Failed) {
    B.CreateUnreachable();
    return;
  }
  SmallVector<BuiltinParam, 8> Params;
  for (const BuiltinValue &A : Args)
    Params.push_back({scalarOf(A.getType()), A.isSigned()});
  Type *RetT = F.getReturnType();
  Function *Scalar =
      getOrInsertBuiltin(module(), Signature.getIdentifier(), Params, scalarOf(RetT), {});
  if (Scalar->getFunctionType() == F.getFunctionType()) {
    generate();
    return;
  }
  auto *RetVT = dyn_cast<FixedVectorType>(RetT);
  if (!RetVT) {
    reportInternalError("no element-wise form of '" + F.getName() + "'");
    return;
  }
  {
    BuiltinVariable Result(*this, "returnVar", RetT, true);
    Result = BuiltinOperand(0u);
    for (unsigned I = 0, N = RetVT->getNumElements(); I < N; ++I) {
      BuiltinOperandList Ops;
      for (const BuiltinValue &A : Args) {
        Type *T = A.getType();
        if (T->isVectorTy())
          Ops.push_back(A[BuiltinOperand(I)].read());
        else if (scalarOf(T) != T)
          Ops.push_back(A.castTo(scalarOf(T), A.isSigned())[BuiltinOperand(I)].address());
        else
          Ops.push_back(A);
      }
      Result[BuiltinOperand(I)] = call(Scalar, Ops);
    }
    ret(Result);
  }
}

void BuiltinGenerator::finish() {
  SmallVector<BasicBlock *, 4> Dead;
  for (BasicBlock &BB : F) {
    Instruction *Term = BB.getTerminator();
    if (!Term) {
      if (Continuation) {
        if (BB.empty()) {
          // Its uses go to the continuation and the block itself, which
          // would leave the function invalid, goes away.
          BB.replaceAllUsesWith(Continuation);
          Dead.push_back(&BB);
        } else
          BranchInst::Create(Continuation, &BB);
        continue;
      }
      // Outside inline mode a body ends every path itself.
      if (BB.empty() && !BB.hasNPredecessorsOrMore(1) && &BB != &F.getEntryBlock()) {
        Dead.push_back(&BB);
      } else if (F.getReturnType()->isVoidTy()) {
        ReturnInst::Create(F.getContext(), &BB);
      } else {
        reportInternalError("the body of '" + F.getName() + "' does not end in a return");
        new UnreachableInst(F.getContext(), &BB);
      }
      continue;
    }
    if (Continuation || Term->getNumSuccessors() == 0)
      continue;
    BasicBlock *S = Term->getSuccessor(0);
    bool AllSame = all_of(successors(&BB), [S](BasicBlock *X) { return X == S; });
    if (!AllSame)
      continue;
    if (&BB.front() == Term) {
      if (&BB == &F.getEntryBlock() || S == &BB)
        continue; // the entry has no uses to redirect; a self-loop stays
      Term->eraseFromParent();
      BB.replaceAllUsesWith(S);
      Dead.push_back(&BB);
    } else if (!isa<BranchInst>(Term) || cast<BranchInst>(Term)->isConditional()) {
      Term->eraseFromParent();
      BranchInst::Create(S, &BB);
    }
  }
  for (BasicBlock *BB : Dead) {
    if (!BB->use_empty())
      BB->replaceAllUsesWith(UndefValue::get(BB->getType()));
    BB->eraseFromParent();
  }
  // Blocks the merging left without predecessors go too (never the entry);
  // in inline mode the function is the caller's, and its blocks stay.
  if (Continuation)
    return;
  SmallVector<BasicBlock *, 4> Unreached;
  for (BasicBlock &BB : F)
    if (&BB != &F.getEntryBlock() && pred_empty(&BB))
      Unreached.push_back(&BB);
  for (BasicBlock *BB : Unreached) {
    BB->dropAllReferences();
  }
  for (BasicBlock *BB : Unreached)
    if (BB->use_empty())
      BB->eraseFromParent();
}

} // namespace pxc
