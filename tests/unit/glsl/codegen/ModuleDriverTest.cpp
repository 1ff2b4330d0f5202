//===- ModuleDriverTest.cpp - The GLSL module driver ----------------------===//
#include "GLSLRoadFixture.h"

#include "glsl/codegen/GLSLProgramInfo.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/CompileRequest.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "target/Pipeline/PipelineSetup.h"

#include <algorithm>
#include <cstring>

using namespace pxc;

namespace {

// An empty main of every stage, with the layout each stage requires.
struct StageShader {
  uint32_t Stage;
  const char *Name; // as "glsl.shader_type" names it
  const char *Source;
};
const StageShader StageShaders[] = {
    {0, "Vertex", "#version 430\nvoid main() {}\n"},
    {1, "Fragment", "#version 430\nvoid main() {}\n"},
    {2, "GLCompute",
     "#version 430\nlayout(local_size_x = 2, local_size_y = 3, local_size_z = 4) in;\n"
     "void main() {}\n"},
    {3, "Geometry",
     "#version 430\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
     "void main() {}\n"},
    {4, "TessellationControl", "#version 430\nlayout(vertices = 3) out;\nvoid main() {}\n"},
    {5, "TessellationEvaluation", "#version 430\nlayout(triangles) in;\nvoid main() {}\n"},
};

bool contains(const std::vector<std::string> &Names, const char *Name) {
  return std::find(Names.begin(), Names.end(), Name) != Names.end();
}

// The module passes from the context set-up on.
std::vector<std::string> secondPipeline(const RoadOutcome &Out) {
  auto Start =
      std::find(Out.ModulePasses.begin(), Out.ModulePasses.end(), "glslCompilerInitContextPass");
  return std::vector<std::string>(Start, Out.ModulePasses.end());
}

using GLSLModuleDriverTest = GLSLRoadFixture;

TEST_F(GLSLModuleDriverTest, EmptyMainOfEveryStageFillsTheResult) {
  Data.driverWords[GLSL_DRIVER_OUTPUT_PATCH_SIZE] = 3;
  for (const StageShader &S : StageShaders) {
    SCOPED_TRACE(S.Name);
    RoadOutcome Out = compile(S.Source, S.Stage);
    ASSERT_TRUE(Out.Ok) << Out.Log;
    EXPECT_TRUE(Out.BrokenAt.empty());
    ASSERT_NE(Result, nullptr);
    EXPECT_EQ(Result->shaderType, S.Stage);
    EXPECT_NE(Result->symbolTable, nullptr);
    EXPECT_EQ(Result->languageWord, Data.deprecationVersion);
    EXPECT_EQ(Result->barrierCount, 0u);
    EXPECT_EQ(std::memcmp(&Result->stageWords, &Data.layout, sizeof(Data.layout)), 0);
    ASSERT_NE(Result->translation, nullptr);
    const GLSLProgramInfo &Info = Result->translation->programInfo;
    EXPECT_EQ(Info.moduleResult, Result);
    EXPECT_EQ(Info.shaderType, S.Stage);
    EXPECT_NE(Result->translation->symbolInfo, nullptr);
    EXPECT_EQ(Info.componentMasks[GTS_Void], 0u);
    EXPECT_EQ(Info.componentMasks[GTS_Struct], 1u);
    uint32_t Bindings = uint32_t(Data.builtInLimits[GLSL_LIMIT_MAX_ATOMIC_COUNTER_BINDINGS]);
    ASSERT_EQ(Info.atomicCounterBindingCount, Bindings);
    for (uint32_t B = 0; B < Bindings; ++B)
      EXPECT_EQ(Info.atomicCounterBindings[B], ~0u);
    // The module after translation names the stage and has its main.
    const std::string &Text = Out.Text[GLSLObservePoint::AfterTranslation];
    EXPECT_NE(Text.find(std::string("!{!\"") + S.Name + "\"}"), std::string::npos) << Text;
    EXPECT_NE(Text.find("define void @glsl_main()"), std::string::npos) << Text;
  }
}

TEST_F(GLSLModuleDriverTest, ModuleIsGlslOnTheZyt64Machine) {
  RoadOutcome Out = compile(StageShaders[1].Source, 1);
  ASSERT_TRUE(Out.Ok) << Out.Log;
  const std::string &Text = Out.Text[GLSLObservePoint::AfterTranslation];
  EXPECT_NE(Text.find("; ModuleID = 'glsl'"), std::string::npos);
  EXPECT_NE(Text.find("target triple = \"zyt64\""), std::string::npos);
  EXPECT_NE(Text.find("target datalayout = "), std::string::npos);
}

TEST_F(GLSLModuleDriverTest, TwoCompilesGiveTheSameText) {
  for (const StageShader &S : StageShaders) {
    RoadOutcome First = compile(S.Source, S.Stage);
    RoadOutcome Second = compile(S.Source, S.Stage);
    EXPECT_EQ(First.Text, Second.Text) << S.Name;
  }
}

// The IR generation does not depend on the request's whole-program checks:
// without them the compile still walks the calls and orders the top level
// before the hand-off.
TEST_F(GLSLModuleDriverTest, SameModuleWithoutWholeProgramChecks) {
  const char *Source = "#version 430\nvoid unused() {}\nvoid main() { return; }\n";
  RoadOutcome Checked = compile(Source, 0);
  WholeProgramChecks = 0;
  RoadOutcome Unchecked = compile(Source, 0);
  ASSERT_TRUE(Checked.Ok) << Checked.Log;
  ASSERT_TRUE(Unchecked.Ok) << Unchecked.Log;
  EXPECT_EQ(Checked.Text, Unchecked.Text);
  EXPECT_EQ(Checked.Text[GLSLObservePoint::AfterTranslation].find("@unused"), std::string::npos);
}

// The machine's options from the compiler data's option word and the
// state's limit word.
TEST_F(GLSLModuleDriverTest, MachineSettingsFollowTheRequest) {
  struct Row {
    uint32_t Options;
    uint32_t Limit;
    bool NoNaNs;
    bool RelaxedOutput;
  } Rows[] = {
      {0, 50, false, false},
      {GLSL_OPTION_NO_NANS, 7, true, false},
      {GLSL_OPTION_RELAXED_OUTPUT, 0, false, true},
  };
  for (const Row &R : Rows) {
    Data.optionFlags = R.Options;
    Data.state->targetLimitWord = R.Limit;
    RoadOutcome Out = compile(StageShaders[1].Source, 1);
    ASSERT_TRUE(Out.Ok) << Out.Log;
    EXPECT_TRUE(Out.MachineOptions.UnsafeFPMath);
    EXPECT_TRUE(Out.MachineOptions.NoInfsFPMath);
    EXPECT_EQ(bool(Out.MachineOptions.NoNaNsFPMath), R.NoNaNs);
    EXPECT_EQ(Out.CompileOptions.unrollThreshold, 10 * R.Limit);
    EXPECT_EQ(Out.CompileOptions.forceFragmentMediumPrecision, R.RelaxedOutput);
  }
}

// The call budget is set only when the pipeline inlines.
TEST_F(GLSLModuleDriverTest, CallBudgetOnlyForInliningPipelines) {
  struct Row {
    uint32_t PipelineFlags;
    uint32_t CallMode;
    uint32_t InlineThreshold; // 45: untouched
  } Rows[] = {
      {0, 0, 45},
      {PipelineFeature::InlineCalls, 0, 12},
      {PipelineFeature::InterproceduralInline, 2, 0},
  };
  Data.driverWords[GLSL_DRIVER_CALL_COUNT] = 4;
  for (const Row &R : Rows) {
    Data.driverWords[GLSL_DRIVER_CALL_MODE] = R.CallMode;
    uint32_t SeenFlags = 0;
    RoadOutcome Out = compile(StageShaders[0].Source, 0, false,
                              [&](GLSLObservePoint Point, llvm::Module &, ShaderModuleFlags &F) {
                                if (Point == GLSLObservePoint::AfterTranslation)
                                  F.pipelineFlags = R.PipelineFlags;
                                if (Point == GLSLObservePoint::AfterFirstPipeline)
                                  SeenFlags = F.pipelineFlags;
                              });
    ASSERT_TRUE(Out.Ok) << Out.Log;
    EXPECT_EQ(Out.CompileOptions.inlineThreshold, R.InlineThreshold);
    if (R.PipelineFlags) {
      EXPECT_TRUE(SeenFlags & PipelineFeature::InterproceduralInline);
    }
  }
}

TEST_F(GLSLModuleDriverTest, StageFactsComeFromTheFactWord) {
  const uint32_t Bits[kStageFactCount] = {0x80, 0x2, 0x100, 0x4, 0x8, 0x10};
  for (unsigned I = 0; I < kStageFactCount; ++I) {
    RoadOutcome Out = compile(StageShaders[0].Source, 0, false,
                              [&](GLSLObservePoint Point, llvm::Module &, ShaderModuleFlags &F) {
                                if (Point == GLSLObservePoint::AfterTranslation)
                                  F.factFlags |= Bits[I];
                              });
    ASSERT_TRUE(Out.Ok) << Out.Log;
    for (unsigned J = 0; J < kStageFactCount; ++J)
      EXPECT_EQ(Data.state->stageFacts[J], I == J) << "bit " << Bits[I] << " byte " << J;
  }
  // A compile without facts clears the bytes of the one before.
  RoadOutcome Out = compile(StageShaders[0].Source, 0);
  ASSERT_TRUE(Out.Ok) << Out.Log;
  for (unsigned J = 0; J < kStageFactCount; ++J)
    EXPECT_EQ(Data.state->stageFacts[J], 0);
}

TEST_F(GLSLModuleDriverTest, PrivateVariablesMarkerFollowsTheOption) {
  for (uint32_t Options : {0u, GLSL_OPTION_PRIVATE_ALLOCAS}) {
    Data.optionFlags = Options;
    RoadOutcome Out = compile(StageShaders[0].Source, 0);
    ASSERT_TRUE(Out.Ok) << Out.Log;
    bool Marked = Out.Text[GLSLObservePoint::AfterFirstPipeline].find(
                      "!__vem.init_private_vars = !{}") != std::string::npos;
    EXPECT_EQ(Marked, Options != 0);
  }
}

// Pass order: the first pipeline carries the pre-serialisation update and
// no writer; the context set-up runs alone; with no pass requests the last
// pipeline is an empty adaptor, the offsets, the writer and the global
// information, with sampler-index propagation only for a fragment shader
// that asks for it.
TEST_F(GLSLModuleDriverTest, PassOrderByCondition) {
  struct Row {
    uint32_t Stage;
    bool Propagation;
    uint32_t Facts;
    bool WantsPropagationPass;
  } Rows[] = {
      {1, true, 0x400, true},  {1, true, 0, false},     {1, false, 0x400, false},
      {0, true, 0x400, false}, {2, true, 0x400, false},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(testing::Message() << "stage " << R.Stage << " propagation " << R.Propagation
                                    << " facts " << R.Facts);
    Data.state->samplerIndexPropagation = R.Propagation;
    RoadOutcome Out = compile(StageShaders[R.Stage].Source, R.Stage, false,
                              [&](GLSLObservePoint Point, llvm::Module &, ShaderModuleFlags &F) {
                                if (Point == GLSLObservePoint::AfterTranslation)
                                  F.factFlags |= R.Facts;
                              });
    ASSERT_TRUE(Out.Ok) << Out.Log;
    std::vector<std::string> Last = secondPipeline(Out);
    std::vector<std::string> First(Out.ModulePasses.begin(),
                                   Out.ModulePasses.end() - long(Last.size()));
    EXPECT_TRUE(contains(First, "PreSerializationModuleUpdatePass"));
    EXPECT_FALSE(contains(First, "PXWriterPass"));
    std::vector<std::string> Expected = {"glslCompilerInitContextPass",
                                         "ModuleToFunctionPassAdaptor"};
    if (R.WantsPropagationPass)
      Expected.push_back("SamplerIndexPropagationPass");
    // The writer's preparation runs as a function pass just before it.
    for (const char *Name : {"FoldStaticOffsetsPass", "ModuleToFunctionPassAdaptor", "PXWriterPass",
                             "GlobalInfoUpdatePass"})
      Expected.push_back(Name);
    EXPECT_EQ(Last, Expected);
  }
}

// Failures: no result, an internal error counted by the driver and one by
// the compile's hand-off, and nothing more runs.
TEST_F(GLSLModuleDriverTest, MachineFactoryFailure) {
  FailMachineFactory = true;
  RoadOutcome Out = compile(StageShaders[0].Source, 0);
  EXPECT_FALSE(Out.Ok);
  EXPECT_EQ(Result, nullptr);
  EXPECT_EQ(Out.InternalErrors, 2u);
  EXPECT_TRUE(Out.Text.empty());
}

// A code generator that fails (here on a geometry input read beyond the
// input primitive's vertices) leaves no module to run the pipelines on.
TEST_F(GLSLModuleDriverTest, CodeGeneratorFailure) {
  Data.driverWords[GLSL_DRIVER_GEOMETRY_INPUT_INDEX_LIMIT] = 1;
  RoadOutcome Out = compile("#version 430\nlayout(lines) in;\n"
                            "layout(points, max_vertices = 1) out;\n"
                            "void main() { gl_Position = gl_in[1].gl_Position; EmitVertex(); }\n",
                            3);
  EXPECT_FALSE(Out.Ok);
  EXPECT_EQ(Result, nullptr);
  // The failing operation's, the driver's and the hand-off's.
  EXPECT_EQ(Out.InternalErrors, 3u);
  EXPECT_TRUE(Out.Text.empty());
  EXPECT_TRUE(Out.ModulePasses.empty());
}

TEST_F(GLSLModuleDriverTest, CompilerErrorMarkStopsBeforeTheLastPipeline) {
  RoadOutcome Out = compile(StageShaders[1].Source, 1, false,
                            [](GLSLObservePoint Point, llvm::Module &M, ShaderModuleFlags &) {
                              // What a context set-up that failed leaves.
                              if (Point == GLSLObservePoint::AfterFirstPipeline)
                                M.getOrInsertNamedMetadata("GLSL.HasCompilerError");
                            });
  EXPECT_FALSE(Out.Ok);
  EXPECT_EQ(Result, nullptr);
  EXPECT_EQ(Out.InternalErrors, 2u);
  EXPECT_EQ(secondPipeline(Out), std::vector<std::string>{"glslCompilerInitContextPass"});
  EXPECT_EQ(Out.Text.count(GLSLObservePoint::BeforeWriter), 0u);
}

// The pre-scan: always for vertex and tessellation-evaluation shaders;
// for the others only when "invariant" or "precise" comes before the last
// three tokens.
TEST(GLSLSymbolPrescan, ByStageAndTokens) {
  struct Row {
    uint32_t Stage;
    std::vector<uint32_t> Codes;
    bool Wanted;
  } Rows[] = {
      {0, {}, true},
      {5, {}, true},
      {1, {}, false},
      {1, {TK_KW_Invariant, TK_Semicolon, TK_Semicolon, TK_Semicolon}, true},
      {2, {TK_Semicolon, TK_KW_Precise, TK_Semicolon, TK_Semicolon, TK_Semicolon}, true},
      // Among the last three only.
      {1, {TK_Semicolon, TK_KW_Invariant, TK_KW_Precise, TK_Semicolon}, false},
      {3, {TK_KW_Precise, TK_Semicolon, TK_Semicolon}, false},
  };
  for (const Row &R : Rows) {
    std::vector<ScannerToken> Tokens(R.Codes.size());
    for (size_t I = 0; I < R.Codes.size(); ++I)
      Tokens[I].code = R.Codes[I];
    TokenStream Stream = {};
    Stream.tokens = Tokens.data();
    Stream.tokenCount = uint32_t(Tokens.size());
    ParseContext Context = {};
    Context.stage = R.Stage;
    Context.tokenStream = &Stream;
    EXPECT_EQ(wantsSymbolPrescan(&Context), R.Wanted)
        << "stage " << R.Stage << ", " << R.Codes.size() << " tokens";
  }
}

// A program without a root (the front end never sends one): main gets its
// return, and both pipelines run on a module that verifies.
TEST_F(GLSLModuleDriverTest, ProgramWithoutRootStillReturns) {
  GLSLCompilerState *State = Data.state;
  SymbolTable *Table = SymTabCreate(State->tables, "Program", 250, nullptr);
  ASSERT_NE(Table, nullptr);
  ParseContext Context = {};
  Context.stage = 0;
  Context.compilerData = &Data;
  Context.programTable = Table;
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  State->infoLog = &Log;
  std::map<GLSLObservePoint, bool> Verified;
  std::vector<std::string> Passes;
  llvm::PassInstrumentationCallbacks Callbacks;
  Callbacks.registerBeforeNonSkippedPassCallback([&](llvm::StringRef Name, llvm::Any IR) {
    if (llvm::any_isa<const llvm::Module *>(IR))
      Passes.push_back(Name.str());
  });
  GLSLDriverHooks Hooks;
  Hooks.instrumentation = &Callbacks;
  Hooks.observe = [&](GLSLObservePoint Point, llvm::Module &M, ShaderModuleFlags &,
                      ZYTTargetMachine &) {
    Verified[Point] = !llvm::verifyModule(M, &llvm::errs());
  };
  GLSLDriverHooks *Previous = setGLSLDriverHooks(&Hooks);
  GLSLModuleResult *Made = compileGLSLProgramToModule(State, &Context, Table);
  setGLSLDriverHooks(Previous);
  EXPECT_NE(Made, nullptr);
  EXPECT_EQ(Log.internalErrors, 0u);
  EXPECT_EQ(Verified.size(), 4u);
  for (const auto &[Point, Ok] : Verified)
    EXPECT_TRUE(Ok) << int(Point);
  EXPECT_TRUE(contains(Passes, "PreSerializationModuleUpdatePass"));
  EXPECT_TRUE(contains(Passes, "PXWriterPass"));
  SymTabListRemove(State->tables, Table);
  if (Made)
    releaseGLSLModuleResult(Made);
  else
    SymTabDestroy(Table);
  InfoLogFree(&Log);
  State->infoLog = nullptr;
}

} // namespace

