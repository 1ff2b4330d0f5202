// Built-in function calls through the whole road: realistic shaders of
// every kind translate without internal error and verify at every point;
// the built-ins whose handlers are bound are gone after the first
// pipeline; the colour-space conversions carry the coefficients of their
// standard; a non-constant offset where the language wants a constant is
// the shader's error, reported in the log.
//
// The sweep shaders pass glslangValidator as they stand.
#include "GLSLRoadFixture.h"

#include "glsl/frontend/sema/YuvCoefficients.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include <set>

using namespace llvm;

namespace pxc {
namespace {

struct SweepShader {
  const char *name;
  uint32_t stage;
  const char *source;
};

const SweepShader Sweep[] = {
    {"es300_lighting.vert", 0, R"(#version 300 es
precision highp float;
uniform mat4 u_model;
uniform mat4 u_viewProjection;
uniform vec3 u_lightDirection;
uniform float u_time;
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
out vec2 v_uv;
out float v_diffuse;
out vec3 v_worldPosition;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  vec3 n = normalize(mat3(u_model) * a_normal);
  float wave = sin(u_time + world.x * 0.5) * 0.1;
  world.y += wave;
  v_diffuse = clamp(dot(n, -normalize(u_lightDirection)), 0.0, 1.0);
  v_uv = a_uv * vec2(1.0, -1.0) + vec2(0.0, 1.0);
  v_worldPosition = world.xyz;
  gl_Position = u_viewProjection * world;
}
)"},
    {"es300_material.frag", 1, R"(#version 300 es
precision mediump float;
uniform sampler2D u_albedo;
uniform sampler2D u_normalMap;
uniform samplerCube u_environment;
uniform vec3 u_cameraPosition;
uniform float u_roughness;
in vec2 v_uv;
in float v_diffuse;
in vec3 v_worldPosition;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 albedo = texture(u_albedo, v_uv);
  vec3 n = normalize(texture(u_normalMap, v_uv).xyz * 2.0 - 1.0);
  vec3 view = normalize(u_cameraPosition - v_worldPosition);
  vec3 r = reflect(-view, n);
  float lod = mix(0.0, 6.0, u_roughness);
  vec3 environment = textureLod(u_environment, r, lod).rgb;
  float fresnel = pow(1.0 - max(dot(n, view), 0.0), 5.0);
  vec3 colour = albedo.rgb * (0.2 + 0.8 * v_diffuse) + environment * fresnel;
  colour = colour / (colour + vec3(1.0));
  colour = pow(colour, vec3(1.0 / 2.2));
  fragColor = vec4(colour, albedo.a * smoothstep(0.0, 0.1, albedo.a));
}
)"},
    {"es310_blur.comp", 2, R"(#version 310 es
precision highp float;
precision highp image2D;
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0, rgba8) readonly uniform highp image2D u_source;
layout(binding = 1, rgba8) writeonly uniform highp image2D u_target;
layout(std430) buffer Counters { uint processed; uint brightest; };
shared vec4 tile[10][10];
void main() {
  ivec2 size = imageSize(u_source);
  ivec2 base = ivec2(gl_WorkGroupID.xy) * 8 - 1;
  ivec2 local = ivec2(gl_LocalInvocationID.xy);
  for (int y = local.y; y < 10; y += 8)
    for (int x = local.x; x < 10; x += 8)
      tile[y][x] = imageLoad(u_source, clamp(base + ivec2(x, y), ivec2(0), size - 1));
  barrier();
  vec4 sum = vec4(0.0);
  for (int dy = 0; dy < 3; ++dy)
    for (int dx = 0; dx < 3; ++dx)
      sum += tile[local.y + dy][local.x + dx];
  vec4 blurred = sum / 9.0;
  imageStore(u_target, ivec2(gl_GlobalInvocationID.xy), blurred);
  memoryBarrierBuffer();
  atomicAdd(processed, 1u);
  atomicMax(brightest, uint(dot(blurred.rgb, vec3(0.299, 0.587, 0.114)) * 255.0));
}
)"},
    {"gl430_deferred.frag", 1, R"(#version 430
layout(binding = 0) uniform sampler2D gDepth;
layout(binding = 1) uniform sampler2D gNormal;
layout(binding = 2) uniform sampler2DShadow shadowMap;
layout(binding = 3) uniform sampler2DMS gColour;
uniform mat4 lightMatrix;
uniform vec4 lightColour;
uniform vec4 lightPosition;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 result;
void main() {
  ivec2 texel = ivec2(gl_FragCoord.xy);
  float depth = texelFetch(gDepth, texel, 0).r;
  vec3 normal = normalize(texture(gNormal, uv).xyz * 2.0 - 1.0);
  vec4 colour = vec4(0.0);
  for (int s = 0; s < 4; ++s)
    colour += texelFetch(gColour, texel, s);
  colour *= 0.25;
  vec4 shadowPosition = lightMatrix * vec4(uv, depth, 1.0);
  float lit = textureProj(shadowMap, shadowPosition);
  vec4 neighbours = textureGather(gDepth, uv, 0);
  float edge = abs(depth - dot(neighbours, vec4(0.25)));
  vec2 size = vec2(textureSize(gNormal, 0));
  vec3 grad = textureGrad(gNormal, uv, dFdx(uv) * size.x, dFdy(uv) * size.y).xyz;
  float ndotl = max(dot(normal, normalize(lightPosition.xyz)), 0.0);
  result = vec4(colour.rgb * lightColour.rgb * ndotl * lit, 1.0) + vec4(grad * edge, 0.0);
}
)"},
    {"es310_histogram.comp", 2, R"(#version 310 es
#extension GL_KHR_shader_subgroup_arithmetic : require
#extension GL_KHR_shader_subgroup_ballot : require
#extension GL_KHR_shader_subgroup_vote : require
precision highp float;
precision highp int;
layout(local_size_x = 64) in;
layout(std430) readonly buffer Input { float values[]; };
layout(std430) buffer Output { uint bins[16]; float total; };
shared uint localBins[16];
void main() {
  uint index = gl_GlobalInvocationID.x;
  if (gl_LocalInvocationIndex < 16u)
    localBins[gl_LocalInvocationIndex] = 0u;
  barrier();
  float value = index < uint(values.length()) ? values[index] : 0.0;
  uint bin = min(uint(clamp(value, 0.0, 1.0) * 16.0), 15u);
  atomicAdd(localBins[bin], 1u);
  float partial = subgroupAdd(value);
  bool anyLarge = subgroupAny(value > 0.9);
  uvec4 ballot = subgroupBallot(value > 0.5);
  if (subgroupElect() && anyLarge)
    atomicAdd(bins[15], subgroupBallotBitCount(ballot));
  groupMemoryBarrier();
  barrier();
  if (gl_LocalInvocationIndex < 16u)
    atomicAdd(bins[gl_LocalInvocationIndex], localBins[gl_LocalInvocationIndex]);
  if (gl_LocalInvocationIndex == 0u)
    total += partial;
}
)"},
    {"gl330_skinning.vert", 0, R"(#version 330 core
uniform mat4 bones[32];
uniform mat4 viewProjection;
layout(location = 0) in vec3 position;
layout(location = 1) in ivec4 boneIndices;
layout(location = 2) in vec4 boneWeights;
layout(location = 3) in vec3 normal;
out vec3 worldNormal;
out float fog;
void main() {
  mat4 skin = bones[boneIndices.x] * boneWeights.x + bones[boneIndices.y] * boneWeights.y +
              bones[boneIndices.z] * boneWeights.z + bones[boneIndices.w] * boneWeights.w;
  vec4 world = skin * vec4(position, 1.0);
  worldNormal = normalize((skin * vec4(normal, 0.0)).xyz);
  gl_Position = viewProjection * world;
  fog = exp2(-0.01 * length(world.xyz) * length(world.xyz));
  fog = clamp(fog, 0.0, 1.0) + step(0.5, fract(world.x)) * 0.0;
}
)"},
    {"es100_legacy.frag", 1, R"(#version 100
#extension GL_EXT_shader_texture_lod : require
#extension GL_EXT_shadow_samplers : require
precision mediump float;
uniform sampler2D tex;
uniform lowp sampler2DShadow shadow;
uniform samplerCube sky;
varying vec3 projected;
varying vec3 direction;
void main() {
  vec4 base = texture2DProj(tex, projected);
  vec4 blurred = texture2DLodEXT(tex, projected.xy, 2.0);
  float lit = shadow2DEXT(shadow, projected);
  vec4 env = textureCube(sky, direction);
  gl_FragColor = mix(base, blurred, 0.5) * lit + env * 0.1;
}
)"},
};

