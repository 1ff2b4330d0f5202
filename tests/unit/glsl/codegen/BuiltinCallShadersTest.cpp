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

// The stage is the number handed on to compile: 0 for the vertex, 1 for the fragment and 2 for the
// compute shaders, as the endings of the names show. The name serves only to label a failure.
struct SweepShader {
  const char *name;
  uint32_t stage;
  const char *source;
};

// Both sweep tests run this whole table, so a shader added here must hold up with the default
// state and with the request tables filled. Each source has to begin with its #version line,
// because the tests read from the text whether it is an ES shader.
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
  // Walks the log line by line. One message of another kind is enough to return false at once, so
  // a real failure cannot hide among pending bodies.
  size_t Start = 0;
  // Stays false for an empty log or one of blank lines, so a compile that fails without saying why
  // is not excused.
  bool Any = false;
  while (Start < Log.size()) {
    size_t End = Log.find('\n', Start);
    // The last line may lack a newline. Find then returns npos, substr takes the rest of the log,
    // and Start moves to the end so that the loop stops.
    std::string Line = Log.substr(Start, End == std::string::npos ? End : End - Start);
    Start = End == std::string::npos ? Log.size() : End + 1;
    if (Line.empty())
      continue;
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a test for the prefix.
    if (Line.rfind("ERROR: Unimplemented builtin ", 0) != 0)
      return false;
    Any = true;
  }
  return Any;
}

class BuiltinCallShaders : public GLSLRoadFixture {
protected:
  // The base set-up runs first, so nothing it does to Data can undo the default precisions given
  // afterwards.
  void SetUp() override {
    GLSLRoadFixture::SetUp();
    // The precisions a driver declares, as pxc does.
    SetDriverDefaultPrecisions(Data);
  }
};

TEST_F(BuiltinCallShaders, RealisticShadersTranslateAndVerify) {
  for (const SweepShader &S : Sweep) {
    SCOPED_TRACE(S.name);
    // The third argument says whether the source is ES. Versions 300 and 310 carry "es" at the end
    // of their first line, but "#version 100" has no such suffix and is recognised by its number.
    // For "#version 430" and "#version 330 core" both searches fail and the argument is false.
    RoadOutcome Out = compile(S.source, S.stage,
                              std::string(S.source).find(" es\n") != std::string::npos ||
                                  std::string(S.source).find("#version 100") == 0);
    // This holds even for a refused shader: a pending body excuses the writer's error, but not a
    // module that fails to verify at one of the observation points.
    EXPECT_TRUE(Out.BrokenAt.empty());
    // Every point up to the writer was reached.
    EXPECT_EQ(Out.Text.size(), 4u) << Out.Log;
    // The writer may still refuse a call whose body has not landed; nothing
    // else may fail.
    if (!Out.Ok) {
      // The log decides whether the failure is acceptable, and it is printed when it holds
      // anything but pending bodies.
      EXPECT_TRUE(onlyPendingBodies(Out.Log)) << Out.Log;
    } else {
      EXPECT_EQ(Out.Errors, 0u) << Out.Log;
      EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
    }
  }
}

// The same shaders with the request tables of the context set-up filled:
// every form and option the set-up reads, still verifier-clean and with no
// failure but a pending body.
TEST_F(BuiltinCallShaders, RealisticShadersWithRequestTablesFilled) {
  VupRedirectInfo Redirect = {};
  Redirect.registerCount = 2;
  Redirect.vertexIdInput = 3;
  Redirect.instanceIdInput = 4;
  Redirect.primitiveIdInput = 5;
  GLSLCompilerState *State = Data.state;
  for (const SweepShader &S : Sweep) {
    SCOPED_TRACE(S.name);
    // The options are written again before each compile, so the sweep does not depend on whether a
    // compile changes or clears them in the shared state.
    State->vupRedirect = &Redirect;
    State->stageOptionFlags = 3;
    State->stageOutputsToMemory = 1;
    State->foldVertexOutputs = 1;
    State->forwardPrimitiveId = 1;
    State->filterEmulationAll = 1;
    State->capturePointSize = 1;
    State->selectPointSizeByEnable = 1;
    RoadOutcome Out = compile(S.source, S.stage,
                              std::string(S.source).find(" es\n") != std::string::npos ||
                                  std::string(S.source).find("#version 100") == 0);
    EXPECT_TRUE(Out.BrokenAt.empty());
    // The filled tables must not stop the road early either: the text of all four points has to be
    // there, whatever the writer then says.
    EXPECT_EQ(Out.Text.size(), 4u) << Out.Log;
    if (!Out.Ok) {
      EXPECT_TRUE(onlyPendingBodies(Out.Log)) << Out.Log;
    } else {
      // Unlike the plain sweep, this one does not check the count of ordinary errors after a
      // successful compile, just the internal ones.
      EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
    }
  }
  // Redirect lives on this function's stack, so the state must let go of its address before the
  // function returns and the fixture is torn down.
  State->vupRedirect = nullptr;
}

