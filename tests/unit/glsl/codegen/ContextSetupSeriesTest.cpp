// Realistic shaders of all six stages through the whole road with every
// request table of the context set-up empty and filled: each reaches the
// module before the writer verifier-clean at every point, without an
// internal error, and two compiles of one shader print the same module.
// A stage ignores the tables of the others (the fragment tables name
// things a vertex shader lacks, and the other way round).
#include "GLSLRoadFixture.h"

#include "glsl/codegen/ContextSetupStages.h"
#include "glsl/codegen/ImageFormats.h"
#include "glsl/frontend/driver/DriverSettingDefaults.h"
#include "glsl/frontend/support/GLSLTypes.h"

#include <string>
#include <vector>

using namespace pxc;

namespace {

// One shader of the series. The stage number is handed to compile as it stands: 0 vertex, 1
// fragment, 2 compute, 3 geometry, 4 tessellation control, 5 tessellation evaluation, as the
// entries below pair them.
struct SeriesShader {
  const char *name;
  uint32_t stage;
  const char *source;
};

// The variable names matter beyond the shaders themselves: the request tables of the tests name
// tex, shadowTex, counts, uScale, heights, source and target, and declares() looks for them in
// these texts. Renaming one here silently drops its rows from the filled round.
const SeriesShader Series[] = {
    {"skinned.vert", 0, R"(#version 430
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 weights;
layout(location = 3) in ivec4 joints;
layout(std140, binding = 0) uniform Skeleton { mat4 bones[32]; };
uniform mat4 viewProjection;
out vec3 worldNormal;
out vec2 uv;
void main() {
  mat4 skin = bones[joints.x] * weights.x + bones[joints.y] * weights.y +
              bones[joints.z] * weights.z + bones[joints.w] * weights.w;
  vec4 world = skin * vec4(position, 1.0);
  worldNormal = normalize(mat3(skin) * normal);
  uv = world.xz * 0.25;
  gl_Position = viewProjection * world;
  gl_PointSize = 2.0;
}
)"},
    {"patch.tesc", 4, R"(#version 430
layout(vertices = 3) out;
in vec3 worldNormal[];
out vec3 patchNormal[];
uniform float detail;
void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  patchNormal[gl_InvocationID] = worldNormal[gl_InvocationID];
  if (gl_InvocationID == 0) {
    float d = max(detail, 1.0);
    gl_TessLevelOuter[0] = d;
    gl_TessLevelOuter[1] = d;
    gl_TessLevelOuter[2] = d;
    gl_TessLevelInner[0] = d;
  }
}
)"},
    {"terrain.tese", 5, R"(#version 430
layout(triangles, equal_spacing, ccw) in;
in vec3 patchNormal[];
out vec3 normal;
uniform sampler2D heights;
uniform mat4 viewProjection;
void main() {
  vec4 p = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position +
           gl_TessCoord.z * gl_in[2].gl_Position;
  normal = normalize(gl_TessCoord.x * patchNormal[0] + gl_TessCoord.y * patchNormal[1] +
                     gl_TessCoord.z * patchNormal[2]);
  p.y += textureLod(heights, p.xz, 0.0).r;
  gl_Position = viewProjection * p;
}
)"},
    {"layers.geom", 3, R"(#version 430
layout(triangles) in;
layout(triangle_strip, max_vertices = 6) out;
in vec3 normal[];
out vec3 faceNormal;
uniform int firstLayer;
void main() {
  for (int layer = 0; layer < 2; ++layer) {
    for (int i = 0; i < 3; ++i) {
      gl_Layer = firstLayer + layer;
      faceNormal = normal[i];
      gl_Position = gl_in[i].gl_Position;
      gl_PrimitiveID = gl_PrimitiveIDIn;
      EmitVertex();
    }
    EndPrimitive();
  }
}
)"},
    {"shade.frag", 1, R"(#version 430
in vec3 worldNormal;
in vec2 uv;
uniform sampler2D tex;
uniform sampler2DShadow shadowTex;
uniform vec2 uScale;
layout(location = 0) out vec4 colour;
layout(location = 1) out vec3 normalOut;
void main() {
  vec3 n = normalize(worldNormal);
  float lit = texture(shadowTex, vec3(uv, gl_FragCoord.z));
  vec4 albedo = texture(tex, uv * uScale);
  if (albedo.a < 0.1)
    discard;
  colour = vec4(albedo.rgb * (0.2 + 0.8 * lit * max(n.y, 0.0)), albedo.a);
  normalOut = n * 0.5 + 0.5;
}
)"},
    {"counts.frag", 1, R"(#version 310 es
precision mediump float;
in highp vec2 uv;
uniform highp usampler2D counts;
uniform sampler2D tex;
out vec4 colour;
void main() {
  uint n = texture(counts, uv).r;
  colour = texture(tex, uv) * float(n) / 16.0;
}
)"},
    {"blur.comp", 2, R"(#version 430
layout(local_size_x = 8, local_size_y = 8) in;
layout(rgba8, binding = 0) uniform readonly image2D source;
layout(rgba8, binding = 1) uniform writeonly image2D target;
shared vec4 tile[10][10];
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  ivec2 l = ivec2(gl_LocalInvocationID.xy) + 1;
  tile[l.y][l.x] = imageLoad(source, p);
  barrier();
  vec4 sum = tile[l.y][l.x] * 4.0 + tile[l.y - 1][l.x] + tile[l.y + 1][l.x] + tile[l.y][l.x - 1] +
             tile[l.y][l.x + 1];
  imageStore(target, p, sum / 8.0);
}
)"},
};

