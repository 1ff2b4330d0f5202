//===- UserCalls.cpp - Calls of user functions and subroutines ------------===//
//
// User functions are translated before their callers and called directly.
// Writable parameters, structs and large arrays travel by pointer to an
// entry alloca of the caller; out and inout values are copied back after
// the call. The global-scope variables of main follow as hidden trailing
// parameters, found by name, and a struct parameter that holds samplers
// gets its part of the sampler container as a companion.
//
// A call through a subroutine uniform calls one dispatch function per
// subroutine type, which switches on the uniform's value (the symbol id of
// the chosen implementation).
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/AnchorCalls.h"
#include "glsl/codegen/BuiltinCallArguments.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Pipeline/Pipelines.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <cctype>
#include <cstring>
#include <map>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// Arrays of more elements than this are passed by pointer.
constexpr uint64_t LargestArrayByValue = 10;

// The flags a subroutine uniform's record gets when it is called: used,
// and selected at run time.
constexpr uint32_t CalledSubroutineFlags = 0x401;

// The barrier mark of a function whose body waits at a barrier.
bool hasBarrierMark(const Function &F) {
  return F.getMetadata(LLVMContext::MD_unpredictable) != nullptr;
}

void copyBarrierMark(const Function &From, Function *To) {
  if (To && hasBarrierMark(From) && !hasBarrierMark(*To))
    To->setMetadata(LLVMContext::MD_unpredictable, From.getMetadata(LLVMContext::MD_unpredictable));
}

uint64_t elementCount(const QualifiedType &Type) {
  uint64_t Count = 1;
  for (uint32_t D = 0; D < Type.arrayDimensionCount && Type.arraySizes; ++D)
    Count *= uint64_t(Type.arraySizes[D] > 0 ? Type.arraySizes[D] : 1);
  return Count;
}

// The arguments of a call: what is passed, and the allocas of out and
// inout parameters, by parameter index.
struct CallArguments {
  SmallVector<Value *, 8> values;
  std::map<uint32_t, AllocaInst *> copies;
};

} // namespace

