//===- RelationalBuiltins.cpp - OpenCL relational, select and shuffle -----===//
//
// The OpenCL comparisons and classifications of floating-point values, and
// select, bitselect, any, all, shuffle and shuffle2. Every body works on the
// argument's own type, scalar or vector alike. A boolean reaches the
// integer result through the toolkit's return: a scalar true is 1, a vector
// lane's true is -1.
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"
#include "builtins/image/ImageBuiltins.h"
#include "builtins/image/RelationalShapes.h"

#include "llvm/IR/Constants.h"

using namespace llvm;

namespace pxc {
namespace {

// One floating-point comparison of x with y, by the predicate P.
template <CmpInst::Predicate P> class FloatComparisonBuiltin : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    return numArgs() == 2 && argIsFloat(0) && argType(0) == argType(1) &&
           returnsIntegerLanesOf(function(), argType(0));
  }
  void generate() override {
    BuiltinValue X = arg(0, "x"), Y = arg(1, "y");
    ret(BuiltinBool(this, builder().CreateFCmp(P, X.getValue(), Y.getValue())));
  }
};

using IsEqualBuiltin = FloatComparisonBuiltin<CmpInst::FCMP_OEQ>;
using IsNotEqualBuiltin = FloatComparisonBuiltin<CmpInst::FCMP_UNE>;
using IsGreaterEqualBuiltin = FloatComparisonBuiltin<CmpInst::FCMP_OGE>;
using IsGreaterBuiltin = FloatComparisonBuiltin<CmpInst::FCMP_OGT>;
using IsLessEqualBuiltin = FloatComparisonBuiltin<CmpInst::FCMP_OLE>;
using IsLessBuiltin = FloatComparisonBuiltin<CmpInst::FCMP_OLT>;
using IsLessGreaterBuiltin = FloatComparisonBuiltin<CmpInst::FCMP_ONE>;
using IsOrderedBuiltin = FloatComparisonBuiltin<CmpInst::FCMP_ORD>;
using IsUnorderedBuiltin = FloatComparisonBuiltin<CmpInst::FCMP_UNO>;

// A test of one floating-point value.
class ClassificationBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    return numArgs() == 1 && argIsFloat(0) && returnsIntegerLanesOf(function(), argType(0));
  }
};

class IsFiniteBuiltin : public ClassificationBody {
public:
  using ClassificationBody::ClassificationBody;
  void generate() override { ret(isFinite(arg(0, "x"))); }
};

// Also the GLSL isinf: under no-infinities it is the constant false.
class IsInfBuiltin : public ClassificationBody {
public:
  using ClassificationBody::ClassificationBody;
  void generate() override {
    makeInline();
    ret(isInf(arg(0, "x")));
  }
};

class IsNanBuiltin : public ClassificationBody {
public:
  using ClassificationBody::ClassificationBody;
  void generate() override { ret(isNan(arg(0, "src"))); }
};

class IsNormalBuiltin : public ClassificationBody {
public:
  using ClassificationBody::ClassificationBody;
  void generate() override {
    BuiltinValue X = arg(0, "x");
    BuiltinValue Mask = exponentMaskOf(X.getType());
    BuiltinValue I = X.asInt(false);
    ret(BuiltinBool(I & Mask) && BuiltinBool(~I & Mask));
  }

private:
  // The bits of +infinity in X's type: its exponent field, all ones.
  BuiltinValue exponentMaskOf(Type *T) {
    Constant *Inf = ConstantFP::getInfinity(T->getScalarType());
    if (auto *VT = dyn_cast<FixedVectorType>(T))
      Inf = ConstantVector::getSplat(VT->getElementCount(), Inf);
    return BuiltinValue(this, true, Inf).asInt(false);
  }
};

class SignBitBuiltin : public ClassificationBody {
public:
  using ClassificationBody::ClassificationBody;
  void generate() override {
    BuiltinValue I = arg(0, "x").asInt(false);
    ret(BuiltinBool(I & getSignMask(I.getType())));
  }
};

