/*
 * Gives the front end common routes for counting internal errors and printing debug text, and
 * answers which language versions exist and which extensions they start with. Language API 0 goes
 * by a zero-terminated version table, API 1 by a fixed list in the code. The built-in table's
 * teardown reaches into the state's table list, so it has to run while that list still exists.
 */
#include "glsl/frontend/CompilerState.h"

#include "glsl/frontend/InfoLog.h"
#include "srv_um.h"

#include <cstdio>

namespace pxc {

int ReportInternalErrorZero(GLSLCompilerState *state) {
  return CountInternalError(StateInfoLog(state));
}

void FrontEndDebugMessage(const char *format, ...) {
  char text[kInfoLogMessageTextLimit];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  KLDSRVDebugPrintf(1, __FILE__, __LINE__, "%s", text);
}

uint32_t DestroyBuiltInSymbolTable(GLSLCompilerData *data) {
  GLSLCompilerState *state = data ? data->state : nullptr;
  if (state && state->builtInTable) {
    // Unlinked first, or the list would keep a pointer to a destroyed table.
    SymTabListRemove(state->tables, state->builtInTable);
    SymTabDestroy(state->builtInTable);
    state->builtInTable = nullptr;
  }
  return 1;
}

bool GetDefaultLanguageVersion(uint32_t languageApi, uint32_t *versionOut) {
  if (languageApi == 0)
    *versionOut = 110;
  else if (languageApi == 1)
    *versionOut = 100;
  else
    return false;
  return true;
}

static const uint32_t kSupportedVersions[] = {430, 420, 410, 400, 330, 150,
                                              140, 130, 120, 110, 100, 0};

const uint32_t *SupportedLanguageVersions() { return kSupportedVersions; }

bool IsLanguageVersionSupported(uint32_t languageApi, const uint32_t desktopRange[2],
                                uint32_t version) {
  if (languageApi == 1)
    return version == 100 || version == 300 || version == 310 || version == 320;
  if (languageApi != 0)
    return false;
  // A bound of 0 leaves that side open: {0, 330} rejects 400 but accepts 110.
  if (desktopRange && desktopRange[0] && version < desktopRange[0])
    return false;
  if (desktopRange && desktopRange[1] && version > desktopRange[1])
    return false;
  for (const uint32_t *v = kSupportedVersions; *v; ++v)
    if (*v == version)
      return true;
  return false;
}

// Both sets are emptied even for an unknown version, which then gets no extension and a false
// result.
bool InitExtensionState(uint32_t languageApi, uint32_t version, GLSLExtensionSet *enabled,
                        GLSLExtensionSet *used) {
  ExtensionSetClear(*enabled);
  ExtensionSetClear(*used);
  bool known = false;
  if (languageApi == 1) {
    known = version == 100 || version == 300 || version == 310 || version == 320;
  } else if (languageApi == 0) {
    static const uint32_t kKnown[] = {100, 110, 120, 130, 140, 150, 330,
                                      400, 410, 420, 430, 440, 450};
    for (uint32_t v : kKnown)
      known = known || v == version;
  }
  if (known)
    ExtensionSetAdd(*enabled, kAlwaysEnabledExtension);
  return known;
}

} // namespace pxc
