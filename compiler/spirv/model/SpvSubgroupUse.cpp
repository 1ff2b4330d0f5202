// Whether a module uses sub-group operations: the compile driver reports
// it in the program, and the hardware symbols step adds the instance number
// such a shader needs.
#include "spirv/model/SpvModule.h"

#include "llvm/ADT/STLExtras.h"

#include <vector>

namespace pxc {

bool SpvModule::usesSubgroupOperations() const {
  // OpGroupNonUniform* (333-366) and OpSubgroupAllKHR, OpSubgroupAnyKHR,
  // OpSubgroupAllEqualKHR; ballot, first-invocation and read-invocation
  // of the KHR extension do not count.
  static const std::vector<uint32_t> Opcodes = [] {
    std::vector<uint32_t> List;
    for (uint32_t Opcode = 333; Opcode <= 366; ++Opcode)
      List.push_back(Opcode);
    for (uint32_t Opcode = 4428; Opcode <= 4430; ++Opcode)
      List.push_back(Opcode);
    return List;
  }();
  if (hasInstructionsWithOpcodes(Opcodes))
    return true;
  // SubgroupSize, NumSubgroups, SubgroupId, SubgroupLocalInvocationId and
  // the five sub-group masks.
  const uint32_t BuiltIns[] = {36, 38, 40, 41, 4416, 4417, 4418, 4419, 4420};
  return llvm::any_of(BuiltIns, [&](uint32_t B) { return findBuiltInObject(B) != nullptr; });
}

} // namespace pxc
