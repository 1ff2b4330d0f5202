// Whole graphics pipelines through the Vulkan road: stages written in GLSL,
// made into modules by glslangValidator and compiled last stage first with
// one request, as a driver compiles them. Each earlier stage reads the
// component tables the later stages wrote; every translated module passes
// the verifier.
#include "SpvInterfaceStepFixture.h"

#include "api/vulkan/SpvParseStreams.h"
#include "bil_compiler.h"

#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"

#include <map>

using namespace pxc;
using namespace pxc::test;

namespace {

// Five GLSL shaders form one pipeline in which most stages write something the next one does not
// read, so that removal of unused outputs can be observed. The test turns the shaders into SPIR-V
// words, then compiles them against the single Driver.Request, whose component tables carry what a
// later stage reads back to the earlier one. The tables must be filled before the first compile,
// and the stages must run from fragment to vertex. Each program is reduced to its output locations
// and destroyed before the next compile; the tables and the collected locations are checked at the
// end.
const char *const Vertex = R"(#version 450
#extension GL_EXT_shader_16bit_storage : require
#extension GL_EXT_shader_explicit_arithmetic_types : require
layout(location = 0) in vec4 pos;
layout(location = 1) in i16vec2 offsets;
layout(location = 0) out vec4 color;
layout(location = 1) out f16vec2 halfUv;
layout(location = 2) flat out int id;
layout(location = 3) out vec4 unreadByControl;
out gl_PerVertex {
  vec4 gl_Position;
  float gl_PointSize;
  float gl_ClipDistance[2];
};
void main() {
  gl_Position = pos + vec4(offsets, 0, 0);
  gl_PointSize = 3.0;
  gl_ClipDistance[0] = pos.x;
  gl_ClipDistance[1] = pos.y;
  color = pos.zyxw;
  halfUv = f16vec2(pos.xy);
  id = gl_VertexIndex;
  unreadByControl = pos;
}
)";

// Declares no input at location 3, so the vertex shader's output there has no reader. Its own
// output at location 2 is likewise absent from the evaluation shader, while the patch outputs at 3
// and 4 are both read.
const char *const TessControl = R"(#version 450
#extension GL_EXT_shader_16bit_storage : require
#extension GL_EXT_shader_explicit_arithmetic_types : require
layout(vertices = 4) out;
layout(location = 0) in vec4 color[];
layout(location = 1) in f16vec2 halfUv[];
layout(location = 2) flat in int id[];
in gl_PerVertex {
  vec4 gl_Position;
  float gl_PointSize;
  float gl_ClipDistance[2];
} gl_in[];
out gl_PerVertex {
  vec4 gl_Position;
  float gl_ClipDistance[2];
} gl_out[];
layout(location = 0) out vec4 colorOut[];
layout(location = 1) out vec2 uvOut[];
layout(location = 2) out vec4 unreadByEvaluation[];
layout(location = 3) patch out vec4 patchColor;
layout(location = 4) patch out float patchScale;
void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  gl_out[gl_InvocationID].gl_ClipDistance[0] = gl_in[gl_InvocationID].gl_ClipDistance[0];
  gl_out[gl_InvocationID].gl_ClipDistance[1] = gl_in[gl_InvocationID].gl_ClipDistance[1];
  colorOut[gl_InvocationID] = color[gl_InvocationID];
  uvOut[gl_InvocationID] = vec2(halfUv[gl_InvocationID]) + float(id[gl_InvocationID]);
  unreadByEvaluation[gl_InvocationID] = color[gl_InvocationID];
  if (gl_InvocationID == 0) {
    patchColor = color[0];
    patchScale = 2.0;
    gl_TessLevelOuter[0] = 4.0;
    gl_TessLevelOuter[1] = 4.0;
    gl_TessLevelOuter[2] = 4.0;
    gl_TessLevelOuter[3] = 4.0;
    gl_TessLevelInner[0] = 2.0;
    gl_TessLevelInner[1] = 2.0;
  }
}
)";

// The corners are numbered around the quad, so the second mix runs from 3 to 2. At tessellation
// coordinate (1, 1), a is corner 1, b is corner 2 and the result is corner 2 times patchScale.
// Only clip distance 0 is written here, though control passes on two.
const char *const TessEvaluation = R"(#version 450
layout(quads, equal_spacing, ccw) in;
layout(location = 0) in vec4 colorIn[];
layout(location = 1) in vec2 uvIn[];
layout(location = 3) patch in vec4 patchColor;
layout(location = 4) patch in float patchScale;
layout(location = 0) out vec4 color;
layout(location = 1) out vec2 uv;
layout(location = 2) out vec4 unreadByGeometry;
void main() {
  vec4 a = mix(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_TessCoord.x);
  vec4 b = mix(gl_in[3].gl_Position, gl_in[2].gl_Position, gl_TessCoord.x);
  gl_Position = mix(a, b, gl_TessCoord.y) * patchScale;
  gl_ClipDistance[0] = gl_in[0].gl_ClipDistance[0];
  color = colorIn[0] * patchColor;
  uv = uvIn[1] * gl_TessCoord.xy;
  unreadByGeometry = colorIn[2];
}
)";

