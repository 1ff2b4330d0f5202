//===- VertexContextUpdate.cpp - Context set-up of vertex shaders ---------===//
//
// Applies the driver's vertex-input redirection (inputs ordered by slot,
// the vertex and instance ids read from fixed registers), forwards the
// primitive id for the next stage, and gives the outputs their defaults.
//
//===----------------------------------------------------------------------===//
#include "glsl/codegen/AnchorCalls.h"
#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/IntrinsicCalls.h"
#include "glsl/codegen/TranslatedSymbol.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/codegen/VertexContextOutputs.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "target/Utils/NameUtils.h"
#include "target/Utils/ValueReplacer.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <cstring>
#include <map>

using namespace llvm;

namespace pxc {

namespace {

// Completes the set-up of a vertex shader's module: inputs the driver redirects, the forwarded
// primitive id, and the defaults and order of its outputs. recordInterfaceInfo sorts redirected
// inputs and publishes the temporaries they reserve; finishStage then works on main's body,
// replacing id loads, storing defaults, fixing point size and finally reordering outputs. Symbol
// records, found through a global's decoded name, link the IR to the front end's symbol table.
// Driver choices come from the shared state, and failures are reported through
// failWithInternalError.
constexpr uint32_t VertexIdBuiltin = 104;
constexpr uint32_t InstanceIdBuiltin = 184;
constexpr uint32_t PrimitiveIdBaseBuiltin = 201;
constexpr uint32_t PrimitiveIdInputBuiltin = 202;
constexpr uint32_t PrimitiveIdOutputBuiltin = 203;
constexpr uint32_t VertexShader = 0;
// Sits above the keys of listed outputs, which are four times their location, as long as locations
// stay below 0x4000.
constexpr uint32_t UnlistedOutputKey = 0x10000;
constexpr unsigned VertexInputSpace = 12;
// Record flags of an input the back end reads from a fixed register.
constexpr uint32_t FixedRegisterFlags = TSF_Used | TSF_FixedInputRegister;

TranslatedSymbol *symbolRecordOfGlobal(const TranslatedSymbolInfo &Info, const GlobalValue &G) {
  return Info.find(decodeLengthPrefixedName(G.getName()).str());
}

// The offset counts four units per register, so register 2 gives offset 8.
void readFromFixedRegister(TranslatedSymbol &Record, uint32_t Register) {
  Record.flags |= FixedRegisterFlags;
  Record.registerOffset = 4 * Register;
}

} // namespace

// Does its work on outputs, and only when the state asks for folding.
void VertexContextUpdate::lowerInputs(Module &M) {
  if (!state->foldVertexOutputs)
    return;
  findPositionDerivedOutputs(M);
  foldConstantAndUniformOutputs(M);
}

// Orders the redirected inputs by slot at the end of the global list;
// false when an input has no name to match.
bool VertexContextUpdate::redirectInputs(Module &M, const VupRedirectInfo &Redirect) {
  // Raises the reservation to four per redirected register and never lowers it: 3 registers ask
  // for 12, but an earlier 16 stays. recordInterfaceInfo writes the figure out afterwards.
  moduleFlags->reservedTemporaries =
      std::max(moduleFlags->reservedTemporaries, 4 * Redirect.registerCount);
  LLVMContext &Ctx = M.getContext();
  if (Function *Main = moduleFlags->mainFunction)
    Main->setMetadata("GLSL.VUP.RedirectInput", MDNode::get(Ctx, {MDString::get(Ctx, "enabled")}));
  noteModuleChanged();

  // Keyed by slot so that iteration runs in ascending slot order. Two inputs matched to one slot
  // leave only the later one in the map, and the other keeps its place in the module.
  std::map<uint32_t, GlobalVariable *> BySlot;
  for (GlobalVariable &G : M.globals()) {
    if (G.getAddressSpace() != VertexInputSpace)
      continue;
    TranslatedSymbol *Record = symbolRecordOfGlobal(*symbolInfo, G);
    const char *Name =
        Record ? SymTabGetSymbolName(moduleResult->symbolTable, Record->symbolId) : nullptr;
    // Leaves before anything has been moved, so the global list still has its old order on
    // failure.
    if (!Name)
      return false;
    uint32_t Builtin = Record->symbol ? Record->symbol->builtinId : 0;
    for (uint32_t I = 0; I < Redirect.attributeCount; ++I) {
      const char *Attribute = Redirect.attributeNames ? Redirect.attributeNames[I] : nullptr;
      if (Attribute && Redirect.attributeSlots && std::strcmp(Attribute, Name) == 0) {
        BySlot[Redirect.attributeSlots[I]] = &G;
        break;
      }
      if (Builtin == VertexIdBuiltin)
        readFromFixedRegister(*Record, Redirect.vertexIdInput);
      else if (Builtin == InstanceIdBuiltin)
        readFromFixedRegister(*Record, Redirect.instanceIdInput);
    }
  }
  // Globals are moved only after the scan, because relinking them would disturb the list being
  // walked. removeFromParent unlinks without deleting, and appending in turn leaves the slots in
  // order at the end.
  for (auto &Entry : BySlot) {
    Entry.second->removeFromParent();
    M.getGlobalList().push_back(Entry.second);
  }
  return true;
}

// Replaces i32 loads of a built-in by calls that read the given register. Returns the last call
// made, or null when no load was rewritten or a call could not be built. Without a global it emits
// a call at the top of main only if Force is set.
Value *VertexContextUpdate::loadBuiltinFromVertexInput(Module &M, GLSLIRBuilder &Builder,
                                                       uint32_t BuiltinId, uint32_t Register,
                                                       bool Force) {
  GlobalVariable *G = findResourceGlobal(M, *symbolInfo, BuiltinId, nullptr);
  Function *Main = moduleFlags->mainFunction;
  Type *I32 = Builder.getInt32Ty();
  FunctionType *Type = FunctionType::get(I32, {I32}, false);
  auto MakeCall = [&]() -> CallInst * {
    Value *Arg = Builder.getInt32(Register);
    CallInst *Call =
        emitIntrinsicCallWithType(M, Builder, vem::GetVertexID, Type, &Arg, 1, "", false);
    if (!Call)
      failWithInternalError();
    return Call;
  };
  if (!G) {
    if (!Force || !Main || Main->isDeclaration())
      return nullptr;
    setInsertPointAfterPhisAndAllocas(Builder, Main->getEntryBlock());
    return MakeCall();
  }
  ValueReplacer Replacer(/*EraseAll=*/true);
  CallInst *Last = nullptr;
  // Copied first, since the rewriting below must not depend on a use list that changes.
  SmallVector<Instruction *, 4> Users;
  for (User *U : G->users())
    if (auto *I = dyn_cast<Instruction>(U))
      Users.push_back(I);
  for (Instruction *I : Users) {
    // Only reads are rewritten: anything else would change type.
    if (!isa<LoadInst>(I) || I->getType() != I32)
      continue;
    // The call goes to the top of the load's own block, so it comes before the load it replaces;
    // two loads in one block get a call each.
    setInsertPointAfterPhisAndAllocas(Builder, *I->getParent());
    Last = MakeCall();
    if (!Last)
      return nullptr;
    Replacer.add(I, Last);
    Builder.SetInsertPoint(I);
    Builder.SetCurrentDebugLocation(I->getDebugLoc());
  }
  // Replacements are applied together once the loop has finished with the collected loads.
  Replacer.apply();
  noteModuleChanged();
  return Last;
}

// Stores base plus primitive id into the output for the next stage: a base of 100 and a primitive
// id of 7 give 107. Does nothing when the module has no base global.
void VertexContextUpdate::forwardPrimitiveId(Module &M) {
  GlobalVariable *Base = findResourceGlobal(M, *symbolInfo, PrimitiveIdBaseBuiltin, nullptr);
  if (!Base)
    return;
  GlobalVariable *Input = findResourceGlobal(M, *symbolInfo, PrimitiveIdInputBuiltin, nullptr);
  GlobalVariable *Output = findResourceGlobal(M, *symbolInfo, PrimitiveIdOutputBuiltin, nullptr);
  // The anchor is removed even if forwarding turns out to be off, so it does not outlast this
  // step.
  if (removeAnchorCall(Base))
    noteModuleChanged();
  Function *Main = moduleFlags->mainFunction;
  if (!state->forwardPrimitiveId || !Main || Main->isDeclaration() || !Output)
    return;
  GLSLIRBuilder &Builder = getBuilder(M.getContext());
  setInsertPointAfterPhisAndAllocas(Builder, Main->getEntryBlock());
  Value *Primitive = nullptr;
  // Under redirection the id is read from a register by the same intrinsic that serves the vertex
  // id, the register argument telling them apart; otherwise the input global is loaded.
  if (const VupRedirectInfo *Redirect = state->vupRedirect) {
    if (Input)
      if (TranslatedSymbol *Record = symbolRecordOfGlobal(*symbolInfo, *Input))
        readFromFixedRegister(*Record, Redirect->primitiveIdInput);
    Type *I32 = Builder.getInt32Ty();
    Value *Arg = Builder.getInt32(Redirect->primitiveIdInput);
    Primitive = emitIntrinsicCallWithType(M, Builder, vem::GetVertexID,
                                          FunctionType::get(I32, {I32}, false), &Arg, 1, "", false);
  } else if (Input) {
    Primitive = Builder.CreateLoad(Input->getValueType(), Input);
  }
  // The add and the store need one integer type throughout. A missing source, with neither
  // redirection nor input, ends here too.
  if (!Primitive || Primitive->getType() != Base->getValueType() ||
      Output->getValueType() != Base->getValueType() || !Base->getValueType()->isIntegerTy()) {
    failWithInternalError();
    return;
  }
  Value *Sum = Builder.CreateAdd(Builder.CreateLoad(Base->getValueType(), Base), Primitive);
  Builder.CreateStore(Sum, Output);
}

// The name the driver's output-location list uses for an output: the
// block's name for a block member, the named symbol's for a struct output
// that names one, the output's own otherwise (each cut before "@"). Null
// when the symbol has no name, or when a struct output's block has no
// definition.
static const char *outputListName(SymbolTable *Table, const TranslatedSymbol &Record,
                                  std::string &Storage) {
  // The caller must have checked that the record has a symbol.
  const FullySpecifiedType &Symbol = *Record.symbol;
  SymbolId Block = Symbol.type.blockMember;
  bool Struct = Symbol.type.typeSpecifier == GTS_Struct;
  if (Struct && Block) {
    auto *Definition = static_cast<const StructDefinition *>(SymTabGetData(Table, Block));
    if (!Definition || Definition->kind != SK_StructDefinition)
      return nullptr;
  }
  SymbolId Named = Block ? Block : Record.symbolId;
  // For a struct output this takes precedence over the block's name chosen above.
  if (Struct && Symbol.codegen.structNameFlag)
    Named = Symbol.codegen.structNameId;
  const char *Name = SymTabGetSymbolName(Table, Named);
  if (!Name)
    return nullptr;
  Storage = Name;
  // Without an "@" find returns npos and the whole name is kept; "color@1" becomes "color".
  Storage = Storage.substr(0, Storage.find('@'));
  // The result points into Storage and is valid only while the caller keeps that string unchanged.
  return Storage.c_str();
}

// Returns true on failure, the opposite of redirectInputs. Each output gets a sort key, and the
// globals are then moved to the end of the list in key order.
bool VertexContextUpdate::reorderVertexOutputs(Module &M) {
  // Outputs that share a key (members of one block) keep their order.
  std::multimap<uint32_t, GlobalVariable *> ByKey;
  for (GlobalVariable &G : M.globals()) {
    TranslatedSymbol *Record = symbolRecordOfGlobal(*symbolInfo, G);
    if (!Record || !Record->symbol || (Record->flags & TSF_Internal) ||
        Record->symbol->type.storageQualifier != VaryingOutStorage)
      continue;
    std::string Storage;
    const char *Name = outputListName(moduleResult->symbolTable, *Record, Storage);
    if (!Name)
      return true;
    uint32_t Key = 0;
    bool Listed = false;
    uint32_t ListCount = state->outputLocations ? state->outputLocationCount : 0;
    for (uint32_t I = 0; I < ListCount && !Listed; ++I) {
      const OutputLocation &Entry = state->outputLocations[I];
      // The first entry with the name wins; location 3 gives key 12.
      if (Entry.name && std::strcmp(Entry.name, Name) == 0) {
        Key = 4 * Entry.location;
        Listed = true;
      }
    }
    if (!Listed) {
      // Unlisted outputs follow every listed location.
      if (state->nextOutputLocation == 0)
        for (uint32_t I = 0; I < ListCount; ++I)
          state->nextOutputLocation =
              std::max(state->nextOutputLocation, state->outputLocations[I].location);
      // Numbering starts at the highest listed location. If that is 5, the first unlisted output
      // gets 0x10000 | 20 and the next 0x10000 | 24; the high bit keeps the first from meeting the
      // listed key 20.
      Key = UnlistedOutputKey | (4 * state->nextOutputLocation++);
    }
    ByKey.emplace(Key, &G);
  }
  for (auto &Entry : ByKey) {
    Entry.second->removeFromParent();
    M.getGlobalList().push_back(Entry.second);
  }
  // lowerVertexPipelineBody adds this node for vertex shaders; it is dropped once the outputs have
  // been reordered.
  if (NamedMDNode *Packed = M.getNamedMetadata("GLSL.PackedVertexOutput"))
    M.eraseNamedMetadata(Packed);
  noteModuleChanged();
  return false;
}

void VertexContextUpdate::recordInterfaceInfo(Module &M) {
  // Redirection comes first because it can raise the reservation that is written out next.
  if (const VupRedirectInfo *Redirect = state->vupRedirect)
    if (!redirectInputs(M, *Redirect))
      failWithInternalError();
  if (uint32_t Reserved = moduleFlags->reservedTemporaries) {
    LLVMContext &Ctx = M.getContext();
    M.getOrInsertNamedMetadata("Temporaries.reserved")
        ->addOperand(MDNode::get(Ctx, {MDString::get(Ctx, std::to_string(Reserved))}));
    noteModuleChanged();
  }
}

void VertexContextUpdate::lowerStageBody(Module &M) {
  lowerVertexPipelineBody(*this, M, VertexShader);
}

void VertexContextUpdate::finishStage(Module &M) {
  SmallVector<Instruction *, 4> Returns;
  // Without a main the list stays empty and the point-size step has no return to work on.
  if (Function *Main = moduleFlags->mainFunction)
    collectReturns(*Main, Returns);
  if (const VupRedirectInfo *Redirect = state->vupRedirect) {
    GLSLIRBuilder &Builder = getBuilder(M.getContext());
    loadBuiltinFromVertexInput(M, Builder, VertexIdBuiltin, Redirect->vertexIdInput, false);
    loadBuiltinFromVertexInput(M, Builder, InstanceIdBuiltin, Redirect->instanceIdInput, false);
  }
  forwardPrimitiveId(M);
  state->positionFactFlag = (moduleFlags->factFlags & 0x200) ? 1 : 0;
  // The default is stored before the per-vertex outputs are gathered and before point size is
  // settled.
  storeDefaultBuiltinValue(*this, M, Returns, PositionBuiltinId, DefaultPositionWords);
  gatherPerVertexOutputs(M);
  fixPointSizeAtReturns(*this, Returns, M, VertexShader);
  bool Desktop = !state->owner || state->owner->languageProfile == 0;
  // Reordering comes after the point-size step, which may erase globals, so it sorts only those
  // that remain. The conditions before it must hold first, since the call itself changes the
  // module.
  if (Desktop && state->stageOutputsToMemory && !state->keepOutputOrder && reorderVertexOutputs(M))
    failWithInternalError();
  if (samplesTextures)
    defineSamplerQueries(M);
}

} // namespace pxc