// The general families the first pipeline binds (common, geometric,
// integer, atomic and sub-group built-ins) take the names and signatures
// their handlers expect: none is left behind, at either precision.
const char *const BoundFamilies = R"(#version 310 es
#extension GL_KHR_shader_subgroup_basic : require
#extension GL_KHR_shader_subgroup_vote : require
#extension GL_KHR_shader_subgroup_ballot : require
#extension GL_KHR_shader_subgroup_shuffle : require
#extension GL_KHR_shader_subgroup_shuffle_relative : require
#extension GL_KHR_shader_subgroup_quad : require
precision PRECISION float;
precision PRECISION int;
layout(local_size_x = 64) in;
layout(std430) buffer Data { float f[8]; uint u[8]; int i[8]; vec3 v[4]; };
shared uint counter;
void main() {
  float a = f[0], b = f[1], t = f[2];
  f[3] = mix(a, b, t) + step(a, b) + sign(a) + degrees(a) + radians(b) + smoothstep(a, b, t);
  vec3 c = cross(v[0], v[1]);
  f[4] = distance(v[0], v[1]) + length(v[2]) + dot(c, v[3]);
  uint borrow;
  u[0] = usubBorrow(u[1], u[2], borrow) + borrow;
  u[3] = atomicAdd(counter, 1u) + atomicMin(u[4], 2u) + atomicMax(u[5], 3u) + atomicAnd(u[6], 4u)
       + atomicOr(u[7], 5u) + atomicXor(u[0], 6u) + atomicExchange(u[1], 7u)
       + atomicCompSwap(u[2], 8u, 9u);
  i[0] = atomicMin(i[1], 2) + atomicMax(i[2], 3);
  bool e = subgroupElect();
  uvec4 ballot = subgroupBallot(e);
  u[4] = subgroupBallotBitCount(ballot) + subgroupBallotFindLSB(ballot)
       + subgroupBallotFindMSB(ballot) + subgroupBallotInclusiveBitCount(ballot)
       + subgroupBallotExclusiveBitCount(ballot) + uint(subgroupInverseBallot(ballot))
       + uint(subgroupBallotBitExtract(ballot, 3u));
  f[5] = subgroupShuffle(a, 1u) + subgroupShuffleXor(a, 1u) + subgroupShuffleUp(a, 1u)
       + subgroupShuffleDown(a, 1u);
  f[6] = subgroupQuadBroadcast(a, 1u) + subgroupQuadSwapHorizontal(a)
       + subgroupQuadSwapVertical(a) + subgroupQuadSwapDiagonal(a);
}
)";

// Whether a call or declaration in the module Text names a function
// containing Name.
bool callsFunctionNamed(const std::string &Text, const std::string &Name) {
  // Works on the printed module, one line at a time, so that the keyword and the name must stand
  // on the same line to count.
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    std::string Line = Text.substr(Start, End == std::string::npos ? End : End - Start);
    Start = End == std::string::npos ? Text.size() : End + 1;
    // In LLVM's text a declaration begins its line with "declare", and a call has the word between
    // spaces, also after "tail" or an assignment. A "define" line matches neither, so a function
    // that merely has a body in the module is not reported. Name may stand anywhere in the line,
    // which lets a plain name match a mangled one.
    if ((Line.rfind("declare ", 0) == 0 || Line.find(" call ") != std::string::npos) &&
        Line.find(Name) != std::string::npos)
      return true;
  }
  return false;
}

