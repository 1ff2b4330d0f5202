//===- FragmentContextOutputs.cpp - Fragment outputs, blending, exits -----===//
//
// The output side of the fragment set-up: how the driver writes the
// fragment's colour (blending in the shader, redirected or packed
// outputs), where the blend constant sits among the uniforms, how many
// temporaries the back end keeps, and what the shader does at its exits
// (depth output, packing into half pairs, default values).
//
//===----------------------------------------------------------------------===//
#include "glsl/codegen/AnchorCalls.h"
#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbol.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/codegen/VertexContextOutputs.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"
#include "glsl_compiler.h"
#include "passes/memory/PointerUseReplacement.h"
#include "target/Analysis/TypeSizeInfo.h"
#include "target/Utils/NameUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

namespace {

// Settles the fragment output interface in recordInterfaceInfo and adds the matching code in
// finishStage. The first must run before the second, because it sets packOutput, which finishStage
// reads to decide whether outputs are packed. Packing replaces each output global by an array of
// words under the same name, so the default stores that follow find the words through the usual
// name lookup. Globals lead to symbol records through their decoded names, and symbol ids lead
// back through internalVariableName.
constexpr uint32_t FragColorBuiltin = 6;
constexpr uint32_t LastFragDataBuiltin = 169;
constexpr uint32_t FragmentShaderFact = 0x1;
constexpr uint32_t DeadCodeRequest = 0x40;
constexpr uint32_t RedirectDropFormat = 140;
constexpr unsigned FragmentOutputSpace = 15;
constexpr unsigned FragmentUniformSpace = 10;
constexpr uint32_t ZeroColourWords[4] = {0, 0, 0, 0};

// Null for a global whose name the symbol information does not know; callers test for it.
TranslatedSymbol *fragmentRecordOfGlobal(const TranslatedSymbolInfo &Info, const GlobalValue &G) {
  return Info.find(decodeLengthPrefixedName(G.getName()).str());
}

// Gives 4 for 3, 4 for 4 and 8 for 5; zero stays zero.
unsigned roundUpToFour(unsigned Words) { return (Words + 3) & ~3u; }

// A single store in the block of the only return: the output has its value
// on every path without a default.
bool writtenOnceBeforeOnlyReturn(GlobalVariable &G, ArrayRef<Instruction *> Returns) {
  // The only use must be the store itself. An output written through an element address has that
  // address as its user and answers false, which merely costs a default store.
  if (!G.hasOneUse() || Returns.size() != 1)
    return false;
  auto *Store = dyn_cast<StoreInst>(G.user_back());
  return Store && Store->getParent() == Returns[0]->getParent();
}

// Setting the same kind again replaces the earlier node, so repeated calls do not pile up. A null
// Main is ignored.
void attachEnabled(Function *Main, StringRef Kind) {
  if (!Main)
    return;
  LLVMContext &Ctx = Main->getContext();
  Main->setMetadata(Kind, MDNode::get(Ctx, {MDString::get(Ctx, "enabled")}));
}

// Whether every user of G is an instruction of Main.
bool usedOnlyInMain(GlobalVariable &G, Function *Main) {
  // A constant expression over G is not an instruction and so answers false, even when only Main
  // uses it.
  for (User *U : G.users()) {
    auto *I = dyn_cast<Instruction>(U);
    if (!I || I->getFunction() != Main)
      return false;
  }
  return true;
}

} // namespace

