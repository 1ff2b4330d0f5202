/*
 * Replaces pointers to acceleration structures, or to arrays of them, with a three-word descriptor
 * value. The exported function gathers global variables, parameters and locals, and each match
 * gets a replacement: a constant descriptor for a variable in use, or the parameter itself with a
 * new type. The uses are then followed through access chains down to loads and calls, and
 * instructions that have become redundant are erased together after that walk.
 */
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvModuleBuilding.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvRayTracingSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <utility>

namespace pxc {

namespace {

enum : uint32_t {
  OpConvertFToUForDescriptor = 109,
  NoDescriptorNumber = 0xFFFFFFFFu,
  AbsentSetBit = 0x80000000u,
};

// Only tests, without changing Object. Arrays are stripped from the pointee first, so an array of
// structures matches too.
bool rewriteIfAccelerationStructure(const SpvObject &Object) {
  int32_t Count = 0;
  const SpvObject *Pointee = getSpvPointeeOf(&Object);
  const auto *Type = spvDynCast<SpvType>(Pointee);
  const SpvType *Inner = Type ? Type->stripArrays(Count) : nullptr;
  return Inner && Inner->getKind() == SpvObjectKind::TypeAccelerationStructure;
}

// The descriptor that stands for an acceleration structure: buffer
// number, offset in the buffer, element index.
SpvType *getDescriptorType(SpvModule &Module) {
  SpvType *Uint = Module.getIntType(32, false);
  return Module.getStructType({Uint, Uint, Uint}, {".bufferNum", ".bufferOffset", ".idx"},
                              {SpvDecorationMap(), SpvDecorationMap(), SpvDecorationMap()},
                              SpvDecorationMap());
}

// Index as a 32-bit unsigned value, converted before Anchor when needed.
SpvObject *toUintIndex(SpvInstruction *Anchor, SpvObject *Index) {
  SpvModule &Module = *Anchor->getModule();
  SpvType *Uint = Module.getIntType(32, false);
  auto *Type = spvDynCast<SpvType>(Index->getType());
  if (!Type || Type == Uint)
    return Index;
  if (Type->getKind() == SpvObjectKind::TypeFloat)
    return SpvInstruction::insertBefore1(Anchor, OpConvertFToUForDescriptor, Uint,
                                         SpvOperand(Index));
  const auto *Int = spvDynCast<SpvTypeInt>(Type);
  // A signed 32-bit index already has the right width, which UConvert does not accept, so its bits
  // are reinterpreted. Other widths are zero-extended or truncated.
  uint32_t Opcode = Int && Int->getWidth() == 32 ? SpvStepOp::Bitcast : SpvStepOp::UConvert;
  return SpvInstruction::insertBefore1(Anchor, Opcode, Uint, SpvOperand(Index));
}

// Slot is the operand through which User reached the old object. Descriptor is a value and not a
// pointer, so loads and access chains cannot merely have their operand swapped.
void rewriteAccelerationStructureUse(SpvInstruction *User, uint32_t Slot, SpvObject *Descriptor,
                                     std::vector<SpvInstruction *> &ToErase) {
  SpvModule &Module = *User->getModule();
  SpvType *Uint = Module.getIntType(32, false);
  switch (User->getOpcode()) {
  case SpvStepOp::Load: {
    // The structure itself is read: its address comes from the descriptor.
    SpvObject *Parts[3];
    for (uint32_t I = 0; I < 3; ++I)
      Parts[I] = SpvInstruction::insertExtractBefore(User, Uint, SpvOperand(Descriptor), I);
    SpvInstruction *Base = insertFunctionCallBefore(
        User, "VEM::LoadAccelerationStructureBaseAddress", Uint, Parts, SpvRay::ControlConst);
    // The base is widened before the shift because the shifted address may need more than 32 bits:
    // 0x01000000 shifted left by 8 is 0x100000000.
    SpvType *Uint64 = Module.getIntType(64, false);
    SpvInstruction *Wide =
        SpvInstruction::insertBefore1(User, SpvStepOp::UConvert, Uint64, SpvOperand(Base));
    SpvInstruction *Address = SpvInstruction::insertBefore2(
        User, SpvStepOp::ShiftLeftLogical, Uint64, SpvOperand(Wide), Module.getUintConstant(8));
    SpvInstruction *Structure = SpvInstruction::insertBefore1(
        User, SpvRay::OpConvertUToAccelerationStructure, User->getType(), SpvOperand(Address));
    // The load's users move to the new value now, while the load itself stays until the whole walk
    // is over.
    User->replaceInstructionUsesWith(Structure);
    ToErase.push_back(User);
    return;
  }
  case SpvStepOp::AccessChain:
  case SpvStepOp::InBoundsAccessChain: {
    // An element of an array of structures: the first index is the
    // element; further indices select nothing in a descriptor.
    SpvObject *Element = Descriptor;
    // The index goes into word 2, ".idx", which is 0 in a variable's constant descriptor. A chain
    // without indices passes the descriptor on unchanged.
    if (User->getOperandCount() > 1)
      if (SpvObject *Index = User->getOperand(1).getObject())
        Element = SpvInstruction::insertInsertBefore(
            User, Descriptor->getType(), SpvOperand(toUintIndex(User, Index)), Descriptor, 2);
    // The chain's users are rewritten recursively with the element's descriptor, so nested chains
    // end at their loads or calls.
    for (auto &[Next, NextSlot] : collectOperandUsers(*User))
      rewriteAccelerationStructureUse(Next, NextSlot, Element, ToErase);
    ToErase.push_back(User);
    return;
  }
  default:
    // A call passing the structure, for one: it passes the descriptor.
    User->setOperand(Slot, SpvOperand(Descriptor));
    return;
  }
}

void rewriteAccelerationStructureObject(SpvObject *Object) {
  SpvModule &Module = *Object->getModule();
  SpvType *Descriptor = getDescriptorType(Module);
  SpvType *Uint = Module.getIntType(32, false);
  SpvObject *Replacement = nullptr;
  auto *Variable = spvDynCast<SpvVariable>(Object);
  auto *Parameter = spvDynCast<SpvFunctionParameter>(Object);
  // A variable that no instruction uses skips the slot lookup, so it cannot fail the compile
  // there; it is only marked superseded below.
  if (Variable && Variable->hasInstructionUse()) {
    const uint32_t *SetDecoration = Variable->findDecorationLiteral(SpvDecoration::DescriptorSet);
    const uint32_t *BindingDecoration = Variable->findDecorationLiteral(SpvDecoration::Binding);
    uint32_t Set = SetDecoration ? *SetDecoration : NoDescriptorNumber;
    uint32_t Binding = BindingDecoration ? *BindingDecoration : NoDescriptorNumber;
    // A pair the layout lacks fails the compile in the lookup.
    uint32_t Slot = 0;
    if (const SpvCompileContext *Context = Module.getCompileContext())
      Slot = Context->getDescriptorSlot(Set, Binding);
    // A variable absent from the layout has the top bit set in its buffer number: set 2 becomes
    // 0x80000002.
    uint32_t BufferNumber = Variable->isAbsentFromLayout() ? (Set | AbsentSetBit) : Set;
    Replacement = Descriptor->getConstantComposite(
        {Uint->getIntConstant(BufferNumber), Uint->getIntConstant(Slot), Uint->getIntConstant(0)});
  } else if (Parameter) {
    // The parameter stays the same object but now holds the descriptor by value, so its uses,
    // written for a pointer, still have to be rewritten. A call that names a rewritten variable
    // directly passes the descriptor through the default case above.
    Parameter->getFunction()->setParameterType(Parameter->getPosition(), Descriptor);
    Replacement = Parameter;
  }
  if (Replacement) {
    std::vector<SpvInstruction *> ToErase;
    for (auto &[User, Slot] : collectOperandUsers(*Object))
      rewriteAccelerationStructureUse(User, Slot, Replacement, ToErase);
    SpvInstruction::eraseAll(ToErase);
  }
  if (Variable)
    Variable->setSuperseded(true);
  if (Parameter) {
    SpvFunction *Function = Parameter->getFunction();
    // The two inline bits contradict each other, so one is set and the other cleared while the
    // rest stay: a control of 6 becomes 7, then 5.
    Function->setControl((Function->getControl() | SpvRay::ControlInline) &
                         ~uint32_t(SpvRay::ControlDontInline));
  }
}

} // namespace

bool rewriteAccelerationStructureVars(SpvModule &Module) {
  // The candidates are copied into a separate list first, so the loop below does not walk the
  // module's own lists while the rewrite changes the module.
  std::vector<SpvObject *> Objects(Module.getGlobalVariables().begin(),
                                   Module.getGlobalVariables().end());
  for (SpvFunction *Function : Module.getFunctions()) {
    Objects.insert(Objects.end(), Function->getParameters().begin(),
                   Function->getParameters().end());
    Objects.insert(Objects.end(), Function->getLocalVariables().begin(),
                   Function->getLocalVariables().end());
  }
  bool Changed = false;
  for (SpvObject *Object : Objects) {
    if (!rewriteIfAccelerationStructure(*Object))
      continue;
    rewriteAccelerationStructureObject(Object);
    Changed = true;
  }
  return Changed;
}

} // namespace pxc
