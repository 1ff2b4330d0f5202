//===- BuiltinNumeric.cpp - Numeric operations of built-in bodies ---------===//
//
// Typed constants, variable-free math with its fast-math shortcuts, bit
// access to floating-point fields, polynomials, double-float addition,
// leading zeros, atomics, determinants and 128-bit packing.
//
//===----------------------------------------------------------------------===//

#include "builtins/core/BuiltinGenerator.h"
#include "llvmcompat/CompileErrors.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// Emits LLVM IR for the numeric building blocks of built-in bodies: each function takes handles,
// adds instructions through the generator's builder and hands back a new handle tied to the same
// generator. Literals become typed constants on the way in, mostly by taking the type of the
// handle they meet. The floating-point tests read the fast-math word while emitting, so its value
// at the call decides whether a test is emitted or folded to a constant. Larger operations are
// stacked on smaller ones, as the determinants are on diffOfProducts. The two 128-bit helpers at
// the end use the builder passed to them instead.
BuiltinValue BuiltinGenerator::getInt32(int32_t I) {
  return BuiltinValue(this, true, BuiltinOperand::fromInt(I).get(B.getInt32Ty()));
}
BuiltinValue BuiltinGenerator::getUInt32(uint32_t U) {
  return BuiltinValue(this, false, BuiltinOperand(U).get(B.getInt32Ty()));
}
BuiltinValue BuiltinGenerator::getUInt64(uint64_t U) {
  return BuiltinValue(this, false, BuiltinOperand::fromUInt64(U).get(B.getInt64Ty()));
}
// X is rounded to the nearest single, ties to even, before it becomes the constant; getDouble
// keeps every bit of its argument.
BuiltinValue BuiltinGenerator::getFloatD(double X) {
  return BuiltinValue(this, true, BuiltinOperand::fromDouble(X).get(B.getFloatTy()));
}
BuiltinValue BuiltinGenerator::getDouble(double X) {
  return BuiltinValue(this, true, BuiltinOperand::fromDoubleExact(X).get(B.getDoubleTy()));
}

// The mask is one scalar integer as wide as a lane of T, 0x80000000 for float, even when T is a
// vector; signBitOf casts it to the full type.
BuiltinValue BuiltinGenerator::getSignMask(Type *T) {
  unsigned W = T->getScalarSizeInBits();
  return BuiltinValue(this, false, ConstantInt::get(context(), APInt::getSignMask(W)));
}

// For integers the flag picks between, say, 127 and 255 at 8 bits, splatted over a vector T. For
// floating point the result is the largest finite value as a scalar, which a comparison then
// converts to its left side's type.
BuiltinValue BuiltinGenerator::getMaxValue(Type *T, bool IsSigned) {
  Type *S = T->getScalarType();
  if (S->isIntegerTy()) {
    unsigned W = S->getIntegerBitWidth();
    APInt Max = IsSigned ? APInt::getSignedMaxValue(W) : APInt::getAllOnes(W);
    return BuiltinValue(this, IsSigned, ConstantInt::get(T, Max));
  }
  unsigned W = S->getPrimitiveSizeInBits();
  const fltSemantics &Sem = W == 32   ? APFloat::IEEEsingle()
                            : W == 64 ? APFloat::IEEEdouble()
                                      : APFloat::IEEEhalf();
  Type *FT = W == 32 ? B.getFloatTy() : W == 64 ? B.getDoubleTy() : B.getHalfTy();
  return BuiltinValue(this, true, ConstantFP::get(FT, APFloat::getLargest(Sem)));
}

BuiltinValue BuiltinGenerator::abs(const BuiltinValue &X) {
  if (!X.isSigned())
    return BuiltinValue(this, true, X.getValue());
  if (X.isFloat())
    return callIntrinsic(Intrinsic::fabs, {X});
  Function *Abs = getOrInsertBuiltin(module(), "::VEM:abs", {{X.getType(), true}}, X.getType(), {});
  Abs->addFnAttr(Attribute::ReadNone);
  return call(Abs, {X});
}

