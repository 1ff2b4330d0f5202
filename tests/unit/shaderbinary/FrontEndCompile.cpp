//===- FrontEndCompile.cpp - GLSL front-end compiles for the tests --------===//
#include "FrontEndCompile.h"

#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstdlib>

namespace pxc {
namespace testing {

// Sets up the little of a compiler context that the front end needs. If an allocation fails,
// initialised stays false and run() refuses to compile.
FrontEndCompiler::FrontEndCompiler() {
  Data.builtInLimits[GLSL_LIMIT_MAX_COMPUTE_WORK_GROUP_INVOCATIONS] = 1024;
  Data.builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_X] = 1;
  Data.builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_Y] = 1;
  Data.builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_Z] = 1;
  Data.layout.geometryMaxVertices = -1;
  // Zeroed memory matters: the destructor frees the intermediate, the built-in ids and the module
  // text even if no compile ever set them.
  auto *State = static_cast<GLSLCompilerState *>(std::calloc(1, sizeof(GLSLCompilerState)));
  if (!State)
    return;
  // The state points back into this object, so the object must stay at its address; the deleted
  // copy operations keep it there.
  State->owner = &Data;
  State->tables = SymTabListCreate();
  Data.state = State;
  Data.initialised = State->tables != nullptr;
}

// Frees what the state holds before the state itself, and the built-in symbols before the table
// list.
FrontEndCompiler::~FrontEndCompiler() {
  GLSLCompilerState *State = Data.state;
  if (!State)
    return;
  SymbolIdListFree(&State->builtInIds);
  GLSLFreeIntermediate(&State->intermediate);
  DestroyBuiltInSymbolTable(&Data);
  SymTabListFree(State->tables);
  std::free(State->moduleText);
  std::free(State);
}

bool FrontEndCompiler::run(GLSLShaderRequest &Request) {
  if (!Data.initialised)
    return false;
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  GLSLModuleResult *Result = nullptr;
  uint32_t Flags = 0;
  bool Ok = GLSLCompileSource(&Request, &Result, &Flags, &Log, 0);
  LastLog.clear();
  // Messages are copied out while the log still exists, and just for a failed compile; after a
  // successful one LastLog is empty.
  for (uint32_t I = 0; !Ok && I < Log.stored; ++I)
    if (const InfoLogMessage *Message = InfoLogGetMessage(&Log, I))
      LastLog += std::string(Message->text.text ? Message->text.text : "") + "\n";
  FreeGLSLModuleResult(Result);
  FreeOutputNameList(&Request);
  InfoLogFree(&Log);
  // The log lives on this stack frame but the state outlives the call, so the pointer must not
  // stay behind.
  Data.state->infoLog = nullptr;
  return Ok;
}

GLSLIntermediate *FrontEndCompiler::compile(const std::string &Source, uint32_t Kind) {
  const char *Text = Source.c_str();
  // The request wants an array of units, each an array of strings; this is one unit of one string.
  // The pointers refer to locals, which is enough because run() finishes before they go.
  const char *const *Strings = &Text;
  uint32_t Count = 1;
  GLSLShaderRequest Request = {};
  Request.compilerData = &Data;
  Request.unitCount = 1;
  Request.stringCounts = &Count;
  Request.strings = &Strings;
  Request.shaderKind = Kind;
  Request.wholeProgramChecks = 1;
  if (!run(Request))
    return nullptr;
  GLSLIntermediate *Made = Data.state->intermediate;
  // Detaching it hands ownership to the caller; otherwise the destructor would free it a second
  // time.
  Data.state->intermediate = nullptr;
  return Made;
}

bool FrontEndCompiler::compileFrom(GLSLIntermediate *Intermediate, uint32_t Kind) {
  GLSLShaderRequest Request = {};
  Request.compilerData = &Data;
  Request.shaderKind = Kind;
  Request.wholeProgramChecks = 1;
  Request.intermediateSupplied = 1;
  Request.intermediate = Intermediate;
  // An earlier failed compile may have left an intermediate here, which would be lost when
  // overwritten.
  GLSLFreeIntermediate(&Data.state->intermediate);
  Data.state->intermediate = Intermediate;
  bool Ok = run(Request);
  // Ours, or the one the compile made in its place.
  GLSLFreeIntermediate(&Data.state->intermediate);
  return Ok;
}

} // namespace testing
} // namespace pxc
