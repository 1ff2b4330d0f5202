//===- glslpp.cpp - Print preprocessed GLSL source and its tokens ---------===//
//
// glslpp [-es] [-tokens] file...   (each file one source unit)
// Prints the preprocessed source (like glslangValidator -E), then with
// -tokens the joined token list (code, unit, string:line:column, text), then
// the info log.
//
//===----------------------------------------------------------------------===//

#include "glsl/frontend/CompileRequest.h"
#include "glsl/frontend/CompilerState.h"
#include "glsl/frontend/InfoLog.h"
#include "glsl/frontend/Keywords.h"
#include "glsl/frontend/TokenCodes.h"
#include "glsl/frontend/TokenPool.h"
#include "glsl_compiler.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace pxc;

static void printDump(void *User, const char *Format, ...) {
  va_list Args;
  va_start(Args, Format);
  std::vfprintf(static_cast<FILE *>(User), Format, Args);
  va_end(Args);
}

static bool readFile(const char *Path, std::string &Out) {
  FILE *F = std::fopen(Path, "rb");
  if (!F)
    return false;
  char Buf[65536];
  size_t N;
  while ((N = std::fread(Buf, 1, sizeof(Buf), F)) > 0)
    Out.append(Buf, N);
  std::fclose(F);
  return true;
}

int main(int Argc, char **Argv) {
  bool Es = false, Tokens = false, Keywords = false;
  std::vector<std::string> Sources;
  for (int I = 1; I < Argc; ++I) {
    std::string A = Argv[I];
    if (A == "-es")
      Es = true;
    else if (A == "-tokens")
      Tokens = true;
    else if (A == "-keywords")
      Keywords = true;
    else {
      Sources.emplace_back();
      if (!readFile(Argv[I], Sources.back())) {
        std::fprintf(stderr, "glslpp: cannot read %s\n", Argv[I]);
        return 2;
      }
    }
  }
  if (Sources.empty()) {
    std::fprintf(stderr, "usage: glslpp [-es] [-tokens] [-keywords] file...\n");
    return 2;
  }
  GLSLCompilerData Data = {};
  Data.languageProfile = Es ? 1 : 0;
  if (!GLSLInitCompiler(&Data)) {
    std::fprintf(stderr, "glslpp: cannot create a compiler context\n");
    return 2;
  }
  Data.dumpCallback = printDump;
  Data.dumpUserData = stdout;
  GLSLInfoLog *Log = static_cast<GLSLInfoLog *>(std::calloc(1, sizeof(GLSLInfoLog)));
  InfoLogInit(Log);
  Data.state->infoLog = Log;

  std::vector<const char *> Ptrs;
  for (auto &S : Sources)
    Ptrs.push_back(S.c_str());
  std::vector<const char *const *> Units;
  std::vector<uint32_t> Counts;
  for (size_t I = 0; I < Ptrs.size(); ++I) {
    Units.push_back(&Ptrs[I]);
    Counts.push_back(1);
  }
  GLSLCompileRequest Request = {};
  Request.compilerData = &Data;
  Request.unitCount = uint32_t(Units.size());
  Request.stringCounts = Counts.data();
  Request.strings = Units.data();
  TokenStream *Stream = nullptr;
  bool Ok = PreprocessCompileRequest(&Request, &Stream);
  if (Stream && Keywords) {
    GLSLExtensionSets Sets = {Data.state->enabledExtensions, {}, {}};
    Ok &= ClassifyKeywords(Log, Stream->tokens, Stream->tokenCount, Data.languageProfile,
                           Data.state->languageVersion, Sets);
  }
  if (Stream && Tokens) {
    for (uint32_t I = 0; I < Stream->tokenCount; ++I) {
      const ScannerToken &T = Stream->tokens[I];
      const char *Name = getTokenCodeName(T.code);
      std::printf("%u %s %u %u:%u:%u %s\n", T.code, Name ? Name : "?", T.unitIndex, T.sourceString,
                  T.line, T.column,
                  T.code == TK_VersionMarker ? std::to_string(VersionMarkerVersion(T)).c_str()
                  : T.text                   ? T.text
                                             : "");
    }
  }
  for (uint32_t I = 0; I < Log->stored; ++I)
    if (const InfoLogMessage *M = InfoLogGetMessage(Log, I))
      std::fprintf(stderr, "%s", M->text.text ? M->text.text : "");
  FreeTokenStream(Stream);
  InfoLogFree(Log);
  std::free(Log);
  GLSLShutDownCompiler(&Data);
  return Ok ? 0 : 1;
}