// Bo takes A's type first, so both calls see matching operands. The integer result is wrapped
// again to carry A's flag, whatever flag callBuiltin gives its result.
BuiltinValue BuiltinGenerator::min(const BuiltinValue &A, const BuiltinOperand &Bo) {
  BuiltinValue Bv = Bo.toValueLike(A);
  if (A.isFloat())
    return callIntrinsic(Intrinsic::minnum, {A, Bv});
  BuiltinValue R = callBuiltin("min", {A, Bv}, A.getType());
  return BuiltinValue(this, A.isSigned(), R.getValue());
}

BuiltinValue BuiltinGenerator::max(const BuiltinValue &A, const BuiltinOperand &Bo) {
  BuiltinValue Bv = Bo.toValueLike(A);
  if (A.isFloat())
    return callIntrinsic(Intrinsic::maxnum, {A, Bv});
  BuiltinValue R = callBuiltin("max", {A, Bv}, A.getType());
  return BuiltinValue(this, A.isSigned(), R.getValue());
}

BuiltinValue BuiltinGenerator::fma(const BuiltinValue &A, const BuiltinOperand &Bo,
                                   const BuiltinOperand &C) {
  return callIntrinsic(Intrinsic::fma, {A, Bo.toValueLike(A), C.toValueLike(A)});
}

BuiltinValue BuiltinGenerator::recip(const BuiltinOperand &X) {
  // The push and pop bracket the call so that the added bit applies to this one reciprocal and the
  // caller's fast-math word comes back afterwards.
  pushFastMath();
  setFastMathWord(fastMathWord() | 16);
  BuiltinValue R = callIntrinsic(ZYTIntrinsic::recip, {X});
  popFastMath();
  return R;
}

BuiltinValue BuiltinGenerator::select(const BuiltinBool &C, const BuiltinOperand &A,
                                      const BuiltinOperand &Bo) {
  // The type comes from A unless A is a literal, then from Bo. A literal Bo can supply it only if
  // it was given one by withType; otherwise get() yields null and the error below is reported.
  if (!A.isLiteral()) {
    BuiltinValue AV(this, A.isSigned(), A.getWrapped());
    Value *BV = Bo.toValueLike(AV).getValue();
    return BuiltinValue(this, A.isSigned(), B.CreateSelect(C.getValue(), AV.getValue(), BV));
  }
  BuiltinValue BV(this, Bo.isSigned(), Bo.get());
  if (!BV.getValue()) {
    reportInternalError("a select between two literals without a type");
    return BuiltinValue(this, true, UndefValue::get(B.getInt32Ty()));
  }
  Value *AV = A.toValueLike(BV).getValue();
  return BuiltinValue(this, Bo.isSigned(), B.CreateSelect(C.getValue(), AV, BV.getValue()));
}

BuiltinBool BuiltinGenerator::isNan(const BuiltinValue &X) {
  if (fastMathWord() & 2)
    return BuiltinBool(this, B.getFalse());
  // An unordered comparison of a value with itself is true exactly when the value is a NaN.
  return BuiltinBool(this, B.CreateFCmpUNO(X.getValue(), X.getValue()));
}

BuiltinBool BuiltinGenerator::isInf(const BuiltinValue &X) {
  if (fastMathWord() & 4)
    return BuiltinBool(this, B.getFalse());
  // Only an infinity exceeds the largest finite value in magnitude. The ordered comparison is
  // false for a NaN, so a NaN does not count as infinite.
  return abs(X) > getMaxValue(X.getType(), X.isSigned());
}

