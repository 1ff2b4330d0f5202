//===- AllocationFailureTest.cpp - Every allocation of a compile fails ----===//
//
// Fails the first, second, ... allocation of a compile, up to the last one a
// whole compile makes, for a handful of shaders: each compile either
// succeeds or says "out of memory" in its log; it never crashes, and what it
// allocated is freed (the sanitizer build checks leaks). Fallbacks that a
// compile cannot show, as every later allocation fails too, are driven
// here one call at a time.
//
//===----------------------------------------------------------------------===//
#include "HandTreeFixture.h"
#include "glsl/frontend/driver/CompileDriver.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/sema/VariableSupport.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"
#include "glsl_compiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace pxc {
namespace {

struct SweepShader {
  const char *Name;
  uint32_t Stage; // 0 vertex, 1 fragment, 2 compute, 3 geometry
  std::vector<std::string> Units;
};

const std::vector<SweepShader> &sweepShaders() {
  static const std::vector<SweepShader> Shaders = {
      {"VertexWithBlocksAndCalls",
       0,
       {"#version 430\nstruct L { vec3 c; float k[2]; };\n"
        "layout(std140, binding = 1) uniform U { mat4 m; L l; } u;\n"
        "layout(location = 0) in vec4 p;\nout vec3 n;\n"
        "float twice(float x) { return x * 2.0; }\n"
        "void main() { L x = L(vec3(1.0), float[2](0.0, twice(1.0)));\n"
        "  n = x.c + u.l.c; gl_Position = u.m * p; }\n"}},
      {"FragmentWithMacrosAndLoops",
       1,
       {"#version 300 es\n#define SCALE(a) ((a) * 0.5)\n#if defined(SCALE) && 2 > 1\n"
        "precision mediump float;\n#endif\nuniform lowp sampler2D t;\nin vec2 uv;\nout vec4 c;\n"
        "void main() { c = vec4(0.0);\n"
        "  for (mediump int i = 0; i < 4; ++i) { c += SCALE(texture(t, uv + vec2(i))); }\n"
        "  if (c.x > 1.0) discard; }\n"}},
      {"ComputeWithSharedAndSwitch",
       2,
       {"#version 430\nlayout(local_size_x = 8) in;\nshared uint s[8];\n\n"
        "layout(std430, binding = 0) buffer B { uint v[]; };\n"
        "void main() { uint i = gl_LocalInvocationID.x; s[i] = i;\n"
        "  barrier(); switch (int(i)) { case 0: v[0] = s[1]; break; default: v[i] = s[0]; }\n"
        "  atomicAdd(v[1], 1u); }\n"}},
      {"TwoUnitsOfOneVertexShader",
       0,
       {"#version 150\nfloat g(float x);\nvoid main() { gl_Position = vec4(g(1.0)); }\n",
        "#version 150\nfloat g(float x) { return x * 2.0; }\n"}},
      {"GeometryWithErrors",
       3,
       {"#version 150\nlayout(triangles) in;\nlayout(line_strip, max_vertices = 4) out;\n"
        "void main() { undeclared = 1; int a[2] = int[3](1, 2, 3); EmitVertex(); }\n"}},
  };
  return Shaders;
}

struct CompileOutcome {
  bool Ok = false;
  std::string Log;
  uint32_t InternalErrors = 0;
  uint32_t OutOfMemory = 0;
};

// One compile through the driver (not compile only, whole-program checks
// and output names on), with allocation number FailAt failing (0: none).
// Allocations made before and after the compile itself never fail.
CompileOutcome compileWithFailureAt(const SweepShader &Shader, uint64_t FailAt,
                                    uint64_t *Allocations = nullptr) {
  CompileOutcome Outcome;
  GLSLCompilerData Data = {};
  Data.builtInLimits[GLSL_LIMIT_MAX_COMPUTE_WORK_GROUP_INVOCATIONS] = 1024;
  Data.builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_X] = 1;
  Data.builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_Y] = 1;
  Data.builtInLimits[GLSL_LIMIT_DEFAULT_LOCAL_SIZE_Z] = 1;
  Data.builtInLimits[23] = 256;                           // MaxGeometryOutputVertices
  Data.builtInLimits[58] = Data.builtInLimits[59] = 1024; // MaxComputeWorkGroupSize x, y
  Data.builtInLimits[60] = 64;                            // and z
  Data.layout.geometryMaxVertices = -1;
  Data.driverWords[GLSL_DRIVER_MAX_UNIFORM_LOCATIONS] = 1024;
  Data.driverWords[GLSL_DRIVER_MAX_UNIFORM_BUFFER_BINDINGS] = 24;
  Data.driverWords[GLSL_DRIVER_MAX_SHADER_STORAGE_BUFFER_BINDINGS] = 8;
  auto *State = static_cast<GLSLCompilerState *>(std::calloc(1, sizeof(GLSLCompilerState)));
  if (!State)
    return Outcome;
  State->owner = &Data;
  State->tables = SymTabListCreate();
  Data.state = State;
  Data.initialised = State->tables != nullptr;

  std::vector<const char *> Texts;
  for (const std::string &U : Shader.Units)
    Texts.push_back(U.c_str());
  std::vector<const char *const *> Strings;
  std::vector<uint32_t> Counts;
  for (const char *&T : Texts) {
    Strings.push_back(&T);
    Counts.push_back(1);
  }
  GLSLShaderRequest Request = {};
  Request.compilerData = &Data;
  Request.unitCount = uint32_t(Shader.Units.size());
  Request.stringCounts = Counts.data();
  Request.strings = Strings.data();
  Request.shaderKind = Shader.Stage;
  Request.wholeProgramChecks = 1;
  Request.outputNamesRequested = 1;

  GLSLInfoLog Log;
  InfoLogInit(&Log);
  GLSLModuleResult *Result = nullptr;
  uint32_t Flags = 0;
  SetFrontEndAllocationFailure(FailAt);
  Outcome.Ok = GLSLCompileSource(&Request, &Result, &Flags, &Log, 0);
  if (Allocations)
    *Allocations = FrontEndAllocationCount();
  SetFrontEndAllocationFailure(0);
  Outcome.InternalErrors = Log.internalErrors;
  Outcome.OutOfMemory = Log.outOfMemory;
  for (uint32_t I = 0; I < Log.stored; ++I)
    Outcome.Log += InfoLogGetMessage(&Log, I)->text.text;
  FreeGLSLModuleResult(Result);
  FreeOutputNameList(&Request);
  InfoLogFree(&Log);
  State->infoLog = nullptr;
  SymbolIdListFree(&State->builtInIds);
  GLSLFreeIntermediate(&State->intermediate);
  DestroyBuiltInSymbolTable(&Data);
  SymTabListFree(State->tables);
  std::free(State->moduleText);
  std::free(State);
  return Outcome;
}

