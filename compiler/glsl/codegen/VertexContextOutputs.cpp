//===- VertexContextOutputs.cpp - Output steps of the vertex pipeline -----===//
#include "glsl/codegen/VertexContextOutputs.h"

#include "glsl/codegen/AnchorCalls.h"
#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/support/CompilerState.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace pxc {

// Finishes the outputs of the vertex pipeline in LLVM IR: per-stage metadata, default values for
// outputs, and the final point size before a vertex leaves the shader. lowerVertexPipelineBody
// switches on the stage number and handles a geometry shader's emission calls itself, while
// fixPointSizeAtReturns walks the returns its caller collected. Both routes end in
// emitPointSizeAt, which looks its globals up anew at each point and shares its one-time decisions
// through a PointSizeRun. Erased globals and added metadata are reported through
// noteModuleChanged.
const uint32_t DefaultPositionWords[4] = {0xFF800000u, 0xFF800000u, 0x00000000u, 0x3F800000u};

namespace {

// Numbers under which the point-size globals are looked up: the size itself, the switch between
// written and fallback size, the fallback, and the copy that receives the final value.
constexpr uint32_t PointSizeBuiltin = 2;
constexpr uint32_t PointSizeEnableBuiltin = 70;
constexpr uint32_t DefaultPointSizeBuiltin = 71;
constexpr uint32_t CapturedPointSizeBuiltin = 168;

// Larger geometry outputs than this (in 32-bit words of five per vertex)
// leave no room for a point size nobody wrote.
constexpr uint64_t GeometryOutputWordBudget = 1024;

// Reads as 0 without a state or an owner, so a missing setting behaves like one that is off.
uint32_t codegenSettingWord(const GLSLCompilerState *State, unsigned Index) {
  return State && State->owner ? State->owner->driverWords[Index] : 0;
}

bool isDesktopProfile(const GLSLCompilerState *State) {
  return !State || !State->owner || State->owner->languageProfile == 0;
}

GlobalVariable *builtinGlobal(ContextUpdate &Update, Module &M, uint32_t BuiltinId) {
  return findResourceGlobal(M, *Update.symbolInfo, BuiltinId, nullptr);
}

void ensureNamedMetadata(ContextUpdate &Update, Module &M, StringRef Name) {
  if (!M.getNamedMetadata(Name)) {
    M.getOrInsertNamedMetadata(Name);
    Update.noteModuleChanged();
  }
}

// Appends a node rather than replacing one, so repeated calls leave several operands under the
// same name.
void addReservedTemporaries(ContextUpdate &Update, Module &M, StringRef Count) {
  LLVMContext &Ctx = M.getContext();
  M.getOrInsertNamedMetadata("Temporaries.reserved")
      ->addOperand(MDNode::get(Ctx, {MDString::get(Ctx, Count)}));
  Update.noteModuleChanged();
}

// The constant of Words in Type: one word per element of a scalar or
// vector of floats or integers; null for any other type.
Constant *constantFromWords(Type *Ty, ArrayRef<uint32_t> Words) {
  auto Element = [&](Type *ElementTy, uint32_t Word) -> Constant * {
    // The word is taken as the bit pattern of the float, not as a number to convert: 0x3F800000
    // becomes 1.0.
    if (ElementTy->isFloatTy())
      return ConstantFP::get(ElementTy->getContext(),
                             APFloat(APFloat::IEEEsingle(), APInt(32, Word)));
    if (ElementTy->isIntegerTy(32))
      return ConstantInt::get(ElementTy, Word);
    return nullptr;
  };
  if (auto *Vector = dyn_cast<FixedVectorType>(Ty)) {
    // A vector longer than Words has no constant; a shorter one takes the leading words.
    if (Vector->getNumElements() > Words.size())
      return nullptr;
    SmallVector<Constant *, 4> Elements;
    for (unsigned I = 0; I < Vector->getNumElements(); ++I) {
      Constant *C = Element(Vector->getElementType(), Words[I]);
      if (!C)
        return nullptr;
      Elements.push_back(C);
    }
    return ConstantVector::get(Elements);
  }
  return Words.empty() ? nullptr : Element(Ty, Words[0]);
}

// Takes the pointer by reference and nulls it, so the caller's later null checks see that the
// global is gone.
void eraseGlobal(ContextUpdate &Update, GlobalVariable *&G) {
  if (!G)
    return;
  // What still refers to it (an anchor, a load feeding nothing) goes too.
  SmallVector<Instruction *, 4> Users;
  // Users are gathered first because erasing an instruction changes the use list being walked.
  for (User *U : G->users())
    if (auto *I = dyn_cast<Instruction>(U))
      Users.push_back(I);
  for (Instruction *I : Users) {
    // An instruction must have no uses left when it is erased, so its result is replaced by undef.
    if (!I->getType()->isVoidTy())
      I->replaceAllUsesWith(UndefValue::get(I->getType()));
    I->eraseFromParent();
  }
  G->replaceAllUsesWith(UndefValue::get(G->getType()));
  G->eraseFromParent();
  G = nullptr;
  Update.noteModuleChanged();
}

} // namespace

