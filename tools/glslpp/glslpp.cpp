//===- glslpp.cpp - Compile or preprocess GLSL shaders --------------------===//
//
// glslpp [-es] [-d] [-S|--stage stage] [-l] [--dump-tree] [limits.conf] file...
//   Compiles each file on its own (compile only, whole-program checks
//   off) as glCompileShader and glslangValidator without -l do, and prints
//   each file's name and its info log. The stage comes from the file's extension (.vert .tesc .tese
//   .geom .frag .comp, also name.<stage>.glsl) unless -S names it; "-"
//   reads standard input (its stage named by -S). With -l the files of one
//   stage are the units of one compile that runs the whole-program checks
//   and goes up to the hand-off to the IR generation; the interfaces between
//   stages are not linked, so -l with files of several stages is refused. Exit status as
//   glslangValidator's: 0 all compiles succeeded, 2 a compile failed, 3 a joined compile failed its
//   whole-program checks, 1 a usage error or an unreadable file. --list
//   prints the versions and extensions the library offers;
//   --disable-extension <name> switches one off and
//   --desktop-range <low> <high> bounds the desktop versions, as a driver
//   does. --dump-tree prints each compile's parse tree (kind,
//   line:column, token text, symbol) before its log. A file ending in
//   .conf replaces the default limits ("Name value" lines, as
//   glslangValidator -c prints them; unknown names are warned about and
//   skipped). -c prints the limits in force in that format.
//   --time-builtins prints, per stage, the time the built-in declarations
//   take (the median of repeated runs into a fresh table) at the highest
//   version of each API with every extension enabled: all of them, and
//   those the first file given for the stage names.
//
// glslpp -E|-tokens|-keywords [-es] file...   (each file one source unit, "-"
//   standard input)
//   Prints the preprocessed source line for line with the file (like
//   glslangValidator -E: removed lines stay as blank lines, a long run of
//   them becomes a #line), then with -tokens the joined token list (code,
//   unit, string:line:column, text), then the info log.
//
// In both modes -DNAME, -DNAME=VALUE and -UNAME define and remove macros
// ahead of every file's source, as glslangValidator spells them.
//
//===----------------------------------------------------------------------===//

#include "glsl/frontend/builtins/BuiltInLimitDefaults.h"
#include "glsl/frontend/builtins/BuiltInSymbols.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/lex/Keywords.h"
#include "glsl/frontend/lex/Scanner.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/lex/TokenPool.h"
#include "glsl/frontend/support/CompileRequest.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/StringArena.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdint>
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

// "-" reads standard input.
static bool readFile(const char *Path, std::string &Out) {
  const bool Stdin = !std::strcmp(Path, "-");
  FILE *F = Stdin ? stdin : std::fopen(Path, "rb");
  if (!F)
    return false;
  char Buf[65536];
  size_t N;
  while ((N = std::fread(Buf, 1, sizeof(Buf), F)) > 0)
    Out.append(Buf, N);
  const bool Ok = !std::ferror(F);
  if (!Stdin)
    std::fclose(F);
  return Ok;
}

