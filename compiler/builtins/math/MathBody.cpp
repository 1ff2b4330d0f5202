//===- MathBody.cpp - Signature checks and constants of the math bodies ---===//

#include "builtins/math/MathBuiltins.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Constants.h"

#include <cstring>
#include <memory>

using namespace llvm;

namespace pxc {

// Checks a declaration against its built-in's Shape string and supplies the constants, integer
// images and argument access that the math bodies share. accepts walks Shape letter by letter
// through acceptsArgument, with argument 0 as the reference type for the floating-point ones. The
// value helpers build on the sign mask, copysign and the toolkit's casts, and callFloatBody lets a
// half body borrow the result of a float one.
static bool isFloatElement(Type *T) {
  Type *S = T->getScalarType();
  return S->isHalfTy() || S->isFloatTy() || S->isDoubleTy();
}

bool holdsVector(const Function &F) {
  auto IsVector = [](Type *T) {
    Type *Pointee = getPointerElementType(T);
    return T->isVectorTy() || (Pointee && Pointee->isVectorTy());
  };
  return IsVector(F.getReturnType()) ||
         any_of(F.args(), [&](const Argument &A) { return IsVector(A.getType()); });
}

// Argument 0 sets the type: fmin(float4, float) passes, since a scalar need only share the element
// type, but fmin(float, float4) fails because a vector must equal argument 0's type exactly.
bool MathBody::acceptsArgument(unsigned I, char Kind) {
  Type *T = argType(I);
  if (!T)
    return false;
  switch (Kind) {
  case 'f':
    return isFloatElement(T) && T->getScalarType() == argType(0)->getScalarType() &&
           (!T->isVectorTy() || T == argType(0));
  case 'i':
    return T->isIntOrIntVectorTy();
  case 'p':
  case 'P': {
    Type *Pointee = getPointerElementType(T);
    if (!Pointee)
      return false;
    return Kind == 'p' ? Pointee->isIntOrIntVectorTy() : isFloatElement(Pointee);
  }
  default:
    return false;
  }
}

bool MathBody::accepts() {
  // The length test comes first, so that Shape[I] below stays inside the string.
  if (function().getReturnType()->isVoidTy() || numArgs() != std::strlen(Shape))
    return false;
  for (unsigned I = 0; I < numArgs(); ++I)
    if (!acceptsArgument(I, Shape[I]))
      return false;
  return true;
}

BuiltinValue MathBody::quietNaN(Type *T) {
  return BuiltinOperand::fromUInt64(0x7FF8000000000000ull)
      .toValueLike(BuiltinValue(this, true, UndefValue::get(T)));
}

BuiltinValue MathBody::signedZero(const BuiltinValue &X) { return signBitOf(X).asFloat(); }

BuiltinValue MathBody::signedInfinity(const BuiltinValue &X) {
  BuiltinValue Inf(this, true, ConstantFP::getInfinity(X.getType()));
  return callIntrinsic(Intrinsic::copysign, {Inf, X});
}

BuiltinValue MathBody::magnitudeBits(const BuiltinValue &X) {
  BuiltinValue I = X.asInt(false);
  // Clearing the sign bit maps -1.0f (0xbf800000) to 0x3f800000, and both zeros to 0.
  return I & ~getSignMask(X.getType()).castTo(I.getType(), false);
}

BuiltinValue MathBody::toInt32(const BuiltinValue &X) {
  return BuiltinValue(this, true, X.getValue()).castTo(builder().getInt32Ty(), true);
}

BuiltinValue MathBody::argument(unsigned I) {
  if (I >= args().size())
    return arg(I, "");
  const BuiltinValue &A = args()[I];
  return A.isFloat() ? BuiltinValue(this, true, A.getValue()) : A;
}

BuiltinValue MathBody::argument(unsigned I, StringRef Name) {
  // Called for the name alone; the result is dropped and the value is read again with the signed
  // flag.
  arg(I, Name);
  return argument(I);
}

BuiltinValue MathBody::callFloatBody(StringRef Callee,
                                     ArrayRef<std::pair<const char *, BuiltinValue>> Halves,
                                     ArrayRef<BuiltinOperand> Rest) {
  Type *Float = builder().getFloatTy();
  SmallVector<std::unique_ptr<BuiltinVariable>, 2> Wide;
  BuiltinOperandList Ops;
  // Operands keep the order of Halves, then Rest. The result stays float, so narrowing it back to
  // half is left to the caller.
  for (const auto &[Name, Half] : Halves) {
    Wide.push_back(std::make_unique<BuiltinVariable>(*this, Name, Float, true));
    *Wide.back() = Half.castTo(Float, true);
    Ops.push_back(Wide.back()->read());
  }
  Ops.append(Rest.begin(), Rest.end());
  return callBuiltin(Callee, Ops, Float);
}

BuiltinValue MathBody::addressOf(BuiltinVariable &Var) {
  return BuiltinValue(this, Var.isSigned(), Var.getSlot());
}

} // namespace pxc
