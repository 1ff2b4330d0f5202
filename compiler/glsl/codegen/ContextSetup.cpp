//===- ContextSetup.cpp - Adapting a GLSL module to its stage -------------===//
#include "glsl/codegen/ContextSetup.h"

#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/SamplerQueries.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "passes/feature/InsertedCalls.h"
#include "target/Analysis/TypeSizeInfo.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

ContextUpdate::ContextUpdate(GLSLCompilerState *State, TranslatedSymbolInfo *SymbolInfo,
                             GLSLModuleResult *ModuleResult, ShaderModuleFlags *ModuleFlags,
                             uint32_t *PassRequests)
    : NamedCompilerObject("Context_Update", State, ModuleResult->symbolTable),
      symbolInfo(SymbolInfo), moduleResult(ModuleResult), moduleFlags(ModuleFlags),
      passRequests(PassRequests),
      samplesTextures((ModuleFlags->factFlags & SamplesTexturesFact) != 0) {
  *PassRequests = 0;
}

ContextUpdate::~ContextUpdate() = default;

void ContextUpdate::defineSamplerQueries(Module &M) {
  if (!pxc::defineSamplerQueries(M, *symbolInfo, getBuilder(M.getContext()), *passRequests))
    failWithInternalError();
}

GLSLIRBuilder &ContextUpdate::getBuilder(LLVMContext &Ctx) {
  if (!builder)
    builder = std::make_unique<GLSLIRBuilder>(Ctx, ConstantFolder(), PrecisionInserter(0, false));
  return *builder;
}

ContextSetupChange ContextUpdate::change() const {
  // Some operations split blocks through the builder; those say so.
  if (blocksChanged)
    return ContextSetupChange::ChangedBlocks;
  if (moduleChanged || builder)
    return ContextSetupChange::KeptBlocks;
  return ContextSetupChange::None;
}

std::unique_ptr<ContextUpdate> createContextUpdate(uint32_t ShaderType, GLSLCompilerState *State,
                                                   TranslatedSymbolInfo *SymbolInfo,
                                                   GLSLModuleResult *ModuleResult,
                                                   ShaderModuleFlags *ModuleFlags,
                                                   uint32_t *PassRequests) {
  switch (ShaderType) {
  case 0:
    return std::make_unique<VertexContextUpdate>(State, SymbolInfo, ModuleResult, ModuleFlags,
                                                 PassRequests);
  case 1:
    return std::make_unique<FragmentContextUpdate>(State, SymbolInfo, ModuleResult, ModuleFlags,
                                                   PassRequests);
  case 2:
    return std::make_unique<ComputeContextUpdate>(State, SymbolInfo, ModuleResult, ModuleFlags,
                                                  PassRequests);
  case 3:
  case 4:
  case 5:
    return std::make_unique<GeometryTessContextUpdate>(State, SymbolInfo, ModuleResult, ModuleFlags,
                                                       PassRequests, ShaderType);
  default:
    return nullptr;
  }
}

void reportContextSetupError(Module &M, GLSLCompilerState *State) {
  M.getOrInsertNamedMetadata("GLSL.HasCompilerError");
  CountInternalError(StateInfoLog(State));
}

// Every global of the global address space that some instruction stores to.
static bool storesToGlobalMemory(Module &M) {
  bool Found = false;
  for (GlobalVariable &G : M.globals())
    if (G.getAddressSpace() == 1 && findStoreThroughCasts(&G))
      Found = true;
  return Found;
}

// Whether a step called the sampler-id lookup that no step has defined.
static bool needsSamplerIdBody(Module &M) {
  AttributeList Attributes;
  Function *Query =
      M.getFunction(getIntrinsicName(M.getContext(), vem::GetSamplerIDFromIndex, Attributes));
  return Query && Query->isDeclaration() && !Query->use_empty();
}

ContextSetupChange GLSLStageContextSetup::run(Module &M) {
  std::unique_ptr<ContextUpdate> Update = createContextUpdate(
      ModuleResult->shaderType, State, SymbolInfo, ModuleResult, ModuleFlags, PassRequests);
  if (!Update) {
    // The driver makes no other stage; a module that claims one fails.
    reportContextSetupError(M, State);
    return ContextSetupChange::KeptBlocks;
  }
  Update->typeSizeInfo = std::make_unique<TypeSizeInfo>(M);
  if (Update->samplesTextures)
    emulateTextureFilters(*Update, M);
  Update->lowerInputs(M);
  Update->recordInterfaceInfo(M);
  Update->lowerStageBody(M);
  if (storesToGlobalMemory(M)) {
    ModuleFlags->factFlags |= WritesGlobalMemoryFact;
    State->writesGlobalMemory = 1;
  }
  defineImageFormatQueries(*Update, M);
  Update->finishStage(M);
  // Filter emulation and the format queries ask for sampler ids in every
  // stage, but only some stages' last step defines the id lookup: a query
  // left without a body would fail the compile before the writer. A
  // compile that already failed needs none.
  if (!Update->hasError && !M.getNamedMetadata("GLSL.HasCompilerError") && needsSamplerIdBody(M))
    Update->ContextUpdate::defineSamplerQueries(M);
  // The stage counted its internal error; the mark stops the compile.
  if (Update->hasError) {
    M.getOrInsertNamedMetadata("GLSL.HasCompilerError");
    Update->noteModuleChanged();
  }
  return Update->change();
}

StoreInst *findStoreThroughCasts(Value *V) {
  for (User *U : V->users()) {
    if (auto *Store = dyn_cast<StoreInst>(U))
      return Store;
    if (isa<GetElementPtrInst>(U) || isa<BitCastInst>(U))
      if (StoreInst *Store = findStoreThroughCasts(U))
        return Store;
  }
  return nullptr;
}

Value *emitGetSamplerID(ContextUpdate &Update, Module &M, GLSLIRBuilder &Builder, Value *Sampler) {
  Value *Id = nullptr;
  // The code generator's index calls take the sampler's global first:
  // only an i32 first argument is an id.
  if (getInsertedCallAtIndex2(Sampler, &Id) && Id->getType()->isIntegerTy(32))
    return Id;
  Value *Index = Builder.CreateExtractValue(Sampler, 2);
  Type *I32 = Builder.getInt32Ty();
  FunctionType *Type = FunctionType::get(I32, {I32}, false);
  CallInst *Call =
      emitIntrinsicCallWithType(M, Builder, vem::GetSamplerIDFromIndex, Type, &Index, 1, "", false);
  if (!Call)
    Update.failWithInternalError();
  return Call;
}

bool skipAllocasAndPhis(BasicBlock &BB, GLSLIRBuilder &Builder) {
  for (Instruction &I : BB) {
    if (isa<AllocaInst>(I) || isa<PHINode>(I))
      continue;
    Builder.SetInsertPoint(&I);
    return false;
  }
  return true;
}

} // namespace pxc
