/*
 * Maps an opcode to its section number by the opcode alone, without looking at where the
 * instruction stands. An OpVariable inside a function therefore also counts as a global. Scattered
 * opcodes are matched by the switch, contiguous runs by the range tests after it.
 */
#include "spirv/model/SpvOpcodeSections.h"

namespace pxc {

uint32_t spvOpcodeSection(uint32_t Opcode) {
  switch (Opcode) {
  case 17:
    return SpvSectionCapabilities;
  case 10:
    return SpvSectionExtensions;
  case 11:
    return SpvSectionExtInstImports;
  case 14:
    return SpvSectionMemoryModel;
  case 15:
    return SpvSectionEntryPoints;
  case 16:
  case 331:
    return SpvSectionExecutionModes;
  case 2:
  case 3:
  case 4:
  case 7:
    return SpvSectionDebugSources;
  case 5:
  case 6:
    return SpvSectionNames;
  case 330:
    return SpvSectionModuleProcessed;
  case 332:
  case 5632:
  case 5633:
    return SpvSectionAnnotations;
  case 59:  // OpVariable
  case 322: // OpTypePipeStorage
  case 327: // OpTypeNamedBarrier
  case 6086:
  case 6090:
  case 6091:
  case 6092:
    return SpvSectionTypesAndGlobals;
  case 8:
  case 317:
    return SpvSectionLines;
  case 12:
    return SpvSectionExtInst;
  default:
    break;
  }
  if (Opcode >= 71 && Opcode <= 75)
    return SpvSectionAnnotations;
  // Type declarations, constants and specialisation constants.
  if ((Opcode >= 19 && Opcode <= 39) || (Opcode >= 41 && Opcode <= 46) ||
      (Opcode >= 48 && Opcode <= 52))
    return SpvSectionTypesAndGlobals;
  return SpvSectionOther;
}

} // namespace pxc
