// A compiler context with the driver's limits set, compiling sources from
// text (compile only) and returning the log.
#pragma once

#include "ShaderUnits.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl_compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pxc {

// The first lines of GLSL ES shaders.
inline const char *const Es310 = "#version 310 es\nprecision mediump float;\n";
inline const char *const Es320 = "#version 320 es\nprecision mediump float;\n";

enum Stage : uint32_t {
  Vertex = 0,
  Fragment = 1,
  Compute = 2,
  Geometry = 3,
  TessControl = 4,
  TessEvaluation = 5
};

// The log of a compile-only compile of the units as the stage, with the
// request's parse flags, in a desktop (Api 0) or ES (1) context ("internal
// errors" added when the compile counted any).
inline std::string compileOnlyLog(GLSLCompilerData &Data, const std::vector<std::string> &Units,
                                  uint32_t Kind, uint32_t ParseFlags = 0, uint32_t Api = 0) {
  ShaderUnits Sources(Units);
  GLSLShaderRequest Request = {};
  Data.languageProfile = Api; // "#version ... es" switches a desktop one to GLSL ES
  Request.compilerData = &Data;
  Sources.fill(Request);
  Request.shaderKind = Kind;
  Request.compileOnly = 1;
  Request.parseFlags = ParseFlags;
  GLSLInfoLog Log;
  InfoLogInit(&Log);
  GLSLCompileSource(&Request, nullptr, nullptr, &Log, 0);
  std::string Text;
  for (uint32_t I = 0; I < Log.stored; ++I)
    Text += InfoLogGetMessage(&Log, I)->text.text;
  if (Log.internalErrors)
    Text += "internal errors\n";
  InfoLogFree(&Log);
  Data.state->infoLog = nullptr;
  return Text;
}

class SourceCompileTest : public ::testing::Test {
protected:
  void SetUp() override {
    Data = GLSLCompilerData();
    ASSERT_EQ(GLSLInitCompiler(&Data), 1u);
    int32_t *L = Data.builtInLimits;
    L[GLSL_LIMIT_MAX_PATCH_VERTICES] = 32;
    L[GLSL_LIMIT_MAX_DRAW_BUFFERS] = 8;
    L[GLSL_LIMIT_MAX_CLIP_DISTANCES] = 8;
    L[GLSL_LIMIT_MAX_TEXTURE_COORDS] = 8;
    L[16] = 16;  // MaxCombinedTextureImageUnits
    L[23] = 256; // MaxGeometryOutputVertices
    L[45] = 8;   // MaxImageUnits
    L[GLSL_LIMIT_MAX_COMBINED_ATOMIC_COUNTERS] = 8;
    L[GLSL_LIMIT_MAX_ATOMIC_COUNTER_BINDINGS] = 2;
    L[42] = 20; // MaxAtomicCounterBufferSize: five counters
    L[58] = L[59] = 1024;
    L[60] = 64;
    L[GLSL_LIMIT_MAX_COMPUTE_WORK_GROUP_INVOCATIONS] = 1024;
    uint32_t *W = Data.driverWords;
    W[GLSL_DRIVER_MAX_UNIFORM_LOCATIONS] = 1024;
    W[GLSL_DRIVER_MAX_UNIFORM_BUFFER_BINDINGS] = 24;
    W[GLSL_DRIVER_MAX_SHADER_STORAGE_BUFFER_BINDINGS] = 8;
    W[GLSL_DRIVER_MAX_GEOMETRY_INVOCATIONS] = 32;
    W[GLSL_DRIVER_MAX_VERTEX_STREAMS] = 4;
    W[GLSL_DRIVER_MAX_VIEWS] = 2;
    Data.defaultPrecisions[GLSL_DEFAULT_PRECISION_VERTEX_FLOAT] = 3;
    Data.defaultPrecisions[GLSL_DEFAULT_PRECISION_VERTEX_INT] = 3;
    Data.defaultPrecisions[GLSL_DEFAULT_PRECISION_FRAGMENT_INT] = 2;
  }
  void TearDown() override { GLSLShutDownCompiler(&Data); }

public:
  // The log of a compile-only compile of the source as the stage.
  std::string compile(const std::string &Source, uint32_t Kind) {
    return compileUnits({Source}, Kind);
  }
  // The same for a compile of several units, each a shader of the program.
  std::string compileUnits(const std::vector<std::string> &Units, uint32_t Kind) {
    return compileOnlyLog(Data, Units, Kind);
  }

  struct Row {
    uint32_t Kind;
    std::string Source;
    std::string Messages; // empty: accepted
  };
  void check(const std::vector<Row> &Rows) {
    for (const Row &R : Rows)
      EXPECT_EQ(compile(R.Source, R.Kind), R.Messages) << R.Source;
  }

  GLSLCompilerData Data;
};

} // namespace pxc
