//===- GraphicsMathBuiltins.cpp - findLSB, findMSB, mod, normalize, ... ---===//
//
// The GLSL and Vulkan math bodies that are no single intrinsic: the bit
// searches, mod, normalize, quantizeToF16 and the structure-returning modf
// and frexp, which hand on to the pointer forms. Every one is alwaysinline.
//
//===----------------------------------------------------------------------===//

#include "builtins/math/MathBuiltins.h"

#include "llvm/IR/Constants.h"

using namespace llvm;

namespace pxc {
namespace {

// findLSB(0) is -1, where the target's flsb gives the bit width.
class FindLSBBuiltin : public MathBody {
public:
  explicit FindLSBBuiltin(const BuiltinContext &C) : MathBody(C, "i") {}
  void generate() override {
    makeInline();
    BuiltinValue X = argument(0);
    BuiltinValue Bit = callIntrinsic(ZYTIntrinsic::flsb, {X});
    // The intrinsic runs for zero too, and the select then discards its result. For 12 the lowest
    // set bit is 2.
    ret(select(X == 0u, BuiltinOperand::fromInt(-1), Bit));
  }
};

// Unsigned arguments take the result of ftb as it is. Signed ones get a count from the top, which
// is turned into a bit position as 31 - count, so a count of 28 gives bit 3.
class FindMSBBuiltin : public MathBody {
public:
  explicit FindMSBBuiltin(const BuiltinContext &C) : MathBody(C, "i") {}
  void generate() override {
    makeInline();
    BuiltinValue X = argument(0);
    BuiltinVariable Ret(*this, "ret", X.getType(), X.isSigned());
    if (!X.isSigned()) {
      Ret = callIntrinsic(ZYTIntrinsic::ftb, {X});
    } else if (auto *VT = dyn_cast<FixedVectorType>(X.getType())) {
      BuiltinVariable Pos(*this, "pos", builder().getInt32Ty(), false);
      // The loop runs while the body is being built and emits a separate test for each element,
      // with Pos as shared scratch.
      for (unsigned I = 0, N = VT->getNumElements(); I < N; ++I) {
        Pos = callIntrinsic(ZYTIntrinsic::ctlzs, {X[BuiltinOperand(I)].read()});
        // The -1 must bypass the subtraction, since 31 - (-1) would yield 32; it is handed on as
        // the result.
        beginIf(Pos.read() != BuiltinOperand::fromInt(-1));
        Ret[BuiltinOperand(I)] = operatorMinusLiteral(31u, Pos.read());
        beginElse();
        Ret[BuiltinOperand(I)] = Pos.read();
        endIf();
      }
    } else {
      BuiltinValue C = callIntrinsic(ZYTIntrinsic::ctlzs, {X});
      beginIf(C != BuiltinOperand::fromInt(-1));
      Ret = operatorMinusLiteral(31u, C);
      beginElse();
      Ret = C;
      endIf();
    }
    ret(Ret);
  }
};

// GLSL mod(x, y) = x - y * floor(x / y).
class ModBuiltin : public MathBody {
public:
  explicit ModBuiltin(const BuiltinContext &C) : MathBody(C, "ff") {}
  void generate() override {
    makeInline();
    BuiltinValue X = argument(0), Y = argument(1);
    // Floor, unlike truncation, gives the result the sign of y: for x = -1 and y = 3 the quotient
    // floors to -1, and -1 + 3 = 2.
    BuiltinValue F = callIntrinsic(Intrinsic::floor, {X / Y});
    ret(X - Y * F);
  }
};

// Screens the ranges in turn, so that the called helper sees only magnitudes from 2^-14 up to, but
// not including, 65520. NaN has to leave first because it belongs to neither range.
class QuantizeToF16Builtin : public MathBody {
public:
  explicit QuantizeToF16Builtin(const BuiltinContext &C) : MathBody(C, "f") {}
  bool accepts() override { return MathBody::accepts() && elementOf(args()[0])->isFloatTy(); }
  void generate() override {
    makeInline();
    BuiltinValue X = argument(0);
    // The NaN test must survive a no-NaNs setting.
    const uint32_t Saved = fastMathWord();
    setFastMathWord(Saved & ~2u);
    // An unordered comparison of a value with itself is true only for NaN. With the no-NaNs flag
    // on it, LLVM could fold it to false.
    BuiltinBool IsNaN(this, builder().CreateFCmpUNO(X.getValue(), X.getValue()));
    // Restores the flag only if it was set on entry, for the instructions emitted from here on.
    setFastMathWord(fastMathWord() | (Saved & 2u));
    beginIf(IsNaN);
    ret(X);
    endIf();
    BuiltinValue A = callIntrinsic(Intrinsic::fabs, {X});
    // Below 65520 the value rounds to at most 65504, the largest half.
    beginIf(A >= BuiltinOperand(0x477FF000u));
    ret(signedInfinity(X));
    endIf();
    // This is 2^-14, the smallest normal half; anything smaller becomes a zero of the same sign
    // instead of a half subnormal.
    beginIf(A < BuiltinOperand(0x38800000u));
    ret(signedZero(X));
    endIf();
    ret(callBuiltin("VEM::QuantizeToF16", {X}, X.getType()));
  }
};

// Half is widened to float, element count unchanged, because squares soon leave its range: 300 *
// 300 = 90000 is above 65504. Other types are multiplied by the reciprocal square root of their
// dot product: (3, 4) has 25, hence 0.2 and (0.6, 0.8).
class NormalizeBuiltin : public MathBody {
public:
  explicit NormalizeBuiltin(const BuiltinContext &C) : MathBody(C, "f") {}
  void generate() override {
    makeInline();
    BuiltinValue X = argument(0);
    if (isHalf(X)) {
      Type *Wide = builder().getFloatTy();
      if (auto *VT = dyn_cast<FixedVectorType>(X.getType()))
        Wide = FixedVectorType::get(Wide, VT->getNumElements());
      BuiltinVariable Src(*this, X.getType()->isVectorTy() ? "" : "srcXFloat", Wide, true);
      Src = X.castTo(Wide, true);
      return ret(callBuiltin("normalise", {Src.read()}, Wide));
    }
    BuiltinValue D = callIntrinsic(ZYTIntrinsic::dot, {X, X}, X.getType());
    BuiltinValue R = callIntrinsic(ZYTIntrinsic::rsqrt, {D.castTo(X.getType(), true)});
    ret(X * R);
  }
};

// modf_struct and frexp_struct: member 0 from the pointer form's result,
// the last member from what it wrote through the pointer.
class StructReturningBuiltin : public MathBody {
public:
  StructReturningBuiltin(const BuiltinContext &C, const char *Callee)
      : MathBody(C, "f"), Callee(Callee) {}
  // generate() relies on these checks: it casts the return type to a struct without testing and
  // stores the callee's result in member 0 as the argument's type.
  bool accepts() override {
    auto *S = dyn_cast<StructType>(function().getReturnType());
    return MathBody::accepts() && S && S->getNumElements() >= 2 &&
           S->getElementType(0) == argType(0);
  }
  void generate() override {
    makeInline();
    BuiltinValue X = argument(0);
    auto *S = cast<StructType>(function().getReturnType());
    // Members between the first and the last, if there are any, are left unwritten.
    const unsigned Last = S->getNumElements() - 1;
    BuiltinVariable Return(*this, "return", S, true);
    BuiltinVariable Whole(*this, "", S->getElementType(Last), true);
    // Under relaxed precision the callee is looked up under a name with an added prefix.
    const std::string Name = (relaxedPrecision() ? "l:" : "") + Callee;
    // The call has to come before Whole is read, as it fills Whole through the pointer.
    Return.element(0) = callBuiltin(Name, {X, addressOf(Whole)}, S->getElementType(0));
    Return.element(Last) = Whole.read();
    ret(Return);
  }

private:
  std::string Callee;
};

struct ModfStructBuiltin : StructReturningBuiltin {
  explicit ModfStructBuiltin(const BuiltinContext &C) : StructReturningBuiltin(C, "modf") {}
};
struct FrexpStructBuiltin : StructReturningBuiltin {
  explicit FrexpStructBuiltin(const BuiltinContext &C) : StructReturningBuiltin(C, "frexp") {}
};

} // namespace

void writeGL_findLSB(const BuiltinContext &C) { runMathBody<FindLSBBuiltin>(C, false); }
void writeGL_findMSB(const BuiltinContext &C) { runMathBody<FindMSBBuiltin>(C, false); }
void writeGL_mod(const BuiltinContext &C) { runMathBody<ModBuiltin>(C, true); }
void writeGL_quantizeToF16(const BuiltinContext &C) { runMathBody<QuantizeToF16Builtin>(C, true); }
void writeGL_normalize(const BuiltinContext &C) { runMathBody<NormalizeBuiltin>(C, false); }
void writeGL_modf_struct(const BuiltinContext &C) { runMathBody<ModfStructBuiltin>(C, false); }
void writeGL_frexp_struct(const BuiltinContext &C) { runMathBody<FrexpStructBuiltin>(C, false); }

} // namespace pxc
