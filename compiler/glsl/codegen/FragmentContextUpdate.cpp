//===- FragmentContextUpdate.cpp - Context set-up of fragment shaders -----===//
//
// The input side of the fragment set-up: sample calls adapted to the
// draw's constant texels, pixel-local storage and screen-space samplers
// (or, on request, only classified by their coordinates), inputs the
// driver replaces by uniforms or constants, and the window position's
// flip and offsets.
//
//===----------------------------------------------------------------------===//
#include "glsl/codegen/AnchorCalls.h"
#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/DataConstants.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/ResourceEntries.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbol.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/codegen/TypeTranslator.h"
#include "glsl/codegen/VertexContextOutputs.h"
#include "glsl/frontend/sema/SymbolTableAdds.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl/frontend/support/TypeRecordCopies.h"
#include "passes/feature/SampleCalls.h"
#include "passes/memory/PointerUseReplacement.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

namespace {

// Fits a fragment shader's inputs to the draw's state in two steps. lowerInputs collects the
// sample calls and hands each one to the rewrite methods whose lists are filled, or only
// classifies the coordinates. lowerStageBody first redirects replaced inputs to a uniform, a stack
// slot or a private global, then rewrites the window-position calls by the rules of the language
// profile. Front-end names become symbol ids, and the ids give the keys under which globals and
// records are found. An internal error stops the step at once and does not undo what earlier
// entries changed.
constexpr uint32_t FragCoordBuiltin = 4;
constexpr uint32_t PosAdjustBuiltin = 87;
constexpr uint32_t YMaxBuiltin = 163;
constexpr uint32_t ReadsFragCoord = 0x10000;
constexpr uint32_t SubstituteByConstant = 6;
constexpr uint32_t SubstituteByUniform = 7;
// Three bits per component, the lowest first: 0x688 splits into 0, 1, 2, 3.
constexpr uint32_t SwizzleIdentity = 0x688;
constexpr uint32_t AdjustX = 0x4;
constexpr uint32_t AdjustY = 0x10;
constexpr uint32_t UniformOutputKind = 4;
constexpr unsigned UniformSpace = 10;
constexpr const char *GetFragCoordName = "VEM::GetFragCoord";

// The translated-symbol record of a front-end symbol.
TranslatedSymbol *fragmentSymbolRecord(const TranslatedSymbolInfo &Info, uint32_t SymbolId) {
  return Info.find(makeSymbolKey(SymbolId, false, false));
}

// The symbol id of Name; 0 when the program has no such symbol.
uint32_t fragmentSymbolId(SymbolTable *Table, const char *Name) {
  // A missing name is not reported here, unlike in requestedSamplerId, so a caller can treat it as
  // an entry that does not concern this program.
  SymbolId Id = 0;
  if (!Name || !SymTabFindByName(Table, Name, &Id, false))
    return 0;
  return Id;
}

bool isBoolTypeSpecifier(uint32_t TypeSpecifier) {
  return TypeSpecifier >= GTS_Bool && TypeSpecifier < GTS_Bool + 4;
}

// Whether every user of G is an instruction of Main or a global value.
bool usedOnlyIn(GlobalVariable &G, Function *Main) {
  // A use through a constant expression belongs to no function and counts as outside Main, which
  // makes the caller choose a global over a stack slot.
  for (User *U : G.users()) {
    if (isa<GlobalValue>(U))
      continue;
    auto *I = dyn_cast<Instruction>(U);
    if (!I || I->getFunction() != Main)
      return false;
  }
  return true;
}

// The window position and its adjustments: float vectors with x and y.
bool isWindowVector(Type *T) {
  // The rewrites read and write lanes 0 and 1 and mix position and adjustment in one subtraction,
  // so both must have these lanes with 32-bit float elements.
  auto *Vector = dyn_cast<FixedVectorType>(T);
  return Vector && Vector->getNumElements() >= 2 && Vector->getElementType()->isFloatTy();
}

} // namespace