static void printHelp() {
  std::printf(
      "usage: glslpp [options] file...        compile each file (glslangValidator's checks)\n"
      "       glslpp -E|-tokens|-keywords [-es] [-D...] [-U...] file...\n"
      "                                       print the preprocessed source\n"
      "\n"
      "The stage comes from the extension (.vert .tesc .tese .geom .frag .comp, also\n"
      "name.<stage>.glsl); \"-\" reads standard input, its stage given by -S.\n"
      "\n"
      "Options:\n"
      "  -h, --help                 print this help\n"
      "  -DNAME, -DNAME=VALUE       define a macro (to 1, or to VALUE) before each file\n"
      "  -UNAME                     remove a macro before each file\n"
      "  -S, --stage <stage>        the stage of every file: vert tesc tese geom frag comp\n"
      "  -es                        GLSL ES when the source names no version\n"
      "  -d                         desktop GLSL (the default)\n"
      "  -l                         compile the files of one stage as one program, with the\n"
      "                             whole-program checks (the interfaces between stages are\n"
      "                             not linked: files of several stages are refused)\n"
      "  -c                         print the limits in force (\"Name value\" lines)\n"
      "  <file>.conf                read limits from the file (as glslangValidator -c prints)\n"
      "  --dump-tree                print each compile's parse tree before its log\n"
      "  --list                     print the versions and extensions offered\n"
      "  --disable-extension <name> switch an extension off, as a driver does\n"
      "  --desktop-range <lo> <hi>  the desktop versions accepted\n"
      "  --time-builtins            time the built-in declarations of each stage\n"
      "  -E                         print the preprocessed source, line for line with the\n"
      "                             file (#line where many lines were removed)\n"
      "  -tokens, -keywords         with -E: the token list; the keyword checks\n"
      "\n"
      "Exit status (as glslangValidator's): 0 every compile succeeded, 1 a usage error\n"
      "or an unreadable file, 2 a compile failed, 3 a joined compile (-l) failed its\n"
      "whole-program checks. -E: 0 success, 1 a preprocessing error, 2 usage or file.\n");
}

// -DNAME, -DNAME=VALUE or -UNAME into Macros: 1 when Arg is none of them,
// 0 when taken, -1 after a message for a -D or -U without a name.
static int takeMacroOption(char *Arg, std::vector<GLSLCommandLineMacro> &Macros) {
  if (Arg[0] != '-' || (Arg[1] != 'D' && Arg[1] != 'U'))
    return 1;
  const bool Undefine = Arg[1] == 'U';
  char *Name = Arg + 2;
  char *Value = nullptr;
  if (!Undefine)
    if (char *Equals = std::strchr(Name, '=')) {
      *Equals = '\0';
      Value = Equals + 1;
    }
  if (!*Name) {
    std::fprintf(stderr, "glslpp: %s needs a macro name (%s)\n", Undefine ? "-U" : "-D",
                 Undefine ? "-UNAME" : "-DNAME or -DNAME=VALUE");
    return -1;
  }
  Macros.push_back({Name, Value, Undefine});
  return 0;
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

// The words of the built-in limits record: their names and defaults.
struct LimitWord {
  const char *Name;
  int32_t Default;
};
static const LimitWord LimitWords[GLSL_LIMIT_WORD_COUNT] = {
#define GLSL_LIMIT(Word, Name, Default) {#Name, Default},
#include "glsl/frontend/builtins/BuiltInLimits.def"
};

static bool isReservedLimit(const LimitWord &W) { return !std::strncmp(W.Name, "Reserved", 8); }

// The driver settings of the compiler data, read and printed beside the
// limits under names of their own.
static const LimitWord DriverSettings[GLSL_DRIVER_SETTING_COUNT] = {
#define GLSL_DRIVER_SETTING(Word, Name, Default) {#Name, Default},
#include "glsl/frontend/driver/DriverSettings.def"
};

// Every value a .conf file may set: the limit words, then the settings.
struct ConfigValues {
  int32_t Limits[GLSL_LIMIT_WORD_COUNT];
  uint32_t Settings[GLSL_DRIVER_SETTING_COUNT];
};

// Reads "Name value" lines into Limits. A malformed line or a value that
// does not fit 32 bits refuses the file with its line number; an unknown
// name is warned about and skipped. Blank lines are allowed.
static bool readLimits(const char *Path, ConfigValues &Values) {
  std::string Text;
  if (!readFile(Path, Text)) {
    std::fprintf(stderr, "glslpp: cannot read %s\n", Path);
    return false;
  }
  unsigned Line = 0;
  for (size_t Start = 0; Start < Text.size();) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos)
      End = Text.size();
    std::string L = Text.substr(Start, End - Start);
    Start = End + 1;
    ++Line;
    if (!L.empty() && L.back() == '\r')
      L.pop_back();
    if (L.find_first_not_of(" \t") == std::string::npos)
      continue;
    char Name[128], Extra[2];
    long long Value = 0;
    if (std::sscanf(L.c_str(), " %127s %lld %1s", Name, &Value, Extra) != 2) {
      std::fprintf(stderr, "glslpp: %s:%u: malformed line\n", Path, Line);
      return false;
    }
    if (Value < INT32_MIN || Value > INT32_MAX) {
      std::fprintf(stderr, "glslpp: %s:%u: value out of range\n", Path, Line);
      return false;
    }
    int Word = -1, Setting = -1;
    for (int W = 0; W < GLSL_LIMIT_WORD_COUNT && Word < 0; ++W)
      if (!isReservedLimit(LimitWords[W]) && !std::strcmp(LimitWords[W].Name, Name))
        Word = W;
    for (int W = 0; W < GLSL_DRIVER_SETTING_COUNT && Setting < 0; ++W)
      if (!std::strcmp(DriverSettings[W].Name, Name))
        Setting = W;
    if (Setting >= 0 && Value < 0) {
      std::fprintf(stderr, "glslpp: %s:%u: value out of range\n", Path, Line);
      return false;
    }
    if (Word >= 0)
      Values.Limits[Word] = static_cast<int32_t>(Value);
    else if (Setting >= 0)
      Values.Settings[Setting] = static_cast<uint32_t>(Value);
    else
      std::fprintf(stderr, "glslpp: %s:%u: warning: unknown limit %s skipped\n", Path, Line, Name);
  }
  return true;
}

