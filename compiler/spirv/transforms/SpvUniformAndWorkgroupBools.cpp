/*
 * Gives global variables that hold bools in the four listed storage classes a type with unsigned
 * integers in their place, then repairs the instructions that use them. The variable's pointer
 * type changes first. BoolUseRewriter then follows the uses through access chains to loads and
 * stores, where convertBoolRepresentation turns integers into bools after a load and bools into
 * integers before a store.
 */
#include "spirv/model/SpvConstants.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvStepSupport.h"
#include "spirv/transforms/SpvUniformBlockSteps.h"

#include <vector>

namespace pxc {
namespace {

bool isBoolOrBoolVector(const SpvType *Type) {
  // Only one vector level is looked through; arrays and structs answer false and are converted
  // element by element.
  if (Type && Type->getKind() == SpvObjectKind::TypeVector)
    Type = Type->getSubType(0);
  return Type && Type->getKind() == SpvObjectKind::TypeBool;
}

// Value (of type Source) in the representation of Target, built from
// instructions placed after Cursor, which moves to the last of them.
SpvObject *convertBoolRepresentation(SpvType *Target, SpvObject *Value, SpvInstruction *&Cursor) {
  auto *Source = spvDynCast<SpvType>(Value->getType());
  // Parts without bools come out here untouched, with Cursor where it was.
  if (!Source || Source == Target)
    return Value;
  // Any non-zero integer reads as true: 0 gives false, while 1 and 5 both give true.
  if (isBoolOrBoolVector(Target))
    return Cursor = SpvInstruction::insertNotEqualAfter(Cursor, Target, SpvOperand(Value),
                                                        Source->getNullValue());
  if (isBoolOrBoolVector(Source))
    return Cursor = SpvInstruction::insertSelectAfter(Cursor, Target, SpvOperand(Value),
                                                      Target->getConstantOfValue(1),
                                                      Target->getNullValue());
  // Composites are taken apart, converted and rebuilt. For a struct of a bool and a float going to
  // integers this places an extract and a select for member 0, an extract alone for member 1, then
  // the construct.
  std::vector<SpvOperand> Elements;
  for (uint32_t I = 0; I < Source->getElementCount(); ++I) {
    Cursor =
        SpvInstruction::insertExtractAfter(Cursor, Source->getElementType(I), SpvOperand(Value), I);
    // Cursor is passed twice: by value as the element just extracted, and by reference as the
    // place that moves on with each new instruction.
    Elements.emplace_back(convertBoolRepresentation(Target->getElementType(I), Cursor, Cursor));
  }
  SpvInstruction *Built =
      Value->getModule()->createInstruction(SpvStepOp::CompositeConstruct, Target, Elements);
  return Cursor = SpvInstruction::insertAfter(Cursor, Built);
}

// Loads and stores end the walk, while an access chain leads from rewriteUse back into rewriteUses
// with the chain's own result as the pointer.
class BoolUseRewriter {
public:
  explicit BoolUseRewriter(SpvModule &Module) : Module(Module) {}