// One listed sampler that is not an array is enough to make the rewrite worthwhile. An unknown
// name met before such a sampler turns the adaptation off; entries after the first match are not
// examined.
bool FragmentContextUpdate::constantTexDataApplies() {
  for (uint32_t I = 0; I < state->constantTexDataCount; ++I) {
    uint32_t Id = fragmentSymbolId(symbolTable, state->constantTexData[I].name);
    if (!Id)
      return false;
    auto *Record =
        static_cast<FullySpecifiedType *>(SymTabGetCheckedData(state, symbolTable, Id, false, 0));
    if (Record && Record->type.arrayDimensionCount == 0)
      return true;
  }
  return false;
}

void FragmentContextUpdate::lowerInputs(Module &M) {
  if (state->classifyTextureCoordinates) {
    GlobalVariable *FragCoord = nullptr;
    Function *GetFragCoord = nullptr;
    // Without the flag or the function both pointers stay null, and the classification runs
    // without a window position to compare with.
    if (moduleFlags->factFlags & ReadsFragCoord) {
      GetFragCoord = M.getFunction(GetFragCoordName);
      if (GetFragCoord)
        FragCoord = findResourceGlobal(M, *symbolInfo, FragCoordBuiltin, nullptr);
    }
    classifySampleCoordinates(M, FragCoord, GetFragCoord);
  } else if (samplesTextures) {
    // The calls are collected before any rewriting, because the screen-space adaptation adds
    // sample calls of its own that must not be adapted again.
    SmallVector<User *, 16> Users;
    collectSampleCalls(M, Users);
    bool ConstantData =
        state->constantTexDataCount && state->constantTexData && constantTexDataApplies();
    bool Storage = state->autoPLSMappingCount && state->autoPLSMappings;
    bool ScreenSpace = state->screenSpaceSamplerCount && state->screenSpaceSamplers;
    for (User *U : Users) {
      auto *Call = dyn_cast<CallInst>(U);
      // The coordinate is argument 1: a shorter call is left alone.
      if (!Call || !Call->getCalledFunction() || Call->arg_size() < 2)
        continue;
      // The order fixes the priority. Each adaptation places its select directly behind the call
      // and nests inside the earlier ones, so the value is the constant texel, else storage, else
      // the sample at the fragment's position, else the original sample.
      if (ConstantData)
        rewriteConstantTexSample(M, Call);
      if (Storage)
        rewritePLSSample(M, Call);
      if (ScreenSpace)
        rewriteScreenSpaceSample(M, Call);
    }
  }
  // Per-sample shading is marked only if it is enabled and its value is not zero.
  if (state->sampleShadingEnable && state->sampleShadingValue)
    if (Function *Main = moduleFlags->mainFunction) {
      LLVMContext &Ctx = M.getContext();
      Main->setMetadata("Fragment.Iteration.SampleRate",
                        MDNode::get(Ctx, {MDString::get(Ctx, "enabled")}));
      noteModuleChanged();
    }
}

void FragmentContextUpdate::lowerStageBody(Module &M) {
  // The result is not needed here: a failure has already been recorded as an internal error.
  if (state->fragmentInputSubstitutionCount && state->fragmentInputSubstitutions)
    substituteFragmentInputs(M);
  // Without an owner the desktop rules apply.
  if (state->owner && state->owner->languageProfile == 1)
    rewriteFragCoordES(M);
  else
    rewriteFragCoordDesktop(M);
}

