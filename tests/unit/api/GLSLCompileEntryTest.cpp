//===- GLSLCompileEntryTest.cpp - The graphics driver's compile entry -----===//
#include "api/glsl/GLSLCompileLog.h"
#include "api/glsl/GLSLInterfaceTable.h"
#include "api/glsl/GLSLProgramRelease.h"

#include "glsl/codegen/GLSLDriverHooks.h"
#include "glsl/codegen/GLSLModuleDriver.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/GLSLProgramInfo.h"
#include "glsl/frontend/builtins/BuiltInLimitDefaults.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"

#include "kld_polyvex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace pxc;

namespace {

class GLSLCompileEntryTest : public ::testing::Test {
protected:
  void SetUp() override {
    registerGLSLCodeGenerator();
    Data = {};
    ASSERT_TRUE(GLSLInitCompiler(&Data));
    SetDefaultBuiltInLimits(Data.builtInLimits);
    Shader.compilerData = &Data;
    Shader.targetLimitWord = 50;
    Request.shader = &Shader;
  }
  void TearDown() override {
    GLSLFreeCompiledPolyvexProgram(&Data, Result);
    GLSLShutDownCompiler(&Data);
  }

  GLSLCompiledProgram *compile(const char *Source, uint32_t Kind) {
    GLSLFreeCompiledPolyvexProgram(&Data, Result);
    Text = Source;
    Strings[0] = Text.c_str();
    Units[0] = Strings;
    Shader.unitCount = 1;
    Shader.stringCounts = &One;
    Shader.strings = Units;
    Shader.shaderKind = Kind;
    Result = GLSLCompileToPolyvex(&Request);
    return Result;
  }

  GLSLIntermediate *vertexIntermediate();

