// The geometry and tessellation stage operations that are not about
// per-vertex storage: emission built-ins, the layer clamp, the output patch
// size and the flags a tessellation control shader gives the pipeline.
#include "GLSLRoadFixture.h"

#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "target/Pipeline/Pipelines.h"

#include <regex>
#include <string>

using namespace llvm;

namespace pxc {
namespace {

// Stage numbers that compile() copies into the request's shaderKind. The one vertex shader in
// these tests is compiled with a bare 0.
constexpr uint32_t GeometryShader = 3;
constexpr uint32_t TessControlShader = 4;
constexpr uint32_t TessEvaluationShader = 5;

// Tests that expect an error-free compile go through translated(). The two that need the whole
// outcome, for the stream emission and the forbidden accesses, call compile() themselves.
class GeometryStage : public GLSLRoadFixture {
protected:
  // The module after translation; the compile must succeed and verify.
  // Flags receives the pipeline flags the translation set.
  std::string translated(const std::string &Source, uint32_t Stage, uint32_t *Flags = nullptr) {
    // The lambda is compile()'s Adjust argument, which runs at each observe point before the
    // module is verified and printed. It only reads the flags. If the compile stops before the
    // translation point, *Flags keeps the caller's value, so callers start it at 0.
    RoadOutcome Out =
        compile(Source, Stage, false, [&](GLSLObservePoint P, Module &, ShaderModuleFlags &F) {
          // Without the test of the point, the flags seen at the last point reached would
          // overwrite those of the translation.
          if (Flags && P == GLSLObservePoint::AfterTranslation)
            *Flags = F.pipelineFlags;
        });
    // These are EXPECT checks because gtest's fatal ASSERT macros need a function returning void.
    // After a failure the caller still gets whatever text there is.
    EXPECT_EQ(Out.Errors, 0u) << Out.Log;
    EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
    // Covers each point the compile reached, so a module broken by a later pipeline fails here
    // too, although only the translated text is returned.
    EXPECT_TRUE(Out.BrokenAt.empty());
    // For a point never reached, operator[] yields an empty string, so the callers' pattern checks
    // fail instead of crashing.
    return Out.Text[GLSLObservePoint::AfterTranslation];
  }