// Returns true on an internal error and false otherwise, also when nothing was replaced. Each
// entry is finished before the next begins, so entries ahead of a failing one stay replaced.
bool FragmentContextUpdate::substituteFragmentInputs(Module &M) {
  Function *Main = moduleFlags->mainFunction;
  if (!Main || Main->isDeclaration())
    return false;
  GLSLIRBuilder &Builder = getBuilder(M.getContext());
  for (uint32_t I = 0; I < state->fragmentInputSubstitutionCount; ++I) {
    const FragmentInputSubstitution &Entry = state->fragmentInputSubstitutions[I];
    uint32_t InputId = fragmentSymbolId(symbolTable, Entry.name);
    GlobalVariable *Input =
        InputId ? M.getGlobalVariable(internalVariableName(InputId), true) : nullptr;
    // An input that the program does not have, or has no global for, is no error; the entry is
    // passed over.
    if (!Input)
      continue;
    TranslatedSymbol *InputRecord = fragmentSymbolRecord(*symbolInfo, InputId);
    if (InputRecord)
      mergeSymbolRecordKind(InputRecord, 1, nullptr, 0);
    Type *InputType = Input->getValueType();
    Value *Replacement = nullptr;
    if (Entry.kind == SubstituteByUniform) {
      uint32_t UniformId = substituteUniformId(Entry, InputRecord);
      GlobalVariable *Uniform = UniformId ? substituteUniformGlobal(M, UniformId) : nullptr;
      // Only a uniform can stand in.
      if (!Uniform || Uniform->getAddressSpace() != UniformSpace) {
        failWithInternalError();
        return true;
      }
      if (TranslatedSymbol *Record = fragmentSymbolRecord(*symbolInfo, UniformId))
        if (Record->symbol)
          Record->symbol->codegen.outputKind = UniformOutputKind;
      Type *UniformType = Uniform->getValueType();
      auto *InputVector = dyn_cast<FixedVectorType>(InputType);
      auto *UniformVector = dyn_cast<FixedVectorType>(UniformType);
      Type *InputElement = InputType->getScalarType();
      // No conversion is made between element types, and a uniform that is an array or a structure
      // is refused.
      if (InputElement != UniformType->getScalarType() ||
          (!UniformVector && !UniformType->isSingleValueType())) {
        failWithInternalError();
        return true;
      }
      // With equal types and components in order, the uniform can be read in place and needs no
      // copy. A vec2 input fed by a vec4 uniform takes the other path even with the identity
      // swizzle, with components 0 and 1.
      if (Entry.swizzle == SwizzleIdentity && UniformType == InputType) {
        Replacement = Uniform;
      } else {
        // Each result component names a uniform component that must exist.
        unsigned Width = UniformVector ? UniformVector->getNumElements() : 1;
        unsigned Count = InputVector ? InputVector->getNumElements() : 1;
        // Each selector is a three-bit field, the lowest for component 0. A swizzle of 0x53 splits
        // into 3, 2, 1, 0 and reverses a four-component uniform.
        SmallVector<int, 4> Mask;
        for (unsigned J = 0; J < Count; ++J)
          Mask.push_back(int((Entry.swizzle >> (3 * J)) & 7));
        bool Vector = InputVector && Count > 1;
        // A field can hold up to 7, beyond any four-component uniform. Only selectors that are
        // used count: the first one for a single component, none for a scalar uniform.
        for (unsigned J = 0; J < (Vector ? Count : 1); ++J)
          if (UniformVector && unsigned(Mask[J]) >= Width) {
            failWithInternalError();
            return true;
          }
        Value *Place = nullptr;
        // A stack slot can be reached only from Main. If another function reads the input too, the
        // copy has to live in a global.
        if (usedOnlyIn(*Input, Main)) {
          skipAllocasAndPhis(Main->getEntryBlock(), Builder);
          Place = Builder.CreateAlloca(InputType);
        } else {
          // A private global must be defined: undef stands for no value.
          Place = new GlobalVariable(M, InputType, false, GlobalValue::PrivateLinkage,
                                     UndefValue::get(InputType), "tmp");
          skipAllocasAndPhis(Main->getEntryBlock(), Builder);
        }
        // The copy is made at the start of Main, so the value is in place before the code of Main
        // reads it or calls a function that does.
        Value *Loaded = Builder.CreateLoad(UniformType, Uniform);
        Value *Shaped = nullptr;
        if (Vector) {
          if (UniformVector) {
            Shaped = Builder.CreateShuffleVector(Loaded, UndefValue::get(UniformType), Mask);
          } else {
            // A scalar uniform has no components to select, so its value fills the lanes of the
            // input.
            Shaped = UndefValue::get(InputType);
            for (unsigned J = 0; J < Count; ++J)
              Shaped = Builder.CreateInsertElement(Shaped, Loaded, Builder.getInt64(J));
          }
        } else if (UniformVector) {
          Shaped = Builder.CreateExtractElement(Loaded, Builder.getInt64(Mask[0]));
        } else {
          Shaped = Loaded;
        }
        if (Shaped->getType() != InputType) {
          // A one-element vector input takes its scalar back into a vector.
          if (InputVector && Count == 1)
            Shaped = Builder.CreateInsertElement(UndefValue::get(InputType), Shaped,
                                                 Builder.getInt64(0));
          if (Shaped->getType() != InputType) {
            failWithInternalError();
            return true;
          }
        }
        Builder.CreateStore(Shaped, Place);
        Replacement = Place;
      }
    } else if (Entry.kind == SubstituteByConstant) {
      setInsertPointAfterPhisAndAllocas(Builder, Main->getEntryBlock());
      uint32_t TypeSpecifier =
          InputRecord && InputRecord->symbol ? InputRecord->symbol->type.typeSpecifier : 0;
      // An entry without data, or with fewer values than the input needs,
      // cannot be read.
      Constant *Value =
          Entry.data && dataWordCount(InputType) <= Entry.count
              ? constantFromData(InputType, Entry.data, 0, isBoolTypeSpecifier(TypeSpecifier))
              : nullptr;
      if (!Value) {
        failWithInternalError();
        return true;
      }
      skipAllocasAndPhis(Main->getEntryBlock(), Builder);
      // The input's users read it through a pointer, so even a constant needs a place in memory.
      AllocaInst *Slot = Builder.CreateAlloca(InputType);
      Builder.CreateStore(Value, Slot);
      Replacement = Slot;
    } else {
      // Any other kind leaves the input as it is and does not count as a change.
      continue;
    }
    if (Replacement != Input)
      collectAndEraseValues(Input, Replacement, nullptr);
    noteModuleChanged();
  }
  return false;
}