BuiltinBool BuiltinGenerator::isFinite(const BuiltinValue &X) {
  // Both bits are needed: with just one of them set, either NaNs or infinities still have to be
  // detected.
  if ((fastMathWord() & 6) == 6)
    return BuiltinBool(this, B.getTrue());
  BuiltinValue I = X.asInt(false);
  Constant *Inf = ConstantFP::getInfinity(X.getType()->getScalarType());
  if (auto *VT = dyn_cast<VectorType>(X.getType()))
    Inf = ConstantVector::getSplat(VT->getElementCount(), Inf);
  BuiltinValue E = BuiltinValue(this, true, Inf).asInt(false);
  // Infinities and NaNs have all exponent bits set. As a single, 1.0 is 0x3F800000, which masked
  // with 0x7F800000 differs from the mask and is finite; the NaN 0x7FC00000 masks to 0x7F800000
  // and is not.
  return (I & E) != E;
}

namespace {
// Field layout of the floating-point formats: mantissa bits and exponent
// mask, by the value's scalar type.
struct FloatFields {
  unsigned MantissaBits;
  uint64_t ExponentMask; // of the exponent after the shift
};

FloatFields fieldsOf(Type *T) {
  Type *S = T->getScalarType();
  if (S->isFloatTy())
    return {23, 255};
  if (S->isDoubleTy())
    return {52, 2047};
  return {10, 31};
}
} // namespace

BuiltinValue BuiltinGenerator::exponentBits(const BuiltinValue &X) {
  FloatFields FF = fieldsOf(X.getType());
  BuiltinValue Bits = X.asInt(false);
  return (Bits >> BuiltinOperand::fromUInt64(FF.MantissaBits)) &
         BuiltinOperand::fromUInt64(FF.ExponentMask);
}

// True for zeros and subnormals alike, since the mantissa is not looked at. The result is the
// one-bit comparison in an unsigned handle.
BuiltinValue BuiltinGenerator::isZeroExponent(const BuiltinValue &X) {
  FloatFields FF = fieldsOf(X.getType());
  BuiltinValue Bits = X.asInt(false);
  uint64_t Mask = FF.ExponentMask << FF.MantissaBits;
  BuiltinBool Zero = (Bits & BuiltinOperand::fromUInt64(Mask)) == 0u;
  return BuiltinValue(this, false, Zero.getValue());
}

// Keeps the mantissa, clears the sign and returns the integer pattern, not a float. E is not
// masked, so it must fit the field: for single, -1.5 (0xBFC00000) with E = 127 gives 0x3FC00000,
// while E = 256 would land in the sign bit.
BuiltinValue BuiltinGenerator::withExponentBits(const BuiltinValue &X, unsigned E) {
  Type *S = X.getType()->getScalarType();
  BuiltinValue Bits = X.asInt(false);
  if (S->isDoubleTy()) // not defined for double: just the exponent
    return BuiltinValue(this, false, BuiltinOperand(E).toValueLike(Bits).getValue());
  FloatFields FF = fieldsOf(X.getType());
  uint64_t Mantissa = (uint64_t(1) << FF.MantissaBits) - 1;
  return (Bits & BuiltinOperand::fromUInt64(Mantissa)) |
         BuiltinOperand::fromUInt64(uint64_t(E) << FF.MantissaBits);
}

BuiltinValue BuiltinGenerator::signBitOf(const BuiltinValue &X) {
  BuiltinValue I = X.asInt(false);
  BuiltinValue Mask = getSignMask(X.getType()).castTo(I.getType(), false);
  return I & Mask;
}

// Horner's scheme, coefficients from the highest degree down. With X = 2, C0 = 3 and Rest = {4, 5}
// the accumulator goes 3, 10, 25. An empty Rest leaves the constant C0.
BuiltinValue BuiltinGenerator::evalPolynomial(const BuiltinValue &X, const BuiltinOperand &C0,
                                              ArrayRef<BuiltinOperand> Rest) {
  BuiltinValue Acc = C0.toValueLike(X);
  for (const BuiltinOperand &C : Rest)
    Acc = callIntrinsic(Intrinsic::fma, {X, Acc, C.toValueLike(X)});
  return Acc;
}