namespace {

// The module update of the first pipeline writes the compile's flag word:
// the position's w is 1.0 unless the shader writes another w.
TEST_F(GLSLModuleDriverTest, ModuleUpdateWritesTheFlagWord) {
  const struct {
    const char *source;
    bool wIsOne;
  } Cases[] = {
      {"#version 430\nin vec3 p;\nvoid main() { gl_Position = vec4(p, 1.0); }\n", true},
      {"#version 430\nin vec3 p;\n"
       "void main() { gl_Position = vec4(p, 1.0); gl_Position.w = 0.5; }\n",
       false},
      {"#version 430\nin vec4 p;\nvoid main() { gl_Position = p; }\n", false},
  };
  for (const auto &C : Cases) {
    uint32_t Before = 0, After = 0;
    RoadOutcome Out = compile(C.source, 0, false,
                              [&](GLSLObservePoint Point, llvm::Module &, ShaderModuleFlags &F) {
                                if (Point == GLSLObservePoint::AfterTranslation)
                                  Before = F.factFlags;
                                if (Point == GLSLObservePoint::AfterFirstPipeline)
                                  After = F.factFlags;
                              });
    ASSERT_TRUE(Out.Ok) << Out.Log;
    EXPECT_EQ(Before & 0x200, 0u) << C.source;
    EXPECT_EQ((After & 0x200) != 0, C.wIsOne) << C.source;
  }
}

} // namespace

