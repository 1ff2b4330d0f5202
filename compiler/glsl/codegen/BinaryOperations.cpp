//===- BinaryOperations.cpp - Arithmetic and bitwise operators ------------===//
//
// An operator on scalars and vectors is one LLVM instruction chosen by the
// first operand's base type. Operations on matrices are not expanded here:
// they become calls of named functions ("_Z4fmul...", "_Z6l:fmul..." at
// reduced precision) whose bodies the built-in lowering writes. Division of
// ints below high precision is done on 16 bits, as the hardware does.
//
// Increments, decrements and negation are additions and subtractions of a
// constant through the same emitter; a decrement adds -1.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/BaseTypeConversions.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/LayoutTypes.h"
#include "glsl/codegen/OperatorTable.h"
#include "glsl/codegen/RecordTypes.h"
#include "glsl/codegen/TypeClasses.h"

#include "builtins/core/BuiltinNameMangling.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Pipeline/Pipelines.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// The 16-bit form of an i32 or i32 vector type.
Type *sixteenBitsOf(Type *T) {
  Type *I16 = Type::getInt16Ty(T->getContext());
  if (auto *V = dyn_cast<FixedVectorType>(T))
    return FixedVectorType::get(I16, V->getNumElements());
  return I16;
}

// Every scalar of T set to Value (integers take it as a signed number);
// padding members stay zero.
Constant *constantOfEveryLane(Type *T, double Value) {
  if (T->isFloatingPointTy())
    return ConstantFP::get(T, Value);
  if (T->isIntegerTy())
    return ConstantInt::get(T, uint64_t(int64_t(Value)), true);
  if (auto *V = dyn_cast<FixedVectorType>(T))
    return ConstantVector::getSplat(V->getElementCount(),
                                    constantOfEveryLane(V->getElementType(), Value));
  if (auto *A = dyn_cast<ArrayType>(T))
    return ConstantArray::get(
        A, SmallVector<Constant *, 4>(A->getNumElements(),
                                      constantOfEveryLane(A->getElementType(), Value)));
  if (auto *S = dyn_cast<StructType>(T)) {
    if (isAnyPaddingType(S))
      return Constant::getNullValue(S);
    SmallVector<Constant *, 4> Members;
    for (Type *Member : S->elements())
      Members.push_back(constantOfEveryLane(Member, Value));
    return ConstantStruct::get(S, Members);
  }
  return Constant::getNullValue(T);
}

} // namespace

QualifiedType *AST_Translator::getSymbolType(uint32_t SymbolId) {
  void *Record = SymTabGetCheckedData(state, symbolTable, SymbolId, false, 0);
  QualifiedType *Type = Record ? symbolRecordType(Record) : nullptr;
  if (!Type) {
    // SymTabGetCheckedData counted a missing record; a record without a
    // type is counted here.
    if (Record)
      failWithInternalError();
    hasError = 1;
  }
  return Type;
}

// The call of the named matrix function of the operator: "_Z", the length,
// "l:" below high precision, the table name, the operand types mangled.
static Value *emitMatrixOperation(AST_Translator &T, const OperatorInfo &Info, Value *A, Value *B,
                                  uint32_t Precision, Type *ResultType) {
  T.moduleFlags->pipelineFlags |= PipelineFeature::LowerBuiltins;
  if (StructType *Plain = isMatrixStructType(ResultType)
                              ? T.typeTranslator.getPlainMatrixType(ResultType)
                              : nullptr)
    ResultType = Plain;
  std::string Identifier = std::string(Precision == GP_High ? "" : "l:") + Info.name;
  bool AllMangled = false;
  std::string Name = mangleBuiltinName(
      Identifier, {BuiltinParam{A->getType(), false}, BuiltinParam{B->getType(), false}},
      &AllMangled);
  auto *Type = FunctionType::get(ResultType, {A->getType(), B->getType()}, false);
  Function *F = T.module->getFunction(Name);
  if (!F && !T.module->getNamedValue(Name)) {
    F = Function::Create(Type, GlobalValue::ExternalLinkage,
                         T.module->getDataLayout().getProgramAddressSpace(), Name, T.module);
    F->addFnAttr(Attribute::AlwaysInline);
  }
  if (!AllMangled || !F || F->getFunctionType() != Type) {
    T.failWithInternalError();
    return nullptr;
  }
  CallInst *Call = T.builder.CreateCall(Type, F, {A, B});
  Call->setTailCall();
  return Call;
}