// The value of an array argument built element by element, each read as
// an index into the argument reads it: the local pair of each element of
// a sampler or image array (Opaque), or each element of an array whose
// elements are globals of their own (the structures holding samplers).
static Value *elementwiseArgument(AST_Translator &T, ParseTreeNode *Argument, ArrayType *Target,
                                  bool Opaque, uint32_t StructId) {
  Argument = UnwrappedNode(Argument);
  const QualifiedType *Declared = Argument ? T.getSymbolType(Argument->symbolId) : nullptr;
  if (!Declared) {
    T.failWithInternalError();
    return nullptr;
  }
  Type *ElementType = Target->getElementType();
  if (Opaque)
    ElementType = ElementType->getStructElementType(0);
  // The argument is translated once, with the steps for the element in
  // front of its chain, so that its indices and their side effects are
  // evaluated once; each element flushes a copy of that chain with its own
  // steps. An array of arrays takes one step a dimension, the innermost
  // in front, as its indices would be written.
  std::vector<uint64_t> Sizes;
  for (uint32_t D = 0; D < Declared->arrayDimensionCount && Declared->arraySizes; ++D)
    Sizes.push_back(uint64_t(Declared->arraySizes[D] > 0 ? Declared->arraySizes[D] : 1));
  if (Sizes.empty())
    Sizes.push_back(Target->getNumElements());
  std::list<AccessStep> Outer;
  Outer.swap(T.accessChain);
  for (size_t D = Sizes.size(); D-- > 0;) {
    T.recordListEntry(1, Argument->symbolId, T.builder.getInt32(0), Opaque);
    T.accessChain.back().dimension = uint8_t(D);
  }
  T.translateNode(Argument, 1);
  std::list<AccessStep> Chain;
  Chain.swap(T.accessChain);
  T.accessChain.swap(Outer);
  if (!T.hasError && Chain.size() < Sizes.size())
    T.failWithInternalError();
  if (T.hasError)
    return nullptr;
  // A flush consumes the values it selects from; each element starts from
  // the same ones.
  const std::map<uint32_t, Value *> Selected = T.selectedValues;
  Value *Array = UndefValue::get(Target);
  for (uint64_t K = 0; K < Target->getNumElements(); ++K) {
    Outer.swap(T.accessChain);
    T.accessChain = Chain;
    uint64_t Rest = K;
    auto Step = T.accessChain.begin();
    for (size_t D = Sizes.size(); D-- > 0; ++Step) {
      Step->step = T.builder.getInt32(uint32_t(Rest % Sizes[D]));
      Rest /= Sizes[D];
    }
    T.selectedValues = Selected;
    Value *Element = T.flushAccessChain(true);
    T.accessChain.clear();
    T.accessChain.swap(Outer);
    if (!Element || T.hasError)
      return nullptr;
    // An element of a uniform is read as an argument of its type is; one
    // of a parameter array passed on is a value already, or the local pair
    // in the copy a dynamic index into that array reads from.
    if (Element->getType()->isPointerTy()) {
      Value *Loaded =
          T.loadWithPrecisionState(getPointerElementType(Element->getType()), Element, false);
      bool LocalPair = getSamplerImageKind(Loaded->getType()) == SIK_SamplerImagePairLocal;
      Element =
          Opaque && !LocalPair ? T.assembleOpaqueDescriptor(*Declared, Element, Loaded) : Loaded;
      if (!Element)
        return nullptr;
    }
    // The parameter's elements keep the wrapper a uniform array's element
    // has; a selected element comes without it.
    auto *Wrapper = dyn_cast<StructType>(ElementType);
    if (!Opaque && Wrapper && Wrapper->getNumElements() == 1 &&
        Wrapper->getElementType(0) == Element->getType())
      Element = T.builder.CreateInsertValue(UndefValue::get(Wrapper), Element, {0u});
    if (!Opaque && Element->getType() != ElementType)
      Element = T.convertValue(ElementType, Element, StructId, Declared->structId);
    if (!Element || T.hasError || Element->getType() != ElementType) {
      if (!T.hasError)
        T.failWithInternalError();
      return nullptr;
    }
    Array = Opaque ? T.builder.CreateInsertValue(Array, Element, {unsigned(K), 0u})
                   : T.builder.CreateInsertValue(Array, Element, {unsigned(K)});
  }
  return Array;
}

// The value of an argument in the parameter's type; null on failure.
static Value *argumentValue(AST_Translator &T, ParseTreeNode *Argument, Type *Target,
                            uint32_t StructId) {
  auto *Array = dyn_cast<ArrayType>(Target);
  auto *Element = Array ? dyn_cast<StructType>(Array->getElementType()) : nullptr;
  if (Element && Element->getNumElements() == 1 &&
      getSamplerImageKind(Element->getElementType(0)) == SIK_SamplerImagePairLocal)
    return elementwiseArgument(T, Argument, Array, true, StructId);
  Value *V = T.translateRValue(Argument, false);
  QualifiedType *ArgumentType = V ? T.getSymbolType(Argument->symbolId) : nullptr;
  if (!ArgumentType)
    return nullptr;
  // A whole array read as its first element lies in globals of its own,
  // one an element.
  if (Array && V->getType() == Array->getElementType() && ArgumentType->arrayDimensionCount)
    return elementwiseArgument(T, Argument, Array, false, StructId);
  // A structure of samplers and images alone has no data to pass: its
  // parameter is a placeholder word, the samplers travel in the companion.
  if (ArgumentType->typeSpecifier == GTS_Struct && Target->isIntegerTy(32) &&
      T.typeSizeInfo->getNumDwords(V->getType()) == 0)
    return UndefValue::get(Target);
  if (V->getType() != Target)
    V = T.convertValue(Target, V, StructId, ArgumentType->structId);
  return T.hasError ? nullptr : V;
}