// Runs the same source at two precisions, since the precision can change which function a call is
// translated to, and the handlers have to take both.
TEST_F(BuiltinCallShaders, BoundFamiliesAreLoweredByTheFirstPipeline) {
  for (const char *Precision : {"highp", "mediump"}) {
    SCOPED_TRACE(Precision);
    std::string Source = BoundFamilies;
    Source.replace(Source.find("PRECISION"), 9, Precision);
    // The placeholder occurs twice, in the float and in the int precision statement. The first
    // replacement removed the earlier one, so the same search now finds the second; 9 is the
    // length of the word.
    Source.replace(Source.find("PRECISION"), 9, Precision);
    RoadOutcome Out = compile(Source, 2, true);
    EXPECT_TRUE(Out.Ok) << Out.Log;
    EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
    EXPECT_TRUE(Out.BrokenAt.empty());
    // Without this check, a missing entry would be read below as an empty text, in which no name
    // is found, and the checks on the lowered module would pass for nothing.
    ASSERT_TRUE(Out.Text.count(GLSLObservePoint::AfterFirstPipeline));
    const std::string &Translated = Out.Text[GLSLObservePoint::AfterTranslation];
    const std::string &Lowered = Out.Text[GLSLObservePoint::AfterFirstPipeline];
    // Names match as parts of longer ones, so "VEM::subgroup_ballot" also covers the bit count,
    // find and extract forms: if one of them were left after the pipeline, its check would fail.
    for (const char *Name : {"mix", "smoothstep", "cross", "distance", "usubBorrow", "atomicAdd",
                             "atomicCompSwap", "VEM::subgroup_elect", "VEM::subgroup_ballot",
                             "VEM::subgroup_shuffle_down", "VEM::subgroup_quadswap_diagonal"}) {
      // The name must be present before the pipeline; otherwise its absence afterwards would say
      // nothing about the lowering.
      EXPECT_TRUE(callsFunctionNamed(Translated, Name)) << Name;
      EXPECT_FALSE(callsFunctionNamed(Lowered, Name)) << Name;
    }
  }
}

// The float constants of an aggregate constant, in order.
void collectFloats(const Constant *C, std::vector<float> &Out) {
  // Handles three shapes: a single float, a packed sequence, and a nested aggregate whose operands
  // are visited in order. Appending to Out across the recursion keeps the columns of a matrix one
  // after another.
  if (const auto *F = dyn_cast<ConstantFP>(C)) {
    Out.push_back(F->getValueAPF().convertToFloat());
    return;
  }
  // LLVM packs arrays and vectors of simple constants into one data object without operands, so
  // the recursion below would find nothing in it; the elements have to be read by index.
  if (const auto *D = dyn_cast<ConstantDataSequential>(C)) {
    for (unsigned I = 0; I < D->getNumElements(); ++I)
      Out.push_back(D->getElementAsFloat(I));
    return;
  }
  for (unsigned I = 0; I < C->getNumOperands(); ++I)
    if (const auto *Op = dyn_cast<Constant>(C->getOperand(I)))
      collectFloats(Op, Out);
}

