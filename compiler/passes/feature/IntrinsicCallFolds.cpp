//===- IntrinsicCallFolds.cpp - Target intrinsic calls on constants -------===//
#include "passes/feature/IntrinsicCallFolds.h"

#include "llvmcompat/ZYTIntrinsics.h"
#include "passes/feature/TargetIntrinsicFolds.h"

#include "ZYTHostSemantics.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"

#include <cmath>

using namespace llvm;

namespace pxc {

namespace {

using ConstantList = SmallVector<Constant *, 4>;

// The elements of C (C itself for a scalar); false when one is missing.
bool getElements(Constant *C, ConstantList &Elements) {
  // Anything but a fixed vector counts as a single element.
  auto *VecTy = dyn_cast<FixedVectorType>(C->getType());
  if (!VecTy) {
    Elements.push_back(C);
    return true;
  }
  for (unsigned I = 0; I < VecTy->getNumElements(); ++I) {
    // Null comes back for a constant whose elements can't be taken apart, such as some constant
    // expressions. Elements may then be partly filled, so callers drop it on false.
    Constant *Element = C->getAggregateElement(I);
    if (!Element)
      return false;
    Elements.push_back(Element);
  }
  return true;
}

// The type decides, not the element count, so a one-element vector stays a vector. A scalar type
// needs at least one element.
Constant *rebuild(Type *Ty, ArrayRef<Constant *> Elements) {
  return isa<FixedVectorType>(Ty) ? ConstantVector::get(Elements) : Elements.front();
}

// min, max, umin, umax element by element on integer constants.
Constant *foldIntegerMinMax(ZYTIntrinsic ID, const CallInst &Call) {
  auto *A = dyn_cast<Constant>(Call.getArgOperand(0));
  auto *B = dyn_cast<Constant>(Call.getArgOperand(1));
  ConstantList As, Bs, Results;
  if (!A || !B || !getElements(A, As) || !getElements(B, Bs) || As.size() != Bs.size())
    return nullptr;
  for (size_t I = 0; I < As.size(); ++I) {
    // An undef or poison element is no ConstantInt, and a single one gives up the whole fold.
    auto *X = dyn_cast<ConstantInt>(As[I]);
    auto *Y = dyn_cast<ConstantInt>(Bs[I]);
    if (!X || !Y)
      return nullptr;
    const APInt &U = X->getValue(), &V = Y->getValue();
    bool TakeFirst = false;
    // Signedness lies only in the comparison. For i8 values -1 and 1, max finds -1 >= 1 false and
    // takes 1, while umax compares 255 with 1 and takes -1.
    switch (ID) {
    case ZYTIntrinsic::max:
      TakeFirst = U.sge(V);
      break;
    case ZYTIntrinsic::min:
      TakeFirst = U.slt(V);
      break;
    case ZYTIntrinsic::umax:
      TakeFirst = U.uge(V);
      break;
    // This is umin, the only other identifier foldIntrinsicCall sends here.
    default:
      TakeFirst = U.ult(V);
      break;
    }
    Results.push_back(TakeFirst ? X : Y);
  }
  return rebuild(Call.getType(), Results);
}

// Applies Op, which computes on double, to a half, float or double
// constant and rounds the result once to its type.
template <typename Op> Constant *foldScalarFloat(Constant *C, Op Compute) {
  // Vector constants stop here as well, so frac and atan fold for scalars only.
  auto *FP = dyn_cast<ConstantFP>(C);
  if (!FP)
    return nullptr;
  Type *Ty = FP->getType();
  const APFloat &V = FP->getValueAPF();
  // The constant's type picks the type Compute is called with. A float result widens to double
  // exactly on its way into ConstantFP::get, so that step adds no second rounding.
  if (Ty->isFloatTy())
    return ConstantFP::get(Ty, Compute(V.convertToFloat()));
  if (Ty->isDoubleTy())
    return ConstantFP::get(Ty, Compute(V.convertToDouble()));
  if (Ty->isHalfTy()) {
    // A half travels as its raw 16 bits, 1.0 being 0x3C00, and the result is rebuilt from its bits
    // the same way, with no conversion through a wider type.
    auto Bits = static_cast<uint16_t>(V.bitcastToAPInt().getZExtValue());
    zythost::Half R = Compute(zythost::Half::fromBits(Bits));
    return ConstantFP::get(Ty->getContext(), APFloat(APFloat::IEEEhalf(), APInt(16, R.Bits)));
  }
  return nullptr;
}

// A function object with a templated call operator, because foldScalarFloat chooses the argument
// type only once it has seen the constant.
struct Frac {
  template <typename T> T operator()(T X) const { return zythost::frac(X); }
};

// What the run time's atan gives (a double through the host's long double).
struct ArcTangent {
  template <typename T> T operator()(T X) const { return zythost::atan(X); }
};

// Only the three specializations below have a body. V must already have the format of T: the half
// version reinterprets bits and converts nothing.
template <typename T> T valueOf(const APFloat &V);
template <> double valueOf<double>(const APFloat &V) { return V.convertToDouble(); }
template <> float valueOf<float>(const APFloat &V) { return V.convertToFloat(); }
template <> zythost::Half valueOf<zythost::Half>(const APFloat &V) {
  return zythost::Half::fromBits(static_cast<uint16_t>(V.bitcastToAPInt().getZExtValue()));
}

// dotOf picks among these overloads by the type that zythost::dot returns.
Constant *constantOf(Type *Ty, double V) { return ConstantFP::get(Ty, V); }
Constant *constantOf(Type *Ty, float V) { return ConstantFP::get(Ty, V); }
Constant *constantOf(Type *Ty, zythost::Half V) {
  return ConstantFP::get(Ty->getContext(), APFloat(APFloat::IEEEhalf(), APInt(16, V.Bits)));
}

// Ys is indexed by the length of Xs, so both must be equally long; foldDot ensures it by requiring
// operands of one type.
template <typename T>
Constant *dotOf(Type *ElementTy, ArrayRef<const APFloat *> Xs, ArrayRef<const APFloat *> Ys) {
  SmallVector<T, 4> X, Y;
  for (size_t I = 0; I < Xs.size(); ++I) {
    X.push_back(valueOf<T>(*Xs[I]));
    Y.push_back(valueOf<T>(*Ys[I]));
  }
  return constantOf(ElementTy, zythost::dot(X.data(), Y.data(), unsigned(X.size())));
}

// The dot product of two constant vectors (or the product of two scalars),
// as the shader core's dot computes it: exact products and sum, rounded
// once.
Constant *foldDot(const CallInst &Call) {
  auto *A = dyn_cast<Constant>(Call.getArgOperand(0));
  auto *B = dyn_cast<Constant>(Call.getArgOperand(1));
  ConstantList As, Bs;
  if (!A || !B || A->getType() != B->getType() || !getElements(A, As) || !getElements(B, Bs))
    return nullptr;
  Type *ElementTy = A->getType()->getScalarType();
  // The folded constant is a single element, so a call that returns any other type is left alone.
  if (Call.getType() != ElementTy)
    return nullptr;
  // Pointers are enough: the values live inside the constants, which the context owns.
  SmallVector<const APFloat *, 4> Xs, Ys;
  for (size_t I = 0; I < As.size(); ++I) {
    auto *X = dyn_cast<ConstantFP>(As[I]);
    auto *Y = dyn_cast<ConstantFP>(Bs[I]);
    if (!X || !Y)
      return nullptr;
    Xs.push_back(&X->getValueAPF());
    Ys.push_back(&Y->getValueAPF());
  }
  // The element type alone selects the precision. Other floating-point formats are not folded.
  if (ElementTy->isFloatTy())
    return dotOf<float>(ElementTy, Xs, Ys);
  if (ElementTy->isDoubleTy())
    return dotOf<double>(ElementTy, Xs, Ys);
  if (ElementTy->isHalfTy())
    return dotOf<zythost::Half>(ElementTy, Xs, Ys);
  return nullptr;
}

} // namespace

// Each case checks the argument count before it reads an operand, so a call of unexpected shape
// yields null instead of an out-of-range access.
Constant *foldIntrinsicCall(const CallInst &Call) {
  ZYTIntrinsic ID = getZYTIntrinsicID(&Call);
  switch (ID) {
  case ZYTIntrinsic::max:
  case ZYTIntrinsic::min:
  case ZYTIntrinsic::umax:
  case ZYTIntrinsic::umin:
    return Call.arg_size() == 2 ? foldIntegerMinMax(ID, Call) : nullptr;
  case ZYTIntrinsic::flsb:
  case ZYTIntrinsic::ctlzs:
  case ZYTIntrinsic::ftb:
  case ZYTIntrinsic::rsqrt: {
    auto *Operand = Call.arg_size() == 1 ? dyn_cast<Constant>(Call.getArgOperand(0)) : nullptr;
    // The call's type is passed along because it is not compared with the operand's here, unlike
    // for frac and atan below.
    return Operand ? foldTargetIntrinsic(ID, Call.getType(), Operand) : nullptr;
  }
  case ZYTIntrinsic::frac:
  case ZYTIntrinsic::atan: {
    auto *Operand = Call.arg_size() == 1 ? dyn_cast<Constant>(Call.getArgOperand(0)) : nullptr;
    if (!Operand || Operand->getType() != Call.getType())
      return nullptr;
    return ID == ZYTIntrinsic::frac ? foldScalarFloat(Operand, Frac())
                                    : foldScalarFloat(Operand, ArcTangent());
  }
  // Both identifiers share one path, since foldDot takes the precision from the operands and not
  // from the identifier.
  case ZYTIntrinsic::dot:
  case ZYTIntrinsic::doth:
    return Call.arg_size() == 2 ? foldDot(Call) : nullptr;
  default:
    return nullptr;
  }
}

} // namespace pxc
