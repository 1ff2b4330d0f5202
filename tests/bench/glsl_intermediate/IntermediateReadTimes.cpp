//===- IntermediateReadTimes.cpp - Compiles from sources and from caches --===//
//
// IntermediateReadTimes <rounds> <shader>...: for each shader (the stage by
// its file's extension), <rounds> rounds of a compile from the sources and
// then a compile from the intermediate it wrote, each in a fresh compiler
// context, as the first compile of a process that finds the shader in its
// cache. After each compile from the intermediate, the built-in table is
// declared again, once for the intermediate's tokens (what the compile
// did) and once in full (what it did before it took the tokens' names).
// Prints per shader one line of numbers:
//   source-ms intermediate-ms ratio-p50 ratio-p10 ratio-p90 image-bytes
//   source-bytes builtins-ms builtins-all-ms
// (times are medians over the rounds; the ratio is intermediate over
// source, per round). Not a test: nothing fails on time; a compile that
// fails ends the run with status 1.
//
//===----------------------------------------------------------------------===//
#include "glsl/codegen/GLSLModuleDriver.h"
#include "glsl/frontend/builtins/BuiltInLimitDefaults.h"
#include "glsl/frontend/builtins/BuiltInSymbols.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/driver/DriverSettingDefaults.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/lex/TokenPool.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace pxc;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point Start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

double quantile(std::vector<double> V, double Q) {
  std::sort(V.begin(), V.end());
  size_t I = size_t(Q * double(V.size() - 1) + 0.5);
  return V[std::min(I, V.size() - 1)];
}

int stageOf(const std::string &Path) {
  const char *Extensions[] = {".vert", ".frag", ".comp", ".geom", ".tesc", ".tese"};
  for (int S = 0; S < 6; ++S) {
    std::string E = Extensions[S];
    if (Path.size() > E.size() && Path.compare(Path.size() - E.size(), E.size(), E) == 0)
      return S;
  }
  return -1;
}

bool initContext(GLSLCompilerData &Data) {
  Data = {};
  if (!GLSLInitCompiler(&Data))
    return false;
  SetDefaultBuiltInLimits(Data.builtInLimits);
  SetDefaultDriverSettings(Data.driverWords);
  Data.driverWords[GLSL_DRIVER_OUTPUT_PATCH_SIZE] = 3;
  Data.driverWords[GLSL_DRIVER_GEOMETRY_INPUT_INDEX_LIMIT] = 6;
  SetDriverDefaultPrecisions(Data);
  Data.state->targetLimitWord = 50;
  return true;
}

// One compile of the stage, from Source or (null) from the state's
// intermediate; its time in ms, or a negative value when it failed.
double timedCompile(GLSLCompilerData &Data, uint32_t Stage, const char *Source) {
  const char *const *Units[] = {&Source};
  uint32_t Counts[] = {1};
  GLSLShaderRequest Request = {};
  Request.compilerData = &Data;
  Request.unitCount = Source ? 1 : 0;
  Request.stringCounts = Counts;
  Request.strings = Units;
  Request.shaderKind = Stage;
  Request.wholeProgramChecks = 1;
  Request.intermediateSupplied = Source == nullptr;
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  GLSLModuleResult *Result = nullptr;
  uint32_t Flags = 0;
  Clock::time_point Start = Clock::now();
  bool Ok = GLSLCompileSource(&Request, &Result, &Flags, &Log, 0);
  double Ms = msSince(Start);
  if (!Ok)
    for (uint32_t I = 0; I < Log.stored; ++I)
      if (const InfoLogMessage *M = InfoLogGetMessage(&Log, I))
        std::fprintf(stderr, "%s", M->text.text ? M->text.text : "");
  FreeGLSLModuleResult(Result);
  InfoLogFree(&Log);
  Data.state->infoLog = nullptr;
  return Ok ? Ms : -1.0;
}

// The time of declaring the built-in table of the state's last compile into
// a scratch table, for Tokens (null: everything).
double timedDeclaration(GLSLCompilerData &Data, uint32_t Stage, const ScannerToken *Tokens) {
  GLSLCompilerState *State = Data.state;
  SymbolTable *Table = SymTabCreate(State->tables, "Built-in state", 200, nullptr);
  if (!Table)
    return -1.0;
  Clock::time_point Start = Clock::now();
  bool Ok = DeclareBuiltInSymbols(State, Table, Tokens, Stage, &Data);
  double Ms = msSince(Start);
  SymTabListRemove(State->tables, Table);
  SymTabDestroy(Table);
  return Ok ? Ms : -1.0;
}

} // namespace

int main(int Argc, char **Argv) {
  if (Argc < 3) {
    std::fprintf(stderr, "usage: %s <rounds> <shader>...\n", Argv[0]);
    return 1;
  }
  int Rounds = std::max(1, std::atoi(Argv[1]));
  registerGLSLCodeGenerator();
  for (int A = 2; A < Argc; ++A) {
    std::string Path = Argv[A];
    int Stage = stageOf(Path);
    std::ifstream In(Path, std::ios::binary);
    std::string Source((std::istreambuf_iterator<char>(In)), {});
    if (Stage < 0 || !In) {
      std::fprintf(stderr, "%s: not a shader file\n", Path.c_str());
      return 1;
    }
    std::vector<double> FromSource, FromImage, Ratios, Filtered, Full;
    size_t ImageBytes = 0;
    for (int R = 0; R < Rounds; ++R) {
      GLSLCompilerData Data;
      if (!initContext(Data))
        return 1;
      double SourceMs = timedCompile(Data, uint32_t(Stage), Source.c_str());
      GLSLIntermediate *Written = nullptr;
      std::swap(Written, Data.state->intermediate);
      GLSLShutDownCompiler(&Data);
      if (SourceMs < 0 || !Written || !Written->moduleBytes) {
        std::fprintf(stderr, "%s: the compile from sources wrote no module part\n", Path.c_str());
        GLSLFreeIntermediate(&Written);
        return 1;
      }
      ImageBytes = Written->moduleSize;

      if (!initContext(Data))
        return 1;
      Data.state->intermediate = Written;
      double ImageMs = timedCompile(Data, uint32_t(Stage), nullptr);
      // The intermediate's tokens, as the compile declared for them.
      std::vector<ScannerToken> Tokens(Written->tokenCount + 1);
      for (uint32_t I = 0; I < Written->tokenCount; ++I) {
        Tokens[I].code = Written->tokens[I].code;
        Tokens[I].text = Written->tokens[I].text;
      }
      Tokens.back().code = TK_EndOfTokens;
      double FilteredMs = timedDeclaration(Data, uint32_t(Stage), Tokens.data());
      double FullMs = timedDeclaration(Data, uint32_t(Stage), nullptr);
      GLSLShutDownCompiler(&Data); // frees the record
      if (ImageMs < 0 || FilteredMs < 0 || FullMs < 0) {
        std::fprintf(stderr, "%s: the compile from the intermediate failed\n", Path.c_str());
        return 1;
      }
      FromSource.push_back(SourceMs);
      FromImage.push_back(ImageMs);
      Ratios.push_back(ImageMs / SourceMs);
      Filtered.push_back(FilteredMs);
      Full.push_back(FullMs);
    }
    std::printf("%.3f %.3f %.3f %.3f %.3f %zu %zu %.3f %.3f\n", quantile(FromSource, 0.5),
                quantile(FromImage, 0.5), quantile(Ratios, 0.5), quantile(Ratios, 0.1),
                quantile(Ratios, 0.9), ImageBytes, Source.size(), quantile(Filtered, 0.5),
                quantile(Full, 0.5));
  }
  return 0;
}
