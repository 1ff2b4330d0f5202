/*
 * Answers questions about SPIR-V objects from their decorations, types and use lists, without
 * changing the model. Most are single lookups; collectRootVariables instead walks backwards from a
 * value through its producers, with a visited set shared by the whole recursion.
 */
#include "spirv/translate/SpvTranslatorQueries.h"

#include "spirv/translate/SpvTranslatorConstants.h"

#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"

namespace pxc {

bool isSpvExported(const SpvObject &Object) {
  const SpvOperandList *Operands =
      Object.getDecorations().findOperands(spvtr::DecorationLinkageAttributes);
  if (!Operands || Operands->empty())
    return false;
  const SpvOperand &Type = Operands->back();
  return Type.getKind() == SpvOperandKind::Literal && Type.getLiteral() == spvtr::LinkageExport;
}

// Descends through element types until it meets an integer. The walk stops after eight levels and
// answers false, as it does for floats, structs and null.
bool hasSignedIntegerElement(const SpvType *Type) {
  for (int Depth = 0; Type && Depth < 8; ++Depth) {
    if (auto *Int = spvDynCast<SpvTypeInt>(Type))
      return Int->isSigned();
    if (Type->getKind() != SpvObjectKind::TypeVector &&
        Type->getKind() != SpvObjectKind::TypeMatrix && Type->getKind() != SpvObjectKind::TypeArray)
      return false;
    Type = Type->getSubType(0);
  }
  return false;
}

std::optional<uint32_t> getSpvAlignmentDecoration(const SpvObject &Object) {
  if (const uint32_t *Literal = Object.findDecorationLiteral(spvtr::DecorationAlignment))
    return *Literal;
  // The decoration refers to a constant object, so the operand is read only when it has one;
  // otherwise the result is nullopt.
  if (const SpvOperandList *Operands =
          Object.getDecorations().findOperands(spvtr::DecorationAlignmentId))
    if (!Operands->empty() && Operands->front().getObject())
      return Operands->front().getUintValue();
  return std::nullopt;
}

// Value & -Value keeps the lowest set bit: for 12, ~12 + 1 is 0xFFFFFFF4, and the AND with 12
// leaves 4. Zero has no set bit and is mapped to 1.
uint32_t getPowerOfTwoAlignment(uint32_t Value) { return Value ? Value & (~Value + 1) : 1; }

bool isActiveInterfaceOutput(const SpvVariable &Variable) {
  // A variable that belongs to a function is not part of the stage interface, whatever its storage
  // class.
  if (Variable.getStorageClass() != spvtr::ScOutput || Variable.getFunction())
    return false;
  if (Variable.isActiveInterface())
    return true;
  // Before the fragment stage the rasteriser reads the built-in varyings
  // (clip distances and the like), whatever the fragment shader reads.
  const SpvModule *M = Variable.getModule();
  return M && !Variable.superseded() && Variable.hasInstructionUse() &&
         Variable.getDecorations().count(SpvDecoration::BuiltIn) &&
         M->nextPipelineStage(M->getExecutionModel()) == spvtr::ModelFragment;
}

// Ordering by serial instead of by address makes iteration over the roots repeatable from run to
// run. Two variables with equal serials would count as one in the set.
bool SpvSerialLess::operator()(const SpvVariable *A, const SpvVariable *B) const {
  return A->getSerial() < B->getSerial();
}

namespace {

bool collectRoots(SpvObject *Value, std::set<SpvVariable *, SpvSerialLess> &Roots,
                  std::set<SpvObject *> &Visited) {
  if (!Value)
    return false;
  // A value already visited counts as success: its first visit reports any failure. This also ends
  // cycles, such as two variables stored into each other.
  if (!Visited.insert(Value).second)
    return true;
  if (auto *Variable = spvDynCast<SpvVariable>(Value)) {
    const uint32_t Storage = Variable->getStorageClass();
    // These classes hold the handles themselves, so the walk ends here. Any other variable is a
    // copy, and its sources are the values stored into it.
    if (Storage == spvtr::ScUniformConstant || Storage == spvtr::ScTileImage) {
      Roots.insert(Variable);
      return true;
    }
    bool Ok = true;
    // Uses that are not stores to this variable are passed over. A variable with no such store
    // yields true and adds no root, so success does not imply a non-empty set.
    for (SpvUse *U = Variable->getFirstUse(); U; U = U->getNext()) {
      if (U->getRole() != SpvUseRole::Instruction)
        continue;
      auto *Store = spvDynCast<SpvInstruction>(U->getOwner());
      // The variable must be the store's pointer operand; a store that writes the variable's own
      // value elsewhere says nothing about its contents.
      if (Store && Store->getOpcode() == spvtr::OpStore && Store->getOperandCount() > 1 &&
          Store->getOperand(0).getObject() == Variable)
        Ok &= collectRoots(Store->getOperand(1).getObject(), Roots, Visited);
    }
    return Ok;
  }
  if (auto *Parameter = spvDynCast<SpvFunctionParameter>(Value)) {
    bool Ok = true;
    SpvFunction *Function = Parameter->getFunction();
    if (!Function || !Function->getModule())
      return false;
    // A parameter may receive a different handle from each call, so the arguments of all direct
    // calls to its function are followed. Non-short-circuit &= keeps collecting after a failure.
    for (SpvInstruction *Call :
         Function->getModule()->instructionsWithOpcode(spvtr::OpFunctionCall))
      if (Call->getOperandCount() > Parameter->getPosition() + 1 &&
          Call->getOperand(0).getObject() == Function)
        Ok &= collectRoots(Call->getOperand(Parameter->getPosition() + 1).getObject(), Roots,
                           Visited);
    return Ok;
  }
  auto *Inst = spvDynCast<SpvInstruction>(Value);
  if (!Inst || !Inst->getOperandCount())
    return false;
  switch (Inst->getOpcode()) {
  case spvtr::OpImageTexelPointer:
  case spvtr::OpLoad:
  case spvtr::OpAccessChain:
  case spvtr::OpInBoundsAccessChain:
  case spvtr::OpCompositeExtract:
  case spvtr::OpImage:
    return collectRoots(Inst->getOperand(0).getObject(), Roots, Visited);
  case spvtr::OpSampledImage:
    // Both the image and the sampler contribute roots; if the image fails, the sampler is not
    // walked.
    return Inst->getOperandCount() > 1 &&
           collectRoots(Inst->getOperand(0).getObject(), Roots, Visited) &&
           collectRoots(Inst->getOperand(1).getObject(), Roots, Visited);
  default:
    return false;
  }
}

} // namespace

bool collectRootVariables(SpvObject *Value, std::set<SpvVariable *, SpvSerialLess> &Roots) {
  std::set<SpvObject *> Visited;
  return collectRoots(Value, Roots, Visited);
}

} // namespace pxc
