//===- MatrixBodies.cpp - Element-wise, comparison and layout matrix bodies ===//
//
// Matrices are arrays of column vectors, each column possibly wrapped in a
// one-member structure. The loops run here: the IR has one operation per
// element.
//
//===----------------------------------------------------------------------===//

#include "builtins/general/GeneralBuiltins.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Constants.h"

using namespace llvm;

namespace pxc {
namespace {

// The array of columns of the matrix type T: T itself, or T's first member.
ArrayType *columnArray(Type *T) {
  if (auto *ST = dyn_cast<StructType>(T))
    T = ST->getNumElements() ? ST->getElementType(0) : nullptr;
  return dyn_cast_or_null<ArrayType>(T);
}

// Whether the columns of the matrix type T are wrapped in structures.
bool wrappedColumns(Type *T) {
  ArrayType *AT = columnArray(T);
  return AT && AT->getElementType()->isStructTy();
}

// Column K of a matrix held in variable V.
BuiltinElementRef matrixColumn(BuiltinVariable &V, unsigned Column) {
  BuiltinElementRef C =
      V.getType()->isStructTy() ? V[0u][BuiltinOperand(Column)] : V[BuiltinOperand(Column)];
  return wrappedColumns(V.getType()) ? C[0u] : C;
}

// Element (Column, Row) of a matrix held in variable V.
BuiltinElementRef matrixAt(BuiltinVariable &V, unsigned Column, unsigned Row) {
  return matrixColumn(V, Column)[BuiltinOperand(Row)];
}

bool isMatrixValue(Type *T) { return matrixShape(T).Columns != 0; }

} // namespace

void emitMatrixAddSub(BuiltinGenerator &G, uint8_t Subtract) {
  G.function().addFnAttr(Attribute::AlwaysInline);
  BuiltinValue PA = G.arg(0, ""), QA = G.arg(1, "");
  BuiltinVariable P(G, "arg0", PA.getType(), true), Q(G, "arg1", QA.getType(), true);
  P = PA;
  Q = QA;
  const MatrixShape Shape = matrixShape(P.getType());
  auto SameShape = [&](Type *T) {
    const MatrixShape S = matrixShape(T);
    return S.Columns == Shape.Columns && S.Rows == Shape.Rows && S.ElementType == Shape.ElementType;
  };
  const bool Operands = SameShape(Q.getType()) || Q.getType() == Shape.ElementType;
  if (!Shape.Columns || !Operands || !SameShape(G.function().getReturnType()))
    return G.reportInternalError("'" + G.function().getName() + "' is no matrix operation");
  BuiltinVariable Res(G, "res", G.function().getReturnType(), true);
  const bool MatrixRight = isMatrixValue(Q.getType());
  for (unsigned K = 0; K < Shape.Columns; ++K)
    for (unsigned R = 0; R < Shape.Rows; ++R) {
      BuiltinValue A = matrixAt(P, K, R).read();
      BuiltinValue Bv = MatrixRight ? matrixAt(Q, K, R).read() : Q.read();
      matrixAt(Res, K, R) = Subtract ? A - Bv : A + Bv;
    }
  G.ret(Res);
}

void emitMatrixCompare(BuiltinGenerator &G, uint8_t AllEqual) {
  G.function().addFnAttr(Attribute::AlwaysInline);
  BuiltinValue A0 = G.arg(0, "arg0"), A1 = G.arg(1, "arg1");
  BuiltinVariable M0(G, "mat0", A0.getType(), true), M1(G, "mat1", A1.getType(), true);
  M0 = A0;
  M1 = A1;
  const MatrixShape Shape = matrixShape(M0.getType());
  if (!Shape.Columns || matrixShape(M1.getType()).Columns != Shape.Columns ||
      matrixShape(M1.getType()).Rows != Shape.Rows || !G.function().getReturnType()->isIntegerTy())
    return G.reportInternalError("'" + G.function().getName() + "' is no matrix comparison");
  BuiltinVariable Res(G, "res", G.function().getReturnType(), true);
  Res = BuiltinOperand::fromUInt8(AllEqual);
  for (unsigned K = 0; K < Shape.Columns; ++K)
    for (unsigned R = 0; R < Shape.Rows; ++R) {
      BuiltinValue X = matrixAt(M0, K, R).read(), Y = matrixAt(M1, K, R).read();
      if (AllEqual)
        Res &= X == Y;
      else
        Res |= X != Y;
    }
  G.ret(Res);
}

void emitMatrixRelayout(BuiltinGenerator &G) {
  G.function().addFnAttr(Attribute::AlwaysInline);
  BuiltinValue Arg = G.arg(0, "matArg");
  Type *RetT = G.function().getReturnType();
  // The source arrives by pointer, or by value from GLSL IR generation (a
  // block matrix converted on its way to a local value).
  const bool ByPointer = Arg.getType()->isPointerTy();
  Type *SrcT = ByPointer ? getPointerElementType(Arg.getType()) : Arg.getType();
  const MatrixShape Src = SrcT ? matrixShape(SrcT) : MatrixShape();
  const MatrixShape Dst = matrixShape(RetT);
  if (!Src.Columns || Dst.Columns < Src.Columns || Dst.Rows < Src.Rows)
    return G.reportInternalError("'" + G.function().getName() + "' is no matrix layout copy");
  BuiltinVariable Res(G, "res", RetT, true);
  const bool SrcWrapped = wrappedColumns(SrcT);
  // The result's column type: the array's element, or the member of its
  // wrapper.
  Type *ResColumn = columnArray(RetT)->getElementType();
  Type *ResVector = ResColumn->isStructTy() ? ResColumn->getStructElementType(0) : ResColumn;
  auto &IRB = G.builder();
  for (unsigned K = 0; K < Src.Columns; ++K) {
    BuiltinVariable ResCol(G, "resCol", ResVector, true);
    for (unsigned R = 0; R < Src.Rows; ++R) {
      SmallVector<unsigned, 3> Path;
      if (SrcT->isStructTy())
        Path.push_back(0);
      Path.push_back(K);
      if (SrcWrapped)
        Path.push_back(0);
      Value *Col;
      if (ByPointer) {
        SmallVector<Value *, 4> Idx{IRB.getInt32(0)};
        for (unsigned I : Path)
          Idx.push_back(IRB.getInt32(I));
        Value *ColPtr = IRB.CreateInBoundsGEP(SrcT, Arg.getValue(), Idx);
        Col = IRB.CreateLoad(GetElementPtrInst::getIndexedType(SrcT, Idx), ColPtr);
      } else {
        Col = IRB.CreateExtractValue(Arg.getValue(), Path);
      }
      Type *ColT = Col->getType();
      Value *E = ColT->isVectorTy() ? IRB.CreateExtractElement(Col, IRB.getInt32(R))
                                    : IRB.CreateExtractValue(Col, R);
      ResCol[BuiltinOperand(R)] = BuiltinValue(&G, true, E);
    }
    matrixColumn(Res, K) = ResCol.read();
  }
  G.ret(Res);
}

} // namespace pxc

