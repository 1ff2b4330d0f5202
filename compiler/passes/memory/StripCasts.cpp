/*
 * Reuses an existing pointer of the wanted type where one is at hand, and makes a new cast only
 * when that fails.
 */
#include "passes/memory/StripCasts.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/InstrTypes.h"

using namespace llvm;

namespace pxc {

Value *stripCastsToType(Value *V, Type *T, Instruction *InsertPt) {
  if (V->getType() == T)
    return V;
  if (auto *CE = dyn_cast<ConstantExpr>(V);
      CE &&
      (CE->getOpcode() == Instruction::BitCast || CE->getOpcode() == Instruction::AddrSpaceCast) &&
      CE->getOperand(0)->getType() == T)
    return CE->getOperand(0);
  // Only one cast is looked through: a chain of two still gets a new cast.
  if (auto *Cast = dyn_cast<CastInst>(V); Cast && Cast->getOperand(0)->getType() == T)
    return Cast->getOperand(0);
  if (auto *C = dyn_cast<Constant>(V))
    return ConstantExpr::getPointerBitCastOrAddrSpaceCast(C, T);
  return CastInst::CreatePointerBitCastOrAddrSpaceCast(V, T, "", InsertPt);
}

} // namespace pxc
