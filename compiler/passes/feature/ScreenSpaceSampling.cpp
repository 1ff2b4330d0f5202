//===- ScreenSpaceSampling.cpp - Sampling at the fragment's own position --===//
#include "passes/feature/ScreenSpaceSampling.h"

#include "target/Transforms/PrecisionInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace pxc {

namespace {

// The vector whose element Index V converts with fptosi; null otherwise.
Value *convertedElementSource(Value *V, uint64_t Index) {
  // Each step passes null on to the next, so a single test at the end covers a wrong conversion, a
  // wrong extraction and an index that is not constant.
  auto *Convert = dyn_cast<FPToSIInst>(V);
  auto *Extract = Convert ? dyn_cast<ExtractElementInst>(Convert->getOperand(0)) : nullptr;
  auto *At = Extract ? dyn_cast<ConstantInt>(Extract->getIndexOperand()) : nullptr;
  if (!At || At->getZExtValue() != Index)
    return nullptr;
  return Extract->getVectorOperand();
}

bool isInsertAt(InsertElementInst *Insert, uint64_t Index) {
  auto *At = dyn_cast<ConstantInt>(Insert->getOperand(2));
  return At && At->getZExtValue() == Index;
}

} // namespace

bool isIntegerPixelPosition(Value *V, GlobalVariable *FragCoord, Function *GetFragCoord,
                            bool &Found, Value *&Source) {
  // The match runs from the last insertion back: element 1 is written over a vector whose element
  // 0 was written into an undefined one.
  auto *Outer = dyn_cast<InsertElementInst>(V);
  if (!Outer || !isInsertAt(Outer, 1))
    return false;
  auto *Inner = dyn_cast<InsertElementInst>(Outer->getOperand(0));
  if (!Inner || !isInsertAt(Inner, 0) || !isa<UndefValue>(Inner->getOperand(0)))
    return false;
  Value *X = convertedElementSource(Inner->getOperand(1), 0);
  Value *Y = convertedElementSource(Outer->getOperand(1), 1);
  // Both elements must come from the same vector value; two separate loads of the position do not
  // match.
  if (!X || X != Y)
    return false;
  // The null tests matter: an indirect call has a null called function, which would otherwise
  // equal an absent GetFragCoord.
  bool FromPosition = false;
  if (auto *Load = dyn_cast<LoadInst>(X))
    FromPosition = FragCoord && Load->getPointerOperand() == FragCoord;
  else if (auto *Call = dyn_cast<CallInst>(X))
    FromPosition = GetFragCoord && Call->getCalledFunction() == GetFragCoord;
  if (!FromPosition)
    return false;
  // Found and Source are written only on a match and Found is never cleared, so one flag can
  // gather the outcome of several queries.
  Found = true;
  Source = X;
  return true;
}

CallInst *rewriteNNLODCall(Module &M, IRBuilder<ConstantFolder, PrecisionInserter> &Builder,
                           CallInst *Call, Value *Coordinate) {
  Function *Callee = Call->getCalledFunction();
  // An indirect call has no name to derive the new one from, and argument 1 must exist to be
  // replaced.
  if (!Callee || Call->arg_size() < 2)
    return nullptr;
  Builder.SetInsertPoint(Call);
  SmallVector<Value *, 9> Args(Call->args());
  Args[1] = Coordinate;
  if (Args.size() > 3)
    Args[3] = ConstantFP::get(Builder.getFloatTy(), 0.0);
  // The parameter types are taken from the changed arguments, because Coordinate may differ in
  // type from the argument it replaces.
  SmallVector<Type *, 9> Params;
  for (Value *Arg : Args)
    Params.push_back(Arg->getType());
  FunctionType *Type = FunctionType::get(Call->getType(), Params, false);
  // Each call gets a declaration of its own; the module uniques the name.
  Function *Nearest = Function::Create(Type, GlobalValue::ExternalLinkage,
                                       M.getDataLayout().getProgramAddressSpace(),
                                       Callee->getName() + ".NN.LOD.", &M);
  Nearest->addFnAttr(Attribute::NoUnwind);
  Nearest->addFnAttr(Attribute::ReadOnly);
  // The new call is placed before the old one, which keeps its uses: replacing and erasing it is
  // left to the caller.
  CallInst *Result = Builder.CreateCall(Nearest, Args);
  if (isa<FPMathOperator>(Coordinate)) {
    PrecisionInfo Precision = getPrecisionInfo(Call);
    PrecisionInserter::applyPrecision(Precision.fastMathFlags, Precision.mediumPrecision, Result);
  }
  return Result;
}

} // namespace pxc