  // The base SetUp clears Data before it initialises the compiler, so the driver word has to be
  // written after that call. The tessellation control sources below declare the same count,
  // vertices = 3.
  void SetUp() override {
    GLSLRoadFixture::SetUp();
    Data.driverWords[GLSL_DRIVER_OUTPUT_PATCH_SIZE] = 3;
  }
};

// Searches anywhere in the text with the default ECMAScript grammar: [^]* runs across line ends,
// while [^\n]* stays on one line. Back-references such as \1 require the same value name again,
// which ties one instruction's result to its use in another.
bool emittedTextHas(const std::string &Text, const std::string &Pattern) {
  return std::regex_search(Text, std::regex(Pattern));
}

// The shader sets gl_Layer once but emits twice, so the second emission shows whether the clamp
// belongs to the emission or to the assignment.
TEST_F(GeometryStage, EveryEmittedVertexGetsTheClampedLayer) {
  std::string Text = translated("#version 430\n"
                                "layout(points) in;\n"
                                "layout(points, max_vertices = 2) out;\n"
                                "uniform int layer;\n"
                                "void main() {\n"
                                "  gl_Layer = layer; gl_Position = vec4(1.0); EmitVertex();\n"
                                "  gl_Position = vec4(2.0); EmitVertex(); EndPrimitive();\n"
                                "}\n",
                                GeometryShader);
  // Twice: max(layer, 0), then min with the threshold, stored into the
  // hardware's layer just before the emission.
  const std::string Clamp = "icmp sgt i32 (%[0-9]+), 0\n"
                            "  (%[0-9]+) = select i1 %[0-9]+, i32 \\1, i32 0\n"
                            "  %[0-9]+ = icmp slt i32 \\2, (%[0-9]+)\n"
                            "  (%[0-9]+) = select i1 %[0-9]+, i32 \\2, i32 \\3\n"
                            "  store i32 \\4, i32 addrspace\\(13\\)\\* @_I9v[0-9a-f]+, align 4\n"
                            "  call void @\"VEM::EmitVertex\"\\(\\)";
  // The groups follow one value through the clamp: \1 is the layer read, \2 the result of the
  // lower bound, \3 the threshold and \4 what is stored. A layer of -2 gives 0 at \2, and a layer
  // of 9 with a threshold of 7 gives 7 at \4.
  std::regex Pattern(Clamp);
  // The iterator counts matches that don't overlap, one for each EmitVertex(). A count of 1 would
  // mean that one vertex is emitted without the clamp and the store.
  EXPECT_EQ(std::distance(std::sregex_iterator(Text.begin(), Text.end(), Pattern),
                          std::sregex_iterator()),
            2)
      << Text;
  // The return follows directly, so ending the primitive brings no layer store of its own.
  EXPECT_TRUE(emittedTextHas(Text, "call void @\"VEM::EndPrimitive\"\\(\\)\n  ret void")) << Text;
}

// The writer reads the stream as the first operand, so it precedes the
// written viewport index; EndStreamPrimitive keeps its stream.
TEST_F(GeometryStage, StreamVertexPassesTheStreamThenTheViewportIndex) {
  // Calls compile() directly because the last check looks at Ok, the result of the whole compile
  // and not just of the translation.
  RoadOutcome Out = compile("#version 430\n"
                            "layout(points) in;\n"
                            "layout(points, max_vertices = 1) out;\n"
                            "uniform int vp;\n"
                            "void main() { gl_ViewportIndex = vp; EmitStreamVertex(1);\n"
                            "  EndStreamPrimitive(1); }\n",
                            GeometryShader);
  const std::string &Text = Out.Text[GLSLObservePoint::AfterTranslation];
  // Other instructions may stand between the viewport store and the emission, but the two stream
  // calls must be on adjacent lines. Both carry the constant 1 given in the source.
  EXPECT_TRUE(emittedTextHas(
      Text, "store i32 %[0-9]+, i32 addrspace\\(13\\)\\* @_I9(v[0-9a-f]+)[^]*"
            "call void @\"VEM::EmitStreamVertexi\"\\(i32 1, i32 addrspace\\(13\\)\\* "
            "@_I9v[0-9a-f]+\\)\n"
            "  call void @\"VEM::EndStreamPrimitive\"\\(i32 1\\)"))
      << Text;
  EXPECT_TRUE(Out.Ok) << Out.Log;
}

// Each row compiles one main body. The patch size and the fixed flag bits must come out the same
// for both, and only the cleanup flag may differ.
TEST_F(GeometryStage, TessControlPatchSizeAndFlags) {
  struct Row {
    const char *body;
    bool cleanup; // two or more returns in main
  };
  // The first body has just the return at the end of main. The second adds an early return inside
  // the if, which makes two and so asks for the cleanup. The condition reads a uniform, so it
  // isn't known at compile time.
  const Row Rows[] = {
      {"gl_TessLevelInner[0] = lv;", false},
      {"if (lv > 1.0) { gl_TessLevelOuter[0] = lv; return; } gl_TessLevelInner[1] = lv;", true}};
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.body);
    uint32_t Flags = 0;
    std::string Text = translated(std::string("#version 430\nlayout(vertices = 3) out;\n"
                                              "uniform float lv;\nvoid main() { ") +
                                      R.body + " }\n",
                                  TessControlShader, &Flags);
    // The named metadata points at a numbered node. The pattern captures that number and then
    // looks for the node's definition, whose operand is the string "3" and not an integer
    // constant.
    EXPECT_TRUE(emittedTextHas(
        Text, "!SPV.API.output_patch_size = !\\{!([0-9]+)\\}[^]*!\\1 = !\\{!\"3\"\\}"))
        << Text;
    // Masking and comparing with the same value requires bits 4, 11 and 14 together; a plain
    // non-zero test would pass with just one of them.
    EXPECT_EQ(Flags & 0x4810u, 0x4810u);
    EXPECT_EQ((Flags & PipelineFeature::TessControlCleanup) != 0, R.cleanup);
  }
  // The driver's patch size of 3 is still set for this compile, so it is the stage that keeps the
  // metadata out of a vertex module.
  std::string Vertex = translated("#version 430\nvoid main() { gl_Position = vec4(0.0); }\n", 0);
  EXPECT_FALSE(emittedTextHas(Vertex, "output_patch_size"));
}

