//===- MatrixMultiply.cpp - fmul of matrices, vectors and scalars ---------===//
//
// Matrix times matrix, matrix times column vector, row vector times matrix
// and matrix times scalar (either order). Every dot product is one multiply
// followed by a chain of fused multiply-adds, unrolled here, so that the
// rounding is the same wherever the product is computed. Operands whose
// shapes do not agree are refused before anything is written.
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"
#include "builtins/image/ImageBuiltins.h"
#include "builtins/image/MatrixShapes.h"
#include "target/Analysis/SamplerImageTypes.h"

#include <functional>

using namespace llvm;

namespace pxc {
namespace {

class MatrixMultiplyBuiltin : public GeneralBody {
public:
  using GeneralBody::GeneralBody;

  bool accepts() override {
    if (numArgs() != 2)
      return false;
    Type *A = argType(0), *B = argType(1), *R = function().getReturnType();
    const MatrixShape SA = matrixShape(A), SB = matrixShape(B);
    if (isMatrixStructType(A) && isMatrixStructType(B)) {
      Form = MatrixTimesMatrix;
      return SA.Columns && SB.Columns && SA.ElementType == SB.ElementType &&
             SB.Rows == SA.Columns && hasMatrixShape(R, SB.Columns, SA.Rows, SA.ElementType);
    }
    if (isMatrixStructType(A) && B->isVectorTy()) {
      Form = MatrixTimesVector;
      return SA.Columns && isVectorOf(B, SA.Columns, SA.ElementType) &&
             isVectorOf(R, SA.Rows, SA.ElementType);
    }
    if (isMatrixStructType(A)) {
      Form = MatrixTimesScalar;
      return SA.Columns && B->isFloatingPointTy() && R == A;
    }
    if (A->isVectorTy()) {
      Form = VectorTimesMatrix;
      return isMatrixStructType(B) && SB.Columns && isVectorOf(A, SB.Rows, SB.ElementType) &&
             isVectorOf(R, SB.Columns, SB.ElementType);
    }
    Form = ScalarTimesMatrix;
    return isMatrixStructType(B) && SB.Columns && A->isFloatingPointTy() && R == B;
  }

  void generate() override {
    makeInline();
    BuiltinVariable Res(*this, "res", function().getReturnType(), true);
    const BuiltinValue &A = args()[0], &B = args()[1];
    switch (Form) {
    case MatrixTimesMatrix:
      emitMatrixTimesMatrix(A, B, Res);
      break;
    case MatrixTimesVector:
      emitMatrixTimesVector(A, B, Res);
      break;
    case MatrixTimesScalar:
      emitMatrixTimesScalar(A, B, Res);
      break;
    case ScalarTimesMatrix:
      emitMatrixTimesScalar(B, A, Res);
      break;
    case VectorTimesMatrix:
      emitVectorTimesMatrix(A, B, Res);
      break;
    }
    ret(Res);
  }

private:
  enum FormKind {
    MatrixTimesMatrix,
    MatrixTimesVector,
    MatrixTimesScalar,
    ScalarTimesMatrix,
    VectorTimesMatrix
  };

  // L(0) * R(0), then fma(L(k), R(k), sum) for k = 1 .. N-1; beyond four
  // terms the sum lives in a variable "v" of the element type.
  BuiltinValue dotChain(unsigned N, Type *Element, const std::function<BuiltinValue(unsigned)> &L,
                        const std::function<BuiltinValue(unsigned)> &R) {
    // Operands are read left first, so the IR does not depend on the host
    // compiler's order of evaluation.
    auto Product = [&](unsigned K) {
      BuiltinValue Left = L(K);
      return Left * R(K);
    };
    auto Fused = [&](unsigned K, const BuiltinValue &Sum) {
      BuiltinValue Left = L(K);
      BuiltinValue Right = R(K);
      return fma(Left, Right, Sum);
    };
    if (N >= 2 && N <= 4) {
      BuiltinValue Sum = Product(0);
      for (unsigned K = 1; K < N; ++K)
        Sum = Fused(K, Sum);
      return Sum;
    }
    BuiltinVariable V(*this, "v", Element, true);
    V = Product(0);
    for (unsigned K = 1; K < N; ++K)
      V = Fused(K, V.read());
    return V.read();
  }

  static BuiltinValue lane(const BuiltinValue &X, unsigned K) {
    return X[BuiltinOperand::fromInt(int32_t(K))].read();
  }

  // Result elements row by row: (0, 0), (1, 0), .. (p-1, 0), (0, 1), ..
  void emitMatrixTimesMatrix(const BuiltinValue &A, const BuiltinValue &B, BuiltinVariable &Res) {
    const MatrixShape SA = matrixShape(A.getType()), SR = matrixShape(Res.getType());
    for (unsigned I = 0; I < SR.Rows; ++I)
      for (unsigned J = 0; J < SR.Columns; ++J)
        Res.element2(J, I) = dotChain(
            SA.Columns, SA.ElementType, [&](unsigned K) { return matrixElementOf(A, K, I).read(); },
            [&](unsigned K) { return matrixElementOf(B, J, K).read(); });
  }

  void emitMatrixTimesVector(const BuiltinValue &M, const BuiltinValue &X, BuiltinVariable &Res) {
    const MatrixShape S = matrixShape(M.getType());
    for (unsigned I = 0; I < S.Rows; ++I)
      Res[BuiltinOperand::fromInt(int32_t(I))] = dotChain(
          S.Columns, S.ElementType, [&](unsigned K) { return matrixElementOf(M, K, I).read(); },
          [&](unsigned K) { return lane(X, K); });
  }

  // The vector's component is the left operand of every product.
  void emitVectorTimesMatrix(const BuiltinValue &X, const BuiltinValue &M, BuiltinVariable &Res) {
    const MatrixShape S = matrixShape(M.getType());
    for (unsigned I = 0; I < S.Columns; ++I)
      Res[BuiltinOperand::fromInt(int32_t(I))] = dotChain(
          S.Rows, S.ElementType, [&](unsigned K) { return lane(X, K); },
          [&](unsigned K) { return matrixElementOf(M, I, K).read(); });
  }

  void emitMatrixTimesScalar(const BuiltinValue &M, const BuiltinValue &S, BuiltinVariable &Res) {
    const MatrixShape Shape = matrixShape(M.getType());
    for (unsigned I = 0; I < Shape.Columns; ++I)
      for (unsigned J = 0; J < Shape.Rows; ++J)
        Res.element2(I, J) = matrixElementOf(M, I, J).read() * S;
  }

  FormKind Form = MatrixTimesMatrix;
};

} // namespace

void writeGL_fmul(const BuiltinContext &C) { runGeneralBody<MatrixMultiplyBuiltin>(C, false); }

} // namespace pxc
