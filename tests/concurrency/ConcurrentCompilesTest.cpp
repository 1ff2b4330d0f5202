//===- ConcurrentCompilesTest.cpp - Compiles from eight threads at once ---===//
//
// Drivers compile on several threads at once. Eight threads run GLSL and
// OpenCL compiles of valid and invalid sources, interleaved differently on
// each thread, and every result (status, log, stored bitcode) must be the
// one the same source gives on one thread alone. CI builds this test with
// ThreadSanitizer (scripts/sanitize-threads.sh), which reports any race the
// compiles hit.
//
//===----------------------------------------------------------------------===//
#include "api/ocl/OCLProgramRelease.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"
#include "ocl_compiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pxc {
namespace {

constexpr unsigned ThreadCount = 8;
constexpr unsigned CompilesPerThread = 40;

struct Job {
  bool IsGLSL;
  uint32_t Stage; // GLSL only
  std::string Source;
};

// What a compile gave; equal results compare equal.
struct Result {
  int Status = -1;
  std::string Log;
  std::string Bitcode;
  bool operator==(const Result &O) const {
    return Status == O.Status && Log == O.Log && Bitcode == O.Bitcode;
  }
};

Result compileGLSL(const Job &J) {
  GLSLCompilerData Data = {};
  Data.builtInLimits[GLSL_LIMIT_MAX_COMPUTE_WORK_GROUP_INVOCATIONS] = 1024;
  Data.builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_X] = 1;
  Data.builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_Y] = 1;
  Data.builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_Z] = 1;
  Data.builtInLimits[58] = Data.builtInLimits[59] = 1024; // MaxComputeWorkGroupSize x, y
  Data.builtInLimits[60] = 64;                            // and z
  Data.layout.geometryMaxVertices = -1;
  Data.driverWords[GLSL_DRIVER_MAX_UNIFORM_LOCATIONS] = 1024;
  Data.driverWords[GLSL_DRIVER_MAX_UNIFORM_BUFFER_BINDINGS] = 24;
  Data.driverWords[GLSL_DRIVER_MAX_SHADER_STORAGE_BUFFER_BINDINGS] = 8;
  Result R;
  auto *State = static_cast<GLSLCompilerState *>(std::calloc(1, sizeof(GLSLCompilerState)));
  if (!State)
    return R;
  State->owner = &Data;
  State->tables = SymTabListCreate();
  Data.state = State;
  Data.initialised = State->tables != nullptr;

  const char *Text = J.Source.c_str();
  const char *const *Strings[] = {&Text};
  uint32_t Counts[] = {1};
  GLSLShaderRequest Request = {};
  Request.compilerData = &Data;
  Request.unitCount = 1;
  Request.stringCounts = Counts;
  Request.strings = Strings;
  Request.shaderKind = J.Stage;
  Request.compileOnly = 1;
  Request.wholeProgramChecks = 1;
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  R.Status = GLSLCompileSource(&Request, nullptr, nullptr, &Log, 0) ? 0 : 1;
  for (uint32_t I = 0; I < Log.stored; ++I)
    R.Log += InfoLogGetMessage(&Log, I)->text.text;
  InfoLogFree(&Log);
  State->infoLog = nullptr;
  SymbolIdListFree(&State->builtInIds);
  GLSLFreeIntermediate(&State->intermediate);
  DestroyBuiltInSymbolTable(&Data);
  SymTabListFree(State->tables);
  std::free(State->moduleText);
  std::free(State);
  return R;
}

Result buildOpenCL(const Job &J) {
  ComputeProgram Program = {};
  OCLBuildRequest Request = {};
  Request.source = J.Source.c_str();
  Request.sourceSize = uint32_t(J.Source.size());
  Request.options = "";
  Request.deviceFlags = 0x80;
  Request.program = &Program;
  Result R;
  R.Status = OCLBuildProgram(&Request);
  R.Log = Program.log ? Program.log : "";
  if (Program.bitcode)
    R.Bitcode.assign(reinterpret_cast<const char *>(Program.bitcode), Program.bitcodeSize);
  ocl::releaseOpenCLProgram(Program);
  return R;
}

