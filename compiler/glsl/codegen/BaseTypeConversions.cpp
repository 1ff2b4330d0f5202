//===- BaseTypeConversions.cpp - Between double, float, int, uint, bool ---===//
//
// Constructors convert every argument or component with convertBaseType.
// Booleans made from numbers are 0 or -1 (all bits set); a boolean widened
// to int or uint is 1. Only an ordered comparison with 0.0 makes false, so
// bool(NaN) is true. Integer results of a medium-precision expression are
// narrowed to 16 bits, as the hardware computes them.
//
// The floating casts go through the builder, which uses the constrained
// intrinsics when it is in constrained mode.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/BaseTypeConversions.h"

#include "glsl/codegen/ASTTranslator.h"

#include "glsl/frontend/support/GLSLTypes.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"

using namespace llvm;

namespace pxc {

Value *narrowTo16Bits(GLSLIRBuilder &B, Value *V, bool Signed) {
  Type *Narrow = B.getInt16Ty();
  if (auto *Vector = dyn_cast<FixedVectorType>(V->getType()))
    Narrow = FixedVectorType::get(Narrow, Vector->getNumElements());
  Value *Short = B.CreateTrunc(V, Narrow);
  return Signed ? B.CreateSExt(Short, V->getType()) : B.CreateZExt(Short, V->getType());
}

namespace {

enum BaseClass { BC_Double, BC_Float, BC_Int, BC_Uint, BC_Bool, BC_Other };

BaseClass baseClassOf(uint32_t TypeSpecifier) {
  switch (TypeInfo(TypeSpecifier).baseType) {
  case ty::Double:
    return BC_Double;
  case ty::Float:
    return BC_Float;
  case ty::Int:
    return BC_Int;
  case ty::Uint:
    return BC_Uint;
  case ty::Bool:
    return BC_Bool;
  default:
    return BC_Other;
  }
}

// C in every lane of T.
Constant *splatTo(Type *T, Constant *C) {
  if (auto *V = dyn_cast<FixedVectorType>(T))
    return ConstantVector::getSplat(V->getElementCount(), C);
  return C;
}

} // namespace

Value *AST_Translator::convertBaseType(uint32_t TargetType, bool Scalar, uint32_t SourceType,
                                       Value *V) {
  BaseClass To = baseClassOf(TargetType), From = baseClassOf(SourceType);
  if (!V || To == BC_Other || From == BC_Other) {
    if (!hasError)
      failWithInternalError();
    return nullptr;
  }
  Type *Element = To == BC_Double  ? builder.getDoubleTy()
                  : To == BC_Float ? builder.getFloatTy()
                                   : builder.getInt32Ty();
  Type *Result = Element;
  if (!Scalar)
    if (auto *Vector = dyn_cast<FixedVectorType>(V->getType()))
      Result = FixedVectorType::get(Element, Vector->getNumElements());
  Type *Source = V->getType();
  auto NonZero = [&]() { return builder.CreateICmpNE(V, Constant::getNullValue(Source)); };
  Value *Out = nullptr;
  switch (To) {
  case BC_Double:
  case BC_Float:
    if (From == BC_Double || From == BC_Float)
      Out = Source == Result ? V
            : Source->getScalarSizeInBits() < Result->getScalarSizeInBits()
                ? builder.CreateFPExt(V, Result)
                : builder.CreateFPTrunc(V, Result);
    else if (From == BC_Int)
      Out = builder.CreateSIToFP(V, Result);
    else if (From == BC_Uint)
      Out = builder.CreateUIToFP(V, Result);
    else
      Out = builder.CreateSelect(NonZero(), splatTo(Result, ConstantFP::get(Element, 1.0)),
                                 Constant::getNullValue(Result));
    return Out;
  case BC_Int:
  case BC_Uint:
    if (From == BC_Bool)
      return builder.CreateSelect(NonZero(), splatTo(Result, builder.getInt32(1)),
                                  Constant::getNullValue(Result));
    if (From == BC_Double || From == BC_Float)
      Out = To == BC_Int ? builder.CreateFPToSI(V, Result) : builder.CreateFPToUI(V, Result);
    else
      Out = V;
    if (!mediumPrecision)
      return Out;
    return narrowTo16Bits(builder, Out, To == BC_Int);
  case BC_Bool:
    if (From == BC_Bool)
      return V;
    if (From == BC_Double || From == BC_Float)
      return builder.CreateSelect(builder.CreateFCmpOEQ(V, Constant::getNullValue(Source)),
                                  Constant::getNullValue(Result),
                                  Constant::getAllOnesValue(Result));
    return builder.CreateSelect(NonZero(), Constant::getAllOnesValue(Result),
                                Constant::getNullValue(Result));
  default:
    return nullptr;
  }
}

} // namespace pxc