namespace pxc {
namespace {

// The matrix handlers run the bodies directly on whole matrix values and
// leave the function as the body wrote it.
class MatrixHandlerGenerator : public BuiltinGenerator {
public:
  using BuiltinGenerator::BuiltinGenerator;
  void generate() override {}
};

template <class BodyFn> void runMatrixBody(const BuiltinContext &C, BodyFn Body) {
  bool Failed;
  {
    MatrixHandlerGenerator G(C);
    if (!G.failed())
      Body(G);
    Failed = G.failed();
  }
  // A function the body could not write stays declared.
  if (Failed)
    C.function.deleteBody();
}

} // namespace

void writeGL_fadd(const BuiltinContext &C) {
  runMatrixBody(C, [](BuiltinGenerator &G) { emitMatrixAddSub(G, 0); });
}
void writeGL_fsub(const BuiltinContext &C) {
  runMatrixBody(C, [](BuiltinGenerator &G) { emitMatrixAddSub(G, 1); });
}
void writeGL_compare(const BuiltinContext &C) {
  runMatrixBody(C, [](BuiltinGenerator &G) { emitMatrixCompare(G, 1); });
}
void writeGL_compareneq(const BuiltinContext &C) {
  runMatrixBody(C, [](BuiltinGenerator &G) { emitMatrixCompare(G, 0); });
}
void writeGL_layoutStd430(const BuiltinContext &C) {
  runMatrixBody(C, [](BuiltinGenerator &G) { emitMatrixRelayout(G); });
}

} // namespace pxc
