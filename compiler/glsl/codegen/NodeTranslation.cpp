//===- NodeTranslation.cpp - The dispatcher of expression translation -----===//
//
// translateNode gives the value of an expression node, or its address when
// the mode asks for one (bit 1). Selections, the logical and conditional
// operators, assignments and sequences are translated here; the other kinds
// go to the operation that translates them. Member and index selections
// record access steps; the outermost one flushes the chain as one access.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/RecordTypes.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/codegen/TypeClasses.h"
#include "glsl/codegen/TypeNameSuffixes.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"
#include "target/Pipeline/Pipelines.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SaveAndRestore.h"

using namespace llvm;

namespace pxc {

namespace {

// Kinds that write: increments and decrements, assignments.
bool writesOperand(uint32_t Kind) {
  return Kind == PNK_PostIncrement || Kind == PNK_PostDecrement || Kind == PNK_PreIncrement ||
         Kind == PNK_PreDecrement || (Kind >= PNK_AndAssign && Kind <= PNK_ShiftRightAssign) ||
         (Kind >= PNK_Assign && Kind <= PNK_SubtractAssign);
}

// Binary operators and their compound assignments, which the operator
// emitter translates.
bool isBinaryOperator(uint32_t Kind) {
  return (Kind >= PNK_Multiply && Kind <= PNK_Subtract) ||
         (Kind >= PNK_BitwiseAnd && Kind <= PNK_ShiftRightAssign) ||
         (Kind >= PNK_MultiplyAssign && Kind <= PNK_SubtractAssign);
}

bool isCompoundAssignment(uint32_t Kind) {
  return (Kind >= PNK_AndAssign && Kind <= PNK_ShiftRightAssign) ||
         (Kind >= PNK_MultiplyAssign && Kind <= PNK_SubtractAssign);
}

bool isComparison(uint32_t Kind) { return Kind >= PNK_Less && Kind <= PNK_NotEqual; }

// Kinds that a pending selection reaches through: the variable it starts
// at, the member and index steps before it, calls (which set the chain
// aside themselves and keep their result) and the parentheses and
// sequences that stand for their last element.
bool keepsPendingSelection(uint32_t Kind) {
  return Kind == PNK_Leaf || Kind == PNK_FieldSelection || Kind == PNK_Index || Kind == PNK_Call ||
         Kind == PNK_SubroutineCall || Kind == PNK_Parenthesised || Kind == PNK_Sequence;
}

// One expression in translation: the outermost one forgets the index
// values its parts evaluated when it is done.
class ExpressionNesting {
public:
  explicit ExpressionNesting(AST_Translator &T) : T(T) { ++T.expressionDepth; }
  ~ExpressionNesting() {
    if (--T.expressionDepth == 0)
      T.forgetIndicesSince(0);
  }
  ExpressionNesting(const ExpressionNesting &) = delete;
  ExpressionNesting &operator=(const ExpressionNesting &) = delete;

private:
  AST_Translator &T;
};

// An arm of a branching operator: the index values evaluated in it do not
// dominate the code after the join, so they are forgotten at its end.
class BranchArm {
public:
  explicit BranchArm(AST_Translator &T) : T(T), Kept(T.evaluatedIndexOrder.size()) {}
  ~BranchArm() { T.forgetIndicesSince(Kept); }
  BranchArm(const BranchArm &) = delete;
  BranchArm &operator=(const BranchArm &) = delete;

private:
  AST_Translator &T;
  size_t Kept;
};

} // namespace

// A patch input of structure or array type leaves no step of its own for
// the flush (the selections below it are the steps), so its storage is
// only the base of its words: named alone, it is read whole from there. A
// per-vertex variable named alone (an input, or a control output read) is
// likewise read whole, vertex by vertex.
static Value *readWholeArrayedVariable(AST_Translator &T, ParseTreeNode *Node, Value *Base,
                                       bool WantAddress) {
  if (T.shaderType != BIS_TessEvaluation && T.shaderType != BIS_TessControl &&
      T.shaderType != BIS_Geometry)
    return Base;
  auto *Record = static_cast<FullySpecifiedType *>(SymTabGetData(T.symbolTable, Node->symbolId));
  if (!Record || Record->kind != SK_Variable)
    return Base;
  uint32_t Q = Record->type.storageQualifier;
  bool Patch = Q == GSQ_TessEvalConst &&
               (Record->type.typeSpecifier == GTS_Struct || Record->type.arrayDimensionCount);
  bool PerVertex =
      !WantAddress &&
      (Q == GSQ_GeometryIn || Q == GSQ_TessCtrlIn || Q == GSQ_TessEvalIn || Q == GSQ_TessCtrlOut) &&
      Record->type.arrayDimensionCount && !Record->builtinId;
  if (!Patch && !PerVertex)
    return Base;
  uint32_t Builtin = Record->builtinId;
  if (T.symbolInfo->findStageIntrinsic(Builtin, 0).found)
    return Base;
  return T.translateArrayedAccess(Record, true, false, Base, nullptr);
}

// The type record of a node's result symbol, or null (counted).
static QualifiedType *resultType(AST_Translator &T, const ParseTreeNode *Node) {
  void *Record =
      Node ? SymTabGetCheckedData(T.state, T.symbolTable, Node->symbolId, false, 0) : nullptr;
  QualifiedType *Type = Record ? symbolRecordType(Record) : nullptr;
  if (!Type)
    T.hasError = 1;
  return Type;
}

// The LLVM type of a node's result.
static Type *resultLLVMType(AST_Translator &T, const ParseTreeNode *Node) {
  QualifiedType *Type = resultType(T, Node);
  if (!Type)
    return nullptr;
  FullySpecifiedType Record;
  ASTInitFullySpecifiedType(&Record);
  Record.type = *Type;
  Record.arraySize = Type->arrayDimensionCount && Type->arraySizes ? Type->arraySizes[0] : 0;
  return T.translateTypeRecord(Record, Record.arraySize, nullptr);
}

// i1 of "value != 0" (a scalar or a vector of lanes).
static Value *isNonZero(GLSLIRBuilder &B, Value *V) {
  if (V->getType()->isIntOrIntVectorTy(1))
    return V;
  return B.CreateICmpNE(Constant::getNullValue(V->getType()), V);
}

static Value *translateSwizzle(AST_Translator &T, ParseTreeNode *Node,
                               const ComponentSelectionRecord &Selection, bool WantAddress) {
  ParseTreeNode *Base = childAt(Node, 0);
  if (!Base || Selection.count == 0 || Selection.count > 4) {
    T.failWithInternalError();
    return nullptr;
  }
  Value *Operand = nullptr;
  if (WantAddress && Base->kind == PNK_Leaf) {
    auto Known = T.symbolValues.find(Base->symbolId);
    uint32_t Id = 0;
    if (Known != T.symbolValues.end() && Known->second &&
        T.decodeRegisterPointer(Known->second, Id, nullptr))
      Operand = T.loadRegister(Known->second);
  }
  if (!Operand) {
    // A pending selection selects from the swizzle's result, not from
    // its operand: the operand's own selections form their own chain.
    std::list<AccessStep> Outer;
    Outer.swap(T.accessChain);
    Operand = T.translateRValue(Base, false);
    T.accessChain.swap(Outer);
  }
  if (!Operand)
    return nullptr;
  GLSLIRBuilder &B = T.builder;
  auto *VectorType = dyn_cast<FixedVectorType>(Operand->getType());
  Value *Result = nullptr;
  if (Selection.count == 1 && VectorType) {
    Result = B.CreateExtractElement(Operand, B.getInt32(Selection.components[0]));
  } else {
    SmallVector<int, 4> Mask;
    bool InOrder = VectorType && VectorType->getNumElements() == Selection.count;
    for (uint32_t I = 0; I < Selection.count; ++I) {
      Mask.push_back(int(Selection.components[I]));
      InOrder &= Selection.components[I] == I;
    }
    if (InOrder) {
      Result = Operand;
    } else {
      if (!VectorType) {
        auto *One = FixedVectorType::get(Operand->getType(), 1);
        Operand = B.CreateInsertElement(UndefValue::get(One), Operand, B.getInt32(0));
      }
      for (int Lane : Mask)
        if (uint32_t(Lane) >= cast<FixedVectorType>(Operand->getType())->getNumElements()) {
          T.failWithInternalError();
          return nullptr;
        }
      Result = B.CreateShuffleVector(Operand, UndefValue::get(Operand->getType()), Mask);
    }
  }
  T.symbolValues[Node->symbolId] = Result;
  return Result;
}

static Value *translateSelection(AST_Translator &T, ParseTreeNode *Node, bool WantAddress) {
  ParseTreeNode *Field = childAt(Node, 1);
  void *Record =
      Field ? SymTabGetCheckedData(T.state, T.symbolTable, Field->symbolId, false, 0) : nullptr;
  if (!Record) {
    T.hasError = 1;
    return nullptr;
  }
  if (*static_cast<uint32_t *>(Record) == SK_ComponentSelection)
    return translateSwizzle(T, Node, *static_cast<ComponentSelectionRecord *>(Record), WantAddress);
  if (*static_cast<uint32_t *>(Record) != SK_MemberSelection) {
    T.failWithInternalError();
    return nullptr;
  }
  // A member step; the outermost selection flushes the chain.
  uint32_t Member = static_cast<MemberSelectionRecord *>(Record)->memberIndex;
  ParseTreeNode *Base = childAt(Node, 0);
  QualifiedType *BaseType = Base ? resultType(T, Base) : nullptr;
  auto *Definition =
      BaseType ? static_cast<StructDefinition *>(SymTabGetCheckedData(
                     T.state, T.symbolTable, BaseType->structId, true, SK_StructDefinition))
               : nullptr;
  if (!Definition || Member >= Definition->memberCount) {
    T.hasError = 1;
    return nullptr;
  }
  bool Opaque = isSamplerOrImageType(Definition->members[Member].type.type.typeSpecifier);
  T.selectedMembers[Node->symbolId] = Field->symbolId;
  T.recordListEntry(0, Base->symbolId, T.builder.getInt32(Member), Opaque);
  T.translateNode(Base, 2);
  return nullptr;
}

static Value *translateIndex(AST_Translator &T, ParseTreeNode *Node, bool WantAddress) {
  ParseTreeNode *Aggregate = childAt(Node, 0);
  QualifiedType *Type = resultType(T, Aggregate);
  if (!Type)
    return nullptr;
  if (Type->typeSpecifier != GTS_AtomicUint) {
    // An index step: the index has a chain of its own, the outermost
    // selection flushes this one. The index is read, even in a store's
    // target.
    std::list<AccessStep> Outer;
    Outer.swap(T.accessChain);
    Value *Index = nullptr;
    {
      SaveAndRestore<uint8_t> StoreTarget(T.translatingStoreTarget, 0);
      Index = T.translateIndexOnce(childAt(Node, 1));
    }
    T.accessChain.swap(Outer);
    if (!Index)
      return nullptr;
    // An element of a matrix array is laid out as the array is.
    if (IsMatrixType(Type->typeSpecifier) && Type->arrayDimensionCount)
      T.elementArrays[Node->symbolId] = Aggregate->symbolId;
    T.recordListEntry(1, Aggregate->symbolId, Index, isSamplerOrImageType(Type->typeSpecifier));
    T.translateNode(Aggregate, 1 + (WantAddress ? 2 : 0));
    return nullptr;
  }
  Value *Index = T.translateIndexOnce(childAt(Node, 1));
  auto *Own = static_cast<FullySpecifiedType *>(
      SymTabGetCheckedData(T.state, T.symbolTable, Node->symbolId, true, SK_Variable));
  if (!Own) {
    T.hasError = 1;
    return nullptr;
  }
  Value *Base = Index ? T.translateLValue(Aggregate) : nullptr;
  return Base ? T.getAtomicCounterAddress(Base, Own, Index) : nullptr;
}

static Value *translateLogicalNot(AST_Translator &T, ParseTreeNode *Node, bool OperandAddress) {
  ParseTreeNode *Operand = childAt(Node, 0);
  Value *V = T.translateRValue(Operand, OperandAddress);
  QualifiedType *Type = V ? resultType(T, Operand) : nullptr;
  if (!Type)
    return nullptr;
  GLSLIRBuilder &B = T.builder;
  if (!isBoolType(Type->typeSpecifier))
    return B.CreateNot(V);
  Constant *True = V->getType()->isVectorTy() ? Constant::getAllOnesValue(V->getType())
                                              : ConstantInt::get(V->getType(), 1);
  return B.CreateSelect(isNonZero(B, V), Constant::getNullValue(V->getType()), True);
}

// Floating-point %: the fraction of left / right, scaled back by right.
static Value *translateFloatModulo(AST_Translator &T, ParseTreeNode *Node, Value *Left,
                                   Value *Right, Type *ResultType, uint32_t Precision) {
  AllocaInst *Whole = T.createEntryAlloca(ResultType, true, "", nullptr);
  if (!Whole)
    return nullptr;
  const char *Name = Precision == GP_High ? "_Z4modf" : "_Z6l:modf";
  auto *Type = FunctionType::get(ResultType, {ResultType, Whole->getType()}, false);
  Function *Modf = Function::Create(Type, GlobalValue::ExternalLinkage, Name, T.module);
  T.moduleFlags->pipelineFlags |= PipelineFeature::LowerBuiltins;
  GLSLIRBuilder &B = T.builder;
  Value *Fraction = B.CreateCall(Type, Modf, {B.CreateFDiv(Left, Right), Whole});
  (void)Node;
  return B.CreateFMul(Fraction, Right);
}

static Value *translateBinary(AST_Translator &T, ParseTreeNode *Node, bool OperandAddress) {
  Value *Left = T.translateRValue(childAt(Node, 0), OperandAddress);
  Value *Right = Left ? T.translateRValue(childAt(Node, 1), OperandAddress) : nullptr;
  QualifiedType *Result = Right ? resultType(T, Node) : nullptr;
  if (!Result)
    return nullptr;
  T.setPrecision(Result->precision);
  Type *ResultType = resultLLVMType(T, Node);
  if (T.hasError || !ResultType)
    return nullptr;
  if (Node->kind == PNK_Modulo && ResultType->isFPOrFPVectorTy() && Left->getType() == ResultType &&
      Right->getType() == ResultType)
    return translateFloatModulo(T, Node, Left, Right, ResultType, Result->precision);
  ParseTreeNode *LeftNode = childAt(Node, 0);
  QualifiedType *LeftType = resultType(T, LeftNode);
  QualifiedType *RightType = LeftType ? resultType(T, childAt(Node, 1)) : nullptr;
  if (!RightType)
    return nullptr;
  Value *V = T.emitBinaryOperation(Node->kind, Left, Right, Result->precision,
                                   LeftType->typeSpecifier, RightType->typeSpecifier, ResultType);
  if (!V || T.hasError || !isCompoundAssignment(Node->kind))
    return V;
  return T.storeToLValue(LeftNode, T.translateLValue(LeftNode), V, LeftType->structId);
}

static Value *translateShortCircuit(AST_Translator &T, ParseTreeNode *Node, bool OperandAddress) {
  bool IsOr = Node->kind == PNK_LogicalOr;
  ParseTreeNode *LeftNode = childAt(Node, 0), *RightNode = childAt(Node, 1);
  GLSLIRBuilder &B = T.builder;
  if (!T.hasSideEffects(LeftNode) && !T.hasSideEffects(RightNode)) {
    Value *Left = T.translateRValue(LeftNode, OperandAddress);
    Value *Right = Left ? T.translateRValue(RightNode, OperandAddress) : nullptr;
    if (!Right)
      return nullptr;
    if (Left->getType() != Right->getType()) {
      T.failWithInternalError();
      return nullptr;
    }
    return IsOr ? B.CreateOr(Left, Right) : B.CreateAnd(Left, Right);
  }
  BasicBlock *Join = T.createBlock();
  BasicBlock *Second = T.createBlock(Join);
  Value *Left = T.translateRValue(LeftNode, OperandAddress);
  Value *LeftTrue = Left ? isNonZero(B, Left) : B.getFalse();
  BasicBlock *LeftEnd = B.GetInsertBlock();
  if (IsOr)
    B.CreateCondBr(LeftTrue, Join, Second);
  else
    B.CreateCondBr(LeftTrue, Second, Join);
  Join->moveAfter(Second);
  B.SetInsertPoint(Second);
  Value *RightTrue = nullptr;
  Value *Right = nullptr;
  {
    BranchArm Arm(T);
    Right = T.translateRValue(RightNode, OperandAddress);
    RightTrue = Right ? isNonZero(B, Right) : B.getFalse();
    if (Right && !T.hasError)
      T.applyDeferredPostfix(RightNode);
  }
  BasicBlock *RightEnd = B.GetInsertBlock();
  B.CreateBr(Join);
  B.SetInsertPoint(Join);
  PHINode *Phi = B.CreatePHI(B.getInt1Ty(), 2);
  Phi->addIncoming(B.getInt1(IsOr), LeftEnd);
  Phi->addIncoming(RightTrue, RightEnd);
  if (!Left || !Right)
    return nullptr;
  return B.CreateSelect(Phi, B.getInt32(1), B.getInt32(0));
}

static Value *translateLogicalXor(AST_Translator &T, ParseTreeNode *Node, bool OperandAddress) {
  Value *Left = T.translateRValue(childAt(Node, 0), OperandAddress);
  Value *Right = Left ? T.translateRValue(childAt(Node, 1), OperandAddress) : nullptr;
  if (!Right)
    return nullptr;
  GLSLIRBuilder &B = T.builder;
  return B.CreateSelect(B.CreateXor(isNonZero(B, Left), isNonZero(B, Right)), B.getInt32(1),
                        B.getInt32(0));
}

// A condition as i1; vector conditions need all(), not written yet.
static Value *conditionValue(AST_Translator &T, Value *C) {
  if (!C)
    return nullptr;
  if (C->getType()->isVectorTy())
    C = T.reduceAll(C, T.mediumPrecision ? GP_Medium : GP_High);
  return C ? isNonZero(T.builder, C) : nullptr;
}

// Operand (1 or 2) of conditional Node in the layout of the node's result
// type (which follows its operands: an interface's layout or a local's),
// converted at the builder's insertion point. One structure may come laid
// for an interface or a block on one side and for a local on the other;
// values already in that layout stay as they are.
static Value *inResultLayout(AST_Translator &T, ParseTreeNode *Node, unsigned Operand, Value *V) {
  Type *Target = resultLLVMType(T, Node);
  QualifiedType *Result = Target ? resultType(T, Node) : nullptr;
  QualifiedType *Source = Result ? resultType(T, childAt(Node, Operand)) : nullptr;
  if (!Source || V->getType()->isPointerTy())
    return nullptr;
  if (V->getType() == Target)
    return V;
  Value *Converted = T.convertValue(Target, V, Result->structId, Source->structId);
  return Converted && !T.hasError && Converted->getType() == Target ? Converted : nullptr;
}

static Value *translateBranchingConditional(AST_Translator &T, ParseTreeNode *Node,
                                            bool OperandAddress) {
  GLSLIRBuilder &B = T.builder;
  BasicBlock *Merge = T.createBlock();
  Merge->moveAfter(B.GetInsertBlock());
  BasicBlock *Then = T.createBlock(Merge);
  BasicBlock *Else = T.createBlock(Merge);
  Value *C = conditionValue(T, T.translateRValue(childAt(Node, 0), false));
  B.CreateCondBr(C ? C : B.getFalse(), Then, Else);
  B.SetInsertPoint(Then);
  Value *First = nullptr;
  {
    BranchArm Arm(T);
    First = C ? T.translateRValue(childAt(Node, 1), OperandAddress) : nullptr;
    if (First && !T.hasError)
      T.applyDeferredPostfix(childAt(Node, 1));
  }
  BasicBlock *ThenEnd = B.GetInsertBlock();
  B.CreateBr(Merge);
  B.SetInsertPoint(Else);
  Value *Second = nullptr;
  {
    BranchArm Arm(T);
    Second = First ? T.translateRValue(childAt(Node, 2), OperandAddress) : nullptr;
    if (Second && !T.hasError)
      T.applyDeferredPostfix(childAt(Node, 2));
  }
  BasicBlock *ElseEnd = B.GetInsertBlock();
  B.CreateBr(Merge);
  B.SetInsertPoint(Merge);
  if (!First || !Second)
    return nullptr;
  if (First->getType() != Second->getType()) {
    B.SetInsertPoint(ThenEnd->getTerminator());
    First = inResultLayout(T, Node, 1, First);
    B.SetInsertPoint(ElseEnd->getTerminator());
    Second = First ? inResultLayout(T, Node, 2, Second) : nullptr;
    B.SetInsertPoint(Merge);
    if (!Second) {
      T.failWithInternalError();
      return nullptr;
    }
  }
  PHINode *Phi = B.CreatePHI(First->getType(), 2);
  Phi->addIncoming(First, ThenEnd);
  Phi->addIncoming(Second, ElseEnd);
  return Phi;
}

static Value *translateSelect(AST_Translator &T, ParseTreeNode *Node, bool OperandAddress) {
  Value *C = T.translateRValue(childAt(Node, 0), OperandAddress);
  Value *First = C ? T.translateRValue(childAt(Node, 1), OperandAddress) : nullptr;
  Value *Second = First ? T.translateRValue(childAt(Node, 2), OperandAddress) : nullptr;
  if (!Second)
    return nullptr;
  auto *VectorOperands = dyn_cast<FixedVectorType>(First->getType());
  bool VectorCondition = C->getType()->isVectorTy();
  if (VectorOperands && !VectorCondition) {
    uint32_t Lanes = VectorOperands->getNumElements();
    C = T.buildConstructor(ty::Bool + Lanes - 1, {uint32_t(ty::Bool)}, {C});
  } else if (!VectorOperands && VectorCondition) {
    C = T.reduceAll(C, T.mediumPrecision ? GP_Medium : GP_High);
  }
  if (!C)
    return nullptr;
  if (First->getType() != Second->getType()) {
    First = inResultLayout(T, Node, 1, First);
    Second = First ? inResultLayout(T, Node, 2, Second) : nullptr;
    if (!Second) {
      T.failWithInternalError();
      return nullptr;
    }
  }
  return T.builder.CreateSelect(isNonZero(T.builder, C), First, Second);
}

// Whether evaluating Node calls a function of the program (its kept
// folded effects included).
static bool callsUserFunction(AST_Translator &T, const ParseTreeNode *Node) {
  if (!Node)
    return false;
  if (Node->kind == PNK_Call || Node->kind == PNK_SubroutineCall) {
    auto *Call = static_cast<TypedRecord *>(SymTabGetData(T.symbolTable, Node->symbolId));
    auto *Callee =
        Call && (Call->kind == SK_CallResult || Call->kind == SK_SubroutineCallResult)
            ? static_cast<FunctionRecord *>(SymTabGetData(T.symbolTable, Call->calledFunctionId))
            : nullptr;
    // Function kinds 1 and 7: a user function, a subroutine.
    if (Node->kind == PNK_SubroutineCall ||
        (Callee && Callee->kind == SK_Function &&
         (Callee->functionKind == 1 || Callee->functionKind == 7)))
      return true;
  }
  // The depth limit bounds this recursion.
  for (uint32_t I = 0; I < Node->childCount; ++I)
    if (callsUserFunction(T, Node->children[I]))
      return true;
  return false;
}

bool carriesSizeEffects(const ParseTreeNode *Leaf) {
  if (!Leaf || Leaf->kind != PNK_Leaf)
    return false;
  for (uint32_t I = 0; I < Leaf->childCount; ++I)
    if (Leaf->children[I] && Leaf->children[I]->kind == PNK_FoldedGroup)
      return true;
  return false;
}

static Value *translateAssignment(AST_Translator &T, ParseTreeNode *Node) {
  ParseTreeNode *Left = childAt(Node, 0), *Right = childAt(Node, 1);
  Value *Address = T.translateLValue(Left);
  if (!Address || T.hasError)
    return nullptr;
  if (!T.currentFunction) {
    // Global scope: an initialiser of a global, or the first value of a
    // global-scope variable of main.
    auto *G = dyn_cast<GlobalVariable>(Address);
    if (G && (G->hasExternalLinkage() || G->hasPrivateLinkage()) && !G->hasInitializer()) {
      auto *C = dyn_cast_or_null<Constant>(T.translateRValue(Right, false));
      if (T.hasError)
        return nullptr;
      if (!C || C->getType() != G->getValueType()) {
        T.failWithInternalError();
        return nullptr;
      }
      G->setInitializer(C);
      // The value is the global's from the start; its sizes' side effects
      // still run when main begins.
      if (carriesSizeEffects(Left))
        T.deferredInitialisations.push_back(Left);
      return nullptr;
    }
    auto *LeftRecord =
        static_cast<FullySpecifiedType *>(SymTabGetData(T.symbolTable, Left ? Left->symbolId : 0));
    if (isa<AllocaInst>(Address) && LeftRecord && LeftRecord->kind == SK_Variable &&
        LeftRecord->initializerSymbol) {
      if (!T.deferredInitialisations.empty() || callsUserFunction(T, Right) ||
          carriesSizeEffects(Left)) {
        T.deferredInitialisations.push_back(Node);
        return nullptr;
      }
      T.currentFunction = T.moduleFlags->mainFunction;
      Value *V = T.translateRValue(Right, false);
      if (V && !T.hasError) {
        T.storeValue(V, Address, false);
        T.applyDeferredPostfix(Right);
      }
      T.currentFunction = nullptr;
    }
    return nullptr;
  }
  Value *V = T.translateRValue(Right, false);
  QualifiedType *RightType = V && !T.hasError ? resultType(T, Right) : nullptr;
  Value *Result = RightType ? T.storeToLValue(Left, Address, V, RightType->structId) : nullptr;
  T.resetPrecisionState();
  return Result;
}

void AST_Translator::translateDeferredInitialisations() {
  std::vector<ParseTreeNode *> Waiting;
  Waiting.swap(deferredInitialisations);
  // Inside main each one is an ordinary assignment, its postfix steps
  // applied when it is done.
  for (ParseTreeNode *Node : Waiting) {
    if (hasError)
      return;
    if (Node->kind == PNK_Leaf)
      translateFoldedEffects(Node);
    else
      translateNode(Node, 1);
  }
}

Value *AST_Translator::translateSequence(ParseTreeNode *Node, bool WantAddress) {
  Value *Last = nullptr;
  for (uint32_t I = 0; I < Node->childCount; ++I) {
    ParseTreeNode *Child = Node->children[I];
    if (!Child)
      continue;
    Last = WantAddress ? translateLValue(Child) : translateRValue(Child, Child->kind == PNK_Assign);
  }
  return Last;
}

// A folded constant keeps, in groups below its leaf, the expressions of
// the fold that have side effects (an increment in a length() object, a
// call in an array size): they run where the constant is read, for their
// effects alone, their postfix steps at once (applyDeferredPostfix does
// not enter groups). A global's wait for main (deferredInitialisations).
void AST_Translator::translateFoldedEffects(ParseTreeNode *Node) {
  if (!currentFunction || skippingFoldedEffects)
    return;
  std::list<AccessStep> Outer;
  Outer.swap(accessChain);
  // The depth limit bounds this recursion.
  for (uint32_t I = 0; I < Node->childCount && !hasError; ++I) {
    ParseTreeNode *Child = Node->children[I];
    if (!Child)
      continue;
    if (Child->kind == PNK_FoldedGroup) {
      if (foldedEffectsRun.insert({Child, currentFunction}).second)
        translateFoldedEffects(Child);
    } else if (Node->kind == PNK_FoldedGroup && translateRValue(Child, Child->kind == PNK_Assign))
      applyDeferredPostfix(Child);
  }
  accessChain.swap(Outer);
}

Value *AST_Translator::translateIndexOnce(ParseTreeNode *Index) {
  auto Known = evaluatedIndices.find(Index);
  if (Known != evaluatedIndices.end())
    return Known->second;
  Value *V = translateRValue(Index, false);
  if (V && !hasError && evaluatedIndices.try_emplace(Index, V).second)
    evaluatedIndexOrder.push_back(Index);
  return V;
}

void AST_Translator::forgetIndicesSince(size_t Kept) {
  while (evaluatedIndexOrder.size() > Kept) {
    evaluatedIndices.erase(evaluatedIndexOrder.back());
    evaluatedIndexOrder.pop_back();
  }
}

void AST_Translator::evaluateTargetIndices(ParseTreeNode *Target) {
  if (!Target || hasError)
    return;
  // The depth limit bounds this recursion. The order is translateIndex's:
  // an index before the aggregate it selects from.
  switch (Target->kind) {
  case PNK_Index: {
    std::list<AccessStep> Outer;
    Outer.swap(accessChain);
    {
      SaveAndRestore<uint8_t> StoreTarget(translatingStoreTarget, 0);
      translateIndexOnce(childAt(Target, 1));
    }
    accessChain.swap(Outer);
    evaluateTargetIndices(childAt(Target, 0));
    break;
  }
  case PNK_FieldSelection:
    evaluateTargetIndices(childAt(Target, 0));
    break;
  case PNK_Parenthesised:
  case PNK_Sequence:
    // The steps are applied where translateNode applies them.
    for (uint32_t I = 0; I < Target->childCount && !hasError; ++I) {
      ParseTreeNode *Child = Target->children[I];
      evaluateTargetIndices(Child);
      if (Child && (Target->kind == PNK_Sequence || I + 1 < Target->childCount))
        applyDeferredPostfix(Child);
    }
    break;
  default:
    break;
  }
}

bool AST_Translator::hasSideEffects(const ParseTreeNode *Node) {
  if (!Node)
    return false;
  if (writesOperand(Node->kind))
    return true;
  if (Node->kind == PNK_Call) {
    auto *Call = static_cast<TypedRecord *>(SymTabGetData(symbolTable, Node->symbolId));
    auto *Callee =
        Call && (Call->kind == SK_CallResult || Call->kind == SK_SubroutineCallResult)
            ? static_cast<FunctionRecord *>(SymTabGetData(symbolTable, Call->calledFunctionId))
            : nullptr;
    if (Callee && Callee->kind == SK_Function &&
        (Callee->functionKind == 1 || Callee->functionKind == 7))
      return true;
  }
  for (uint32_t I = 0; I < Node->childCount; ++I)
    if (hasSideEffects(Node->children[I]))
      return true;
  return false;
}

// An expression reached with a selection pending, such as the conditional
// of (k ? a : b)[2] or the sum of (v + w).y: its result is a value of its
// type, so it is translated with a chain of its own, as a value, and the
// pending steps select from that value. An expression the pending steps do
// not select from (an earlier element of a sequence) is only translated.
Value *AST_Translator::translateSelectedExpression(ParseTreeNode *Node, uint32_t Mode) {
  bool Selected = accessChain.back().symbolId == Node->symbolId;
  std::list<AccessStep> Outer;
  Outer.swap(accessChain);
  Value *Result = translateNode(Node, Selected ? 1 : Mode);
  accessChain.swap(Outer);
  if (hasError) {
    accessChain.clear();
    return nullptr;
  }
  if (!Selected)
    return Result;
  if (Result && !Result->getType()->isPointerTy()) {
    // The value is selected from in a copy, as from a local holding it.
    AllocaInst *Copy = createEntryAlloca(Result->getType(), true, "", nullptr);
    if (!Copy)
      return nullptr;
    storeValue(Result, Copy, false);
    Result = Copy;
  }
  if (Result)
    selectedValues[Node->symbolId] = Result;
  else
    selectedValues.erase(Node->symbolId);
  return nullptr;
}

Value *AST_Translator::translateNode(ParseTreeNode *Node, uint32_t Mode) {
  if (hasError)
    return nullptr;
  if (!Node) {
    failWithInternalError();
    return nullptr;
  }
  ExpressionNesting Nesting(*this);
  llvm::SaveAndRestore<const ScannerToken *> Enclosing(expressionToken,
                                                       Node->token ? Node->token : expressionToken);
  if (!accessChain.empty() && !keepsPendingSelection(Node->kind))
    return translateSelectedExpression(Node, Mode);
  bool WantAddress = Mode & 2;
  bool OperandAddress = WantAddress && Mode != 2;
  bool ChainWasEmpty = accessChain.empty();
  Value *Result = nullptr;
  uint32_t Kind = Node->kind;
  switch (Kind) {
  case PNK_Leaf:
    if (Node->childCount)
      translateFoldedEffects(Node);
    Result = translateSymbolReference(Node);
    if (Result && ChainWasEmpty && accessChain.empty() && !hasError)
      Result = readWholeArrayedVariable(*this, Node, Result, WantAddress);
    break;
  case PNK_FieldSelection:
    Result = translateSelection(*this, Node, WantAddress);
    break;
  case PNK_Index:
    Result = translateIndex(*this, Node, WantAddress);
    break;
  case PNK_PostIncrement:
  case PNK_PostDecrement:
  case PNK_PreIncrement:
  case PNK_PreDecrement:
  case PNK_Negate:
  case PNK_UnaryPlus:
    Result = translateIncDec(Node, WantAddress);
    break;
  case PNK_LogicalNot:
    Result = translateLogicalNot(*this, Node, OperandAddress);
    break;
  case PNK_BitwiseNot: {
    Value *V = translateRValue(childAt(Node, 0), OperandAddress);
    Result = V ? builder.CreateNot(V) : nullptr;
    break;
  }
  case PNK_LogicalOr:
  case PNK_LogicalAnd:
    Result = translateShortCircuit(*this, Node, OperandAddress);
    break;
  case PNK_LogicalXor:
    Result = translateLogicalXor(*this, Node, OperandAddress);
    break;
  case PNK_Conditional:
    Result = hasSideEffects(Node) ? translateBranchingConditional(*this, Node, OperandAddress)
                                  : translateSelect(*this, Node, OperandAddress);
    break;
  case PNK_InitializerList:
  case PNK_FoldedGroup:
    if (Node->childCount == 3)
      Result = translateSelect(*this, Node, OperandAddress);
    else
      failWithInternalError();
    break;
  case PNK_Assign:
    Result = translateAssignment(*this, Node);
    break;
  case PNK_Call:
    Result = translateCall(Node, WantAddress);
    break;
  case PNK_SubroutineCall:
    Result = translateCall(Node, OperandAddress);
    break;
  case PNK_Parenthesised:
  case PNK_Sequence:
    Result = translateSequence(Node, WantAddress);
    break;
  default:
    if (isBinaryOperator(Kind))
      Result = translateBinary(*this, Node, OperandAddress);
    else if (isComparison(Kind))
      Result = translateComparison(Node, OperandAddress);
    else
      // Statements and the other kinds are no expressions.
      failWithInternalError();
    break;
  }
  if (ChainWasEmpty && !accessChain.empty())
    Result = hasError ? nullptr : flushAccessChain(Mode == 1);
  if (hasError)
    accessChain.clear();
  ParseTreeNode *Parent = Node->parent;
  if (Parent && !writingBackArgument &&
      (Parent->kind == PNK_Sequence || (Parent->kind == PNK_Parenthesised && Parent->childCount &&
                                        Parent->children[Parent->childCount - 1] != Node)))
    applyDeferredPostfix(Node);
  return Result;
}

} // namespace pxc
