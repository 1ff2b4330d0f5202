/*
 * Read-only queries over use lists and types that the rewriting steps share, plus one helper that
 * reports failures. Results come back in fresh containers or go into a set the caller owns. The
 * set of pointer types that collectPointerTypesTo fills can be passed on to collectValuesOfTypes,
 * which finds the variables and instructions of those types.
 */
#include "spirv/transforms/SpvStepSupport.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"

namespace pxc {

std::vector<std::pair<SpvInstruction *, uint32_t>> collectOperandUsers(const SpvObject &Object) {
  std::vector<std::pair<SpvInstruction *, uint32_t>> Users;
  // A negative index marks the use of an object as an instruction's result type, not as an
  // operand, so such uses are passed over.
  for (SpvUseIterator It = Object.instructionUses(); It.Current;
       It.Current = It.Current->getNext(), It.skipToInstructionUse())
    if (It.Current->getIndex() >= 0)
      Users.emplace_back(static_cast<SpvInstruction *>(It.Current->getOwner()),
                         static_cast<uint32_t>(It.Current->getIndex()));
  return Users;
}

SpvInstruction *getFunctionStart(const SpvFunction &Function) {
  if (Function.getBlocks().empty())
    return nullptr;
  return Function.getBlocks().front()->getFirstInstruction();
}

std::vector<SpvInstruction *> getEntryPointStarts(const SpvModule &Module) {
  std::vector<SpvInstruction *> Starts;
  for (SpvEntryPoint *Entry : Module.getEntryPoints())
    if (SpvInstruction *Start = getFunctionStart(*Entry))
      Starts.push_back(Start);
  return Starts;
}

uint32_t getPointerStorageClass(const SpvObject *Value) {
  const auto *Pointer = spvDynCast<SpvTypePointer>(Value ? Value->getType() : nullptr);
  // No SpvStorage value equals ~0u, so callers can compare the answer with a class without first
  // testing for a missing value or a type that is no pointer.
  return Pointer ? Pointer->getStorageClass() : ~0u;
}

void collectPointerTypesTo(const SpvType *Type, SpvObjectSet &Pointers) {
  // The walk climbs from a type to the types built from it and stops at pointers. For a float held
  // in a vector inside a struct it adds the pointers to all three, but no pointer to one of those
  // pointers.
  for (SpvUse *U = Type->getFirstUse(); U; U = U->getNext()) {
    auto *Container = spvDynCast<SpvType>(U->getOwner());
    if (!Container)
      continue;
    switch (U->getRole()) {
    case SpvUseRole::PointerPointee:
      Pointers.insert(Container);
      break;
    case SpvUseRole::ArrayPart:
      if (U->getIndex() != 1) // the length constant
        break;
      [[fallthrough]];
    case SpvUseRole::VectorComponent:
    case SpvUseRole::MatrixColumn:
    case SpvUseRole::StructMember:
      collectPointerTypesTo(Container, Pointers);
      break;
    default:
      break;
    }
  }
}

SpvObjectSerialSet collectValuesOfTypes(const SpvObjectSet &Pointers) {
  SpvObjectSerialSet Values;
  for (SpvObject *Pointer : Pointers)
    for (SpvUse *U = Pointer->getFirstUse(); U; U = U->getNext()) {
      bool VariableType = U->getRole() == SpvUseRole::VariablePart && U->getIndex() == 0;
      bool ResultType = U->getRole() == SpvUseRole::Instruction && U->getIndex() < 0;
      if (VariableType || ResultType)
        Values.insert(U->getOwner());
    }
  return Values;
}

bool failSpvStep(const SpvModule &Module, const llvm::Twine &Message) {
  if (const SpvCompileContext *Context = Module.getCompileContext())
    return Context->fail(Message);
  // Without a compile context the message is dropped, yet the answer is still false, so a step can
  // return it directly.
  return false;
}

} // namespace pxc