// Adds up the uniforms in module order, each rounded up to four words, and puts the blend constant
// before the first one that takes the sum over the limit. With a limit of 8 and uniforms of 4, 3
// and 5 words the sums are 4, 8 and 16, so it goes before the third. If all fit it goes last, and
// a limit of zero leaves it in place. The caller must have checked that blendState is not null.
void FragmentContextUpdate::placeBlendConstant(Module &M, GlobalVariable &BlendConstant) {
  uint32_t Limit = state->blendState->constantLimit;
  if (!Limit)
    return;
  uint32_t Sum = 0;
  GlobalVariable *Before = nullptr;
  for (GlobalVariable &G : M.globals()) {
    if (&G == &BlendConstant || G.getAddressSpace() != FragmentUniformSpace)
      continue;
    // Structs of samplers or images take no uniform words.
    if (TranslatedSymbol *Record = fragmentRecordOfGlobal(*symbolInfo, G))
      if (FullySpecifiedType *Symbol = Record->symbol)
        if (Symbol->type.typeSpecifier == GTS_Struct) {
          auto *Definition =
              static_cast<StructDefinition *>(SymTabGetData(symbolTable, Symbol->type.structId));
          if (Definition && (Definition->flags & SF_HasOpaque))
            continue;
        }
    Sum += roundUpToFour(typeSizeInfo->getNumDwords(G.getValueType()));
    if (Sum > Limit) {
      Before = &G;
      break;
    }
  }
  // The global is unlinked but not deleted, so its uses stay valid while it moves. This waits
  // until the scan over the list is done.
  BlendConstant.removeFromParent();
  if (Before)
    M.getGlobalList().insert(Before->getIterator(), &BlendConstant);
  else
    M.getGlobalList().push_back(&BlendConstant);
  noteModuleChanged();
}

void FragmentContextUpdate::recordInterfaceInfo(Module &M) {
  Function *Main = moduleFlags->mainFunction;
  const BlendStateInfo *Blend = state->blendState;
  // A reference into moduleFlags: the demands below only raise it, so the largest one wins and
  // they are not added up.
  uint32_t &Reserved = moduleFlags->reservedTemporaries;
  if (Blend && Blend->integratedBlend) {
    if (TranslatedSymbol *LastFragData =
            symbolInfo->findByBuiltinId(LastFragDataBuiltin, nullptr)) {
      // A negative slot count is taken as 0, since it would turn into a huge unsigned number.
      Reserved = std::max<uint32_t>(Reserved, uint32_t(std::max(LastFragData->slotCount, 0)));
      attachEnabled(Main, "GLSL.Blend.Integrated");
    } else if (Blend->outputCount) {
      // Four temporaries for each output, so two outputs reserve at least 8.
      Reserved = std::max(Reserved, 4 * Blend->outputCount);
    }
  }
  SymbolId BlendConstantId = 0;
  if (SymTabFindByName(symbolTable, "gl_QZMBlendConstColor", &BlendConstantId, false) &&
      BlendConstantId)
    if (GlobalVariable *G = M.getGlobalVariable(internalVariableName(BlendConstantId), true)) {
      if (Blend && Blend->placeConstant)
        placeBlendConstant(M, *G);
      else if (removeAnchorCall(G)) // only the call that kept it alive
        noteModuleChanged();
    }

  // Packing needs the fact flag, no blend state and an owner that allows it. The result is stored
  // in packOutput for finishStage.
  bool Packing = (moduleFlags->factFlags & FragmentShaderFact) && !Blend && state->owner &&
                 (state->owner->optionFlags & GLSL_OPTION_ALLOW_OUTPUT_PACKING);
  if (Packing) {
    state->packOutput = 1;
    attachEnabled(Main, "GLSL.PackOutput");
  } else {
    state->packOutput = 0;
    // The fact is withdrawn along with packOutput, so the two do not disagree when the flag was
    // set but another condition failed.
    moduleFlags->factFlags &= ~FragmentShaderFact;
    if (Blend) {
      attachEnabled(Main, "GLSL.Blend.RedirectOuput");
      auto *Format = static_cast<const uint32_t *>(Blend->targetFormats);
      // With this target format an output whose only use is a store loses that store. What
      // computed the stored value may now be unused, hence the request for dead code removal.
      if (Format && *Format == RedirectDropFormat)
        for (GlobalVariable &G : M.globals()) {
          if (G.getAddressSpace() != FragmentOutputSpace || !G.hasOneUse())
            continue;
          if (auto *Store = dyn_cast<StoreInst>(G.user_back())) {
            Store->eraseFromParent();
            *passRequests |= DeadCodeRequest;
          }
        }
    }
  }
  if (Packing || Blend) {
    uint32_t Sum = 0;
    for (GlobalVariable &G : M.globals()) {
      // Only outputs visible outside the module and in use take part in the sum. A four-component
      // vector and a single float count 4 + 4 = 8 words.
      if (G.hasInternalLinkage() || G.hasPrivateLinkage() || G.use_empty())
        continue;
      TranslatedSymbol *Record = fragmentRecordOfGlobal(*symbolInfo, G);
      if (!Record || (Record->flags & TSF_Internal) || !Record->symbol ||
          Record->symbol->type.storageQualifier != GSQ_FragmentOut)
        continue;
      Sum += roundUpToFour(typeSizeInfo->getNumDwords(G.getValueType()));
    }
    Reserved = std::max(Reserved, Sum);
  }
  if (Reserved) {
    LLVMContext &Ctx = M.getContext();
    // The count is written as a decimal string. addOperand appends, so running this method twice
    // on one module would leave two entries.
    M.getOrInsertNamedMetadata("Temporaries.reserved")
        ->addOperand(MDNode::get(Ctx, {MDString::get(Ctx, std::to_string(Reserved))}));
  }
  if (Reserved || Packing || Blend)
    noteModuleChanged();
}