// The shader writes only tc. The module must still hold an anchor call on a pointer to a
// four-float vector in address space 13, the space the layer and viewport outputs use above.
TEST_F(GeometryStage, TessEvaluationAnchorsAnUnwrittenPosition) {
  std::string Text = translated("#version 430\nlayout(triangles) in;\nout vec3 tc;\n"
                                "void main() { tc = gl_TessCoord; }\n",
                                TessEvaluationShader);
  EXPECT_TRUE(emittedTextHas(Text, "call fast <3 x float> @\"VEM::GetTessEvalTessCoord\"\\(\\)"))
      << Text;
  EXPECT_TRUE(emittedTextHas(
      Text, "call void @\"VEM::AnchorPtr[.0-9]*\"\\(<4 x float> addrspace\\(13\\)\\*"))
      << Text;
}

// main's text between its definition and its end.
std::string mainText(const std::string &Text) {
  // Keeps matches in other functions or in the globals from satisfying a check meant for main. The
  // closing brace is found by its place at the start of a line, as instructions are indented. If
  // main isn't there the result is empty, and every pattern then fails.
  size_t Begin = Text.find("define void @glsl_main()");
  size_t End = Begin == std::string::npos ? Begin : Text.find("\n}\n", Begin);
  return Begin == std::string::npos ? std::string() : Text.substr(Begin, End - Begin);
}

// One vector and one scalar output are enough to show the layout: the vector takes words 0 to 3,
// the float word 4, and the control point is 5 words long.
TEST_F(GeometryStage, TessControlOutputsShareOneControlPoint) {
  std::string Text = translated("#version 430\nlayout(vertices = 3) out;\nin vec4 p[];\n"
                                "out vec4 o[];\nout float f[];\n"
                                "void main() {\n"
                                "  o[gl_InvocationID] = p[gl_InvocationID];\n"
                                "  f[gl_InvocationID] = o[gl_InvocationID].y;\n"
                                "}\n",
                                TessControlShader);
  // The declared type keeps a separate array for each output, three elements long and in source
  // order, unlike the interleaved [5 x i32] control point that main addresses.
  EXPECT_TRUE(emittedTextHas(Text,
                             "@_I9xTessBase = external addrspace\\(18\\) constant "
                             "<\\{ \\[3 x \\{ <4 x float> \\}\\], \\[3 x \\{ float \\}\\] \\}>"))
      << Text;
  std::string Main = mainText(Text);
  // The vector goes to word 0 of the writing invocation's control point
  // (5 words: 4 and 1), read back from there, and the float to word 4.
  EXPECT_TRUE(emittedTextHas(
      Main,
      "(%[0-9]+) = call \\[5 x i32\\] addrspace\\(5\\)\\* @\"VEM::GETOCPBASE\"\\(i32 %[0-9]+\\)\n"
      "  (%[0-9]+) = getelementptr inbounds \\[5 x i32\\], \\[5 x i32\\] addrspace\\(5\\)\\* "
      "\\1, i32 0, i32 0\n"
      "  %[0-9]+ = bitcast i32 addrspace\\(5\\)\\* \\2 to \\[4 x i32\\] addrspace\\(5\\)\\*\n"
      "[^]*store <4 x float> %[0-9]+, <4 x float> addrspace\\(5\\)\\*"))
      << Main;
  // The order matters here: the vector is loaded from output memory before the float is stored at
  // word 4, so f takes its value from o as written and not from the input p.
  EXPECT_TRUE(emittedTextHas(Main, "load <4 x float>, <4 x float> addrspace\\(5\\)\\*[^]*"
                                   "getelementptr inbounds \\[5 x i32\\], \\[5 x i32\\] "
                                   "addrspace\\(5\\)\\* %[0-9]+, i32 0, i32 4\n[^]*store float"))
      << Main;
  // The input side has a base call of its own, and its control point is 68 words long against the
  // 5 of the output.
  EXPECT_TRUE(emittedTextHas(Main, "call \\[68 x i32\\] addrspace\\(5\\)\\* @\"VEM::GETICPBASE\""))
      << Main;

  // The outputs' records: register type 23 at their word offsets.
  ASSERT_NE(Result, nullptr);
  // Result belongs to the latest compile and is freed by the next one, so the records must be read
  // before compiling again.
  unsigned Outputs = 0;
  for (const auto &[Key, Record] : Result->translation->symbolInfo->variableRecords)
    if (Record->registerType == 23) {
      EXPECT_TRUE(Record->registerOffset == 0 || Record->registerOffset == 4) << Key;
      EXPECT_EQ(Record->memberOrdinal, Record->registerOffset) << Key;
      // Both bits of 0x41, bit 0 and bit 6, have to be set.
      EXPECT_EQ(Record->flags & 0x41u, 0x41u) << Key;
      ++Outputs;
    }
  // Without the count, the loop would pass even if no record had register type 23.
  EXPECT_EQ(Outputs, 2u);
}

