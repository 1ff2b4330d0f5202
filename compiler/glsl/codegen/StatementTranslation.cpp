//===- StatementTranslation.cpp - Statements and control flow -------------===//
//
// The statement walk of the code generator: the program root (declarations
// first, then the function definitions), compound statements, loops,
// selections, jumps and discard. After a jump the walk continues in a
// fresh block that nothing branches to, so statements that follow a break
// or return are still emitted (the pipeline's clean-up removes them).
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/ControlFlowScope.h"
#include "glsl/codegen/DataConstants.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/RecordTypes.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/codegen/TypeClasses.h"

#include "builtins/core/BuiltinGenerator.h"
#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "target/Pipeline/Pipelines.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/SaveAndRestore.h"

using namespace llvm;

namespace pxc {

ControlFlowScope::ControlFlowScope(AST_Translator &Owner, BasicBlock *Exit, Value *Target)
    : exitBlock(Exit), owner(&Owner), target(Target) {
  Owner.scopeStack.push_back(this);
}

ControlFlowScope::~ControlFlowScope() { owner->scopeStack.pop_back(); }

namespace {

bool isDoubleTypeSpecifier(uint32_t Type) {
  return (Type >= 2 && Type <= 5) || (Type >= 22 && Type <= 30);
}

} // namespace

BasicBlock *AST_Translator::createBlock(BasicBlock *InsertBefore) {
  return BasicBlock::Create(*context, "", currentFunction, InsertBefore);
}

// The insertion point moves to the end of Block.
static void setInsertion(GLSLIRBuilder &B, BasicBlock *Block) { B.SetInsertPoint(Block); }

// A new block after the current one for the code that follows the statement.
static BasicBlock *createExitBlock(AST_Translator &T) {
  BasicBlock *Exit = T.createBlock();
  if (BasicBlock *Current = T.builder.GetInsertBlock())
    Exit->moveAfter(Current);
  return Exit;
}

// The i1 of a condition node. Vectors are reduced with all(); a value that
// is not i1 is compared with zero (of its own type when OwnTypeZero, else
// the i32 0). A condition that failed to translate branches as false so
// that the function stays well formed until the driver drops the module.
static Value *translateCondition(AST_Translator &T, ParseTreeNode *Node, bool OwnTypeZero) {
  Value *C = T.translateRValue(Node, false);
  if (C && C->getType()->isVectorTy())
    C = T.reduceAll(C, T.mediumPrecision ? GP_Medium : GP_High);
  if (!C)
    return T.builder.getFalse();
  if (C->getType()->isIntegerTy(1))
    return C;
  Value *Zero = OwnTypeZero ? Constant::getNullValue(C->getType()) : T.builder.getInt32(0);
  if (Zero->getType() != C->getType()) {
    T.failWithInternalError();
    return T.builder.getFalse();
  }
  return T.builder.CreateICmpNE(Zero, C);
}

// The statement child, unless absent or an error was recorded.
static void translateChild(AST_Translator &T, ParseTreeNode *Child) {
  if (Child && !T.hasError)
    T.translateStatement(Child);
}

static void translateIf(AST_Translator &T, ParseTreeNode *Node) {
  BasicBlock *Exit = createExitBlock(T);
  BasicBlock *Then = T.createBlock(Exit);
  ParseTreeNode *ElseChild = childAt(Node, 2);
  BasicBlock *Else = ElseChild ? T.createBlock(Exit) : nullptr;
  Value *C = translateCondition(T, childAt(Node, 0), true);
  T.builder.CreateCondBr(C, Then, Else ? Else : Exit);
  setInsertion(T.builder, Then);
  translateChild(T, childAt(Node, 1));
  T.builder.CreateBr(Exit);
  if (Else) {
    setInsertion(T.builder, Else);
    translateChild(T, ElseChild);
    T.builder.CreateBr(Exit);
  }
  setInsertion(T.builder, Exit);
}

static void markLoop(AST_Translator &T) {
  T.moduleFlags->pipelineFlags |= PipelineFeature::OptimiseLoops;
}

static void translateWhile(AST_Translator &T, ParseTreeNode *Node) {
  BasicBlock *Exit = createExitBlock(T);
  BasicBlock *Head = T.createBlock(Exit);
  BasicBlock *Body = T.createBlock(Exit);
  T.builder.CreateBr(Head);
  setInsertion(T.builder, Head);
  if (ParseTreeNode *Condition = childAt(Node, 0))
    T.builder.CreateCondBr(translateCondition(T, Condition, false), Body, Exit);
  else
    T.builder.CreateBr(Body);
  LoopScope Scope(T, Exit, Head);
  setInsertion(T.builder, Body);
  translateChild(T, childAt(Node, 1));
  T.builder.CreateBr(Head);
  setInsertion(T.builder, Exit);
  markLoop(T);
}

static void translateDoWhile(AST_Translator &T, ParseTreeNode *Node) {
  BasicBlock *Exit = createExitBlock(T);
  BasicBlock *Body = T.createBlock(Exit);
  BasicBlock *Check = T.createBlock(Exit);
  T.builder.CreateBr(Body);
  LoopScope Scope(T, Exit, Check);
  setInsertion(T.builder, Body);
  translateChild(T, childAt(Node, 1));
  T.builder.CreateBr(Check);
  setInsertion(T.builder, Check);
  if (ParseTreeNode *Condition = childAt(Node, 0))
    T.builder.CreateCondBr(translateCondition(T, Condition, false), Body, Exit);
  else
    T.builder.CreateBr(Exit);
  setInsertion(T.builder, Exit);
  markLoop(T);
}

static void translateFor(AST_Translator &T, ParseTreeNode *Node) {
  BasicBlock *Exit = createExitBlock(T);
  BasicBlock *Check = T.createBlock(Exit);
  BasicBlock *Body = T.createBlock(Exit);
  BasicBlock *Increment = T.createBlock(Exit);
  translateChild(T, childAt(Node, 0));
  T.builder.CreateBr(Check);
  setInsertion(T.builder, Check);
  if (ParseTreeNode *Condition = childAt(Node, 1))
    T.builder.CreateCondBr(translateCondition(T, Condition, false), Body, Exit);
  else
    T.builder.CreateBr(Body);
  LoopScope Scope(T, Exit, Increment);
  setInsertion(T.builder, Body);
  translateChild(T, childAt(Node, 3));
  T.builder.CreateBr(Increment);
  setInsertion(T.builder, Increment);
  translateChild(T, childAt(Node, 2));
  T.builder.CreateBr(Check);
  setInsertion(T.builder, Exit);
  markLoop(T);
}

static void translateSwitch(AST_Translator &T, ParseTreeNode *Node) {
  Value *Selector = T.translateRValue(childAt(Node, 0), false);
  if (!Selector)
    Selector = T.builder.getInt32(0);
  BasicBlock *Exit = T.createBlock();
  BasicBlock *Default = T.createBlock(Exit);
  BasicBlock *Body = T.createBlock();
  SwitchInst *Switch = T.builder.CreateSwitch(Selector, Default);
  SwitchScope Scope(T, Exit, Switch);
  setInsertion(T.builder, Body);
  translateChild(T, childAt(Node, 1));
  T.builder.CreateBr(Exit);
  if (!Scope.hasDefault) {
    setInsertion(T.builder, Default);
    T.builder.CreateBr(Exit);
  }
  setInsertion(T.builder, Exit);
}

// The innermost scope of a kind (the front end puts every case, default
// and continue inside one).
static ControlFlowScope *innermostScope(AST_Translator &T, ControlFlowScope::Kind Kind) {
  for (auto It = T.scopeStack.rbegin(), End = T.scopeStack.rend(); It != End; ++It)
    if ((*It)->kind() == Kind)
      return *It;
  return nullptr;
}

static void translateCase(AST_Translator &T, ParseTreeNode *Node) {
  ControlFlowScope *Scope = innermostScope(T, ControlFlowScope::Switch);
  if (!Scope) {
    T.failWithInternalError();
    return;
  }
  BasicBlock *Label = T.createBlock();
  T.builder.CreateBr(Label);
  Value *V = nullptr;
  {
    SaveAndRestore<uint8_t> NoEffects(T.skippingFoldedEffects, 1);
    V = T.translateRValue(childAt(Node, 0), false);
  }
  Label->moveBefore(T.scopeStack.back()->exitBlock);
  setInsertion(T.builder, Label);
  if (!V)
    return;
  if (V->getType()->isVectorTy())
    V = T.builder.CreateExtractElement(V, T.builder.getInt32(0));
  auto *Switch = cast<SwitchInst>(Scope->target);
  Type *SelectorType = Switch->getCondition()->getType();
  if (V->getType() != SelectorType)
    V = T.convertValue(SelectorType, V, 0, 0);
  auto *CaseValue = dyn_cast_or_null<ConstantInt>(V);
  if (!CaseValue) {
    T.failWithInternalError();
    return;
  }
  Switch->addCase(CaseValue, Label);
}

static void translateDefault(AST_Translator &T) {
  ControlFlowScope *Scope = innermostScope(T, ControlFlowScope::Switch);
  if (!Scope) {
    T.failWithInternalError();
    return;
  }
  BasicBlock *Default = cast<SwitchInst>(Scope->target)->getDefaultDest();
  T.builder.CreateBr(Default);
  Default->moveBefore(T.scopeStack.back()->exitBlock);
  Scope->hasDefault = 1;
  setInsertion(T.builder, Default);
}

// Code after a jump goes into a block nothing branches to.
static void continueUnreachable(AST_Translator &T) { setInsertion(T.builder, T.createBlock()); }

static void translateJump(AST_Translator &T, ControlFlowScope *Scope, bool ToExit) {
  if (!Scope) {
    T.failWithInternalError();
    return;
  }
  T.builder.CreateBr(ToExit ? Scope->exitBlock : cast<BasicBlock>(Scope->target));
  continueUnreachable(T);
}

static void translateReturn(AST_Translator &T, ParseTreeNode *Node) {
  ReturnInst *Ret;
  Type *ReturnType = T.currentFunction->getReturnType();
  if (ParseTreeNode *ValueNode = childAt(Node, 0)) {
    Value *V = T.translateRValue(ValueNode, false);
    if (V && V->getType() != ReturnType) {
      uint32_t StructId =
          T.currentFunctionSymbol ? T.currentFunctionSymbol->returnType.structId : 0;
      // A structure read from an interface comes in the interface's layout.
      QualifiedType *ValueType =
          V->getType()->isAggregateType() ? T.getSymbolType(ValueNode->symbolId) : nullptr;
      V = T.convertValue(ReturnType, V, StructId, ValueType ? ValueType->structId : 0);
    }
    if (!V)
      V = UndefValue::get(ReturnType);
    Ret = ReturnType->isVoidTy() ? T.builder.CreateRetVoid() : T.builder.CreateRet(V);
  } else {
    Ret = ReturnType->isVoidTy() ? T.builder.CreateRetVoid()
                                 : T.builder.CreateRet(UndefValue::get(ReturnType));
  }
  if (T.inMainFunction)
    T.mainReturns.push_back(Ret);
  continueUnreachable(T);
}

static void translateDiscard(AST_Translator &T) {
  Function *Discard = getOrInsertBuiltin(*T.module, "VEM::Discard", {}, nullptr, AttributeList());
  if (!Discard->getFunctionType()->getReturnType()->isVoidTy() ||
      Discard->getFunctionType()->getNumParams() != 0) {
    T.failWithInternalError();
    return;
  }
  T.builder.CreateCall(Discard->getFunctionType(), Discard);
  T.moduleFlags->pipelineFlags |=
      PipelineFeature::LowerBuiltins | PipelineFeature::SinkInstructions;
}

void AST_Translator::translateStatement(ParseTreeNode *Node) {
  if (!Node)
    return;
  switch (Node->kind) {
  case PNK_TranslationUnit:
    translateProgramRoot(Node);
    return;
  case PNK_Declaration:
    translateDeclarationList(Node);
    return;
  case PNK_StatementList:
    for (uint32_t I = 0; I < Node->childCount && !hasError; ++I)
      translateStatement(Node->children[I]);
    return;
  case PNK_FunctionDefinition:
    // Definitions are only met directly under the root.
    failWithInternalError();
    return;
  case PNK_If:
    translateIf(*this, Node);
    return;
  case PNK_While:
    translateWhile(*this, Node);
    return;
  case PNK_DoWhile:
    translateDoWhile(*this, Node);
    return;
  case PNK_For:
    translateFor(*this, Node);
    return;
  case PNK_Switch:
    translateSwitch(*this, Node);
    return;
  case PNK_Case:
    translateCase(*this, Node);
    return;
  case PNK_Default:
    translateDefault(*this);
    return;
  case PNK_Break:
    translateJump(*this, scopeStack.empty() ? nullptr : scopeStack.back(), true);
    return;
  case PNK_Continue:
    translateJump(*this, innermostScope(*this, ControlFlowScope::Loop), false);
    return;
  case PNK_Return:
    translateReturn(*this, Node);
    return;
  case PNK_Discard:
    translateDiscard(*this);
    return;
  default:
    translateNode(Node, 0);
    return;
  }
}

void AST_Translator::translateProgramRoot(ParseTreeNode *Root) {
  for (uint32_t I = 0; I < Root->childCount; ++I)
    if (ParseTreeNode *Child = Root->children[I]; Child && Child->kind == PNK_Declaration)
      translateDeclarationList(Child);
  // The companion arguments of opaque struct members point into one
  // container of every such global.
  if (!hiddenArgumentSlots.empty() &&
      (!symbolInfo || !buildSamplerImagePairContainer(*module, *symbolInfo, hiddenArgumentSlots)))
    failWithInternalError();
  // main must resolve to a function; a program without one is refused by
  // the front end, so this is an internal fault.
  auto *MainNode = static_cast<ParseTreeNode *>(parseContext->entryDefinition);
  if (!MainNode) {
    failWithInternalError();
  } else if (!SymTabGetCheckedData(state, symbolTable, MainNode->symbolId, true, SK_Function)) {
    hasError = 1;
  }
  for (uint32_t I = 0; I < Root->childCount; ++I)
    if (ParseTreeNode *Child = Root->children[I]; Child && Child->kind == PNK_FunctionDefinition)
      translateFunctionDefinition(Child);
}

// The front end folds a uniform's constant initialiser into the uniform's
// data and leaves the declarator as a sequence over the uniform alone, with
// no assignment: give the uniform's global that value as its initialiser,
// as an assignment at global scope would have.
static void initialiseFoldedUniform(AST_Translator &T, ParseTreeNode *Declarator) {
  if (T.currentFunction || Declarator->kind != PNK_Sequence || !Declarator->childCount)
    return;
  ParseTreeNode *Leaf = Declarator->children[0];
  if (!Leaf || Leaf->kind != PNK_Leaf)
    return;
  auto *Record = static_cast<FullySpecifiedType *>(
      SymTabGetDataNoCheck(T.state, T.symbolTable, Leaf->symbolId));
  if (!Record || Record->kind != SK_Variable || !Record->constantValue ||
      Record->type.storageQualifier != GSQ_Uniform || Record->type.blockMember)
    return;
  auto Known = T.symbolValues.find(Leaf->symbolId);
  auto *G =
      Known != T.symbolValues.end() ? dyn_cast_or_null<GlobalVariable>(Known->second) : nullptr;
  if (!G || G->hasInitializer())
    return;
  Constant *C = constantFromData(G->getValueType(), Record->constantValue, 0,
                                 isBoolType(Record->type.typeSpecifier), T.typeTranslator,
                                 Record->type.structId);
  if (!C) {
    T.failWithInternalError();
    return;
  }
  // The application may set the uniform before any draw: the value is a
  // default, which no load may be folded to.
  G->setInitializer(C);
  G->setExternallyInitialized(true);
}

void AST_Translator::translateDeclarationList(ParseTreeNode *Node) {
  for (uint32_t I = 0; I < Node->childCount; ++I) {
    ParseTreeNode *Declarator = Node->children[I];
    if (!Declarator)
      continue;
    translateRValue(Declarator, true);
    if (!hasError)
      initialiseFoldedUniform(*this, Declarator);
    // A folded uniform's declarator is a sequence over its leaf.
    ParseTreeNode *Leaf = Declarator->kind == PNK_Sequence && Declarator->childCount
                              ? Declarator->children[0]
                              : Declarator;
    if (!currentFunction && carriesSizeEffects(Leaf))
      deferredInitialisations.push_back(Leaf);
    const void *Record = SymTabGetCheckedData(state, symbolTable, Declarator->symbolId, false, 0);
    const QualifiedType *Type = Record ? symbolRecordType(Record) : nullptr;
    if (!Type) {
      // SymTabGetCheckedData counted the unresolved id.
      hasError = 1;
      continue;
    }
    if (isDoubleTypeSpecifier(Type->typeSpecifier))
      moduleFlags->pipelineFlags |= PipelineFeature::EmulateDoubles;
  }
  resetPrecisionState();
}

} // namespace pxc
