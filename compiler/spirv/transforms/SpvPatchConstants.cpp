//===- SpvPatchConstants.cpp - Packed patch constants, tessellation levels ===//
//
// rewritePatchConstantAccesses packs the patch variables of tessellation
// stages into one structure, "VEM::TessConstIn", that the hardware keeps
// per patch; initTessLevels gives a tessellation control shader's levels
// that the hardware reads but GLSL may leave unwritten a zero start.
//
//===----------------------------------------------------------------------===//
#include "spirv/transforms/SpvStageInterfaceSteps.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvInterfaceLocations.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvInterfaceStepUtils.h"

#include <algorithm>
#include <string>

namespace pxc {
namespace patch_constants {
namespace {

enum : uint32_t {
  ScInput = 1,
  ScOutput = 3,
  ModelTessControl = 1,
  ModelTessEval = 2,
  BuiltInTessLevelOuter = 11,
  BuiltInTessLevelInner = 12,
};

// Integer division drops the remainder: roundUp(13, 4) is 16 / 4 * 4 = 16, and roundUp(12, 4) is
// 15 / 4 * 4 = 12. Alignment must not be zero.
uint32_t roundUp(uint32_t Value, uint32_t Alignment) {
  return (Value + Alignment - 1) / Alignment * Alignment;
}

// Every instruction operand naming Patch names member Member of Packed
// instead, through an access chain placed before the instruction.
void redirectToMember(SpvModule &M, SpvVariable &Patch, SpvVariable &Packed, uint32_t Member) {
  for (SpvInstruction *User : collectUsingInstructions(Patch)) {
    // A user outside any block offers no place to insert a chain, so it keeps naming Patch.
    if (!User->getBlock())
      continue;
    // The chain can take Patch's own pointer type because Packed lives in the same storage class
    // and its member has Patch's data type.
    SpvInstruction *Chain = SpvInstruction::insertBefore2(
        User, SpvOpAccessChain, Patch.getType(), SpvOperand(&Packed), M.getUintConstant(Member));
    // One chain serves every slot of the user that names Patch.
    for (uint32_t Slot = 0; Slot < User->getOperandCount(); ++Slot)
      if (User->getOperand(Slot).getObject() == &Patch)
        User->setOperand(Slot, SpvOperand(Chain));
  }
}

} // namespace

bool packPatchConstants(SpvModule &M) {
  uint32_t Model = M.getExecutionModel();
  SpvCompileContext *Context = M.getCompileContext();
  if (M.getEntryPoints().empty() || !Context ||
      (Model != ModelTessControl && Model != ModelTessEval))
    return false;
  // Patch variables are outputs of the control stage and inputs of the evaluation stage.
  uint32_t StorageClass = Model == ModelTessControl ? ScOutput : ScInput;
  std::vector<SpvVariable *> Patches;
  bool Changed = false;
  std::vector<SpvVariable *> Variables = M.getGlobalVariables();
  for (SpvVariable *Variable : Variables) {
    if (Variable->getStorageClass() != StorageClass || Variable->superseded() ||
        !Variable->isPatch())
      continue;
    // The two stages ask different questions of a variable; one that fails its test becomes
    // private, which counts as a change even if no packing follows.
    bool Kept =
        Model == ModelTessControl ? Variable->isActiveInterface() : Variable->isStageInterface();
    if (Kept) {
      Patches.push_back(Variable);
    } else {
      Variable->makePrivate();
      Changed = true;
    }
  }
  // A single patch variable stays as it is, since there is nothing to pack it with.
  if (Patches.size() < 2)
    return Changed;
  // This order fixes both member index and offset. Variables with equal keys keep their module
  // order, which makes the layout repeatable.
  std::stable_sort(Patches.begin(), Patches.end(), [](SpvVariable *A, SpvVariable *B) {
    return A->getInterfaceSortKey() < B->getInterfaceSortKey();
  });

  std::vector<SpvObject *> Members;
  std::vector<std::string> Names;
  std::vector<SpvDecorationMap> Offsets;
  uint32_t Offset = 0;
  for (SpvVariable *Patch : Patches) {
    SpvType *Type = Patch->getDataType();
    Members.push_back(Type);
    Names.push_back(Patch->getName());
    SpvDecorationMap Decorations;
    Decorations.set(SpvDecoration::Offset, {SpvOperand::literal(Offset)});
    Offsets.push_back(std::move(Decorations));
    // Members start on 4-byte boundaries: sizes 12, 4 and 6 give offsets 0, 12 and 16, and Offset
    // ends at roundUp(22, 4) = 24. The patch constant size is then roundUp(24, 16) = 32.
    Offset = roundUp(Offset + Type->getSizeInBytes(), 4);
  }
  M.setPatchConstantSize(roundUp(Offset, 16));
  SpvType *Struct = M.getStructType(Members, Names, Offsets, {});
  SpvDecorationMap PatchDecoration;
  PatchDecoration.set(SpvDecoration::Patch, {});
  SpvVariable *Packed =
      M.createVariable("VEM::TessConstIn", StorageClass, Struct, nullptr, nullptr, PatchDecoration);
  if (!Packed)
    return Changed;
  for (uint32_t I = 0; I < Patches.size(); ++I) {
    SpvVariable *Patch = Patches[I];
    if (Model == ModelTessEval)
      markVariableSlotsRead(*Context, *Patch, true);
    redirectToMember(M, *Patch, *Packed, I);
    M.registerBuiltInsOf(Patch, false);
    M.addExtraInterfaceObject(Patch);
    // The old variable is kept as an extra interface object instead of being deleted; the
    // superseded mark makes the filter above pass over it if the step runs again.
    Patch->setSuperseded(true);
  }
  return true;
}

// The zeros are stored ahead of the entry point's first instruction, so a level the shader writes
// itself comes later and wins.
bool initialiseTessLevels(SpvModule &M) {
  if (M.getEntryPoints().empty() || M.getExecutionModel() != ModelTessControl)
    return false;
  // Each row covers two elements from First on: inner levels 0 and 1, outer levels 2 and 3. Outer
  // levels 0 and 1 get no zero here.
  const struct {
    uint32_t BuiltIn;
    uint32_t First;
  } Levels[] = {{BuiltInTessLevelInner, 0}, {BuiltInTessLevelOuter, 2}};
  bool Changed = false;
  for (SpvEntryPoint *Entry : M.getEntryPoints()) {
    SpvInstruction *First =
        Entry->getBlocks().empty() ? nullptr : Entry->getBlocks().front()->getFirstInstruction();
    // An entry point without blocks, or with an empty first block, has no anchor to insert before.
    if (!First)
      continue;
    for (const auto &Level : Levels) {
      auto *Variable = spvDynCast<SpvVariable>(M.findBuiltInObject(Level.BuiltIn));
      if (!Variable)
        continue;
      SpvType *Float = M.getFloatType(32);
      SpvType *Pointer = SpvType::getPointerTo(Float, Variable->getStorageClass());
      for (uint32_t I = Level.First; I < Level.First + 2; ++I) {
        SpvInstruction *Element = SpvInstruction::insertBefore2(
            First, SpvOpInBoundsAccessChain, Pointer, SpvOperand(Variable), M.getUintConstant(I));
        // Each store follows its own access chain, because both go directly before First in turn.
        SpvInstruction::insertStoreBefore(First, SpvOperand(Element), Float->getNullValue());
      }
      Changed = true;
    }
  }
  return Changed;
}

} // namespace patch_constants

bool rewritePatchConstantAccesses(SpvModule &Module) {
  return patch_constants::packPatchConstants(Module);
}
bool initTessLevels(SpvModule &Module) { return patch_constants::initialiseTessLevels(Module); }

} // namespace pxc
