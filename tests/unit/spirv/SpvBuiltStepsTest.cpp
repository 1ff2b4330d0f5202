// The built transformation steps, run in table order on realistic shaders
// that glslang writes: they compose without failing the compile, every
// storage block ends reached through addresses, and the result still
// encodes.
#include "SpvStepFixture.h"

#include "spirv/model/SpvInstruction.h"
#include "spirv/transforms/SpvTransformSteps.h"

#include <algorithm>
#include <filesystem>

using namespace pxc;
using namespace pxc::test;

namespace {

class SpvBuiltStepsTest : public SpvStepTest {
protected:
  void runBuiltSteps(SpvModule &M) {
    std::vector<SpvObject *> Objects(M.getObjectSet().begin(), M.getObjectSet().end());
    for (SpvObject *Object : Objects)
      Object->assignDefaultName();
    for (const SpvTransform &Step : getSpvTransformSteps()) {
      if (!Step.function)
        continue;
      SCOPED_TRACE(Step.name);
      Step.function(M);
      ASSERT_FALSE(Context.hasFailed()) << Step.name << ": " << Errors.text();
    }
  }
  // Calls of functions whose name starts with Prefix.
  size_t callCount(const std::string &Prefix) const {
    size_t Count = 0;
    for (SpvInstruction *Call : Context.getModule()->instructionsWithOpcode(57))
      Count += Call->getOperand(0).getObject()->getName().rfind(Prefix, 0) == 0;
    return Count;
  }
};

const char *const ComputeShader = R"(#version 450
#extension GL_EXT_shader_16bit_storage : require
#extension GL_EXT_shader_8bit_storage : require
layout(local_size_x = 8) in;
struct Item { bool live; bvec2 pair; vec3 pos; };
layout(std140, set = 0, binding = 0) uniform Params { mat3 m; layout(row_major) mat3 r; uint count; } params;
layout(std140, set = 0, binding = 1) uniform Lights { vec4 colour; } lights[3];
layout(std430, set = 0, binding = 2) coherent buffer Items { Item items[]; };
layout(std430, set = 0, binding = 3) volatile buffer Words { uint16_t small[4]; uint8_t tiny[4]; uint words[]; } words[2];
layout(push_constant) uniform Push { uint pick; } push;
shared vec4 partial[8];
float helper(Item it) { return it.live && it.pair.y ? it.pos.x : 0.0; }
void main() {
  uint i = gl_LocalInvocationID.x;
  vec3 whole;
  float part = modf(params.m[1].x, whole.x);
  int e;
  float mant = frexp(part + 1.0, e);
  partial[i] = vec4(params.r[1], mant) + lights[push.pick % 3].colour + lights[1].colour;
  partial[i][i % 4] += float(e);
  memoryBarrierShared();
  barrier();
  Item it = items[i];
  it.pair.x = !it.live;
  items[i] = it;
  words[push.pick & 1].words[i] = uint(items.length()) + uint(helper(it)) +
      uint(words[0].small[i % 4]) + uint(words[1].tiny[i % 4]) + uint(partial[(i + 1) % 8].w);
}
)";

const char *const FragmentShader = R"(#version 450
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
layout(std140, set = 0, binding = 0) uniform Material { vec4 tint; layout(row_major) mat2 warp; bool flip; };
layout(std430, set = 0, binding = 1) readonly buffer Samples { vec4 values[]; } samples[2];
void main() {
  uint n = uint(samples[1].values.length());
  vec2 p = warp * uv;
  vec4 v = samples[int(p.x) & 1].values[uint(p.y) % max(n, 1u)];
  colour = flip ? v.wzyx : v * tint;
  colour[int(uv.x) & 3] = 1.0;
}
)";

