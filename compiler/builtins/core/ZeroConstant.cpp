//===- ZeroConstant.cpp - A zero for a body's operand ---------------------===//

#include "builtins/core/ZeroConstant.h"
#include "builtins/core/BuiltinGenerator.h"

#include "llvm/IR/Constants.h"

using namespace llvm;

namespace pxc {

BuiltinValue makeZeroConstant(BuiltinGenerator &G, Type *T) {
  if (T->getScalarType()->isIntegerTy())
    return BuiltinValue(&G, false, Constant::getNullValue(T));
  LLVMContext &Ctx = T->getContext();
  // The width is that of one element, so <4 x float> gives 32 and a scalar float zero, not a
  // vector. A type without a primitive width, such as a pointer, gives 0 and so a half.
  const unsigned Width = T->getScalarSizeInBits();
  Type *Scalar = Width == 32   ? Type::getFloatTy(Ctx)
                 : Width == 64 ? Type::getDoubleTy(Ctx)
                               : Type::getHalfTy(Ctx);
  return BuiltinValue(&G, true, ConstantFP::get(Scalar, 0.0));
}

} // namespace pxc
