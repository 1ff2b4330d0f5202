//===- glslpp.cpp - Compile or preprocess GLSL shaders --------------------===//
//
// glslpp [-es] [-d] [-S stage] [-l] [--dump-tree] file...
//   Compiles each file (compile only, whole-program checks on) as
//   glslangValidator does without -l, and prints each file's name and its
//   info log. The stage comes from the file's extension (.vert .tesc .tese
//   .geom .frag .comp, also name.<stage>.glsl) unless -S names it. With -l
//   the files of one stage are the units of one compile that goes up to the
//   hand-off to the IR generation. Exit status as glslangValidator's: 0 all
//   compiles succeeded, 2 a compile failed, 1 a usage error or an
//   unreadable file. --list prints the versions and extensions the
//   library offers. --dump-tree prints each compile's parse tree (kind,
//   line:column, token text, symbol) before its log.
//
// glslpp -E|-tokens|-keywords [-es] file...   (each file one source unit)
//   Prints the preprocessed source (like glslangValidator -E), then with
//   -tokens the joined token list (code, unit, string:line:column, text),
//   then the info log.
//
//===----------------------------------------------------------------------===//

#include "glsl/frontend/CompileDriver.h"
#include "glsl/frontend/CompileRequest.h"
#include "glsl/frontend/CompilerState.h"
#include "glsl/frontend/Extensions.h"
#include "glsl/frontend/InfoLog.h"
#include "glsl/frontend/Keywords.h"
#include "glsl/frontend/TokenCodes.h"
#include "glsl/frontend/TokenPool.h"
#include "glsl_compiler.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The shader kind of a stage name, or -1.
static int stageKind(const std::string &Stage) {
  static const char *const Stages[] = {"vert", "frag", "comp", "geom", "tesc", "tese"};
  for (int K = 0; K < 6; ++K)
    if (Stage == Stages[K])
      return K;
  return -1;
}

// The stage of a file from its name: "name.<stage>" or "name.<stage>.glsl".
static int stageOfPath(const std::string &Path) {
  std::string Name = Path.substr(Path.find_last_of('/') + 1);
  size_t Dot = Name.rfind('.');
  if (Dot == std::string::npos)
    return -1;
  std::string Last = Name.substr(Dot + 1);
  if (Last == "glsl") {
    size_t Before = Name.rfind('.', Dot - 1);
    if (Dot == 0 || Before == std::string::npos)
      return -1;
    Last = Name.substr(Before + 1, Dot - Before - 1);
  }
  return stageKind(Last);
}

struct ShaderFile {
  std::string Path;
  std::string Text;
  int Kind;
};

// Compiles the files as the units of one compile; prints the name(s) and
// the log. True when the compile succeeded.
static bool compileFiles(GLSLCompilerData &Data, bool Es, const std::vector<ShaderFile *> &Files,
                         bool CompileOnly) {
  std::vector<const char *> Texts;
  for (const ShaderFile *F : Files)
    Texts.push_back(F->Text.c_str());
  std::vector<const char *const *> Units;
  std::vector<uint32_t> Counts;
  for (const char *&T : Texts) {
    Units.push_back(&T);
    Counts.push_back(1);
  }
  GLSLShaderRequest Request = {};
  Request.compilerData = &Data;
  Request.unitCount = uint32_t(Units.size());
  Request.stringCounts = Counts.data();
  Request.strings = Units.data();
  Request.shaderKind = uint32_t(Files.front()->Kind);
  Request.wholeProgramChecks = 1;
  Request.compileOnly = CompileOnly;
  Data.languageProfile = Es ? 1 : 0;
  GLSLInfoLog *Log = static_cast<GLSLInfoLog *>(std::calloc(1, sizeof(GLSLInfoLog)));
  if (!Log)
    return false;
  InfoLogInit(Log);
  for (const ShaderFile *F : Files)
    std::printf("%s\n", F->Path.c_str());
  GLSLTranslationResult *Result = nullptr;
  uint32_t Flags = 0;
  bool Ok = GLSLCompileSource(&Request, &Result, &Flags, Log, 0);
  FreeGLSLTranslationResult(Result);
  for (uint32_t I = 0; I < Log->stored; ++I)
    if (const InfoLogMessage *M = InfoLogGetMessage(Log, I))
      std::printf("%s", M->text.text ? M->text.text : "");
  StrBuf Summary;
  if (StrBufInit(&Summary, 256)) {
    if (InfoLogAppendSummary(Log, &Summary) && Summary.text)
      std::printf("%s", Summary.text);
    StrBufFree(&Summary);
  }
  if (!Ok && !Log->errors && Log->internalErrors)
    std::printf("INTERNAL ERROR: %u internal errors.\n", Log->internalErrors);
  InfoLogFree(Log);
  std::free(Log);
  Data.state->infoLog = nullptr;
  return Ok;
}