// The l-value an out or inout argument goes back to: the argument itself,
// or x for f(float(x)) when conversions are seen through.
static ParseTreeNode *copyBackTarget(AST_Translator &T, ParseTreeNode *Argument,
                                     bool SeeThroughConversions) {
  if (!SeeThroughConversions || Argument->kind != PNK_Call || Argument->childCount != 1 ||
      !Argument->children[0])
    return Argument;
  auto *Call = static_cast<TypedRecord *>(SymTabGetData(T.symbolTable, Argument->symbolId));
  auto *Constructor =
      Call ? static_cast<FunctionRecord *>(SymTabGetData(T.symbolTable, Call->calledFunctionId))
           : nullptr;
  auto *Operand =
      static_cast<TypedRecord *>(SymTabGetData(T.symbolTable, Argument->children[0]->symbolId));
  QualifiedType *OperandType = Operand ? T.getSymbolType(Argument->children[0]->symbolId) : nullptr;
  if (Constructor && Constructor->kind == SK_Function && Constructor->functionKind == 2 &&
      OperandType && OperandType->typeSpecifier == Constructor->returnType.typeSpecifier)
    return Argument->children[0];
  return Argument;
}

// The GLSL arguments of Callee (whose parameters F takes first).
static bool translateArguments(AST_Translator &T, const FunctionRecord &Callee, Function &F,
                               ParseTreeNode *ArgumentList, bool Subroutine, CallArguments &Out) {
  for (uint32_t I = 0; I < Callee.parameterCount; ++I) {
    ParseTreeNode *Argument = I < ArgumentList->childCount ? ArgumentList->children[I] : nullptr;
    auto *Parameter = static_cast<FullySpecifiedType *>(
        SymTabGetCheckedData(T.state, T.symbolTable, Callee.parameterIds[I], true, SK_Variable));
    if (!Parameter || !Argument || Out.values.size() >= F.arg_size()) {
      if (!T.hasError)
        T.failWithInternalError();
      return false;
    }
    const QualifiedType &Declared = Parameter->type;
    uint32_t Qualifier = Declared.parameterQualifier;
    Type *ParameterType = F.getArg(unsigned(Out.values.size()))->getType();
    if (!Subroutine && Declared.typeSpecifier == GTS_AtomicUint) {
      Value *Address = T.translateLValue(Argument);
      if (!Address)
        return false;
      Out.values.push_back(Address);
      continue;
    }
    bool ByCopy = (Qualifier == GPQ_In || Qualifier == GPQ_InOut) &&
                  (Declared.typeSpecifier == GTS_Struct || Qualifier == GPQ_InOut ||
                   (Declared.arrayDimensionCount && elementCount(Declared) > LargestArrayByValue));
    if (ByCopy || Qualifier == GPQ_Out) {
      // An out argument's l-value is evaluated before the call, as an
      // inout one's is by its read.
      if (!ByCopy) {
        T.evaluateTargetIndices(copyBackTarget(T, Argument, !Subroutine));
        if (T.hasError)
          return false;
      }
      Type *Pointee = ParameterType->isPointerTy() ? getPointerElementType(ParameterType) : nullptr;
      AllocaInst *Copy = Pointee ? T.createEntryAlloca(Pointee, true, "", nullptr) : nullptr;
      if (!Copy) {
        T.failWithInternalError();
        return false;
      }
      if (ByCopy) {
        Value *V = argumentValue(T, Argument, Pointee, Declared.structId);
        if (!V)
          return false;
        T.storeValue(V, Copy, false);
      }
      Out.copies[I] = Copy;
      Out.values.push_back(Copy);
      continue;
    }
    if (Qualifier != GPQ_In)
      continue;
    Value *V = argumentValue(T, Argument, ParameterType, Declared.structId);
    if (!V)
      return false;
    Out.values.push_back(V);
  }
  return true;
}

// The container part of a struct argument reached through members or
// elements (g(u.s)): the argument's steps again, addressed in the sampler
// container. The opaque step in front keeps the argument's own selection
// from flushing; it is dropped before the chain is flushed.
static Value *selectedCompanionSource(AST_Translator &T, ParseTreeNode *Argument) {
  std::list<AccessStep> Outer;
  Outer.swap(T.accessChain);
  T.recordListEntry(0, Argument->symbolId, nullptr, 1);
  T.translateNode(Argument, 2);
  Value *Part = nullptr;
  if (!T.hasError && T.accessChain.size() > 1) {
    T.accessChain.pop_front();
    Part = T.flushAccessChain(false, true);
  }
  T.accessChain.clear();
  T.accessChain.swap(Outer);
  return Part;
}