struct ShaderFile {
  std::string Path;
  std::string Text;
  int Kind;
};

// Compiles the files as the units of one compile; with Print, prints the
// name(s) and the log. True when the compile succeeded.
static bool runCompile(GLSLCompilerData &Data, bool Es, const std::vector<ShaderFile *> &Files,
                       bool CompileOnly, bool WholeProgram, bool Print) {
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
  Request.wholeProgramChecks = WholeProgram;
  Request.compileOnly = CompileOnly;
  Data.languageProfile = Es ? 1 : 0;
  GLSLInfoLog *Log = static_cast<GLSLInfoLog *>(std::calloc(1, sizeof(GLSLInfoLog)));
  if (!Log)
    return false;
  InfoLogInit(Log);
  for (const ShaderFile *F : Files)
    if (Print)
      std::printf("%s\n", F->Path.c_str());
  GLSLModuleResult *Result = nullptr;
  uint32_t Flags = 0;
  bool Ok = GLSLCompileSource(&Request, &Result, &Flags, Log, 0);
  FreeGLSLModuleResult(Result);
  for (uint32_t I = 0; Print && I < Log->stored; ++I)
    if (const InfoLogMessage *M = InfoLogGetMessage(Log, I))
      std::printf("%s", M->text.text ? M->text.text : "");
  StrBuf Summary;
  if (Print && StrBufInit(&Summary, 256)) {
    if (InfoLogAppendSummary(Log, &Summary) && Summary.text)
      std::printf("%s", Summary.text);
    StrBufFree(&Summary);
  }
  if (Print && !Ok && !Log->errors && Log->internalErrors)
    std::printf("INTERNAL ERROR: %u internal errors.\n", Log->internalErrors);
  InfoLogFree(Log);
  std::free(Log);
  Data.state->infoLog = nullptr;
  return Ok;
}

// The exit status of a compile as glslangValidator gives it: 0 success,
// 2 a failed compile, 3 a joined compile that fails only for its
// whole-program checks (it compiles without them). A file compiled alone
// is checked as glCompileShader checks it: the rules of a whole program
// wait for the link.
static int compileFiles(GLSLCompilerData &Data, bool Es, const std::vector<ShaderFile *> &Files,
                        bool Joined) {
  bool CompileOnly = !Joined;
  if (runCompile(Data, Es, Files, CompileOnly, Joined, true))
    return 0;
  return Joined && runCompile(Data, Es, Files, CompileOnly, false, false) ? 3 : 2;
}