void PrintTo(const SweepShader &Shader, std::ostream *OS) { *OS << Shader.Name; }

class AllocationFailureSweep : public ::testing::TestWithParam<SweepShader> {};

TEST_P(AllocationFailureSweep, EveryFailedAllocationEndsInOutOfMemoryOrAResult) {
  const SweepShader &Shader = GetParam();
  uint64_t Total = 0;
  CompileOutcome Clean = compileWithFailureAt(Shader, 0, &Total);
  ASSERT_GT(Total, 0u);
  bool ExpectOk = std::string(Shader.Name).find("Errors") == std::string::npos;
  ASSERT_EQ(Clean.Ok, ExpectOk) << Clean.Log;
  for (uint64_t FailAt = 1; FailAt <= Total; ++FailAt) {
    uint64_t Made = 0;
    CompileOutcome Outcome = compileWithFailureAt(Shader, FailAt, &Made);
    // The first compile of a thread may allocate a little more than later
    // ones: a compile that reached no failure is the clean one.
    if (Outcome.Ok || Made < FailAt) {
      EXPECT_EQ(Outcome.Ok, Clean.Ok) << "allocation " << FailAt << " of " << Total;
      EXPECT_EQ(Outcome.Log, Clean.Log) << "allocation " << FailAt << " of " << Total;
    } else {
      EXPECT_NE(Outcome.Log.find("out of memory"), std::string::npos)
          << "allocation " << FailAt << " of " << Total
          << " failed the compile without saying why (internal errors " << Outcome.InternalErrors
          << ", out of memory " << Outcome.OutOfMemory << "):\n"
          << Outcome.Log;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shaders, AllocationFailureSweep, ::testing::ValuesIn(sweepShaders()),
                         [](const ::testing::TestParamInfo<SweepShader> &Info) {
                           return std::string(Info.param.Name);
                         });

// The variables a shader marks used go to a list, for the program's next
// shader to unmark. A mark made while the list cannot grow is forgotten
// all the same (every variable in reach is unmarked then), so the next
// shader may still make any of them invariant; the list serves again
// after that.
class ShaderUseListTest : public HandTreeFixture {
protected:
  std::vector<SymbolId> outputs(uint32_t Count) {
    std::vector<SymbolId> Ids;
    for (uint32_t I = 0; I < Count; ++I) {
      FullySpecifiedType Record;
      ASTInitFullySpecifiedType(&Record);
      Record.type.storageQualifier = GSQ_VertexOut;
      Record.type.typeSpecifier = GTS_Float;
      std::string Name = "o" + std::to_string(++Made);
      SymbolId Id = 0;
      EXPECT_TRUE(CreateVariableSymbol(Data.state, Program, Name.c_str(), &Record, false, &Id));
      Ids.push_back(Id);
    }
    return Ids;
  }
  FullySpecifiedType *record(SymbolId Id) {
    return static_cast<FullySpecifiedType *>(SymTabGetData(Program, Id));
  }
  bool used(SymbolId Id) { return record(Id)->usageFlags & UF_UsedInShader; }
  // The log of "invariant name;" on the variable.
  std::string declareInvariant(SymbolId Id) {
    ScannerToken Token = {};
    Token.code = TK_Identifier;
    Token.text = SymTabGetEntry(Program, Id)->name;
    uint32_t Before = Log->stored;
    EXPECT_TRUE(DeclareInvariant(&Context, &Token));
    std::string Messages;
    for (uint32_t I = Before; I < Log->stored; ++I)
      Messages += InfoLogGetMessage(Log.get(), I)->text.text;
    return Messages;
  }
};

TEST_F(ShaderUseListTest, MarksMadeWhileTheListCannotGrowAreForgotten) {
  // Marks made before the allocations fail: none (the list has no room
  // yet) and 16 (its first block is full).
  for (uint32_t Before : {0u, 16u}) {
    std::vector<SymbolId> Vars = outputs(Before + 3);
    for (uint32_t I = 0; I < Vars.size(); ++I) {
      if (I == Before)
        SetFrontEndAllocationFailure(1);
      MarkUsedInShader(&Context, Vars[I], record(Vars[I]), UF_Written);
    }
    SetFrontEndAllocationFailure(0);
    EXPECT_TRUE(Context.shaderUsesIncomplete) << Before;
    for (SymbolId Id : Vars)
      EXPECT_TRUE(used(Id)) << Before;
    EXPECT_EQ(declareInvariant(Vars.back()),
              "ERROR: 0:0: '" + std::string(SymTabGetEntry(Program, Vars.back())->name) +
                  "' : cannot make a variable invariant after its use\n")
        << Before;

    ForgetShaderUses(&Context);
    for (SymbolId Id : Vars) {
      EXPECT_FALSE(used(Id)) << Before;
      EXPECT_TRUE(record(Id)->usageFlags & UF_Written) << Before;
      EXPECT_EQ(declareInvariant(Id), "") << Before;
    }
    MarkUsedInShader(&Context, Vars[0], record(Vars[0]), UF_Read);
    EXPECT_EQ(Context.shaderUses.count, 1u) << Before;
    ForgetShaderUses(&Context);
    EXPECT_FALSE(used(Vars[0])) << Before;
  }
}

} // namespace
} // namespace pxc
