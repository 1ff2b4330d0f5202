//===- CompilerState.h - Front-end state of a GLSL compiler context -------===//
//
// The front end's state of one GLSL compiler context, hung off the driver's
// GLSLCompilerData by GLSLInitCompiler.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include <cstdint>

struct KLDPolyvexContext;

namespace pxc {
struct GLSLInfoLog;
}

struct GLSLCompilerState {
  pxc::SymbolTableList *tables;   // every table of this context
  pxc::SymbolTable *builtInTable; // cached "Built-in state" table, or null
  uint32_t builtInStage;          // the shader kind builtInTable was declared for
  // What else builtInTable was declared for: the language version, the
  // API, profile and deprecation version, the enabled extensions.
  uint32_t builtInVersion;
  uint32_t builtInProfile;
  pxc::GLSLExtensionSet builtInExtensions;
  // A compile changed a built-in's declaration (a redeclaration, an
  // invariant or precise statement): the next compile declares them anew.
  uint8_t builtInTableChanged;
  pxc::SymbolId positionSymbolId; // gl_Position (tracked output)
  pxc::SymbolId workGroupSizeSymbolId;
  pxc::SymbolIdList builtInIds; // built-ins the compile used
  KLDPolyvexContext *backEndContext;
  pxc::GLSLInfoLog *infoLog; // log of the running compile
  char *moduleText;
  const char *entryName;
  uint8_t requestByte;
  GLSLCompilerData *owner;

  // Per-compile values filled by the compile entry and the compile driver.
  uint32_t languageVersion;
  pxc::GLSLExtensionSet enabledExtensions;
  pxc::GLSLExtensionSet usedExtensions;
  pxc::GLSLExtensionSet warnExtensions;
  uint8_t localSizeDeclared[3];
  uint32_t localSize[3];
  uint8_t earlyFragmentTests;
  // A request option (copied by the compile entry): struct variants made
  // for vertex outputs may be shared by later declarations.
  uint8_t shareOutputStructVariants;
  // A request option: vertex outputs of structs with members of several
  // interpolation classes are not split into a second variable.
  uint8_t keepVertexOutputsWhole;
  // A request option: every member counts as full precision when the
  // interpolation classes of a struct's members are compared, as on the
  // desktop, so lowp and mediump members split no struct.
  uint8_t fullPrecisionInterpolation;
  // Request options for the built-ins: declare the point size that
  // transform feedback records, and hand the primitive id on through the
  // tessellation stages.
  uint8_t transformFeedbackPointSize;
  uint8_t passPrimitiveId;
  uint8_t intermediateSupplied;
  GLSLIntermediate *intermediate;
  uint8_t sourceInfoAvailable;
  uint32_t sourceInfoRequested;
  uint8_t discardUsed;
  uint8_t switchedToESByVersion100;
  uint8_t plsWrittenFirst;
  uint8_t plsWritten;
  uint8_t bufferWritten;
  uint8_t primitiveIdRead;
  uint8_t preciseOutput;
  uint32_t blendSupportMask;
  // One bit per fragment output location (0 without one) declared
  // layout(yuv).
  uint32_t yuvOutputMask;
  uint32_t conservativeDepthMode;
  uint32_t admittedFeatureWord;
  uint8_t computeSubgroupMarks[2];
  // When set, the driver hands each compile's parse tree, printed by
  // DumpParseTree, to this callback (a debugging aid of the tools).
  void (*parseTreeDump)(void *User, const char *Text);
  void *parseTreeDumpUser;
  // When set, MarkVariableUses adds the nodes it visits here, so that a
  // test can see each subtree walked once (null outside tests).
  uint64_t *useMarkingVisits;
};

namespace pxc {

// The state's log (null when there is no state or no running compile).
inline GLSLInfoLog *StateInfoLog(GLSLCompilerState *State) {
  return State ? State->infoLog : nullptr;
}
// The deprecation version of the state's compiler data (0 without one).
inline uint32_t StateDeprecationVersion(const GLSLCompilerState *State) {
  return State && State->owner ? State->owner->deprecationVersion : 0;
}
// The extensions the driver switched off (none without compiler data).
inline GLSLExtensionSet StateSwitchedOffExtensions(const GLSLCompilerState *State) {
  GLSLExtensionSet Set = {{0, 0}};
  if (State && State->owner) {
    Set.words[0] = State->owner->disabledExtensions[0];
    Set.words[1] = State->owner->disabledExtensions[1];
  }
  return Set;
}
// Counts an internal error in the state's log; returns 0.
int ReportInternalErrorZero(GLSLCompilerState *State);
// Counts a failed allocation in the state's log (CountOutOfMemory); returns 0.
int ReportOutOfMemoryZero(GLSLCompilerState *State);

// Debug output of the front end: goes to the driver's debug channel, never
// to the host's standard output.
void FrontEndDebugMessage(const char *Format, ...) __attribute__((format(printf, 1, 2)));

// Removes the cached built-in table from the table list and destroys it.
uint32_t DestroyBuiltInSymbolTable(GLSLCompilerData *Data);

// Language versions.
// The zero-terminated list of supported desktop versions, highest first.
const uint32_t *SupportedLanguageVersions();
bool GetDefaultLanguageVersion(uint32_t LanguageApi, uint32_t *VersionOut);
bool IsLanguageVersionSupported(uint32_t LanguageApi, const uint32_t DesktopRange[2],
                                uint32_t Version);
// Clears enabled and used; for a version the API knows enables the
// always-on extension and returns true.
bool InitExtensionState(uint32_t LanguageApi, uint32_t Version, GLSLExtensionSet *Enabled,
                        GLSLExtensionSet *Used);

} // namespace pxc
