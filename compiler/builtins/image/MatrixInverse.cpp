//===- MatrixInverse.cpp - determinant and inverse of square matrices -----===//
//
// The determinant is the toolkit's cofactor expansion along the first
// column. The inverse is the adjugate times the reciprocal of the
// determinant; the determinant itself is never computed at relaxed
// precision, since its cancellations would cost every element. Neither body
// is forced inline: they are large. A singular matrix gives infinities or
// NaNs, as IEEE division by zero does.
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"
#include "builtins/image/ImageBuiltins.h"

using namespace llvm;

namespace pxc {
namespace {

class SquareMatrixBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    if (numArgs() != 1)
      return false;
    Shape = matrixShape(argType(0));
    return Shape.Columns >= 2 && Shape.Columns <= 4 && Shape.Rows == Shape.Columns &&
           Shape.ElementType->isFloatingPointTy() && returnsWhatItShould();
  }

  // Copies the argument into "arg", lets the body fill "res", returns it.
  void generate() override {
    BuiltinValue A = arg(0, "");
    BuiltinVariable Arg(*this, "arg", A.getType(), true);
    Arg = A;
    BuiltinVariable Res(*this, "res", function().getReturnType(), true);
    body(Arg, Res);
    ret(Res);
  }

protected:
  virtual bool returnsWhatItShould() = 0;
  virtual void body(BuiltinVariable &Arg, BuiltinVariable &Res) = 0;
  MatrixShape Shape;
};

class DeterminantBuiltin : public SquareMatrixBody {
public:
  using SquareMatrixBody::SquareMatrixBody;

private:
  void body(BuiltinVariable &Arg, BuiltinVariable &Res) override { Res = determinant(Arg); }
  bool returnsWhatItShould() override { return function().getReturnType() == Shape.ElementType; }
};

class InverseBuiltin : public SquareMatrixBody {
public:
  using SquareMatrixBody::SquareMatrixBody;

private:
  void body(BuiltinVariable &Arg, BuiltinVariable &Res) override {
    const unsigned Q = Shape.Rows;
    Type *T = Shape.ElementType;

    const bool WasRelaxed = relaxedPrecision();
    setFastMathWord(fastMathWord());
    setRelaxedPrecision(false);
    BuiltinVariable Det(*this, "det", T, true);
    Det = determinant(Arg);
    if (WasRelaxed)
      setRelaxedPrecision(true);

    BuiltinVariable InvDet(*this, "invDet", T, Det.isSigned());
    BuiltinValue One = T->isDoubleTy() ? getDouble(1.0) : getFloat(1.0f);
    if (One.getType() != T)
      One = One.castTo(T, true);
    InvDet = One / Det.read();

    auto M = [&](unsigned C, unsigned R) { return Arg.element2(C, R).read(); };
    if (Q == 2) {
      Res.element2(0, 0) = M(1, 1) * InvDet.read();
      Res.element2(0, 1) = M(0, 1).negate() * InvDet.read();
      Res.element2(1, 0) = M(1, 0).negate() * InvDet.read();
      Res.element2(1, 1) = M(0, 0) * InvDet.read();
      return;
    }
    for (unsigned I = 0; I < Q; ++I)
      for (unsigned J = 0; J < Q; ++J) {
        // The scale comes first; at an odd position it carries the sign.
        BuiltinValue Scale = (I + J) % 2 ? InvDet.read().negate() : InvDet.read();
        SmallVector<BuiltinValue, 9> Minor;
        for (unsigned K = 0; K < Q; ++K)
          for (unsigned L = 0; L < Q; ++L)
            if (K != J && L != I)
              Minor.push_back(M(K, L));
        BuiltinValue Cofactor =
            Q == 3 ? diffOfProducts(Minor[0], Minor[1], Minor[2], Minor[3]) : determinant3x3(Minor);
        Res.element2(I, J) = Scale * Cofactor;
      }
  }

  bool returnsWhatItShould() override { return function().getReturnType() == argType(0); }
};

} // namespace

void writeGL_determinant(const BuiltinContext &C) { runGeneralBody<DeterminantBuiltin>(C, false); }
void writeGL_inverse(const BuiltinContext &C) { runGeneralBody<InverseBuiltin>(C, false); }

} // namespace pxc