  // Fixes every instruction that uses Pointer, whose pointee now holds
  // unsigned integers where it held bools. False, reported, on a user that
  // cannot be rewritten.
  bool rewriteUses(SpvObject *Pointer) {
    // The uses are copied first because rewriting a user changes operands and may add instructions
    // while the list is walked.
    std::vector<SpvUse *> Uses;
    for (SpvUse *U = Pointer->getFirstUse(); U; U = U->getNext())
      if (U->getRole() == SpvUseRole::Instruction && U->getIndex() >= 0)
        Uses.push_back(U);
    for (SpvUse *U : Uses)
      if (!rewriteUse(*static_cast<SpvInstruction *>(U->getOwner()),
                      static_cast<uint32_t>(U->getIndex())))
        return false;
    return true;
  }

private:
  bool rewriteUse(SpvInstruction &User, uint32_t Slot) {
    // The pointer in operand 0 already has its new type, so Stored is the integer form.
    SpvType *Stored = spvDynCast<SpvType>(getSpvPointeeOf(User.getOperand(0).getObject()));
    switch (User.getOpcode()) {
    case SpvStepOp::Load: {
      auto *Old = spvDynCast<SpvType>(User.getType());
      if (!Stored || Old == Stored || !User.getBlock())
        return true;
      // The old uses are recorded before the conversion is built. The conversion itself reads the
      // load, and redirecting that use as well would make it its own input.
      std::vector<SpvUse *> Uses;
      for (SpvUse *U = User.getFirstUse(); U; U = U->getNext())
        if (U->getRole() == SpvUseRole::Instruction)
          Uses.push_back(U);
      // This must precede the conversion, which takes the source type from the load; with the old
      // type it would see nothing to convert.
      User.setResultType(Stored);
      SpvInstruction *Cursor = &User;
      SpvObject *Converted = convertBoolRepresentation(Old, &User, Cursor);
      for (SpvUse *U : Uses)
        U->getOwner()->replaceUse(*U, Converted);
      return true;
    }
    case SpvStepOp::Store: {
      SpvObject *Value = User.getOperand(1).getObject();
      // In slot 1 the pointer is the value being stored, not the memory written to.
      if (Slot != 0 || !Stored || !Value || Value->getType() == Stored)
        return true;
      // The conversion inserts after its cursor but has to end up before the store, so a copy of
      // the value placed just ahead of the store serves as the starting point.
      SpvInstruction *Cursor = SpvInstruction::insertBefore1(&User, SpvStepOp::CopyObject,
                                                             Value->getType(), SpvOperand(Value));
      User.setOperand(1, SpvOperand(convertBoolRepresentation(Stored, Cursor, Cursor)));
      return true;
    }
    case SpvStepOp::AccessChain:
    case SpvStepOp::InBoundsAccessChain: {
      auto *Result = spvDynCast<SpvTypePointer>(User.getType());
      SpvType *Pointee = Result ? Result->getSubType(0) : nullptr;
      SpvType *Wide = Pointee ? Pointee->withBoolsAsUint() : nullptr;
      // A chain that ends at a part without bools, such as a float member, keeps its type, and its
      // users need no visit.
      if (Slot != 0 || !Wide || Wide == Pointee)
        return true;
      // The chain is retyped before its users are visited, since they read the pointee from it.
      User.setResultType(SpvType::getPointerTo(Wide, Result->getStorageClass()));
      return rewriteUses(&User);
    }
    default:
      return failSpvStep(Module, "a variable whose booleans move to integers is used by opcode " +
                                     llvm::Twine(User.getOpcode()) +
                                     ", which cannot follow the change");
    }
  }

  SpvModule &Module;
};

} // namespace

bool rewriteUniformAndWorkgroupBools(SpvModule &Module) {
  bool Changed = false;
  for (SpvVariable *Variable : Module.getGlobalVariables()) {
    uint32_t Class = Variable->getStorageClass();
    if (Class != SpvStorage::UniformConstant && Class != SpvStorage::Uniform &&
        Class != SpvStorage::Workgroup && Class != SpvStorage::StorageBuffer)
      continue;
    SpvType *Pointee = Variable->getDataType();
    SpvType *Wide = Pointee ? Pointee->withBoolsAsUint() : nullptr;
    if (!Wide || Wide == Pointee)
      continue;
    Variable->setType(SpvType::getPointerTo(Wide, Class));
    // A null constant carries a type, so it is exchanged for the null of the new type.
    if (spvDynCast<SpvConstantNull>(Variable->getInitialiser()))
      Variable->setInitialiser(Module.findOrAddConstant(SpvConstantNull(Wide)));
    Changed = true;
    // The failure has been reported by then, so the remaining variables are not touched.
    if (!BoolUseRewriter(Module).rewriteUses(Variable))
      break;
  }
  return Changed;
}

} // namespace pxc
