/*
 * Answers small structural questions for the ray-tracing steps and inserts instructions that have
 * no operands. The helpers share no state; those for types, functions and insertion answer zero or
 * null for unsuitable input.
 */
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"
#include "spirv/transforms/SpvRayTracingSteps.h"

namespace pxc {

bool isSpvRayBlockTerminator(uint32_t Opcode) {
  // The range relies on the SPIR-V numbering, where branches, switch, kill, the returns and
  // unreachable are consecutive.
  return (Opcode >= SpvOpBranch && Opcode <= SpvOpUnreachable) ||
         Opcode == SpvOpTerminateInvocation || Opcode == SpvRay::OpIgnoreIntersection ||
         Opcode == SpvRay::OpTerminateRay;
}

uint32_t countSpvRayQueries(const SpvType *Type) {
  if (!Type)
    return 0;
  int32_t Count = 0;
  const SpvType *Inner = Type->stripArrays(Count);
  if (!Inner || Inner->getKind() != SpvObjectKind::TypeRayQuery)
    return 0;
  // A runtime array cannot be numbered element by element: one number.
  return Count > 0 ? static_cast<uint32_t>(Count) : 1;
}

SpvObject *getSpvReturnType(const SpvFunction &Function) {
  const auto *Type = spvDynCast<SpvTypeFunction>(Function.getType());
  return Type ? Type->getReturnReference() : nullptr;
}

SpvInstruction *insertSpvBareInstructionBefore(SpvInstruction *Anchor, uint32_t Opcode) {
  // An anchor outside any block gives null before an instruction is created, so callers must allow
  // for a null result.
  if (!Anchor || !Anchor->getBlock())
    return nullptr;
  SpvInstruction *Inst = Anchor->getModule()->createInstruction(Opcode, nullptr, {});
  return SpvInstruction::insertBefore(Anchor, Inst);
}

} // namespace pxc
