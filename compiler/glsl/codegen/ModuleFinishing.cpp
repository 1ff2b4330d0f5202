//===- ModuleFinishing.cpp - The module once the tree is translated -------===//
//
// The last steps before the first pipeline: the module-level metadata that
// later passes and the writer read, the stage's finishing step and the
// removal of main's prologue marks (they only order main's entry block
// during translation).
//
//===----------------------------------------------------------------------===//

#include "glsl/codegen/ASTTranslator.h"
#include "glsl/codegen/DoubleValues.h"
#include "glsl/codegen/FragmentOutputLocations.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/GlobalOrder.h"
#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/LocationEntries.h"
#include "glsl/codegen/ModuleMetadata.h"
#include "glsl/codegen/SymbolPrescan.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/codegen/VertexInputLocations.h"

#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "target/Analysis/SamplerImageTypes.h"
#include "target/Utils/AddressSpaces.h"
#include "target/Utils/NameUtils.h"
#include "target/Utils/RecursiveValueEraser.h"
#include "target/ZYTPipelineFeatures.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <map>
#include <vector>

using namespace llvm;

namespace pxc {

namespace {

// A main whose entry block was never closed (a program without a tree)
// still returns, so that the pipelines see a well-formed module.
void closeMainFunction(AST_Translator &T) {
  Function *Main = T.moduleFlags->mainFunction;
  if (Main->empty())
    BasicBlock::Create(*T.context, "", Main);
  BasicBlock &Last = Main->back();
  if (Last.getTerminator())
    return;
  IRBuilderBase::InsertPointGuard Guard(T.builder);
  T.builder.SetInsertPoint(&Last);
  T.mainReturns.push_back(T.builder.CreateRetVoid());
}

// Main's prologue marks order its entry block during translation only.
void dropPrologueMarks(Function &Main) {
  LLVMContext &Ctx = Main.getContext();
  unsigned Prologue = Ctx.getMDKindID("prologue");
  unsigned Precedence = Ctx.getMDKindID("precedence");
  for (Instruction &I : Main.front()) {
    if (isa<AllocaInst>(I))
      continue;
    if (!I.getMetadata(Prologue))
      break;
    I.setMetadata(Prologue, nullptr);
    I.setMetadata(Precedence, nullptr);
  }
}

// The record of a compiler or program global, by the key its name holds;
// null for a global without one.
TranslatedSymbol *recordOfGlobal(const TranslatedSymbolInfo *Info, const GlobalVariable &G) {
  if (!Info)
    return nullptr;
  StringRef Key = decodeLengthPrefixedName(G.getName());
  return Info->findByName(Key.data(), Key.size());
}

// Stage outputs and the other spaces whose invariant values must not be
// recomputed differently in each caller.
bool isInlinedOutputSpace(unsigned AddressSpace) {
  return AddressSpace == 13 || AddressSpace == 14 || AddressSpace == 15 || AddressSpace == 22;
}

// Marks every function called on the way from G to the values it reaches
// alwaysinline (unless noinline), so that an invariant output is computed
// the same way wherever it is written.
void inlineValueClosure(GlobalVariable &G) {
  SmallPtrSet<Value *, 32> Seen;
  SmallVector<Value *, 32> Work{&G};
  while (!Work.empty()) {
    Value *V = Work.pop_back_val();
    if (!Seen.insert(V).second)
      continue;
    if (auto *Call = dyn_cast<CallInst>(V))
      if (Function *Callee = Call->getCalledFunction())
        if (!Callee->hasFnAttribute(Attribute::NoInline))
          Callee->addFnAttr(Attribute::AlwaysInline);
    if (isa<GlobalVariable>(V) || isa<AllocaInst>(V)) {
      for (User *U : V->users())
        Work.push_back(U);
    } else if (auto *Load = dyn_cast<LoadInst>(V)) {
      Value *Ptr = Load->getPointerOperand();
      if (Ptr->getType()->getScalarType()->getPointerAddressSpace() == 0)
        Work.push_back(Ptr);
    } else if (auto *Store = dyn_cast<StoreInst>(V)) {
      Work.push_back(Store->getValueOperand());
    } else if (auto *I = dyn_cast<Instruction>(V)) {
      for (Value *Operand : I->operands())
        Work.push_back(Operand);
    }
  }
}

// Globals of address space 0 keep their places; the others are grouped by
// ascending address space, each group in its fixed order, after them.
void orderGlobals(Module &M, const TranslatedSymbolInfo *Info,
                  const std::vector<PlacedVariable> &VertexInputs) {
  std::map<unsigned, std::vector<GlobalOrderElement>> Groups;
  uint32_t Position = 0;
  for (GlobalVariable &G : M.globals()) {
    unsigned Space = G.getType()->getAddressSpace();
    if (Space != 0)
      Groups[Space].push_back(GlobalOrderElement{Position++, &G});
  }
  for (auto &Group : Groups) {
    std::vector<GlobalOrderElement> &Elements = Group.second;
    if (Info && Elements.size() > 1) {
      std::vector<std::pair<GlobalOrderKey, GlobalOrderElement>> Keyed;
      for (const GlobalOrderElement &E : Elements)
        Keyed.push_back({makeGlobalOrderKey(*Info, E), E});
      if (Group.first == addrspace::VertexInput)
        locateVertexInputs(*Info, VertexInputs, Keyed);
      std::stable_sort(Keyed.begin(), Keyed.end(), [](const auto &A, const auto &B) {
        return precedesGlobal(A.first, B.first);
      });
      for (size_t I = 0; I < Keyed.size(); ++I)
        Elements[I] = Keyed[I].second;
    }
    for (const GlobalOrderElement &E : Elements) {
      E.variable->removeFromParent();
      M.getGlobalList().push_back(E.variable);
    }
  }
}

} // namespace

// Each sampler-image pair composite built from a global gets the sampler's
// index from "VEM::GetSamplerIndex" in place of its own.
void AST_Translator::addSamplerIndices() {
  IRBuilderBase::InsertPointGuard Guard(builder);
  RecursiveValueEraser Eraser(16, nullptr);
  for (GlobalVariable &G : module->globals()) {
    if (G.use_empty() || getSamplerImageKind(G.getValueType()) != SIK_SamplerImagePair)
      continue;
    auto Pairs = samplerPairValues.find(&G);
    if (Pairs == samplerPairValues.end() || Pairs->second.empty())
      continue;
    TranslatedSymbol *Record = recordOfGlobal(symbolInfo, G);
    if (!Record)
      continue;
    for (const auto &Pair : Pairs->second) {
      auto *V = dyn_cast<Instruction>(Pair.second);
      if (!V || !(isa<InsertValueInst>(V) || isa<GetElementPtrInst>(V)))
        continue;
      builder.SetInsertPoint(V);
      auto *Insert = dyn_cast<InsertValueInst>(V);
      if (Insert) {
        auto Flags = samplerUseFlags.find(V);
        if (Flags != samplerUseFlags.end())
          Record->driverFlags |= Flags->second;
      }
      Value *Args[] = {&G,
                       Insert ? Insert->getInsertedValueOperand()
                              : static_cast<Value *>(builder.getInt32(0)),
                       builder.getInt32(Record->symbolId)};
      CallInst *Index = emitIntrinsicCall(builder, *module, 26, builder.getInt32Ty(), Args, 3,
                                          G.getName().str(), false);
      Value *Replacement =
          !Index   ? nullptr
          : Insert ? builder.CreateInsertValue(Insert->getAggregateOperand(), Index, 2)
                   : emitRecordedInstruction(cast<GetElementPtrInst>(V)->getPointerOperand(),
                                             {builder.getInt32(0), Index, builder.getInt32(0)}, "");
      if (!Replacement) {
        if (!hasError)
          failWithInternalError();
        return;
      }
      V->replaceAllUsesWith(Replacement);
      Eraser.insert(V);
    }
  }
}

void AST_Translator::prescanSymbols(ParseTreeNode *Root) {
  scanSymbolsUntilStable(scannedSymbols, symbolTable, Root);
}

void AST_Translator::finishModule() {
  currentFunction = moduleFlags->mainFunction;
  closeMainFunction(*this);
  // A geometry shader emits its vertices in any of its functions, and
  // those after main are translated once main is finished: its clip
  // distances wait for every vertex. Each vertex takes those written so
  // far; what is written after the last one reaches no vertex.
  if (shaderType == 3) {
    IRBuilderBase::InsertPointGuard Guard(builder);
    defineClipDistances(emittedVertices);
    writeClipDistances(emittedVertices);
  }
  for (GlobalVariable &G : module->globals()) {
    if (G.use_empty() || !isInlinedOutputSpace(G.getType()->getAddressSpace()))
      continue;
    TranslatedSymbol *Record = recordOfGlobal(symbolInfo, G);
    if (Record && Record->symbol && (Record->symbol->type.auxiliaryQualifiers & AB_Invariant))
      inlineValueClosure(G);
  }
  const GLSLCompilerData *Data = state ? state->owner : nullptr;
  if (moduleFlags->factFlags & SMF_SamplerIndexPropagation) {
    if (Data)
      writeTextureOffsetsMetadata(*module, Data->driverWords[GLSL_DRIVER_TEXTURE_OFFSET_MIN],
                                  Data->driverWords[GLSL_DRIVER_TEXTURE_OFFSET_MAX]);
    addSamplerIndices();
  }
  if (state && state->localSizeDeclared[0] && state->localSizeDeclared[1] &&
      state->localSizeDeclared[2])
    writeWorkGroupSizeMetadata(*module, state->localSize);
  // The inputs' locations, worked out once: the list of the locations
  // they take and the order of their globals follow them.
  std::vector<PlacedVariable> VertexInputs;
  if (symbolInfo) {
    locateFragmentOutputs(*module, *symbolInfo);
    VertexInputs = placeVertexInputs(*symbolInfo, state ? state->vupRedirect : nullptr);
    listAttributeLocations(*module, VertexInputs);
    // GLSL leaves the attribute count to the link; the code cannot read an
    // input the driver has no attribute to fetch for.
    const uint32_t Attributes =
        Data ? uint32_t(Data->builtInLimits[GLSL_LIMIT_MAX_VERTEX_ATTRIBS]) : 0;
    if (const PlacedVariable *Past = inputPastAttributeLimit(VertexInputs, Attributes)) {
      const char *Name = SymTabGetSymbolName(symbolTable, Past->symbolId);
      const uint64_t Last =
          uint64_t(Past->location) + std::max<uint64_t>(Past->shape.locations, 1) - 1;
      InfoLogAddError(
          state ? state->infoLog : nullptr,
          "'%s' : vertex input takes locations %u to %llu, but gl_MaxVertexAttribs is %u\n",
          Name ? Name : "", Past->location, static_cast<unsigned long long>(Last), Attributes);
      hasError = 1;
    }
  }
  orderGlobals(*module, symbolInfo, VertexInputs);
  finishTranslation();
  writeShaderTypeMetadata(*module, moduleResult->shaderType);
  writeModRefMetadata(*module);
  if (Data)
    writeLanguageMetadata(*module, Data->languageProfile);
  dropPrologueMarks(*moduleFlags->mainFunction);
  // Reading a double global or declaring a double variable sets this;
  // doubles reached through a member, a call or a constructor name no
  // double variable, so the module's own code is searched for those.
  if (!(moduleFlags->pipelineFlags & PipelineFeature::EmulateDoubles) &&
      computesWithDoubles(*module))
    moduleFlags->pipelineFlags |= PipelineFeature::EmulateDoubles;
}

} // namespace pxc
