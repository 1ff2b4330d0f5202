#include "spirv/transforms/SpvStepSupport.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvInstruction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvTypes.h"

namespace pxc {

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
  return Pointer ? Pointer->getStorageClass() : ~0u;
}

bool failSpvStep(const SpvModule &Module, const llvm::Twine &Message) {
  if (const SpvCompileContext *Context = Module.getCompileContext())
    return Context->fail(Message);
  return false;
}

} // namespace pxc
