#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvCleanUpSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

namespace pxc {
namespace {

enum : int32_t { FuncParamAttr = 38 };
enum : uint32_t { FuncParamAttrByVal = 2, ByValLocationLimit = 4 };

// Whether Type leads through pointers and arrays to an image, a sampler or
// a sampled image.
bool leadsToOpaque(const SpvType *Type) {
  while (Type && (Type->getKind() == SpvObjectKind::TypePointer ||
                  Type->getKind() == SpvObjectKind::TypeArray))
    Type = Type->getSubType(0);
  return Type && Type->isOpaque();
}

bool isSmallPlainData(const SpvType *Type) {
  if (!Type || Type->getKind() == SpvObjectKind::TypeMatrix ||
      Type->getKind() == SpvObjectKind::TypeArray)
    return false;
  return !Type->findMatrixOrArrayMember() && !leadsToOpaque(Type) &&
         Type->getLocationCount() <= ByValLocationLimit;
}

// Whether every instruction that uses Pointer only reads through it: loads,
// and access chains whose own users only read.
bool isOnlyRead(const SpvObject &Pointer) {
  for (const SpvUse *U = Pointer.getFirstUse(); U; U = U->getNext()) {
    if (U->getRole() != SpvUseRole::Instruction)
      continue;
    const auto *User = spvDynCast<SpvInstruction>(U->getOwner());
    if (!User || U->getIndex() < 0)
      continue;
    if (User->getOpcode() == SpvStepOp::Load && U->getIndex() == 0)
      continue;
    if (isSpvAccessChainOpcode(User->getOpcode()) && U->getIndex() == 0 && isOnlyRead(*User))
      continue;
    return false;
  }
  return true;
}

// Whether Argument is a variable whose only other use is one store in
// Call's block.
bool isStoredOnlyForCall(const SpvObject *Argument, const SpvInstruction &Call) {
  if (!spvDynCast<SpvVariable>(Argument))
    return false;
  uint32_t Stores = 0, Others = 0;
  for (const SpvUse *U = Argument->getFirstUse(); U; U = U->getNext()) {
    if (U->getRole() != SpvUseRole::Instruction)
      continue;
    const auto *User = spvDynCast<SpvInstruction>(U->getOwner());
    if (User == &Call)
      continue;
    if (User && User->getOpcode() == SpvStepOp::Store && U->getIndex() == 0 &&
        User->getBlock() == Call.getBlock())
      ++Stores;
    else
      ++Others;
  }
  return Stores == 1 && Others == 0;
}

// Whether every call of Function passes at Position a variable filled just
// for the call. A call's operands: the callee, then the arguments.
bool isPassedByCopyEverywhere(const SpvFunction &Function, uint32_t Position) {
  for (const SpvUse *U = Function.getFirstUse(); U; U = U->getNext()) {
    const auto *Call = spvDynCast<SpvInstruction>(U->getOwner());
    if (U->getRole() != SpvUseRole::Instruction || !Call ||
        Call->getOpcode() != SpvStepOp::FunctionCall || U->getIndex() != 0)
      continue;
    if (Position + 1 >= Call->getOperandCount() ||
        !isStoredOnlyForCall(Call->getOperand(Position + 1).getObject(), *Call))
      return false;
  }
  return true;
}

bool qualifiesAsByVal(const SpvFunctionParameter &Parameter) {
  const auto *Pointer = spvDynCast<SpvTypePointer>(Parameter.getType());
  if (!Pointer || Pointer->getStorageClass() != SpvStorage::Function)
    return false;
  return isSmallPlainData(Pointer->getSubType(0)) && isOnlyRead(Parameter) &&
         isPassedByCopyEverywhere(*Parameter.getFunction(), Parameter.getPosition());
}

} // namespace

bool markByValParameters(SpvModule &Module) {
  if (Module.getExecutionModel() == SpvExecutionModelKernel)
    return false;
  bool Marked = false;
  for (SpvFunction *Function : Module.getFunctions()) {
    if (spvDynCast<SpvEntryPoint>(Function))
      continue;
    for (SpvFunctionParameter *Parameter : Function->getParameters()) {
      if (!qualifiesAsByVal(*Parameter))
        continue;
      Parameter->setDecoration(FuncParamAttr, {SpvOperand::literal(FuncParamAttrByVal)});
      Marked = true;
    }
  }
  return Marked;
}

} // namespace pxc