// Every output is assigned again inside the loop, because GLSL leaves outputs undefined after
// EmitVertex. Location 2 is written but has no matching fragment input.
const char *const Geometry = R"(#version 450
layout(triangles, invocations = 2) in;
layout(triangle_strip, max_vertices = 3) out;
layout(location = 0) in vec4 colorIn[];
layout(location = 1) in vec2 uvIn[];
layout(location = 0) out vec4 color;
layout(location = 1) out vec2 uv;
layout(location = 2) out float unreadByFragment;
void main() {
  for (int i = 0; i < 3; ++i) {
    gl_Position = gl_in[i].gl_Position;
    gl_ClipDistance[0] = gl_in[i].gl_ClipDistance[0];
    color = colorIn[i];
    uv = uvIn[i];
    unreadByFragment = 1.0;
    gl_ViewportIndex = gl_InvocationID;
    gl_Layer = gl_InvocationID;
    gl_PrimitiveID = gl_PrimitiveIDIn;
    EmitVertex();
  }
  EndPrimitive();
}
)";

// Compiled first, so its reads decide what the geometry shader keeps: four components at location
// 0, two at location 1, and some built-ins that have no location in the source.
const char *const Fragment = R"(#version 450
#extension GL_EXT_multiview : require
layout(location = 0) in vec4 color;
layout(location = 1) in vec2 uv;
layout(location = 0) out vec4 outColor;
void main() {
  outColor = color * vec4(uv, float(gl_PrimitiveID), float(gl_ViewIndex)) +
             float(gl_ViewportIndex);
}
)";

class SpvStagePipelineTest : public SpvInterfaceStepTest {
protected:
  // The module glslangValidator makes of Source; empty without the tool.
  std::vector<uint32_t> module(const char *Source, const char *Stage) {
    // A null result covers a failed conversion too. Words holds the binary of the latest glsl
    // call, and returning it by value keeps each stage's copy apart from the next call.
    if (!glsl(Source, Stage))
      return {};
    return Words;
  }

  // Compiles one stage with the shared request: the program, or null with
  // the compile's messages in Messages. The translated module must pass
  // the verifier.
  BilProgram *compile(const std::vector<uint32_t> &Module, uint32_t Stage, std::string &Messages) {
    // Each stage gets its own LLVM context, as only the request is meant to carry state between
    // compiles. The error channel is declared after the context and so is destroyed before it.
    llvm::LLVMContext StageCtx;
    CompileErrorChannel StageErrors(StageCtx);
    SpvCompileHooks Hooks;
    Hooks.AfterTranslation = [&](const llvm::Module &M) {
      std::string Problems;
      llvm::raw_string_ostream OS(Problems);
      // verifyModule returns true when the module is broken, so false is the good result.
      EXPECT_FALSE(llvm::verifyModule(M, &OS)) << "stage " << Stage << ": " << OS.str();
      // The expectation above does not stop the function, so this counts modules that reached the
      // hook, whether or not they verified.
      ++Translated;
      return true;
    };
    BILStream Stream = streamOf(Module, "main", Stage);
    uint32_t Options = BilParseOptions;
    BilProgram *Program = nullptr;
    {
      // The request is passed by pointer, so table updates made by one compile are there for the
      // next. The inner block ends this object before the messages are read, and Hooks, also
      // passed by pointer, outlives it.
      SpvCompileContext StageContext(&Driver.Request, StageCtx);
      StageContext.setHooks(&Hooks);
      Program = StageContext.compile(Stream, &Options);
    }
    Messages = StageErrors.text();
    return Program;
  }

  // Number of times the translation hook ran. Without it, a hook that was not called would look
  // like a verified module.
  int Translated = 0;

  // The 4-bit component mask of Location in a request table.
  uint32_t tableEntry(uint32_t Table, uint32_t Location) const {
    // Eight locations share one word, the lowest in the lowest bits. Location 275 is in word 34
    // (275 / 8), shifted right by 12 (275 % 8 * 4).
    return Driver.Request.componentTables[Table][Location / 8] >> (Location % 8 * 4) & 0xF;
  }

  // The locations of a program's output entries, with the number of
  // components at each.
  static std::map<int32_t, int> outputLocations(const BilProgram &P) {
    std::map<int32_t, int> Locations;
    // Stops at the smaller of the program's count and the entry limit. Each entry stands for one
    // component, so a vec4 adds 4 at its location.
    for (uint32_t I = 0; I < P.entryCount && I < BIL_INTERFACE_ENTRIES; ++I)
      if (P.entries[I].isOutput)
        ++Locations[P.entries[I].location];
    return Locations;
  }
};

