//===- Calls.cpp - Calls of functions and constructors --------------------===//
//
// A call node is translated by the kind of the function the front end
// resolved: user functions and subroutines are called (UserCalls.cpp);
// constructors of scalars, vectors and matrices build their value from the
// converted argument components; array and struct constructors assemble
// their members. The call's own selections do not belong to an
// access chain that is being built around it: the chain is set aside while
// the call is translated.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/TypeClasses.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "llvmcompat/TypedPointers.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace pxc {

namespace {

// Function kinds of the front end's function records.
enum FunctionKind : uint32_t {
  FK_User = 1,
  FK_Constructor = 2,
  FK_AggregateConstructor = 3,
  FK_Builtin = 4,
  FK_BuiltinMethod = 6,
  FK_Subroutine = 7,
};

constexpr uint32_t LastSymbolKind = SK_SubroutineCallResult;

// A variable record of Type, sized by its outer dimension.
FullySpecifiedType recordOf(const QualifiedType &Type) {
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  Record.type = Type;
  Record.arraySize = Type.arrayDimensionCount && Type.arraySizes ? Type.arraySizes[0] : 0;
  return Record;
}

} // namespace

// Scalar, vector and matrix constructors (and arrays built through them).
static Value *translateConstructor(AST_Translator &T, ParseTreeNode *Node,
                                   const QualifiedType &CallType) {
  SmallVector<Value *, 4> Values;
  SmallVector<uint32_t, 4> Types;
  uint32_t Common = 0;
  for (uint32_t I = 0; I < Node->childCount; ++I) {
    ParseTreeNode *Argument = Node->children[I];
    Value *V = Argument ? T.translateRValue(Argument, false) : nullptr;
    QualifiedType *Type = V ? T.getSymbolType(Argument->symbolId) : nullptr;
    if (!Type || T.hasError) {
      if (!T.hasError)
        T.failWithInternalError();
      return nullptr;
    }
    Values.push_back(V);
    Types.push_back(Type->typeSpecifier);
    Common = I == 0 || Common == Type->typeSpecifier ? Type->typeSpecifier : 0;
  }
  FullySpecifiedType Record = recordOf(CallType);
  if (CallType.arrayDimensionCount || (Values.size() >= 2 && Common == CallType.typeSpecifier))
    return T.buildArrayValue(Record, Values);
  uint32_t Precision = CallType.precision;
  if (Precision == GP_None)
    Precision = isBoolType(CallType.typeSpecifier) || !T.mediumPrecision ? GP_High : GP_Medium;
  T.setPrecision(Precision);
  return T.buildConstructor(CallType.typeSpecifier, Types, Values);
}

// Struct (and other aggregate) constructors, member by member.
static Value *translateAggregateConstructor(AST_Translator &T, ParseTreeNode *Node,
                                            const QualifiedType &CallType) {
  FullySpecifiedType Record = recordOf(CallType);
  SmallVector<Value *, 4> Values;
  for (uint32_t I = 0; I < Node->childCount && CallType.arrayDimensionCount; ++I) {
    Value *V = Node->children[I] ? T.translateRValue(Node->children[I], false) : nullptr;
    if (!V)
      return nullptr;
    Values.push_back(V);
  }
  if (CallType.arrayDimensionCount)
    return T.buildArrayValue(Record, Values);
  Type *Aggregate = T.translateTypeRecord(Record, Record.arraySize, nullptr);
  if (!Aggregate)
    return nullptr;
  auto *Struct = dyn_cast<StructType>(Aggregate);
  Value *Result = UndefValue::get(Aggregate);
  for (uint32_t I = 0; I < Node->childCount; ++I) {
    ParseTreeNode *Argument = Node->children[I];
    Value *V = Argument ? T.translateRValue(Argument, false) : nullptr;
    QualifiedType *ArgumentType = V ? T.getSymbolType(Argument->symbolId) : nullptr;
    if (!ArgumentType || T.hasError)
      return nullptr;
    if (V->getType()->isPointerTy()) {
      Value *Loaded = T.loadRegister(V);
      V = Loaded ? Loaded : T.loadWithPrecisionState(getPointerElementType(V->getType()), V, false);
    }
    uint32_t Index = I;
    uint32_t StructId = 0;
    if (Struct) {
      Index = T.typeTranslator.getMemberElementIndex(Struct, CallType.structId, I);
      StructId = ArgumentType->structId;
    }
    Type *Element =
        Index == NoStructElement ? nullptr
        : Struct ? (Index < Struct->getNumElements() ? Struct->getElementType(Index) : nullptr)
        : isa<ArrayType>(Aggregate) ? cast<ArrayType>(Aggregate)->getElementType()
                                    : nullptr;
    if (!Element) {
      T.failWithInternalError();
      return nullptr;
    }
    V = T.convertValue(Element, V, StructId, StructId);
    if (!V || T.hasError)
      return nullptr;
    Result = T.builder.CreateInsertValue(Result, V, Index);
  }
  return Result;
}

Value *AST_Translator::translateCall(ParseTreeNode *Node, bool WantAddress) {
  (void)WantAddress;
  auto *Call = static_cast<TypedRecord *>(
      SymTabGetCheckedData(state, symbolTable, Node->symbolId, false, 0));
  auto *Callee = Call ? static_cast<FunctionRecord *>(SymTabGetCheckedData(
                            state, symbolTable, Call->calledFunctionId, false, 0))
                      : nullptr;
  if (!Call || !Callee) {
    hasError = 1;
    return nullptr;
  }
  FullySpecifiedType Record = recordOf(Call->type);
  if (Call->kind > LastSymbolKind || Callee->kind > LastSymbolKind) {
    Type *T = translateTypeRecord(Record, Record.arraySize, nullptr);
    return T ? UndefValue::get(T) : nullptr;
  }
  std::list<AccessStep> Outer;
  Outer.swap(accessChain);
  Value *Result = nullptr;
  switch (Callee->functionKind) {
  case FK_Constructor:
    Result = translateConstructor(*this, Node, Call->type);
    break;
  case FK_AggregateConstructor:
    Result = translateAggregateConstructor(*this, Node, Call->type);
    break;
  case FK_User:
  case FK_Subroutine:
    Result = translateUserCall(*Call, *Callee, Node);
    break;
  case FK_Builtin:
  case FK_BuiltinMethod:
    Result = translateBuiltinCall(*Call, *Callee, Node);
    break;
  default:
    Result = buildArrayValue(Record, {});
    break;
  }
  accessChain.swap(Outer);
  if (Result)
    symbolValues[Node->symbolId] = Result;
  return Result;
}

} // namespace pxc