Result run(const Job &J) { return J.IsGLSL ? compileGLSL(J) : buildOpenCL(J); }

std::string readKernel(const char *Name) {
  std::ifstream In(std::string(CONCURRENCY_OCL_KERNEL_DIR) + "/" + Name);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

std::vector<Job> jobs() {
  std::vector<Job> Jobs = {
      {true, 0,
       "#version 430\nstruct L { vec3 c; float k[2]; };\n"
       "layout(std140, binding = 1) uniform U { mat4 m; L l; } u;\n"
       "layout(location = 0) in vec4 p;\nout vec3 n;\n"
       "float twice(float x) { return x * 2.0; }\n"
       "void main() { n = u.l.c * twice(1.0); gl_Position = u.m * p; }\n"},
      {true, 1,
       "#version 300 es\nprecision mediump float;\nuniform lowp sampler2D t;\nin vec2 uv;\n"
       "out vec4 c;\nvoid main() { c = vec4(0.0);\n"
       "  for (mediump int i = 0; i < 4; ++i) { c += texture(t, uv + vec2(i)); } }\n"},
      {true, 2,
       "#version 430\nlayout(local_size_x = 8) in;\nshared uint s[8];\n"
       "layout(std430, binding = 0) buffer B { uint v[]; };\n"
       "void main() { uint i = gl_LocalInvocationID.x; s[i] = i; barrier();\n"
       "  atomicAdd(v[0], s[(i + 1u) % 8u]); }\n"},
      // Invalid GLSL: an undeclared name, a type mismatch, a broken statement.
      {true, 0, "#version 330\nvoid main() { gl_Position = undeclared; }\n"},
      {true, 1, "#version 330\nout vec4 c;\nvoid main() { c = vec3(1.0); int a = 1.5; }\n"},
      {true, 0, "#version 330\nvoid main() { if ( { }\n"},
      {false, 0, readKernel("arithmetic.cl")},
      {false, 0, readKernel("local_reduce.cl")},
      {false, 0, readKernel("particles_struct.cl")},
      // Invalid OpenCL C: a syntax error, an undeclared name, a wrong type.
      {false, 0, "kernel void f(global int *p) { p[0] = ; }\n"},
      {false, 0, "kernel void f(global int *p) { p[0] = missing(1); q = 2; }\n"},
      {false, 0, "kernel void f(global float4 *p) { int2 x = p[0]; }\n"},
  };
  return Jobs;
}

TEST(ConcurrentCompiles, EightThreadsGiveTheOneThreadResults) {
  const std::vector<Job> Jobs = jobs();
  std::vector<Result> Expected;
  for (const Job &J : Jobs)
    Expected.push_back(run(J));
  // The table holds what it says: valid sources build, invalid ones fail
  // with a log.
  for (size_t I = 0; I < Jobs.size(); ++I) {
    bool Invalid = I % 6 >= 3;
    EXPECT_EQ(Expected[I].Status != 0, Invalid) << "job " << I << ": " << Expected[I].Log;
    if (Invalid) {
      EXPECT_FALSE(Expected[I].Log.empty()) << "job " << I;
    }
  }

  // Each thread walks the jobs with its own stride and start, so that
  // different sources and both languages overlap in time.
  std::vector<std::vector<std::string>> Mismatches(ThreadCount);
  std::vector<std::thread> Threads;
  for (unsigned T = 0; T < ThreadCount; ++T)
    Threads.emplace_back([&, T] {
      size_t Index = T;
      const size_t Stride = (T % 2) ? 5 : 7; // both prime to the job count
      for (unsigned N = 0; N < CompilesPerThread; ++N) {
        Index = (Index + Stride) % Jobs.size();
        if (!(run(Jobs[Index]) == Expected[Index]))
          Mismatches[T].push_back("thread " + std::to_string(T) + ", compile " + std::to_string(N) +
                                  ": job " + std::to_string(Index));
      }
    });
  for (std::thread &Th : Threads)
    Th.join();
  for (const auto &List : Mismatches)
    for (const std::string &M : List)
      ADD_FAILURE() << M << " differs from its one-thread result";
}

} // namespace
} // namespace pxc
