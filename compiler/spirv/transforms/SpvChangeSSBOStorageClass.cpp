#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvBufferCoherenceSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

namespace pxc {
namespace {

// The StorageBuffer pointer to what Type points to; null when Type is no
// pointer or already is one.
SpvType *toStorageBufferPointer(SpvObject *Type) {
  auto *Pointer = spvDynCast<SpvTypePointer>(Type);
  if (!Pointer || Pointer->getStorageClass() == SpvStorage::StorageBuffer)
    return nullptr;
  return SpvType::getPointerTo(Pointer->getSubType(0), SpvStorage::StorageBuffer);
}

// A variable holding a buffer pointer keeps its own class; what it holds
// moves.
void retypeHolder(SpvVariable &Variable, bool &Changed) {
  auto *Holder = spvDynCast<SpvTypePointer>(Variable.getType());
  if (SpvType *Held = Holder ? toStorageBufferPointer(Holder->getSubType(0)) : nullptr) {
    Variable.setType(SpvType::getPointerTo(Held, Holder->getStorageClass()));
    Changed = true;
  }
}

// Gives Object, one value of the set the buffers reach, the StorageBuffer
// class. False, reported, for a kind no buffer pointer can be.
bool moveToStorageBuffer(SpvModule &Module, SpvObject *Object, bool &Changed) {
  switch (Object->getKind()) {
  case SpvObjectKind::Variable: {
    auto *Variable = static_cast<SpvVariable *>(Object);
    if (Variable->isStorageBuffer()) {
      if (SpvType *Moved = toStorageBufferPointer(Variable->getType())) {
        Variable->setStorageClass(SpvStorage::StorageBuffer);
        Variable->setType(Moved);
        Changed = true;
      }
      return true;
    }
    retypeHolder(*Variable, Changed);
    return true;
  }
  case SpvObjectKind::FunctionParameter: {
    auto *Parameter = static_cast<SpvFunctionParameter *>(Object);
    if (SpvType *Moved = toStorageBufferPointer(Parameter->getType())) {
      Parameter->getFunction()->setParameterType(Parameter->getPosition(), Moved);
      Changed = true;
    }
    return true;
  }
  case SpvObjectKind::Instruction: {
    auto *Inst = static_cast<SpvInstruction *>(Object);
    if (SpvType *Moved = toStorageBufferPointer(Inst->getType())) {
      Inst->setResultType(Moved);
      Changed = true;
    }
    // The walk reaches a loaded pointer, not the Function or Private
    // variable it was loaded from.
    if (Inst->getOpcode() == SpvStepOp::Load && Inst->getOperandCount())
      if (auto *Holder = spvDynCast<SpvVariable>(Inst->getOperand(0).getObject()))
        if (!Holder->isStorageBuffer())
          retypeHolder(*Holder, Changed);
    // A call's callee returns the pointer: its type follows.
    if (Inst->getOpcode() == SpvStepOp::FunctionCall && Inst->getOperandCount())
      if (auto *Callee = spvDynCast<SpvFunction>(Inst->getOperand(0).getObject())) {
        auto *Type = spvDynCast<SpvTypeFunction>(Callee->getType());
        if (Type && Type->getSubType(0) != Inst->getType()) {
          Callee->rebuildFunctionType(Inst->getType());
          Changed = true;
        }
      }
    return true;
  }
  default:
    if (isConstantKind(Object->getKind()))
      return true;
    return failSpvStep(Module, "a storage-buffer pointer reaches an object of kind " +
                                   llvm::Twine(static_cast<uint32_t>(Object->getKind())) +
                                   ", which cannot move to the StorageBuffer class");
  }
}

} // namespace

bool changeSSBOStorageClass(SpvModule &Module) {
  SpvObjectSerialSet Origins;
  if (!Module.computePointerOrigins(Origins))
    return false;
  bool Changed = false;
  for (SpvObject *Object : Origins)
    if (!moveToStorageBuffer(Module, Object, Changed))
      break;
  return Changed;
}

} // namespace pxc