// Whether the shader declares a variable of that name.
bool declares(const char *Source, const char *Name) {
  // Matches the name only between a space and a semicolon, the way the shaders end a declaration:
  // "uniform sampler2D tex;" matches, while "texture(tex, uv)" does not. An array such as
  // "worldNormal[];" is not found, so a name the tables rely on has to be declared on its own,
  // without brackets or an initializer.
  return std::string(Source).find(std::string(" ") + Name + ";") != std::string::npos;
}

// Runs each test on driver settings made in SetUp, and lets the tests write their request tables
// straight into the compiler state. Those tables are locals of the test bodies, so TearDown has to
// clear every field a test fills; a new request field used by a test belongs in that list too.
class ContextSetupSeries : public GLSLRoadFixture {
protected:
  // A driver's usual settings (bindings, patch size, precisions).
  void SetUp() override {
    // The base goes first, so that the settings below are written over whatever it leaves in Data.
    GLSLRoadFixture::SetUp();
    SetDefaultDriverSettings(Data.driverWords);
    // Three vertices, the same as "layout(vertices = 3) out" in patch.tesc.
    Data.driverWords[GLSL_DRIVER_OUTPUT_PATCH_SIZE] = 3;
    // Constant input-vertex indices of a geometry shader have to stay below this limit;
    // layers.geom uses 0 to 2.
    Data.driverWords[GLSL_DRIVER_GEOMETRY_INPUT_INDEX_LIMIT] = 6;
    SetDriverDefaultPrecisions(Data);
  }
  void TearDown() override {
    // The test body has returned by now and its arrays are gone, so the pointers are dropped and
    // the counts zeroed before anything else can read them.
    GLSLCompilerState *S = Data.state;
    S->vupRedirect = nullptr;
    S->stageOptionFlags = 0;
    S->stageOutputsToMemory = S->foldVertexOutputs = S->forwardPrimitiveId = 0;
    S->filterEmulationAll = S->capturePointSize = S->selectPointSizeByEnable = 0;
    S->filterEmulationSamplerCount = 0;
    S->filterEmulationSamplers = nullptr;
    S->imageFormatOverrideCount = 0;
    S->imageFormatOverrides = nullptr;
    S->constantTexDataCount = S->autoPLSMappingCount = S->screenSpaceSamplerCount = 0;
    S->constantTexData = nullptr;
    S->autoPLSMappings = nullptr;
    S->screenSpaceSamplers = nullptr;
    S->fragmentInputSubstitutionCount = 0;
    S->fragmentInputSubstitutions = nullptr;
    S->sampleShadingEnable = 0;
    S->sampleShadingValue = 0;
    S->fragCoordAdjust = 0;
    S->blendState = nullptr;
    // Comes last, so that the base never sees a state that still points at a test's dead locals.
    GLSLRoadFixture::TearDown();
  }
};