TEST_F(GeometryStage, PerVertexInputsByStage) {
  // SetUp clears the driver words for every test, so the limit is set here. With 3, the first
  // row's constant index 1 is in range.
  Data.driverWords[GLSL_DRIVER_GEOMETRY_INPUT_INDEX_LIMIT] = 3;
  struct Row {
    uint32_t stage;
    const char *source;
    const char *expected; // in main
  };
  // For the evaluation input the captures chain the arithmetic. With a control-point size of 8
  // words and an input offset of 4, p[2] starts at word 8 * 2 + 4 = 20. The geometry row instead
  // passes the vertex, 1, as the first operand and the attribute's slot as the second.
  const Row Rows[] = {
      // gl_in[1].gl_Position: a vector of four floats from vertex 1.
      {GeometryShader,
       "#version 430\nlayout(triangles) in;\nlayout(points, max_vertices = 1) out;\n"
       "void main() { gl_Position = gl_in[1].gl_Position; EmitVertex(); }\n",
       "(%[0-9]+) = add i32 %[0-9]+, 0\n  %[0-9]+ = call [^\n]*<4 x float> "
       "@\"VEM::MOVVI[.0-9]*\"\\(i32 1, i32 \\1\\)"},
      // Vertex i of an evaluation input: the control-point size times i
      // plus the input's offset, from TessInBse.
      {TessEvaluationShader,
       "#version 430\nlayout(triangles) in;\nin vec4 p[];\n"
       "void main() { gl_Position = p[2]; }\n",
       "(%[0-9]+) = load i32, i32 addrspace\\(10\\)\\* @_I9v[0-9a-f]+[^\n]*\n"
       "  (%[0-9]+) = mul i32 \\1, 2\n  (%[0-9]+) = add i32 \\2, %[0-9]+\n"
       "  (%[0-9]+) = getelementptr i32, i32 addrspace\\(19\\)\\* @_I9TessInBse, i32 \\3\n"
       "  %[0-9]+ = bitcast i32 addrspace\\(19\\)\\* \\4 to <4 x float> addrspace\\(19\\)\\*"},
      // A patch input from CnstInBse.
      {TessEvaluationShader,
       "#version 430\nlayout(triangles) in;\npatch in vec4 q;\n"
       "void main() { gl_Position = q; }\n",
       "getelementptr i32, i32 addrspace\\(21\\)\\* @_I9CnstInBse, i32 %[0-9]+\n[^\n]*\n"
       "  %[0-9]+ = load <4 x float>, <4 x float> addrspace\\(21\\)\\*"},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.source);
    std::string Main = mainText(translated(R.source, R.stage));
    EXPECT_TRUE(emittedTextHas(Main, R.expected)) << Main;
    // Inputs: used, their input-map slot as member ordinal, register 7.
    ASSERT_NE(Result, nullptr);
    // Shows that at least one input record was seen; otherwise the flag check in the loop could
    // pass by never running.
    bool Found = false;
    for (const auto &[Key, Record] : Result->translation->symbolInfo->variableRecords)
      if (Record->registerType == 7) {
        EXPECT_EQ(Record->flags & 0x41u, 0x41u) << Key;
        Found = true;
      }
    EXPECT_TRUE(Found);
  }
}