// A uniform the program already declares under the source name is used as it stands, and its type
// is checked by the caller. Otherwise a symbol is added to the front-end table, so that
// substituteUniformGlobal can translate it like a declared one. Gives 0 when there is no source
// name, the type is out of range or the symbol cannot be added.
uint32_t FragmentContextUpdate::substituteUniformId(const FragmentInputSubstitution &Entry,
                                                    const TranslatedSymbol *Input) {
  if (!Entry.sourceName)
    return 0;
  if (uint32_t Id = fragmentSymbolId(symbolTable, Entry.sourceName))
    return Id;
  // A uniform of the type the entry gives (a numeric scalar or vector) at
  // the input's precision.
  uint32_t TypeSpecifier = Entry.count;
  if (TypeSpecifier < GTS_Double || TypeSpecifier >= GTS_Bool + 4)
    return 0;
  FullySpecifiedType Uniform;
  ASTInitFullySpecifiedType(&Uniform);
  Uniform.type.storageQualifier = GSQ_Uniform;
  Uniform.type.typeSpecifier = TypeSpecifier;
  Uniform.arrayKind = AK_None;
  Uniform.arraySize = 0;
  Uniform.usageFlags = UF_Read;
  if (const FullySpecifiedType *InputSymbol = Input ? Input->symbol : nullptr) {
    Uniform.type.precision = InputSymbol->type.precision;
    Uniform.declaringShader = InputSymbol->declaringShader;
  }
  SymbolId Added = 0;
  if (!ASTAddVariableSymbol(state, symbolTable, Entry.sourceName, &Uniform, &Added))
    return 0;
  // The id exists only after the symbol has been added, so it is written into the table's record
  // afterwards.
  uint32_t Id = fragmentSymbolId(symbolTable, Entry.sourceName);
  if (auto *Record =
          Id ? static_cast<FullySpecifiedType *>(SymTabGetData(symbolTable, Id)) : nullptr)
    Record->symbolId = Id;
  return Id;
}

