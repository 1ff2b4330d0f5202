//===- DoubleInterpolation.cpp - Emulated lrp and dot of doubles ----------===//
//
// Both are fused multiply-adds on doubles, which the pass emulates in turn:
// lrp(x, y, a) = fma(x - y, a, y); the dot product is an fma chain over the
// elements, from +0.0.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/DoubleEmulation.h"
#include "builtins/math/MathBuiltins.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Intrinsics.h"

using namespace llvm;

namespace pxc {

namespace {

class DoubleLrpBuiltin : public DoubleBody {
public:
  explicit DoubleLrpBuiltin(const BuiltinContext &C) : DoubleBody(C, 3) {}
  void generate() override {
    BuiltinValue X = arg(0, "x"), Y = arg(1, "y"), A = arg(2, "a");
    ret(fma(X - Y, A, Y));
  }
};

class DoubleDotBuiltin : public DoubleBody {
public:
  explicit DoubleDotBuiltin(const BuiltinContext &C) : DoubleBody(C, 2) {}
  bool accepts() override {
    return DoubleBody::accepts() && function().getReturnType()->isDoubleTy() &&
           argType(0) == argType(1);
  }
  void generate() override {
    BuiltinValue Lhs = arg(0, "lhs"), Rhs = arg(1, "rhs");
    BuiltinVariable Sum(*this, "reslut", doubleType(), true);
    Sum = getDouble(0.0);
    auto *VT = dyn_cast<FixedVectorType>(Lhs.getType());
    if (!VT) {
      Sum = callIntrinsic(Intrinsic::fma, {Lhs, Rhs, Sum.read()});
      return ret(Sum);
    }
    for (unsigned I = 0, N = VT->getNumElements(); I < N; ++I)
      Sum = callIntrinsic(Intrinsic::fma, {Lhs[BuiltinOperand(I)].read(),
                                           Rhs[BuiltinOperand(I)].read(), Sum.read()});
    ret(Sum);
  }
};

} // namespace

void emulateDoubleLrp(const BuiltinContext &C) { runMathBody<DoubleLrpBuiltin>(C, true); }
void emulateDoubleDot(const BuiltinContext &C) { runMathBody<DoubleDotBuiltin>(C, false); }

} // namespace pxc