// --list: the language versions and the extensions the library offers
// under the driver settings of the options.
static int listClaims(const GLSLCompilerData &Data) {
  const uint32_t *Versions = nullptr;
  if (GLSLGetSupportedLanguageVersions(&Versions) && Versions)
    for (; *Versions; ++Versions)
      if (IsLanguageVersionSupported(0, Data.desktopVersionRange, *Versions))
        std::printf("version %u\n", *Versions);
  for (uint32_t Version : {100u, 300u, 310u, 320u})
    std::printf("version %u es\n", Version);
  // An extension known only to change other rules (no API offers it to
  // #extension) is no claim.
  auto Offered = [](uint32_t E) {
    return versionWordFirst(getExtensionVersionWord(GLA_Desktop, E)) ||
           versionWordFirst(getExtensionVersionWord(GLA_ES, E));
  };
  for (uint32_t E = 0; E < NumGLSLExtensions; ++E)
    if (const char *Name = getExtensionName(E))
      if (Offered(E) && !(Data.disabledExtensions[E / 64] >> (E % 64) & 1))
        std::printf("extension %s\n", Name);
  return 0;
}

// --time-builtins: the cost of declaring each stage's built-ins at the
// highest version of each API with every extension enabled: all of them
// (no token stream, as for a supplied intermediate) and those a realistic
// shader of the stage names (the first file given for the stage).
static int timeBuiltIns(const int32_t *Limits, std::vector<ShaderFile> &Files) {
  static const char *const Stages[] = {"vert", "frag", "comp", "geom", "tesc", "tese"};
  GLSLCompilerData Data = {};
  if (!GLSLInitCompiler(&Data)) {
    std::fprintf(stderr, "glslpp: cannot create a compiler context\n");
    return 1;
  }
  std::memcpy(Data.builtInLimits, Limits, sizeof(Data.builtInLimits));
  GLSLInfoLog *Log = static_cast<GLSLInfoLog *>(std::calloc(1, sizeof(GLSLInfoLog)));
  if (!Log)
    return 1;
  InfoLogInit(Log);
  Data.state->infoLog = Log;
  GLSLCompilerState *State = Data.state;
  int Status = 0;
  // The median of repeated declarations into a fresh table, in us.
  auto Time = [&](uint32_t Stage, const ScannerToken *Tokens) {
    std::vector<double> Times;
    for (int Run = 0; Run < 51; ++Run) {
      auto Start = std::chrono::steady_clock::now();
      SymbolTable *Table = SymTabCreate(State->tables, "Built-in state", 200, nullptr);
      bool Ok = Table && DeclareBuiltInSymbols(State, Table, Tokens, Stage, &Data);
      if (Table) {
        SymTabListRemove(State->tables, Table);
        SymTabDestroy(Table);
      }
      Times.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - Start)
              .count());
      if (!Ok || Log->internalErrors)
        Status = 1;
    }
    std::sort(Times.begin(), Times.end());
    return Times[Times.size() / 2];
  };
  const uint32_t *Desktop = SupportedLanguageVersions();
  const struct {
    uint32_t Api, Version;
    const char *Name;
  } Apis[] = {{0, Desktop && *Desktop ? *Desktop : 450, "desktop"}, {1, 320, "es"}};
  for (uint32_t Stage = 0; Stage < 6; ++Stage) {
    ShaderFile *Realistic = nullptr;
    for (ShaderFile &F : Files)
      if (!Realistic && stageOfPath(F.Path) == int(Stage) && readFile(F.Path.c_str(), F.Text))
        Realistic = &F;
    ScannerToken *Tokens = nullptr;
    uint32_t Count = 0;
    ArenaBlock *Arena = nullptr;
    for (const auto &A : Apis) {
      if (Realistic && !Tokens) {
        uint32_t Api = A.Api, Version = A.Version;
        const char *Text = Realistic->Text.c_str();
        if (!ScanShaderSource(State, &Text, 1, &Tokens, &Count, &Arena, &Api, &Version))
          Status = 1;
      }
      Data.languageProfile = A.Api;
      State->languageVersion = A.Version;
      for (uint32_t E = 0; E < NumGLSLExtensions; ++E)
        ExtensionSetAdd(State->enabledExtensions, E);
      std::printf("builtins %s %s %u: all %.1f us", Stages[Stage], A.Name, A.Version,
                  Time(Stage, nullptr));
      if (Tokens)
        std::printf(", named by %s %.1f us", Realistic->Path.c_str(), Time(Stage, Tokens));
      std::printf("\n");
    }
    std::free(Tokens);
    ArenaFree(&Arena);
  }
  InfoLogFree(Log);
  std::free(Log);
  State->infoLog = nullptr;
  GLSLShutDownCompiler(&Data);
  return Status;
}