Value *AST_Translator::emitBinaryOperation(uint32_t Kind, Value *A, Value *B, uint32_t Precision,
                                           uint32_t TypeA, uint32_t TypeB, Type *ResultType) {
  (void)TypeB;
  OperatorInfo Info = getOperatorInfo(Kind);
  if (!A || !B || !ResultType || !Info.name) {
    if (!hasError)
      failWithInternalError();
    return nullptr;
  }
  bool MatrixA = isMatrixStructType(A->getType());
  bool MatrixB = isMatrixStructType(B->getType());
  if (MatrixA || MatrixB || isMatrixStructType(ResultType)) {
    if (MatrixA)
      A = convertValue(typeTranslator.getPlainMatrixType(A->getType()), A, 0, 0);
    if (MatrixB)
      B = convertValue(typeTranslator.getPlainMatrixType(B->getType()), B, 0, 0);
    if (!A || !B || hasError)
      return nullptr;
    return emitMatrixOperation(*this, Info, A, B, Precision, ResultType);
  }
  A = convertValue(ResultType, A, 0, 0);
  B = convertValue(ResultType, B, 0, 0);
  if (!A || !B || hasError)
    return nullptr;
  uint32_t Base = baseTypeOf(TypeA);
  uint32_t Opcode = isFloatingBaseType(TypeA) ? Info.floatOp
                    : Base == ty::Uint        ? Info.unsignedOp
                                              : Info.signedOp;
  if (Base == ty::Int && Opcode == Instruction::SDiv && Precision != GP_High) {
    // Integer division below high precision is done on 16 bits.
    Type *Narrow = sixteenBitsOf(A->getType());
    Value *ShortA = builder.CreateTrunc(A, Narrow);
    Value *ShortB = builder.CreateTrunc(B, Narrow);
    return builder.CreateSExt(builder.CreateSDiv(ShortA, ShortB), ResultType);
  }
  return builder.CreateBinOp(Instruction::BinaryOps(Opcode), A, B);
}

Value *AST_Translator::translateIncDec(ParseTreeNode *Node, bool ApplyPostfix) {
  ParseTreeNode *Operand = Node->childCount ? Node->children[0] : nullptr;
  uint32_t Kind = Node->kind;
  bool Postfix = Kind == PNK_PostIncrement || Kind == PNK_PostDecrement;
  Value *X = translateRValue(Operand, false);
  if (!X || Kind == PNK_UnaryPlus || (Postfix && !ApplyPostfix))
    return X;
  QualifiedType *Type = getSymbolType(Operand->symbolId);
  if (!Type)
    return nullptr;
  uint32_t T = Type->typeSpecifier;
  double Step = Kind == PNK_Negate                                      ? 0.0
                : Kind == PNK_PostDecrement || Kind == PNK_PreDecrement ? -1.0
                                                                        : 1.0;
  Constant *C = constantOfEveryLane(X->getType(), Step);
  uint32_t Precision = baseTypeOf(T) == ty::Bool ? GP_High : mediumPrecision ? GP_Medium : GP_High;
  if (Kind != PNK_Negate) {
    Value *R = emitBinaryOperation(PNK_Add, X, C, Precision, T, T, X->getType());
    if (!R)
      return nullptr;
    return storeToLValue(Operand, translateLValue(Operand), R, 0);
  }
  Value *R = emitBinaryOperation(PNK_Subtract, C, X, Precision, T, T, X->getType());
  if (R && baseTypeOf(T) == ty::Uint && Precision == GP_Medium)
    // A medium-precision uint wraps at 16 bits.
    R = narrowTo16Bits(builder, R, false);
  return R;
}

} // namespace pxc
