//===- Constructors.cpp - Scalar, vector and matrix constructors ----------===//
//
// A constructor takes the components of its arguments in order, matrices
// column by column, converts each to the result's base type and builds
// the result. The common shapes get compact IR: a splat for one repeated
// value, one shufflevector for two arguments that fill the result exactly,
// one vector conversion for an argument of the result's size, a constant
// vector with the non-constant lanes inserted.
//
// Matrices: one scalar makes a diagonal matrix, a matrix argument keeps its
// upper-left corner over an identity, anything else fills column-major.
// Arguments with fewer components than the result fill zeros; no component
// past an argument's end is read.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/TypeClasses.h"
#include "glsl/codegen/ValueConversions.h"

#include "glsl/frontend/support/GLSLTypes.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"

using namespace llvm;

namespace pxc {

namespace {

bool isDoubleComponent(uint32_t T) { return TypeInfo(T).baseType == ty::Double; }

// The vector type specifier of N components of Base's class (vec3 for a
// float base and 3), or the scalar for N = 1.
uint32_t columnTypeOf(uint32_t MatrixType) {
  uint32_t Rows = TypeInfo(MatrixType).rows;
  return (isDoubleComponent(MatrixType) ? ty::Double : ty::Float) + Rows - 1;
}

// The LLVM element of the base type of T.
Type *elementTypeOf(LLVMContext &Ctx, uint32_t T) {
  switch (TypeInfo(T).baseType) {
  case ty::Double:
    return Type::getDoubleTy(Ctx);
  case ty::Float:
    return Type::getFloatTy(Ctx);
  default:
    return Type::getInt32Ty(Ctx);
  }
}

// Lanes of a shufflevector operand of width W: a vector gives its own
// lanes, a scalar becomes lane 0 of an undef vector of W lanes.
Value *appendShuffleOperand(GLSLIRBuilder &B, uint32_t W, Value *V, SmallVectorImpl<int> &Mask,
                            int &Next) {
  if (V->getType()->isVectorTy()) {
    for (uint32_t I = 0; I < W; ++I)
      Mask.push_back(Next + int(I));
  } else {
    V = B.CreateInsertElement(UndefValue::get(FixedVectorType::get(V->getType(), W)), V,
                              B.getInt32(0));
    Mask.push_back(Next);
  }
  Next += int(W);
  return V;
}

} // namespace

Value *AST_Translator::getConvertedComponent(uint32_t TargetType, uint32_t ArgumentType,
                                             Value *Argument, uint32_t K) {
  if (IsMatrixType(ArgumentType)) {
    uint32_t Rows = TypeInfo(ArgumentType).rows;
    Value *Column = builder.CreateExtractValue(Argument, {0u, K / Rows, 0u});
    Value *C = builder.CreateExtractElement(Column, builder.getInt32(K % Rows));
    // A matrix component converts as a scalar of the matrix's base type:
    // fptoui for uint targets, narrowed to 16 bits in medium precision.
    return convertBaseType(TargetType, true,
                           isDoubleComponent(ArgumentType) ? ty::Double : ty::Float, C);
  }
  if (Argument->getType()->isVectorTy())
    Argument = builder.CreateExtractElement(Argument, builder.getInt32(K));
  return convertBaseType(TargetType, true, ArgumentType, Argument);
}

// A matrix of ResultType from its arguments.
static Value *buildMatrix(AST_Translator &T, uint32_t ResultType, ArrayRef<uint32_t> Types,
                          ArrayRef<Value *> Args) {
  GLSLIRBuilder &B = T.builder;
  const GLSLTypeSpecifierInfo &Info = TypeInfo(ResultType);
  uint32_t Columns = Info.columns, Rows = Info.rows;
  uint32_t ColumnType = columnTypeOf(ResultType);
  Type *Element = elementTypeOf(B.getContext(), ResultType);
  auto *ColumnVector = FixedVectorType::get(Element, Rows);
  Constant *Zero = Constant::getNullValue(Element);
  Constant *One = ConstantFP::get(Element, 1.0);
  StructType *MatrixType = T.typeTranslator.getMatrixType(ResultType, false, false);
  if (!MatrixType) {
    T.hasError = 1;
    return nullptr;
  }
  // A column from its lanes, by insertelement from undef (folded when all
  // lanes are constants).
  auto MakeColumn = [&](ArrayRef<Value *> Lanes) {
    Value *Column = UndefValue::get(ColumnVector);
    for (uint32_t R = 0; R < Rows; ++R)
      Column = B.CreateInsertElement(Column, Lanes[R], B.getInt32(R));
    return Column;
  };
  SmallVector<Value *, 4> Built;
  if (Args.size() == 1 && !IsMatrixType(Types[0]) && componentsOf(Types[0]) == 1) {
    for (uint32_t C = 0; C < Columns; ++C) {
      SmallVector<Value *, 4> Lanes(Rows, Zero);
      if (C < Rows)
        Lanes[C] = T.getConvertedComponent(ColumnType, Types[0], Args[0], 0);
      Built.push_back(MakeColumn(Lanes));
    }
  } else if (IsMatrixType(Types[0])) {
    const GLSLTypeSpecifierInfo &From = TypeInfo(Types[0]);
    uint32_t SourceColumnType = columnTypeOf(Types[0]);
    for (uint32_t C = 0; C < Columns; ++C) {
      if (C >= From.columns) {
        SmallVector<Value *, 4> Lanes(Rows, Zero);
        if (C < Rows)
          Lanes[C] = One;
        Built.push_back(MakeColumn(Lanes));
        continue;
      }
      Value *Source = B.CreateExtractValue(Args[0], {0u, C, 0u});
      if (From.rows >= Rows) {
        Built.push_back(T.buildConstructor(ColumnType, {SourceColumnType}, {Source}));
        continue;
      }
      SmallVector<Value *, 4> Lanes;
      for (uint32_t R = 0; R < Rows; ++R)
        Lanes.push_back(R < From.rows
                            ? T.getConvertedComponent(ColumnType, SourceColumnType, Source, R)
                        : R == C ? One
                                 : Zero);
      Built.push_back(MakeColumn(Lanes));
    }
  } else {
    uint32_t Argument = 0, K = 0;
    for (uint32_t C = 0; C < Columns; ++C) {
      SmallVector<Value *, 4> Lanes;
      for (uint32_t R = 0; R < Rows; ++R) {
        while (Argument < Args.size() && K >= componentsOf(Types[Argument])) {
          ++Argument;
          K = 0;
        }
        Lanes.push_back(
            Argument < Args.size()
                ? T.getConvertedComponent(ColumnType, Types[Argument], Args[Argument], K++)
                : Zero);
      }
      Built.push_back(MakeColumn(Lanes));
    }
  }
  Value *Result = UndefValue::get(MatrixType);
  for (uint32_t C = 0; C < Built.size(); ++C) {
    if (!Built[C] || T.hasError)
      return nullptr;
    Result = B.CreateInsertValue(Result, Built[C], {0u, C, 0u});
  }
  return Result;
}

Value *AST_Translator::buildConstructor(uint32_t ResultType, ArrayRef<uint32_t> Types,
                                        ArrayRef<Value *> Args) {
  if (Args.empty() || Types.size() != Args.size()) {
    failWithInternalError();
    return nullptr;
  }
  for (Value *V : Args)
    if (!V)
      return nullptr;
  if (IsMatrixType(ResultType))
    return buildMatrix(*this, ResultType, Types, Args);
  uint32_t D = componentsOf(ResultType);
  if (D == 0 || D > 4) {
    failWithInternalError();
    return nullptr;
  }
  if (Args.size() == 1 && D >= 2 && componentsOf(Types[0]) == 1 && !IsMatrixType(Types[0])) {
    SmallVector<Value *, 4> Same;
    for (uint32_t K = 0; K < D; ++K)
      Same.push_back(getConvertedComponent(ResultType, Types[0], Args[0], K));
    if (hasError)
      return nullptr;
    if (llvm::all_of(Same, [&](Value *V) { return V == Same[0]; }))
      return createVectorSplat(builder, Same[0], D);
    Value *Result = UndefValue::get(FixedVectorType::get(Same[0]->getType(), D));
    for (uint32_t K = 0; K < D; ++K)
      Result = builder.CreateInsertElement(Result, Same[K], builder.getInt32(K));
    return Result;
  }
  if (Args.size() == 1 && componentsOf(Types[0]) == D && !IsMatrixType(Types[0]))
    return convertBaseType(ResultType, false, Types[0], Args[0]);
  if (Args.size() == 2 && D >= 2 && !IsMatrixType(Types[0]) && !IsMatrixType(Types[1]) &&
      componentsOf(Types[0]) + componentsOf(Types[1]) == D) {
    Value *First = convertBaseType(ResultType, false, Types[0], Args[0]);
    Value *Second = First ? convertBaseType(ResultType, false, Types[1], Args[1]) : nullptr;
    if (!Second)
      return nullptr;
    uint32_t W = 1;
    for (Value *V : {First, Second})
      if (auto *Vector = dyn_cast<FixedVectorType>(V->getType())) {
        W = Vector->getNumElements();
        break;
      }
    SmallVector<int, 4> Mask;
    int Next = 0;
    First = appendShuffleOperand(builder, W, First, Mask, Next);
    Second = appendShuffleOperand(builder, W, Second, Mask, Next);
    return builder.CreateShuffleVector(First, Second, Mask);
  }
  // General collection: components in argument order.
  SmallVector<Value *, 4> Components;
  for (uint32_t A = 0; A < Args.size() && Components.size() < D; ++A)
    for (uint32_t K = 0; K < componentsOf(Types[A]) && Components.size() < D; ++K)
      Components.push_back(getConvertedComponent(ResultType, Types[A], Args[A], K));
  if (hasError)
    return nullptr;
  Type *Element = elementTypeOf(builder.getContext(), ResultType);
  while (Components.size() < D)
    Components.push_back(Constant::getNullValue(Element));
  if (D == 1)
    return Components[0];
  if (llvm::all_of(Components, [&](Value *V) { return V == Components[0]; }))
    return createVectorSplat(builder, Components[0], D);
  SmallVector<Constant *, 4> Constants;
  for (Value *V : Components) {
    auto *C = dyn_cast<Constant>(V);
    Constants.push_back(C ? C : UndefValue::get(Element));
  }
  Value *Result = ConstantVector::get(Constants);
  for (uint32_t K = 0; K < D; ++K)
    if (!isa<Constant>(Components[K]))
      Result = builder.CreateInsertElement(Result, Components[K], builder.getInt32(K));
  return Result;
}

} // namespace pxc
