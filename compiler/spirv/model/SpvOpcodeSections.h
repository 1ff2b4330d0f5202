//===- SpvOpcodeSections.h - Logical-layout sections of opcodes -*- C++ -*-===//
//
// A module lists its instructions in a fixed order of sections. Code that
// scans a raw word stream without building the module asks which section an
// opcode belongs to, so that it can stop once the stream has moved past the
// sections it cares about.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

enum : uint32_t {
  SpvSectionCapabilities = 1,
  SpvSectionExtensions = 2,
  SpvSectionExtInstImports = 3,
  SpvSectionMemoryModel = 4,
  SpvSectionEntryPoints = 5,
  SpvSectionExecutionModes = 6,
  SpvSectionDebugSources = 7,
  SpvSectionNames = 8,
  SpvSectionModuleProcessed = 9,
  SpvSectionAnnotations = 10,
  SpvSectionTypesAndGlobals = 11,
  // Numbered after the global values although they may appear elsewhere.
  SpvSectionLines = 12,
  SpvSectionExtInst = 13,
  // Function bodies and every opcode not listed.
  SpvSectionOther = 1000,
};

// The section of Opcode; SpvSectionOther for function bodies and unknown
// opcodes, OpNop and OpUndef included.
uint32_t spvOpcodeSection(uint32_t Opcode);

} // namespace pxc