// Moves the uses of each output to a shadow variable, then packs the shadow's value into 32-bit
// words, two floats to a word, before every return. Main must have a body. The result tells
// whether gl_FragColor was among the outputs, in which case the caller must not store its default
// again.
bool FragmentContextUpdate::packOutputs(Module &M, ArrayRef<Instruction *> Returns) {
  Function *Main = moduleFlags->mainFunction;
  LLVMContext &Ctx = M.getContext();
  GLSLIRBuilder &Builder = getBuilder(Ctx);
  Type *I32 = Type::getInt32Ty(Ctx);
  Type *Float = Type::getFloatTy(Ctx);
  bool ColourPacked = false;
  SmallVector<GlobalVariable *, 8> Outputs;
  // The outputs are collected first, because the loop below adds globals to the list and erases
  // others from it.
  for (GlobalVariable &G : M.globals())
    if (G.getAddressSpace() == FragmentOutputSpace && !G.use_empty())
      Outputs.push_back(&G);
  for (GlobalVariable *Output : Outputs) {
    Type *T = Output->getValueType();
    auto *Array = dyn_cast<ArrayType>(T);
    Type *Component = T;
    // An array output has structs as elements, with the value in member 0. An array of anything
    // else leaves Component null and ends in the error below.
    if (Array) {
      auto *Padded = dyn_cast<StructType>(Array->getElementType());
      Component = Padded && Padded->getNumElements() ? Padded->getElementType(0) : nullptr;
    }
    auto *Vector = Component ? dyn_cast<FixedVectorType>(Component) : nullptr;
    // Only float components pack into halves.
    if (!Component || Component->getScalarType() != Float) {
      failWithInternalError();
      return ColourPacked;
    }
    Value *Shadow = nullptr;
    // A local variable will do when Main alone uses the output. Otherwise other functions must
    // reach the shadow too, so it becomes a global.
    if (usedOnlyInMain(*Output, Main)) {
      skipAllocasAndPhis(Main->getEntryBlock(), Builder);
      Shadow = Builder.CreateAlloca(T);
    } else {
      Shadow = new GlobalVariable(M, T, false, GlobalValue::ExternalLinkage, nullptr,
                                  Output->getName() + "_shadow");
    }
    // The packed words are made from the shadow at every return, after
    // which the outputs' defaults see only those words: the shadow takes
    // the default the output would have had, so that a path that does not
    // write the output packs zeros rather than an unwritten value.
    bool Defaulted = takesOutputDefault(*Output, Returns);
    if (TranslatedSymbol *Record = fragmentRecordOfGlobal(*symbolInfo, *Output))
      ColourPacked |= Record->symbol && Record->symbol->builtinId == FragColorBuiltin;
    collectAndEraseValues(Output, Shadow, nullptr);
    if (Defaulted) {
      // This insertion point lies after the allocas, so the shadow exists before it is cleared,
      // and the shader's own writes come later.
      setInsertPointAfterPhisAndAllocas(Builder, Main->getEntryBlock());
      Builder.CreateStore(Constant::getNullValue(T), Shadow);
    }
    // Each element gets two words whatever its width, so three elements make an array of 6 and a
    // plain output makes one of 2.
    uint64_t Elements = Array ? Array->getNumElements() : 1;
    auto *PackedType = ArrayType::get(I32, 2 * Elements);
    auto *Packed = new GlobalVariable(M, PackedType, Output->isConstant(), Output->getLinkage(),
                                      nullptr, "", Output, Output->getThreadLocalMode(),
                                      FragmentOutputSpace, Output->isExternallyInitialized());
    if (!Output->isDeclaration() && Output->hasInitializer())
      Packed->setInitializer(Constant::getNullValue(PackedType));
    Packed->setAttributes(Output->getAttributes());
    Packed->copyMetadata(Output, 0);
    // The name moves to the new global before the old one goes, so that later lookups by name
    // reach the packed words.
    Packed->takeName(Output);
    // Uses that are still left are pointed at undef, since a global cannot be erased while it is
    // in use.
    Output->replaceAllUsesWith(UndefValue::get(Output->getType()));
    Output->eraseFromParent();

    // One or two components need one word, three or four need two.
    unsigned Components = Vector ? Vector->getNumElements() : 1;
    unsigned Pairs = Vector ? (Components + 1) / 2 : 1;
    auto *PairType = FixedVectorType::get(Float, 2);
    Function *PackPair = declareIntrinsic(
        M, vem::PackHalf2x16, FunctionType::get(I32, {PairType, I32}, false), "vec2", true);
    Function *PackOne = declareIntrinsic(M, vem::PackHalf2x16,
                                         FunctionType::get(I32, {Float, I32}, false), "flt", true);
    if (!PackPair || !PackOne) {
      failWithInternalError();
      return ColourPacked;
    }
    for (Instruction *Return : Returns) {
      Builder.SetInsertPoint(Return);
      Builder.SetCurrentDebugLocation(Return->getDebugLoc());
      for (uint64_t J = 0; J < Elements; ++J) {
        // The last index selects the value in the element's struct and leaves its padding alone.
        Value *Address =
            Array ? Builder.CreateInBoundsGEP(
                        T, Shadow, {Builder.getInt32(0), Builder.getInt32(J), Builder.getInt32(0)})
                  : Shadow;
        Value *Loaded = Builder.CreateLoad(Component, Address);
        for (unsigned P = 0; P < Pairs; ++P) {
          Value *Operand = Loaded;
          Function *Pack = PackOne;
          // The last component of an odd vector has no partner and is packed as a single float.
          // For three components, the first word takes lanes 0 and 1 and the second takes lane 2
          // alone.
          if (Vector && P + 1 == Pairs && Components % 2) {
            Operand = Builder.CreateExtractElement(Loaded, Builder.getInt64(2 * P));
          } else if (Vector) {
            int Mask[] = {int(2 * P), int(2 * P + 1)};
            Operand = Builder.CreateShuffleVector(Loaded, UndefValue::get(Vector), Mask);
            Pack = PackPair;
          }
          Value *Word = Builder.CreateCall(Pack, {Operand, Builder.getInt32(1)});
          // Element J starts at word 2 * J, so the second pair of element 1 lands in word 3. An
          // element with a single pair writes only its even word here.
          Value *Slot = Builder.CreateInBoundsGEP(
              PackedType, Packed, {Builder.getInt32(0), Builder.getInt32(2 * J + P)});
          Builder.CreateStore(Word, Slot);
        }
      }
    }
  }
  noteModuleChanged();
  return ColourPacked;
}

