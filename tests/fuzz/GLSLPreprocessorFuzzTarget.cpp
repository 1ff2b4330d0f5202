//===- GLSLPreprocessorFuzzTarget.cpp - One input through the preprocessor ===//
#include "GLSLPreprocessorFuzzTarget.h"

#include "glsl/frontend/lex/Keywords.h"
#include "glsl/frontend/support/CompileRequest.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl_compiler.h"

#include <cstdlib>
#include <string>

namespace pxc {
namespace glslppfuzz {

static void ignoreDump(void *, const char *, ...) {}

void preprocessOneInput(const uint8_t *Data, size_t Size) {
  if (Size < 1)
    return;
  GLSLCompilerData CD = {};
  CD.languageProfile = Data[0] & 1;
  if (Data[0] & 2) {
    CD.dumpCallback = ignoreDump;
    CD.dumpUserData = &CD;
  }
  // A bare state: the fuzzer links no back end.
  auto *State = static_cast<GLSLCompilerState *>(std::calloc(1, sizeof(GLSLCompilerState)));
  State->owner = &CD;
  CD.state = State;
  CD.initialised = 1;
  GLSLInfoLog *Log = static_cast<GLSLInfoLog *>(std::calloc(1, sizeof(GLSLInfoLog)));
  InfoLogInit(Log);
  CD.state->infoLog = Log;
  // The rest, split at the first NUL into two strings of one unit.
  std::string Text(reinterpret_cast<const char *>(Data + 1), Size - 1);
  std::string First = Text.substr(0, Text.find('\0'));
  std::string Second = Text.find('\0') == std::string::npos ? "" : Text.substr(Text.find('\0') + 1);
  const char *Strings[2] = {First.c_str(), Second.c_str()};
  const char *const *Units = Strings;
  uint32_t Count = 2;
  GLSLShaderRequest Req = {};
  Req.compilerData = &CD;
  Req.unitCount = 1;
  Req.stringCounts = &Count;
  Req.strings = &Units;
  TokenStream *Stream = nullptr;
  PreprocessCompileRequest(&Req, &Stream);
  // Running out of memory always says so in the log.
  if (Log->outOfMemory && !Log->stored)
    __builtin_trap();
  if (Stream) {
    GLSLExtensionSets Sets = {CD.state->enabledExtensions, {}, {}};
    ClassifyKeywords(Log, Stream->tokens, Stream->tokenCount, CD.languageProfile,
                     CD.state->languageVersion, Sets);
  }
  FreeTokenStream(Stream);
  InfoLogFree(Log);
  std::free(Log);
  std::free(State->moduleText);
  std::free(State);
}

} // namespace glslppfuzz
} // namespace pxc
