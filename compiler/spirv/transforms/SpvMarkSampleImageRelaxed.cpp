// Float sampling whose image or whose every use is of relaxed precision is
// marked so, letting the translator sample at half precision.
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvImageStepSupport.h"
#include "spirv/transforms/SpvImageSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

#include <set>

namespace pxc {
namespace {

// The compiler's own marker on a sampling instruction whose result may be
// computed at relaxed precision.
constexpr int32_t MaybeRelaxedDecoration = 4470;

bool isRelaxed(const SpvObject *Object) {
  return Object && Object->getDecorations().count(SpvDecoration::RelaxedPrecision);
}

// Whether the image variables agree on RelaxedPrecision and none is an
// array; only then may a sample be marked maybe-relaxed.
bool hasUniformImagePrecision(const SpvModule &Module) {
  bool SeenRelaxed = false, SeenFull = false;
  for (SpvVariable *Variable : Module.getGlobalVariables()) {
    SpvType *Pointee = Variable->getDataType();
    if (!Pointee)
      continue;
    int32_t Count = 0;
    const SpvType *Inner = Pointee->stripArrays(Count);
    if (!Inner->isOpaque() || Inner->getKind() == SpvObjectKind::TypeSampler)
      continue;
    if (Pointee->getKind() == SpvObjectKind::TypeArray)
      return false;
    (isRelaxed(Variable) ? SeenRelaxed : SeenFull) = true;
    if (SeenRelaxed && SeenFull)
      return false;
  }
  return true;
}

// 2: every use is relaxed or a store into a relaxed variable; 1: some use
// is a multiplication by a relaxed value whose result is used that way;
// 0: otherwise.
uint32_t relaxedUsage(const SpvObject &Value, std::set<const SpvObject *> &Visited) {
  // A product met again (only in a malformed module) proves nothing.
  if (!Visited.insert(&Value).second)
    return 0;
  uint32_t Result = 2;
  for (auto [User, Slot] : collectOperandUsers(Value)) {
    if (isRelaxed(User))
      continue;
    switch (User->getOpcode()) {
    case SpvImageOp::Store:
      if (Slot != 1 || !isRelaxed(spvDynCast<SpvVariable>(User->getOperand(0).getObject())))
        return 0;
      break;
    case SpvImageOp::FMul:
    case SpvImageOp::VectorTimesScalar:
      if (Slot > 1 || !isRelaxed(User->getOperand(1 - Slot).getObject()) ||
          relaxedUsage(*User, Visited) == 0)
        return 0;
      Result = 1;
      break;
    default:
      return 0;
    }
  }
  return Result;
}

bool hasFloatResult(const SpvInstruction &Sample) {
  auto *Type = spvDynCast<SpvType>(Sample.getType());
  if (Type && Type->getKind() == SpvObjectKind::TypeVector)
    Type = Type->getSubType(0);
  return Type && Type->getKind() == SpvObjectKind::TypeFloat;
}

// Whether the sampled image, or an OpSampledImage or OpImage on the way to
// its source, is relaxed.
bool samplesRelaxedImage(const SpvInstruction &Sample) {
  SpvObject *Object = Sample.getOperandCount() ? Sample.getOperand(0).getObject() : nullptr;
  std::set<const SpvObject *> Visited;
  while (Object && Visited.insert(Object).second) {
    if (isRelaxed(Object))
      return true;
    auto *Inst = spvDynCast<SpvInstruction>(Object);
    if (!Inst ||
        (Inst->getOpcode() != SpvImageOp::SampledImage && Inst->getOpcode() != SpvImageOp::Image) ||
        !Inst->getOperandCount())
      return false;
    Object = Inst->getOperand(0).getObject();
  }
  return false;
}

} // namespace

bool markOpSampleImageAsRelaxed(SpvModule &Module) {
  bool Uniform = hasUniformImagePrecision(Module);
  std::vector<uint32_t> Opcodes;
  for (uint32_t Opcode = SpvImageOp::ImageSampleImplicitLod;
       Opcode <= SpvImageOp::ImageSampleProjDrefExplicitLod; ++Opcode)
    Opcodes.push_back(Opcode);
  bool Changed = false;
  for (SpvInstruction *Sample : Module.instructionsWithOpcodes(Opcodes)) {
    if (!hasFloatResult(*Sample) || isRelaxed(Sample))
      continue;
    if (samplesRelaxedImage(*Sample)) {
      Sample->setDecoration(SpvDecoration::RelaxedPrecision, {});
      Changed = true;
      continue;
    }
    std::set<const SpvObject *> Visited;
    switch (relaxedUsage(*Sample, Visited)) {
    case 2:
      Sample->setDecoration(SpvDecoration::RelaxedPrecision, {});
      Changed = true;
      break;
    case 1:
      if (Uniform) {
        Sample->setDecoration(MaybeRelaxedDecoration, {});
        Changed = true;
      }
      break;
    default:
      break;
    }
  }
  return Changed;
}

} // namespace pxc