// The container part a struct argument's samplers live in, for the
// companion parameter named "<index>_smpc_<function>".
static Value *samplerCompanionSource(AST_Translator &T, ParseTreeNode *ArgumentList,
                                     StringRef Name) {
  size_t Digits = 0;
  while (Digits < Name.size() && std::isdigit(static_cast<unsigned char>(Name[Digits])))
    ++Digits;
  uint32_t Index = 0;
  if (!Digits || Name.substr(0, Digits).getAsInteger(10, Index) ||
      !Name.substr(Digits).startswith("_smpc_") || Index >= ArgumentList->childCount)
    return nullptr;
  ParseTreeNode *Argument = UnwrappedNode(ArgumentList->children[Index]);
  if (!Argument)
    return nullptr;
  if (Argument->kind != PNK_Leaf)
    return selectedCompanionSource(T, Argument);
  uint32_t SymbolId = Argument->symbolId;
  // A parameter of the function being defined passes on its own companion.
  const FunctionRecord *Current = T.inMainFunction ? nullptr : T.currentFunctionSymbol;
  for (uint32_t K = 0; Current && K < Current->parameterCount; ++K)
    if (Current->parameterIds[K] == SymbolId)
      return T.findNamedValue(std::to_string(K) + "_smpc_" + T.currentFunction->getName().str());
  // A variable's part was given its slot when its storage was made; the
  // container exists by now, so a missing slot is not made up here.
  auto Slot = T.hiddenArgumentSlots.find(SymbolId);
  GlobalVariable *Container = T.module->getGlobalVariable(SamplerContainerName, true);
  Value *Variable = T.translateGlobalSymbol(SymbolId, false);
  if (Slot == T.hiddenArgumentSlots.end() || !Container || !Variable)
    return nullptr;
  Value *Part = T.builder.CreateGEP(Container->getValueType(), Container,
                                    {T.builder.getInt32(0), T.builder.getInt32(Slot->second.slot)});
  T.copyPrecisionState(Container, Part);
  if (!emitAnchorCall(*T.module, T.builder, {Variable->getType()}, {Variable}, false))
    return nullptr;
  return Part;
}

// The hidden parameters of F after the GLSL ones, matched by name.
static bool addHiddenArguments(AST_Translator &T, Function &F, ParseTreeNode *ArgumentList,
                               CallArguments &Out) {
  for (unsigned J = unsigned(Out.values.size()); J < F.arg_size(); ++J) {
    Argument *Parameter = F.getArg(J);
    if (Value *V = T.findNamedValue(Parameter->getName())) {
      Out.values.push_back(V);
      continue;
    }
    Value *Source = samplerCompanionSource(T, ArgumentList, Parameter->getName());
    Type *Pointee =
        Parameter->getType()->isPointerTy() ? getPointerElementType(Parameter->getType()) : nullptr;
    Type *SourceType = Source && Source->getType()->isPointerTy()
                           ? getPointerElementType(Source->getType())
                           : nullptr;
    if (!Pointee || !SourceType) {
      if (!T.hasError)
        T.failWithInternalError();
      return false;
    }
    Value *Copy = T.unwrapContainers(T.loadWithPrecisionState(SourceType, Source, false), Pointee);
    AllocaInst *Companion = T.createEntryAlloca(Pointee, true, "", nullptr);
    if (!Copy || !Companion || T.hasError)
      return false;
    T.storeValue(Copy, Companion, false);
    Out.values.push_back(Companion);
  }
  return true;
}