// yuv_2_rgb and rgb_2_yuv multiply vec4(c, 1.0) by the mat4x3 of their
// standard's coefficients: columns, then the offset.
TEST_F(BuiltinCallShaders, ColourConversionsCarryTheirCoefficients) {
  // The callback fills both vectors while compile runs, one entry in each per matrix call, so that
  // the same index in both means the same call.
  std::vector<std::vector<float>> Matrices;
  std::vector<bool> HomogeneousOperands;
  RoadOutcome Out = compile(
      "#version 300 es\n#extension GL_EXT_YUV_target : require\nprecision highp float;\n"
      "uniform vec3 c;\nlayout(location = 0) out vec4 o;\n"
      "void main() { o = vec4(yuv_2_rgb(c, itu_709) + rgb_2_yuv(c, itu_601_full_range)\n"
      "                     + yuv_2_rgb(c, itu_601), 1.0); }\n",
      1, true, [&](GLSLObservePoint Point, Module &M, ShaderModuleFlags &) {
        // The callback is invoked at several points. Collecting at more than one would add further
        // entries for the same calls and upset the count of three.
        if (Point != GLSLObservePoint::AfterTranslation)
          return;
        for (Instruction &I : instructions(*M.getFunction("glsl_main"))) {
          auto *Call = dyn_cast<CallInst>(&I);
          Function *Callee = Call ? Call->getCalledFunction() : nullptr;
          // An indirect call has no called function, hence the null check. The prefix is a mangled
          // name with length-prefixed parts, fmul and m4x3, so it picks out the multiplications
          // whose first operand is the 4 by 3 matrix.
          if (!Callee || !Callee->getName().startswith("_Z4fmul4m4x3") || Call->arg_size() != 2)
            continue;
          std::vector<float> Floats;
          // A matrix that is not constant leaves Floats empty but is still recorded, so it shows
          // up as a mismatch of its coefficients and not as a missing call.
          if (auto *Matrix = dyn_cast<Constant>(Call->getArgOperand(0)))
            collectFloats(Matrix, Floats);
          Matrices.push_back(Floats);
          // With three-element operands, mask entries 0 to 2 take the colour and entry 3 takes the
          // first element of the second operand, which must be a constant. That is the shape of
          // vec4(c, 1.0).
          auto *Shuffle = dyn_cast<ShuffleVectorInst>(Call->getArgOperand(1));
          HomogeneousOperands.push_back(Shuffle &&
                                        Shuffle->getShuffleMask() == ArrayRef<int>({0, 1, 2, 3}) &&
                                        isa<Constant>(Shuffle->getOperand(1)));
        }
      });
  EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
  // The loop below reads entries 0 to 2, so a wrong count has to end the test here.
  ASSERT_EQ(Matrices.size(), 3u);
  // The codes follow the order of the calls in the source: yuv_2_rgb with itu_709 is 3, rgb_2_yuv
  // with itu_601_full_range is 8 and yuv_2_rgb with itu_601 is 1.
  const uint32_t Codes[] = {3, 8, 1};
  for (unsigned K = 0; K < 3; ++K) {
    SCOPED_TRACE(Codes[K]);
    YuvCoefficients C;
    GetYuvToRgbCoefficients(&C, Codes[K]);
    std::vector<float> Expected;
    // Each array gives three floats, so the expected list has twelve: the three columns and then
    // the offset, in the order in which collectFloats visits the constant.
    for (const float *Column : {C.column0, C.column1, C.column2, C.offset})
      Expected.insert(Expected.end(), Column, Column + 3);
    EXPECT_EQ(Matrices[K], Expected);
    EXPECT_TRUE(HomogeneousOperands[K]);
  }
}

