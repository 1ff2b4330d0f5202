//===- BuiltinOperators.cpp - Operators over value handles ----------------===//
//
// The right side is converted to the left side's type; the left side's flag
// picks the signed or unsigned form and, for integers, the result's flag.
//
//===----------------------------------------------------------------------===//

#include "builtins/core/BuiltinGenerator.h"

#include "llvm/IR/Constants.h"

using namespace llvm;

namespace pxc {
namespace {

// Turns C++ operators on value handles into single IR instructions at the generator's insertion
// point. The overloads only name an operation or predicates; arith, compare and equality do the
// work, bringing the right side to the left's type and then choosing the instruction by the left's
// type and flag. BuiltinBool turns other values into one-bit truth values, which its logical
// operators then combine.
enum class ArithOp { Add, Sub, Mul, Div, Rem, And, Or, Xor, Shl, LShr, AShr };

BuiltinValue arith(ArithOp Op, const BuiltinValue &L, const BuiltinOperand &ROp) {
  BuiltinGenerator *G = L.getGenerator();
  auto &IRB = G->builder();
  Value *A = L.getValue();
  Value *R = ROp.toValueLike(L).getValue();
  bool Fp = L.isFloat();
  bool S = L.isSigned();
  switch (Op) {
  case ArithOp::Add:
    // A signed integer add carries the no-signed-wrap flag, so overflow is poison, while an
    // unsigned one wraps. Sub and Mul follow the same rule. Floating-point results are flagged
    // signed whatever L's flag was.
    return Fp ? BuiltinValue(G, true, IRB.CreateFAdd(A, R))
              : BuiltinValue(G, S, IRB.CreateAdd(A, R, "", false, S));
  case ArithOp::Sub:
    return Fp ? BuiltinValue(G, true, IRB.CreateFSub(A, R))
              : BuiltinValue(G, S, IRB.CreateSub(A, R, "", false, S));
  case ArithOp::Mul:
    return Fp ? BuiltinValue(G, true, IRB.CreateFMul(A, R))
              : BuiltinValue(G, S, IRB.CreateMul(A, R, "", false, S));
  case ArithOp::Div:
    if (Fp)
      return BuiltinValue(G, true, IRB.CreateFDiv(A, R));
    // Signed division truncates toward zero: -7 / 2 is -3, and the matching remainder below is -1.
    return S ? BuiltinValue(G, true, IRB.CreateSDiv(A, R))
             : BuiltinValue(G, false, IRB.CreateUDiv(A, R));
  case ArithOp::Rem:
    if (Fp)
      return BuiltinValue(G, true, IRB.CreateFRem(A, R));
    return S ? BuiltinValue(G, true, IRB.CreateSRem(A, R))
             : BuiltinValue(G, false, IRB.CreateURem(A, R));
  case ArithOp::And:
    // The bitwise and shift cases have no floating-point form, so a float has to be reinterpreted
    // with asInt before it gets here.
    return BuiltinValue(G, S, IRB.CreateAnd(A, R));
  case ArithOp::Or:
    return BuiltinValue(G, S, IRB.CreateOr(A, R));
  case ArithOp::Xor:
    return BuiltinValue(G, S, IRB.CreateXor(A, R));
  case ArithOp::Shl:
    // For all three shifts the count must be below the bit width; LLVM makes the result poison
    // otherwise.
    return BuiltinValue(G, S, IRB.CreateShl(A, R));
  case ArithOp::LShr:
    return BuiltinValue(G, S, IRB.CreateLShr(A, R));
  case ArithOp::AShr:
    return BuiltinValue(G, S, IRB.CreateAShr(A, R));
  }
  return L;
}

BuiltinBool compare(CmpInst::Predicate SignedP, CmpInst::Predicate UnsignedP,
                    CmpInst::Predicate FloatP, const BuiltinValue &L, const BuiltinOperand &ROp) {
  BuiltinGenerator *G = L.getGenerator();
  Value *R = ROp.toValueLike(L).getValue();
  auto &IRB = G->builder();
  // The ordered predicates passed for floats are false when either side is a NaN, so for floats
  // !(a < b) is not the same as a >= b.
  if (L.isInteger())
    return BuiltinBool(G, IRB.CreateICmp(L.isSigned() ? SignedP : UnsignedP, L.getValue(), R));
  return BuiltinBool(G, IRB.CreateFCmp(FloatP, L.getValue(), R));
}

BuiltinBool equality(bool Equal, const BuiltinValue &L, const BuiltinOperand &ROp) {
  BuiltinGenerator *G = L.getGenerator();
  Value *R = ROp.toValueLike(L).getValue();
  auto &IRB = G->builder();
  // The two float predicates are exact opposites even for NaNs: NaN == NaN is false and NaN != NaN
  // is true. Integer equality needs no signedness. Beside a pointer a literal becomes null,
  // whatever its value.
  if (L.isFloat())
    return BuiltinBool(G, Equal ? IRB.CreateFCmpOEQ(L.getValue(), R)
                                : IRB.CreateFCmpUNE(L.getValue(), R));
  return BuiltinBool(G,
                     Equal ? IRB.CreateICmpEQ(L.getValue(), R) : IRB.CreateICmpNE(L.getValue(), R));
}

} // namespace

BuiltinValue operator+(const BuiltinValue &L, const BuiltinOperand &R) {
  return arith(ArithOp::Add, L, R);
}
BuiltinValue operator-(const BuiltinValue &L, const BuiltinOperand &R) {
  return arith(ArithOp::Sub, L, R);
}
BuiltinValue operator*(const BuiltinValue &L, const BuiltinOperand &R) {
  return arith(ArithOp::Mul, L, R);
}
BuiltinValue operator/(const BuiltinValue &L, const BuiltinOperand &R) {
  return arith(ArithOp::Div, L, R);
}
BuiltinValue operator%(const BuiltinValue &L, const BuiltinOperand &R) {
  return arith(ArithOp::Rem, L, R);
}
BuiltinValue operator&(const BuiltinValue &L, const BuiltinOperand &R) {
  return arith(ArithOp::And, L, R);
}
BuiltinValue operator|(const BuiltinValue &L, const BuiltinOperand &R) {
  return arith(ArithOp::Or, L, R);
}
BuiltinValue operator^(const BuiltinValue &L, const BuiltinOperand &R) {
  return arith(ArithOp::Xor, L, R);
}
BuiltinValue operator<<(const BuiltinValue &L, const BuiltinOperand &R) {
  return arith(ArithOp::Shl, L, R);
}
// The shift is logical even for a signed left side: a 32-bit -8 >> 1 gives 2147483644. Use ashr to
// keep the sign, which gives -4.
BuiltinValue operator>>(const BuiltinValue &L, const BuiltinOperand &R) {
  return arith(ArithOp::LShr, L, R);
}

BuiltinValue ashr(BuiltinGenerator &, const BuiltinValue &L, const BuiltinOperand &R) {
  return arith(ArithOp::AShr, L, R);
}

BuiltinBool operator==(const BuiltinValue &L, const BuiltinOperand &R) {
  return equality(true, L, R);
}
BuiltinBool operator!=(const BuiltinValue &L, const BuiltinOperand &R) {
  return equality(false, L, R);
}
BuiltinBool operator<(const BuiltinValue &L, const BuiltinOperand &R) {
  return compare(CmpInst::ICMP_SLT, CmpInst::ICMP_ULT, CmpInst::FCMP_OLT, L, R);
}
BuiltinBool operator>(const BuiltinValue &L, const BuiltinOperand &R) {
  return compare(CmpInst::ICMP_SGT, CmpInst::ICMP_UGT, CmpInst::FCMP_OGT, L, R);
}
BuiltinBool operator<=(const BuiltinValue &L, const BuiltinOperand &R) {
  return compare(CmpInst::ICMP_SLE, CmpInst::ICMP_ULE, CmpInst::FCMP_OLE, L, R);
}
BuiltinBool operator>=(const BuiltinValue &L, const BuiltinOperand &R) {
  return compare(CmpInst::ICMP_SGE, CmpInst::ICMP_UGE, CmpInst::FCMP_OGE, L, R);
}

// The operators need a handle on the left, so the literal is first made one with H's type and
// flag. For an 8-bit H of 5, 31 becomes an 8-bit constant and the result is 26.
BuiltinValue operatorMinusLiteral(const BuiltinOperand &Literal, const BuiltinValue &H) {
  return Literal.toValueLike(H) - H;
}

// A value that is already one bit per lane is kept; anything else is compared with zero, so 2
// becomes true. The unordered float predicate makes a NaN true, while -0.0 is false.
BuiltinBool::BuiltinBool(const BuiltinValue &H)
    : BuiltinValue(H.getGenerator(), true, H.getValue()) {
  Type *T = H.getType();
  if (T->getScalarType()->isIntegerTy(1))
    return;
  auto &IRB = Gen->builder();
  Constant *Null = Constant::getNullValue(T);
  V = H.isFloat() ? IRB.CreateFCmpUNE(H.getValue(), Null) : IRB.CreateICmpNE(H.getValue(), Null);
}

// There is no short circuit: the code computing both sides has already been emitted. A right side
// that may only run when the left holds needs a beginIf block.
BuiltinBool BuiltinBool::operator&&(const BuiltinBool &R) const {
  return BuiltinBool(Gen, Gen->builder().CreateAnd(V, R.getValue()));
}
BuiltinBool BuiltinBool::operator||(const BuiltinBool &R) const {
  return BuiltinBool(Gen, Gen->builder().CreateOr(V, R.getValue()));
}
BuiltinBool BuiltinBool::operator!() const {
  // The true constant is built from the handle's own type, so a vector of booleans is flipped in
  // every lane.
  return BuiltinBool(Gen, Gen->builder().CreateXor(V, ConstantInt::getTrue(getType())));
}
BuiltinBool BuiltinBool::operator^(const BuiltinValue &R) const {
  // The integer side becomes a boolean of the same shape first.
  BuiltinBool RB(R);
  return BuiltinBool(Gen, Gen->builder().CreateXor(V, RB.getValue()));
}

} // namespace pxc
