//===- ReflectionBuiltins.cpp - reflect, refract and faceforward ----------===//
//
// The dot products are the target's (doth for half operands); the rest is
// plain IR, one component after the other. refract works in float for half
// operands and narrows the result on return.
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"
#include "builtins/image/ImageBuiltins.h"
#include "builtins/image/RelationalShapes.h"
#include "builtins/image/SampleCall.h"

using namespace llvm;

namespace pxc {
namespace {

// Emits the bodies of GLSL faceforward, reflect and refract for scalars and vectors. The base
// class checks that the leading operands and the result share one floating-point type, and chooses
// the dot-product intrinsic by element type; each derived class fixes its argument count and emits
// its formula. The dot product is one scalar used for all lanes, so it is computed before reflect
// and refract fill their result variable lane by lane. Operands with a single lane are handled as
// whole values instead.
class GeometryBody : public GeneralBody {
public:
  // Vectors is the number of leading operands that must have the same type: three for faceforward,
  // two for reflect and refract.
  GeometryBody(const BuiltinContext &C, unsigned Vectors) : GeneralBody(C), Vectors(Vectors) {}
  bool accepts() override {
    // The count is tested first because the loop below asks for the type of each of these
    // arguments.
    if (numArgs() < Vectors || !argIsFloat(0))
      return false;
    for (unsigned I = 1; I < Vectors; ++I)
      if (argType(I) != argType(0))
        return false;
    return function().getReturnType() == argType(0);
  }

protected:
  BuiltinValue dot(const BuiltinValue &A, const BuiltinValue &Bv) {
    Type *E = A.getType()->getScalarType();
    return callIntrinsic(E->isHalfTy() ? ZYTIntrinsic::doth : ZYTIntrinsic::dot, {A, Bv}, E);
  }
  // A one-component vector is treated like a scalar.
  static bool isVector(const BuiltinValue &V) { return laneCount(V.getType()) > 1; }
  static BuiltinOperand lane(unsigned J) { return BuiltinOperand(J); }

  unsigned Vectors;
};

// N where dot(Nref, I) < 0, else -N; a NaN dot product gives -N.
class FaceForwardBuiltin : public GeometryBody {
public:
  explicit FaceForwardBuiltin(const BuiltinContext &C) : GeometryBody(C, 3) {}
  bool accepts() override { return numArgs() == 3 && GeometryBody::accepts(); }
  void generate() override {
    makeInline();
    BuiltinValue N = arg(0, "N"), I = arg(1, "I"), NRef = arg(2, "Nref");
    BuiltinValue D = dot(NRef, I);
    BuiltinBool Facing = D < 0u;
    ret(select(Facing, N, N.negate()));
  }
};

class ReflectBuiltin : public GeometryBody {
public:
  explicit ReflectBuiltin(const BuiltinContext &C) : GeometryBody(C, 2) {}
  bool accepts() override { return numArgs() == 2 && GeometryBody::accepts(); }
  void generate() override {
    makeInline();
    BuiltinValue I = arg(0, "I"), N = arg(1, "N");
    // Only double operands get a double constant; float and half both start from the float 2.
    BuiltinValue Two = N.getType()->getScalarType()->isDoubleTy() ? getDouble(2.0) : getFloat(2.0f);
    BuiltinValue D = dot(N, I);
    BuiltinVariable Result(*this, "Result", function().getReturnType(), true);
    if (!isVector(I)) {
      Result = I - N * (Two * D);
    } else {
      // For I = (1, -1) and N = (0, 1), D is -1 and Two * D is -2, which gives (1 - 0, -1 + 2) =
      // (1, 1).
      for (unsigned J = 0, E = laneCount(I.getType()); J < E; ++J) {
        BuiltinValue IJ = I[lane(J)].read();
        BuiltinValue NJ = N[lane(J)].read();
        Result[lane(J)] = IJ - NJ * (Two * D);
      }
    }
    ret(Result);
  }
};

// 0 when k < 0, else eta * I - (eta * dot(N, I) + sqrt(k)) * N, with
// k = 1 - eta^2 * (1 - dot(N, I)^2).
class RefractBuiltin : public GeometryBody {
public:
  explicit RefractBuiltin(const BuiltinContext &C) : GeometryBody(C, 2) {}
  bool accepts() override {
    return numArgs() == 3 && GeometryBody::accepts() && argIsFloat(2) && !argType(2)->isVectorTy();
  }
  void generate() override {
    makeInline();
    // After promotion dot() sees float elements and so picks the plain intrinsic, not doth.
    BuiltinValue I = promoteHalf(arg(0, "I")), N = promoteHalf(arg(1, "N"));
    BuiltinValue Eta = promoteHalf(arg(2, "eta"));
    const bool Double = I.getType()->getScalarType()->isDoubleTy();
    BuiltinValue One = Double ? getDouble(1.0) : getFloat(1.0f);
    BuiltinValue Zero = Double ? getDouble(0.0) : getFloat(0.0f);
    BuiltinValue D = dot(N, I);
    BuiltinValue EtaSquared = Eta * Eta;
    // K decides whether a refracted ray exists. With Eta = 1.5 and D = -0.6 it is 1 - 2.25 * 0.64
    // = -0.44, so the result is zero.
    BuiltinValue K = One - EtaSquared * (One - D * D);
    BuiltinVariable Result(*this, "Result", I.getType(), true);
    const unsigned Lanes = laneCount(I.getType());
    // K is known only at run time, so both branches are emitted and each must write every lane of
    // Result. The C++ tests of isVector() are settled while the body is being written.
    beginIf(K < Zero);
    if (!isVector(I)) {
      Result = Zero;
    } else {
      for (unsigned J = 0; J < Lanes; ++J)
        Result[lane(J)] = Zero;
    }
    beginElse();
    BuiltinValue EtaD = Eta * D;
    // The square root belongs in this branch, where negative K has been ruled out. Head-on, with I
    // = (0, -1), N = (0, 1) and Eta = 1.5, K is 1 and S is -1.5 + 1 = -0.5, which gives (0, -1.5 +
    // 0.5) = (0, -1).
    BuiltinValue S = EtaD + callIntrinsic(Intrinsic::sqrt, {K});
    if (!isVector(I)) {
      BuiltinValue Scaled = Eta * I;
      Result = Scaled - S * N;
    } else {
      for (unsigned J = 0; J < Lanes; ++J) {
        BuiltinValue Scaled = Eta * I[lane(J)].read();
        Result[lane(J)] = Scaled - S * N[lane(J)].read();
      }
    }
    endIf();
    ret(Result);
  }
};

} // namespace

void writeGL_faceforward(const BuiltinContext &C) { runTextureBody<FaceForwardBuiltin>(C); }
void writeGL_reflect(const BuiltinContext &C) { runTextureBody<ReflectBuiltin>(C); }
void writeGL_refract(const BuiltinContext &C) { runTextureBody<RefractBuiltin>(C); }

} // namespace pxc
