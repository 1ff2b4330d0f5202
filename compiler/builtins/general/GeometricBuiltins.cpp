//===- GeometricBuiltins.cpp - cross, dot, distance, length, normalize ----===//
//
// The OpenCL geometric functions (their fast_ and native_ forms run the same
// bodies), vec_step, and the GLSL and Vulkan cross, dot, distance and
// length.
//
// OpenCL length works in the element type. Large vectors are scaled down
// and tiny ones up by powers of two before the squares are summed, so that
// neither the squares overflow nor the small ones vanish; the square root is
// the mean of the core's two estimates a * rsqrt(a) and 1 / rsqrt(a), taken
// only for a finite, nonzero sum (a zero sum gives 0, an infinite one
// infinity).
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"

#include "llvm/IR/Constants.h"

#include <cmath>

using namespace llvm;

namespace pxc {
namespace {

// Generates IR for products, distances, lengths and normalized vectors, with one body class per
// variant. The write functions at the end each hand a class to runGeneralBody; accepts tests the
// signature, then generate requests inlining where the class wants it and runs body. Bodies reuse
// one another by builtin name: distance subtracts and calls a length, and normalize divides by the
// result of length. vec_step stands apart and needs only its argument's type. The element count
// used here is 1 for anything that is not a fixed vector.
unsigned geometricElementCount(Type *T) {
  if (auto *VT = dyn_cast<FixedVectorType>(T))
    return VT->getNumElements();
  return 1;
}

class GeometricBody : public GeneralBody {
public:
  GeometricBody(const BuiltinContext &C, unsigned Arity, bool Inline)
      : GeneralBody(C), Arity(Arity), Inline(Inline) {}
  bool accepts() override {
    if (numArgs() != Arity || function().getReturnType()->isVoidTy())
      return false;
    // Requires the first argument's exact type throughout, so a body can take element type and
    // count from x() alone. Integers pass here; bodies that need floats add their own test.
    for (unsigned I = 0; I < Arity; ++I)
      if (argType(I) != argType(0) || (!argIsFloat(I) && !argIsInteger(I)))
        return false;
    return true;
  }
  void generate() override {
    if (Inline)
      makeInline();
    body();
  }
  virtual void body() = 0;
  const BuiltinValue &x() { return args()[0]; }
  // Usable only in bodies whose accepts has checked for two arguments.
  const BuiltinValue &y() { return args()[1]; }
  Type *elementType() { return x().getType()->getScalarType(); }

private:
  unsigned Arity;
  bool Inline;
};

class IntrinsicCrossBody : public GeometricBody {
public:
  explicit IntrinsicCrossBody(const BuiltinContext &C) : GeometricBody(C, 2, false) {}
  void body() override { ret(callIntrinsic(ZYTIntrinsic::cross, {x(), y()})); }
};

class ExpandedCrossBody : public GeometricBody {
public:
  explicit ExpandedCrossBody(const BuiltinContext &C) : GeometricBody(C, 2, true) {}
  bool accepts() override {
    // Elements 0 to 2 are read by constant index, so shorter vectors are refused. A fourth element
    // may be present but does not enter the product.
    return GeometricBody::accepts() && argIsFloat(0) && geometricElementCount(argType(0)) >= 3;
  }
  void body() override {
    // Half elements get a float result variable, as only double is kept apart.
    Type *E = elementType()->isDoubleTy() ? builder().getDoubleTy() : builder().getFloatTy();
    BuiltinVariable R(*this, "", FixedVectorType::get(E, 3), true);
    auto At = [](const BuiltinValue &V, unsigned I) { return V[BuiltinOperand(I)].read(); };
    const BuiltinValue &X = x(), &Y = y();
    // Each element combines the other two in cyclic order. For (1,0,0) and (0,1,0) the first two
    // come out 0 and the last is 1 * 1 - 0 * 0 = 1.
    R[0u] = At(X, 1) * At(Y, 2) - At(X, 2) * At(Y, 1);
    R[1u] = At(X, 2) * At(Y, 0) - At(X, 0) * At(Y, 2);
    R[2u] = At(X, 0) * At(Y, 1) - At(X, 1) * At(Y, 0);
    ret(R);
  }
};

class GeometricDotBody : public GeometricBody {
public:
  explicit GeometricDotBody(const BuiltinContext &C) : GeometricBody(C, 2, true) {}
  bool accepts() override {
    // Replaces the base test, which lets integers of other widths through: body has an integer
    // path for 8-bit elements alone.
    if (numArgs() != 2 || argType(0) == nullptr || function().getReturnType()->isVoidTy())
      return false;
    // Signedness may differ between the two 8-bit sides; the types agree.
    return argType(1) == argType(0) && (argIsFloat(0) || argType(0)->getScalarSizeInBits() == 8);
  }
  void body() override {
    Type *R = function().getReturnType();
    const unsigned W = elementType()->getScalarSizeInBits();
    if (W == 8) {
      // Each side's own signedness selects the callee, x first: signed x with unsigned y calls
      // SUDot. Swapping the operands would therefore need the other name.
      const bool XS = x().isSigned(), YS = y().isSigned();
      const char *Name = XS ? (YS ? "VEM::SDot" : "VEM::SUDot") : (YS ? "VEM::USDot" : "VEM::UDot");
      return ret(callBuiltin(Name, {x(), y()}, R));
    }
    // Only floats get this far; those that are neither 32 nor 64 bits wide, such as half, use
    // doth.
    ZYTIntrinsic ID = W == 32 || W == 64 ? ZYTIntrinsic::dot : ZYTIntrinsic::doth;
    ret(callIntrinsic(ID, {x(), y()}, R));
  }
};

class DistanceBody : public GeometricBody {
public:
  // Graphics serves twice: passed to the base it requests inlining, and in body it selects which
  // length is called.
  DistanceBody(const BuiltinContext &C, bool Graphics)
      : GeometricBody(C, 2, Graphics), Graphics(Graphics) {}
  bool accepts() override { return GeometricBody::accepts() && argIsFloat(0); }
  void body() override {
    // The distance is the length of the difference: (4,6) and (1,2) give (3,4), hence 5.
    BuiltinValue D = x() - y();
    StringRef Name = !Graphics            ? "length"
                     : relaxedPrecision() ? "l:length_native"
                                          : "length_native";
    ret(callBuiltin(Name, {D}, elementType()));
  }

private:
  bool Graphics;
};

class GraphicsLengthBody : public GeometricBody {
public:
  explicit GraphicsLengthBody(const BuiltinContext &C) : GeometricBody(C, 1, true) {}
  bool accepts() override { return GeometricBody::accepts() && argIsFloat(0); }
  void body() override {
    Type *T = x().getType();
    if (elementType()->isHalfTy()) {
      Type *F = builder().getFloatTy();
      Type *FT = T->isVectorTy() ? FixedVectorType::get(F, geometricElementCount(T)) : F;
      // Squares soon leave the half range (300 * 300 is 90000, the largest half 65504), so the
      // value is measured through a float variable. The callee receives floats and so has no need
      // of this branch.
      BuiltinVariable V(*this, "floatXSrc", FT, true);
      V = x();
      return ret(callBuiltin("length_native", {V}, F));
    }
    // A single element is its own length up to sign, so neither square nor root is taken.
    if (!T->isVectorTy() || geometricElementCount(T) == 1)
      return ret(abs(x()));
    const unsigned W = elementType()->getScalarSizeInBits();
    ZYTIntrinsic ID = W == 32 || W == 64 ? ZYTIntrinsic::dot : ZYTIntrinsic::doth;
    BuiltinValue D = callIntrinsic(ID, {x(), x()}, elementType());
    ret(callIntrinsic(Intrinsic::sqrt, {D}));
  }
};

// The scaling of OpenCL length, by element format.
struct LengthScales {
  // Big and Small are thresholds for the largest magnitude; Down and Up are the factors applied
  // beyond them. Being powers of two, they have exact reciprocals for undoing the scaling.
  double Big, Down, Small, Up;
};

LengthScales scalesFor(Type *E) {
  if (E->isDoubleTy())
    return {std::ldexp(1.0, 511), std::ldexp(1.0, -514), std::ldexp(1.0, -500),
            std::ldexp(1.0, 600)};
  // Single precision: values below 2^128 times 2^-66 stay below 2^62, so four squares sum to less
  // than 2^126. The smallest subnormal, 2^-149, times 2^86 is 2^-63, whose square 2^-126 is still
  // a normal number. Changing one constant means checking these bounds again.
  return {std::ldexp(1.0, 63), std::ldexp(1.0, -66), std::ldexp(1.0, -60), std::ldexp(1.0, 86)};
}

class OpenCLLengthBody : public GeometricBody {
public:
  explicit OpenCLLengthBody(const BuiltinContext &C) : GeometricBody(C, 1, false) {}
  bool accepts() override { return GeometricBody::accepts() && argIsFloat(0); }
  void body() override {
    if (!x().getType()->isVectorTy())
      return ret(abs(x()));
    // Half vectors are measured in single precision.
    BuiltinValue X = promoteHalf(x());
    Type *E = X.getType()->getScalarType();
    // At most four elements are measured. Sum reads elements 0 and 1 unconditionally, so it relies
    // on a vector of at least two.
    const unsigned N = std::min(geometricElementCount(X.getType()), 4u);
    auto Sum = [&](const BuiltinValue &T) {
      BuiltinValue S = T[0u].read() + T[1u].read();
      for (unsigned I = 2; I < N; ++I)
        S = S + T[BuiltinOperand(I)].read();
      return S;
    };
    BuiltinVariable A(*this, "", E, true);
    // With all bits of the word set, scaling and averaging are skipped and the result is 1 /
    // rsqrt(sum): (3,4) gives 25, 0.2, then 5.
    if (fastMathWord() == ~0u) {
      A = Sum(X * X);
      A = callIntrinsic(ZYTIntrinsic::rsqrt, {A});
      A = callIntrinsic(ZYTIntrinsic::recip, {A});
      return ret(A);
    }
    BuiltinValue M = abs(X[0u].read());
    for (unsigned I = 1; I < N; ++I)
      M = max(M, abs(X[BuiltinOperand(I)].read()));
    const LengthScales S = scalesFor(E);
    auto Lit = [&](double D) { return BuiltinValue(this, true, ConstantFP::get(E, D)); };
    // Big exceeds Small, so at most one flag holds. For (3 * 2^64, 4 * 2^64) the maximum 2^66 is
    // Large; scaling by 2^-66 gives (0.75, 1), sum 1.5625, root 1.25, and unscaling by 2^66 gives
    // 5 * 2^64.
    BuiltinBool Large = M >= Lit(S.Big), Tiny = M < Lit(S.Small);
    BuiltinValue Scale = select(Large, Lit(S.Down), select(Tiny, Lit(S.Up), Lit(1.0)));
    BuiltinValue Unscale =
        select(Large, Lit(1.0 / S.Down), select(Tiny, Lit(1.0 / S.Up), Lit(1.0)));
    BuiltinValue T = X * Scale;
    A = Sum(T * T);
    BuiltinValue R = callIntrinsic(ZYTIntrinsic::rsqrt, {A.read()});
    // rsqrt(0) is infinite and rsqrt(inf) 0: both sums are their own roots.
    beginIf((A.read() != 0u) && (R != 0u));
    {
      BuiltinValue Est = callIntrinsic(ZYTIntrinsic::recip, {R});
      // A still holds the sum here and becomes the root: for 25, 25 * 0.2 + 5 = 10, halved to 5.
      // Outside the guard, 0 * infinity would make it NaN.
      A = A.read() * R + Est;
      A = A.read() * Lit(0.5);
    }
    endIf();
    // Stays outside the branch so that the zero and infinite sums, left unchanged in A, are
    // returned too.
    ret(A.read() * Unscale);
  }
};

class NormalizeBody : public GeometricBody {
public:
  explicit NormalizeBody(const BuiltinContext &C) : GeometricBody(C, 1, false) {}
  bool accepts() override { return GeometricBody::accepts() && argIsFloat(0); }
  void body() override {
    // A scalar normalizes to its sign: -1 below zero, 0 at zero, otherwise 1.
    if (!x().getType()->isVectorTy())
      return ret(
          select(x() < 0u, getFloat(-1.0f), select(x() == 0u, getFloat(0.0f), getFloat(1.0f))));
    BuiltinValue Len = callBuiltin("length", {x()}, elementType());
    BuiltinValue Scaled = x() * callIntrinsic(ZYTIntrinsic::recip, {Len});
    // A zero vector is returned as it is, since its reciprocal length would turn the product into
    // NaN. (3,4) has length 5 and becomes (0.6, 0.8).
    ret(select(Len != 0u, Scaled, x()));
  }
};

class VecStepBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  // The argument's type is left open because its value is never read.
  bool accepts() override { return numArgs() == 1 && function().getReturnType()->isIntegerTy(); }
  // A scalar counts as one element, as in OpenCL.
  void generate() override { ret(BuiltinOperand(geometricElementCount(argType(0)))); }
};

} // namespace

void writeCL_cross(const BuiltinContext &C) { runGeneralBody<IntrinsicCrossBody>(C, false); }
void writeGL_cross(const BuiltinContext &C) { runGeneralBody<ExpandedCrossBody>(C, false); }
void writeCL_dot(const BuiltinContext &C) { runGeneralBody<GeometricDotBody>(C, false); }
void writeCL_native_distance(const BuiltinContext &C) {
  runGeneralBody<DistanceBody>(C, false, false);
}
void writeGL_distance(const BuiltinContext &C) { runGeneralBody<DistanceBody>(C, false, true); }
void writeCL_native_length(const BuiltinContext &C) { runGeneralBody<OpenCLLengthBody>(C, false); }
void writeGL_length(const BuiltinContext &C) { runGeneralBody<GraphicsLengthBody>(C, false); }
void writeCL_native_normalize(const BuiltinContext &C) { runGeneralBody<NormalizeBody>(C, false); }
void writeCL_vec_step(const BuiltinContext &C) { runGeneralBody<VecStepBody>(C, false); }

} // namespace pxc