// select(x, y, c): y where c is true, x elsewhere; a vector lane of c is
// true when its top bit is set, a scalar c when it is not zero.
class SelectBuiltin : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    return numArgs() == 3 && argType(0) == argType(1) && argIsInteger(2) &&
           laneCount(argType(2)) == laneCount(argType(0)) &&
           function().getReturnType() == argType(0);
  }
  void generate() override {
    BuiltinValue X = arg(0, "x"), Y = arg(1, "y"), C = arg(2, "c");
    BuiltinValue I = C.asInt(false);
    BuiltinBool Cond =
        I.getType()->isVectorTy() ? BuiltinBool(I & getSignMask(I.getType())) : BuiltinBool(I);
    ret(select(Cond, Y, X));
  }
};

// The bits of b where the selector's bits are set, of a elsewhere.
class BitSelectBuiltin : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    return numArgs() == 3 && argType(0) == argType(1) && argType(0) == argType(2) &&
           (argIsInteger(0) || argIsFloat(0)) && function().getReturnType() == argType(0);
  }
  void generate() override {
    BuiltinValue A = arg(0, "a").asInt(false), Bv = arg(1, "b").asInt(false);
    BuiltinValue S = arg(2, "selector").asInt(false);
    BuiltinValue R = (Bv & S) | (A & ~S);
    ret(function().getReturnType()->getScalarType()->isFloatingPointTy() ? R.asFloat() : R);
  }
};

// A test of the top bits of an integer's lanes.
class TopBitsBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    return numArgs() == 1 && argIsInteger(0) && function().getReturnType()->isIntegerTy();
  }
};

// 1 when the top bit of any lane of x is set.
class AnyBuiltin : public TopBitsBody {
public:
  using TopBitsBody::TopBitsBody;
  void generate() override {
    makeInline();
    BuiltinValue I = arg(0, "x").asInt(true);
    BuiltinValue M = getSignMask(I.getType());
    auto *VT = dyn_cast<FixedVectorType>(I.getType());
    if (!VT) {
      ret(select(BuiltinBool(I & M), getInt32(1), 0u));
      return;
    }
    BuiltinVariable T(*this, "", M.getType(), M.isSigned());
    T = BuiltinOperand(0u);
    for (unsigned K = 0, N = VT->getNumElements(); K < N; ++K)
      T |= I[BuiltinOperand(K)].read() & M;
    ret(select(BuiltinBool(T.read()), getInt32(1), 0u));
  }
};

// 1 when the top bit of every lane of x is set.
class AllBuiltin : public TopBitsBody {
public:
  using TopBitsBody::TopBitsBody;
  void generate() override {
    makeInline();
    BuiltinValue X = arg(0, "x");
    BuiltinValue M = getSignMask(X.getType());
    auto *VT = dyn_cast<FixedVectorType>(X.getType());
    if (!VT) {
      const unsigned Width = X.getType()->getScalarSizeInBits();
      ret((X & M) >> BuiltinOperand(Width - 1));
      return;
    }
    BuiltinVariable T(*this, "", M.getType(), M.isSigned());
    T = M;
    for (unsigned K = 0, N = VT->getNumElements(); K < N; ++K)
      T = T.read() & (X[BuiltinOperand(K)].read() & M);
    ret(select(BuiltinBool(T.read()), getInt32(1), 0u));
  }
};

// The lanes of x (and y) that the mask's lanes name; only the low bits of a
// mask lane that can name a lane count.
class LaneShuffleBody : public GeneralBody {
public:
  LaneShuffleBody(const BuiltinContext &C, unsigned Inputs) : GeneralBody(C), Inputs(Inputs) {}
  bool accepts() override {
    if (numArgs() != Inputs + 1 || !argIsInteger(Inputs))
      return false;
    auto *Mask = dyn_cast<FixedVectorType>(argType(Inputs));
    auto *X = dyn_cast<FixedVectorType>(argType(0));
    auto *R = dyn_cast<FixedVectorType>(function().getReturnType());
    return Mask && X && R && R->getNumElements() == Mask->getNumElements() &&
           R->getElementType() == X->getElementType() && (Inputs == 1 || argType(1) == X);
  }

protected:
  unsigned Inputs;
};