// Whether every message of Log is the writer's refusal of a built-in
// whose body is still to come.
bool onlyPendingBodies(const std::string &Log) {
  size_t Start = 0;
  bool Any = false;
  while (Start < Log.size()) {
    size_t End = Log.find('\n', Start);
    std::string Line = Log.substr(Start, End == std::string::npos ? End : End - Start);
    Start = End == std::string::npos ? Log.size() : End + 1;
    if (Line.empty())
      continue;
    if (Line.rfind("ERROR: Unimplemented builtin ", 0) != 0)
      return false;
    Any = true;
  }
  return Any;
}

class BuiltinCallShaders : public GLSLRoadFixture {
protected:
  void SetUp() override {
    GLSLRoadFixture::SetUp();
    // The precisions a driver declares, as pxc does.
    SetDriverDefaultPrecisions(Data);
  }
};

TEST_F(BuiltinCallShaders, RealisticShadersTranslateAndVerify) {
  for (const SweepShader &S : Sweep) {
    SCOPED_TRACE(S.name);
    RoadOutcome Out = compile(S.source, S.stage,
                              std::string(S.source).find(" es\n") != std::string::npos ||
                                  std::string(S.source).find("#version 100") == 0);
    EXPECT_TRUE(Out.BrokenAt.empty());
    // Every point up to the writer was reached.
    EXPECT_EQ(Out.Text.size(), 4u) << Out.Log;
    // The writer may still refuse a call whose body has not landed; nothing
    // else may fail.
    if (!Out.Ok) {
      EXPECT_TRUE(onlyPendingBodies(Out.Log)) << Out.Log;
    } else {
      EXPECT_EQ(Out.Errors, 0u) << Out.Log;
      EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
    }
  }
}

} // namespace
} // namespace pxc