void BuiltinGenerator::addHiLo(BuiltinVariable &Hi, BuiltinVariable &Lo, const BuiltinValue &AHi0,
                               const BuiltinValue &ALo0, const BuiltinValue &BHi0,
                               const BuiltinValue &BLo0) {
  BuiltinValue AHi = AHi0.asFloat(), ALo = ALo0.asFloat();
  BuiltinValue BHi = BHi0.asFloat(), BLo = BLo0.asFloat();
  BuiltinValue S = AHi + BHi;
  BuiltinBool AIsBig = abs(AHi) >= abs(BHi);
  BuiltinValue Big = select(AIsBig, AHi, BHi);
  BuiltinValue Small = select(AIsBig, BHi, AHi);
  BuiltinValue LoBig = select(AIsBig, ALo, BLo);
  BuiltinValue LoSmall = select(AIsBig, BLo, ALo);
  // Recovers what rounding lost in S, which is exact only when the larger magnitude is subtracted
  // from first. In single, 16777216 + 1 rounds to 16777216 and Err is 1. Algebraically this is
  // zero, so reassociating these operations would erase the correction.
  BuiltinValue Err = (Big - S) + Small;
  BuiltinValue T = (Err + LoSmall) + LoBig;
  Hi = S + T;
  // Renormalizes the pair: Hi is read back after its store because Lo must hold exactly what
  // adding T to S lost.
  Lo = (S - Hi.read()) + T;
}

BuiltinValue BuiltinGenerator::promoteHalf(const BuiltinValue &X) {
  Type *T = X.getType();
  if (!T->getScalarType()->isHalfTy())
    return BuiltinValue(this, true, X.getValue());
  Type *F = T->isVectorTy()
                ? VectorType::get(B.getFloatTy(), cast<VectorType>(T)->getElementCount())
                : B.getFloatTy();
  return X.castTo(F, X.isSigned());
}

// The quotient returns in A's type with A's flag. Single precision holds 24 significant bits, so
// wider integer operands are rounded before the division.
BuiltinValue BuiltinGenerator::divideAsFloat(const BuiltinValue &A, const BuiltinValue &Bv) {
  Type *F32 = B.getFloatTy();
  BuiltinValue Q = A.convertTo(F32, true) / Bv.convertTo(F32, true);
  return Q.convertTo(A.getType(), A.isSigned());
}

BuiltinValue BuiltinGenerator::atomicRMW(AtomicRMWInst::BinOp Op, const BuiltinValue &P,
                                         const BuiltinOperand &V) {
  Type *Pointee = getPointerElementType(P.getType());
  if (!Pointee) {
    reportInternalError("an atomic operation on a value that is no pointer");
    return BuiltinValue(this, P.isSigned(), UndefValue::get(B.getInt32Ty()));
  }
  // A literal operand takes the pointee type here. The alignment below is the store size of that
  // type, so the pointer must be naturally aligned and the size a power of two.
  Value *X = V.get(Pointee, false);
  Align A(module().getDataLayout().getTypeStoreSize(X->getType()).getFixedSize());
  Value *R = B.CreateAtomicRMW(Op, P.getValue(), X, MaybeAlign(A), AtomicOrdering::Monotonic,
                               SyncScope::System);
  // The handle holds the value memory had before the operation, with the signedness of the
  // pointer's handle.
  return BuiltinValue(this, P.isSigned(), R);
}

BuiltinValue BuiltinGenerator::atomicAdd(const BuiltinValue &P, const BuiltinOperand &V) {
  return atomicRMW(AtomicRMWInst::Add, P, V);
}