void setInsertPointAfterPhisAndAllocas(GLSLIRBuilder &Builder, BasicBlock &BB) {
  for (Instruction &I : BB) {
    if (isa<PHINode>(I) || isa<AllocaInst>(I))
      continue;
    Builder.SetInsertPoint(&I);
    Builder.SetCurrentDebugLocation(I.getDebugLoc());
    return;
  }
  Builder.SetInsertPoint(&BB);
  // Moving to the end of a block keeps the builder's old debug location, which is cleared so that
  // new code does not claim an unrelated source line.
  Builder.SetCurrentDebugLocation(DebugLoc());
}

void collectReturns(Function &F, SmallVectorImpl<Instruction *> &Returns) {
  for (BasicBlock &BB : F)
    if (auto *Ret = dyn_cast_or_null<ReturnInst>(BB.getTerminator()))
      Returns.push_back(Ret);
}

void storeDefaultBuiltinValue(ContextUpdate &Update, Module &M, ArrayRef<Instruction *> Returns,
                              uint32_t BuiltinId, ArrayRef<uint32_t> Words) {
  GlobalVariable *G = builtinGlobal(Update, M, BuiltinId);
  if (!G)
    return;
  // With one use the global is either stored once, held by a call, or reached through something
  // else such as an element address; only the first two are treated specially below.
  User *Only = G->hasOneUse() ? *G->user_begin() : nullptr;
  // A lone store in the block of the only return runs whenever that return is reached, so a
  // default would be dead. With two returns, or a store in another block, some path may miss it
  // and the default is still written.
  if (Only && Returns.size() == 1 && isa<StoreInst>(Only) &&
      cast<Instruction>(Only)->getParent() == Returns[0]->getParent())
    return;
  Constant *Default = constantFromWords(G->getValueType(), Words);
  Function *Main = Update.moduleFlags->mainFunction;
  // A value type constantFromWords cannot fill, or a main without a body, is an internal error and
  // not a silent skip.
  if (!Default || !Main || Main->isDeclaration()) {
    Update.failWithInternalError();
    return;
  }
  GLSLIRBuilder &Builder = Update.getBuilder(M.getContext());
  // When the only use is a call, the default goes right after it; otherwise it goes to the top of
  // main, ahead of the shader's own stores.
  if (auto *Anchor = dyn_cast_or_null<CallInst>(Only))
    Builder.SetInsertPoint(Anchor->getNextNode());
  else
    setInsertPointAfterPhisAndAllocas(Builder, Main->getEntryBlock());
  Builder.CreateStore(Default, G);
}

void emitPointSizeAt(ContextUpdate &Update, Module &M, Instruction *At, uint32_t ShaderType,
                     PointSizeRun &Run) {
  GlobalVariable *Size = builtinGlobal(Update, M, PointSizeBuiltin);
  if (!Size)
    return;
  GlobalVariable *Default = builtinGlobal(Update, M, DefaultPointSizeBuiltin);
  GlobalVariable *Enable = builtinGlobal(Update, M, PointSizeEnableBuiltin);
  GlobalVariable *Captured = builtinGlobal(Update, M, CapturedPointSizeBuiltin);
  GLSLCompilerState *State = Update.state;

  // Whether the shader wrote the size is settled once, before this function adds stores of its
  // own. Asked again at a second return, use_empty would see the store made for the first one and
  // take it for the shader's.
  if (Run.firstEmission) {
    // The anchor call goes before the uses are counted, since an anchor that also holds the size
    // would look like a write.
    if (Default && removeAnchorCall(Default))
      Update.noteModuleChanged();
    Run.firstEmission = false;
    Run.sizeWritten = !Size->use_empty();
    // Multiplied in 64 bits so that a large limit cannot wrap. A limit of 204 vertices gives 1020
    // words and keeps the default size; 205 gives 1025 and drops it.
    uint64_t GeometryWords =
        5ull * codegenSettingWord(State, GLSL_DRIVER_GEOMETRY_OUTPUT_VERTEX_LIMIT);
    if (!Run.sizeWritten && (State->stageOutputsToMemory ||
                             (ShaderType == 3 && GeometryWords > GeometryOutputWordBudget))) {
      eraseGlobal(Update, Size);
      eraseGlobal(Update, Default);
      eraseGlobal(Update, Enable);
      eraseGlobal(Update, Captured);
      return;
    }
  }

  Type *SizeType = Size->getValueType();
  // Globals of other types than the built-ins' cannot take part.
  if (Default && Default->getValueType() != SizeType)
    Default = nullptr;
  if (Captured && Captured->getValueType() != SizeType)
    Captured = nullptr;
  if (Enable && !Enable->getValueType()->isIntegerTy())
    Enable = nullptr;
  GLSLIRBuilder &Builder = Update.getBuilder(M.getContext());
  Builder.SetInsertPoint(At);
  // Nobody wrote the size, so the fallback is copied into it. The switch and the captured copy
  // have nothing to add then and are removed.
  if (!Run.sizeWritten) {
    if (Default)
      Builder.CreateStore(Builder.CreateLoad(Default->getValueType(), Default), Size);
    if (Captured) {
      eraseGlobal(Update, Captured);
      eraseGlobal(Update, Enable);
    }
    return;
  }
  // The shader's size is kept when the switch is nonzero and the fallback replaces it otherwise;
  // the result goes back into the same global, where the capture below reads it.
  if (State->selectPointSizeByEnable && Enable && Default) {
    Value *On = Builder.CreateLoad(Enable->getValueType(), Enable);
    Value *Fallback = Builder.CreateLoad(Default->getValueType(), Default);
    Value *Written = Size->use_empty() ? static_cast<Value *>(UndefValue::get(SizeType))
                                       : Builder.CreateLoad(SizeType, Size);
    Value *IsOn = Builder.CreateICmpNE(On, ConstantInt::get(On->getType(), 0));
    Builder.CreateStore(Builder.CreateSelect(IsOn, Written, Fallback), Size);
  } else {
    eraseGlobal(Update, Enable);
  }
  if (State->capturePointSize && Captured) {
    // Code is inserted directly before At, hence after the select's store, so the captured copy is
    // the chosen size and not the shader's raw one.
    Builder.SetInsertPoint(At);
    Builder.CreateStore(Builder.CreateLoad(SizeType, Size), Captured);
  } else {
    eraseGlobal(Update, Captured);
  }
}