// An offset the language wants constant but that is not is the shader's
// error: the log says so at the call and the compile fails. Where the
// language (or GL_EXT_gpu_shader5) allows it, a gather takes it.
TEST_F(BuiltinCallShaders, NonConstantOffsetWhereNoneIsAllowed) {
  const char *Head = "precision highp float;\nuniform highp sampler2D s;\nuniform highp int k;\n"
                     "uniform highp vec2 uv;\nlayout(location = 0) out vec4 c;\n";
  struct Case {
    const char *version;
    const char *call;
    bool refused;
  };
  // The same textureGatherOffset call is refused in 310, but accepted in 320 and in 310 with the
  // extension. The last case passes a constant offset to textureOffset, to show that the offset's
  // form and not the function causes the refusal.
  const Case Cases[] = {
      {"#version 310 es\n", "textureOffset(s, uv, ivec2(k, 0))", true},
      {"#version 320 es\n", "textureLodOffset(s, uv, 0.0, ivec2(k, 0))", true},
      {"#version 310 es\n", "textureGatherOffset(s, uv, ivec2(k, 1))", true},
      {"#version 320 es\n", "textureGatherOffset(s, uv, ivec2(k, 1))", false},
      {"#version 310 es\n#extension GL_EXT_gpu_shader5 : require\n",
       "textureGatherOffset(s, uv, ivec2(k, 1))", false},
      {"#version 310 es\n", "textureOffset(s, uv, ivec2(1, 0))", false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(std::string(C.version) + C.call);
    RoadOutcome Out =
        compile(std::string(C.version) + Head + "void main() { c = " + C.call + "; }\n", 1, true);
    EXPECT_EQ(Out.Ok, !C.refused) << Out.Log;
    // The message must appear exactly when the case is refused, so an accepted call may not leave
    // it in the log as a mere warning either.
    EXPECT_EQ(Out.Log.find("the offset argument must be a constant expression") !=
                  std::string::npos,
              C.refused)
        << Out.Log;
    if (C.refused) {
      // One error and no more: the refused offset must not set off others after it.
      EXPECT_EQ(Out.Errors, 1u) << Out.Log;
      EXPECT_NE(Out.Log.find("0:7:"), std::string::npos) << Out.Log;
    }
  }
}

// What built-in calls ask of the first pipeline and tell the later passes:
// every built-in call lowers built-ins (0x40); the math and common ones ask
// for the interprocedural inliner (0x100); a mediump vec3 normalize in a
// fragment shader for the special-case precision pass (0x2000). Lookups
// note texture use (0x400), size queries 0x20000, shadow samplers 0x40000.
TEST_F(BuiltinCallShaders, CallsAskForTheirPassesAndNoteTheirFacts) {
  // pipelineSet and factsSet name bits that must be on, pipelineClear bits that must be off. A bit
  // in none of them is left open: the textureSize case says nothing about 0x100.
  struct Case {
    const char *expression;
    uint32_t pipelineSet, pipelineClear, factsSet;
  };
  // The first two cases set a limit to the inliner request: sin must not ask for 0x100 while exp
  // must. Likewise normalize has to raise 0x2000, which sin and exp may not.
  const Case Cases[] = {
      {"vec4(sin(x))", 0x40, 0x100 | 0x2000, 0},
      {"vec4(exp(x))", 0x40 | 0x100, 0x2000, 0},
      {"vec4(normalize(v), 1.0)", 0x40 | 0x100 | 0x2000, 0, 0},
      {"texture(s, v.xy)", 0x40, 0x100, 0x400},
      {"vec4(textureSize(s, 0), 0.0, 0.0)", 0x40, 0, 0x400 | 0x20000},
      {"vec4(texture(shadow, v))", 0x40, 0, 0x400 | 0x40000},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.expression);
    uint32_t Pipeline = 0, Facts = 0;
    RoadOutcome Out = compile(
        std::string("#version 300 es\nprecision mediump float;\nuniform float x;\n"
                    "uniform vec3 v;\nuniform sampler2D s;\nuniform mediump sampler2DShadow "
                    "shadow;\nlayout(location = 0) out vec4 o;\nvoid main() { o = ") +
            C.expression + "; }\n",
        1, true, [&](GLSLObservePoint Point, Module &, ShaderModuleFlags &Flags) {
          // The flags are copied right after translation, so whatever later stages do to them
          // cannot blur what the calls themselves asked for.
          if (Point == GLSLObservePoint::AfterTranslation) {
            Pipeline = Flags.pipelineFlags;
            Facts = Flags.factFlags;
          }
        });
    EXPECT_EQ(Out.InternalErrors, 0u) << Out.Log;
    // Comparing with the mask itself demands every bit of it: for the shadow lookup the facts must
    // hold both 0x400 and 0x40000, that is 0x40400, with other bits allowed.
    EXPECT_EQ(Pipeline & C.pipelineSet, C.pipelineSet);
    EXPECT_EQ(Pipeline & C.pipelineClear, 0u);
    EXPECT_EQ(Facts & C.factsSet, C.factsSet);
  }
}

// Each barrier() of a compute shader is counted for the compile driver.
TEST_F(BuiltinCallShaders, ComputeBarriersAreCounted) {
  // One barrier stands in wait and two in main, so a count that looked at main alone would give 2
  // instead of 3.
  RoadOutcome Out = compile("#version 310 es\nlayout(local_size_x = 8) in;\n"
                            "void wait() { barrier(); }\n"
                            "void main() { barrier(); wait(); barrier(); }\n",
                            2, true);
  ASSERT_TRUE(Out.Ok) << Out.Log;
  // Stops the test before the dereference below if the compile left no result.
  ASSERT_NE(Result, nullptr);
  EXPECT_EQ(Result->barrierCount, 3u);
}

} // namespace
} // namespace pxc
