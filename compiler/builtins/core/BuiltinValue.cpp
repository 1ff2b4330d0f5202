//===- BuiltinValue.cpp - Conversions of value handles --------------------===//

#include "builtins/core/BuiltinGenerator.h"

#include "llvm/IR/Constants.h"

using namespace llvm;

namespace pxc {

// An empty handle has a null type and is neither integer nor float. The conversions below
// dereference the type, so they need a handle that holds a value.
Type *BuiltinValue::getType() const { return V ? V->getType() : nullptr; }

bool BuiltinValue::isInteger() const { return V && V->getType()->getScalarType()->isIntegerTy(); }

bool BuiltinValue::isFloat() const {
  return V && V->getType()->getScalarType()->isFloatingPointTy();
}

// T with its scalar replaced by S (a vector keeps its element count).
static Type *withScalar(Type *T, Type *S) {
  if (auto *VT = dyn_cast<VectorType>(T))
    return VectorType::get(S, VT->getElementCount());
  return S;
}

// A bitcast keeps the bit count, so an integer that is neither 32 nor 64 bits wide must be 16 bits
// to become half.
BuiltinValue BuiltinValue::asFloat() const {
  if (isFloat())
    return BuiltinValue(Gen, true, V);
  Type *T = getType();
  unsigned W = T->getScalarSizeInBits();
  LLVMContext &Ctx = T->getContext();
  Type *S = W == 32   ? Type::getFloatTy(Ctx)
            : W == 64 ? Type::getDoubleTy(Ctx)
                      : Type::getHalfTy(Ctx);
  return BuiltinValue(Gen, true, Gen->builder().CreateBitCast(V, withScalar(T, S)));
}

BuiltinValue BuiltinValue::asInt(bool IsSigned) const {
  // Only the flag changes here; no instruction is emitted.
  if (isInteger())
    return BuiltinValue(Gen, IsSigned, V);
  Type *T = getType();
  Type *S = IntegerType::get(T->getContext(), T->getScalarSizeInBits());
  return BuiltinValue(Gen, IsSigned, Gen->builder().CreateBitCast(V, withScalar(T, S)));
}

// The handle's own flag decides how bits are extended, while IsSigned merely labels the result. An
// i8 of 0xFF becomes 0xFFFFFFFF in i32 from a signed handle and 0x000000FF from an unsigned one.
BuiltinValue BuiltinValue::castTo(Type *T, bool IsSigned) const {
  Type *From = getType();
  if (From == T)
    return BuiltinValue(Gen, IsSigned, V);
  auto &IRB = Gen->builder();
  if (isa<ScalableVectorType>(T) || isa<ScalableVectorType>(From)) {
    Gen->reportInternalError("scalable vectors are not supported");
    // The undef value has the requested type, so the body can go on being generated after the
    // report.
    return BuiltinValue(Gen, IsSigned, UndefValue::get(T));
  }
  if (!From->isVectorTy() && T->isVectorTy()) {
    unsigned N = cast<FixedVectorType>(T)->getNumElements();
    Value *Splat;
    if (auto *C = dyn_cast<Constant>(V)) {
      Splat = ConstantVector::getSplat(ElementCount::getFixed(N), C);
    } else {
      Splat = UndefValue::get(FixedVectorType::get(From, N));
      for (unsigned I = 0; I < N; ++I)
        Splat = IRB.CreateInsertElement(Splat, V, IRB.getInt32(I));
    }
    // The splat still has the source's element type. The second call sees two vectors and converts
    // the elements, and passing Signed on keeps the extension the scalar would have had.
    return BuiltinValue(Gen, Signed, Splat).castTo(T, IsSigned);
  }
  Type *FromScalar = From->getScalarType();
  Type *ToScalar = T->getScalarType();
  Value *R;
  if (FromScalar->isIntegerTy(1) && ToScalar->isIntegerTy()) {
    // True becomes -1, all bits set, in each element of a vector but 1 in a scalar.
    R = T->isVectorTy() ? IRB.CreateSExtOrTrunc(V, T) : IRB.CreateZExtOrTrunc(V, T);
  } else if (FromScalar->isIntegerTy() && ToScalar->isIntegerTy()) {
    // Total sizes are compared, so <4 x i8> to i32 is a plain reinterpretation. Otherwise the
    // element counts must agree, as extension and truncation work element by element.
    if (From->getPrimitiveSizeInBits() == T->getPrimitiveSizeInBits())
      R = IRB.CreateBitCast(V, T);
    else
      R = Signed ? IRB.CreateSExtOrTrunc(V, T) : IRB.CreateZExtOrTrunc(V, T);
  } else if (!FromScalar->isFloatingPointTy()) {
    R = IRB.CreateBitCast(V, T);
  } else if (ToScalar->isFloatingPointTy()) {
    // Between two floating-point types the value is kept, up to rounding, rather than the bits.
    R = ToScalar->getPrimitiveSizeInBits() < FromScalar->getPrimitiveSizeInBits()
            ? IRB.CreateFPTrunc(V, T)
            : IRB.CreateFPExt(V, T);
  } else {
    R = IRB.CreateBitCast(V, T);
  }
  return BuiltinValue(Gen, IsSigned, R);
}

BuiltinValue BuiltinValue::convertTo(Type *T, bool IsSigned) const {
  if (getType() == T)
    return BuiltinValue(Gen, IsSigned, V);
  auto &IRB = Gen->builder();
  if (isInteger()) {
    if (T->getScalarType()->isIntegerTy())
      return castTo(T, Signed);
    // The source flag picks the reading: an i32 of 0xFFFFFFFF becomes -1.0 when signed and
    // 4294967295.0 in double when unsigned. Source and target must have the same element count,
    // since no splat is made here.
    Value *R = Signed ? IRB.CreateSIToFP(V, T) : IRB.CreateUIToFP(V, T);
    return BuiltinValue(Gen, true, R);
  }
  if (T->getScalarType()->isFloatingPointTy())
    return castTo(T, Signed);
  // Here the requested sign picks the instruction, as a float source has none. Both round toward
  // zero, and a value outside the target's range gives poison.
  Value *R = IsSigned ? IRB.CreateFPToSI(V, T) : IRB.CreateFPToUI(V, T);
  return BuiltinValue(Gen, true, R);
}

BuiltinValue BuiltinValue::widen(bool IsSigned) const {
  Type *T = getType();
  Type *Wide = withScalar(T, IntegerType::get(T->getContext(), 2 * T->getScalarSizeInBits()));
  auto &IRB = Gen->builder();
  // The source flag picks the extension: an i16 of 0xFFFF widens to -1 when signed and to 65535
  // when unsigned.
  return BuiltinValue(Gen, IsSigned, Signed ? IRB.CreateSExt(V, Wide) : IRB.CreateZExt(V, Wide));
}

BuiltinValue BuiltinValue::negate() const {
  auto &IRB = Gen->builder();
  // FNeg also flips the sign of zero, which 0 - x would not do. The integer form wraps, so the
  // smallest signed value stays itself.
  if (isFloat())
    return BuiltinValue(Gen, true, IRB.CreateFNeg(V));
  return BuiltinValue(Gen, Signed, IRB.CreateSub(Constant::getNullValue(getType()), V));
}

BuiltinValue BuiltinValue::operator~() const {
  return BuiltinValue(Gen, Signed,
                      Gen->builder().CreateXor(V, Constant::getAllOnesValue(getType())));
}

BuiltinElementRef BuiltinValue::operator[](const BuiltinOperand &Index) const {
  return BuiltinElementRef(Gen, Signed, nullptr, V, {Index});
}

BuiltinElementRef BuiltinValue::at(ArrayRef<BuiltinOperand> Indices) const {
  return BuiltinElementRef(Gen, Signed, nullptr, V, Indices);
}

} // namespace pxc