void fixPointSizeAtReturns(ContextUpdate &Update, ArrayRef<Instruction *> Returns, Module &M,
                           uint32_t ShaderType) {
  GLSLCompilerState *State = Update.state;
  // The setting is read before State is dereferenced: it is 0 for a null state, which ends the
  // test early.
  if ((ShaderType == 4 || ShaderType == 5) &&
      codegenSettingWord(State, GLSL_DRIVER_OMIT_DEFAULT_TESS_POINT_SIZE) &&
      State->stageOutputsToMemory) {
    GlobalVariable *Size = builtinGlobal(Update, M, PointSizeBuiltin);
    auto *Store = Size && Size->hasOneUse() ? dyn_cast<StoreInst>(*Size->user_begin()) : nullptr;
    auto *One = Store ? dyn_cast<ConstantFP>(Store->getValueOperand()) : nullptr;
    // The pointer operand is checked because the single use could also be a store of the global's
    // address. Once the 1.0 store is gone the global has no uses and can be erased.
    if (One && Store->getPointerOperand() == Size && One->isExactlyValue(1.0)) {
      Store->eraseFromParent();
      Size->eraseFromParent();
      Update.noteModuleChanged();
    }
  }
  if (!isDesktopProfile(State) || (ShaderType != 0 && ShaderType != 5))
    return;
  // One run spans all returns, so the first one decides for the rest.
  PointSizeRun Run;
  for (Instruction *Ret : Returns)
    emitPointSizeAt(Update, M, Ret, ShaderType, Run);
}

void lowerVertexPipelineBody(ContextUpdate &Update, Module &M, uint32_t ShaderType) {
  GLSLCompilerState *State = Update.state;
  switch (ShaderType) {
  case 5:
    addReservedTemporaries(Update, M, "12");
    [[fallthrough]];
  case 0:
    if (State->stageOutputsToMemory)
      State->stageOptionFlags |= 0x8;
    ensureNamedMetadata(Update, M, "GLSL.PackedVertexOutput");
    if (!State->stageOutputsToMemory)
      ensureNamedMetadata(Update, M, "GLSL.ReserveAllocateGLPosition");
    return;
  case 4:
    addReservedTemporaries(Update, M, "12");
    return;
  case 3: {
    ensureNamedMetadata(Update, M, "GLSL.PackedVertexOutput");
    ensureNamedMetadata(Update, M, "GLSL.ReserveAllocateGLPosition");
    if (!isDesktopProfile(State))
      return;
    // Shared by both emission forms, so a shader using plain and stream emits still decides only
    // once.
    PointSizeRun Run;
    // The stream form is declared with its operand suffix ("…Vertexi").
    SmallVector<Function *, 2> Emits;
    for (Function &F : M)
      if (F.getName() == "VEM::EmitVertex" || F.getName().startswith("VEM::EmitStreamVertex"))
        Emits.push_back(&F);
    for (Function *Emit : Emits) {
      // Calls are copied out of the use list before any code is inserted, and each gets its point
      // size ahead of the emission.
      SmallVector<Instruction *, 4> Calls;
      for (User *U : Emit->users())
        if (auto *Call = dyn_cast<CallInst>(U))
          Calls.push_back(Call);
      for (Instruction *Call : Calls)
        emitPointSizeAt(Update, M, Call, ShaderType, Run);
    }
    return;
  }
  default:
    return;
  }
}

} // namespace pxc
