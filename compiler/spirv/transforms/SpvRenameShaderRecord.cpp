#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/transforms/SpvRayTracingSteps.h"

namespace pxc {

bool renameShaderRecord(SpvModule &Module) {
  SpvVariable *Record = Module.findVariableWithStorageClass(SpvRay::StorageShaderRecordBuffer);
  if (!Record)
    return false;
  // The loader finds the record buffer by these names; a second one, which
  // no pipeline gives, keeps its own.
  Record->setName("VEM::ShaderRecord");
  Record->setLinkName("_I17VEM::ShaderRecord");
  return true;
}

} // namespace pxc
