//===- FunctionTranslation.cpp - Function definitions ---------------------===//
//
// A GLSL function definition becomes a private LLVM function, or, for
// main, fills "glsl_main". Parameters that are written, structs and large
// arrays are passed by pointer; samplers and images by their pair types;
// the global-scope variables of main (and the opaque members of struct
// parameters) follow as hidden parameters. Functions that main never
// reaches are not translated.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/FunctionTidying.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/frontend/parse/ParseTree.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <string>

using namespace llvm;

namespace pxc {

namespace {

enum InlineMode { IM_None = 0, IM_Always = 1, IM_Never = 2 };

// Arrays of more elements than this are passed by pointer.
constexpr uint64_t kLargestArrayByValue = 10;

uint32_t driverWord(const GLSLCompilerState *State, unsigned Index) {
  return State && State->owner ? State->owner->driverWords[Index] : 0;
}

// The GLSL parameters and the hidden ones of a function being created.
struct ParameterList {
  SmallVector<Type *, 8> types;
  SmallVector<Type *, 4> companionTypes;
  std::map<Type *, uint32_t> companionIndices;
  uint64_t totalSlots = 0;
  InlineMode mode = IM_None;
};

} // namespace

// The IR type of GLSL parameter Index (record R); null when a type could
// not be made (the translation has failed).
static Type *translateParameterType(AST_Translator &T, uint32_t Index, uint32_t SymbolId,
                                    const FullySpecifiedType &R, ParameterList &List) {
  uint32_t Specifier = R.type.typeSpecifier;
  if (Specifier == GTS_AtomicUint) {
    List.mode = IM_Always;
    return Type::getInt32Ty(*T.context)->getPointerTo(1);
  }
  uint8_t HasOpaque = 0;
  Type *Ty = T.translateTypeRecord(R, 0, &HasOpaque);
  if (!Ty)
    return nullptr;
  SamplerImageKind Kind = getSamplerImageKind(Ty);
  if (Kind == SIK_Sampler || Kind == SIK_Image) {
    Ty = Ty->getPointerTo(10);
    List.mode = IM_Always;
  } else if (HasOpaque) {
    if (T.typeSizeInfo->getNumDwords(Ty) == 0)
      Ty = Type::getInt32Ty(*T.context);
    Type *Container = T.declareContainerSymbol(SymbolId, R);
    if (!Container)
      return nullptr;
    Type *Companion = Container->getPointerTo(0);
    List.companionIndices[Companion] = Index;
    List.companionTypes.push_back(Companion);
    List.mode = IM_Always;
  }
  uint64_t Elements = 1;
  for (uint32_t D = 0; D < R.type.arrayDimensionCount && R.type.arraySizes; ++D)
    Elements *= static_cast<uint32_t>(R.type.arraySizes[D]);
  if (getSamplerImageKind(Ty) == SIK_SamplerImagePair) {
    uint32_t Sampler = IsSamplerType(Specifier) ? Specifier : 0;
    uint32_t Image = IsImageType(Specifier) ? Specifier : 0;
    Ty = T.typeTranslator.getLocalSamplerImagePairType(Sampler, Image,
                                                       T.pairTypeHasExtraSuffix(Specifier));
    if (!Ty)
      return nullptr;
    // An array of samplers arrives as the array of its elements' local
    // pairs, every dimension in one, each element wrapped as a uniform
    // array's is; the call is inlined, so that each element is read where
    // the argument's is.
    if (R.type.arrayDimensionCount) {
      Ty = ArrayType::get(StructType::get(*T.context, ArrayRef<Type *>(Ty)), Elements);
      List.mode = IM_Always;
    }
  }
  if (Specifier == GTS_Struct || R.type.parameterQualifier == GPQ_Out ||
      R.type.parameterQualifier == GPQ_InOut)
    Ty = Ty->getPointerTo(0);
  else if (R.type.arrayDimensionCount && Elements > kLargestArrayByValue)
    Ty = Ty->getPointerTo(0);
  return Ty;
}

// Creates the LLVM function of a user function and binds its arguments.
// False when a type could not be made.
static bool createUserFunction(AST_Translator &T, FunctionRecord &F, ParameterList &List) {
  for (uint32_t I = 0; I < F.parameterCount; ++I) {
    auto *R = static_cast<FullySpecifiedType *>(
        SymTabGetCheckedData(T.state, T.symbolTable, F.parameterIds[I], true, SK_Variable));
    if (!R) {
      T.hasError = 1;
      return false;
    }
    Type *Ty = translateParameterType(T, I, F.parameterIds[I], *R, List);
    if (!Ty)
      return false;
    List.totalSlots += T.typeSizeInfo->getNumDwords(Ty);
    List.types.push_back(Ty);
  }
  for (const auto &Entry : T.globalScopeValues) {
    auto *R = static_cast<FullySpecifiedType *>(
        SymTabGetCheckedData(T.state, T.symbolTable, Entry.first, true, SK_Variable));
    Type *Ty = R ? T.translateTypeRecord(*R, R->arraySize, nullptr) : nullptr;
    if (!Ty) {
      T.hasError = 1;
      return false;
    }
    List.types.push_back(Ty->getPointerTo(0));
  }
  List.types.append(List.companionTypes.begin(), List.companionTypes.end());

  FullySpecifiedType ReturnRecord;
  ASTInitFullySpecifiedType(&ReturnRecord);
  ReturnRecord.type = F.returnType;
  Type *ReturnType = T.translateTypeRecord(ReturnRecord, 0, nullptr);
  if (!ReturnType)
    return false;
  Function *Fn = Function::Create(
      FunctionType::get(ReturnType, List.types, false), GlobalValue::PrivateLinkage,
      T.module->getDataLayout().getProgramAddressSpace(), F.name ? F.name : "", T.module);
  T.currentFunction = Fn;
  if (ReturnType->isArrayTy())
    List.mode = IM_Always;
  else if (List.mode == IM_None &&
           driverWord(T.state, GLSL_DRIVER_MAX_PARAMETER_SLOTS) < List.totalSlots)
    List.mode = IM_Always;

  PrecisionState Current{T.builder.getInserter().FastMathWord, T.mediumPrecision, nullptr};
  auto Arg = Fn->arg_begin();
  for (uint32_t I = 0; I < F.parameterCount; ++I, ++Arg) {
    T.pointerPrecision[&*Arg] = Current;
    T.symbolValues[F.parameterIds[I]] = &*Arg;
  }
  for (const auto &Entry : T.globalScopeValues) {
    T.pointerPrecision[&*Arg] = Current;
    T.symbolValues[Entry.first] = &*Arg;
    Arg->setName(Entry.second->getName());
    ++Arg;
  }
  for (; Arg != Fn->arg_end(); ++Arg) {
    T.pointerPrecision[&*Arg] = Current;
    Arg->setName(std::to_string(List.companionIndices[Arg->getType()]) + "_smpc_" + Fn->getName());
  }
  T.builder.SetInsertPoint(BasicBlock::Create(*T.context, "", Fn));
  return true;
}

void AST_Translator::translateFunctionDefinition(ParseTreeNode *Node) {
  inMainFunction = 0;
  auto *F = static_cast<FunctionRecord *>(
      SymTabGetCheckedData(state, symbolTable, Node->symbolId, true, SK_Function));
  if (!F) {
    // The id of an accepted program always resolves; the lookup counted it.
    hasError = 1;
    return;
  }
  currentFunctionSymbol = F;
  bool IsMain = Node == parseContext->entryDefinition;
  if (F->visitCount == 0 && !IsMain)
    return;

  ParameterList List;
  if (IsMain) {
    inMainFunction = 1;
    currentFunction = moduleFlags->mainFunction;
    if (currentFunction->empty())
      BasicBlock::Create(*context, "", currentFunction);
    builder.SetInsertPoint(&currentFunction->front());
  } else {
    uint32_t CallMode = driverWord(state, GLSL_DRIVER_CALL_MODE);
    List.mode = CallMode <= IM_Never ? static_cast<InlineMode>(CallMode) : IM_None;
    if (shaderType == 4 || shaderType == 5)
      List.mode = IM_Always;
    if (!createUserFunction(*this, *F, List)) {
      if (!hasError)
        failWithInternalError();
      currentFunction = nullptr;
      return;
    }
  }

  symbolValues[Node->symbolId] = currentFunction;
  if (IsMain) {
    translateDeferredInitialisations();
    beginMainBody();
  }
  for (uint32_t I = 0; I < Node->childCount && !hasError; ++I)
    if (Node->children[I])
      translateStatement(Node->children[I]);
  finishFunctionBody();

  Type *ReturnType = currentFunction->getReturnType();
  if (ReturnType->isVoidTy()) {
    ReturnInst *Ret = builder.CreateRetVoid();
    if (IsMain)
      mainReturns.push_back(Ret);
  } else {
    builder.CreateRet(UndefValue::get(ReturnType));
  }

  if (IsMain) {
    finishMainFunction();
  } else {
    for (const auto &Entry : globalScopeValues)
      symbolValues[Entry.first] = nullptr;
    if (List.mode == IM_Always)
      currentFunction->addFnAttr(Attribute::AlwaysInline);
    else if (driverWord(state, GLSL_DRIVER_CALL_MODE) == 2)
      currentFunction->addFnAttr(Attribute::NoInline);
  }

  orderEntryBlock(currentFunction->front());
  splitAggregateAccesses(*currentFunction);
  currentFunction = nullptr;
}

} // namespace pxc