TEST_F(SpvStagePipelineTest, FiveStagesCompiledLastStageFirst) {
  // Number is the stage passed to compile and Kind is the program kind expected back. The two
  // numberings differ, so neither can be derived from the other. The array order is the compile
  // order.
  struct Stage {
    const char *Source, *Name;
    uint32_t Number, Kind;
  } Stages[] = {
      {Fragment, "frag", 4, 0},    {Geometry, "geom", 3, 2}, {TessEvaluation, "tese", 2, 5},
      {TessControl, "tesc", 1, 4}, {Vertex, "vert", 0, 1},
  };
  std::vector<std::vector<uint32_t>> Modules;
  for (const Stage &S : Stages) {
    Modules.push_back(module(S.Source, S.Name));
    REQUIRE_MODULE(!Modules.back().empty());
  }
  // Starts with every component marked as read. The zeros and partial masks expected below can
  // therefore only come from a stage that updated its table.
  std::memset(Driver.Request.componentTables, 0xFF, sizeof(Driver.Request.componentTables));
  Driver.Request.stageMask =
      StageVertex | StageTessControl | StageTessEval | StageGeometry | StageFragment;
  std::map<uint32_t, std::map<int32_t, int>> Outputs;
  for (size_t I = 0; I < std::size(Stages); ++I) {
    SCOPED_TRACE(Stages[I].Name);
    std::string Messages;
    BilProgram *Program = compile(Modules[I], Stages[I].Number, Messages);
    // Must end the test on null, because the program is read right after.
    ASSERT_NE(Program, nullptr) << Messages;
    EXPECT_EQ(Program->programKind, Stages[I].Kind);
    // The locations are copied out first, since the program is destroyed next.
    Outputs[Stages[I].Number] = outputLocations(*Program);
    BILDestroy(Program);
  }

  EXPECT_EQ(Translated, 5);

  // What each stage read, as the earlier stage found it in the request.
  EXPECT_EQ(tableEntry(BIL_COMPONENTS_FRAGMENT, 0), 0xFu);
  EXPECT_EQ(tableEntry(BIL_COMPONENTS_FRAGMENT, 1), 0x3u);
  // The fragment shader has no input at location 2, which is why the geometry output there is
  // dropped.
  EXPECT_EQ(tableEntry(BIL_COMPONENTS_FRAGMENT, 2), 0x0u);
  EXPECT_EQ(tableEntry(BIL_COMPONENTS_FRAGMENT, 275), 0x1u);
  EXPECT_EQ(tableEntry(BIL_COMPONENTS_FRAGMENT, 276), 0x1u);
  EXPECT_EQ(tableEntry(BIL_COMPONENTS_GEOMETRY, 0), 0xFu);
  EXPECT_EQ(tableEntry(BIL_COMPONENTS_GEOMETRY, 1), 0x3u);
  EXPECT_EQ(tableEntry(BIL_COMPONENTS_GEOMETRY, 2), 0x0u);
  EXPECT_EQ(tableEntry(BIL_COMPONENTS_TESS_EVAL_VERTEX, 0), 0xFu);
  EXPECT_EQ(tableEntry(BIL_COMPONENTS_TESS_EVAL_VERTEX, 1), 0x3u);
  EXPECT_EQ(tableEntry(BIL_COMPONENTS_TESS_EVAL_VERTEX, 2), 0x0u);
  // Patch inputs have a table of their own, separate from the per-vertex one: four components at
  // location 3 and a single float at location 4.
  EXPECT_EQ(tableEntry(BIL_COMPONENTS_TESS_EVAL_PATCH, 3), 0xFu);
  EXPECT_EQ(tableEntry(BIL_COMPONENTS_TESS_EVAL_PATCH, 4), 0x1u);
  EXPECT_EQ(tableEntry(BIL_COMPONENTS_TESS_CONTROL, 0), 0xFu);
  // Only checked for being read at all; the exact mask of this 16-bit pair is left open.
  EXPECT_NE(tableEntry(BIL_COMPONENTS_TESS_CONTROL, 1), 0x0u);
  EXPECT_EQ(tableEntry(BIL_COMPONENTS_TESS_CONTROL, 2), 0x1u);
  EXPECT_EQ(tableEntry(BIL_COMPONENTS_TESS_CONTROL, 3), 0x0u);
  // The fragment stage reads the primitive id and the view index.
  EXPECT_EQ(Driver.Request.primitiveIdVarying, 1u);
  EXPECT_EQ(Driver.Request.viewIndex, 1u);

  // Located outputs the next stage reads stay, the others are gone; the
  // built-ins travel at their reserved locations.
  EXPECT_EQ(Outputs[3],
            (std::map<int32_t, int>{
                {-1, 2}, {0, 4}, {1, 2}, {256, 4}, {258, 1}, {275, 1}, {276, 1}, {277, 1}}));
  // Location 2 is gone because the geometry table holds 0 there. Location 258 has one component
  // because the shader writes a single clip distance.
  EXPECT_EQ(Outputs[2], (std::map<int32_t, int>{{0, 4}, {1, 2}, {256, 4}, {258, 1}, {275, 1}}));
  // Location 3 is gone because control does not read it. The two clip distances take 258 and 259,
  // one component each, and the point size stays at 257 although control only declares it.
  EXPECT_EQ(Outputs[0],
            (std::map<int32_t, int>{
                {0, 4}, {1, 2}, {2, 1}, {256, 4}, {257, 1}, {258, 1}, {259, 1}, {275, 1}}));
}

} // namespace