GlobalVariable *FragmentContextUpdate::substituteUniformGlobal(Module &M, uint32_t UniformId) {
  // The global is named with the prefixed key, while the named metadata tested below uses the key
  // itself.
  std::string Key = makeSymbolKey(UniformId, false, false);
  if (GlobalVariable *Found = M.getGlobalVariable(prefixI9(Key), true))
    return Found;
  auto *Symbol = static_cast<FullySpecifiedType *>(
      SymTabGetCheckedData(state, symbolTable, UniformId, true, SK_Variable));
  if (!Symbol)
    return nullptr;
  TypeTranslator Translator(state, M, symbolTable, typeSizeInfo.get());
  Type *T = translateTypeRecord(Translator, *Symbol, 0, nullptr);
  if (!T)
    return nullptr;
  auto *Uniform =
      new GlobalVariable(M, T, false, GlobalValue::ExternalLinkage, nullptr, prefixI9(Key), nullptr,
                         GlobalValue::NotThreadLocal, UniformSpace);
  // Noted before the resource entries are made, since the module has changed even if that step
  // fails.
  noteModuleChanged();
  // A uniform the translation described already keeps its records.
  if (!M.getNamedMetadata(Key)) {
    uint32_t Cursor = 0;
    if (!createResourceEntries(*symbolInfo, M, Translator, T, UniformId, Key, Symbol, GSQ_Uniform,
                               nullptr, 0, 0, 0, 0, Cursor, 0))
      return nullptr;
  }
  return Uniform;
}

// Replaces the result of each direct GetFragCoord call by what Rewrite builds from it and a fresh
// load of the adjustment. The replacements are applied together at the end, so a call of
// unexpected type returns false before any use has moved.
bool FragmentContextUpdate::rewriteFragCoordCalls(Function &GetFragCoord, GlobalVariable &Adjust,
                                                  const FragCoordRewrite &Rewrite) {
  if (!isWindowVector(Adjust.getValueType())) {
    failWithInternalError();
    return false;
  }
  // The clones made below become users of the function as well, so the list must be complete
  // before the first one is inserted.
  SmallVector<CallInst *, 4> Calls;
  for (User *U : GetFragCoord.users())
    if (auto *Call = dyn_cast<CallInst>(U))
      if (Call->getCalledFunction() == &GetFragCoord)
        Calls.push_back(Call);
  GLSLIRBuilder &Builder = getBuilder(GetFragCoord.getContext());
  ValueReplacer Replacer(/*EraseAll=*/true);
  for (CallInst *Call : Calls) {
    if (!isWindowVector(Call->getType())) {
      failWithInternalError();
      return false;
    }
    // The call stays, as a clone the rewrite starts from.
    Instruction *Clone = Call->clone();
    Clone->insertBefore(Call);
    // Directly behind the call the new value precedes whatever used the old one.
    Builder.SetInsertPoint(Call->getNextNode());
    Builder.SetCurrentDebugLocation(Call->getDebugLoc());
    Value *AdjustValue = Builder.CreateLoad(Adjust.getValueType(), &Adjust);
    Replacer.add(Call, Rewrite(Builder, Clone, AdjustValue));
  }
  Replacer.apply();
  return true;
}