// Answers false for a global without a symbol record. It judges by the uses the output has, so it
// must be asked before they move to the shadow.
bool FragmentContextUpdate::takesOutputDefault(GlobalVariable &Output,
                                               ArrayRef<Instruction *> Returns) {
  TranslatedSymbol *Record = fragmentRecordOfGlobal(*symbolInfo, Output);
  const FullySpecifiedType *Symbol = Record ? Record->symbol : nullptr;
  if (!Symbol || Symbol->type.storageQualifier != GSQ_FragmentOut)
    return false;
  // The program's outputs, and gl_FragColor unless gl_LastFragData keeps
  // the framebuffer's value; other built-ins have no default.
  if (Symbol->builtinId == FragColorBuiltin) {
    if (symbolInfo->findByBuiltinId(LastFragDataBuiltin, nullptr))
      return false;
  } else if (Symbol->builtinId) {
    return false;
  }
  return !writtenOnceBeforeOnlyReturn(Output, Returns);
}

// Walks the symbol table instead of the module's globals and finds each output by its internal
// name, so a packed output is met here as its array of words. Main must have a body.
void FragmentContextUpdate::storeOutputDefaults(Module &M, ArrayRef<Instruction *> Returns) {
  Function *Main = moduleFlags->mainFunction;
  SymbolTable *Table = symbolTable;
  for (uint32_t I = 1; I < Table->entryCount; ++I) {
    const SymbolTableEntry &E = Table->entries[I];
    auto *Record = static_cast<FullySpecifiedType *>(E.record);
    // Scope markers and entries without an id or a record name no variable and are passed over.
    if (!E.id || E.scopeMarker || !Record || Record->kind != SK_Variable ||
        Record->type.storageQualifier != GSQ_FragmentOut)
      continue;
    GlobalVariable *G = M.getGlobalVariable(internalVariableName(E.id), true);
    if (!G)
      continue;
    if (writtenOnceBeforeOnlyReturn(*G, Returns))
      continue;
    GLSLIRBuilder &Builder = getBuilder(M.getContext());
    // The default goes into the entry block ahead of the shader's own writes, so it lasts only on
    // paths that do not write the output.
    setInsertPointAfterPhisAndAllocas(Builder, Main->getEntryBlock());
    // An array at a component starts each element there in its own
    // render target, so the last element's pads reach into the next one:
    // only the elements themselves take the default.
    auto *Array = dyn_cast<ArrayType>(G->getValueType());
    auto *Element = Array ? dyn_cast<StructType>(Array->getElementType()) : nullptr;
    if (Element && Element->getNumElements() &&
        FindEntryByKey(LQ_Component, Record->type.layoutEntryCount, Record->type.layoutEntries,
                       true)) {
      for (uint64_t K = 0; K < Array->getNumElements(); ++K)
        Builder.CreateStore(
            Constant::getNullValue(Element->getElementType(0)),
            Builder.CreateInBoundsGEP(
                Array, G, {Builder.getInt32(0), Builder.getInt32(K), Builder.getInt32(0)}));
      // Going on to the store below would clear the whole array, pads included.
      continue;
    }
    // For a packed output this clears the word array, including the odd words that packOutputs
    // leaves alone when an element has one pair.
    Builder.CreateStore(Constant::getNullValue(G->getValueType()), G);
  }
}

