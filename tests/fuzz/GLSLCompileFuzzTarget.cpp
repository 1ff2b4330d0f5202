//===- GLSLCompileFuzzTarget.cpp - One fuzz input through the GLSL driver -===//
//
// The compiler state is made bare, as GLSLInitCompiler makes it without the
// back-end context, so that the target links the front end alone.
//
//===----------------------------------------------------------------------===//
#include "GLSLCompileFuzzTarget.h"

#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace pxc {
namespace glslfuzz {

namespace {

// One compile of the request; traps on a failure the log does not explain.
bool compileRequest(GLSLShaderRequest &Request) {
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  GLSLModuleResult *Result = nullptr;
  uint32_t Flags = 0;
  bool Ok = GLSLCompileSource(&Request, &Result, &Flags, &Log, 0);
  if (!Ok && !Log.errors && !Log.internalErrors)
    __builtin_trap();
  // Results and output names are released after each compile, as the same request may be compiled
  // a second time.
  FreeGLSLModuleResult(Result);
  FreeOutputNameList(&Request);
  InfoLogFree(&Log);
  // The log lives on this stack frame while the state outlives it, so no pointer to it may stay
  // behind.
  Request.compilerData->state->infoLog = nullptr;
  return Ok;
}

} // namespace

bool compileOneInput(const uint8_t *Bytes, size_t Size) {
  if (Size < 1)
    return false;
  uint8_t Flags = Bytes[0];
  GLSLCompilerData Data = {};
  Data.languageProfile = (Flags >> 3) & 1;
  Data.builtInLimits[GLSL_LIMIT_MAX_COMPUTE_WORK_GROUP_INVOCATIONS] = 1024;
  Data.builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_X] = 1;
  Data.builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_Y] = 1;
  Data.builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_Z] = 1;
  Data.layout.geometryMaxVertices = -1;
  auto *State = static_cast<GLSLCompilerState *>(std::calloc(1, sizeof(GLSLCompilerState)));
  if (!State)
    return false;
  State->owner = &Data;
  State->tables = SymTabListCreate();
  Data.state = State;
  // Without tables the compile is skipped, but the cleanup at the end still runs.
  Data.initialised = State->tables != nullptr;

  std::string Text(reinterpret_cast<const char *>(Bytes + 1), Size - 1);
  std::vector<std::string> Units;
  // Zero bytes separate at most four units; whatever follows the fourth is ignored. Empty text
  // still gives one empty unit.
  for (size_t Start = 0;;) {
    size_t Nul = Text.find('\0', Start);
    Units.push_back(Text.substr(Start, Nul == std::string::npos ? std::string::npos : Nul - Start));
    if (Nul == std::string::npos || Units.size() == 4)
      break;
    Start = Nul + 1;
  }
  std::vector<const char *> Texts;
  for (const std::string &U : Units)
    Texts.push_back(U.c_str());
  std::vector<const char *const *> Strings;
  std::vector<uint32_t> Counts;
  // T must be a reference: the request keeps the address of each element, and Texts no longer
  // grows.
  for (const char *&T : Texts) {
    Strings.push_back(&T);
    Counts.push_back(1);
  }
  GLSLShaderRequest Request = {};
  Request.compilerData = &Data;
  Request.unitCount = uint32_t(Units.size());
  Request.stringCounts = Counts.data();
  Request.strings = Strings.data();
  // Values 6 and 7 wrap round to stages 0 and 1, so no flag byte is refused.
  Request.shaderKind = (Flags & 7) % 6;
  Request.compileOnly = (Flags >> 4) & 1;
  Request.wholeProgramChecks = 1;
  Request.parseFlags = Flags & 0x20 ? 2 : 0;
  Request.outputNamesRequested = 1;
  bool Ok = Data.initialised && compileRequest(Request);
  // A compile that made an intermediate compiles again from it.
  if (Ok && State->intermediate) {
    // With no source units, the second compile has only the intermediate that the first left in
    // the state. Its result replaces the first one.
    Request.unitCount = 0;
    Request.intermediateSupplied = 1;
    Ok = compileRequest(Request);
  }
  // What hangs off the state is released before the state itself, which Data also points to.
  SymbolIdListFree(&State->builtInIds);
  GLSLFreeIntermediate(&State->intermediate);
  DestroyBuiltInSymbolTable(&Data);
  SymTabListFree(State->tables);
  std::free(State->moduleText);
  std::free(State);
  return Ok;
}

} // namespace glslfuzz
} // namespace pxc