// Needs the function, the adjustment variable and a record of the position; without one of them
// the calls stay as they are. The layout qualifiers of the position then decide which further
// steps follow the adjustment.
void FragmentContextUpdate::rewriteFragCoordDesktop(Module &M) {
  Function *GetFragCoord = M.getFunction(GetFragCoordName);
  GlobalVariable *Adjust = findResourceGlobal(M, *symbolInfo, PosAdjustBuiltin, nullptr);
  GlobalVariable *YMax = findResourceGlobal(M, *symbolInfo, YMaxBuiltin, nullptr);
  FullySpecifiedType *FragCoord = nullptr;
  TranslatedSymbol *Record = symbolInfo->findByBuiltinId(FragCoordBuiltin, &FragCoord);
  if (GetFragCoord && Adjust && Record) {
    auto HasLayout = [&](uint32_t Id) {
      return FragCoord && FindEntryByKey(Id, FragCoord->type.layoutEntryCount,
                                         FragCoord->type.layoutEntries, true) != nullptr;
    };
    // The upper-left origin needs the YMax variable; if the module has none, that step is left
    // out.
    bool UpperLeft = YMax && HasLayout(LQ_OriginUpperLeft);
    bool IntegerCentre = HasLayout(LQ_PixelCenterInteger);
    if (YMax && !isWindowVector(YMax->getValueType())) {
      failWithInternalError();
      return;
    }
    rewriteFragCoordCalls(
        *GetFragCoord, *Adjust, [&](GLSLIRBuilder &Builder, Value *Position, Value *AdjustValue) {
          // Operands one statement each: their order must not be the C++
          // compiler's choice.
          Type *T = Position->getType();
          Value *Y = Builder.CreateExtractElement(Position, Builder.getInt32(1));
          Value *AdjustY = Builder.CreateExtractElement(AdjustValue, Builder.getInt32(1));
          // Together with the absolute value this serves both directions. With an adjustment of
          // 480, y = 100.5 becomes 379.5; with an adjustment of 0 it becomes -100.5 and then 100.5
          // again.
          Value *Flipped = Builder.CreateFSub(AdjustY, Y);
          Position = Builder.CreateInsertElement(Position, Flipped, Builder.getInt32(1));
          // The absolute value is applied to the whole vector, not to y alone.
          Position = Builder.CreateUnaryIntrinsic(Intrinsic::fabs, Position);
          if (UpperLeft) {
            // Works on the y already adjusted above: a height of 480 and y = 100.5 give 379.5.
            Value *Height = Builder.CreateExtractElement(
                Builder.CreateLoad(YMax->getValueType(), YMax), Builder.getInt32(1));
            Value *Flipped = Builder.CreateFSub(
                Height, Builder.CreateExtractElement(Position, Builder.getInt32(1)));
            Position = Builder.CreateInsertElement(Position, Flipped, Builder.getInt32(1));
          }
          // The half must come off last. From a height of 480 and y = 100.5 it gives 379.5 - 0.5 =
          // 379; taken off before the flip it would give 480 - 100 = 380.
          if (IntegerCentre)
            for (uint32_t Index : {0u, 1u}) {
              Value *Half = ConstantFP::get(T->getScalarType(), 0.5);
              Value *C = Builder.CreateFSub(
                  Builder.CreateExtractElement(Position, Builder.getInt32(Index)), Half);
              Position = Builder.CreateInsertElement(Position, C, Builder.getInt32(Index));
            }
          return Position;
        });
  }
  // The single bar makes both removals run; a logical or would skip the second once the first had
  // succeeded. They also run when no call was rewritten.
  if (removeBuiltinAnchor(M, *symbolInfo, PosAdjustBuiltin) |
      removeBuiltinAnchor(M, *symbolInfo, YMaxBuiltin))
    noteModuleChanged();
}

void FragmentContextUpdate::rewriteFragCoordES(Module &M) {
  uint32_t Mask = state->fragCoordAdjust;
  Function *GetFragCoord = M.getFunction(GetFragCoordName);
  GlobalVariable *Adjust = findResourceGlobal(M, *symbolInfo, PosAdjustBuiltin, nullptr);
  // A mask of 0 means both axes. 0x4 alone adjusts x, 0x10 alone adjusts y, and a mask with
  // neither bit but some other one adjusts nothing.
  bool OnX = Mask == 0 || (Mask & AdjustX);
  bool OnY = Mask == 0 || (Mask & AdjustY);
  if ((OnX || OnY) && GetFragCoord && Adjust) {
    rewriteFragCoordCalls(
        *GetFragCoord, *Adjust, [&](GLSLIRBuilder &Builder, Value *Position, Value *AdjustValue) {
          for (uint32_t Index : {0u, 1u}) {
            if (Index == 0 ? !OnX : !OnY)
              continue;
            Value *Component = Builder.CreateExtractElement(Position, Builder.getInt32(Index));
            Value *Offset = Builder.CreateExtractElement(AdjustValue, Builder.getInt32(Index));
            // The offset is subtracted from the component, without the flip and absolute value of
            // the desktop path: x = 100.5 with an offset of 20 becomes 80.5.
            Value *C = Builder.CreateFSub(Component, Offset);
            Position = Builder.CreateInsertElement(Position, C, Builder.getInt32(Index));
          }
          return Position;
        });
  }
  // The anchor is removed even if the mask selected no axis, and the change is noted only if there
  // was one to remove.
  if (removeBuiltinAnchor(M, *symbolInfo, PosAdjustBuiltin))
    noteModuleChanged();
}

} // namespace pxc