class ShuffleBuiltin : public LaneShuffleBody {
public:
  explicit ShuffleBuiltin(const BuiltinContext &C) : LaneShuffleBody(C, 1) {}
  void generate() override {
    BuiltinValue X = arg(0, "x");
    const unsigned N = laneCount(X.getType());
    BuiltinValue Mk = arg(1, "mask").asInt(false) & BuiltinOperand(N - 1);
    BuiltinVariable Ret(*this, "ret", function().getReturnType(), true);
    for (unsigned K = 0, E = laneCount(Mk.getType()); K < E; ++K)
      Ret[BuiltinOperand(K)] = X[BuiltinOperand(Mk[BuiltinOperand(K)].read())].read();
    ret(Ret);
  }
};

class Shuffle2Builtin : public LaneShuffleBody {
public:
  explicit Shuffle2Builtin(const BuiltinContext &C) : LaneShuffleBody(C, 2) {}
  void generate() override {
    BuiltinValue X = arg(0, "x"), Y = arg(1, "y");
    const unsigned NX = laneCount(X.getType()), NY = laneCount(Y.getType());
    BuiltinValue Mk = arg(2, "mask").asInt(false) & BuiltinOperand(NX + NY - 1);
    BuiltinVariable Ret(*this, "ret", function().getReturnType(), true);
    for (unsigned K = 0, E = laneCount(Mk.getType()); K < E; ++K) {
      BuiltinValue Lane = Mk[BuiltinOperand(K)].read();
      beginIf(Lane < BuiltinOperand(NX));
      Ret[BuiltinOperand(K)] = X[BuiltinOperand(Lane)].read();
      beginElse();
      Ret[BuiltinOperand(K)] = Y[BuiltinOperand(Lane - BuiltinOperand(NX))].read();
      endIf();
    }
    ret(Ret);
  }
};

} // namespace

void writeCL_isequal(const BuiltinContext &C) { runGeneralBody<IsEqualBuiltin>(C, false); }
void writeCL_isnotequal(const BuiltinContext &C) { runGeneralBody<IsNotEqualBuiltin>(C, false); }
void writeCL_isgreaterequal(const BuiltinContext &C) {
  runGeneralBody<IsGreaterEqualBuiltin>(C, false);
}
void writeCL_isgreater(const BuiltinContext &C) { runGeneralBody<IsGreaterBuiltin>(C, false); }
void writeCL_islessequal(const BuiltinContext &C) { runGeneralBody<IsLessEqualBuiltin>(C, false); }
void writeCL_isless(const BuiltinContext &C) { runGeneralBody<IsLessBuiltin>(C, false); }
void writeCL_islessgreater(const BuiltinContext &C) {
  runGeneralBody<IsLessGreaterBuiltin>(C, false);
}
void writeCL_isordered(const BuiltinContext &C) { runGeneralBody<IsOrderedBuiltin>(C, false); }
void writeCL_isunordered(const BuiltinContext &C) { runGeneralBody<IsUnorderedBuiltin>(C, false); }
void writeCL_isfinite(const BuiltinContext &C) { runGeneralBody<IsFiniteBuiltin>(C, false); }
void writeCL_isinf(const BuiltinContext &C) { runGeneralBody<IsInfBuiltin>(C, false); }
void writeCL_isnan(const BuiltinContext &C) { runGeneralBody<IsNanBuiltin>(C, false); }
void writeCL_isnormal(const BuiltinContext &C) { runGeneralBody<IsNormalBuiltin>(C, false); }
void writeCL_signbit(const BuiltinContext &C) { runGeneralBody<SignBitBuiltin>(C, false); }
void writeCL_select(const BuiltinContext &C) { runGeneralBody<SelectBuiltin>(C, false); }
void writeCL_bitselect(const BuiltinContext &C) { runGeneralBody<BitSelectBuiltin>(C, false); }
void writeCL_any(const BuiltinContext &C) { runGeneralBody<AnyBuiltin>(C, false); }
void writeCL_all(const BuiltinContext &C) { runGeneralBody<AllBuiltin>(C, false); }
void writeCL_shuffle(const BuiltinContext &C) { runGeneralBody<ShuffleBuiltin>(C, false); }
void writeCL_shuffle2(const BuiltinContext &C) { runGeneralBody<Shuffle2Builtin>(C, false); }

} // namespace pxc