// Copies out and inout values back into the call's arguments.
static void copyBack(AST_Translator &T, const FunctionRecord &Callee, ParseTreeNode *ArgumentList,
                     const CallArguments &Arguments, bool SeeThroughConversions) {
  for (const auto &[Index, Copy] : Arguments.copies) {
    auto *Parameter =
        static_cast<FullySpecifiedType *>(SymTabGetData(T.symbolTable, Callee.parameterIds[Index]));
    uint32_t Qualifier = Parameter ? Parameter->type.parameterQualifier : 0;
    if (Qualifier != GPQ_Out && Qualifier != GPQ_InOut)
      continue;
    ParseTreeNode *Target = copyBackTarget(T, ArgumentList->children[Index], SeeThroughConversions);
    if (!writeBackOutArgument(T, Target, Copy, &Parameter->type, Parameter->type.structId))
      return;
  }
}

static Value *translateUserFunctionCall(AST_Translator &T, const TypedRecord &Call,
                                        const FunctionRecord &Callee, ParseTreeNode *Node) {
  auto Known = T.symbolValues.find(Node->symbolId);
  if (Known != T.symbolValues.end() && Known->second)
    return Known->second;
  T.moduleFlags->pipelineFlags |= PipelineFeature::InlineCalls;
  auto *F = dyn_cast_or_null<Function>(T.symbolValues[Call.calledFunctionId]);
  if (!F) {
    T.failWithInternalError();
    return nullptr;
  }
  CallArguments Arguments;
  if (!translateArguments(T, Callee, *F, Node, false, Arguments) ||
      !addHiddenArguments(T, *F, Node, Arguments))
    return nullptr;
  CallInst *Result = T.builder.CreateCall(F->getFunctionType(), F, Arguments.values);
  T.moduleFlags->pipelineFlags |= PipelineFeature::LowerBuiltins;
  copyBack(T, Callee, Node, Arguments, true);
  if (T.hasError)
    return nullptr;
  if (!F->getReturnType()->isVoidTy())
    T.storeToLValue(Node, Result, Result, Callee.returnType.structId);
  if (!T.inMainFunction)
    copyBarrierMark(*F, T.currentFunction);
  return Result;
}

// The dispatch function of a subroutine type: a switch on the selector
// (the last parameter) over the implementations' symbol ids.
static Function *buildDispatchFunction(AST_Translator &T, const FunctionRecord &Type,
                                       StringRef Name, llvm::Type *Result,
                                       ArrayRef<Value *> Arguments) {
  SmallVector<llvm::Type *, 8> Parameters;
  for (Value *V : Arguments)
    Parameters.push_back(V->getType());
  auto *FnType = FunctionType::get(Result, Parameters, false);
  Function *Dispatch =
      Function::Create(FnType, GlobalValue::ExternalLinkage,
                       T.module->getDataLayout().getProgramAddressSpace(), Name, T.module);
  GLSLIRBuilder B(T.builder.getContext(), ConstantFolder(), T.builder.getInserter());
  BasicBlock *Entry = BasicBlock::Create(B.getContext(), "entry", Dispatch);
  BasicBlock *Default = BasicBlock::Create(B.getContext(), "default", Dispatch);
  B.SetInsertPoint(Default);
  if (Result->isVoidTy())
    B.CreateRetVoid();
  else
    B.CreateRet(UndefValue::get(Result));
  B.SetInsertPoint(Entry);
  Argument *Selector = Dispatch->getArg(Dispatch->arg_size() - 1);
  SwitchInst *Switch = B.CreateSwitch(Selector, Default, Type.implementationCount);
  SmallVector<Value *, 8> Forwarded;
  for (unsigned I = 0; I + 1 < Dispatch->arg_size(); ++I)
    Forwarded.push_back(Dispatch->getArg(I));
  for (uint32_t J = 0; J < Type.implementationCount; ++J) {
    auto *Implementation = dyn_cast_or_null<Function>(T.symbolValues[Type.implementations[J]]);
    if (!Implementation ||
        Implementation->getFunctionType() !=
            FunctionType::get(Result, ArrayRef<llvm::Type *>(Parameters).drop_back(), false)) {
      Dispatch->eraseFromParent();
      return nullptr;
    }
    BasicBlock *Case = BasicBlock::Create(B.getContext(), "case" + std::to_string(J), Dispatch);
    Switch->addCase(B.getInt32(Type.implementations[J]), Case);
    B.SetInsertPoint(Case);
    CallInst *Call = B.CreateCall(Implementation->getFunctionType(), Implementation, Forwarded);
    if (Result->isVoidTy())
      B.CreateRetVoid();
    else
      B.CreateRet(Call);
    copyBarrierMark(*Implementation, Dispatch);
  }
  return Dispatch;
}