// Builds every table once, then for each round and shader picks the rows that fit, stores them in
// the state and compiles twice: 2 rounds of 7 shaders, 28 compiles in all.
TEST_F(ContextSetupSeries, EveryStageWithRequestTablesEmptyAndFilled) {
  VupRedirectInfo Redirect = {};
  Redirect.registerCount = 2;
  Redirect.vertexIdInput = 3;
  Redirect.instanceIdInput = 4;
  Redirect.primitiveIdInput = 5;
  // Writable arrays, because the tables take char *, which a string literal does not convert to.
  // They sit outside the loops since the rows copied for each shader keep pointing at them.
  char Tex[] = "tex", Shadow[] = "shadowTex", Counts[] = "counts", Uv[] = "uv", Scale[] = "uScale",
       Tint[] = "uTint", Normal[] = "worldNormal", Heights[] = "heights", Source[] = "source",
       Target[] = "target";
  // Zeroed first, so fields not set below are 0. The masks differ on purpose of coverage: 0x9 has
  // bits 0 and 3 only, 0xF all four low bits.
  ConstantTextureData Constants[2] = {};
  Constants[0].name = Tex;
  Constants[0].texel[0] = 0x3f800000;
  Constants[0].channelMask = 0x9;
  Constants[1].name = Shadow;
  Constants[1].channelMask = 0xF;
  Constants[1].comparison = 4;
  Constants[1].clamp = 1;
  // tex appears here and also among the constant, screen-space and filtered samplers, so in the
  // filled round one sampler is subject to several requests at once.
  AutoPLSMapping Storage[] = {{Counts, 1, 16}, {Tex, 2, 1}};
  char *ScreenSpace[] = {Tex, Counts};
  char *Filtered[] = {Heights, Tex};
  // rgba16f, then rgba8 and rgba32f for one image: the later entry wins.
  ImageFormatOverride Formats[] = {{Source, 37}, {Target, 48}, {Target, 36}};
  // Three values, matching the 3 in the last substitution row, which points at this array.
  float Values[] = {0.5f, 0.25f, 1.0f};
  // By a declared uniform, by one the program lacks (declared by the
  // set-up) and by constants.
  FragmentInputSubstitution Substitutions[] = {{Uv, 7, Scale, 0x8, 0, nullptr},
                                               {Normal, 7, Tint, 0x688, GTS_Float + 2, nullptr},
                                               {Normal, 6, nullptr, 0, 3, Values}};
  // Blend holds the addresses of Format and Integrated, so both have to live as long as the
  // compiles below. One format goes with an outputCount of 1.
  uint32_t Format = 140;
  int Integrated = 1;
  BlendStateInfo Blend{};
  Blend.integratedBlend = &Integrated;
  Blend.outputCount = 1;
  Blend.targetFormats = &Format;
  Blend.placeConstant = 1;
  Blend.constantLimit = 6;

  GLSLCompilerState *S = Data.state;
  // Each pass of the inner loop assigns all the fields it uses, in the empty round as well, so no
  // row of the previous shader carries over.
  for (bool Filled : {false, true})
    for (const SeriesShader &Shader : Series) {
      SCOPED_TRACE(std::string(Filled ? "filled " : "empty ") + Shader.name);
      // A table row naming a sampler or image the program lacks fails the
      // compile of its stage: each shader gets the rows of its own names
      // (the other stages get every fragment row).
      bool Fragment = Shader.stage == 1;
      // False for every name in the empty round. In the filled round a fragment shader keeps only
      // names it declares: counts.frag keeps the tex constant but loses the shadowTex one. Any
      // other stage keeps all rows, which shows that it ignores them.
      auto Wanted = [&](const char *Name) {
        return Filled && (!Fragment || declares(Shader.source, Name));
      };
      // The row vectors are local to this pass and the state borrows their data(), so they must
      // stay in scope, and must not grow after the pointers are taken, until both compiles are
      // done.
      std::vector<ConstantTextureData> ConstantRows;
      for (const ConstantTextureData &E : Constants)
        if (Wanted(E.name))
          ConstantRows.push_back(E);
      std::vector<AutoPLSMapping> StorageRows;
      for (const AutoPLSMapping &E : Storage)
        if (Wanted(E.name))
          StorageRows.push_back(E);
      std::vector<char *> ScreenRows;
      for (char *Name : ScreenSpace)
        if (Wanted(Name))
          ScreenRows.push_back(Name);
      std::vector<FragmentInputSubstitution> SubstitutionRows;
      // A kind 7 row with a count of 0 needs its uniform in the program, so the uScale row reaches
      // shade.frag but not counts.frag. A nonzero count lets the set-up declare the uniform, so
      // the uTint row stays for all. The test of kind comes first because the row of constants has
      // a null source name, which declares() could not take.
      for (const FragmentInputSubstitution &E : Substitutions)
        if (Filled && (E.kind != 7 || E.count || declares(Shader.source, E.sourceName)))
          SubstitutionRows.push_back(E);
      S->vupRedirect = Filled ? &Redirect : nullptr;
      // Assigned anew for each shader because the set-up can add bits of its own: ContextSetupTest
      // expects 0x8 here once outputs go to memory. The value 3 allows both compute work-group
      // forms.
      S->stageOptionFlags = Filled ? 3 : 0;
      S->stageOutputsToMemory = S->foldVertexOutputs = S->forwardPrimitiveId = Filled;
      S->capturePointSize = S->selectPointSizeByEnable = Filled;
      // Sampler and image rows name symbols of every stage: each shader
      // gets those it declares.
      std::vector<char *> FilteredRows;
      // Unlike Wanted, this goes by declaration in every stage: terrain.tese gets heights, the two
      // fragment shaders get tex, the rest get nothing.
      for (char *Name : Filtered)
        if (Filled && declares(Shader.source, Name))
          FilteredRows.push_back(Name);
      std::vector<ImageFormatOverride> FormatRows;
      // Only blur.comp declares these images. It receives all three rows in their original order,
      // which has to be kept because the later row for target wins.
      for (const ImageFormatOverride &E : Formats)
        if (Filled && declares(Shader.source, E.name))
          FormatRows.push_back(E);
      // The count is what marks a table as empty, since data() of an empty vector need not be
      // null.
      S->imageFormatOverrideCount = uint32_t(FormatRows.size());
      S->imageFormatOverrides = FormatRows.data();
      S->filterEmulationSamplerCount = uint32_t(FilteredRows.size());
      S->filterEmulationSamplers = FilteredRows.data();
      S->constantTexDataCount = uint32_t(ConstantRows.size());
      S->constantTexData = ConstantRows.data();
      S->autoPLSMappingCount = uint32_t(StorageRows.size());
      S->autoPLSMappings = StorageRows.data();
      S->screenSpaceSamplerCount = uint32_t(ScreenRows.size());
      S->screenSpaceSamplers = ScreenRows.data();
      S->fragmentInputSubstitutionCount = uint32_t(SubstitutionRows.size());
      S->fragmentInputSubstitutions = SubstitutionRows.data();
      S->sampleShadingEnable = Filled;
      S->sampleShadingValue = Filled ? 2 : 0;
      S->fragCoordAdjust = Filled ? 0x10 : 0;
      S->blendState = Filled ? &Blend : nullptr;
      // Finds the "es" that ends a version line, as in "#version 310 es"; only counts.frag has it.
      bool Es = std::string(Shader.source).find(" es\n") != std::string::npos;
      std::string Writer[2];
      // Both compiles run on the same state and rows, so a difference between the two texts comes
      // from the compile itself.
      for (std::string &Text : Writer) {
        RoadOutcome Out = compile(Shader.source, Shader.stage, Es);
        EXPECT_TRUE(Out.BrokenAt.empty());
        // One text per observed point; a smaller number means the compile stopped on the way.
        EXPECT_EQ(Out.Text.size(), 4u) << Out.Log;
        EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
        EXPECT_EQ(Out.Errors, 0u) << Out.Log;
        Text = Out.Text[GLSLObservePoint::BeforeWriter];
      }
      // Two failed compiles would give two empty texts that compare equal, so emptiness is ruled
      // out first.
      EXPECT_FALSE(Writer[0].empty());
      EXPECT_EQ(Writer[0], Writer[1]);
    }
}

