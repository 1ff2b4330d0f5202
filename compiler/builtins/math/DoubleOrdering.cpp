//===- DoubleOrdering.cpp - maxnum, minnum and comparisons of doubles -----===//
//
// Order from the images: operands of different signs are ordered by the
// sign, operands of one sign by their magnitudes compared as unsigned
// integers. A NaN operand of maxnum or minnum gives the other operand; the
// comparisons go through minnum, which returns one of its operands bit for
// bit, and compare images.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/DoubleEmulation.h"
#include "builtins/math/MathBuiltins.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Metadata.h"

#include <cstdlib>
#include <string>

using namespace llvm;

namespace pxc {

namespace {

template <bool Max> class DoubleMinMaxBuiltin : public DoubleBody {
public:
  explicit DoubleMinMaxBuiltin(const BuiltinContext &C) : DoubleBody(C, 2) {}
  void generate() override {
    BuiltinValue Lhs = arg(0, "lhs"), Rhs = arg(1, "rhs");
    Type *I64 = int64Type(), *I32 = int32Type();
    BuiltinVariable LhsBits(*this, "bit64Lhs ", I64, false),
        RhsBits(*this, "bit64Rhs ", I64, false);
    BuiltinVariable Dest(*this, "bit64Dest", I64, false);
    BuiltinVariable LhsSign(*this, "lhsSign", I32, false), RhsSign(*this, "rhsSign", I32, false);
    BuiltinVariable LhsAbs(*this, "lhsAbs", I64, false), RhsAbs(*this, "rhsAbs", I64, false);
    LhsBits = image(Lhs);
    LhsSign = (LhsBits.read() & u64(SignMask)) >> u64(63);
    LhsAbs = LhsBits.read() & u64(MagnitudeMask);
    RhsBits = image(Rhs);
    RhsSign = (RhsBits.read() & u64(SignMask)) >> u64(63);
    RhsAbs = RhsBits.read() & u64(MagnitudeMask);
    beginIf(isNaN64(Lhs));
    ret(Rhs);
    endIf();
    beginIf(isNaN64(Rhs));
    ret(Lhs);
    endIf();
    // Different signs: max takes the positive operand, min the negative one.
    beginIf((LhsSign.read() ^ RhsSign.read()) != 0u);
    beginIf(LhsSign.read() != 0u);
    ret(Max ? Rhs : Lhs);
    beginElse();
    ret(Max ? Lhs : Rhs);
    endIf();
    endIf();
    BuiltinValue LhsImage = LhsBits.read(), RhsImage = RhsBits.read();
    BuiltinBool LhsSmaller = LhsAbs.read() < RhsAbs.read();
    Dest = Max ? select(LhsSmaller, RhsImage, LhsImage) : select(LhsSmaller, LhsImage, RhsImage);
    // Both negative: the larger magnitude is the smaller value.
    beginIf(LhsSign.read() != 0u);
    Dest = select(Dest.read() == LhsImage, RhsImage, LhsImage);
    endIf();
    ret(fromImage(Dest.read()));
  }
};

// One body per predicate, read from "FP64.Predicate"; scalars and vectors
// (element by element) alike.
class ExpandDCmpBuiltin : public DoubleBody {
public:
  explicit ExpandDCmpBuiltin(const BuiltinContext &C) : DoubleBody(C, 2) {}
  bool accepts() override { return DoubleBody::accepts() && readPredicate() >= 0; }

  void generate() override {
    const int P = readPredicate();
    BuiltinValue Lhs = arg(0, "lhs"), Rhs = arg(1, "rhs");
    Type *RetT = function().getReturnType();
    BuiltinVariable Result(*this, "dest", RetT, false);
    BuiltinVariable Byte(*this, "dest", builder().getInt8Ty(), false);
    auto *VT = dyn_cast<FixedVectorType>(Lhs.getType());
    if (!VT) {
      compare(P, Lhs, Rhs, Byte);
      Result = BuiltinBool(Byte.read() != 0u);
      return ret(Result);
    }
    Result = 0u;
    for (unsigned I = 0, N = VT->getNumElements(); I < N; ++I) {
      compare(P, Lhs[BuiltinOperand(I)].read(), Rhs[BuiltinOperand(I)].read(), Byte);
      Result[BuiltinOperand(I)] = BuiltinBool(Byte.read() != 0u);
    }
    ret(Result);
  }

private:
  // The predicate number, -1 when the metadata is missing or not a number
  // of 0 to 15.
  int readPredicate() {
    MDNode *Node = function().getMetadata("FP64.Predicate");
    if (!Node || Node->getNumOperands() < 1)
      return -1;
    auto *Text = dyn_cast<MDString>(Node->getOperand(0));
    unsigned P;
    if (!Text || Text->getString().getAsInteger(10, P) || P > 15)
      return -1;
    return static_cast<int>(P);
  }

  void compare(int P, const BuiltinValue &A, const BuiltinValue &Bv, BuiltinVariable &Out) {
    if (P == 0 || P == 15) {
      Out = P == 15 ? 1u : 0u;
      return;
    }
    BuiltinBool EitherNaN = isNaN64(A) || isNaN64(Bv);
    if (P == 7 || P == 8) {
      BuiltinValue One = BuiltinOperand(1u).toValueLike(Out.read());
      BuiltinValue Zero = BuiltinOperand(0u).toValueLike(Out.read());
      Out = P == 8 ? select(EitherNaN, One, Zero) : select(EitherNaN, Zero, One);
      return;
    }
    const bool Unordered = P >= 9;
    beginIf(EitherNaN);
    Out = Unordered ? 1u : 0u;
    beginElse();
    {
      BuiltinValue AI = image(A), BI = image(Bv);
      BuiltinBool BothZero =
          (AI & u64(MagnitudeMask)) == u64(0) && (BI & u64(MagnitudeMask)) == u64(0);
      BuiltinBool Test;
      bool WhenBothZero;
      switch (Unordered ? P - 8 : P) {
      case 1: // equal
        Test = AI == BI;
        WhenBothZero = true;
        break;
      case 6: // not equal
        Test = AI != BI;
        WhenBothZero = false;
        break;
      default: {
        BuiltinValue M = image(min(A, Bv));
        switch (Unordered ? P - 8 : P) {
        case 2: // greater
          Test = M != AI;
          WhenBothZero = false;
          break;
        case 3: // greater or equal
          Test = M == BI;
          WhenBothZero = true;
          break;
        case 4: // less
          Test = M != BI;
          WhenBothZero = false;
          break;
        default: // less or equal
          Test = M == AI;
          WhenBothZero = true;
          break;
        }
      }
      }
      BuiltinBool Zeros(this, WhenBothZero ? builder().getTrue() : builder().getFalse());
      BuiltinValue R = select(BothZero, BuiltinValue(Zeros), BuiltinValue(Test));
      Out = BuiltinValue(this, false, R.getValue());
    }
    endIf();
  }
};

} // namespace

void emulateDoubleMaxNum(const BuiltinContext &C) {
  runMathBody<DoubleMinMaxBuiltin<true>>(C, true);
}
void emulateDoubleMinNum(const BuiltinContext &C) {
  runMathBody<DoubleMinMaxBuiltin<false>>(C, true);
}
void emulateDoubleCmp(const BuiltinContext &C) { runMathBody<ExpandDCmpBuiltin>(C, false); }

} // namespace pxc
