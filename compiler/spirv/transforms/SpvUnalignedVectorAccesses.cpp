/*
 * Splits loads and stores of vectors in buffer memory into one access per component when the
 * vector's alignment is below 4 bytes or its size is no multiple of 4. Matching instructions are
 * collected, rewritten through a pointer to the component type, and erased together at the end.
 * Kernels, and modules with none of the listed capabilities, are left alone.
 */
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvMatrixLayoutSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace pxc {
namespace {

// The small-type storage and arithmetic capabilities: without one, no
// vector in memory can miss 4-byte alignment.
bool declaresSmallTypes(const SpvModule &Module) {
  static constexpr uint32_t SmallTypeCapabilities[] = {4433, 4434, 4435, 4436, 4448,
                                                       4449, 4450, 9,    22,   39};
  return std::any_of(std::begin(SmallTypeCapabilities), std::end(SmallTypeCapabilities),
                     [&](uint32_t Capability) { return Module.hasCapability(Capability); });
}

bool isBufferClass(uint32_t StorageClass) {
  return StorageClass == SpvStorage::StorageBuffer || StorageClass == SpvStorage::PushConstant ||
         StorageClass == SpvStorage::Uniform || StorageClass == SpvStorage::Workgroup ||
         StorageClass == SpvStorage::PhysicalStorageBuffer;
}

// The vector Inst accesses when it is not 4-byte aligned or sized in
// buffer memory; null otherwise.
SpvType *getUnalignedVector(const SpvInstruction &Inst) {
  SpvObject *Pointer = Inst.getOperandCount() ? Inst.getOperand(0).getObject() : nullptr;
  auto *Vector = spvDynCast<SpvType>(getSpvPointeeOf(Pointer));
  if (!Vector || Vector->getKind() != SpvObjectKind::TypeVector ||
      !isBufferClass(getPointerStorageClass(Pointer)))
    return nullptr;
  // Both conditions must hold for a vector to stay whole. Three 16-bit components take 6 bytes,
  // and 6 % 4 is 2, so that vector is split whatever its alignment; one of 4 bytes aligned to 2 is
  // split as well.
  if (Vector->getAlignment() >= 4 && Vector->getSizeInBytes() % 4 == 0)
    return nullptr;
  return Vector;
}

} // namespace

bool rewriteUnalignedVectorLoadAndStore(SpvModule &Module) {
  if (Module.getExecutionModel() == SpvExecutionModelKernel || !declaresSmallTypes(Module))
    return false;
  // The rewrite creates loads and stores itself, so the candidates are fixed before it starts.
  std::vector<SpvInstruction *> Accesses;
  for (SpvInstruction *Inst : Module.instructionsWithOpcodes({SpvStepOp::Load, SpvStepOp::Store}))
    if (Inst->getBlock() && getUnalignedVector(*Inst))
      Accesses.push_back(Inst);
  for (SpvInstruction *Inst : Accesses) {
    SpvType *Vector = getUnalignedVector(*Inst);
    SpvType *Component = Vector->getElementType(0);
    SpvObject *Pointer = Inst->getOperand(0).getObject();
    SpvType *ComponentPointer = SpvType::getPointerTo(Component, getPointerStorageClass(Pointer));
    // Casting the vector pointer to a component pointer in the same storage class lets the chains
    // below count in components from the vector's start.
    SpvInstruction *Base = SpvInstruction::insertBefore1(Inst, SpvStepOp::Bitcast, ComponentPointer,
                                                         SpvOperand(Pointer));
    std::vector<SpvOperand> Values;
    for (uint32_t I = 0; I < Vector->getElementCount(); ++I) {
      SpvInstruction *Element =
          SpvInstruction::insertBefore2(Inst, SpvStepOp::PtrAccessChain, ComponentPointer,
                                        SpvOperand(Base), Module.getUintConstant(I));
      // A load gathers its parts in Values in component order; a store writes each part at once
      // and leaves Values empty.
      if (Inst->getOpcode() == SpvStepOp::Load) {
        Values.emplace_back(SpvInstruction::insertLoadBefore(Inst, Element));
      } else {
        SpvInstruction *Part =
            SpvInstruction::insertExtractBefore(Inst, Component, Inst->getOperand(1), I);
        SpvInstruction::insertStoreBefore(Inst, SpvOperand(Element), Part);
      }
    }
    // Everything is inserted before Inst, so the rebuilt vector follows the loads of its parts and
    // can take over the uses of Inst.
    if (Inst->getOpcode() == SpvStepOp::Load)
      Inst->replaceInstructionUsesWith(SpvInstruction::insertBefore(
          Inst, Module.createInstruction(SpvStepOp::CompositeConstruct, Inst->getType(), Values)));
  }
  // The originals go last because they serve as insertion point and as source of operands until
  // then.
  SpvInstruction::eraseAll(Accesses);
  return !Accesses.empty();
}

} // namespace pxc