// --list: the language versions and the extensions the library offers.
static int listClaims() {
  const uint32_t *Versions = nullptr;
  if (GLSLGetSupportedLanguageVersions(&Versions) && Versions)
    for (; *Versions; ++Versions)
      std::printf("version %u\n", *Versions);
  for (uint32_t Version : {100u, 300u, 310u, 320u})
    std::printf("version %u es\n", Version);
  for (uint32_t E = 0; E < NumGLSLExtensions; ++E)
    if (const char *Name = getExtensionName(E))
      std::printf("extension %s\n", Name);
  return 0;
}

static int compileMode(int Argc, char **Argv) {
  bool Es = false, Link = false, DumpTree = false;
  int ForcedKind = -1;
  std::vector<ShaderFile> Files;
  for (int I = 1; I < Argc; ++I) {
    std::string A = Argv[I];
    if (A == "-es") {
      Es = true;
    } else if (A == "-d") {
      // Desktop GLSL, the default; accepted as glslangValidator's option.
    } else if (A == "-l") {
      Link = true;
    } else if (A == "--dump-tree") {
      DumpTree = true;
    } else if (A == "--list") {
      return listClaims();
    } else if (A == "-S") {
      if (++I >= Argc || (ForcedKind = stageKind(Argv[I])) < 0) {
        std::fprintf(stderr, "glslpp: -S needs one of vert tesc tese geom frag comp\n");
        return 1;
      }
    } else if (!A.empty() && A[0] == '-') {
      std::fprintf(stderr, "glslpp: unknown option %s\n", A.c_str());
      return 1;
    } else {
      Files.push_back({A, "", -1});
    }
  }
  if (Files.empty()) {
    std::fprintf(stderr, "usage: glslpp [-es] [-d] [-S stage] [-l] [--dump-tree] file...\n"
                         "       glslpp -E|-tokens|-keywords [-es] file...\n");
    return 1;
  }
  for (ShaderFile &F : Files) {
    F.Kind = ForcedKind >= 0 ? ForcedKind : stageOfPath(F.Path);
    if (F.Kind < 0) {
      std::fprintf(stderr, "glslpp: cannot tell the stage of %s (use -S)\n", F.Path.c_str());
      return 1;
    }
    if (!readFile(F.Path.c_str(), F.Text)) {
      std::fprintf(stderr, "glslpp: cannot read %s\n", F.Path.c_str());
      return 1;
    }
  }
  GLSLCompilerData Data = {};
  if (!GLSLInitCompiler(&Data)) {
    std::fprintf(stderr, "glslpp: cannot create a compiler context\n");
    return 1;
  }
  if (DumpTree) {
    Data.state->parseTreeDump = [](void *, const char *Text) { std::printf("%s", Text); };
    Data.state->parseTreeDumpUser = nullptr;
  }
  bool AllOk = true;
  if (Link) {
    for (int Kind = 0; Kind < 6; ++Kind) {
      std::vector<ShaderFile *> Stage;
      for (ShaderFile &F : Files)
        if (F.Kind == Kind)
          Stage.push_back(&F);
      if (!Stage.empty())
        AllOk &= compileFiles(Data, Es, Stage, false);
    }
  } else {
    for (ShaderFile &F : Files)
      AllOk &= compileFiles(Data, Es, {&F}, true);
  }
  GLSLShutDownCompiler(&Data);
  return AllOk ? 0 : 2;
}

int main(int Argc, char **Argv) {
  bool Preprocess = false;
  for (int I = 1; I < Argc; ++I)
    if (!std::strcmp(Argv[I], "-E") || !std::strcmp(Argv[I], "-tokens") ||
        !std::strcmp(Argv[I], "-keywords"))
      Preprocess = true;
  if (!Preprocess)
    return compileMode(Argc, Argv);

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
    else if (A == "-E")
      continue;
    else {
      Sources.emplace_back();
      if (!readFile(Argv[I], Sources.back())) {
        std::fprintf(stderr, "glslpp: cannot read %s\n", Argv[I]);
        return 2;
      }
    }
  }
  if (Sources.empty()) {
    std::fprintf(stderr, "usage: glslpp -E|-tokens|-keywords [-es] file...\n");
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
  GLSLShaderRequest Request = {};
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
