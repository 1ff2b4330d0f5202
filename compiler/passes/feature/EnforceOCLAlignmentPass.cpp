//===- EnforceOCLAlignmentPass.cpp - OpenCL alignment of memory accesses --===//
#include "passes/feature/EnforceOCLAlignmentPass.h"

#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {
namespace {

// Types whose ABI alignment a parameter can promise: scalars, pointers and
// sized aggregates; not functions or opaque structures.
bool hasAlignablePointee(Type *T) {
  if (T->isIntegerTy() || T->isFloatingPointTy() || T->isX86_MMXTy() || T->isPointerTy())
    return true;
  // An opaque structure has no size, and asking the data layout for its alignment would fail, so
  // sizedness is checked here before alignParameters asks.
  return (T->isStructTy() || T->isArrayTy() || T->isVectorTy()) && T->isSized();
}

void alignParameters(Function &F, const DataLayout &DL) {
  bool IsKernel = F.getCallingConv() == CallingConv::SPIR_KERNEL;
  for (Argument &A : F.args()) {
    // An alignment that the parameter already carries is kept, whatever its value.
    if (!A.getType()->isPointerTy() || A.getParamAlign())
      continue;
    Type *T = getPointerElementType(A.getType());
    if (!T)
      continue;
    // One array level: a pointer to int[3] promises an int's alignment.
    if (auto *AT = dyn_cast<ArrayType>(T))
      T = AT->getElementType();
    if (!hasAlignablePointee(T))
      continue;
    // A kernel's pointer gets 128 whatever it points to, but only once the pointee has passed the
    // check above. In other functions the data layout decides, so a pointer to int gets the
    // alignment of int.
    Align Alignment = IsKernel ? Align(KernelArgumentAlignment) : DL.getABITypeAlign(T);
    A.addAttr(Attribute::getWithAlignment(F.getContext(), Alignment));
  }
}

void raiseAccessAlignments(Function &F, const DataLayout &DL) {
  for (Instruction &I : instructions(F)) {
    if (auto *SI = dyn_cast<StoreInst>(&I)) {
      // The type comes from the stored value, because a store instruction itself has type void.
      Align ABI = DL.getABITypeAlign(SI->getValueOperand()->getType());
      // Alignments only go up: with a 4-byte ABI alignment, an access marked 1 becomes 4 and one
      // marked 16 keeps its 16.
      if (SI->getAlign() < ABI)
        SI->setAlignment(ABI);
    } else if (auto *LI = dyn_cast<LoadInst>(&I)) {
      Align ABI = DL.getABITypeAlign(LI->getType());
      if (LI->getAlign() < ABI)
        LI->setAlignment(ABI);
    }
  }
}

} // namespace

bool enforceOCLAlignment(Function &F) {
  if (F.isDeclaration())
    return false;
  const DataLayout &DL = F.getParent()->getDataLayout();
  alignParameters(F, DL);
  raiseAccessAlignments(F, DL);
  return true;
}

PreservedAnalyses EnforceOCLAlignmentPass::run(Function &F, FunctionAnalysisManager &) {
  // The result is not needed, since every analysis is reported preserved either way.
  enforceOCLAlignment(F);
  return PreservedAnalyses::all();
}

} // namespace pxc
