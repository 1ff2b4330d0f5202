//===- ConstantFPAsDouble.cpp - Floating-point constants as doubles -------===//

#include "builtins/math/ConstantFPAsDouble.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/IR/Constants.h"

using namespace llvm;

namespace pxc {

// Tries a scalar, then a packed vector, then an element-by-element vector; the vector forms
// recurse on the repeated scalar, so only the scalar branch writes Out. A null C fails each cast
// and gives false.
bool getConstantFPAsDouble(const Constant *C, double &Out) {
  if (const auto *CF = dyn_cast_or_null<ConstantFP>(C)) {
    APFloat Value = CF->getValueAPF();
    bool LosesInfo = false;
    // Float and half widen exactly; a wider format may round, and LosesInfo is not consulted.
    Value.convert(APFloat::IEEEdouble(), APFloat::rmNearestTiesToEven, &LosesInfo);
    Out = Value.convertToDouble();
    return true;
  }
  // LLVM keeps nearly every splat of a plain scalar in the packed form.
  if (const auto *Packed = dyn_cast_or_null<ConstantDataVector>(C)) {
    const Constant *Splat = Packed->getSplatValue();
    return Splat && getConstantFPAsDouble(Splat, Out);
  }
  const auto *V = dyn_cast_or_null<ConstantVector>(C);
  if (!V)
    return false;
  const Constant *Candidate = V->getSplatValue();
  if (Candidate && getConstantFPAsDouble(Candidate, Out))
    return true;
  for (const Use &Op : V->operands()) {
    const auto *Element = cast<Constant>(Op.get());
    if (isa<UndefValue>(Element) && !Element->getType()->isFloatingPointTy())
      continue;
    // Constants are uniqued, so comparing pointers compares values: <1.0, 2.0> stops here, as does
    // 0.0 beside -0.0.
    if (Candidate && Element != Candidate)
      return false;
    Candidate = Element;
  }
  // Null if every element was skipped; an undefined floating-point candidate fails in the
  // recursion.
  return Candidate && getConstantFPAsDouble(Candidate, Out);
}

} // namespace pxc