  GLSLCompilerData Data;
  GLSLShaderRequest Shader = {};
  GLSLCompileRequest Request = {};
  GLSLCompiledProgram *Result = nullptr;
  std::string Text;
  const char *Strings[1] = {};
  const char *const *Units[1] = {};
  const uint32_t One = 1;
};

const char *const VertexShader = "#version 310 es\n"
                                 "in highp vec4 p;\n"
                                 "void main() { gl_Position = p; }\n";

TEST_F(GLSLCompileEntryTest, CheckOnlyGivesTheFrontEndsVerdictAndNothingElse) {
  Shader.compileOnly = 1;
  ASSERT_NE(compile(VertexShader, 0), nullptr);
  EXPECT_EQ(Result->success, 1);
  EXPECT_EQ(Result->polyvexProgram, nullptr);
  EXPECT_EQ(Result->interfaceTable, nullptr);
  EXPECT_EQ(Result->intermediate, nullptr);
  ASSERT_NE(Result->infoLog, nullptr);
  EXPECT_STREQ(Result->infoLog, "");
  EXPECT_EQ(Result->infoLogLength, 1u);
  EXPECT_EQ(Data.state->infoLog, nullptr) << "the call's log is not left in the state";

  ASSERT_NE(compile("#version 310 es\nvoid main() { undeclared = 1; }\n", 0), nullptr);
  EXPECT_EQ(Result->success, 0);
  ASSERT_NE(Result->infoLog, nullptr);
  std::string Log = Result->infoLog;
  EXPECT_EQ(Log.rfind("Compile failed.\n", 0), 0u) << Log;
  EXPECT_NE(Log.find("1 compilation errors. No code generated.\n\n"), std::string::npos) << Log;
  EXPECT_EQ(Result->infoLogLength, Log.size() + 1);
}

TEST_F(GLSLCompileEntryTest, HardwareCodeWithoutABackEndInputFailsWithAnInternalError) {
  Request.reportFlags = GLSL_REPORT_DIAGNOSTICS | GLSL_REPORT_PERFORMANCE_ESTIMATE;
  ASSERT_NE(compile(VertexShader, 0), nullptr);
  EXPECT_EQ(Result->success, 0);
  EXPECT_EQ(Result->polyvexProgram, nullptr);
  EXPECT_EQ(Result->interfaceTable, nullptr);
  EXPECT_EQ(Result->intermediate, nullptr) << "released with the contents";
  ASSERT_NE(Result->infoLog, nullptr);
  EXPECT_EQ(std::string(Result->infoLog).rfind("Compile failed.\n", 0), 0u);
  for (uint32_t I = 0; I < Result->diagnosticCount; ++I)
    EXPECT_NE(Result->diagnostics[I].kind, uint32_t(GLSL_DIAGNOSTIC_PERFORMANCE))
        << "no estimate for a failed compile";
  EXPECT_EQ(Result->request.shader, &Shader) << "the request is copied before the check";

  // A slot that holds no record is no better.
  PolyvexHwCompileInput *NoInput = nullptr;
  Request.backEndInput = &NoInput;
  ASSERT_NE(compile(VertexShader, 0), nullptr);
  EXPECT_EQ(Result->success, 0);
  EXPECT_EQ(Result->polyvexProgram, nullptr);
}

// The intermediate a compile of the vertex shader leaves in the state,
// taken out of it: the caller's to supply and free.
GLSLIntermediate *GLSLCompileEntryTest::vertexIntermediate() {
  GLSLModuleResult *Translation = nullptr;
  Text = VertexShader;
  Strings[0] = Text.c_str();
  Units[0] = Strings;
  Shader.unitCount = 1;
  Shader.stringCounts = &One;
  Shader.strings = Units;
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  Data.state->targetLimitWord = 50;
  const bool Compiled = GLSLCompileSource(&Shader, &Translation, nullptr, &Log, 0);
  InfoLogFree(&Log);
  FreeGLSLModuleResult(Translation);
  GLSLIntermediate *Supplied = Data.state->intermediate;
  Data.state->intermediate = nullptr;
  if (!Compiled && Supplied)
    GLSLFreeIntermediate(&Supplied);
  return Compiled ? Supplied : nullptr;
}

// A supplied intermediate stays the caller's: never returned, never freed,
// also when source information makes the compile read the sources (a
// freed one fails under ASan when the test frees it).
TEST_F(GLSLCompileEntryTest, ASuppliedIntermediateStaysTheCallers) {
  GLSLIntermediate *Supplied = vertexIntermediate();
  ASSERT_NE(Supplied, nullptr);

  // A mark in a word the front end never writes (the module's size is the
  // module's: the compile reads that many bytes): a record freed and made
  // again (perhaps at the same address) loses it.
  Supplied->reserved2 = 12345;
  Shader.intermediateSupplied = 1;
  Shader.intermediate = Supplied;
  for (uint32_t Debug : {0u, 1u}) {
    for (uint8_t CheckOnly : {uint8_t(0), uint8_t(1)}) {
      Shader.debugInformation = Debug;
      Shader.compileOnly = CheckOnly;
      Request.compileFlags = GLSL_COMPILE_NO_HARDWARE_CODE;
      ASSERT_NE(compile(VertexShader, 0), nullptr);
      EXPECT_EQ(Result->intermediate, nullptr) << Debug << int(CheckOnly) << Result->infoLog;
      EXPECT_EQ(Supplied->reserved2, 12345u) << "still the caller's";
      EXPECT_EQ(Data.state->intermediate, nullptr) << Debug << int(CheckOnly);
    }
  }
  GLSLFreeCompiledPolyvexProgram(&Data, Result);
  Result = nullptr;
  GLSLFreeIntermediate(&Supplied);
}

// The readers of a token stream stop at its end token: a supplied
// intermediate without one as its last token is refused, not read past.
TEST_F(GLSLCompileEntryTest, ASuppliedIntermediateWithoutItsEndTokenIsRefused) {
  GLSLIntermediate *Supplied = vertexIntermediate();
  ASSERT_NE(Supplied, nullptr);
  ASSERT_GT(Supplied->tokenCount, 1u);
  const uint32_t Count = Supplied->tokenCount;
  GLSLIntermediateToken &Last = Supplied->tokens[Count - 1];
  ASSERT_EQ(Last.code, uint32_t(TK_EndOfTokens));

  struct Damage {
    const char *what;
    uint32_t tokenCount;
    uint32_t lastCode;
  };
  for (const Damage &D : {Damage{"no tokens", 0, TK_EndOfTokens},
                          Damage{"the count one short", Count - 1, TK_EndOfTokens},
                          Damage{"the end token replaced", Count, TK_Semicolon}}) {
    Supplied->tokenCount = D.tokenCount;
    Last.code = D.lastCode;
    Shader.intermediateSupplied = 1;
    Shader.intermediate = Supplied;
    Request.compileFlags = GLSL_COMPILE_NO_HARDWARE_CODE;
    ASSERT_NE(compile(VertexShader, 0), nullptr) << D.what;
    EXPECT_EQ(Result->success, 0) << D.what;
    ASSERT_NE(Result->infoLog, nullptr) << D.what;
    EXPECT_NE(std::string(Result->infoLog)
                  .find("The supplied intermediate's tokens do not end with the end-of-tokens "
                        "token.\n"),
              std::string::npos)
        << D.what << ": " << Result->infoLog;
  }
  Supplied->tokenCount = Count;
  Last.code = TK_EndOfTokens;
  ASSERT_NE(compile(VertexShader, 0), nullptr);
  EXPECT_EQ(Result->success, 1) << "the mended record compiles: " << Result->infoLog;
  GLSLFreeCompiledPolyvexProgram(&Data, Result);
  Result = nullptr;
  GLSLFreeIntermediate(&Supplied);
}

// A kind past tessellation evaluation is refused by number, before any
// step reads it as another stage.
TEST_F(GLSLCompileEntryTest, AnUnknownShaderKindIsRefusedByNumber) {
  Request.compileFlags = GLSL_COMPILE_NO_HARDWARE_CODE;
  const char *Fragment = "#version 330\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n";
  for (uint32_t Kind : {6u, 77u, 0xFFFFFFFFu}) {
    ASSERT_NE(compile(Fragment, Kind), nullptr) << Kind;
    EXPECT_EQ(Result->success, 0) << Kind;
    EXPECT_EQ(Result->polyvexProgram, nullptr) << Kind;
    EXPECT_EQ(Result->interfaceTable, nullptr) << Kind;
    ASSERT_NE(Result->infoLog, nullptr) << Kind;
    const std::string Expected = "ERROR: Unknown shader kind " + std::to_string(Kind) + ".\n";
    EXPECT_NE(std::string(Result->infoLog).find(Expected), std::string::npos)
        << Kind << ": " << Result->infoLog;
  }
  ASSERT_NE(compile(Fragment, 1), nullptr);
  EXPECT_EQ(Result->success, 1) << Result->infoLog;
}

// Internal errors carry no message of their own: a compile that fails of
// them alone says so in its log and its diagnostics.
// Code is made per shader from its main: a unit without one says so even
// when the whole-program checks, which report it otherwise, are off.
TEST_F(GLSLCompileEntryTest, AUnitWithoutMainSaysSoWithoutTheWholeProgramChecks) {
  Request.compileFlags = GLSL_COMPILE_NO_HARDWARE_CODE;
  Request.reportFlags = GLSL_REPORT_DIAGNOSTICS;
  Shader.wholeProgramChecks = 0;
  struct Case {
    const char *what;
    const char *source; // null: the unit's string pointer is null
  };
  for (const Case &C : {Case{"an empty source", ""}, Case{"a null string", nullptr},
                        Case{"no main", "#version 330\n"},
                        Case{"other functions", "#version 330\nfloat f() { return 1.0; }\n"}}) {
    compile(C.source ? C.source : "", 1);
    if (!C.source) {
      GLSLFreeCompiledPolyvexProgram(&Data, Result);
      Strings[0] = nullptr;
      Result = GLSLCompileToPolyvex(&Request);
    }
    ASSERT_NE(Result, nullptr) << C.what;
    EXPECT_EQ(Result->success, 0) << C.what;
    ASSERT_NE(Result->infoLog, nullptr) << C.what;
    const std::string Log = Result->infoLog;
    EXPECT_NE(Log.find("ERROR: main() function is missing.\n"), std::string::npos)
        << C.what << ": " << Log;
    EXPECT_EQ(Log.find("internal error"), std::string::npos) << C.what << ": " << Log;
    EXPECT_EQ(Result->errorEntryCount, 1u) << C.what << ": " << Log;
  }
}

TEST_F(GLSLCompileEntryTest, AFailureOfInternalErrorsAloneSaysSoInTheLog) {
  Request.reportFlags = GLSL_REPORT_DIAGNOSTICS;
  // The back end gets no target machine: nothing the shader could mend.
  GLSLDriverHooks Hooks;
  Hooks.failMachineFactory = true;
  GLSLDriverHooks *Before = setGLSLDriverHooks(&Hooks);
  compile(VertexShader, 0);
  setGLSLDriverHooks(Before);
  ASSERT_NE(Result, nullptr);
  EXPECT_EQ(Result->success, 0);
  ASSERT_NE(Result->infoLog, nullptr);
  const std::string Log = Result->infoLog;
  const size_t Line = Log.find("ERROR: the compile failed with ");
  ASSERT_NE(Line, std::string::npos) << Log;
  EXPECT_NE(Log.find(" internal error", Line), std::string::npos) << Log;
  EXPECT_NE(Log.find("(a construct not translated yet, or out of memory)\n", Line),
            std::string::npos)
      << Log;
  EXPECT_EQ(Result->errorEntryCount, 1u) << Log;
}

TEST_F(GLSLCompileEntryTest, LayoutValuesAreResetForTheShaderKind) {
  Shader.compileOnly = 1;
  Data.layout.viewCount = 4;
  Data.layout.geometryMaxVertices = 9;
  Data.layout.tessEvalSpacing = 15;
  compile(VertexShader, 0);
  EXPECT_EQ(Data.layout.viewCount, -1);
  compile("#version 320 es\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
          "void main() {}\n",
          3);
  EXPECT_EQ(Data.layout.geometryMaxVertices, 1);
  EXPECT_EQ(Data.layout.geometryInvocations, 1u);
  Data.layout.geometryInvocations = 5; // left by an earlier compile
  compile("#version 320 es\nlayout(points) in;\nlayout(points, max_vertices = 2) out;\n"
          "void main() {}\n",
          3);
  EXPECT_EQ(Data.layout.geometryInvocations, 1u);
  EXPECT_EQ(Data.layout.geometryMaxVertices, 2);
  compile("#version 320 es\nlayout(triangles) in;\nvoid main() {}\n", 5);
  EXPECT_EQ(Data.layout.tessEvalSpacing, 0u);
  EXPECT_EQ(Data.layout.tessEvalVertexOrder, 0u);
  EXPECT_EQ(Data.layout.tessControlInputVertexCount, 32u);
}

// Every row of the option table reaches its state field unchanged, and a
// later request with other values replaces it.
TEST_F(GLSLCompileEntryTest, RequestOptionsAreCopiedIntoTheStateAtEveryCall) {
  Shader.compileOnly = 1;
  for (uint8_t Seed : {uint8_t(0x11), uint8_t(0x5a)}) {
    // Bytes of the option fields only; each field takes a value of its own.
    uint8_t *Bytes = reinterpret_cast<uint8_t *>(&Shader);
#define GLSL_FILL_OPTION(RequestField, StateField)                                                 \
  for (size_t I = 0; I < sizeof(Shader.RequestField); ++I)                                         \
    Bytes[offsetof(GLSLShaderRequest, RequestField) + I] =                                         \
        uint8_t(Seed + offsetof(GLSLShaderRequest, RequestField) + I);
    GLSL_REQUEST_OPTIONS(GLSL_FILL_OPTION)
#undef GLSL_FILL_OPTION
    GLSLCompilerState *State = Data.state;
    // The compile reads none of the tables of a check-only request's
    // options, but a few of them steer the front end: keep them harmless.
    Shader.countOutputSlots = 0;
    compile(VertexShader, 0);
#define GLSL_CHECK_OPTION(RequestField, StateField)                                                \
  {                                                                                                \
    auto Expected = Shader.RequestField;                                                           \
    EXPECT_EQ(0, memcmp(&State->StateField, &Expected, sizeof(Expected))) << #RequestField;        \
    static_assert(sizeof(State->StateField) == sizeof(Shader.RequestField), #RequestField);        \
  }
    GLSL_REQUEST_OPTIONS(GLSL_CHECK_OPTION)
#undef GLSL_CHECK_OPTION
  }
  // The pointers point nowhere useful: clear them before the state is
  // shut down.
  memset(&Shader, 0, sizeof(Shader));
  Shader.compilerData = &Data;
  Shader.compileOnly = 1;
  Shader.targetLimitWord = 50;
  compile(VertexShader, 0);
}

TEST_F(GLSLCompileEntryTest, DriverSettingsReachTheCompilerDataWhenGiven) {
  Shader.compileOnly = 1;
  Data.driverWords[GLSL_DRIVER_MAX_VIEWS] = 7;
  compile(VertexShader, 0);
  EXPECT_EQ(Data.driverWords[GLSL_DRIVER_MAX_VIEWS], 7u) << "no settings: the words stay";
  uint32_t Settings[GLSL_DRIVER_SETTING_COUNT] = {};
  Settings[GLSL_DRIVER_MAX_VIEWS] = 3;
  Data.driverWords[GLSL_DRIVER_SETTING_COUNT] = 99;
  Shader.driverSettings = Settings;
  compile(VertexShader, 0);
  EXPECT_EQ(Data.driverWords[GLSL_DRIVER_MAX_VIEWS], 3u);
  EXPECT_EQ(Data.driverWords[GLSL_DRIVER_SETTING_COUNT], 99u) << "later words are not settings";
}

// A vertex shader's outputs: a vec4 at register 4 and an inactive one; the
// ranges of the active one are registered, and with counting on the slot
// count and its range follow.
TEST_F(GLSLCompileEntryTest, FinishingATableRegistersRangesAndCountsSlots) {
  GLSLCompilerState *State = Data.state;
  GLSLInterfaceEntry Entries[2] = {};
  Entries[0].storage = Entries[1].storage = 10;
  Entries[0].firstRegister = 4;
  Entries[0].registerStride = 4;
  Entries[0].elementCount = 1;
  Entries[1].flags = GLSL_ENTRY_INACTIVE;
  GLSLInterfaceTable Table = {};
  Table.entryCount = 2;
  Table.entries = Entries;
  GLSLProgramInfo Info = {};
  State->countOutputSlots = 1;
  State->outputRemapping = nullptr;
  ASSERT_TRUE(FinishInterfaceTable(State, &Info, &Table, 0));
  EXPECT_EQ(State->outputSlotCount, 9u);
  ASSERT_EQ(Info.locationRanges.count, 2u);
  EXPECT_EQ(Info.locationRanges.ranges[0].first, 2u);
  EXPECT_EQ(Info.locationRanges.ranges[0].end, 3u);
  EXPECT_EQ(Info.locationRanges.ranges[1].first, 0u);
  EXPECT_EQ(Info.locationRanges.ranges[1].end, 9u);
  FreeLocationRanges(&Info.locationRanges);

  // A fragment shader counts no slots and registers its outputs' ranges
  // only for storage 10; a driver remapping fixes the ranges itself.
  static const int Remapping = 0;
  State->outputRemapping = &Remapping;
  ASSERT_TRUE(FinishInterfaceTable(State, &Info, &Table, 1));
  EXPECT_EQ(Info.locationRanges.count, 0u);
  State->outputRemapping = nullptr;
  State->countOutputSlots = 0;
}

// The log text and the diagnostic entries, from logs made by hand.
struct LogCase {
  const char *Name;
  unsigned Errors;
  unsigned Warnings;
  bool Success;
  const char *Expected; // with E for each error line and W for each warning line
};

std::string expectedText(const LogCase &C) {
  std::string Text = C.Success ? "" : "Compile failed.\n";
  for (unsigned I = 0; I < C.Errors && I < 100; ++I)
    Text += "ERROR: e" + std::to_string(I) + "\n";
  for (unsigned I = 0; I < C.Warnings; ++I)
    Text += "WARNING: w" + std::to_string(I) + "\n";
  return Text + C.Expected;
}

// A request that cannot start a compile is answered with a failed result
// that says why; only a null request has nothing to answer.
TEST(GLSLCompileEntryRequestTest, AnIncompleteRequestGetsAFailedResultThatSaysWhy) {
  EXPECT_EQ(GLSLCompileToPolyvex(nullptr), nullptr);
  GLSLCompilerData NeverInitialised = {};
  struct Case {
    const char *what;
    bool shader;
    GLSLCompilerData *data;
    const char *line;
  };
  for (const Case &C :
       {Case{"no shader request", false, nullptr,
             "ERROR: The compile request has no shader request.\n"},
        Case{"no compiler data", true, nullptr,
             "ERROR: The compile request has no compiler data.\n"},
        Case{"data never initialised", true, &NeverInitialised,
             "ERROR: The compile request's compiler data was never initialised.\n"}}) {
    GLSLShaderRequest Shader = {};
    Shader.compilerData = C.data;
    Shader.shaderKind = 1;
    GLSLCompileRequest Request = {};
    Request.shader = C.shader ? &Shader : nullptr;
    Request.reportFlags = GLSL_REPORT_DIAGNOSTICS;
    GLSLCompiledProgram *Result = GLSLCompileToPolyvex(&Request);
    ASSERT_NE(Result, nullptr) << C.what;
    EXPECT_EQ(Result->success, 0) << C.what;
    EXPECT_EQ(Result->shaderKind, C.shader ? 1u : 0u) << C.what;
    ASSERT_NE(Result->infoLog, nullptr) << C.what;
    EXPECT_EQ(std::string(Result->infoLog), std::string("Compile failed.\n") + C.line +
                                                "1 compilation errors. No code generated.\n\n")
        << C.what;
    EXPECT_EQ(Result->errorEntryCount, 1u) << C.what;
    GLSLFreeCompiledPolyvexProgram(C.data, Result);
  }
}

TEST(GLSLCompileLogTest, TextHoldsErrorsThenWarningsThenTheSummary) {
  const LogCase Cases[] = {
      {"clean", 0, 0, true, ""},
      {"two warnings", 0, 2, true, "2 compilation warnings.\n\n"},
      {"one error", 1, 0, false, "1 compilation errors. No code generated.\n\n"},
      {"both", 2, 1, false,
       "1 compilation warnings.\n\n2 compilation errors. No code generated.\n\n"},
      {"over a hundred errors", 103, 0, false,
       "103 compilation errors (only first 100 errors reported). No code generated.\n\n"},
  };
  for (const LogCase &C : Cases) {
    GLSLInfoLog Log;
    InfoLogInit(&Log);
    // Warnings first in storage order: the text still leads with errors.
    for (unsigned I = 0; I < C.Warnings; ++I)
      InfoLogAddWarning(&Log, "w%u\n", I);
    for (unsigned I = 0; I < C.Errors; ++I)
      InfoLogAddError(&Log, "e%u\n", I);
    GLSLCompiledProgram *Result =
        static_cast<GLSLCompiledProgram *>(calloc(1, sizeof(GLSLCompiledProgram)));
    BuildCompileLogText(&Log, C.Success, Result);
    ASSERT_NE(Result->infoLog, nullptr) << C.Name;
    std::string Expected = expectedText(C);
    EXPECT_EQ(std::string(Result->infoLog), Expected) << C.Name;
    EXPECT_EQ(Result->infoLogLength, Expected.size() + 1) << C.Name;
    InfoLogFree(&Log);
    GLSLFreeCompiledPolyvexProgram(nullptr, Result);
  }
}

TEST(GLSLCompileLogTest, DiagnosticEntriesFollowTheEstimateAndStopAtAHundred) {
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  InfoLogAddWarning(&Log, "first\n");
  InfoLogAddError(&Log, "second\n");
  auto *Result = static_cast<GLSLCompiledProgram *>(calloc(1, sizeof(GLSLCompiledProgram)));
  AddPerformanceEstimate(&Log, Result);
  AppendDiagnosticEntries(&Log, Result);
  ASSERT_EQ(Result->diagnosticCount, 3u);
  EXPECT_STREQ(Result->diagnostics[0].text, "Estimated Instruction Cycle Count (lower is better): "
                                            "average case: 0.0f, worst case: 0.0f");
  EXPECT_EQ(Result->diagnostics[0].kind, uint32_t(GLSL_DIAGNOSTIC_PERFORMANCE));
  EXPECT_STREQ(Result->diagnostics[1].text, "WARNING: first\n");
  EXPECT_EQ(Result->diagnostics[1].kind, uint32_t(GLSL_DIAGNOSTIC_WARNING));
  EXPECT_EQ(Result->diagnostics[2].kind, uint32_t(GLSL_DIAGNOSTIC_ERROR));
  EXPECT_EQ(Result->errorEntryCount, 1u);
  EXPECT_EQ(Result->warningEntryCount, 1u);

  // 150 more messages, the later ones in the overflow array: the entries
  // stop at 100, and with no entry left the estimate becomes a warning.
  for (unsigned I = 0; I < 150; ++I)
    InfoLogAddWarning(&Log, "w%u\n", I);
  Result->diagnosticCount = 100;
  AddPerformanceEstimate(&Log, Result);
  EXPECT_EQ(Result->diagnosticCount, 100u);
  const InfoLogMessage &Last = Log.overflow[Log.stored - 1 - kInfoLogInlineMessages];
  EXPECT_NE(std::string(Last.text.text).find("Failed to log performance estimate"),
            std::string::npos)
      << Last.text.text;
  Result->diagnosticCount = 3;
  GLSLFreeCompiledPolyvexProgram(nullptr, Result);
  InfoLogFree(&Log);

  InfoLogInit(&Log);
  for (unsigned I = 0; I < 150; ++I)
    InfoLogAddWarning(&Log, "w%u\n", I);
  Result = static_cast<GLSLCompiledProgram *>(calloc(1, sizeof(GLSLCompiledProgram)));
  AppendDiagnosticEntries(&Log, Result);
  EXPECT_EQ(Result->diagnosticCount, 100u);
  EXPECT_EQ(Result->warningEntryCount, 100u);
  EXPECT_STREQ(Result->diagnostics[99].text, "WARNING: w99\n");
  GLSLFreeCompiledPolyvexProgram(nullptr, Result);
  InfoLogFree(&Log);
}

// Releasing: the borrowed references go, the owned parts are freed once
// (a double free or a leak fails under ASan), and twice is harmless.
TEST(GLSLProgramReleaseTest, BorrowedReferencesAreClearedAndOwnedPartsFreed) {
  static PolyvexInst Instructions[1];
  static GLSLRange Ranges[1];
  static uint32_t Bits[1];
  static GLSLSamplerSlot Slots[1];
  static uint8_t Shadow[1];
  auto *Program = static_cast<GLSLPolyvexProgram *>(calloc(1, sizeof(GLSLPolyvexProgram)));
  Program->instructions = Instructions;
  Program->constantRanges[3] = {1, 0, Ranges};
  Program->constantRanges[4] = {0, 0, Ranges}; // empty: left as it is
  Program->bufferWords[2] = 42;
  for (GLSLRangeList &List : Program->resourceLists)
    List = {2, 0, Ranges};
  Program->registerBits = Bits;
  Program->pairs = Ranges;
  Program->samplerSlots = Slots;
  Program->samplerShadow = Shadow;
  ReleasePolyvexProgram(nullptr, Program, false);
  EXPECT_EQ(Program->instructions, nullptr);
  EXPECT_EQ(Program->constantRanges[3].ranges, nullptr);
  EXPECT_EQ(Program->constantRanges[3].count, 1u);
  EXPECT_EQ(Program->constantRanges[4].ranges, Ranges);
  EXPECT_EQ(Program->bufferWords[2], 0u);
  for (unsigned I = 0; I < GLSL_RESOURCE_LIST_COUNT; ++I) {
    EXPECT_EQ(Program->resourceLists[I].ranges, nullptr) << I;
    EXPECT_EQ(Program->resourceLists[I].count, I >= 3 ? 0u : 2u) << I;
  }
  EXPECT_EQ(Program->registerBits, nullptr);
  EXPECT_EQ(Program->pairs, nullptr);
  EXPECT_EQ(Program->samplerSlots, nullptr);
  EXPECT_EQ(Program->samplerShadow, nullptr);

  auto *Result = static_cast<GLSLCompiledProgram *>(calloc(1, sizeof(GLSLCompiledProgram)));
  Result->polyvexProgram = Program;
  Result->interfaceTable = static_cast<GLSLInterfaceTable *>(calloc(1, sizeof(GLSLInterfaceTable)));
  Result->stateText = strdup("text");
  Result->outputSlots = static_cast<GLSLOutputSlot *>(calloc(2, sizeof(GLSLOutputSlot)));
  Result->outputSlotCount = 2;
  Result->intermediate = static_cast<GLSLIntermediate *>(calloc(1, sizeof(GLSLIntermediate)));
  Result->infoLog = strdup("log");
  Result->diagnostics[0].text = strdup("entry");
  Result->diagnosticCount = 1;
  ReleaseCompiledProgramContents(nullptr, Result);
  EXPECT_EQ(Result->polyvexProgram, nullptr);
  EXPECT_EQ(Result->interfaceTable, nullptr);
  EXPECT_EQ(Result->stateText, nullptr);
  EXPECT_EQ(Result->outputSlots, nullptr);
  EXPECT_EQ(Result->outputSlotCount, 0u);
  EXPECT_EQ(Result->intermediate, nullptr);
  EXPECT_STREQ(Result->infoLog, "log") << "the log stays";
  ReleaseCompiledProgramContents(nullptr, Result);
  GLSLFreeCompiledPolyvexProgram(nullptr, Result);
  GLSLFreeCompiledPolyvexProgram(nullptr, nullptr);
  GLSLDisplayMetrics(nullptr, nullptr);
}

} // namespace
