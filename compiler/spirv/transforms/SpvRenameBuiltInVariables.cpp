/*
 * Gives fixed names to the push-constant block and to the invocation id of tessellation control
 * shaders; each function answers false when its variable is absent.
 */
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvCleanUpSteps.h"
#include "spirv/transforms/SpvStepSupport.h"

namespace pxc {

bool renamePushConstant(SpvModule &Module) {
  SpvVariable *Block = nullptr;
  // Only the first push-constant variable in module order is renamed.
  for (SpvVariable *Variable : Module.getGlobalVariables())
    if (Variable->getStorageClass() == SpvStorage::PushConstant) {
      Block = Variable;
      break;
    }
  if (!Block)
    return false;
  Block->setName("::VEM::PushConstant");
  // The text after _I19 is the name set above, 19 characters long, so the two strings must change
  // together.
  Block->setLinkName("_I19::VEM::PushConstant");
  return true;
}

bool renameTessControlInvocationId(SpvModule &Module) {
  enum : uint32_t { TessellationControl = 1, InvocationId = 8 };
  if (Module.getExecutionModel() != TessellationControl)
    return false;
  SpvObject *Id = Module.findBuiltInObject(InvocationId);
  if (!Id)
    return false;
  // The control-point loop finds the variable by this text in its name.
  Id->setName("VEM::InvocationId");
  return true;
}

} // namespace pxc
