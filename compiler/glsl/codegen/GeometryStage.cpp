//===- GeometryStage.cpp - Geometry and tessellation stage operations -----===//
//
// The stage operations of geometry and tessellation shaders that are not
// about per-vertex storage: the input-map and layer built-ins at the start,
// the output patch size, the tessellation levels of invocation 0, the
// emission built-ins, and after main's body the primitive id carried
// between the stages, the point size and the clip distances.
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/PrologueInsertPoint.h"
#include "glsl/codegen/StageBuiltinAccess.h"
#include "glsl/codegen/StageTranslators.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"

#include "glsl/BuiltInNumbers.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "llvmcompat/TypedPointers.h"
#include "target/Pipeline/Pipelines.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <string>

using namespace llvm;

namespace pxc {

namespace {

// Adds the code that geometry and tessellation stages need around the translated program, mostly
// by reading and writing built-in variables. An emitted vertex first gets its clamped layer and
// copied viewport index, and its call is then kept in emittedVertices. The primitive-id path
// replaces a hardware call by a call of a small forwarding function, whose result the tessellation
// stages can also store for the next stage. Failures show as hasError or a null result, which
// callers test before they emit more. Pipeline features the stage needs are collected in
// moduleFlags->pipelineFlags.
constexpr uint32_t GeometryLayer = 123;
constexpr uint32_t GeometryLayerThreshold = 125;
constexpr uint32_t GeometryInputMap = 173;
constexpr uint32_t TessControlInputMap = 174;
constexpr uint32_t TessEvaluationInputMap = 175;
constexpr uint32_t TessInputControlPointSize = 176;
constexpr uint32_t GeometryViewportIndex = 178;

// Flags of the graphics pipeline a tessellation control shader needs.
constexpr uint32_t TessControlPipeline = PipelineFeature::TessControlLoops |
                                         PipelineFeature::EarlyDeadCodeElimination |
                                         PipelineFeature::OptimiseLoops;

// Whether the program's symbol table holds a variable of that name that the
// program assigns or reads.
bool isUsedSymbol(AST_Translator &T, const char *Name) {
  SymbolId Id = 0;
  auto *Record =
      static_cast<FullySpecifiedType *>(SymTabFindByName(T.symbolTable, Name, &Id, false));
  // The kind is tested before the usage flags, since the name may belong to a symbol that is not a
  // variable.
  return Record && Id && Record->kind == SK_Variable &&
         (Record->usageFlags & (UF_Assigned | UF_Read));
}

// Unlike isUsedSymbol, this accepts a symbol of any kind, used or not: being in the table is
// enough.
bool holdsSymbol(AST_Translator &T, const char *Name) {
  SymbolId Id = 0;
  return SymTabFindByName(T.symbolTable, Name, &Id, false) && Id;
}

// Element Index of a tessellation level array; a padded element is a
// struct whose first member holds the value.
Value *levelElement(AST_Translator &T, Value *Levels, uint32_t Index) {
  auto *Array = dyn_cast<ArrayType>(getPointerElementType(Levels->getType()));
  // A type that is not an array, or an array shorter than Index needs, gives null, which ends the
  // caller's loop over the levels.
  if (!Array || Index >= Array->getNumElements())
    return nullptr;
  bool Padded = Array->getElementType()->isStructTy();
  // The third index enters the padding struct and is dropped for a plain array: element 2 is
  // reached by {0, 2} when plain and by {0, 2, 0} when padded.
  Value *Indices[] = {T.builder.getInt32(0), T.builder.getInt32(Index), T.builder.getInt32(0)};
  return T.emitRecordedInstruction(Levels, makeArrayRef(Indices, Padded ? 3 : 2), "");
}

// The value of primitive-id built-in BuiltinId at the insertion point:
// element 0 of the per-vertex input 203, or the built-in's own value.
Value *primitiveIdSource(AST_Translator &T, uint32_t BuiltinId, uint32_t SymbolType) {
  FullySpecifiedType *Record = nullptr;
  Value *Storage = T.findOrDeclareBuiltin(BuiltinId);
  if (!Storage || T.hasError)
    return nullptr;
  T.findBuiltinValue(BuiltinId, &Record);
  Value *V = Storage;
  if (BuiltinId == bivar::QZMPrimIDVsTeOut && Record) {
    // The element index is queued as an access step instead of being emitted here;
    // flushAccessChain below turns the chain into the value.
    T.accessChain.push_back(
        AccessStep{0, T.builder.getInt32(0), Record->symbolId, uint8_t(SymbolType != 5 ? 1 : 0)});
  }
  if (!T.accessChain.empty())
    V = T.flushAccessChain(true);
  if (!V || T.hasError)
    return nullptr;
  // The source may be an address or already a value, and only an address needs the load.
  if (V->getType()->isPointerTy())
    V = loadBuiltin(T, V);
  // The forwarding function takes and returns an i32, so another type cannot be passed on.
  if (!V->getType()->isIntegerTy(32)) {
    T.failWithInternalError();
    return nullptr;
  }
  return V;
}

// The first call of F, or null.
CallInst *firstCall(Function &F) {
  // A function may also be used as a plain operand, so only a use as the callee counts.
  for (User *U : F.users())
    if (auto *Call = dyn_cast<CallInst>(U))
      if (Call->getCalledFunction() == &F)
        return Call;
  return nullptr;
}

} // namespace

// Reroutes a hardware primitive-id read to the source built-in. The first call of the first
// function whose name starts with VEM::GetPrimitiveID is replaced by a call of a new private
// function that returns its argument. The result is that function, or null when the source or the
// hardware call is absent or the source has no usable value.
Function *AST_Translator::createPrimitiveIdFunction(uint32_t BuiltinId) {
  PrologueInsertPoint Place(*this, false, AllPrologue);
  if (!findOrDeclareBuiltin(BuiltinId))
    return nullptr;
  CallInst *Hardware = nullptr;
  for (Function &F : *module)
    if (F.getName().startswith("VEM::GetPrimitiveID")) {
      Hardware = firstCall(F);
      break;
    }
  if (!Hardware)
    return nullptr;

  auto *Type = FunctionType::get(builder.getInt32Ty(), {builder.getInt32Ty()}, false);
  // The hardware function still holds this name in the module, so LLVM makes the new one unique;
  // callers use the returned pointer and not the name.
  Function *Forward = Function::Create(Type, GlobalValue::PrivateLinkage,
                                       Hardware->getCalledFunction()->getName(), module);
  // The source is read just before the call it replaces, so that the new value is defined ahead of
  // the old result's uses.
  builder.SetInsertPoint(Hardware);
  Value *Source = primitiveIdSource(*this, BuiltinId, symbolInfo->shaderType);
  if (!Source) {
    // Nothing calls the new function yet, so it can be erased without leaving uses behind.
    Forward->eraseFromParent();
    return nullptr;
  }
  CallInst *Call = builder.CreateCall(Forward, {Source});
  // Uses move to the new call before the erase, because an instruction that still has uses must
  // not be deleted.
  Hardware->replaceAllUsesWith(Call);
  Hardware->eraseFromParent();
  for (User *U : Call->users())
    if (auto *I = dyn_cast<Instruction>(U)) {
      // Setting metadata to null removes it: instructions that use the forwarded id lose both
      // marks.
      I->setMetadata("prologue", nullptr);
      I->setMetadata("precedence", nullptr);
    }

  BasicBlock *Body = BasicBlock::Create(*context, "", Forward);
  ReturnInst::Create(*context, Forward->getArg(0), Body);
  moduleFlags->pipelineFlags |= PipelineFeature::LowerBuiltins;
  return Forward;
}

// Writes the layer and viewport index that go with the next vertex, each only if findBuiltinValue
// knows the program's built-in. The layer is clamped into a separate built-in, while the viewport
// index is copied unchanged and also appended to Args as an operand of the emit call.
void AST_Translator::layerAndViewportOutputs(SmallVectorImpl<Value *> &Args) {
  if (Value *Layer = findBuiltinValue(GeometryLayer)) {
    Value *Clamped = findOrDeclareBuiltin(bivar::QZMLayer);
    // The threshold is asked for only when the clamped copy exists, so one null test covers both.
    Value *Threshold = Clamped ? findOrDeclareBuiltin(GeometryLayerThreshold) : nullptr;
    if (!Threshold)
      return;
    Value *L = loadBuiltin(*this, Layer);
    Value *Limit = loadBuiltin(*this, Threshold);
    if (!L->getType()->isIntegerTy(32) || L->getType() != Limit->getType() ||
        valueType(Clamped) != L->getType()) {
      failWithInternalError();
      return;
    }
    // Signed compares clamp the layer to the range from 0 to Limit: with a limit of 7, -2 gives 0,
    // 5 stays 5 and 9 gives 7.
    Value *Zero = builder.getInt32(0);
    Value *Low = builder.CreateSelect(builder.CreateICmpSGT(L, Zero), L, Zero);
    storeValue(builder.CreateSelect(builder.CreateICmpSLT(Low, Limit), Low, Limit), Clamped, false);
  }
  if (Value *Viewport = findBuiltinValue(GeometryViewportIndex)) {
    Value *Copy = findOrDeclareBuiltin(bivar::QZMViewportIndex);
    if (!Copy)
      return;
    Value *V = loadBuiltin(*this, Viewport);
    if (V->getType() != valueType(Copy)) {
      failWithInternalError();
      return;
    }
    storeValue(V, Copy, false);
    // The operand is the program's own built-in, not the loaded value or the copy.
    Args.push_back(Viewport);
  }
}

// Requests the stage's input map and the built-ins that go with it. The requests form a chain that
// stops at the first failure, leaving the later ones undone. currentFunction names main only while
// they run and is null again at the end.
void GeometryTessASTTranslator::beginTranslation(ParseTreeNode *) {
  currentFunction = moduleFlags->mainFunction;
  switch (shaderType) {
  case 4:
    inputMapBuiltin = TessControlInputMap;
    moduleFlags->pipelineFlags |= TessControlPipeline;
    if (getBuiltinVariable(TessControlInputMap, 0))
      getBuiltinVariable(TessInputControlPointSize, 0);
    break;
  case 5:
    inputMapBuiltin = TessEvaluationInputMap;
    if (getBuiltinVariable(TessEvaluationInputMap, 0))
      getBuiltinVariable(TessInputControlPointSize, 0);
    break;
  case 3:
    inputMapBuiltin = GeometryInputMap;
    if (!getBuiltinVariable(bivar::PointSize, 0))
      break;
    // The layer and viewport built-ins are requested only when the program itself reads or assigns
    // the matching variable.
    if (isUsedSymbol(*this, "gl_Layer") &&
        (!getBuiltinVariable(bivar::QZMLayer, 0) || !getBuiltinVariable(GeometryLayerThreshold, 0)))
      break;
    if (isUsedSymbol(*this, "gl_ViewportIndex") && !getBuiltinVariable(bivar::QZMViewportIndex, 0))
      break;
    getBuiltinVariable(GeometryInputMap, 0);
    break;
  default:
    inputMapBuiltin = 0;
    break;
  }
  currentFunction = nullptr;
}

// Records the driver's output patch size for shader type 4 as decimal text in named metadata; a
// size of 3 adds a node holding the string 3, and absent compiler data counts as 0.
void GeometryTessASTTranslator::finishTranslation() {
  if (shaderType != 4)
    return;
  const GLSLCompilerData *Data = compilerData(*this);
  uint32_t PatchSize = Data ? Data->driverWords[GLSL_DRIVER_OUTPUT_PATCH_SIZE] : 0;
  Metadata *Text = MDString::get(*context, std::to_string(PatchSize));
  module->getOrInsertNamedMetadata("SPV.API.output_patch_size")
      ->addOperand(MDNode::get(*context, {Text}));
}

void GeometryTessASTTranslator::emitStageBuiltins() {
  // The insertion point moves several times below, and the guard restores it on every return.
  IRBuilderBase::InsertPointGuard Guard(builder);
  uint32_t Type = symbolInfo->shaderType;
  if (Type == 5) {
    // The evaluation stage may be the last before rasterisation: its clip
    // distances reach the clipper as the vertex and geometry stages' do.
    if (!finishPositionAndPointSize() || !writeClipDistances() || hasError)
      return;
  }
  if (shaderType == 4 && mainReturns.size() >= 2)
    moduleFlags->pipelineFlags |= PipelineFeature::TessControlCleanup;

  if (Type == 4 || Type == 5) {
    bool Evaluation = shaderType == 5;
    const char *Name = Evaluation ? "gl_QZMPrimID_VsTeOut" : "gl_QZMPrimID_TcOut";
    uint32_t Source = Evaluation ? bivar::QZMPrimIDTcOut : bivar::QZMPrimIDVsTeOut;
    // Shader type 4 reads the VsTeOut id and writes the TcOut one; type 5 does the reverse.
    uint32_t Target = Evaluation ? bivar::QZMPrimIDVsTeOut : bivar::QZMPrimIDTcOut;
    bool Forwarded = holdsSymbol(*this, Name);
    if (!Forwarded && !isUsedSymbol(*this, "gl_PrimitiveID"))
      return;
    // This runs even when nothing is forwarded, because the program's own reads of gl_PrimitiveID
    // still have to be rerouted. Null without an error is not a failure here.
    Function *Forward = createPrimitiveIdFunction(Source);
    if (hasError || !Forwarded)
      return;
    Value *Output = findOrDeclareBuiltin(Target);
    if (!Output)
      return;
    CallInst *Call = Forward ? firstCall(*Forward) : nullptr;
    Value *Id = Call;
    if (Call) {
      // The store goes in front of the call's first listed user, or right after the call when its
      // result is unused.
      auto *User = Call->user_empty() ? nullptr : dyn_cast<Instruction>(*Call->user_begin());
      if (User)
        builder.SetInsertPoint(User);
      else
        builder.SetInsertPoint(Call->getNextNode());
    } else {
      // No read of gl_PrimitiveID made a hardware call to forward: the
      // source's value goes straight to the next stage.
      PrologueInsertPoint Place(*this, false, AllPrologue);
      Id = primitiveIdSource(*this, Source, Type);
      if (!Id)
        return;
      if (valueType(Output) != Id->getType()) {
        failWithInternalError();
        return;
      }
      storeValue(Id, Output, false);
      return;
    }
    if (valueType(Output) != Id->getType()) {
      failWithInternalError();
      return;
    }
    storeValue(Id, Output, false);
    return;
  }

  // A geometry shader needs only its own reads rerouted; no id is stored for a later stage here.
  if (Type == 3 && isUsedSymbol(*this, "gl_PrimitiveIDIn"))
    createPrimitiveIdFunction(bivar::QZMPrimIDVsTeOut);
}

// Makes invocation 0 of a tessellation control shader start main with its levels at zero. The
// other invocations store back the value they have just loaded, so no branch is needed.
void GeometryTessASTTranslator::beginMainBody() {
  if (!inMainFunction || symbolInfo->shaderType != 4)
    return;
  Value *Outer = findBuiltinValue(bivar::TessLevelOuter);
  Value *Inner = findBuiltinValue(bivar::TessLevelInner);
  if (!Outer && !Inner)
    return;
  Value *Invocation = findOrDeclareBuiltin(bivar::TessControlInvocationID);
  if (!Invocation)
    return;
  Value *Id = loadBuiltin(*this, Invocation);
  if (!Id->getType()->isIntegerTy(32)) {
    failWithInternalError();
    return;
  }
  Value *First = builder.CreateICmpEQ(Id, builder.getInt32(0));
  // The counts are upper bounds: a shorter array ends its loop early through levelElement.
  const std::pair<Value *, uint32_t> Levels[] = {{Outer, 4}, {Inner, 2}};
  for (const auto &L : Levels) {
    Value *Array = L.first;
    if (!Array)
      continue;
    for (uint32_t I = 0; I < L.second; ++I) {
      Value *Element = levelElement(*this, Array, I);
      if (!Element)
        break;
      Value *Old = loadBuiltin(*this, Element);
      if (!Old->getType()->isFloatingPointTy()) {
        failWithInternalError();
        return;
      }
      storeValue(builder.CreateSelect(First, ConstantFP::get(Old->getType(), 0.0), Old), Element,
                 false);
    }
  }
}

// Translates the emission built-ins; null without an error means that the id is not one of them.
// Ending a primitive needs only its call, while the two vertex forms share the tail below, which
// writes outputs first.
Value *GeometryTessASTTranslator::translateStageBuiltinCall(uint32_t BuiltinFunctionId,
                                                            ArrayRef<Value *> Args) {
  uint8_t Intrinsic = 0;
  std::string Suffix;
  SmallVector<Value *, 4> Outputs;
  switch (BuiltinFunctionId) {
  case bifn::EndPrimitive: {
    CallInst *Call = emitIntrinsicCall(builder, *module, vem::EndPrimitive, builder.getVoidTy(),
                                       nullptr, 0, "", true);
    if (!Call)
      failWithInternalError();
    return Call;
  }
  case bifn::EndStreamPrimitive: {
    // The stream, a constant expression, is the one argument.
    CallInst *Call = emitIntrinsicCall(builder, *module, vem::Named, builder.getVoidTy(),
                                       Args.data(), Args.size(), "VEM::EndStreamPrimitive", false);
    if (!Call)
      failWithInternalError();
    return Call;
  }
  case bifn::EmitVertex:
    Intrinsic = vem::EmitVertex;
    break;
  case bifn::EmitStreamVertex:
    Intrinsic = vem::EmitStreamVertex;
    Suffix = "i";
    break;
  default:
    return nullptr;
  }
  // The stream comes first: the writer reads it as the call's first
  // operand, ahead of a written viewport index.
  if (BuiltinFunctionId == bifn::EmitStreamVertex)
    Outputs.append(Args.begin(), Args.end());
  // The outputs are stored before the emit call, because a vertex takes the output values current
  // at that call.
  layerAndViewportOutputs(Outputs);
  if (hasError)
    return nullptr;
  CallInst *Call = emitIntrinsicCall(builder, *module, Intrinsic, builder.getVoidTy(),
                                     Outputs.data(), Outputs.size(), Suffix, false);
  if (!Call) {
    failWithInternalError();
    return nullptr;
  }
  fixPointSize(Call);
  emittedVertices.push_back(Call);
  return Call;
}

} // namespace pxc