// Image formats overridden for a compute shader: the format of each image
// operation is chosen by the image's id, the later entry for one image
// winning, and the id lookup the choice needs has a body.
TEST_F(ContextSetupSeries, ComputeImageFormatOverridesChooseByImage) {
  char Source[] = "source", Target[] = "target";
  ImageFormatOverride Formats[] = {{Source, 37}, {Target, 48}, {Target, 36}};
  GLSLCompilerState *S = Data.state;
  S->imageFormatOverrideCount = 3;
  S->imageFormatOverrides = Formats;
  uint32_t Rgba8 = 0, Rgba32f = 0;
  // The expected words come from the same lookup that knows the formats. A failed lookup ends the
  // test, as the searches below would otherwise look for a meaningless 0.
  ASSERT_TRUE(getImagePackFormat(48, Rgba8));
  ASSERT_TRUE(getImagePackFormat(36, Rgba32f));
  RoadOutcome Out = compile(R"(#version 430
layout(local_size_x = 8) in;
layout(rgba8, binding = 0) uniform image2D source;
layout(rgba8, binding = 1) uniform writeonly image2D target;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  imageStore(target, p, imageLoad(source, p) * 0.5);
}
)",
                            2);
  EXPECT_TRUE(Out.BrokenAt.empty());
  EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
  EXPECT_EQ(Out.Errors, 0u) << Out.Log;
  const std::string &Context = Out.Text[GLSLObservePoint::AfterContextSetup];
  // The query takes the whole sampler-image value, whose index names the
  // image; the target's later rgba32f entry selects outside its rgba8 one.
  size_t Query = Context.find("define i32 @\"VEM::GetImageFormat\"");
  ASSERT_NE(Query, std::string::npos) << Context;
  // Matches the tail of a printed select: the override's constant as the true value, then a
  // register holding the choice made so far. The search starts at the query's definition to skip
  // text before it.
  size_t Earlier = Context.find(", i32 " + std::to_string(Rgba8) + ", i32 %", Query);
  size_t Later = Context.find(", i32 " + std::to_string(Rgba32f) + ", i32 %", Query);
  EXPECT_NE(Earlier, std::string::npos) << Context;
  EXPECT_NE(Later, std::string::npos) << Context;
  // A value is printed before its use, so the rgba8 select has to come first for the rgba32f one
  // to take its result and win. A missing Later would be npos, the largest size_t, and pass here,
  // which is why both are checked above.
  EXPECT_LT(Earlier, Later) << Context;
  const std::string &Writer = Out.Text[GLSLObservePoint::BeforeWriter];
  // A function without a body prints as "declare"; the quotes are part of the printed name because
  // it contains colons.
  EXPECT_EQ(Writer.find("declare i32 @\"VEM::GetSamplerIDFromIndex\""), std::string::npos)
      << Writer;
}

