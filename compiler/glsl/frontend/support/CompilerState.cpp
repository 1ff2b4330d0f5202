//===- CompilerState.cpp - Front-end state of a GLSL compiler context -----===//
#include "glsl/frontend/support/CompilerState.h"

#include "glsl/frontend/support/InfoLog.h"
#include "srv_um.h"

#include <cstdio>
#include <cstdlib>

namespace pxc {

// Prepares and tears down front-end state: starting layout values, error counts passed to the
// running compile's log, the cached built-in table, and the version and extension checks. The
// version checks keep no state of their own. For desktop GLSL the supported list is narrower than
// the versions InitExtensionState knows, so passing one check does not imply passing the other.
void ResetStageLayoutValues(GLSLStageLayoutValues *Layout, uint32_t ShaderKind) {
  *Layout = GLSLStageLayoutValues();
  // Marks these two as undeclared with -1, since the 0 left by the initialisation above could be
  // taken for a declared value.
  Layout->viewCount = -1;
  Layout->geometryMaxVertices = -1;
  switch (ShaderKind) {
  case 3: // geometry
    Layout->geometryInputVertexCount = 3;
    Layout->geometryInvocations = 1;
    break;
  case 4: // tessellation control
  case 5: // tessellation evaluation
    Layout->tessControlInputVertexCount = 32;
    Layout->tessControlOutputVertexCount = 32;
    break;
  default:
    break;
  }
}

int ReportInternalErrorZero(GLSLCompilerState *State) {
  return CountInternalError(StateInfoLog(State));
}

int ReportOutOfMemoryZero(GLSLCompilerState *State) {
  return CountOutOfMemory(StateInfoLog(State));
}

void FrontEndDebugMessage(const char *Format, ...) {
  char Text[kInfoLogMessageTextLimit];
  va_list Args;
  va_start(Args, Format);
  vsnprintf(Text, sizeof(Text), Format, Args);
  va_end(Args);
  // Passes the finished text through "%s", so that a percent sign in it is not read as a format
  // again; text over the buffer's size was cut by vsnprintf.
  KLDSRVDebugPrintf(1, __FILE__, __LINE__, "%s", Text);
}

uint32_t DestroyBuiltInSymbolTable(GLSLCompilerData *Data) {
  GLSLCompilerState *State = Data ? Data->state : nullptr;
  if (State && State->builtInTable) {
    // Unlinks the table before destroying it, so the list never points at a dead one; the null
    // stored afterwards makes a second call harmless.
    SymTabListRemove(State->tables, State->builtInTable);
    SymTabDestroy(State->builtInTable);
    State->builtInTable = nullptr;
  }
  if (State) {
    std::free(State->builtInNameAnswers);
    State->builtInNameAnswers = nullptr;
    State->builtInNameAnswerBytes = 0;
  }
  return 1;
}

bool GetDefaultLanguageVersion(uint32_t LanguageApi, uint32_t *VersionOut) {
  if (LanguageApi == 0)
    *VersionOut = 110;
  else if (LanguageApi == 1)
    *VersionOut = 100;
  else
    return false;
  return true;
}

static const uint32_t kSupportedVersions[] = {430, 420, 410, 400, 330, 150,
                                              140, 130, 120, 110, 100, 0};

const uint32_t *SupportedLanguageVersions() { return kSupportedVersions; }

// A zero bound leaves that end of DesktopRange open, and API 1 ignores the range. With {0, 330},
// 400 is refused, 330 is accepted, and 200 passes the bounds but fails the list.
bool IsLanguageVersionSupported(uint32_t LanguageApi, const uint32_t DesktopRange[2],
                                uint32_t Version) {
  if (LanguageApi == 1)
    return Version == 100 || Version == 300 || Version == 310 || Version == 320;
  if (LanguageApi != 0)
    return false;
  if (DesktopRange && DesktopRange[0] && Version < DesktopRange[0])
    return false;
  if (DesktopRange && DesktopRange[1] && Version > DesktopRange[1])
    return false;
  for (const uint32_t *V = kSupportedVersions; *V; ++V)
    if (*V == Version)
      return true;
  return false;
}

bool InitExtensionState(uint32_t LanguageApi, uint32_t Version, GLSLExtensionSet *Enabled,
                        GLSLExtensionSet *Used) {
  ExtensionSetClear(*Enabled);
  ExtensionSetClear(*Used);
  bool Known = false;
  if (LanguageApi == 1) {
    Known = Version == 100 || Version == 300 || Version == 310 || Version == 320;
  } else if (LanguageApi == 0) {
    static const uint32_t KnownVersions[] = {100, 110, 120, 130, 140, 150, 330,
                                             400, 410, 420, 430, 440, 450};
    for (uint32_t V : KnownVersions)
      Known = Known || V == Version;
  }
  // Both sets were cleared before the version was checked, so an unknown version leaves them
  // empty.
  if (Known)
    ExtensionSetAdd(*Enabled, kAlwaysEnabledExtension);
  return Known;
}

} // namespace pxc
