//===- SpvInterfaceLayout.cpp - Interface offsets, padding and widening ---===//
//
// rewriteXfbOffsets keeps transform-feedback offsets apart from memory
// offsets; padInputOutputVariables gives vertex attributes and colour
// outputs 16-byte slots; rewriteSubDWordInputsOutputs makes every
// interface scalar 32 bits wide, the shader working on a narrow Private
// copy (".narrow") filled at entry or written back at the exits.
//
//===----------------------------------------------------------------------===//
#include "spirv/transforms/SpvStageInterfaceSteps.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

#include <utility>
#include <vector>

namespace pxc {
namespace interface_layout {
namespace {

enum : uint32_t {
  ScInput = 1,
  ScOutput = 3,
  ScPrivate = 6,
  ModelVertex = 0,
  ModelFragment = 4,
  ModeXfb = 11,
};

// Gives Variable the pointer to Pointee in its storage class and re-types
// the access chains based on it.
void retype(SpvVariable &Variable, SpvType *Pointee) {
  Variable.setType(SpvType::getPointerTo(Pointee, Variable.getStorageClass()));
  Variable.forEachReadingInstruction();
}

// Built-ins whose arrays the hardware packs itself.
bool keepsItsLayout(const SpvVariable &Variable) {
  const uint32_t *BuiltIn = Variable.findDecorationLiteral(SpvDecoration::BuiltIn);
  if (!BuiltIn)
    return false;
  switch (*BuiltIn) {
  case 3:    // ClipDistance
  case 4:    // CullDistance
  case 11:   // TessLevelOuter
  case 12:   // TessLevelInner
  case 5587: // hardware clip distance
  case 5588: // hardware cull distance
    return true;
  default:
    return false;
  }
}

} // namespace

bool rewriteXfbOffsets(SpvModule &M) {
  if (!M.findExecutionMode(ModeXfb))
    return false;
  bool Changed = false;
  std::vector<SpvVariable *> Variables = M.getGlobalVariables();
  for (SpvVariable *Variable : Variables) {
    if (Variable->getStorageClass() != ScOutput || Variable->superseded())
      continue;
    if (const SpvOperandList *Offset =
            Variable->getDecorations().findOperands(SpvDecoration::Offset)) {
      SpvOperandList Operands = *Offset;
      Variable->removeDecoration(SpvDecoration::Offset);
      Variable->setDecoration(SpvDecoration::PrivateXfbOffset, Operands);
      Changed = true;
    }
    SpvType *Type = Variable->getDataType();
    SpvType *Moved = Type ? Type->withXfbOffsets() : nullptr;
    if (Moved && Moved != Type) {
      retype(*Variable, Moved);
      Changed = true;
    }
  }
  return Changed;
}

bool padInputOutputVariables(SpvModule &M) {
  uint32_t Model = M.getExecutionModel();
  if (M.getEntryPoints().empty() || (Model != ModelVertex && Model != ModelFragment))
    return false;
  uint32_t StorageClass = Model == ModelVertex ? ScInput : ScOutput;
  bool Changed = false;
  std::vector<SpvVariable *> Variables = M.getGlobalVariables();
  for (SpvVariable *Variable : Variables) {
    if (Variable->getStorageClass() != StorageClass || Variable->superseded() ||
        keepsItsLayout(*Variable))
      continue;
    SpvType *Type = Variable->getDataType();
    SpvType *Padded = Type ? Type->withExplicitLayout() : nullptr;
    if (!Padded || Padded == Type)
      continue;
    retype(*Variable, Padded);
    if (auto *Initialiser = spvDynCast<SpvConstant>(Variable->getInitialiser()))
      Variable->setInitialiser(Initialiser->withType(Padded));
    Changed = true;
  }
  return Changed;
}

bool rewriteSubDWordInputsOutputs(SpvModule &M) {
  uint32_t Model = M.getExecutionModel();
  if (M.getEntryPoints().empty() || Model > ModelFragment)
    return false;
  std::vector<std::pair<SpvVariable *, SpvVariable *>> Widened;
  std::vector<SpvVariable *> Variables = M.getGlobalVariables();
  for (SpvVariable *Variable : Variables) {
    uint32_t StorageClass = Variable->getStorageClass();
    if ((StorageClass != ScInput && StorageClass != ScOutput) || Variable->superseded())
      continue;
    SpvType *Type = Variable->getDataType();
    SpvType *Wide = Type ? Type->widenedToDWords() : nullptr;
    if (!Wide || Wide == Type)
      continue;
    SpvVariable *Narrow =
        M.createVariable(Variable->getName() + ".narrow", ScPrivate, Type, nullptr, nullptr, {});
    if (!Narrow)
      continue;
    Variable->setType(SpvType::getPointerTo(Wide, StorageClass));
    Widened.emplace_back(Variable, Narrow);
  }
  for (auto &[Variable, Narrow] : Widened) {
    Variable->replaceInstructionUsesWith(Narrow);
    Narrow->forEachReadingInstruction();
    if (Variable->getStorageClass() == ScInput) {
      for (SpvEntryPoint *Entry : M.getEntryPoints())
        if (!Entry->getBlocks().empty())
          Narrow->copyConvertedFrom(Variable, Entry->getBlocks().front()->getFirstInstruction());
      continue;
    }
    // Geometry shaders write their outputs at every emitted vertex, the
    // others at their returns.
    for (SpvInstruction *Exit : M.collectExitPoints())
      Variable->copyConvertedFrom(Narrow, Exit);
  }
  return !Widened.empty();
}

} // namespace interface_layout

bool rewriteXfbOffsets(SpvModule &Module) { return interface_layout::rewriteXfbOffsets(Module); }
bool padInputOutputVariables(SpvModule &Module) {
  return interface_layout::padInputOutputVariables(Module);
}
bool rewriteSubDWordInputsOutputs(SpvModule &Module) {
  return interface_layout::rewriteSubDWordInputsOutputs(Module);
}

} // namespace pxc
