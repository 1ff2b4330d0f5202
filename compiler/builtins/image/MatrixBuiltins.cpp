//===- MatrixBuiltins.cpp - Element-wise matrix built-ins -----------------===//
//
// matrixCompMult, outerProduct, transpose and fdiv: each copies its
// arguments into variables and writes every element of "res" in
// column-major order, in straight-line code. (fadd, fsub, compare,
// compareneq and the layout copies are the general matrix bodies.)
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"
#include "builtins/image/ImageBuiltins.h"
#include "builtins/image/MatrixShapes.h"
#include "target/Analysis/SamplerImageTypes.h"

using namespace llvm;

namespace pxc {
namespace {

// A body over the shape of the function's result.
class MatrixResultBody : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    Shape = matrixShape(function().getReturnType());
    return Shape.Columns && numArgs() == 2 && shapeFits();
  }
  void generate() override {
    makeInline();
    BuiltinValue A0 = arg(0, ""), A1 = arg(1, "");
    BuiltinVariable Arg0(*this, "arg0", A0.getType(), true),
        Arg1(*this, "arg1", A1.getType(), true);
    Arg0 = A0;
    Arg1 = A1;
    BuiltinVariable Res(*this, "res", function().getReturnType(), true);
    for (unsigned I = 0; I < Shape.Columns; ++I)
      for (unsigned J = 0; J < Shape.Rows; ++J)
        Res.element2(I, J) = element(Arg0, Arg1, I, J);
    ret(Res);
  }

protected:
  virtual bool shapeFits() = 0;
  // Element (I, J) of the result.
  virtual BuiltinValue element(BuiltinVariable &Arg0, BuiltinVariable &Arg1, unsigned I,
                               unsigned J) = 0;
  bool isResultShaped(Type *T) {
    return hasMatrixShape(T, Shape.Columns, Shape.Rows, Shape.ElementType);
  }

  MatrixShape Shape;
};

class MatrixCompMultBuiltin : public MatrixResultBody {
public:
  using MatrixResultBody::MatrixResultBody;

private:
  bool shapeFits() override { return isResultShaped(argType(0)) && isResultShaped(argType(1)); }
  BuiltinValue element(BuiltinVariable &Arg0, BuiltinVariable &Arg1, unsigned I,
                       unsigned J) override {
    BuiltinValue Left = Arg0.element2(I, J).read();
    return Left * Arg1.element2(I, J).read();
  }
};

// The column u (q components) times the row v (p components).
class OuterProductBuiltin : public MatrixResultBody {
public:
  using MatrixResultBody::MatrixResultBody;

private:
  bool shapeFits() override {
    return isVectorOf(argType(0), Shape.Rows, Shape.ElementType) &&
           isVectorOf(argType(1), Shape.Columns, Shape.ElementType);
  }
  BuiltinValue element(BuiltinVariable &Arg0, BuiltinVariable &Arg1, unsigned I,
                       unsigned J) override {
    BuiltinValue Left = Arg0[BuiltinOperand::fromInt(int32_t(J))].read();
    return Left * Arg1[BuiltinOperand::fromInt(int32_t(I))].read();
  }
};

// Every element of the first matrix divided by the same element of the
// second, or by the scalar.
class MatrixDivideBuiltin : public MatrixResultBody {
public:
  using MatrixResultBody::MatrixResultBody;

private:
  bool shapeFits() override {
    ByMatrix = isMatrixStructType(argType(1));
    return isResultShaped(argType(0)) &&
           (ByMatrix ? isResultShaped(argType(1)) : argType(1) == Shape.ElementType);
  }
  BuiltinValue element(BuiltinVariable &Arg0, BuiltinVariable &Arg1, unsigned I,
                       unsigned J) override {
    BuiltinValue Dividend = Arg0.element2(I, J).read();
    return Dividend / (ByMatrix ? Arg1.element2(I, J).read() : Arg1.read());
  }
  bool ByMatrix = false;
};

class TransposeBuiltin : public GeneralBody {
public:
  using GeneralBody::GeneralBody;
  bool accepts() override {
    Shape = matrixShape(function().getReturnType());
    return Shape.Columns && numArgs() == 1 &&
           hasMatrixShape(argType(0), Shape.Rows, Shape.Columns, Shape.ElementType);
  }
  void generate() override {
    makeInline();
    BuiltinValue A = arg(0, "");
    BuiltinVariable Arg(*this, "arg", A.getType(), true);
    Arg = A;
    BuiltinVariable Res(*this, "res", function().getReturnType(), true);
    for (unsigned I = 0; I < Shape.Columns; ++I)
      for (unsigned J = 0; J < Shape.Rows; ++J)
        Res.element2(I, J) = Arg.element2(J, I).read();
    ret(Res);
  }

private:
  MatrixShape Shape;
};

} // namespace

void writeGL_matrixCompMult(const BuiltinContext &C) {
  runGeneralBody<MatrixCompMultBuiltin>(C, false);
}
void writeGL_outerProduct(const BuiltinContext &C) {
  runGeneralBody<OuterProductBuiltin>(C, false);
}
void writeGL_fdiv(const BuiltinContext &C) { runGeneralBody<MatrixDivideBuiltin>(C, false); }
void writeGL_transpose(const BuiltinContext &C) { runGeneralBody<TransposeBuiltin>(C, false); }

} // namespace pxc
