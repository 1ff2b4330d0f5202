//===- GLSLIntermediateFuzzTarget.cpp - Damaged intermediates read back ---===//
//
// The module part of an intermediate comes back from the caller's cache, so
// its reader takes outside input. Each shader is compiled from its sources
// once per process; every input then gets a fresh compiler context and a
// copy of that compile's record with the input as its module part, as a
// driver's later compile from the cache does.
//
//===----------------------------------------------------------------------===//
#include "GLSLIntermediateFuzzTarget.h"

#include "glsl/codegen/GLSLDriverHooks.h"
#include "glsl/codegen/GLSLModuleDriver.h"
#include "glsl/frontend/builtins/BuiltInLimitDefaults.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/driver/DriverSettingDefaults.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl_compiler.h"

#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdlib>
#include <cstring>

namespace pxc {
namespace glslfuzz {

namespace {

struct FuzzShader {
  uint32_t stage;
  const char *source;
};

// Realistic shaders of four stages: resource entries with members, struct
// members holding samplers, built-ins the IR generation declares itself.
const FuzzShader Shaders[] = {
    {0, R"(#version 430
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(std140, binding = 0) uniform View { mat4 projection; vec4 eye; } view;
uniform mat4 model;
out vec2 texCoord;
out float depth;
void main() {
  vec4 world = model * vec4(position, 1.0);
  texCoord = uv;
  depth = distance(view.eye.xyz, world.xyz);
  gl_Position = view.projection * world;
  gl_PointSize = 1.0;
}
)"},
    {1, R"(#version 430
in vec2 texCoord;
layout(binding = 0) uniform sampler2D albedo;
struct Lamp { vec4 direction; vec4 colour; };
layout(std140, binding = 1) uniform Lamps { Lamp lamps[3]; int count; };
layout(location = 0) out vec4 colour;
void main() {
  vec3 sum = vec3(0.1);
  for (int i = 0; i < count; ++i)
    sum += max(lamps[i].direction.z, 0.0) * lamps[i].colour.rgb;
  colour = vec4(sum, 1.0) * texture(albedo, texCoord) + gl_FragCoord * 0.0;
}
)"},
    {2, R"(#version 430
layout(local_size_x = 32) in;
layout(std430, binding = 0) buffer Values { float values[]; } source;
layout(std430, binding = 1) buffer Sums { float sums[]; } target;
shared float partial[32];
void main() {
  partial[gl_LocalInvocationIndex] = source.values[gl_GlobalInvocationID.x];
  barrier();
  if (gl_LocalInvocationIndex == 0u) {
    float total = 0.0;
    for (int k = 0; k < 32; ++k)
      total += partial[k];
    target.sums[gl_WorkGroupID.x] = total;
  }
}
)"},
    {3, R"(#version 430
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
in vec2 texCoord[];
out vec2 uv;
uniform int layer;
void main() {
  for (int i = 0; i < 3; ++i) {
    gl_Layer = layer;
    uv = texCoord[i];
    gl_Position = gl_in[i].gl_Position;
    EmitVertex();
  }
  EndPrimitive();
}
)"},
    {1, R"(#version 310 es
precision highp float;
struct Surface { vec4 tint; mediump sampler2D map; };
struct Material { float gloss; Surface base; Surface detail; };
uniform Material material;
in vec2 uv;
layout(location = 0) out vec4 colour;
vec4 shade(Surface s) { return texture(s.map, uv) * s.tint; }
void main() { colour = (shade(material.base) + shade(material.detail)) * material.gloss; }
)"},
};
constexpr unsigned ShaderCount = sizeof(Shaders) / sizeof(Shaders[0]);

// A context with a driver's usual limits and settings.
bool initContext(GLSLCompilerData &Data) {
  registerGLSLCodeGenerator();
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

void verifyAtEveryPoint(GLSLObservePoint, llvm::Module &M, ShaderModuleFlags &,
                        ZYTTargetMachine &) {
  if (llvm::verifyModule(M, &llvm::errs()))
    __builtin_trap();
}

// One compile of the stage, from the source (null: from the state's
// intermediate alone); traps on a failure the log does not explain.
bool compileStage(GLSLCompilerData &Data, uint32_t Stage, const char *Source) {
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
  GLSLDriverHooks Hooks;
  Hooks.observe = verifyAtEveryPoint;
  GLSLDriverHooks *Previous = setGLSLDriverHooks(&Hooks);
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  GLSLModuleResult *Result = nullptr;
  uint32_t Flags = 0;
  bool Ok = GLSLCompileSource(&Request, &Result, &Flags, &Log, 0);
  setGLSLDriverHooks(Previous);
  if (!Ok && !Log.errors && !Log.internalErrors)
    __builtin_trap();
  FreeGLSLModuleResult(Result);
  InfoLogFree(&Log);
  Data.state->infoLog = nullptr;
  return Ok;
}

// The record the shader's compile from sources wrote, made once; null when
// the compile failed.
const GLSLIntermediate *writtenRecord(unsigned Shader) {
  static GLSLIntermediate *Records[ShaderCount] = {};
  static bool Made[ShaderCount] = {};
  if (!Made[Shader]) {
    Made[Shader] = true;
    GLSLCompilerData Data;
    if (initContext(Data)) {
      if (compileStage(Data, Shaders[Shader].stage, Shaders[Shader].source))
        std::swap(Records[Shader], Data.state->intermediate);
      GLSLShutDownCompiler(&Data);
    }
  }
  return Records[Shader];
}

} // namespace

unsigned intermediateShaderCount() { return ShaderCount; }

std::vector<uint8_t> intermediateSeed(unsigned Shader) {
  std::vector<uint8_t> Seed(1, uint8_t(Shader));
  const GLSLIntermediate *Record = Shader < ShaderCount ? writtenRecord(Shader) : nullptr;
  if (Record && Record->moduleBytes)
    Seed.insert(Seed.end(), Record->moduleBytes, Record->moduleBytes + Record->moduleSize);
  return Seed;
}

bool readOneIntermediateInput(const uint8_t *Bytes, size_t Size) {
  if (Size < 1)
    return false;
  unsigned Shader = Bytes[0] % ShaderCount;
  const GLSLIntermediate *Written = writtenRecord(Shader);
  if (!Written)
    __builtin_trap(); // the shaders themselves compile
  GLSLCompilerData Data;
  if (!initContext(Data))
    return false;
  GLSLIntermediate *Supplied = CopyGLSLIntermediate(Written);
  size_t ImageSize = Size - 1;
  uint8_t *Image = static_cast<uint8_t *>(std::malloc(ImageSize ? ImageSize : 1));
  if (!Supplied || !Image) {
    std::free(Image);
    GLSLFreeIntermediate(&Supplied);
    GLSLShutDownCompiler(&Data);
    return false;
  }
  std::memcpy(Image, Bytes + 1, ImageSize);
  std::free(Supplied->moduleBytes);
  Supplied->moduleBytes = Image;
  Supplied->moduleSize = ImageSize;
  Data.state->intermediate = Supplied;

  bool Ok = compileStage(Data, Shaders[Shader].stage, nullptr);
  // Read or refused, the caller's record is what the caller gave.
  if (Data.state->intermediate != Supplied || Supplied->moduleBytes != Image ||
      Supplied->moduleSize != ImageSize || std::memcmp(Image, Bytes + 1, ImageSize))
    __builtin_trap();
  GLSLShutDownCompiler(&Data); // frees the record
  return Ok;
}

} // namespace glslfuzz
} // namespace pxc