static int compileMode(int Argc, char **Argv) {
  bool Es = false, Link = false, DumpTree = false, PrintLimits = false, TimeBuiltIns = false;
  bool List = false;
  // Driver settings: extensions switched off, the desktop version range.
  // The desktop range starts at 110, so that "#version 100" switches to
  // GLSL ES as glslangValidator reads it; --desktop-range replaces it.
  uint64_t Disabled[2] = {0, 0};
  uint32_t Range[2] = {110, 0};
  ConfigValues Config;
  for (int W = 0; W < GLSL_LIMIT_WORD_COUNT; ++W)
    Config.Limits[W] = LimitWords[W].Default;
  for (int W = 0; W < GLSL_DRIVER_SETTING_COUNT; ++W)
    Config.Settings[W] = uint32_t(DriverSettings[W].Default);
  int32_t *Limits = Config.Limits;
  int ForcedKind = -1;
  std::vector<ShaderFile> Files;
  std::vector<GLSLCommandLineMacro> Macros;
  for (int I = 1; I < Argc; ++I) {
    std::string A = Argv[I];
    if (const int Taken = takeMacroOption(Argv[I], Macros); Taken <= 0) {
      if (Taken < 0)
        return 1;
    } else if (A == "-es") {
      Es = true;
    } else if (A == "-d") {
      // Desktop GLSL, the default; accepted as glslangValidator's option.
    } else if (A == "-l") {
      Link = true;
    } else if (A == "--dump-tree") {
      DumpTree = true;
    } else if (A == "--list") {
      List = true;
    } else if (A == "--disable-extension") {
      uint32_t Number = 0;
      if (++I >= Argc || !lookupExtensionByName(Argv[I], &Number)) {
        std::fprintf(stderr, "glslpp: --disable-extension needs an extension name\n");
        return 1;
      }
      Disabled[Number / 64] |= uint64_t(1) << (Number % 64);
    } else if (A == "--desktop-range") {
      char *End1 = nullptr, *End2 = nullptr;
      if (I + 2 >= Argc || !(Range[0] = uint32_t(std::strtoul(Argv[I + 1], &End1, 10))) || *End1 ||
          !(Range[1] = uint32_t(std::strtoul(Argv[I + 2], &End2, 10))) || *End2 ||
          Range[0] > Range[1]) {
        std::fprintf(stderr, "glslpp: --desktop-range needs two versions, lowest first\n");
        return 1;
      }
      I += 2;
    } else if (A == "-c") {
      PrintLimits = true;
    } else if (A == "--time-builtins") {
      TimeBuiltIns = true;
    } else if (A.size() > 5 && A.compare(A.size() - 5, 5, ".conf") == 0) {
      if (!readLimits(A.c_str(), Config))
        return 1;
    } else if (A == "-S" || A == "--stage") {
      if (++I >= Argc || (ForcedKind = stageKind(Argv[I])) < 0) {
        std::fprintf(stderr, "glslpp: %s needs one of vert tesc tese geom frag comp\n", A.c_str());
        return 1;
      }
    } else if (A.size() > 1 && A[0] == '-') {
      std::fprintf(stderr, "glslpp: unknown option %s (see glslpp --help)\n", A.c_str());
      return 1;
    } else {
      Files.push_back({A, "", -1});
    }
  }
  if (TimeBuiltIns)
    return timeBuiltIns(Limits, Files);
  if (List) {
    GLSLCompilerData Settings = {};
    std::memcpy(Settings.disabledExtensions, Disabled, sizeof(Disabled));
    std::memcpy(Settings.desktopVersionRange, Range, sizeof(Range));
    return listClaims(Settings);
  }
  if (PrintLimits) {
    for (int W = 0; W < GLSL_LIMIT_WORD_COUNT; ++W)
      if (!isReservedLimit(LimitWords[W]))
        std::printf("%s %d\n", LimitWords[W].Name, Limits[W]);
    for (int W = 0; W < GLSL_DRIVER_SETTING_COUNT; ++W)
      std::printf("%s %u\n", DriverSettings[W].Name, Config.Settings[W]);
    if (Files.empty())
      return 0;
  }
  if (Files.empty()) {
    std::fprintf(stderr, "usage: glslpp [options] file... (see glslpp --help)\n");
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
  if (Link)
    for (const ShaderFile &F : Files)
      if (F.Kind != Files.front().Kind) {
        std::fprintf(stderr,
                     "glslpp: -l joins the files of one stage; linking the interfaces "
                     "of several stages (%s, %s) is not supported\n",
                     Files.front().Path.c_str(), F.Path.c_str());
        return 1;
      }
  GLSLCompilerData Data = {};
  if (!GLSLInitCompiler(&Data)) {
    std::fprintf(stderr, "glslpp: cannot create a compiler context\n");
    return 1;
  }
  std::memcpy(Data.builtInLimits, Config.Limits, sizeof(Config.Limits));
  std::memcpy(Data.driverWords, Config.Settings, sizeof(Config.Settings));
  std::memcpy(Data.disabledExtensions, Disabled, sizeof(Disabled));
  std::memcpy(Data.desktopVersionRange, Range, sizeof(Range));
  SetDriverDefaultPrecisions(Data);
  Data.state->commandLineMacros = Macros.data();
  Data.state->commandLineMacroCount = uint32_t(Macros.size());
  if (DumpTree) {
    Data.state->parseTreeDump = [](void *, const char *Text) { std::printf("%s", Text); };
    Data.state->parseTreeDumpUser = nullptr;
  }
  int Status = 0;
  if (Link) {
    std::vector<ShaderFile *> Stage;
    for (ShaderFile &F : Files)
      Stage.push_back(&F);
    Status = compileFiles(Data, Es, Stage, true);
  } else {
    for (ShaderFile &F : Files)
      Status = std::max(Status, compileFiles(Data, Es, {&F}, false));
  }
  GLSLShutDownCompiler(&Data);
  return Status;
}

int main(int Argc, char **Argv) {
  for (int I = 1; I < Argc; ++I)
    if (!std::strcmp(Argv[I], "--help") || !std::strcmp(Argv[I], "-h")) {
      printHelp();
      return 0;
    }
  bool Preprocess = false;
  for (int I = 1; I < Argc; ++I)
    if (!std::strcmp(Argv[I], "-E") || !std::strcmp(Argv[I], "-tokens") ||
        !std::strcmp(Argv[I], "-keywords"))
      Preprocess = true;
  if (!Preprocess)
    return compileMode(Argc, Argv);

  bool Es = false, Tokens = false, Keywords = false;
  std::vector<std::string> Sources;
  std::vector<GLSLCommandLineMacro> Macros;
  for (int I = 1; I < Argc; ++I) {
    std::string A = Argv[I];
    if (const int Taken = takeMacroOption(Argv[I], Macros); Taken <= 0) {
      if (Taken < 0)
        return 2;
    } else if (A == "-es")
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
  Data.state->dumpKeepsLines = 1;
  Data.state->commandLineMacros = Macros.data();
  Data.state->commandLineMacroCount = uint32_t(Macros.size());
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