// Named filter emulation outside the fragment stage: each sample call gets
// its twin, and the sampler-id lookup the run-time choice needs a body.
TEST_F(ContextSetupSeries, FilterEmulationInEveryStageDefinesTheSamplerIdLookup) {
  char Heights[] = "heights";
  char *Filtered[] = {Heights};
  GLSLCompilerState *S = Data.state;
  S->filterEmulationSamplerCount = 1;
  S->filterEmulationSamplers = Filtered;
  // Has no version line, since that must open the shader and the evaluation stage needs its layout
  // line in between; Cases puts both in front.
  const std::string Body = R"(
uniform sampler2D heights;
void main() {
  gl_Position = vec4(textureLod(heights, vec2(0.5), 0.0).r);
}
)";
  const struct {
    uint32_t stage;
    std::string source;
  } Cases[] = {
      {0, "#version 430\n" + Body},
      {5, "#version 430\nlayout(triangles) in;\n" + Body},
  };
  // Both stages compile against the same one-name table, which stays in the state throughout.
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.stage);
    RoadOutcome Out = compile(C.source, C.stage);
    EXPECT_TRUE(Out.BrokenAt.empty());
    EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
    EXPECT_EQ(Out.Errors, 0u) << Out.Log;
    const std::string &Context = Out.Text[GLSLObservePoint::AfterContextSetup];
    // Twin names carry this infix, as in "VEM::Sample.2D.FilterEmu.", so one match shows that the
    // sample call got its twin.
    EXPECT_NE(Context.find(".FilterEmu."), std::string::npos) << Context;
    // A sampler chosen by name is recognised at run time by its id, so the lookup must be defined
    // here and not merely declared.
    EXPECT_NE(Context.find("define i32 @\"VEM::GetSamplerIDFromIndex\""), std::string::npos)
        << Context;
  }
}

} // namespace