// The order matters at each return: new code goes directly before the return instruction, so the
// depth call comes first and the packing code after it. The default stores run last, when the
// packed globals have taken the outputs' names.
void FragmentContextUpdate::finishStage(Module &M) {
  Function *Main = moduleFlags->mainFunction;
  SmallVector<Instruction *, 4> Returns;
  // Without a body for Main the list stays empty and the loop below does nothing.
  if (Main && !Main->isDeclaration())
    collectReturns(*Main, Returns);
  // The call is needed only when the shader writes global memory and has not asked for early
  // fragment tests.
  if (state->writesGlobalMemory && !state->earlyFragmentTests)
    for (Instruction *Return : Returns) {
      GLSLIRBuilder &Builder = getBuilder(M.getContext());
      Builder.SetInsertPoint(Return);
      Builder.SetCurrentDebugLocation(Return->getDebugLoc());
      if (!emitIntrinsicCall(Builder, M, vem::GenerateZOutput, Builder.getVoidTy(), nullptr, 0, "",
                             true))
        failWithInternalError();
    }
  if (Main && !Main->isDeclaration()) {
    // A packed gl_FragColor took its default in its shadow.
    bool ColourPacked = state->packOutput && packOutputs(M, Returns);
    // With gl_LastFragData in use the colour gets no default, since zeros would overwrite the
    // framebuffer's value.
    if (!ColourPacked && !symbolInfo->findByBuiltinId(LastFragDataBuiltin, nullptr))
      storeDefaultBuiltinValue(*this, M, Returns, FragColorBuiltin, ZeroColourWords);
    storeOutputDefaults(M, Returns);
  }
  if (samplesTextures)
    defineSamplerQueries(M);
}

} // namespace pxc
