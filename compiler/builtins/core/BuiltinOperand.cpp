//===- BuiltinOperand.cpp - Literals and wrapped handles of bodies --------===//

#include "builtins/core/BuiltinGenerator.h"

#include "llvm/IR/Constants.h"

using namespace llvm;

namespace pxc {

// The float reading of a 32-bit pattern: that single, widened exactly.
static APFloat floatOfBits32(uint32_t U) {
  APFloat F(APFloat::IEEEsingle(), APInt(32, U));
  bool LosesInfo = false;
  F.convert(APFloat::IEEEdouble(), APFloat::rmNearestTiesToEven, &LosesInfo);
  return F;
}

static APFloat floatOfBits64(uint64_t U) { return APFloat(APFloat::IEEEdouble(), APInt(64, U)); }

BuiltinOperand::BuiltinOperand(uint32_t U) : Bits(32, U), Float(floatOfBits32(U)), Signed(false) {}

BuiltinOperand::BuiltinOperand(const BuiltinValue &H)
    : Bits(32, 0), V(H.getValue()), Ty(H.getValue() ? H.getValue()->getType() : nullptr),
      Signed(H.isSigned()), Gen(H.getGenerator()) {}

BuiltinOperand::BuiltinOperand(const BuiltinVariable &Var) : BuiltinOperand(Var.read()) {}
BuiltinOperand::BuiltinOperand(const BuiltinElementRef &Ref) : BuiltinOperand(Ref.read()) {}

BuiltinOperand BuiltinOperand::fromInt(int32_t I) {
  return BuiltinOperand(APInt(32, static_cast<uint32_t>(I)), floatOfBits32(I), true);
}
BuiltinOperand BuiltinOperand::fromUInt64(uint64_t U) {
  return BuiltinOperand(APInt(64, U), floatOfBits64(U), false);
}
BuiltinOperand BuiltinOperand::fromInt64(int64_t I) {
  return BuiltinOperand(APInt(64, static_cast<uint64_t>(I)), floatOfBits64(I), true);
}
BuiltinOperand BuiltinOperand::fromUInt8(uint8_t U) {
  return BuiltinOperand(APInt(8, U), APFloat::getQNaN(APFloat::IEEEdouble()), false);
}
BuiltinOperand BuiltinOperand::fromDouble(double D) {
  APFloat F(D);
  bool LosesInfo = false;
  F.convert(APFloat::IEEEsingle(), APFloat::rmNearestTiesToEven, &LosesInfo);
  uint32_t Pattern = static_cast<uint32_t>(F.bitcastToAPInt().getZExtValue());
  return BuiltinOperand(APInt(32, Pattern), floatOfBits32(Pattern), false);
}
BuiltinOperand BuiltinOperand::fromDoubleExact(double D) {
  APFloat F(D);
  return BuiltinOperand(F.bitcastToAPInt(), F, false);
}
BuiltinOperand BuiltinOperand::allOnes32() { return BuiltinOperand(~0u); }

BuiltinOperand BuiltinOperand::withType(Type *T) const {
  BuiltinOperand R = *this;
  if (R.isLiteral())
    R.Ty = T;
  return R;
}

uint64_t BuiltinOperand::getIndex() const {
  if (isLiteral())
    return Bits.getZExtValue();
  if (auto *C = dyn_cast<ConstantInt>(V))
    return C->getZExtValue();
  return 0;
}

// A literal as a constant of T: integers from the bits (extended by Extend),
// floating point from the float reading; vectors are splats. Null for any
// other type.
static Constant *literalConstant(const APInt &Bits, const APFloat &Float, Type *T, bool Extend) {
  Type *Scalar = T->getScalarType();
  Constant *C = nullptr;
  if (auto *IT = dyn_cast<IntegerType>(Scalar)) {
    APInt Ext = Extend ? Bits.sext(std::max(Bits.getBitWidth(), IT->getBitWidth()))
                       : Bits.zext(std::max(Bits.getBitWidth(), IT->getBitWidth()));
    C = ConstantInt::get(IT, Ext.trunc(IT->getBitWidth()));
  } else if (Scalar->isFloatingPointTy()) {
    APFloat F = Float;
    bool LosesInfo = false;
    F.convert(Scalar->getFltSemantics(), APFloat::rmNearestTiesToEven, &LosesInfo);
    C = ConstantFP::get(Scalar->getContext(), F);
  } else {
    return nullptr;
  }
  if (auto *VT = dyn_cast<VectorType>(T))
    return ConstantVector::getSplat(VT->getElementCount(), C);
  return C;
}

Value *BuiltinOperand::get(Type *T, bool IsSigned) const {
  if (V) {
    if (T)
      return BuiltinValue(Gen, Signed, V).castTo(T, Signed).getValue();
    return V;
  }
  Type *Target = T ? T : Ty;
  if (!Target)
    return nullptr;
  // The literal is extended by its own flag; IsSigned only matters to the
  // constant maker beyond 64 bits, where APInt extension already decides.
  (void)IsSigned;
  Constant *C = literalConstant(Bits, Float, Target, Signed);
  if (!C) {
    // A literal has no meaning for a pointer or an aggregate.
    if (Gen)
      Gen->reportInternalError("a literal cannot stand for a value of this type");
    return UndefValue::get(Target);
  }
  return C;
}

BuiltinValue BuiltinOperand::toValueLike(const BuiltinValue &Like) const {
  Type *T = Like.getType();
  if (V)
    return BuiltinValue(Gen, Signed, V).castTo(T, Signed);
  Constant *C = literalConstant(Bits, Float, T, Like.isSigned());
  if (!C)
    C = Constant::getNullValue(T);
  return BuiltinValue(Like.getGenerator(), Like.isSigned(), C);
}

} // namespace pxc