// Each i whose shift leaves something nonzero overwrites N, so the last one, the top set bit,
// wins. For X = 5 N goes 31, 30, 29. Zero never enters the branch and yields -1, not 32;
// countLeadingZeros64 relies on that.
BuiltinValue BuiltinGenerator::countLeadingZeros32(const BuiltinValue &X) {
  Type *I8 = B.getInt8Ty();
  BuiltinVariable N(*this, "n", I8, true), I(*this, "i", I8, true), End(*this, "end", I8, true);
  N = BuiltinOperand::fromInt(-1);
  I = 0u;
  End = 32u;
  beginFor(I, End, 1u, "For");
  // x >> i: the counter widened to x's type first.
  beginIf(BuiltinBool(X >> I.read().castTo(X.getType(), false)));
  N = operatorMinusLiteral(31u, I.read());
  endIf();
  endLoop();
  return N.read();
}

BuiltinValue BuiltinGenerator::countLeadingZeros64(const BuiltinValue &X) {
  Type *I32 = B.getInt32Ty();
  BuiltinVariable N(*this, "n", B.getInt8Ty(), true);
  BuiltinVariable XZero(*this, "xZero", I32, false), XOne(*this, "xOne", I32, false);
  BuiltinValue XU(this, false, X.getValue());
  XZero = XU & BuiltinOperand::fromUInt64(0xFFFFFFFFu);
  XOne = XU >> BuiltinOperand::fromUInt64(32);
  N = countLeadingZeros32(XOne.read());
  // A negative count means the high half is zero, so the low half decides. A count from there lies
  // in 0 to 31, so OR with 32 adds 32: X = 5 gives 29, then 61. X = 0 stays -1.
  beginIf(N.read() < 0u);
  N = countLeadingZeros32(XZero.read());
  beginIf(N.read() >= 0u);
  N |= 32u;
  endIf();
  endIf();
  return N.read();
}

GlobalVariable *BuiltinGenerator::getOrCreateConstantTable(Module &M, StringRef Name,
                                                           ArrayRef<BuiltinOperand> Values) {
  // The name alone identifies a table: an existing one is returned without comparing Values, so
  // different contents need different names. The true flag lets the lookup find internal globals,
  // as created below.
  if (GlobalVariable *G = M.getGlobalVariable(Name, true))
    return G;
  if (Values.size() > 16) {
    reportCompileError(M.getContext(), "Internal compiler error: a constant table of " +
                                           Twine(Values.size()) + " values");
    return nullptr;
  }
  Type *F32 = Type::getFloatTy(M.getContext());
  SmallVector<Constant *, 16> Elems;
  for (const BuiltinOperand &V : Values)
    Elems.push_back(cast<Constant>(V.get(F32, true)));
  auto *AT = ArrayType::get(F32, Elems.size());
  return new GlobalVariable(M, AT, true, GlobalValue::InternalLinkage,
                            ConstantArray::get(AT, Elems), Name, nullptr,
                            GlobalValue::NotThreadLocal, 2);
}

// Computes A * D - Bo * C; for 2, 3, 4, 5 that is 10 - 12 = -2. Only A * D is rounded on its own.
// A and Bo are fetched without a target type, so a bare literal will not do for them.
BuiltinValue BuiltinGenerator::diffOfProducts(const BuiltinOperand &A, const BuiltinOperand &Bo,
                                              const BuiltinOperand &C, const BuiltinOperand &D) {
  BuiltinValue AV(this, true, A.get());
  BuiltinValue AD = AV * D;
  BuiltinValue NegB = BuiltinValue(this, true, Bo.get()).negate();
  return fma(NegB, C, AD);
}

