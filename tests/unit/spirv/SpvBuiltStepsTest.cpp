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
