//===- GLSLProgramInfo.h - Program information of a GLSL translation ------===//
//
// The record that the code generator fills while it translates a program
// and the compile entry points read afterwards: the copies of the result
// record's facts, the component masks of the type specifiers, the ids of
// gl_Layer and gl_ViewportIndex and the free atomic-counter bindings. The
// translation result embeds it; fields that later code fills are added
// with that code.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/InterfaceVariables.h"
#include "glsl_compiler.h"

#include <cstdint>

namespace pxc {

struct GLSLModuleResult;
struct ProgramResource;
struct SymbolTable;

struct GLSLProgramInfo {
  GLSLModuleResult *moduleResult; // back pointer; not owned
  uint32_t shaderType;
  SymbolTable *symbolTable; // not owned
  uint32_t barrierCount;
  GLSLStageLayoutValues stageWords;
  // Per type specifier, the 32-bit register components a value occupies.
  uint32_t componentMasks[GLSL_TYPE_SPECIFIER_COUNT];
  uint32_t layerSymbolId;         // gl_Layer, 0 when not declared
  uint32_t viewportIndexSymbolId; // gl_ViewportIndex, 0 when not declared
  // Two masks the compile entry points read: the first all ones, the
  // second all ones when the state's bypassIntermediateCompanion is set.
  uint32_t resourceMask;
  uint32_t companionMask;
  // A growable array of pointers (malloc'd buffer; the entries are not
  // owned here).
  void **entries;
  uint32_t entryCount;
  uint32_t entryCapacity;
  // One word per atomic-counter buffer binding the compiler data allows,
  // all ones while the binding is free (malloc'd).
  uint32_t *atomicCounterBindings;
  uint32_t atomicCounterBindingCount;
  // The output location ranges the interface table registers (owned).
  LocationRangeList locationRanges;
  // The program resources (owned; ProgramResources.h).
  ProgramResource *programResources;
  // The compile entry's resource records of the program, made after the
  // translation; owned, released through releaseResourcePart.
  void *resourcePart;
  void (*releaseResourcePart)(void *Part);
};

// Frees what the record allocated and clears those fields; safe to call
// again. Null is ignored.
void releaseGLSLProgramInfo(GLSLProgramInfo *Info);

} // namespace pxc