const char *const ImageFragmentShader = R"(#version 450
#extension GL_ARB_sparse_texture2 : require
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
layout(set = 0, binding = 0) uniform sampler2D albedo;
layout(set = 0, binding = 1) uniform sampler3D volume;
layout(set = 0, binding = 2) uniform samplerCube sky;
layout(set = 0, binding = 3) uniform sampler2DArray layers;
layout(set = 0, binding = 4) uniform sampler2DShadow shadow;
layout(set = 0, binding = 5) uniform samplerBuffer texels;
layout(set = 0, binding = 6) uniform sampler2DMS msaa;
layout(set = 0, binding = 7) uniform sampler2D converted[2];
layout(input_attachment_index = 0, set = 1, binding = 0) uniform subpassInput previous;
layout(input_attachment_index = 1, set = 1, binding = 1) uniform subpassInputMS samples;
vec4 look(sampler2D t, vec2 at) { return textureLod(t, at, 1.0); }
void main() {
  vec4 v = texture(albedo, uv) + textureGrad(volume, vec3(uv, 0.5), vec3(0.1), vec3(0.1));
  v += textureLodOffset(albedo, uv, 0.0, ivec2(1, -1)) + texture(sky, vec3(uv, 1.0));
  v += textureGather(layers, vec3(uv, 2.0), 1) + vec4(texture(shadow, vec3(uv, 0.5)));
  v += texelFetch(texels, int(uv.x)) + texelFetch(msaa, ivec2(uv), 2);
  v += look(converted[1], uv) + look(albedo, uv);
  vec4 sparse;
  int code = sparseTextureARB(albedo, uv, sparse);
  if (sparseTexelsResidentARB(code))
    v += sparse;
  v += vec4(textureSize(volume, 0), float(textureQueryLevels(sky)));
  colour = v + subpassLoad(previous) + subpassLoad(samples, 1);
}
)";

const char *const ImageComputeShader = R"(#version 450
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0, rgba8) uniform image2D target;
layout(set = 0, binding = 1, r32ui) uniform uimage2D counters;
layout(set = 0, binding = 2, r32i) uniform iimage3D cells;
layout(set = 0, binding = 3, rgba16f) uniform readonly image2DArray history;
layout(set = 0, binding = 4, rgba32f) uniform imageBuffer flat_texels;
void main() {
  ivec2 at = ivec2(gl_GlobalInvocationID.xy);
  vec4 past = imageLoad(history, ivec3(at, 1));
  imageStore(target, at, past + imageLoad(target, at) + imageLoad(flat_texels, at.x));
  uint seen = imageAtomicAdd(counters, at, 1u);
  imageAtomicMax(cells, ivec3(at, 0), int(seen));
  imageAtomicExchange(counters, at / 2, uint(imageSize(target).x));
}
)";

// The image steps with every option that turns one on: bounds checks,
// texel-pointer checks, z slices of 2D views, range expansion and layered
// input attachments.
TEST_F(SpvBuiltStepsTest, ImageShadersWithEveryImageOption) {
  const struct {
    const char *Name, *Source, *Stage;
  } Shaders[] = {{"fragment", ImageFragmentShader, "frag"},
                 {"compute", ImageComputeShader, "comp"}};
  for (const auto &Shader : Shaders) {
    SCOPED_TRACE(Shader.Name);
    SpvModule &M = compileGlsl(Shader.Source, Shader.Stage);
    Driver.Request.stageMask = 0x1F;
    Driver.Request.imageBoundsChecks = 1;
    Driver.Request.zSliceMode = 1;
    Driver.Request.viewIndex = 1;
    Driver.Request.depthAttachmentIndex = Driver.Request.stencilAttachmentIndex = ~0u;
    for (BILColorAttachment &Attachment : Driver.Request.colorAttachments)
      Attachment.inputAttachmentIndex = ~0u;
    Driver.Request.colorAttachments[3].inputAttachmentIndex = 0;
    Driver.Request.colorAttachments[4].inputAttachmentIndex = 1;
    if (std::string(Shader.Stage) == "frag") {
      layoutEntry(0, 7).ImmutableSamplers = {1, -1};
      Driver.build();
    } else {
      layoutEntry(0, 0).Type = BIL_DESCRIPTOR_COMBINED_IMAGE_SAMPLER;
      Driver.build();
    }
    runBuiltSteps(M);
    if (std::string(Shader.Stage) == "frag") {
      // Both attachments read through their colour locations, the
      // sampler array with a conversion expands and the multisampled
      // fetch is guarded.
      EXPECT_EQ(callCount("VEM::SpvAttachmentReadf"), 2u);
      EXPECT_EQ(M.InputAttachmentMask, (1u << 3) | (1u << 4));
      EXPECT_NE(variable("convertedmodelConversionNeeded"), nullptr);
      // albedo shares look() with the converted array, so its own two
      // samples select by its (false) shadow as well.
      EXPECT_EQ(M.instructionsWithOpcode(131).size(), 3u);
      EXPECT_EQ(callCount("VEM::SpvSampleDim"), 2u); // the guard and textureSize
    }
    EXPECT_FALSE(disassemble(false).empty());
  }
  // The compute shader's atomics are guarded and its 2D accesses widened.
  EXPECT_EQ(Context.getModule()->instructionsWithOpcode(245).size(), 3u);
  EXPECT_EQ(callCount("VEM::ConstBufferLoad"), 1u);
  EXPECT_EQ(callCount("VEM::SpvSampleDim"), 1u);
}