namespace {

// The intermediate holds the module as the module update left it: a
// compile read from it, which runs no first pipeline, starts from the
// rewritten sampling call and ends with the same module.
TEST_F(GLSLModuleDriverTest, IntermediateKeepsTheModuleUpdate) {
  const char *Source = "#version 300 es\nprecision mediump float;\nprecision mediump sampler2D;\n"
                       "uniform sampler2D tex;\n"
                       "out vec4 colour;\n"
                       "void main() { colour = texelFetch(tex, ivec2(gl_FragCoord.xy), 0); }\n";
  RoadOutcome Written = compile(Source, 1, true);
  ASSERT_TRUE(Written.Ok) << Written.Log;
  const std::string &Updated = Written.Text[GLSLObservePoint::AfterFirstPipeline];
  EXPECT_NE(Updated.find(".NN.LOD.\"(%samplerImagePairLocal_s2d"), std::string::npos) << Updated;

  IntermediateSupplied = 1;
  DebugInformation = 1;
  RoadOutcome Read = compile(Source, 1, true);
  ASSERT_TRUE(Read.Ok) << Read.Log;
  EXPECT_EQ(Read.Text.count(GLSLObservePoint::AfterTranslation), 0u);
  // The same module as written, but for the numbers of metadata nodes.
  const std::string &ReadBack = Read.Text[GLSLObservePoint::AfterFirstPipeline];
  EXPECT_NE(ReadBack.find(".NN.LOD.\"(%samplerImagePairLocal_s2d"), std::string::npos) << ReadBack;
  EXPECT_EQ(Read.Text[GLSLObservePoint::BeforeWriter],
            Written.Text[GLSLObservePoint::BeforeWriter]);
  EXPECT_TRUE(Read.BrokenAt.empty());
}

} // namespace