TEST_F(GeometryStage, ForbiddenPerVertexAccessesAreReported) {
  // The limit is the input primitive's vertex count; a driver that sets
  // none (0) asks for no check.
  struct Row {
    uint32_t limit;
    int index;
    bool fails;
  };
  // With a limit other than 0, the first index refused equals the limit: 2 passes under 3 and
  // fails under 2. The last row uses the same index 2 with no limit, and it passes.
  const Row Rows[] = {{3, 2, false}, {2, 2, true}, {1, 1, true}, {1, 0, false}, {0, 2, false}};
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.index);
    Data.driverWords[GLSL_DRIVER_GEOMETRY_INPUT_INDEX_LIMIT] = R.limit;
    RoadOutcome Out = compile("#version 430\nlayout(triangles) in;\n"
                              "layout(points, max_vertices = 1) out;\n"
                              "void main() { gl_Position = gl_in[" +
                                  std::to_string(R.index) + "].gl_Position; EmitVertex(); }\n",
                              GeometryShader);
    // Ok alone could be false for some other error, so the message is checked too, and it must be
    // absent from the log whenever the index is allowed.
    EXPECT_EQ(Out.Ok, !R.fails) << Out.Log;
    EXPECT_EQ(Out.Log.find("beyond the input primitive") != std::string::npos, R.fails) << Out.Log;
  }
}

TEST_F(GeometryStage, PrimitiveIdComesFromThePreviousStage) {
  Data.driverWords[GLSL_DRIVER_GEOMETRY_INPUT_INDEX_LIMIT] = 3;
  struct Row {
    uint32_t stage;
    const char *source;
    const char *read; // the value passed to the new function
  };
  // The source of the id differs by stage: a MOVVI call for vertex 0 in geometry, a load from
  // address space 5 in control and one from address space 21 in evaluation. In each row \1 ties
  // the value read to the argument of the GetPrimitiveID call.
  const Row Rows[] = {
      {GeometryShader,
       "#version 430\nlayout(triangles) in;\nlayout(points, max_vertices = 1) out;\n"
       "void main() { gl_Position = vec4(float(gl_PrimitiveIDIn)); EmitVertex(); }\n",
       "(%[0-9]+) = call i32 @\"VEM::MOVVI[.0-9]*\"\\(i32 0, i32 %[0-9]+\\)\n"
       "  %[0-9]+ = call i32 @\"VEM::GetPrimitiveID[.0-9]+\"\\(i32 \\1\\)"},
      {TessControlShader,
       "#version 430\nlayout(vertices = 3) out;\nout int pid[];\n"
       "void main() { pid[gl_InvocationID] = gl_PrimitiveID; }\n",
       "(%[0-9]+) = load i32, i32 addrspace\\(5\\)\\* %[0-9]+, align 4\n"
       "  %[0-9]+ = call i32 @\"VEM::GetPrimitiveID[.0-9]+\"\\(i32 \\1\\)"},
      {TessEvaluationShader,
       "#version 430\nlayout(triangles) in;\n"
       "void main() { gl_Position = vec4(float(gl_PrimitiveID)); }\n",
       "(%[0-9]+) = load i32, i32 addrspace\\(21\\)\\* %[0-9]+, align 4\n"
       "  %[0-9]+ = call i32 @\"VEM::GetPrimitiveID[.0-9]+\"\\(i32 \\1\\)"},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.source);
    uint32_t Flags = 0;
    std::string Text = translated(R.source, R.stage, &Flags);
    // The read is looked for in main alone, while the function's definition lies outside main and
    // needs the whole text.
    EXPECT_TRUE(emittedTextHas(mainText(Text), R.read)) << Text;
    // The body returns its argument unchanged, so the call hands on exactly the value that main
    // read.
    EXPECT_TRUE(emittedTextHas(Text, "define private i32 @\"VEM::GetPrimitiveID[.0-9]+\"\\(i32 "
                                     "%0\\) \\{\n  ret i32 %0\n\\}"))
        << Text;
    EXPECT_TRUE(Flags & PipelineFeature::LowerBuiltins);
  }
}

} // namespace
} // namespace pxc