TEST_F(SpvBuiltStepsTest, ComputeShaderWithBuffers) {
  SpvModule &M = compileGlsl(ComputeShader, "comp");
  runBuiltSteps(M);
  for (SpvVariable *V : M.getGlobalVariables())
    if (V->isStorageBuffer()) {
      EXPECT_TRUE(V->superseded()) << V->getName();
    }
  EXPECT_EQ(M.instructionsWithOpcode(68).size(), 0u); // no OpArrayLength
  EXPECT_EQ(callCount("VEM::GetSSBORange"), 1u);
  EXPECT_GT(callCount("VEM::GetSSBOBaseAddress"), 4u);
  EXPECT_EQ(callCount("VEM::ConstantBufferIndex"), 4u); // lights[pick % 3].colour
  EXPECT_NE(variable("lights.element2"), nullptr);
  EXPECT_NE(variable("::VEM::PushConstant"), nullptr);
  EXPECT_GT(M.instructionsWithOpcode(171).size(), 0u); // bools back from integers
  EXPECT_FALSE(disassemble(false).empty());
}

TEST_F(SpvBuiltStepsTest, FragmentShaderWithBuffers) {
  SpvModule &M = compileGlsl(FragmentShader, "frag");
  runBuiltSteps(M);
  EXPECT_EQ(M.instructionsWithOpcode(68).size(), 0u);
  EXPECT_EQ(callCount("VEM::GetSSBORange"), 1u);
  EXPECT_EQ(M.instructionsWithOpcode(176).size(), 2u); // both block indices clamped
  EXPECT_FALSE(disassemble(false).empty());
}

#if defined(SPV_HELD_OUT_SHADER_DIR) && defined(SPV_READER_SHADER_DIR) &&                          \
    defined(SPV_QUERY_SHADER_DIR)
// Every shader of the held-out set and of the reader's and the queries'
// own sets (every stage, ray tracing, sub-groups) goes through the built
// steps without failing the compile, and the result still encodes.
TEST_F(SpvBuiltStepsTest, ShaderSets) {
  std::vector<std::string> Paths;
  for (const char *Directory :
       {SPV_HELD_OUT_SHADER_DIR, SPV_READER_SHADER_DIR, SPV_QUERY_SHADER_DIR})
    for (const auto &Entry : std::filesystem::directory_iterator(Directory))
      if (Entry.path().extension() == ".spv")
        Paths.push_back(Entry.path().string());
  std::sort(Paths.begin(), Paths.end());
  EXPECT_GE(Paths.size(), 60u);
  for (const std::string &Path : Paths) {
    SCOPED_TRACE(Path);
    // Every graphics stage is in the pipeline, so each stage has the next
    // one its interface steps ask for.
    Driver.Request.stageMask = 0x1F;
    // No input attachment is the depth or stencil attachment.
    Driver.Request.depthAttachmentIndex = Driver.Request.stencilAttachmentIndex = ~0u;
    SpvModule &M = readFile(Path);
    runBuiltSteps(M);
    if (Context.hasFailed())
      return;
    SpvModuleWriter Writer(false);
    EXPECT_TRUE(Writer.encode(M));
  }
}
#endif

} // namespace
