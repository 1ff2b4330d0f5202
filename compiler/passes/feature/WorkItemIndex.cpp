//===- WorkItemIndex.cpp - Index expressions over the local x id ----------===//
#include "passes/feature/WorkItemIndex.h"

#include "llvmcompat/ZYTIntrinsics.h"

#include "llvm/Analysis/DivergenceAnalysis.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

using namespace llvm;

namespace pxc {

bool isLocalIdXQuery(const Value *V) {
  auto *Call = dyn_cast<CallBase>(V);
  if (!Call || !Call->getCalledFunction() || getZYTIntrinsicID(Call) != ZYTIntrinsic::ugetlocalid ||
      Call->arg_size() < 1)
    return false;
  auto *Dimension = dyn_cast<ConstantInt>(Call->getArgOperand(0));
  return Dimension && Dimension->isZero();
}

int selectDivergentAddend(const DivergenceInfo &Divergence, const Value *V) {
  auto *Add = dyn_cast<BinaryOperator>(V);
  if (!Add || Add->getOpcode() != Instruction::Add || !Add->hasNoSignedWrap())
    return -1;
  bool First = Divergence.isDivergent(*Add->getOperand(0));
  bool Second = Divergence.isDivergent(*Add->getOperand(1));
  if (First == Second)
    return -1;
  return First ? 0 : 1;
}

Value *cloneWithLocalIdXZeroed(const DivergenceInfo &Divergence, Value *V) {
  if (isLocalIdXQuery(V))
    return Constant::getNullValue(V->getType());
  auto *Add = cast<Instruction>(V);
  int Divergent = selectDivergentAddend(Divergence, Add);
  Instruction *Clone = Add->clone();
  Clone->setOperand(Divergent, cloneWithLocalIdXZeroed(Divergence, Add->getOperand(Divergent)));
  Clone->insertAfter(Add);
  return Clone;
}

} // namespace pxc