BuiltinValue BuiltinGenerator::determinant3x3(ArrayRef<BuiltinValue> M) {
  if (M.size() != 9) {
    reportInternalError("a 3 by 3 determinant of " + Twine(M.size()) + " values");
    return BuiltinValue(this, true, UndefValue::get(B.getFloatTy()));
  }
  // With the nine values in reading order this is A(EI - FH) - B(DI - FG) + C(DH - EG).
  // Transposing the input does not change the result, so columns may be passed as rows.
  const BuiltinValue &A = M[0], &Bv = M[1], &C = M[2], &D = M[3], &E = M[4], &F = M[5], &G = M[6],
                     &H = M[7], &I = M[8];
  BuiltinValue DEGH = diffOfProducts(D, E, G, H);
  BuiltinValue NegB = Bv.negate();
  BuiltinValue DFGI = diffOfProducts(D, F, G, I);
  BuiltinValue EFHI = diffOfProducts(E, F, H, I);
  BuiltinValue AEFHI = A * EFHI;
  BuiltinValue Inner = fma(NegB, DFGI, AEFHI);
  return fma(C, DEGH, Inner);
}

// The matrix is taken to be square, and any column count other than 2 or 3 goes down the 4 by 4
// path. The negated elements give the alternating signs of the expansion.
BuiltinValue BuiltinGenerator::determinant(BuiltinVariable &M) {
  MatrixShape S = matrixShape(M.getType());
  auto Elem = [&](unsigned C, unsigned R) { return M.element2(C, R).read(); };
  if (S.Columns == 2)
    return diffOfProducts(Elem(0, 0), Elem(0, 1), Elem(1, 0), Elem(1, 1));
  if (S.Columns == 3) {
    SmallVector<BuiltinValue, 9> Nine;
    for (unsigned C = 0; C < 3; ++C)
      for (unsigned R = 0; R < 3; ++R)
        Nine.push_back(Elem(C, R));
    return determinant3x3(Nine);
  }
  // Expansion along column 0: Mk is the minor of columns 1 to 3 without row k.
  auto Minor = [&](unsigned K) {
    SmallVector<BuiltinValue, 9> Nine;
    for (unsigned C = 1; C < 4; ++C)
      for (unsigned R = 0; R < 4; ++R)
        if (R != K)
          Nine.push_back(Elem(C, R));
    return determinant3x3(Nine);
  };
  BuiltinValue T = Elem(0, 0) * Minor(0);
  T = fma(Elem(0, 1).negate(), Minor(1), T);
  T = fma(Elem(0, 2), Minor(2), T);
  return fma(Elem(0, 3).negate(), Minor(3), T);
}

Value *BuiltinGenerator::packElementsToInt128(IRBuilderBase &IRB, Value *V) {
  auto *VT = cast<FixedVectorType>(V->getType());
  unsigned W = VT->getElementType()->getScalarSizeInBits();
  unsigned K = (128 + W - 1) / W;
  Type *I128 = IRB.getInt128Ty();
  auto Lane = [&](unsigned I) -> Value * {
    if (I >= VT->getNumElements())
      return ConstantInt::get(I128, 0);
    Value *E = IRB.CreateExtractElement(V, IRB.getInt64(I));
    E = IRB.CreateBitCast(E, IRB.getIntNTy(W));
    return IRB.CreateZExtOrTrunc(E, I128);
  };
  Value *R = Lane(0);
  for (unsigned I = 1; I < K; ++I) {
    Value *E = Lane(I);
    if (auto *C = dyn_cast<Constant>(E); C && C->isNullValue())
      continue;
    R = IRB.CreateOr(R, IRB.CreateShl(E, ConstantInt::get(I128, uint64_t(I) * W)));
  }
  return R;
}

// Shifts all ones right by 128 - N: N = 8 shifts by 120 and leaves 0xFF. N must be 1 to 128, as a
// shift by the full width is poison in LLVM.
Value *BuiltinGenerator::lowBitsMask128(IRBuilderBase &IRB, Value *N) {
  Type *I128 = IRB.getInt128Ty();
  Value *Count = IRB.CreateSub(ConstantInt::get(N->getType(), 128), N);
  Count = IRB.CreateZExtOrTrunc(Count, I128);
  return IRB.CreateLShr(Constant::getAllOnesValue(I128), Count);
}

} // namespace pxc