static Value *translateSubroutineCall(AST_Translator &T, const TypedRecord &Call,
                                      const FunctionRecord &Type, ParseTreeNode *Node) {
  if (Type.implementationCount == 0 || !Type.implementations) {
    // GLSL leaves the functions of a subroutine type to the link: the
    // compile-only front end takes the call, but there is no code to call.
    const char *Uniform = SymTabGetSymbolName(T.symbolTable, Call.subroutineUniformId);
    // The type's symbol is "@sub_type@Name".
    const char *TypeName = SymTabGetSymbolName(T.symbolTable, Call.calledFunctionId);
    if (const char *At = TypeName ? std::strrchr(TypeName, '@') : nullptr)
      TypeName = At + 1;
    InfoLogAddErrorAt(T.state ? T.state->infoLog : nullptr, Node->token,
                      "'%s' : no function has the subroutine type '%s' of this subroutine "
                      "uniform\n",
                      Uniform ? Uniform : "", TypeName ? TypeName : "");
    T.hasError = 1;
    return nullptr;
  }
  auto Known = T.symbolValues.find(Node->symbolId);
  if (Known != T.symbolValues.end() && Known->second)
    return Known->second;
  ParseTreeNode *ArgumentList = Node->childCount ? Node->children[0] : nullptr;
  Value *Selector = Node->childCount == 2 ? T.translateNode(Node->children[1], 2)
                                          : T.symbolValues[Call.subroutineUniformId];
  if (!Selector)
    Selector = T.translateGlobalSymbol(Call.subroutineUniformId, false);
  auto *First = dyn_cast_or_null<Function>(T.symbolValues[Type.implementations[0]]);
  if (!ArgumentList || !Selector || !Selector->getType()->isPointerTy() || !First) {
    if (!T.hasError)
      T.failWithInternalError();
    return nullptr;
  }
  if (TranslatedSymbol *Record =
          T.symbolInfo->find(makeSymbolKey(Call.subroutineUniformId, false, false)))
    Record->flags |= CalledSubroutineFlags;
  T.moduleFlags->pipelineFlags |= PipelineFeature::InlineCalls;
  CallArguments Arguments;
  if (!translateArguments(T, Type, *First, ArgumentList, true, Arguments) ||
      !addHiddenArguments(T, *First, ArgumentList, Arguments))
    return nullptr;
  Arguments.values.push_back(
      T.loadWithPrecisionState(getPointerElementType(Selector->getType()), Selector, false));
  const char *Name = SymTabGetSymbolName(T.symbolTable, Call.calledFunctionId);
  Function *Dispatch = Name && *Name ? T.module->getFunction(Name) : nullptr;
  if (!Dispatch) {
    Dispatch =
        buildDispatchFunction(T, Type, Name ? Name : "", First->getReturnType(), Arguments.values);
    if (!Dispatch) {
      T.failWithInternalError();
      return nullptr;
    }
  }
  if (!T.inMainFunction)
    copyBarrierMark(*Dispatch, T.currentFunction);
  CallInst *Result = T.builder.CreateCall(Dispatch->getFunctionType(), Dispatch, Arguments.values);
  copyBack(T, Type, ArgumentList, Arguments, false);
  if (T.hasError)
    return nullptr;
  if (!Dispatch->getReturnType()->isVoidTy())
    T.symbolValues[Node->symbolId] = Result;
  return Result;
}

Value *AST_Translator::translateUserCall(const TypedRecord &Call, const FunctionRecord &Callee,
                                         ParseTreeNode *Node) {
  return Callee.functionKind == 7 ? translateSubroutineCall(*this, Call, Callee, Node)
                                  : translateUserFunctionCall(*this, Call, Callee, Node);
}

} // namespace pxc
