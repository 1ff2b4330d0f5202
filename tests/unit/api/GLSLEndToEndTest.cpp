//===- GLSLEndToEndTest.cpp - Shaders through the whole GLSL road ---------===//
//
// Shaders compiled as the graphics driver compiles them (GLSLInitCompiler,
// GLSLCompileToPolyvex with the back end's compile input,
// GLSLFreeCompiledPolyvexProgram), the stand-in back end behind: what the
// compiled program holds, the failure paths through the stand-in's
// switches, and compute shaders run as one work-group in the stand-in's
// evaluator from the records the back end received, with the constant
// bank its hardware program keeps.
//
//===----------------------------------------------------------------------===//
#include "KernelLaunch.h"

#include "glsl/codegen/GLSLDriverHooks.h"
#include "glsl/codegen/GLSLModuleDriver.h"
#include "glsl/frontend/builtins/BuiltInLimitDefaults.h"
#include "glsl/frontend/driver/DriverSettingDefaults.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl_compiler.h"
#include "kld_polyvex.h"
#include "polyvex_listing/PolyvexListing.h"
#include "testing/kld_standin_eval.h"

#include "llvm/IR/Verifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

// Named: unity builds compile the test files of this folder together.
namespace glsl_end_to_end_test {

using pxc::listing::CodeReadBack;
using pxc::listing::readHardwareCode;

enum : uint32_t {
  Vertex = 0,
  Fragment = 1,
  Compute = 2,
  Geometry = 3,
  TessControl = 4,
  TessEvaluation = 5
};

struct UniformBlockRow;

class GLSLEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    pxc::registerGLSLCodeGenerator();
    LiveSetups = KLDStandInLiveRenderTargetSetups();
    LivePrograms = KLDStandInLiveHwPrograms();
    ASSERT_TRUE(GLSLInitCompiler(&Data));
    pxc::SetDefaultBuiltInLimits(Data.builtInLimits);
    pxc::SetDefaultDriverSettings(Data.driverWords);
    // The driver's patch size and geometry input limit, as pxc gives them.
    Data.driverWords[GLSL_DRIVER_OUTPUT_PATCH_SIZE] = 3;
    Data.driverWords[GLSL_DRIVER_GEOMETRY_INPUT_INDEX_LIMIT] = 6;
    pxc::SetDriverDefaultPrecisions(Data);
    Shader.compilerData = &Data;
    Shader.targetLimitWord = 50;
    Shader.wholeProgramChecks = 1;
    Input.tessellation = &Tessellation;
    Request.shader = &Shader;
    Request.backEndInput = &InputSlot;
  }
  void TearDown() override {
    GLSLFreeCompiledPolyvexProgram(&Data, Result);
    Result = nullptr;
    GLSLShutDownCompiler(&Data);
    KLDStandInSetCompileFails(0);
    KLDStandInFailRenderTargetSetups(-1);
    EXPECT_EQ(KLDStandInLiveRenderTargetSetups(), LiveSetups) << "a setup leaked";
    EXPECT_EQ(KLDStandInLiveHwPrograms(), LivePrograms) << "a hardware program leaked";
  }

  GLSLCompiledProgram *compile(const char *Source, uint32_t Kind) {
    GLSLFreeCompiledPolyvexProgram(&Data, Result);
    Text = Source;
    Strings[0] = Text.c_str();
    Units[0] = Strings;
    Shader.unitCount = 1;
    Shader.stringCounts = &One;
    Shader.strings = Units;
    Shader.shaderKind = Kind;
    Input = PolyvexHwCompileInput();
    Input.tessellation = &Tessellation;
    Result = GLSLCompileToPolyvex(&Request);
    return Result;
  }
  std::string log() const { return Result && Result->infoLog ? Result->infoLog : ""; }

  // compile, with the LLVM verifier run on the module after translation
  // (the library's own build runs none): false when it found it broken.
  bool compileVerified(const char *Source, uint32_t Kind) {
    bool Broken = false;
    pxc::GLSLDriverHooks Hooks;
    Hooks.observe = [&](pxc::GLSLObservePoint Point, llvm::Module &M, pxc::ShaderModuleFlags &,
                        pxc::ZYTTargetMachine &) {
      if (Point == pxc::GLSLObservePoint::AfterTranslation && llvm::verifyModule(M, &llvm::errs()))
        Broken = true;
    };
    pxc::GLSLDriverHooks *Previous = pxc::setGLSLDriverHooks(&Hooks);
    compile(Source, Kind);
    pxc::setGLSLDriverHooks(Previous);
    return !Broken;
  }

  // Compiles a compute shader, the verifier run after translation, and
  // runs it once over Words; empty, with a failure, when it did not compile.
  std::vector<uint32_t> compileAndRun(const std::string &Source, std::vector<uint32_t> Words);

  const PolyvexHwProgram *hardware() const {
    return Result && Result->polyvexProgram ? Result->polyvexProgram->hwProgram : nullptr;
  }

  // The records the back end received, read back from the hardware code.
  std::vector<PolyvexInst> records() const {
    std::vector<PolyvexInst> Records;
    const PolyvexHwProgram *Hw = hardware();
    EXPECT_NE(Hw, nullptr);
    if (Hw) {
      EXPECT_EQ(readHardwareCode(*Hw, Records), CodeReadBack::Done);
    }
    return Records;
  }

  // The vertex shader's output words (Words, first words by key Keys) that
  // the geometry shader just compiled reads through its input map, as a
  // driver fills the map from the interface table alone.
  std::multiset<uint32_t> geometryReadsOf(const std::map<uint32_t, uint32_t> &Keys,
                                          const std::vector<uint32_t> &Words) const;

  // The input registers the code reads.
  std::set<uint32_t> inputRegistersRead() const {
    std::set<uint32_t> Read;
    for (const PolyvexInst &I : records())
      for (const PolyvexOperand &Source : I.src)
        if (Source.regKind == 1)
          Read.insert(Source.regNumber);
    return Read;
  }

  // The output slots of a shader writing its varyings lie on output words
  // the code writes: the back end's table keeps each component (used mask
  // = write mask), the output entries get hardware registers, and no two
  // slots share a word.
  void expectSlotsOnWrittenWords(const char *Source, uint32_t Kind) {
    SCOPED_TRACE(Source);
    ASSERT_NE(compile(Source, Kind), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::vector<bool> Taken(256, false);
    uint32_t Checked = 0;
    for (uint32_t I = 0; I < Result->outputSlotCount; ++I) {
      const GLSLOutputSlot &Slot = Result->outputSlots[I];
      if (Slot.key > 60)
        continue; // the driver's own values, which these shaders never write
      SCOPED_TRACE("slot key " + std::to_string(Slot.key));
      ++Checked;
      ASSERT_NE(Slot.firstRegister, UINT32_MAX);
      EXPECT_EQ(Slot.usedMask, Slot.writeMask);
      for (uint32_t C = 0; C < Slot.count && Slot.firstRegister + C < Taken.size(); ++C) {
        EXPECT_FALSE(Taken[Slot.firstRegister + C]) << "word " << Slot.firstRegister + C;
        Taken[Slot.firstRegister + C] = true;
      }
    }
    EXPECT_GE(Checked, 3u);
    const GLSLInterfaceTable *Table = Result->interfaceTable;
    ASSERT_NE(Table, nullptr);
    for (uint32_t I = 0; I < Table->entryCount; ++I) {
      const GLSLInterfaceEntry &E = Table->entries[I];
      // Desktop declares the captured point size, which none of these
      // shaders asks the code to write.
      if (E.storage == 10 && E.builtIn < 200 && E.builtIn != 168) {
        EXPECT_NE(E.hwRegister, -1) << E.name;
      }
    }
  }

  // Runs a vertex shader's code with the attribute register of each
  // location's rank holding location + 1 in every channel (Locations in
  // ascending order), as the driver fetches them; the position it writes,
  // or nothing when the code does not finish.
  std::vector<float> positionFromRankedAttributes(const std::set<uint32_t> &Locations) const {
    std::vector<PolyvexInst> Records = records();
    if (Records.empty())
      return {};
    KLDStandInWorkItem *W = pxc::test::createShaderWorkItem(Records.data(), hardware());
    uint32_t Rank = 0;
    for (uint32_t L : Locations) {
      const float Value = float(L + 1);
      uint32_t Bits;
      std::memcpy(&Bits, &Value, sizeof Bits);
      for (uint32_t Channel = 0; Channel < 4; ++Channel)
        KLDStandInSetRegister(W, 11, 0, Rank, Channel, Bits);
      ++Rank;
    }
    std::vector<float> Position;
    const int Run = KLDStandInRun(W, 10000, 0);
    EXPECT_EQ(Run, KLD_STANDIN_FINISHED) << KLDStandInRunMessage(W);
    for (uint32_t Channel = 0; Run == KLD_STANDIN_FINISHED && Channel < 4; ++Channel) {
      const uint32_t Bits = KLDStandInGetRegister(W, 12, 0, Channel, 0); // output words
      float Value;
      std::memcpy(&Value, &Bits, sizeof Value);
      Position.push_back(Value);
    }
    KLDStandInDestroyWorkItem(W);
    return Position;
  }

  // Defined beside its tests.
  void expectUniformBlockReads(const UniformBlockRow &R);

  GLSLCompilerData Data = {};
  GLSLShaderRequest Shader = {};
  GLSLCompileRequest Request = {};
  PolyvexTessellationInfo Tessellation = {};
  PolyvexHwCompileInput Input = {};
  PolyvexHwCompileInput *InputSlot = &Input;
  GLSLCompiledProgram *Result = nullptr;
  std::string Text;
  const char *Strings[1] = {};
  const char *const *Units[1] = {};
  const uint32_t One = 1;
  unsigned LiveSetups = 0, LivePrograms = 0;
};

const char *const DoublingShader = "#version 310 es\n"
                                   "layout(local_size_x = 8) in;\n"
                                   "layout(std430, binding = 0) buffer B { uint v[]; } b;\n"
                                   "void main() {\n"
                                   "  uint i = gl_LocalInvocationID.x;\n"
                                   "  b.v[i] = i * 2u + 5u;\n"
                                   "}\n";

// A storage buffer's base address: the words the code reads it from
// (constant bank 25, register 0, x the low and y the high half).
void placeBuffer(KLDStandInWorkItem *W, uint64_t Address) {
  KLDStandInSetRegister(W, 2, 25, 0, 0, uint32_t(Address));
  KLDStandInSetRegister(W, 2, 25, 0, 1, uint32_t(Address >> 32));
}

// Compute shaders run as one work-group of eight over one buffer of 16
// words (the first eight 10 + i on entry), against the values computed
// here.
TEST_F(GLSLEndToEnd, ComputeShadersRunAsOneWorkGroup) {
  struct Row {
    const char *Name;
    const char *Source;
    uint32_t (*Expected)(uint32_t Word); // of each of the 16 words
  };
  const Row Rows[] = {
      {"buffer writes from the local id", DoublingShader,
       [](uint32_t W) { return W < 8 ? W * 2 + 5 : 0u; }},
      {"shared memory across a barrier",
       "#version 310 es\nlayout(local_size_x = 8) in;\n"
       "layout(std430, binding = 0) buffer B { uint v[]; } b;\n"
       "shared uint tile[8];\n"
       "void main() {\n"
       "  uint i = gl_LocalInvocationIndex;\n"
       "  tile[i] = b.v[i] * 3u;\n"
       "  barrier();\n"
       "  b.v[i + 8u] = tile[7u - i] + 1u;\n"
       "}\n",
       [](uint32_t W) { return W < 8 ? 10 + W : (10 + (15 - W)) * 3 + 1; }},
      // A half's encoding (the half form of fract leaves one) that one
      // work-item stores in shared memory is one for the work-item that
      // reads it.
      {"medium-precision values through shared memory",
       "#version 310 es\nprecision mediump float;\nlayout(local_size_x = 8) in;\n"
       "layout(std430, binding = 0) buffer B { uint v[]; } b;\n"
       "shared mediump float tile[8];\n"
       "void main() {\n"
       "  uint i = gl_LocalInvocationIndex;\n"
       "  mediump float x = float(b.v[i]);\n"
       "  tile[i] = fract(x * 0.25);\n"
       "  barrier();\n"
       "  b.v[i + 8u] = uint(tile[7u - i] * 8.0);\n"
       "}\n",
       [](uint32_t W) { return W < 8 ? 10 + W : (10 + (15 - W)) % 4 * 2; }},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    ASSERT_NE(compile(R.Source, Compute), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    EXPECT_EQ(Result->workGroupSize[0], 8u);
    EXPECT_EQ(Result->workGroupSize[1], 1u);
    std::vector<PolyvexInst> Records = records();
    ASSERT_FALSE(Records.empty());
    EXPECT_TRUE(pxc::listing::checkInsts(Records.data()).empty());

    constexpr uint32_t Items = 8;
    constexpr uint64_t Address = 0x100000000ull;
    std::vector<uint32_t> Buffer(2 * Items, 0);
    for (uint32_t I = 0; I != Items; ++I)
      Buffer[I] = 10 + I;
    KLDStandInGroup *Group = pxc::test::createShaderGroup(Records.data(), Items, hardware());
    ASSERT_EQ(KLDStandInMapGlobal(KLDStandInGroupWorkItem(Group, 0), Address, Buffer.data(),
                                  Buffer.size() * sizeof(uint32_t)),
              0);
    for (uint32_t I = 0; I != Items; ++I) {
      KLDStandInWorkItem *W = KLDStandInGroupWorkItem(Group, I);
      KLDStandInSetRegister(W, 11, 0, 0, 0, I); // the local id
      placeBuffer(W, Address);
    }
    EXPECT_EQ(KLDStandInRunGroup(Group, 100000), KLD_STANDIN_FINISHED)
        << KLDStandInGroupRunMessage(Group);
    KLDStandInDestroyGroup(Group);
    for (uint32_t W = 0; W != 2 * Items; ++W)
      EXPECT_EQ(Buffer[W], R.Expected(W)) << "word " << W;
  }
}

// Runs a compute shader's records as one invocation over one buffer (at
// binding 0) holding Words, with the constant bank of its hardware program
// Hw; the buffer's words after the run.
std::vector<uint32_t> runOnce(std::vector<PolyvexInst> &Records, const PolyvexHwProgram *Hw,
                              std::vector<uint32_t> Words) {
  constexpr uint64_t Address = 0x100000000ull;
  KLDStandInGroup *Group = pxc::test::createShaderGroup(Records.data(), 1, Hw);
  KLDStandInWorkItem *W = KLDStandInGroupWorkItem(Group, 0);
  EXPECT_EQ(KLDStandInMapGlobal(W, Address, Words.data(), Words.size() * sizeof(uint32_t)), 0);
  placeBuffer(W, Address);
  EXPECT_EQ(KLDStandInRunGroup(Group, 100000), KLD_STANDIN_FINISHED)
      << KLDStandInGroupRunMessage(Group);
  KLDStandInDestroyGroup(Group);
  return Words;
}

// The buffer { vec4 r; ivec4 src; float h; } of the out-argument rows:
// r = 0, src = (1, 2, 3, 4), h = 0.5 before a run, and after one that
// leaves src and h as they were, Results as r's floats.
constexpr uint32_t HalfWord = 0x3f000000; // 0.5f
const std::vector<uint32_t> OutArgumentBuffer{0, 0, 0, 0, 1, 2, 3, 4, HalfWord};
std::vector<uint32_t> resultsBeforeSources(const std::vector<float> &Results) {
  std::vector<uint32_t> Words(Results.size());
  std::memcpy(Words.data(), Results.data(), Results.size() * sizeof(float));
  Words.insert(Words.end(), {1, 2, 3, 4, HalfWord});
  return Words;
}

std::vector<uint32_t> GLSLEndToEnd::compileAndRun(const std::string &Source,
                                                  std::vector<uint32_t> Words) {
  EXPECT_TRUE(compileVerified(Source.c_str(), Compute));
  if (!Result || Result->success != 1) {
    ADD_FAILURE() << "not compiled: " << log();
    return {};
  }
  std::vector<PolyvexInst> Records = records();
  if (Records.empty()) {
    ADD_FAILURE() << "no records";
    return {};
  }
  return runOnce(Records, hardware(), std::move(Words));
}

// A target that is read and written (a compound assignment, an increment)
// evaluates its indices once, whatever their side effects: each shader
// starts from i = 0 (word 0) and leaves its results from word 1 on.
TEST_F(GLSLEndToEnd, AReadAndWrittenTargetEvaluatesItsIndicesOnce) {
  struct Row {
    const char *Name;
    const char *Body;
    std::vector<uint32_t> Expected;
  };
  const Row Rows[] = {
      {"a prefix increment in the index",
       "a[++i] += 5; b.v[1] = a[1]; b.v[2] = a[2]; b.v[3] = i;",
       {0, 7, 3, 1, 40, 50, 60, 70}},
      {"a comma expression in the index",
       "a[(i++, 2)] += 5; b.v[1] = a[2]; b.v[2] = a[3]; b.v[3] = i;",
       {0, 8, 4, 1, 40, 50, 60, 70}},
      {"a postfix increment of an element at a postfix index",
       "a[i++]++; b.v[1] = a[0]; b.v[2] = a[1]; b.v[3] = i;",
       {0, 2, 2, 1, 40, 50, 60, 70}},
      {"a buffer member", "b.v[4 + ++i] -= 5; b.v[1] = i;", {0, 1, 20, 30, 40, 45, 60, 70}},
      {"a swizzle of an indexed vector",
       "ivec4 w[3] = ivec4[3](ivec4(10, 11, 12, 13), ivec4(20, 21, 22, 23), ivec4(0));\n"
       "  w[++i].yz *= 10; b.v[1] = w[1].y; b.v[2] = w[1].x; b.v[3] = w[2].y; b.v[4] = i;",
       {0, 210, 20, 0, 1, 50, 60, 70}},
      {"a column of an indexed matrix",
       "mat2 m[3] = mat2[3](mat2(10.0), mat2(20.0), mat2(30.0));\n"
       "  m[++i][1] -= vec2(1.0); b.v[1] = int(m[1][1].x) + 10; b.v[2] = int(m[1][1].y);\n"
       "  b.v[3] = int(m[2][1].y); b.v[4] = i;",
       {0, 9, 19, 30, 1, 50, 60, 70}},
      {"an increment in the index's own index",
       "int c[2] = int[2](3, 0); a[c[i++]++] += 5;\n"
       "  b.v[1] = a[3]; b.v[2] = c[0]; b.v[3] = c[1]; b.v[4] = i;",
       {0, 9, 4, 0, 1, 50, 60, 70}},
      // A step in an operand evaluated on one path only runs on that path,
      // on the element that path read.
      {"a postfix step in the right operand of &&",
       "bool t = b.v[5] > 0 && a[i++]++ > 0;\n"
       "  b.v[1] = a[0]; b.v[2] = a[1]; b.v[3] = i; b.v[4] = int(t);",
       {0, 2, 2, 1, 1, 50, 60, 70}},
      {"a postfix step in the unevaluated right operand of &&",
       "bool t = b.v[0] > 0 && a[i++]++ > 0;\n"
       "  b.v[1] = a[0]; b.v[2] = a[1]; b.v[3] = i; b.v[4] = int(t);",
       {0, 1, 2, 0, 0, 50, 60, 70}},
      {"a postfix step in the unevaluated right operand of ||",
       "bool t = b.v[5] > 0 || a[i++]++ > 0;\n"
       "  b.v[1] = a[0]; b.v[2] = a[1]; b.v[3] = i; b.v[4] = int(t);",
       {0, 1, 2, 0, 1, 50, 60, 70}},
      {"postfix steps in both arms of ?:",
       "int t = b.v[0] > 0 ? a[i++]++ : a[++i]++;\n"
       "  b.v[1] = a[0]; b.v[2] = a[1]; b.v[3] = i; b.v[4] = t;",
       {0, 1, 3, 1, 2, 50, 60, 70}},
      // The write-back of an inout argument goes to the element read.
      {"a postfix index in a buffer member passed as inout",
       "inc(b.v[i++]); b.v[4] = i;",
       {10, 10, 20, 30, 1, 50, 60, 70}},
      {"a postfix index in a local element passed as inout",
       "inc(a[i++]); b.v[1] = a[0]; b.v[2] = a[1]; b.v[3] = i;",
       {0, 11, 2, 1, 40, 50, 60, 70}},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string Source = "#version 430\nlayout(local_size_x = 1) in;\n"
                         "layout(std430, binding = 0) buffer B { int v[8]; } b;\n"
                         "void inc(inout int x) { x += 10; }\n"
                         "void main() {\n"
                         "  int a[4] = int[4](1, 2, 3, 4);\n"
                         "  int i = b.v[0];\n  ";
    Source += R.Body;
    Source += "\n}\n";
    ASSERT_NE(compile(Source.c_str(), Compute), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::vector<PolyvexInst> Records = records();
    ASSERT_FALSE(Records.empty());
    EXPECT_EQ(runOnce(Records, hardware(), {0, 10, 20, 30, 40, 50, 60, 70}), R.Expected);
  }
}

// Global-scope variables initialised with calls of user functions (and
// postfix steps) get their values before main's body, in declaration
// order, each initialiser run once; a function such an initialiser calls
// must have a body.
TEST_F(GLSLEndToEnd, GlobalInitialisersCallFunctionsBeforeMain) {
  ASSERT_NE(compile("#version 430\nlayout(local_size_x = 1) in;\n"
                    "layout(std430, binding = 0) buffer B { float v[]; } b;\n"
                    "float f();\nfloat g = f();\nvoid main() { b.v[0] = g; }\n",
                    Compute),
            nullptr);
  EXPECT_EQ(Result->success, 0);
  EXPECT_NE(log().find("Function 'f' has no body."), std::string::npos) << log();

  ASSERT_NE(compile("#version 430\nlayout(local_size_x = 1) in;\n"
                    "layout(std430, binding = 0) buffer B { int v[8]; } b;\n"
                    "int counter = b.v[0];\n"
                    "int next() { return ++counter; }\n"
                    "int first = next();\n"
                    "int second = next() * 10;\n"
                    "int later = counter++;\n"
                    "ivec2 pair();\n"
                    "int k = pair()[1] + int(pair().x);\n"
                    "void main() {\n"
                    "  b.v[1] = first; b.v[2] = second; b.v[3] = later; b.v[4] = counter;\n"
                    "  b.v[5] = k;\n"
                    "}\n"
                    "ivec2 pair() { return ivec2(counter, 7); }\n",
                    Compute),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::vector<PolyvexInst> Records = records();
  ASSERT_FALSE(Records.empty());
  EXPECT_EQ(runOnce(Records, hardware(), {10, 0, 0, 0, 0, 0, 60, 70}),
            (std::vector<uint32_t>{10, 11, 120, 12, 13, 20, 60, 70}));
}

// == and != on arrays and structures compare their bools as truth values:
// a bool in a buffer holds any non-zero word for true. The buffer holds
// r (the results), t = (2, 0), u = (1, 0), w = ((5, 0), (1, 0)) and
// s = {7, (3, 0)}: all of them true, false.
TEST_F(GLSLEndToEnd, AggregatesCompareTheirBoolsAsTruthValues) {
  struct Row {
    const char *Name;
    const char *Body;
    std::vector<uint32_t> Results;
  };
  const Row Rows[] = {
      {"a local bool array against a constructor",
       "bool a[2] = bool[2](b.t[0], b.t[1]);\n"
       "  b.r[0] = int(a == bool[2](true, false)); b.r[1] = int(a != bool[2](true, false));\n"
       "  b.r[2] = int(a == bool[2](false, false)); b.r[3] = int(a != bool[2](true, true));",
       {1, 0, 0, 1}},
      {"block bool arrays against a local and each other",
       "bool a[2] = bool[2](true, false);\n"
       "  b.r[0] = int(b.t == a); b.r[1] = int(a != b.u); b.r[2] = int(b.t == b.u);\n"
       "  b.r[3] = int(b.t != b.u);",
       {1, 0, 1, 0}},
      {"block bvec2 arrays",
       "bvec2 a[2] = bvec2[2](bvec2(true, false), bvec2(true, false));\n"
       "  b.r[0] = int(b.w == a); b.r[1] = int(b.w != a);\n"
       "  b.r[2] = int(b.w == bvec2[2](bvec2(true), bvec2(false)));",
       {1, 0, 0, 0}},
      {"a structure with bool and bvec2 members",
       "S k = S(true, bvec2(true, false));\n"
       "  b.r[0] = int(b.s == k); b.r[1] = int(b.s != k);\n"
       "  b.r[2] = int(b.s == S(true, bvec2(false))); b.r[3] = int(k == b.s);",
       {1, 0, 0, 1}},
      {"arrays of structures",
       "S a[2] = S[2](b.s, S(b.u[0], bvec2(b.w[1].x, false)));\n"
       "  S k = S(true, bvec2(true, false));\n"
       "  b.r[0] = int(a == S[2](k, k)); b.r[1] = int(a != S[2](k, k));\n"
       "  b.r[2] = int(a == S[2](k, S(false, bvec2(true, false))));",
       {1, 0, 0, 0}},
  };
  const char *Versions[] = {"#version 430\n", "#version 310 es\n"};
  const std::vector<uint32_t> Data{0, 0, 0, 0, 2, 0, 1, 0, 5, 0, 1, 0, 7, 0, 3, 0, 0, 0};
  for (const char *Version : Versions)
    for (const Row &R : Rows) {
      SCOPED_TRACE(std::string(Version) + R.Name);
      std::string Source = std::string(Version) +
                           "layout(local_size_x = 1) in;\n"
                           "struct S { bool f; bvec2 g; };\n"
                           "layout(std430, binding = 0) buffer B {\n"
                           "  int r[4]; bool t[2]; bool u[2]; bvec2 w[2]; S s;\n"
                           "} b;\n"
                           "void main() {\n  ";
      Source += R.Body;
      Source += "\n}\n";
      std::vector<uint32_t> Words = compileAndRun(Source, Data);
      ASSERT_GE(Words.size(), 4u);
      EXPECT_EQ(std::vector<uint32_t>(Words.begin(), Words.begin() + 4), R.Results);
    }
}

// A row (or a plane) of an array of arrays that is a value, not a
// variable (a const array, a constructor, a function's result), is the
// whole row: compared element by element, copied, passed and indexed at
// run time as such. The buffer holds r (the results) and k = 1, which
// builds the rows indexed at run time.
TEST_F(GLSLEndToEnd, RowsOfArrayOfArrayValuesAreWholeRows) {
  struct Row {
    const char *Name;
    const char *Body;
    std::vector<uint32_t> Results;
  };
  const Row Rows[] = {
      {"rows of function results compared",
       "b.r[0] = int(g()[0] == h()[0]); b.r[1] = int(g()[1] == h()[1]);\n"
       "  b.r[2] = int(g()[0] != h()[0]); b.r[3] = int(g()[1] == h()[0]);",
       {0, 1, 1, 0}},
      {"rows of consts compared",
       "int f[3] = int[3](1, 2, 3);\n"
       "  b.r[0] = int(c[0] == d[0]); b.r[1] = int(c[1] == d[1]); b.r[2] = int(c[0] != d[0]);\n"
       "  b.r[3] = int(f == c[0]);",
       {0, 1, 1, 1}},
      {"a row copied to a local array, indexed at run time",
       "int r[3] = h()[1]; int s[3] = h()[0];\n"
       "  int t[3] = int[2][3](int[3](7, 8, 9), int[3](4, b.k, 6))[1];\n"
       "  const int u[3] = c[1]; int w[3] = d[0];\n"
       "  b.r[0] = r[b.k]; b.r[1] = s[b.k]; b.r[2] = t[b.k + 1]; b.r[3] = u[2] * 10 + w[1];",
       {5, 9, 6, 69}},
      {"a row passed to a function",
       "b.r[0] = digits(c[1]); b.r[1] = digits(g()[0]); b.r[2] = digits(h()[0]);\n"
       "  b.r[3] = digits(int[2][3](int[3](7, 8, 9), int[3](1, 2, 3))[0]);",
       {654, 321, 391, 987}},
      {"rows and planes of three dimensions",
       "int p[2][2] = e[1]; int q[2] = e[1][0]; int w[2] = e3()[0][1]; int z[2][2] = e3()[1];\n"
       "  b.r[0] = p[1][0] * 10 + q[1]; b.r[1] = w[b.k] * 10 + z[b.k][b.k - 1];\n"
       "  b.r[2] = int(e[1] == int[2][2](int[2](5, 6), int[2](7, 8)));\n"
       "  b.r[3] = int(e3()[0] == int[2][2](int[2](1, 2), int[2](3, 5)));",
       {76, 47, 1, 0}},
      {"rows of vectors",
       "vec2 v[2] = cv[1]; vec2 y[2] = cvf()[1]; b.r[0] = int(v[1].y); b.r[1] = int(y[b.k].x);\n"
       "  b.r[2] = int(cv[1] == vec2[2](vec2(5.0, 6.0), vec2(7.0, 8.0)));\n"
       "  b.r[3] = int(cv[0] == cv[1]);",
       {8, 7, 1, 0}},
      // A row index known only at run time reads the value through memory.
      {"rows chosen at run time",
       "int r[3] = g()[b.k]; int q[2] = e3()[b.k][b.k - 1];\n"
       "  b.r[0] = r[0] * 10 + r[2]; b.r[1] = q[1]; b.r[2] = int(c[b.k] == d[1]);\n"
       "  b.r[3] = int(g()[b.k - 1] == d[0]);",
       {46, 6, 1, 0}},
  };
  const char *Versions[] = {"#version 430\n", "#version 310 es\n"};
  for (const char *Version : Versions)
    for (const Row &R : Rows) {
      SCOPED_TRACE(std::string(Version) + R.Name);
      std::string Source =
          std::string(Version) +
          "layout(local_size_x = 1) in;\n"
          "layout(std430, binding = 0) buffer B { int r[4]; int k; } b;\n"
          "const int c[2][3] = int[2][3](int[3](1, 2, 3), int[3](4, 5, 6));\n"
          "const int d[2][3] = int[2][3](int[3](1, 9, 3), int[3](4, 5, 6));\n"
          "const int e[2][2][2] = int[2][2][2](int[2][2](int[2](1, 2), int[2](3, 4)),\n"
          "                                    int[2][2](int[2](5, 6), int[2](7, 8)));\n"
          "const vec2 cv[2][2] = vec2[2][2](vec2[2](vec2(1.0, 2.0), vec2(3.0, 4.0)),\n"
          "                                 vec2[2](vec2(5.0, 6.0), vec2(7.0, 8.0)));\n"
          "int[2][3] g() { return c; }\n"
          "int[2][3] h() { return int[2][3](int[3](1, b.k + 8, 3), int[3](4, 5, 6)); }\n"
          "int[2][2][2] e3() { int x[2][2][2] = e; x[0][0][0] = b.k; return x; }\n"
          "vec2[2][2] cvf() { vec2 x[2][2] = cv; x[1][1].x = float(b.k * 7); return x; }\n"
          "int digits(in int x[3]) { return x[0] + 10 * x[1] + 100 * x[2]; }\n"
          "void main() {\n  ";
      Source += R.Body;
      Source += "\n}\n";
      // r alone; a shader that did not compile gives zeros (and its failure).
      std::vector<uint32_t> Words = compileAndRun(Source, {0, 0, 0, 0, 1});
      Words.resize(4);
      EXPECT_EQ(Words, R.Results);
    }
}

// An array member of a structure that is a value (a function's result, a
// const, a conditional's result) is indexed as the member of a variable
// is: an element, a row, at a constant or a run-time index, through
// nested structures. The buffer holds r (the results) and k = 1.
TEST_F(GLSLEndToEnd, ArrayMembersOfStructureValuesAreIndexed) {
  struct Row {
    const char *Name;
    const char *Body;
    std::vector<uint32_t> Results;
  };
  const Row Rows[] = {
      {"elements of a function's result",
       "b.r[0] = ft().a[1]; b.r[1] = ft().a[0]; b.r[2] = ft2().a[1][0]; b.r[3] = ft2().a[0][1];",
       {5, 1, 3, 2}},
      {"elements of a local and of a const",
       "T2 t = ft2(); b.r[0] = t.a[1][1]; b.r[1] = c2.a[1][0]; b.r[2] = c1.a[1];\n"
       "  b.r[3] = T2(int[2][2](int[2](b.k, 2), int[2](3, b.k + 8))).a[1][1];",
       {6, 7, 4, 9}},
      {"elements at run-time indices",
       "b.r[0] = ft().a[b.k]; b.r[1] = ft2().a[b.k][0]; b.r[2] = ft2().a[b.k - 1][b.k];\n"
       "  b.r[3] = ft2().a[0][b.k];",
       {5, 3, 2, 2}},
      {"rows copied to locals",
       "int x[2] = ft2().a[1]; int y[2] = c2.a[1]; T2 t = ft2(); int z[2] = t.a[0];\n"
       "  b.r[0] = x[b.k]; b.r[1] = y[0]; b.r[2] = z[1]; b.r[3] = int(ft2().a[1] == int[2](3, 6));",
       {6, 7, 2, 1}},
      {"members of a conditional's result",
       "T p = ft(); b.r[0] = (b.k > 0 ? p : c1).a[1]; b.r[1] = (b.k > 0 ? c1 : p).a[1];\n"
       "  b.r[2] = (b.k > 0 ? ft2() : c2).a[1][0]; b.r[3] = (b.k < 0 ? ft2() : c2).a[1][0];",
       {5, 4, 3, 7}},
      {"nested structures",
       "b.r[0] = s().inner.a[1]; b.r[1] = s().inner.a[b.k - 1]; b.r[2] = cs.inner.a[1];\n"
       "  b.r[3] = s().rows.a[1][b.k];",
       {5, 1, 4, 6}},
  };
  const char *Versions[] = {"#version 430\n", "#version 310 es\n"};
  for (const char *Version : Versions)
    for (const Row &R : Rows) {
      SCOPED_TRACE(std::string(Version) + R.Name);
      std::string Source =
          std::string(Version) +
          "layout(local_size_x = 1) in;\n"
          "layout(std430, binding = 0) buffer B { int r[4]; int k; } b;\n"
          "struct T { int a[2]; };\n"
          "struct T2 { int a[2][2]; };\n"
          "struct S { T inner; T2 rows; };\n"
          "const T c1 = T(int[2](3, 4));\n"
          "const T2 c2 = T2(int[2][2](int[2](1, 2), int[2](7, 8)));\n"
          "const S cs = S(c1, c2);\n"
          "T ft() { return T(int[2](b.k, b.k + 4)); }\n"
          "T2 ft2() { return T2(int[2][2](int[2](b.k, b.k + 1), int[2](b.k + 2, b.k + 5))); }\n"
          "S s() { return S(ft(), ft2()); }\n"
          "void main() {\n  ";
      Source += R.Body;
      Source += "\n}\n";
      // r alone; a shader that did not compile gives zeros (and its failure).
      std::vector<uint32_t> Words = compileAndRun(Source, {0, 0, 0, 0, 1});
      Words.resize(4);
      EXPECT_EQ(Words, R.Results);
    }
}

// A swizzle of a local vector written by an out argument or an assignment
// lands in that vector, however the swizzle is written, and the value the
// vector was copied from stays as it was. The buffer holds r (the
// results) and src = (1, 2, 3, 4).
TEST_F(GLSLEndToEnd, SwizzledTargetsOfLocalVectorsLandInTheVector) {
  struct Row {
    const char *Name;
    const char *Body;
    std::vector<uint32_t> Results;
  };
  const Row Rows[] = {
      {"an out argument", "ivec4 v = b.src; f(v.wy); b.r = v;", {1, 8, 3, 7}},
      {"an out argument into a constant vector",
       "ivec4 v = ivec4(0); f(v.wy); b.r = v;",
       {0, 8, 0, 7}},
      {"an out argument into a vector of four constants",
       "ivec4 v = ivec4(5, 6, 7, 8); f(v.wy); b.r = v;",
       {5, 8, 7, 7}},
      {"an assignment through a swizzle of a vector of four constants",
       "ivec4 v = ivec4(5, 6, 7, 8); v.wy.x = 9; b.r = v;",
       {5, 6, 7, 9}},
      {"an out argument through parentheses", "ivec4 v = b.src; f((v).wy); b.r = v;", {1, 8, 3, 7}},
      {"an out argument through a swizzle of a swizzle",
       "ivec4 v = b.src; f(v.zwxy.yx); b.r = v;",
       {1, 2, 8, 7}},
      {"an inout argument", "ivec4 v = b.src; g(v.zx); b.r = v;", {11, 2, 13, 4}},
      {"an assignment through a swizzle of a swizzle",
       "ivec4 v = b.src; v.wy.x = 9; b.r = v;",
       {1, 2, 3, 9}},
      {"an assignment through parentheses",
       "ivec4 v = b.src; (v).zy = v.wz + 1; b.r = v;",
       {1, 4, 5, 4}},
      {"the out argument of modf",
       "vec4 v = vec4(b.src); float p = modf(5.5, v.y); b.r = ivec4(v); b.r.x = int(p * 10.0);",
       {5, 5, 3, 4}},
      {"the out argument of frexp",
       "ivec4 e = b.src; float m = frexp(8.0, e.z); b.r = e; b.r.x = int(m * 4.0);",
       {2, 2, 4, 4}},
      {"the out argument of uaddCarry",
       "uvec4 c = uvec4(b.src); uint s = uaddCarry(4294967295u, 2u, c.z);\n"
       "  b.r = ivec4(c); b.r.x = int(s);",
       {1, 2, 1, 4}},
  };
  const char *Versions[] = {"#version 430\n", "#version 310 es\n"};
  for (const char *Version : Versions)
    for (const Row &R : Rows) {
      SCOPED_TRACE(std::string(Version) + R.Name);
      std::string Source = std::string(Version) +
                           "layout(local_size_x = 1) in;\n"
                           "layout(std430, binding = 0) buffer B { ivec4 r; ivec4 src; } b;\n"
                           "void f(out ivec2 a) { a = ivec2(b.src.x + 6, b.src.x + 7); }\n"
                           "void g(inout ivec2 a) { a += ivec2(10); }\n"
                           "void main() {\n  ";
      Source += R.Body;
      Source += "\n}\n";
      std::vector<uint32_t> Expected = R.Results;
      Expected.insert(Expected.end(), {1, 2, 3, 4});
      EXPECT_EQ(compileAndRun(Source, {0, 0, 0, 0, 1, 2, 3, 4}), Expected);
    }
}

// An element of a swizzle written, at a constant index or at one computed
// at run time, lands in the lane of the vector the swizzle names there,
// wherever the vector lives and however it is written; an index past the
// swizzle stays in its lanes, as a read at that index does (masked for two
// lanes, clamped for three). The buffer holds r (the results) and src =
// (1, 2, 3, 4); i = 1, j = 0 and m = 9 come from src, so that none of them
// folds to a constant.
TEST_F(GLSLEndToEnd, IndexedSwizzleTargetsLandInTheirLane) {
  struct Row {
    const char *Name;
    const char *Body;
    std::vector<uint32_t> Results;
  };
  const Row Rows[] = {
      {"a constant index", "ivec4 v = b.src; v.zx[1] = m; v.wy[0] = m - 1; b.r = v;", {9, 2, 3, 8}},
      {"computed indices", "ivec4 v = b.src; v.zx[i] = m; v.wy[j] = m - 1; b.r = v;", {9, 2, 3, 8}},
      {"indices past the swizzle",
       "ivec4 v = b.src; v.zx[i + 2] = m; v.wzy[i + 5] = m - 1; b.r = v;",
       {9, 8, 3, 4}},
      {"a swizzle of a swizzle", "ivec4 v = b.src; v.wzyx.zx[i] = m; b.r = v;", {1, 2, 3, 9}},
      {"through parentheses", "ivec4 v = b.src; (v.zx)[i] = m; b.r = v;", {9, 2, 3, 4}},
      {"a compound assignment",
       "ivec4 v = b.src; v.zx[i] *= 5; v.zx[j] += 10; b.r = v;",
       {5, 2, 13, 4}},
      {"increments", "ivec4 v = b.src; v.wzyx[i]++; --v.wzyx[j]; b.r = v;", {1, 2, 4, 3}},
      {"an out argument", "ivec4 v = b.src; f(v.zx[i]); b.r = v;", {7, 2, 3, 4}},
      {"an inout argument", "ivec4 v = b.src; g(v.wy[i]); b.r = v;", {1, 12, 3, 4}},
      {"the out argument of frexp",
       "ivec4 v = b.src; float e = frexp(8.0, v.zx[i]); b.r = v;",
       {4, 2, 3, 4}},
      {"a local array's element",
       "ivec4 a[2] = ivec4[2](b.src, b.src); a[i].yx[j] = m; a[j].yx[i] = m - 1;\n"
       "  b.r = a[1]; b.r.xz = a[0].xy;",
       {8, 9, 2, 4}},
      {"a local structure's member", "S s = S(b.src); s.v.yx[i] = m; b.r = s.v;", {9, 2, 3, 4}},
      {"a buffer member", "b.r = b.src; b.r.zx[i] = m; b.r.wy[j]++;", {9, 2, 3, 5}},
      {"a buffer member passed as out", "b.r = b.src; f(b.r.zx[i]);", {7, 2, 3, 4}},
      {"a shared vector", "s = b.src; s.zx[i] = m; s.wy[j] -= 2; b.r = s;", {9, 2, 3, 2}},
      {"a parameter", "h(b.src, i);", {9, 2, 3, 4}},
      {"an inout parameter", "ivec4 v = b.src; k(v, i); b.r = v;", {9, 2, 3, 4}},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string Source = "#version 430\n"
                         "layout(local_size_x = 1) in;\n"
                         "layout(std430, binding = 0) buffer B { ivec4 r; ivec4 src; } b;\n"
                         "struct S { ivec4 v; };\n"
                         "shared ivec4 s;\n"
                         "void f(out int a) { a = b.src.x + 6; }\n"
                         "void g(inout int a) { a += 10; }\n"
                         "void h(ivec4 p, int n) { p.zx[n] = 9; b.r = p; }\n"
                         "void k(inout ivec4 p, int n) { p.zx[n] = 9; }\n"
                         "void main() {\n"
                         "  int i = b.src.x, j = b.src.x - 1, m = b.src.w + 5;\n  ";
    Source += R.Body;
    Source += "\n}\n";
    std::vector<uint32_t> Expected = R.Results;
    Expected.insert(Expected.end(), {1, 2, 3, 4});
    EXPECT_EQ(compileAndRun(Source, {0, 0, 0, 0, 1, 2, 3, 4}), Expected);
  }
}

// An out parameter's value converts to the argument's type on copy-out
// (int to float, int to uint), into any target, for user functions and
// built-ins alike. The buffer holds r (the
// results, floats), src = (1, 2, 3, 4) and h = 0.5; f gives 3, f2 (4, 6).
TEST_F(GLSLEndToEnd, OutArgumentsConvertToTheArgumentsType) {
  struct Row {
    const char *Name;
    const char *Body;
    std::vector<float> Results;
  };
  const Row Rows[] = {
      {"int into float", "float v = b.h; f(v); b.r = vec4(v);", {3, 3, 3, 3}},
      {"int into uint", "uint u = uint(b.src.w); f(u); b.r = vec4(float(u));", {3, 3, 3, 3}},
      {"int into a global float", "g = b.h; f(g); b.r = vec4(g);", {3, 3, 3, 3}},
      {"ivec2 into vec2", "vec2 w = vec2(b.h); f2(w); b.r = vec4(w, w);", {4, 6, 4, 6}},
      {"ivec2 into a swizzle", "vec4 v = vec4(b.h); f2(v.zx); b.r = v;", {6, 0.5f, 4, 0.5f}},
      {"ivec2 into an array element",
       "vec2 a[2] = vec2[2](vec2(b.h), vec2(b.h)); f2(a[1]); b.r = vec4(a[0], a[1]);",
       {0.5f, 0.5f, 4, 6}},
      {"ivec2 into a buffer swizzle", "f2(b.r.wy);", {0, 6, 0, 4}},
      {"frexp's int exponent into a float",
       "float e = b.h; float m = frexp(8.0, e); b.r = vec4(m, e, m, e);",
       {0.5f, 4, 0.5f, 4}},
      {"uaddCarry's uint carry into a float",
       "float c = b.h; uint s = uaddCarry(4294967295u, uint(b.src.y), c);\n"
       "  b.r = vec4(c, float(s), c, float(s));",
       {1, 1, 1, 1}},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string Source = "#version 430\n"
                         "layout(local_size_x = 1) in;\n"
                         "layout(std430, binding = 0) buffer B { vec4 r; ivec4 src; float h; } b;\n"
                         "float g;\n"
                         "void f(out int x) { x = b.src.x + 2; }\n"
                         "void f2(out ivec2 x) { x = b.src.xy + b.src.zw; }\n"
                         "void main() {\n  ";
    Source += R.Body;
    Source += "\n}\n";
    EXPECT_EQ(compileAndRun(Source, OutArgumentBuffer), resultsBeforeSources(R.Results));
  }
}

// An out argument's l-value is evaluated before the call, once: its
// indices and their side effects run there, a postfix step in them applied
// once, and the value goes back to the element they chose. Each shader
// starts from b.r = 0 and b.src = (1, 2, 3, 4).
TEST_F(GLSLEndToEnd, OutArgumentsEvaluateTheirTargetsOnceBeforeTheCall) {
  struct Row {
    const char *Name;
    const char *Body;
    std::vector<float> Results;
  };
  const Row Rows[] = {
      {"a buffer element", "int i = b.src.x - 1; fl(b.r[i++]); b.r.w = float(i);", {7, 0, 0, 1}},
      {"a buffer element converted from int",
       "int i = b.src.x - 1; f(b.r[i++]); b.r.w = float(i);",
       {3, 0, 0, 1}},
      {"modf's whole part in a buffer element",
       "int i = b.src.x - 1; float p = modf(2.5, b.r[i++]); b.r.w = float(i);",
       {2, 0, 0, 1}},
      {"frexp's exponent in a buffer element",
       "int i = b.src.x - 1; float m = frexp(8.0, b.r[i++]); b.r.w = float(i);",
       {4, 0, 0, 1}},
      {"a local element",
       "float a[3] = float[3](b.h, b.h, b.h); int i = b.src.x; fl(a[i--]);\n"
       "  b.r = vec4(a[0], a[1], a[2], float(i));",
       {0.5f, 7, 0.5f, 0}},
      {"a global element",
       "g = float[3](b.h, b.h, b.h); int i = b.src.x; fl(g[i++]);\n"
       "  b.r = vec4(g[0], g[1], g[2], float(i));",
       {0.5f, 7, 0.5f, 2}},
      {"a matrix column",
       "mat2 m = mat2(0.5); int i = b.src.x - 1; fv(m[i++]); b.r = vec4(m[0], m[1].y, float(i));",
       {6, 8, 0.5f, 1}},
      {"a swizzle of an element",
       "vec4 w[2] = vec4[2](vec4(b.h), vec4(b.h)); int i = b.src.x; fv(w[i--].zx);\n"
       "  b.r = vec4(w[1].xz, w[0].x, float(i));",
       {8, 6, 0.5f, 0}},
      {"frexp's exponents in a local element",
       "vec2 e[2] = vec2[2](vec2(b.h), vec2(b.h)); int i = b.src.x;\n"
       "  vec2 m = frexp(vec2(b.src.wy) * 2.0, e[i--]); b.r = vec4(e[1], e[0].x, float(i));",
       {4, 3, 0.5f, 0}},
      {"nested indices",
       "float a[2][2] = float[2][2](float[2](b.h, b.h), float[2](b.h, b.h));\n"
       "  int i = b.src.x - 1; int j = b.src.x; fl(a[i++][j--]);\n"
       "  b.r = vec4(a[0][1], a[1][0], float(i), float(j));",
       {7, 0.5f, 1, 0}},
      // pick() returns the count of its calls; fc() adds 2 to it.
      {"a call in the index", "fc(b.r[pick()]); b.r.w = float(calls);", {7, 0, 0, 3}},
      {"a global index the callee reads",
       "calls = b.src.x - 1; fg(b.r[calls++]); b.r.w = float(calls);",
       {6, 0, 0, 1}},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string Source = "#version 430\n"
                         "layout(local_size_x = 1) in;\n"
                         "layout(std430, binding = 0) buffer B { vec4 r; ivec4 src; float h; } b;\n"
                         "float g[3];\n"
                         "int calls = 0;\n"
                         "int pick() { return calls++; }\n"
                         "void fl(out float x) { x = 7.0; }\n"
                         "void f(out int x) { x = b.src.x + 2; }\n"
                         "void fv(out vec2 x) { x = vec2(6.0, 8.0); }\n"
                         "void fc(out float x) { x = 7.0; calls += 2; }\n"
                         "void fg(out float x) { x = float(calls) + 5.0; }\n"
                         "void main() {\n  ";
    Source += R.Body;
    Source += "\n}\n";
    EXPECT_EQ(compileAndRun(Source, OutArgumentBuffer), resultsBeforeSources(R.Results));
  }
}

// The same into a stage output: each out argument goes to the component
// its index chose, and the index is stepped once per call (a = 1).
TEST_F(GLSLEndToEnd, OutArgumentsIntoAnOutputEvaluateTheirTargetsOnce) {
  ASSERT_NE(compile("#version 430\n"
                    "layout(location = 0) in vec4 a;\n"
                    "void fl(out float x) { x = 7.0; }\n"
                    "void main() {\n"
                    "  gl_Position = vec4(0.0);\n"
                    "  int i = int(a.x) - 1;\n"
                    "  fl(gl_Position[i++]);\n"
                    "  float p = modf(2.5, gl_Position[i++]);\n"
                    "  gl_Position.w = float(i);\n"
                    "}\n",
                    Vertex),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  EXPECT_EQ(positionFromRankedAttributes({0}), std::vector<float>({7, 2, 0, 2}));
}

// An element of a swizzle of a stage output at a computed index goes to
// the lane the index chose, assigned or as an out argument (a = 1).
TEST_F(GLSLEndToEnd, IndexedSwizzlesOfAnOutputLandInTheirLane) {
  ASSERT_NE(compile("#version 430\n"
                    "layout(location = 0) in vec4 a;\n"
                    "void fl(out float x) { x = 3.0; }\n"
                    "void main() {\n"
                    "  gl_Position = vec4(0.0);\n"
                    "  int i = int(a.x);\n"
                    "  gl_Position.yx[i] = 7.0;\n"
                    "  gl_Position.wz[i - 1] += 5.0;\n"
                    "  fl(gl_Position.yx[i - 1]);\n"
                    "}\n",
                    Vertex),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  EXPECT_EQ(positionFromRankedAttributes({0}), std::vector<float>({7, 3, 0, 5}));
}

// An element of a swizzle of a stage output at a computed index keeps
// what the right side wrote to the output's other lanes (i = 1).
TEST_F(GLSLEndToEnd, IndexedSwizzleOfAnOutputKeepsWhatTheRightSideWrote) {
  ASSERT_NE(compile("#version 430\n"
                    "layout(location = 0) in vec4 a;\n"
                    "float bump() { gl_Position.z = 4.0; return 7.0; }\n"
                    "void main() {\n"
                    "  gl_Position = vec4(0.0);\n"
                    "  int i = int(a.x);\n"
                    "  gl_Position.yx[i] = bump();\n"
                    "}\n",
                    Vertex),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  EXPECT_EQ(positionFromRankedAttributes({0}), std::vector<float>({7, 0, 4, 0}));
}

// A store through a swizzle writes its lanes alone: what the right side
// wrote to the vector's other lanes stays, whether the vector is shared,
// global or an inout parameter; a bool vector in a buffer takes the lane;
// a parameter passed by value and written through an element is a copy
// of the argument for the rest of the function. The buffer holds r (the
// results), src = (1, 2, 3, 4) and bv; i = 1, j = 0 and m = 9 come from
// src.
TEST_F(GLSLEndToEnd, SwizzleStoresKeepTheOtherLanes) {
  struct Row {
    const char *Name;
    const char *Body;
    std::vector<uint32_t> Results;
  };
  const Row Rows[] = {
      {"a shared vector the right side writes",
       "s = ivec4(0); s.zx[j] = (s.y = 100); b.r = s;",
       {0, 100, 100, 0}},
      {"a global the right side writes", "g = ivec4(0); g.zx[i] = bumpG(); b.r = g;", {9, 7, 0, 0}},
      {"a global's swizzle the right side writes",
       "g = ivec4(0); g.zx = ivec2(bumpG(), 5); g.wy[0] = bumpG() - 1; b.r = g;",
       {5, 7, 9, 8}},
      {"an inout parameter the right side writes",
       "ivec4 v = b.src; k(v, i); b.r = v;",
       {100, 100, 3, 4}},
      {"a bool vector's lane at a computed index",
       "b.bv.zx[i] = true; b.r = ivec4(b.bv);",
       {1, 0, 0, 0}},
      {"a bool vector's lanes at constant indices",
       "b.bv.zx[1] = true; b.bv.z = b.src.x > 0; b.r = ivec4(b.bv);",
       {1, 0, 1, 0}},
      {"a bool vector's lane as an out argument",
       "fb(b.bv.zx[j]); b.r = ivec4(b.bv);",
       {0, 0, 1, 0}},
      {"an array parameter's element",
       "ivec4 a[2] = ivec4[2](b.src, b.src); hp(a, i); b.r.w += a[1].x * 10;",
       {9, 8, 3, 14}},
      {"an array parameter's element at a computed index",
       "ivec4 a[2] = ivec4[2](b.src, b.src); hq(a, i); b.r.w += a[1].x * 10;",
       {9, 2, 3, 14}},
      {"a matrix parameter's column", "hm(mat4(float(b.src.x)), i);", {5, 1, 0, 6}},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string Source =
        "#version 430\n"
        "layout(local_size_x = 1) in;\n"
        "layout(std430, binding = 0) buffer B { ivec4 r; ivec4 src; bvec4 bv; } b;\n"
        "shared ivec4 s;\n"
        "ivec4 g;\n"
        "int bumpG() { g.y = 7; return 9; }\n"
        "void k(inout ivec4 p, int n) { p.zx[n] = (p.y = 100); }\n"
        "void fb(out bool t) { t = b.src.x > 0; }\n"
        "void hp(ivec4 p[2], int n) { p[1].zx[n] = 9; p[0].z = 8; b.r = p[1];"
        " b.r.y = p[0].z; }\n"
        "void hq(ivec4 p[2], int n) { p[n].zx[n] = 9; b.r = p[1]; }\n"
        "void hm(mat4 x, int n) { x[1].zx[n] = 5.0; x[2].z = 6.0;"
        " b.r = ivec4(x[1]); b.r.w = int(x[2].z); }\n"
        "void main() {\n"
        "  int i = b.src.x, j = b.src.x - 1, m = b.src.w + 5;\n  ";
    Source += R.Body;
    Source += "\n}\n";
    std::vector<uint32_t> Expected = R.Results;
    Expected.insert(Expected.end(), {1, 2, 3, 4});
    std::vector<uint32_t> Words = compileAndRun(Source, {0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0});
    Words.resize(8);
    EXPECT_EQ(Words, Expected);
  }
}

// Each buffer block has address words of its own, in binding order (two
// words a block from bank 25's first word, each element of an array of
// blocks a block), and every read and write goes to its own block's
// buffer.
TEST_F(GLSLEndToEnd, EachBufferBlockReadsAndWritesItsOwnBuffer) {
  struct Row {
    const char *Name;
    const char *Source;
    std::vector<std::vector<uint32_t>> Expected; // each block's words, by binding
  };
  const Row Rows[] = {
      {"two named blocks, bindings out of order",
       "#version 430\nlayout(local_size_x = 1) in;\n"
       "layout(std430, binding = 4) buffer A { uint a[]; } ba;\n"
       "layout(std430, binding = 1) buffer B { uint b[]; } bb;\n"
       "void main() { ba.a[0] = bb.b[0] + 1u; bb.b[1] = ba.a[1] * 2u; }\n",
       {{100, 402}, {101, 201}}},
      {"a named and a nameless block",
       "#version 430\nlayout(local_size_x = 1) in;\n"
       "layout(std430, binding = 2) buffer A { uint a[]; };\n"
       "layout(std430, binding = 0) buffer B { uint b[]; } bb;\n"
       "void main() { a[1] = bb.b[0] + 5u; bb.b[1] = a[0] + 7u; }\n",
       {{100, 207}, {200, 105}}},
      {"three blocks",
       "#version 430\nlayout(local_size_x = 1) in;\n"
       "layout(std430, binding = 5) buffer C { uint c[]; } bc;\n"
       "layout(std430, binding = 3) buffer A { uint a[]; };\n"
       "layout(std430, binding = 1) buffer B { uint b[]; } bb;\n"
       "void main() { bc.c[1] = a[0] + 1u; a[1] = bb.b[0] + 2u; bb.b[1] = bc.c[0] + 3u; }\n",
       {{100, 303}, {200, 102}, {300, 201}}},
      // Element i of an array of blocks is bound at the array's binding
      // plus i: a buffer of its own, by constant and by dynamic index.
      {"an array of blocks",
       "#version 430\nlayout(local_size_x = 1) in;\n"
       "layout(std430, binding = 1) buffer S { uint a; uint b; } sb[2];\n"
       "layout(std430, binding = 3) buffer T { uint t[]; } tb;\n"
       "void main() { uint k = tb.t[0] - 299u; sb[1].a = sb[0].b + 10u;"
       " sb[0].a = sb[k].b + 20u; tb.t[1] = sb[1].b; }\n",
       {{221, 101}, {111, 201}, {300, 201}}},
  };
  constexpr uint64_t Base = 0x100000000ull;
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    ASSERT_NE(compile(R.Source, Compute), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::vector<PolyvexInst> Records = records();
    ASSERT_FALSE(Records.empty());
    // Block N (by binding) holds 100 (N + 1) and 100 (N + 1) + 1 on entry.
    std::vector<std::vector<uint32_t>> Buffers;
    for (size_t N = 0; N != R.Expected.size(); ++N)
      Buffers.push_back({uint32_t(100 * (N + 1)), uint32_t(100 * (N + 1) + 1)});
    KLDStandInGroup *Group = pxc::test::createShaderGroup(Records.data(), 1, hardware());
    KLDStandInWorkItem *W = KLDStandInGroupWorkItem(Group, 0);
    for (uint32_t N = 0; N != Buffers.size(); ++N) {
      uint64_t Address = Base + 0x10000ull * N;
      ASSERT_EQ(
          KLDStandInMapGlobal(W, Address, Buffers[N].data(), Buffers[N].size() * sizeof(uint32_t)),
          0);
      KLDStandInSetRegister(W, 2, 25, 2 * N / 4, 2 * N % 4, uint32_t(Address));
      KLDStandInSetRegister(W, 2, 25, 2 * N / 4, 2 * N % 4 + 1, uint32_t(Address >> 32));
    }
    EXPECT_EQ(KLDStandInRunGroup(Group, 100000), KLD_STANDIN_FINISHED)
        << KLDStandInGroupRunMessage(Group);
    KLDStandInDestroyGroup(Group);
    for (size_t N = 0; N != Buffers.size(); ++N)
      EXPECT_EQ(Buffers[N], R.Expected[N]) << "block " << N;
  }
}

// An entry of the table by name, members included; null when absent.
const GLSLInterfaceEntry *findEntry(const GLSLInterfaceEntry *Entries, uint32_t Count,
                                    const std::string &Name) {
  for (uint32_t I = 0; Entries && I != Count; ++I) {
    if (Entries[I].name && Name == Entries[I].name)
      return &Entries[I];
    if (const GLSLInterfaceEntry *Member =
            findEntry(Entries[I].members, Entries[I].memberCount, Name))
      return Member;
  }
  return nullptr;
}

// A fragment shader's table: structure arrays flattened under the names
// the application uses, blocks with their members merged, samplers in
// their sampler slots (class 2), arrays with their sizes.
TEST_F(GLSLEndToEnd, AFragmentShadersInterfaceTableNamesWhatTheApplicationSees) {
  ASSERT_NE(compile("#version 310 es\nprecision mediump float;\n"
                    "struct Light { vec3 dir; float power; };\n"
                    "uniform Light lights[2];\n"
                    "uniform sampler2D albedo;\n"
                    "uniform highp sampler2DArray layers[3];\n"
                    "uniform Lighting { vec4 ambient; mat3 basis; } lighting;\n"
                    "in vec2 uv;\n"
                    "out vec4 colour;\n"
                    "void main() {\n"
                    "  vec4 c = texture(albedo, uv) + texture(layers[1], vec3(uv, 0.0));\n"
                    "  c.rgb *= lights[0].dir * lights[1].power + lighting.ambient.rgb;\n"
                    "  colour = c * lighting.basis[0].x;\n"
                    "}\n",
                    Fragment),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  const GLSLInterfaceTable *Table = Result->interfaceTable;
  ASSERT_NE(Table, nullptr);
  struct Row {
    const char *Name;
    uint32_t Class, Register, ComponentMask;
    int32_t Outermost;
  };
  const Row Rows[] = {
      {"lights", 1, 0, 0x1, 2},           {"lights[0].dir", 1, 0, 0x7, 1},
      {"lights[1].power", 1, 7, 0x1, 1},  {"albedo", 2, 0, 0x1, 1},
      {"layers", 2, 1, 0x1, 3},           {"Lighting.ambient", 1, 0, 0xf, 1},
      {"Lighting.basis", 1, 4, 0x777, 1}, {"uv", 1, 0, 0x3, 1},
      {"colour", 1, 0, 0xf, 1},
  };
  // The structure lies where the code reads it among the default block's
  // words (the rows give its members from its first word).
  const GLSLInterfaceEntry *Lights = findEntry(Table->entries, Table->entryCount, "lights");
  ASSERT_NE(Lights, nullptr);
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    const GLSLInterfaceEntry *E = findEntry(Table->entries, Table->entryCount, R.Name);
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->registerClass, R.Class);
    const bool InLights = std::string(R.Name).rfind("lights", 0) == 0;
    EXPECT_EQ(E->firstRegister, R.Register + (InLights ? Lights->firstRegister : 0));
    EXPECT_EQ(E->componentMask, R.ComponentMask);
    EXPECT_EQ(E->outermostSize, R.Outermost);
  }
  EXPECT_EQ(findEntry(Table->entries, Table->entryCount, "lighting"), nullptr)
      << "a block is named by its block name";
}

// The driver binds each texture and image at the sampler slot its entry
// names: slot k's descriptor in words 2k and 2k + 1 of the sampler bank,
// one of the program's slots. Samplers the code never reads
// (declared first, in structures, arrays, dead code) have no entry (one in
// a structure keeps its slot in the structures' container), so every one
// the code reads is found where it is bound; so is an element of a whole
// array, or array of arrays, passed to a function, and of an inner array
// of an array of arrays parameter passed on.
TEST_F(GLSLEndToEnd, SamplersAreReadFromTheSlotsTheirEntriesName) {
  struct Row {
    uint32_t Kind;
    const char *Source;
    const char *Read;   // the entry of the one sampler or image the code reads
    uint32_t Element;   // of that entry's array
    const char *Unread; // an entry that must be absent, or null
  };
  const Row Rows[] = {
      {Fragment,
       "#version 430\nlayout(binding = 3) uniform sampler2D a;\n"
       "layout(binding = 1) uniform sampler2D b;\nout vec4 o;\nin vec2 uv;\n"
       "void main() { o = texture(b, uv); }\n",
       "b", 0, "a"},
      {Compute,
       "#version 430\nlayout(local_size_x = 1) in;\nlayout(rgba8) uniform image2D i0;\n"
       "layout(rgba8) uniform image2D i1;\n"
       "void main() { imageStore(i1, ivec2(1), vec4(0.5)); }\n",
       "i1", 0, "i0"},
      {Fragment,
       "#version 430\nuniform sampler2D a[3];\nuniform sampler2D b[2];\nout vec4 o;\n"
       "in vec2 uv;\nvoid main() { o = texture(b[1], uv); }\n",
       "b", 1, "a"},
      {Fragment,
       "#version 430\nstruct L { sampler2D t; float f; sampler2D u; };\n"
       "uniform sampler2D a;\nuniform L ls[2];\nuniform sampler2D b[3];\nout vec4 o;\n"
       "in vec2 uv;\nvoid main() { o = texture(b[2], uv) * ls[0].f; }\n",
       "b", 2, "ls[0].t"},
      {Fragment,
       "#version 430\nstruct L { sampler2D t; float f; sampler2D u; };\n"
       "uniform sampler2D a;\nuniform L ls[2];\nout vec4 o;\nin vec2 uv;\n"
       "void main() { o = texture(ls[1].u, uv); }\n",
       "ls[1].u", 0, "a"},
      {Fragment,
       "#version 430\nstruct L { sampler2D t; float f; sampler2D u; };\n"
       "uniform L ls[2];\nout vec4 o;\nin vec2 uv;\n"
       "void main() { o = texture(ls[1].u, uv) * ls[0].f; }\n",
       "ls[1].u", 0, "ls[1].t"},
      {Fragment,
       "#version 430\nconst bool useDetail = false;\nuniform sampler2D detail;\n"
       "uniform samplerCube sky;\nout vec4 o;\nin vec3 dir;\n"
       "vec4 unused() { return texture(detail, dir.xy); }\n"
       "void main() { o = texture(sky, dir); if (useDetail) o += texture(detail, dir.xy); }\n",
       "sky", 0, "detail"},
      {Vertex,
       "#version 430\nuniform sampler2D unusedMap;\nuniform sampler2D heightMap;\n"
       "in vec2 p;\nvoid main() { gl_Position = vec4(p, textureLod(heightMap, p, 0.0).x, 1.0); }\n",
       "heightMap", 0, "unusedMap"},
      {Fragment,
       "#version 430\nuniform sampler2D unused;\nuniform sampler2D c[2];\nout vec4 o;\n"
       "in vec2 uv;\nvec4 g(sampler2D a[2], int i, vec2 p) { return texture(a[i], p); }\n"
       "void main() { o = g(c, 1, uv); }\n",
       "c", 1, "unused"},
      {Fragment,
       "#version 430\nuniform sampler2D s[2][2];\nout vec4 o;\nin vec2 uv;\n"
       "vec4 f(sampler2D a[2]) { return texture(a[1], uv); }\n"
       "void main() { o = f(s[1]); }\n",
       "s", 3, nullptr},
      {Fragment,
       "#version 430\nuniform sampler2D unused;\nuniform sampler2D s[2][3];\nout vec4 o;\n"
       "in vec2 uv;\nvec4 f(sampler2D a[2][3]) { return texture(a[1][2], uv); }\n"
       "void main() { o = f(s); }\n",
       "s", 5, "unused"},
      {Compute,
       "#version 430\nlayout(local_size_x = 1) in;\n"
       "layout(rgba8) uniform writeonly image2D imgs[2][2];\n"
       "void put(writeonly image2D t[2][2]) { imageStore(t[1][0], ivec2(0), vec4(1.0)); }\n"
       "void main() { put(imgs); }\n",
       "imgs", 2, nullptr},
      {Fragment,
       "#version 430\nuniform sampler2D unused;\nuniform sampler2D s[2][3];\nout vec4 o;\n"
       "in vec2 uv;\nvec4 g(sampler2D q[3]) { return texture(q[2], uv); }\n"
       "vec4 f(sampler2D p[2][3], int k) { return g(p[k]); }\n"
       "void main() { o = f(s, 1); }\n",
       "s", 5, "unused"},
      {Compute,
       "#version 430\nlayout(local_size_x = 1) in;\n"
       "layout(rgba8) uniform writeonly image2D imgs[2][2][2];\n"
       "void put(writeonly image2D t[2]) { imageStore(t[1], ivec2(0), vec4(1.0)); }\n"
       "void row(writeonly image2D q[2][2], int j) { put(q[j]); }\n"
       "void all(writeonly image2D p[2][2][2], int k, int j) { row(p[k], j); }\n"
       "void main() { all(imgs, 1, 0); }\n",
       "imgs", 5, nullptr},
      {Fragment,
       "#version 430\nstruct L { sampler2D t; float f; };\nuniform sampler2D unused;\n"
       "uniform L ls[3];\nout vec4 o;\nin vec2 uv;\n"
       "vec4 f(L a[3]) { return texture(a[2].t, uv) * a[0].f; }\n"
       "void main() { o = f(ls); }\n",
       "ls[2].t", 0, "unused"},
      {Fragment,
       "#version 300 es\nprecision mediump float;\nuniform sampler2D shadowTex;\n"
       "uniform highp sampler3D volume;\nin vec3 uvw;\nout vec4 o;\n"
       "void main() { o = texture(volume, uvw); }\n",
       "volume", 0, "shadowTex"},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Source);
    ASSERT_NE(compile(R.Source, R.Kind), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    const GLSLInterfaceTable *Table = Result->interfaceTable;
    ASSERT_NE(Table, nullptr);
    const GLSLInterfaceEntry *E = findEntry(Table->entries, Table->entryCount, R.Read);
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->registerClass, 2u);
    if (R.Unread) {
      EXPECT_EQ(findEntry(Table->entries, Table->entryCount, R.Unread), nullptr);
    }
    const uint32_t Slot = E->firstRegister + R.Element;
    std::set<uint32_t> Read; // descriptor words the code reads
    for (const PolyvexInst &I : records())
      for (const PolyvexOperand &Source : I.src)
        if (Source.regKind == 2 && Source.bank == 1)
          for (uint32_t Lane = 0; Lane < 4; ++Lane)
            Read.insert(4 * Source.regNumber + ((Source.swizzle >> (3 * Lane)) & 3));
    EXPECT_EQ(Read, (std::set<uint32_t>{2 * Slot, 2 * Slot + 1}));
    const GLSLPolyvexProgram *Program = Result->polyvexProgram;
    ASSERT_NE(Program, nullptr);
    EXPECT_LT(Slot, Program->samplerSlotCount);
  }
}

// A compute shader that reads only gl_WorkGroupID.y declares it with that
// component alone.
TEST_F(GLSLEndToEnd, OnlyTheWorkGroupIdComponentsReadAreDeclared) {
  ASSERT_NE(compile("#version 310 es\nlayout(local_size_x = 1) in;\n"
                    "layout(std430, binding = 0) buffer B { uint v[]; } b;\n"
                    "void main() { b.v[0] = gl_WorkGroupID.y; }\n",
                    Compute),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  const GLSLInterfaceTable *Table = Result->interfaceTable;
  ASSERT_NE(Table, nullptr);
  const GLSLInterfaceEntry *E = findEntry(Table->entries, Table->entryCount, "gl_WorkGroupID");
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->componentMask, 0x2u);
}

// Two identical compiles give identical results: flags, tables and the
// records the back end received.
TEST_F(GLSLEndToEnd, TwoIdenticalCompilesGiveIdenticalPrograms) {
  const char *const Shaders[][2] = {
      {DoublingShader, "compute"},
      {"#version 310 es\nin highp vec4 p;\nout highp vec4 q;\n"
       "void main() { gl_Position = p; q = p * 2.0; }\n",
       "vertex"},
  };
  const uint32_t Kinds[] = {Compute, Vertex};
  for (unsigned S = 0; S != 2; ++S) {
    SCOPED_TRACE(Shaders[S][1]);
    std::string Listing[2];
    uint32_t Flags[2] = {}, SlotCount[2] = {};
    std::vector<GLSLOutputSlot> Slots[2];
    for (unsigned Run = 0; Run != 2; ++Run) {
      ASSERT_NE(compile(Shaders[S][0], Kinds[S]), nullptr);
      ASSERT_EQ(Result->success, 1) << log();
      std::vector<PolyvexInst> Records = records();
      Listing[Run] = pxc::listing::listInsts(Records.empty() ? nullptr : Records.data());
      Flags[Run] = Result->programFlags;
      SlotCount[Run] = Result->outputSlotCount;
      Slots[Run].assign(Result->outputSlots, Result->outputSlots + Result->outputSlotCount);
    }
    EXPECT_EQ(Listing[0], Listing[1]);
    EXPECT_EQ(Flags[0], Flags[1]);
    ASSERT_EQ(SlotCount[0], SlotCount[1]);
    for (uint32_t I = 0; I != SlotCount[0]; ++I)
      EXPECT_EQ(memcmp(&Slots[0][I], &Slots[1][I], sizeof(GLSLOutputSlot)), 0) << I;
  }
}

// A vertex shader's output slots: the position at key 0, in key order.
TEST_F(GLSLEndToEnd, AVertexShaderHasItsOutputSlotsInKeyOrder) {
  ASSERT_NE(compile("#version 310 es\nin highp vec4 p;\nout highp vec4 q;\nout highp vec2 r;\n"
                    "void main() { gl_Position = p; q = p; r = p.xy; }\n",
                    Vertex),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  ASSERT_GE(Result->outputSlotCount, 1u);
  ASSERT_NE(Result->outputSlots, nullptr);
  EXPECT_EQ(Result->outputSlots[0].key, 0u) << "the position first";
  EXPECT_EQ(Result->outputSlots[0].count, 4u);
  EXPECT_EQ(Result->outputSlots[0].registerCode, 8u);
  for (uint32_t I = 1; I < Result->outputSlotCount; ++I)
    EXPECT_LT(Result->outputSlots[I - 1].key, Result->outputSlots[I].key);
  EXPECT_NE(Result->polyvexProgram, nullptr);
  EXPECT_EQ(Result->polyvexProgram->instructions, nullptr)
      << "the program borrows nothing from the released translation";
}

// The built-ins a context keeps between compiles serve only compiles with
// the driver's words they were declared for: after one compile, a second
// with another int precision word divides at that precision (a 16-bit
// lowp division), and one with another limit word reads that limit.
TEST_F(GLSLEndToEnd, KeptBuiltInsFollowTheDriversWords) {
  struct Row {
    const char *name;
    const char *body; // of main, in a fragment shader writing o
    void (*set)(GLSLCompilerData &Data, uint32_t Value);
    uint32_t first, second;
    const char *firstLine, *secondLine; // a fragment of each listing
  };
  const Row Rows[] = {
      {"int precision", "o = vec4(float((gl_PrimitiveID + u) / 3));",
       [](GLSLCompilerData &D, uint32_t V) { D.builtInPrecisions[GLSL_BUILTIN_PRECISION_INT] = V; },
       3, 1, "(t4), 15:0x3.xxxx(t4)", "(t6), 15:0x3.xxxx(t6)"},
      {"draw buffer limit", "o = vec4(float(gl_MaxDrawBuffers + u));",
       [](GLSLCompilerData &D, uint32_t V) {
         D.builtInLimits[GLSL_LIMIT_MAX_DRAW_BUFFERS] = int32_t(V);
       },
       4, 6, "15:0x4.xxxx(t4)", "15:0x6.xxxx(t4)"},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.name);
    const std::string Source = std::string("#version 320 es\nprecision highp float;\n"
                                           "uniform int u;\nout vec4 o;\nvoid main() { ") +
                               R.body + " }\n";
    for (const auto &[Value, Line] : {std::pair{R.first, R.firstLine}, {R.second, R.secondLine}}) {
      R.set(Data, Value);
      ASSERT_NE(compile(Source.c_str(), Fragment), nullptr);
      ASSERT_EQ(Result->success, 1) << log();
      std::vector<PolyvexInst> Records = records();
      ASSERT_FALSE(Records.empty());
      for (size_t I = 0; I + 1 < Records.size(); ++I)
        Records[I].next = &Records[I + 1];
      Records.back().next = nullptr;
      const std::string Listing = pxc::listing::listInsts(Records.data());
      EXPECT_NE(Listing.find(Line), std::string::npos) << "word " << Value << "\n" << Listing;
    }
  }
}

// The captured point size and the forwarded primitive id keep their fixed
// slot keys 61 and 62 beside outputs the shader declares at locations 60
// and 61 (location l is key l + 1): those move to keys of their own, and
// every written slot stays on words of its own.
TEST_F(GLSLEndToEnd, PrivateOutputsKeepTheirKeysBesideOutputsAtTheirLocations) {
  Shader.capturePointSize = 1;
  Shader.forwardPrimitiveId = 1;
  ASSERT_NE(compile("#version 410\nlayout(location = 60) out vec4 v;\n"
                    "layout(location = 61) out vec2 w;\n"
                    "void main() { v = vec4(1.0, 2.0, 3.0, 4.0); w = vec2(5.0, 6.0);"
                    " gl_PointSize = 2.0; gl_Position = vec4(0.0); }\n",
                    Vertex),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::map<uint32_t, const GLSLOutputSlot *> ByKey;
  for (uint32_t I = 0; I < Result->outputSlotCount; ++I)
    EXPECT_TRUE(ByKey.emplace(Result->outputSlots[I].key, &Result->outputSlots[I]).second);
  ASSERT_TRUE(ByKey.count(61) && ByKey.count(62));
  EXPECT_EQ(ByKey[61]->count, 1u) << "the captured point size alone";
  EXPECT_EQ(ByKey[62]->count, 1u) << "the primitive id alone";
  std::set<uint32_t> Words;
  for (const auto &[Key, Slot] : ByKey)
    for (uint32_t C = 0; C < Slot->count; ++C)
      if (Slot->usedMask >> C & 1) {
        EXPECT_TRUE(Words.insert(Slot->firstRegister + C).second) << "key " << Key;
      }
  const GLSLInterfaceTable *Table = Result->interfaceTable;
  ASSERT_NE(Table, nullptr);
  std::map<std::string, int32_t> Hw;
  for (uint32_t E = 0; E < Table->entryCount; ++E)
    if (Table->entries[E].name && Table->entries[E].storage == 10)
      Hw[Table->entries[E].name] = Table->entries[E].hwRegister;
  for (const char *Name : {"v", "w", "gl_QZMTransformFeedbackPointSize", "gl_QZMPrimID_VsTeOut"})
    EXPECT_GE(Hw[Name], 0) << Name;
  EXPECT_EQ(std::set<int32_t>({Hw["v"], Hw["w"], Hw["gl_QZMTransformFeedbackPointSize"],
                               Hw["gl_QZMPrimID_VsTeOut"]})
                .size(),
            4u);
}

// The back end keeps output words 0 to 59 only. The words the code writes
// without a slot of the shader's own count against them too: a captured
// point size past them fails the compile, one within them compiles.
TEST_F(GLSLEndToEnd, ACapturedPointSizePastTheOutputWordsFailsTheCompile) {
  Shader.capturePointSize = 1;
  const char *const Past = "#version 430\nuniform float U;\nout vec4 v[13];\nout vec3 w;\n"
                           "void main() { for (int i = 0; i < 13; ++i) v[i] = vec4(U); w = vec3(U);"
                           " gl_PointSize = 2.0; gl_Position = vec4(0.0); }\n";
  ASSERT_NE(compile(Past, Vertex), nullptr);
  EXPECT_EQ(Result->success, 0);
  EXPECT_NE(log().find("Vertex shader outputs need more than the 60 output words"),
            std::string::npos)
      << log();
  std::string Within = Past;
  Within.replace(Within.find("vec3 w;"), 7, "vec2 w;");
  Within.replace(Within.find("vec3(U)"), 7, "vec2(U)");
  ASSERT_NE(compile(Within.c_str(), Vertex), nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::set<uint32_t> Written;
  for (const PolyvexInst &I : records())
    if (I.dest.regKind == 12)
      for (uint32_t C = 0; C != 4; ++C)
        if (I.dest.swizzle >> C & 1)
          Written.insert(I.dest.regNumber + C);
  ASSERT_FALSE(Written.empty());
  EXPECT_EQ(*Written.rbegin(), 59u) << "the captured point size in the last word";
}

// Desktop code writes a point size the shader leaves unwritten (the
// driver's). A shader at the output limits the desktop constants give
// compiles, and that word has the point size's slot and entry, where the
// back end keeps it, in every stage before rasterisation.
TEST_F(GLSLEndToEnd, TheKeptPointSizeHasItsSlotWithinTheLimits) {
  const std::pair<const char *, uint32_t> Shaders[] = {
      {"#version 430\nuniform float U;\nout float f[gl_MaxVertexOutputComponents];\n"
       "void main() { for (int i = 0; i < gl_MaxVertexOutputComponents; ++i) f[i] = U;"
       " gl_Position = vec4(0.0); }\n",
       Vertex},
      {"#version 130\nuniform float U;\nout float f[gl_MaxVaryingComponents];\n"
       "void main() { for (int i = 0; i < gl_MaxVaryingComponents; ++i) f[i] = U;"
       " gl_Position = vec4(0.0); }\n",
       Vertex},
      {"#version 430\nuniform float U;\nout vec4 v;\n"
       "void main() { v = vec4(U); gl_Position = vec4(0.0); }\n",
       Vertex},
      {"#version 430\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "uniform float U;\nout float f[gl_MaxGeometryOutputComponents];\n"
       "void main() { for (int i = 0; i < gl_MaxGeometryOutputComponents; ++i) f[i] = U;"
       " gl_Position = vec4(0.0); EmitVertex(); }\n",
       Geometry},
      {"#version 430\nlayout(triangles) in;\nuniform float U;\n"
       "out float f[gl_MaxTessEvaluationOutputComponents];\n"
       "void main() { for (int i = 0; i < gl_MaxTessEvaluationOutputComponents; ++i) f[i] = U;"
       " gl_Position = vec4(0.0); }\n",
       TessEvaluation},
  };
  for (const auto &[Source, Kind] : Shaders) {
    SCOPED_TRACE(Source);
    ASSERT_NE(compile(Source, Kind), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::set<uint32_t> Written;
    for (const PolyvexInst &I : records())
      if (I.dest.regKind == 12)
        for (uint32_t C = 0; C != 4; ++C)
          if (I.dest.swizzle >> C & 1)
            Written.insert(I.dest.regNumber + C);
    const GLSLOutputSlot *PointSize = nullptr;
    for (uint32_t I = 0; I < Result->outputSlotCount; ++I)
      if (Result->outputSlots[I].key == 63)
        PointSize = &Result->outputSlots[I];
    ASSERT_NE(PointSize, nullptr) << "no point size slot";
    EXPECT_EQ(PointSize->registerCode, 1024u);
    EXPECT_EQ(PointSize->count, 1u);
    EXPECT_EQ(PointSize->usedMask, 1u) << "the back end dropped it";
    EXPECT_TRUE(Written.count(PointSize->firstRegister)) << PointSize->firstRegister;
    const GLSLInterfaceTable *Table = Result->interfaceTable;
    ASSERT_NE(Table, nullptr);
    const GLSLInterfaceEntry *Entry = findEntry(Table->entries, Table->entryCount, "gl_PointSize");
    ASSERT_NE(Entry, nullptr);
    EXPECT_EQ(Entry->hwRegister, int32_t(PointSize->firstRegister));
  }
}

// Every output slot of a varying the shader writes lands on output words
// the code writes, each word in one slot. Vectors, arrays, matrices,
// structures and flat integers; vertex, geometry and tessellation-
// evaluation shaders.
TEST_F(GLSLEndToEnd, EveryWrittenOutputSlotMapsToAHardwareRegister) {
  const std::pair<const char *, uint32_t> Shaders[] = {
      {"#version 310 es\nin highp vec4 p;\nout highp vec2 a;\nout highp vec3 b;\n"
       "void main() { gl_Position = p; a = p.xy; b = p.xyz; }\n",
       Vertex},
      {"#version 310 es\nin highp vec4 p;\nstruct S { highp vec3 a; highp float b; };\n"
       "out S s;\nout highp vec2 arr[3];\nout highp mat3 m;\nflat out int id;\n"
       "void main() { gl_Position = p; s.a = p.xyz; s.b = p.w; arr[0] = p.xy; arr[1] = p.zw;"
       " arr[2] = p.yx; m = mat3(p.x); id = 3; }\n",
       Vertex},
      {"#version 310 es\nin highp vec4 p;\nlayout(location = 3) out highp vec4 late;\n"
       "layout(location = 0) out highp float early;\n"
       "void main() { gl_Position = p; late = p; early = p.w; }\n",
       Vertex},
      {"#version 320 es\nlayout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n"
       "in highp vec2 v[];\nout highp vec2 g;\nout highp vec3 c;\n"
       "void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position;"
       " g = v[i]; c = vec3(v[i], 1.0); EmitVertex(); } EndPrimitive(); }\n",
       Geometry},
      {"#version 320 es\nlayout(triangles) in;\nin highp vec2 t[];\nout highp vec2 e;\n"
       "out highp float f;\n"
       "void main() { gl_Position = gl_in[0].gl_Position; e = t[0]; f = t[1].x; }\n",
       TessEvaluation},
  };
  for (const auto &[Source, Kind] : Shaders)
    expectSlotsOnWrittenWords(Source, Kind);
}

// A double vector or column of three or four components spills into a
// second slot, which holds only its rest: no slot claims the words of the
// next element or column, in arrays, matrices, structures and blocks.
TEST_F(GLSLEndToEnd, SpilledDoubleSlotsHoldOnlyTheirOwnWords) {
  const std::pair<const char *, uint32_t> Shaders[] = {
      {"#version 430\nuniform double u;\nout dvec3 d[2];\nout dmat3 m;\nout float f;\n"
       "struct S { dvec3 a[2]; float b; };\nout S s;\n"
       "void main() { d[0] = dvec3(u); d[1] = dvec3(u); m = dmat3(u); f = 1.0;"
       " s.a[0] = dvec3(u); s.a[1] = dvec3(u); s.b = 2.0; gl_Position = vec4(0.0); }\n",
       Vertex},
      {"#version 430\nuniform double u;\nout B { dvec3 a[2]; dmat4x3 m; float b; } b;\n"
       "void main() { b.a[0] = dvec3(u); b.a[1] = dvec3(u); b.m = dmat4x3(u); b.b = 1.0;"
       " gl_Position = vec4(0.0); }\n",
       Vertex},
      {"#version 430\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "uniform double u;\nout dvec3 d[2];\nout dmat2x3 m;\n"
       "void main() { d[0] = dvec3(u); d[1] = dvec3(u); m = dmat2x3(u);"
       " gl_Position = vec4(0.0); EmitVertex(); }\n",
       Geometry},
      {"#version 430\nlayout(triangles) in;\nuniform double u;\nout dvec3 d[2];\nout float f;\n"
       "void main() { d[0] = dvec3(u); d[1] = dvec3(u); f = 1.0; gl_Position = vec4(0.0); }\n",
       TessEvaluation},
  };
  for (const auto &[Source, Kind] : Shaders)
    expectSlotsOnWrittenWords(Source, Kind);
}

// Visits the leaves of the interface entries of one storage: each
// entry without members, and the named members of the others.
template <typename VisitLeaf>
void forEachLeaf(const GLSLInterfaceTable *Table, uint32_t Storage, VisitLeaf &&Visit) {
  for (uint32_t I = 0; Table && I < Table->entryCount; ++I) {
    const GLSLInterfaceEntry &E = Table->entries[I];
    if (E.builtIn)
      continue;
    const uint32_t Leaves = E.memberCount ? E.memberCount : 1;
    for (uint32_t M = 0; M < Leaves; ++M) {
      const GLSLInterfaceEntry &Leaf = E.memberCount ? E.members[M] : E;
      if (Leaf.storage == Storage && !Leaf.builtIn && Leaf.name)
        Visit(Leaf);
    }
  }
}

// A declaration with each %s replaced by the storage word.
std::string substitute(std::string Text, const char *Storage) {
  for (size_t At = Text.find("%s"); At != std::string::npos; At = Text.find("%s", At))
    Text.replace(At, 2, Storage);
  return Text;
}

// A store through an index names its base alone, and a block's is indexed
// from the block's first word, where no member need lie. The slots the
// stage before publishes still claim just the components the fragment
// shader reading the same outputs finds there: a location's slot those of
// the outputs at that location, each at the location and component both
// stages name it by.
TEST_F(GLSLEndToEnd, IndexedStoresClaimOnlyTheComponentsTheNextStageReads) {
  const char *const Block =
      "struct S { float f; vec2 g; };\n"
      "%s OB { layout(location=0, component=2) float a; layout(location=1) S u[2]; } ob;\n";
  const char *const BlockWrites =
      "uniform int i;\nvoid main() { ob.a = 1.0; ob.u[i].f = 2.0; ob.u[0].g = vec2(3.0);"
      " gl_Position = vec4(0.0);%s }\n";
  const char *const BlockReads = "out vec4 c;\nvoid main() { c = vec4(ob.a, ob.u[0].f, ob.u[1].f, "
                                 "ob.u[0].g.x + ob.u[1].g.y); }\n";
  const char *const Beside = "layout(location=0, component=2) %s float a;\n"
                             "layout(location=0, component=0) %s float b[2];\n";
  const std::string Header = "#version 430\n#extension GL_ARB_enhanced_layouts : require\n";
  const std::string Points = "layout(points) in;\nlayout(points, max_vertices = 1) out;\n";
  auto Format = [](const char *Pattern, const char *A, const char *B = "") {
    char Text[512];
    snprintf(Text, sizeof(Text), Pattern, A, B);
    return std::string(Text);
  };
  struct Row {
    const char *Name;
    std::string Writer;
    uint32_t Kind;
    std::string Reader;
  };
  std::vector<Row> Rows = {
      {"a block at components from a vertex shader",
       Header + Format(Block, "out") + Format(BlockWrites, ""), Vertex,
       Header + Format(Block, "in") + BlockReads},
      {"the same block from a geometry shader",
       Header + Points + Format(Block, "out") + Format(BlockWrites, " EmitVertex();"), Geometry,
       Header + Format(Block, "in") + BlockReads},
      {"an array beside a variable at another component",
       Header + Format(Beside, "out", "out") +
           "uniform int i;\nvoid main() { a = 1.0; b[i] = 2.0; gl_Position = vec4(0.0); }\n",
       Vertex,
       Header + Format(Beside, "in", "in") +
           "out vec4 c;\nvoid main() { c = vec4(a, b[0], b[1], 0.0); }\n"},
  };
  // Outputs beside or after an indexed one at other locations, each shape
  // from a vertex and from a geometry shader; %s is the storage word, and
  // the fragment shader leaves out the outputs never written.
  struct Shape {
    const char *Name;
    const char *Declarations;
    const char *Unwritten;
    const char *Writes;
    const char *Reads;
  };
  const Shape Shapes[] = {
      {"an array of structures beside two variables at components",
       "struct S { vec2 g; };\nlayout(location=0) %s S s[2];\n"
       "layout(location=2, component=0) %s float v;\nlayout(location=2, component=3) %s float w;\n",
       "", "s[i].g = vec2(1.0); v = 1.0; w = 2.0;", "c = vec4(s[0].g + s[1].g, v, w);"},
      {"an array of structures before an output never written",
       "struct S { vec2 g; };\nlayout(location=0) %s S s[2];\nlayout(location=3) %s vec4 v;\n",
       "layout(location=2) out vec4 z;\n", "s[i].g = vec2(1.0); v = vec4(2.0);",
       "c = vec4(s[0].g + s[1].g, 0.0, 0.0) + v;"},
      {"variables at components between a block's members",
       "%s B { layout(location=0, component=1) float a; layout(location=2) float b[2]; } ob;\n"
       "layout(location=1, component=0) %s float p;\nlayout(location=1, component=2) %s float q;\n",
       "", "ob.a = 0.5; ob.b[i] = 1.0; p = 2.0; q = 3.0;",
       "c = vec4(ob.a, ob.b[1] + ob.b[0], p, q);"},
  };
  // Arrays without a component beside variables at other components of
  // their locations, from the stages before rasterisation: each element
  // takes a location of its own, as the fragment stage reads it.
  const char *const Neighbours =
      "layout(location=0) %s vec2 v[2];\nlayout(location=0, component=2) %s vec2 w;\n"
      "layout(location=2) %s float f[2];\nlayout(location=3, component=1) %s float g;\n";
  const std::string BesideWrites =
      "void main() { v[0] = vec2(1.0); v[1] = vec2(2.0); w = vec2(3.0);"
      " f[0] = 4.0; f[1] = 5.0; g = 6.0; gl_Position = vec4(0.0);";
  const std::string BesideReader = Header + substitute(Neighbours, "in") +
                                   "out vec4 c;\nvoid main() { c = vec4(v[0] + v[1], w) + "
                                   "vec4(f[0], f[1], g, 0.0); }\n";
  // Only the geometry stage, which the fragment stage alone reads, takes
  // them; the others refuse them.
  const char *const Name = "arrays without a component beside variables at components";
  Rows.push_back(
      {Name, Header + Points + substitute(Neighbours, "out") + BesideWrites + " EmitVertex(); }\n",
       Geometry, BesideReader});
  for (const Shape &S : Shapes) {
    const std::string Writes =
        std::string("uniform int i;\nvoid main() { ") + S.Writes + " gl_Position = vec4(0.0);";
    const std::string Reader = Header + substitute(S.Declarations, "in") +
                               "out vec4 c;\nvoid main() { " + S.Reads + " }\n";
    const std::string Outputs = substitute(S.Declarations, "out") + S.Unwritten;
    Rows.push_back({S.Name, Header + Outputs + Writes + " }\n", Vertex, Reader});
    Rows.push_back(
        {S.Name, Header + Points + Outputs + Writes + " EmitVertex(); }\n", Geometry, Reader});
  }
  for (const Row &R : Rows) {
    SCOPED_TRACE(std::string(R.Name) + (R.Kind == Geometry         ? " (geometry)"
                                        : R.Kind == TessEvaluation ? " (evaluation)"
                                                                   : ""));
    ASSERT_NE(compile(R.Writer.c_str(), R.Kind), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::map<uint32_t, uint32_t> Claimed; // used components by slot key
    for (uint32_t I = 0; I < Result->outputSlotCount; ++I) {
      const GLSLOutputSlot &Slot = Result->outputSlots[I];
      if (Slot.key >= 1 && Slot.key <= 60 && Slot.usedMask)
        Claimed[Slot.key] = Slot.usedMask;
    }
    std::map<std::string, uint32_t> Written; // first register by entry name
    forEachLeaf(Result->interfaceTable, 10,
                [&](const GLSLInterfaceEntry &E) { Written[E.name] = E.firstRegister; });

    ASSERT_NE(compile(R.Reader.c_str(), Fragment), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::map<uint32_t, uint32_t> Read; // components by slot key
    forEachLeaf(Result->interfaceTable, 11, [&](const GLSLInterfaceEntry &E) {
      const uint32_t Components = asGLSLTypeSpecifierInfoTable[E.typeSpecifier].components;
      const uint32_t Elements = std::max<uint32_t>(E.elementCount, 1);
      for (uint32_t Element = 0; Element < Elements; ++Element)
        Read[E.firstRegister / 4 + 1 + Element] |= ((1u << Components) - 1) << E.firstRegister % 4;
      ASSERT_TRUE(Written.count(E.name)) << E.name;
      EXPECT_EQ(Written[E.name], E.firstRegister) << E.name;
    });
    EXPECT_EQ(Claimed, Read);
  }
}

// A compatibility fragment shader reads each legacy colour from the front
// and the back colour inputs, and interpolating the colour interpolates
// the same two input registers.
TEST_F(GLSLEndToEnd, InterpolatedColoursReadTheRegistersTheColoursAreReadFrom) {
  const char *const Reads[][2] = {
      {"gl_Color", "interpolateAtCentroid(gl_Color)"},
      {"gl_SecondaryColor", "interpolateAtOffset(gl_SecondaryColor, vec2(0.25))"},
      {"gl_Color", "interpolateAtSample(gl_Color, 2)"},
  };
  for (const auto &Read : Reads) {
    SCOPED_TRACE(Read[1]);
    std::set<uint32_t> Registers[2];
    for (unsigned K = 0; K < 2; ++K) {
      const std::string Source = std::string("#version 400 compatibility\nout vec4 o;\n") +
                                 "void main() { o = " + Read[K] + "; }\n";
      ASSERT_NE(compile(Source.c_str(), Fragment), nullptr);
      ASSERT_EQ(Result->success, 1) << log();
      Registers[K] = inputRegistersRead();
    }
    EXPECT_EQ(Registers[0].size(), 2u);
    EXPECT_EQ(Registers[1], Registers[0]);
  }
}

// A fragment shader's registers agree with its interface entries: each
// output is written at the register its location names (locations 0 and 2
// leave register 1 alone); each input names the register the code reads
// it from (which need not be its slot's: the code orders inputs its own
// way), so that only the input the code never reads is reported unread.
TEST_F(GLSLEndToEnd, FragmentRegistersAgreeWithTheInterfaceEntries) {
  ASSERT_NE(compile("#version 310 es\nprecision highp float;\n"
                    "in vec2 uv;\nin vec3 col;\nin vec4 never;\nflat in int id;\n"
                    "layout(location = 2) out vec4 c2;\nlayout(location = 0) out vec4 c0;\n"
                    "void main() { c0 = vec4(uv, float(id), 1.0); c2 = vec4(col, 1.0); }\n",
                    Fragment),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::set<uint32_t> Written;
  for (const PolyvexInst &I : records())
    if (I.dest.regKind == 6)
      Written.insert(I.dest.regNumber);
  EXPECT_EQ(Written, (std::set<uint32_t>{0, 2}));
  const GLSLInterfaceTable *Table = Result->interfaceTable;
  ASSERT_NE(Table, nullptr);
  std::map<std::string, const GLSLInterfaceEntry *> ByName;
  for (uint32_t I = 0; I < Table->entryCount; ++I)
    ByName[Table->entries[I].name] = &Table->entries[I];
  for (const char *Name : {"c0", "c2"}) {
    ASSERT_TRUE(ByName.count(Name)) << Name;
    EXPECT_TRUE(Written.count(ByName[Name]->firstRegister / 4)) << Name;
  }
  std::set<int32_t> InputRegisters;
  for (const char *Name : {"uv", "col", "id", "never"}) {
    ASSERT_TRUE(ByName.count(Name)) << Name;
    const bool Never = std::string(Name) == "never";
    EXPECT_EQ((ByName[Name]->flags & GLSL_ENTRY_UNREAD_INPUT) != 0, Never) << Name;
    if (!Never) {
      EXPECT_GE(ByName[Name]->hwRegister, 0) << Name;
      EXPECT_TRUE(InputRegisters.insert(ByName[Name]->hwRegister).second) << Name;
    }
  }
}

// The driver fills fragment input register k - 1 from the vertex output
// slot of key k. With the same arrays and matrix declared on both sides
// and every element and column read, the fragment code reads exactly the
// registers the vertex slots fill, and each input's entry covers its own
// run of them from the word it names, a location per element or column.
TEST_F(GLSLEndToEnd, ArrayAndMatrixVaryingsMeetByTheTables) {
  ASSERT_NE(
      compile("#version 410\nlayout(location = 0) out float f[3];\n"
              "layout(location = 3) out mat2 m;\nout vec3 v[2];\n"
              "void main() { f[0] = 1.0; f[1] = 2.0; f[2] = 3.0; m = mat2(4.0, 5.0, 6.0, 7.0);\n"
              "  v[0] = vec3(8.0); v[1] = vec3(9.0); gl_Position = vec4(0.0); }\n",
              Vertex),
      nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::set<uint32_t> Filled;
  for (uint32_t I = 0; I < Result->outputSlotCount; ++I)
    if (Result->outputSlots[I].key >= 1 && Result->outputSlots[I].key <= 60 &&
        Result->outputSlots[I].firstRegister != UINT32_MAX)
      Filled.insert(Result->outputSlots[I].key - 1);
  EXPECT_EQ(Filled, (std::set<uint32_t>{0, 1, 2, 3, 4, 5, 6}));

  ASSERT_NE(
      compile("#version 410\nlayout(location = 0) in float f[3];\n"
              "layout(location = 3) in mat2 m;\nin vec3 v[2];\nout vec4 c;\n"
              "void main() { c = vec4(f[0], f[1], f[2], m[0].x) + vec4(m[1], v[0].x, v[1].y); }\n",
              Fragment),
      nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  EXPECT_EQ(inputRegistersRead(), Filled);
  const GLSLInterfaceTable *Table = Result->interfaceTable;
  ASSERT_NE(Table, nullptr);
  const std::map<std::string, std::set<uint32_t>> Runs = {
      {"f", {0, 1, 2}}, {"m", {3, 4}}, {"v", {5, 6}}};
  for (uint32_t I = 0; I < Table->entryCount; ++I) {
    const GLSLInterfaceEntry &E = Table->entries[I];
    auto Run = Runs.find(E.name);
    if (Run == Runs.end())
      continue;
    SCOPED_TRACE(E.name);
    ASSERT_GE(E.hwRegister, 0);
    std::set<uint32_t> Covered;
    for (uint32_t W = 0; W < E.registerStride * E.elementCount; W += 4)
      Covered.insert((uint32_t(E.hwRegister) + W) / 4);
    EXPECT_EQ(Covered, Run->second);
  }
}

// The driver binds the vertex inputs by the locations their entries give:
// the attribute of each location the program takes goes to the input
// register of that location's rank among them. Every attribute register
// here holds its location + 1 in each channel, and the position sums the
// inputs, each at its own scale, so each sum is that of the right
// locations: a 1 (after b's 0), b 0, c 3 and 4 (past d's 2), d 2; with no
// location declared, in declaration order, whichever the code reads first;
// one declared after a located input at a free location below it (b 0
// under a's 1). An input
// the code never reads (u) keeps its location's rank, the inputs after it
// read from their own: beside arrays, a matrix, a double vector of two
// locations, inputs at the components of one location (which share it)
// and a located input after an unlocated one.
TEST_F(GLSLEndToEnd, VertexInputsAreReadFromTheirTablesLocations) {
  struct Row {
    const char *Source;
    float Expected[4];
    bool SharedLocations = false; // inputs at the components of one
  };
  const Row Rows[] = {
      {"#version 430\nin vec4 a;\nlayout(location = 0) in vec4 b;\nin mat2 c;\n"
       "layout(location = 2) in float d;\n"
       "void main() { gl_Position = a + b * 10.0 + vec4(c[0], c[1]) * 100.0 + d * 1000.0; }\n",
       {3412.0f, 3412.0f, 3512.0f, 3512.0f}},
      {"#version 430\nin vec4 a;\nin float b;\n"
       "void main() { gl_Position = vec4(b) * 10.0 + a; }\n",
       {21.0f, 21.0f, 21.0f, 21.0f}},
      {"#version 430\nlayout(location = 1) in vec4 a;\nin vec4 b;\n"
       "void main() { gl_Position = a + b * 10.0; }\n",
       {12.0f, 12.0f, 12.0f, 12.0f}},
      {"#version 430\nlayout(location = 0) in vec4 a;\nlayout(location = 1) in vec4 u;\n"
       "layout(location = 2) in vec4 c;\n"
       "void main() { float x = u.x; gl_Position = a + c * 10.0; }\n",
       {31.0f, 31.0f, 31.0f, 31.0f}},
      {"#version 430\nin vec4 a;\nin vec4 u;\nin vec4 c;\n"
       "void main() { vec4 p = a; if (false) p += u; gl_Position = p + c * 10.0; }\n",
       {31.0f, 31.0f, 31.0f, 31.0f}},
      {"#version 410\nin vec2 u[2];\nin float f[3];\nin mat2 m;\n"
       "void main() { vec2 x = u[1];\n"
       "  gl_Position = vec4(f[0], f[1] * 10.0, f[2] * 100.0, 0.0) + vec4(m[0], m[1]) * 1000.0; "
       "}\n",
       {6003.0f, 6040.0f, 7500.0f, 7000.0f}},
      {"#version 410\nin dvec3 u;\nin vec4 a;\n"
       "void main() { double x = u.y; gl_Position = a; }\n",
       {3.0f, 3.0f, 3.0f, 3.0f}},
      {"#version 430\n#extension GL_ARB_enhanced_layouts : require\n"
       "layout(location = 0) in vec4 u;\nlayout(location = 1) in vec2 v;\n"
       "layout(location = 1, component = 2) in vec2 w;\nin vec4 z;\n"
       "void main() { float x = u.x; gl_Position = vec4(v, w * 10.0) + z * 100.0; }\n",
       {302.0f, 302.0f, 320.0f, 320.0f},
       true},
      {"#version 430\nin vec4 u;\nlayout(location = 1) in vec4 a;\n"
       "void main() { float x = u.x; gl_Position = a; }\n",
       {2.0f, 2.0f, 2.0f, 2.0f}},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Source);
    ASSERT_NE(compile(R.Source, Vertex), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    const GLSLInterfaceTable *Table = Result->interfaceTable;
    ASSERT_NE(Table, nullptr);
    std::set<uint32_t> Locations;
    for (uint32_t I = 0; I < Table->entryCount; ++I) {
      const GLSLInterfaceEntry &E = Table->entries[I];
      if (E.storage != pxc::GSQ_VertexIn || E.builtIn)
        continue;
      const uint32_t Registers = (E.registerStride * std::max<uint32_t>(E.elementCount, 1)) / 4;
      for (uint32_t L = 0; L < std::max<uint32_t>(Registers, 1); ++L)
        EXPECT_TRUE(Locations.insert(E.firstRegister / 4 + L).second || R.SharedLocations)
            << E.name << " shares location " << E.firstRegister / 4 + L;
    }
    const std::vector<float> Position = positionFromRankedAttributes(Locations);
    ASSERT_EQ(Position.size(), 4u);
    for (uint32_t Channel = 0; Channel < 4; ++Channel)
      EXPECT_EQ(Position[Channel], R.Expected[Channel]) << "channel " << Channel;
  }
}

// With the driver's vertex-input redirection, an input it names is fetched
// at the slot it gives, as if declared at that location, and the others
// take free locations around them; the driver's prologue fetches each
// location's attribute into the register of its rank, as attributes are
// fetched otherwise. The prologue's registers here hold each location + 1
// (by the table), and the position sums the inputs at their own scales:
// a at slot 3 is read from rank 2 (after b's 0 and u's 1, u never read),
// and an input the driver names at another location than its declared
// one (a at 5) is read at the driver's, an unnamed one (d) at a free
// location around the slots.
TEST_F(GLSLEndToEnd, RedirectedVertexInputsAreReadAtTheirSlotsRanks) {
  struct Row {
    const char *Source;
    std::vector<const char *> names;
    std::vector<uint32_t> slots;
    float Expected;
  };
  const Row Rows[] = {
      {"#version 430\nin vec4 b;\nin vec4 u;\nin vec4 a;\n"
       "void main() { float x = u.x; gl_Position = a + b * 10.0; }\n",
       {"a", "u"},
       {3, 1},
       14.0f},
      {"#version 430\nlayout(location = 5) in vec4 a;\nin vec4 d;\nin vec4 c;\n"
       "void main() { gl_Position = a + c * 10.0 + d * 100.0; }\n",
       {"a", "c"},
       {1, 0},
       312.0f},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Source);
    VupRedirectInfo Redirect = {};
    Redirect.attributeCount = uint32_t(R.names.size());
    Redirect.attributeNames = R.names.data();
    Redirect.attributeSlots = R.slots.data();
    Redirect.registerCount = 4;
    Shader.vupRedirect = &Redirect;
    ASSERT_NE(compile(R.Source, Vertex), nullptr);
    Shader.vupRedirect = nullptr;
    ASSERT_EQ(Result->success, 1) << log();
    std::set<uint32_t> Locations;
    for (uint32_t I = 0; I < Result->interfaceTable->entryCount; ++I) {
      const GLSLInterfaceEntry &E = Result->interfaceTable->entries[I];
      if (E.storage == pxc::GSQ_VertexIn && !E.builtIn) {
        EXPECT_TRUE(Locations.insert(E.firstRegister / 4).second) << E.name;
      }
    }
    const std::vector<float> Position = positionFromRankedAttributes(Locations);
    ASSERT_EQ(Position.size(), 4u);
    for (uint32_t Channel = 0; Channel < 4; ++Channel)
      EXPECT_EQ(Position[Channel], R.Expected) << "channel " << Channel;
  }
}

// The driver binds render targets by the locations the fragment outputs'
// entries give (register 4 x location). Each output here writes its own
// constant; the render target at each entry's location, one of the
// program's draw buffers, must hold it. Outputs without a location take,
// in declaration order, the lowest free locations around the declared
// ones: mixed with located outputs at 150 under the extension and at 330,
// arrays a location per element, an output the code never writes holding
// its location, and one after seven located outputs taking the eighth
// draw buffer, the one free location below them.
TEST_F(GLSLEndToEnd, FragmentOutputsAreWrittenAtTheirTablesLocations) {
  struct Written {
    const char *Name;
    float Value;
  };
  struct Row {
    const char *Source;
    std::vector<Written> Outputs;
  };
  const Row Rows[] = {
      {"#version 150\n#extension GL_ARB_explicit_attrib_location : require\n"
       "out vec4 a;\nlayout(location = 0) out vec4 b;\nout vec4 c;\n"
       "layout(location = 2) out float d;\n"
       "void main() { a = vec4(1.0); b = vec4(2.0); c = vec4(3.0); d = 4.0; }\n",
       {{"a", 1.0f}, {"b", 2.0f}, {"c", 3.0f}, {"d", 4.0f}}},
      {"#version 330\nout vec4 a;\nlayout(location = 0) out vec4 b;\n"
       "void main() { b = vec4(2.0); a = vec4(1.0); }\n",
       {{"a", 1.0f}, {"b", 2.0f}}},
      {"#version 330\nout vec4 a[2];\nlayout(location = 1) out vec4 b;\nout vec4 c;\n"
       "void main() { c = vec4(3.0); b = vec4(2.0); a[0] = vec4(5.0); a[1] = vec4(6.0); }\n",
       {{"a[0]", 5.0f}, {"a[1]", 6.0f}, {"b", 2.0f}, {"c", 3.0f}}},
      {"#version 330\nout vec4 a;\nout vec4 b;\nlayout(location = 0) out vec4 c;\n"
       "void main() { b = vec4(2.0); c = vec4(3.0); }\n",
       {{"b", 2.0f}, {"c", 3.0f}}},
      {"#version 330\nlayout(location = 1) out vec4 o1;\nlayout(location = 2) out vec4 o2;\n"
       "layout(location = 3) out vec4 o3;\nlayout(location = 4) out vec4 o4;\n"
       "layout(location = 5) out vec4 o5;\nlayout(location = 6) out vec4 o6;\n"
       "layout(location = 7) out vec4 o7;\nout vec4 b;\n"
       "void main() { o1 = vec4(1.0); o2 = vec4(2.0); o3 = vec4(3.0); o4 = vec4(4.0);\n"
       "  o5 = vec4(5.0); o6 = vec4(6.0); o7 = vec4(7.0); b = vec4(8.0); }\n",
       {{"o1", 1.0f},
        {"o2", 2.0f},
        {"o3", 3.0f},
        {"o4", 4.0f},
        {"o5", 5.0f},
        {"o6", 6.0f},
        {"o7", 7.0f},
        {"b", 8.0f}}},
  };
  // A driver of eight render targets.
  const uint32_t DrawBuffers = 8;
  Data.builtInLimits[GLSL_LIMIT_MAX_DRAW_BUFFERS] = int32_t(DrawBuffers);
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Source);
    ASSERT_NE(compile(R.Source, Fragment), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    const GLSLInterfaceTable *Table = Result->interfaceTable;
    ASSERT_NE(Table, nullptr);
    std::vector<PolyvexInst> Records = records();
    ASSERT_FALSE(Records.empty());
    KLDStandInWorkItem *W = pxc::test::createShaderWorkItem(Records.data(), hardware());
    EXPECT_EQ(KLDStandInRun(W, 10000, 0), KLD_STANDIN_FINISHED) << KLDStandInRunMessage(W);
    std::set<uint32_t> Locations;
    for (const Written &O : R.Outputs) {
      SCOPED_TRACE(O.Name);
      std::string Name = O.Name;
      const size_t Bracket = Name.find('[');
      const uint32_t Element =
          Bracket == std::string::npos ? 0 : uint32_t(std::stoul(Name.substr(Bracket + 1)));
      const GLSLInterfaceEntry *E =
          findEntry(Table->entries, Table->entryCount, Name.substr(0, Bracket).c_str());
      ASSERT_NE(E, nullptr);
      ASSERT_EQ(E->storage, uint32_t(pxc::GSQ_FragmentOut));
      const uint32_t Location = E->firstRegister / 4 + Element;
      EXPECT_TRUE(Locations.insert(Location).second) << "location " << Location << " shared";
      EXPECT_LT(Location, DrawBuffers);
      const uint32_t Bits = KLDStandInGetRegister(W, 6, 0, Location, 0);
      float Value;
      std::memcpy(&Value, &Bits, sizeof Value);
      EXPECT_EQ(Value, O.Value) << "location " << Location;
    }
    KLDStandInDestroyWorkItem(W);
  }
}

// Arithmetic at medium precision that mixes high-, medium- and
// low-precision uniforms and inputs: values held at one precision are read
// at another (a uniform loaded as a float read as a half, a half result
// placed in a high-precision output), and each output lane is the value of
// its expression within half-float error.
TEST_F(GLSLEndToEnd, MixedPrecisionArithmeticKeepsItsValues) {
  ASSERT_NE(compile("#version 300 es\nprecision mediump float;\n"
                    "uniform highp float h; uniform mediump float m; uniform lowp float l;\n"
                    "in highp float ih; in mediump vec2 im; in lowp float il;\n"
                    "layout(location = 0) out highp vec4 o;\n"
                    "layout(location = 1) out mediump vec4 p;\n"
                    "void main() {\n"
                    "  o = vec4(m * h, l + m, m * m, ih * im.x - il);\n"
                    "  p = vec4(im.y * h + l, il * ih, (m - ih) * 0.5, h + l * im.x);\n"
                    "}\n",
                    Fragment),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::vector<PolyvexInst> Records = records();
  ASSERT_FALSE(Records.empty());
  const GLSLInterfaceTable *Table = Result->interfaceTable;
  ASSERT_NE(Table, nullptr);
  auto ValueOfBits = [](uint32_t Bits) {
    float F;
    std::memcpy(&F, &Bits, sizeof F);
    return double(F);
  };
  // Ordinary values, and floats too small for half whose bits look like a
  // half's encoding (0x3C00 is the half 1.0): a float word is read as its
  // value, which rounds to 0.
  const double Tiny1 = ValueOfBits(0x3C00), Tiny2 = ValueOfBits(0x4000), Tiny3 = ValueOfBits(1);
  const std::vector<std::map<std::string, std::vector<double>>> ValueSets = {
      {{"h", {3.3}},
       {"m", {1.7}},
       {"l", {0.45}},
       {"ih", {2.2}},
       {"im", {0.6, -1.3}},
       {"il", {0.8}}},
      {{"h", {3.3}},
       {"m", {Tiny1}},
       {"l", {Tiny2}},
       {"ih", {2.2}},
       {"im", {Tiny1, Tiny3}},
       {"il", {Tiny2}}},
  };
  for (const auto &Values : ValueSets) {
    const double H = Values.at("h")[0], M = Values.at("m")[0], L = Values.at("l")[0],
                 IH = Values.at("ih")[0], IMX = Values.at("im")[0], IMY = Values.at("im")[1],
                 IL = Values.at("il")[0];
    SCOPED_TRACE(M == Tiny1 ? "tiny floats" : "ordinary values");
    const double Expected[2][4] = {{M * H, L + M, M * M, IH * IMX - IL},
                                   {IMY * H + L, IL * IH, (M - IH) * 0.5, H + L * IMX}};
    KLDStandInWorkItem *W = pxc::test::createShaderWorkItem(Records.data(), hardware());
    for (const auto &[Name, Components] : Values) {
      const GLSLInterfaceEntry *E = findEntry(Table->entries, Table->entryCount, Name.c_str());
      ASSERT_NE(E, nullptr) << Name;
      // Uniforms at the words their entries name, inputs at their hardware
      // registers' words, as the driver sets them.
      const bool Uniform = E->storage == 7;
      ASSERT_TRUE(Uniform || E->hwRegister >= 0) << Name;
      const uint32_t First = Uniform ? E->firstRegister : uint32_t(E->hwRegister);
      for (size_t C = 0; C < Components.size(); ++C) {
        const uint32_t Word = First + uint32_t(C);
        const float Value = float(Components[C]);
        uint32_t Bits;
        std::memcpy(&Bits, &Value, sizeof Bits);
        KLDStandInSetRegister(W, Uniform ? 2 : 1, 0, Word / 4, Word % 4, Bits);
      }
    }
    ASSERT_EQ(KLDStandInRun(W, 10000, 0), KLD_STANDIN_FINISHED) << KLDStandInRunMessage(W);
    for (uint32_t Location = 0; Location < 2; ++Location)
      for (uint32_t Channel = 0; Channel < 4; ++Channel) {
        const double Value = ValueOfBits(KLDStandInGetRegister(W, 6, 0, Location, Channel));
        const double Want = Expected[Location][Channel];
        // A few roundings to half's 11 significant bits.
        EXPECT_NEAR(Value, Want, 4e-3 * std::max(1.0, std::fabs(Want)))
            << "location " << Location << " channel " << Channel;
      }
    KLDStandInDestroyWorkItem(W);
  }
}

// The same in a vertex shader: attributes of the three precisions, each
// fetched as a float, read by medium-precision arithmetic into the
// position.
TEST_F(GLSLEndToEnd, MixedPrecisionAttributesKeepTheirValues) {
  ASSERT_NE(compile("#version 300 es\nprecision mediump float;\n"
                    "layout(location = 0) in highp vec4 a;\n"
                    "layout(location = 1) in mediump vec4 b;\n"
                    "layout(location = 2) in lowp vec4 c;\n"
                    "void main() {\n"
                    "  mediump float t = b.x * 1.3;\n"
                    "  gl_Position = vec4(a.x * b.y + c.z, t * a.y, c.x - b.z * 0.7, a.w);\n"
                    "}\n",
                    Vertex),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  // a = 1, b = 2 and c = 3 in every channel.
  const std::vector<float> Position = positionFromRankedAttributes({0, 1, 2});
  const double Expected[4] = {1 * 2 + 3, 2 * 1.3 * 1, 3 - 2 * 0.7, 1};
  ASSERT_EQ(Position.size(), 4u);
  for (uint32_t Channel = 0; Channel < 4; ++Channel)
    EXPECT_NEAR(Position[Channel], Expected[Channel], 4e-3 * std::fabs(Expected[Channel]))
        << "channel " << Channel;
}

// The leaf members of the interface entries of one storage, by name.
std::map<std::string, const GLSLInterfaceEntry *> leafEntries(const GLSLInterfaceTable &Table,
                                                              uint32_t Storage) {
  std::map<std::string, const GLSLInterfaceEntry *> Leaves;
  forEachLeaf(&Table, Storage, [&](const GLSLInterfaceEntry &Leaf) { Leaves[Leaf.name] = &Leaf; });
  return Leaves;
}

// The words of a value: a float's bits, a double's low then high word.
std::vector<uint32_t> wordsOf(std::initializer_list<float> Values) {
  std::vector<uint32_t> Words;
  for (float V : Values) {
    uint32_t W;
    std::memcpy(&W, &V, sizeof W);
    Words.push_back(W);
  }
  return Words;
}
std::vector<uint32_t> wordsOf(std::initializer_list<double> Values) {
  std::vector<uint32_t> Words;
  for (double V : Values) {
    uint64_t W;
    std::memcpy(&W, &V, sizeof W);
    Words.push_back(uint32_t(W));
    Words.push_back(uint32_t(W >> 32));
  }
  return Words;
}

// Float constants too small for half whose bits look like a half's
// encoding (1e-41 is 0x1BE0, and 0x3C00 is the half 1.0), chosen at medium
// precision when x > 0 and added to x: each is read as its value, which
// rounds to 0 at half, so those sums are x itself.
TEST_F(GLSLEndToEnd, TinyMediumPrecisionConstantsAreReadAsTheirValues) {
  const std::string Source = "#version 310 es\nprecision mediump float;\n"
                             "layout(local_size_x = 1) in;\n"
                             "layout(std430, binding = 0) buffer B { highp float v[]; } b;\n"
                             "void main() {\n"
                             "  mediump float x = b.v[0];\n"
                             "  b.v[1] = (x > 0.0 ? 1e-41 : 3.0) + x;\n"
                             "  b.v[2] = (x > 0.0 ? intBitsToFloat(0x3C00) : 5.0) + x;\n"
                             "}\n";
  for (const float X : {1.0f, -1.0f}) {
    SCOPED_TRACE(X);
    const std::vector<uint32_t> After = compileAndRun(Source, wordsOf({X, 0.0f, 0.0f}));
    const float Tiny = X > 0 ? 0.0f : 3.0f, Small = X > 0 ? 0.0f : 5.0f;
    EXPECT_EQ(After, wordsOf({X, Tiny + X, Small + X}));
  }
}

// A buffer vector that reaches a phi (here chosen on one path only) is
// still read from the buffer: src = (1, 2, 3, 4) after i, r after src.
TEST_F(GLSLEndToEnd, ABufferVectorChosenOnOnePathIsReadFromTheBuffer) {
  const std::string Source =
      "#version 430\nlayout(local_size_x = 1) in;\n"
      "layout(std430, binding = 0) buffer B { int i; ivec4 src; ivec4 r; } b;\n"
      "void main() {\n"
      "  ivec4 v = b.src;\n"
      "  if (b.i > 0) v = v.wzyx;\n"
      "  b.r = v;\n"
      "}\n";
  for (const uint32_t I : {1u, 0u}) {
    SCOPED_TRACE(I);
    const std::vector<uint32_t> After = compileAndRun(Source, {I, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0});
    const std::vector<uint32_t> R =
        I ? std::vector<uint32_t>{4, 3, 2, 1} : std::vector<uint32_t>{1, 2, 3, 4};
    std::vector<uint32_t> Expected{I, 0, 0, 0, 1, 2, 3, 4};
    Expected.insert(Expected.end(), R.begin(), R.end());
    EXPECT_EQ(After, Expected);
  }
}

// The half forms of recip, rsqrt and fract leave their result where a
// float view of it (a store to a highp buffer) reads its value.
TEST_F(GLSLEndToEnd, HalfReciprocalRootAndFractionResultsReadAsFloats) {
  const std::string Source = "#version 310 es\nprecision mediump float;\n"
                             "layout(local_size_x = 1) in;\n"
                             "layout(std430, binding = 0) buffer B { highp float v[]; } b;\n"
                             "void main() {\n"
                             "  mediump float x = b.v[0], y = b.v[4];\n"
                             "  b.v[1] = fract(x * 0.25);\n"
                             "  b.v[2] = 1.0 / (y - 4.0);\n"
                             "  b.v[3] = inversesqrt(y * 0.5);\n"
                             "}\n";
  EXPECT_EQ(compileAndRun(Source, wordsOf({3.0f, 0.0f, 0.0f, 0.0f, 8.0f})),
            wordsOf({3.0f, 0.75f, 0.25f, 0.5f, 8.0f}));
}

// A medium-precision compare with a float constant too small for half
// (1e-41, whose bits 0x1BE0 would read as the half 0.0077) compares with
// 0: x * 0.5 < 1e-41 holds for x = -1 only.
TEST_F(GLSLEndToEnd, AConstantTooSmallForHalfComparesAsZero) {
  const std::string Source = "#version 310 es\nprecision mediump float;\n"
                             "layout(local_size_x = 1) in;\n"
                             "layout(std430, binding = 0) buffer B { highp float v[]; } b;\n"
                             "void main() {\n"
                             "  mediump float x = b.v[0];\n"
                             "  if (x * 0.5 < 1e-41) b.v[1] = 1.0; else b.v[1] = 2.0;\n"
                             "}\n";
  for (const float X : {-1.0f, 0.0f, 0.004f, 1.0f}) {
    SCOPED_TRACE(X);
    EXPECT_EQ(compileAndRun(Source, wordsOf({X, 0.0f})), wordsOf({X, X < 0.0f ? 1.0f : 2.0f}));
  }
}

// The words of the output slot of Key after a run (empty when absent).
std::vector<uint32_t> slotWords(const GLSLCompiledProgram &Program, KLDStandInWorkItem *W,
                                uint32_t Key) {
  std::vector<uint32_t> Words;
  for (uint32_t I = 0; I < Program.outputSlotCount; ++I) {
    const GLSLOutputSlot &Slot = Program.outputSlots[I];
    if (Slot.key != Key || Slot.firstRegister == UINT32_MAX)
      continue;
    for (uint32_t C = 0; C < Slot.count; ++C)
      Words.push_back(KLDStandInGetRegister(W, 12, 0, Slot.firstRegister + C, 0));
  }
  return Words;
}

// Clip distances move from a vertex shader to a fragment shader that reads
// them, the driver filling fragment input location l from the vertex slot
// of key l + 1, into the registers from the word the entry names, whatever
// other varyings each stage declares: the distances take keys of their own
// (82 on). The vertex had put them after its own outputs and the fragment
// had looked for them after its own inputs, read or not. And an evaluation
// stage, which may be the last before the clipper, hands it each distance
// in the clip slots (keys 66 on): the distance where the driver's mask
// enables its plane, 1.0 where not.
TEST_F(GLSLEndToEnd, ClipDistancesReachTheFragmentShaderAndTheClipper) {
  struct Writer {
    const char *Outputs, *Stores;
  };
  const Writer Writers[] = {
      {"out vec4 c;\n", "c = vec4(1.0);"},
      {"layout(location = 1) out vec4 c;\nout vec4 d;\n", "c = vec4(1.0); d = vec4(2.0);"},
      {"", ""}};
  const char *const Readers[] = {"in vec4 c;\n", "in vec4 e;\nin vec4 f;\nin vec4 g;\n", ""};
  for (const Writer &W : Writers) {
    SCOPED_TRACE(W.Outputs);
    ASSERT_NE(compile((std::string("#version 430\n") + W.Outputs +
                       "out float gl_ClipDistance[3];\nvoid main() { " + W.Stores +
                       " gl_ClipDistance[0] = 0.5; gl_ClipDistance[1] = 0.25;"
                       " gl_ClipDistance[2] = 0.125; gl_Position = vec4(0.0); }\n")
                          .c_str(),
                      Vertex),
              nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::vector<PolyvexInst> VertexRecords = records();
    KLDStandInWorkItem *V = pxc::test::createShaderWorkItem(VertexRecords.data(), hardware());
    ASSERT_EQ(KLDStandInRun(V, 10000, 0), KLD_STANDIN_FINISHED) << KLDStandInRunMessage(V);
    std::map<uint32_t, std::vector<uint32_t>> Slots;
    for (uint32_t I = 0; I < Result->outputSlotCount; ++I)
      if (const uint32_t Key = Result->outputSlots[I].key; Key)
        if (std::vector<uint32_t> Words = slotWords(*Result, V, Key); !Words.empty())
          Slots[Key] = Words;
    KLDStandInDestroyWorkItem(V);

    for (const char *Inputs : Readers) {
      SCOPED_TRACE(Inputs);
      ASSERT_NE(compile((std::string("#version 430\n") + Inputs +
                         "in float gl_ClipDistance[3];\nout vec4 o;\n"
                         "void main() { o = vec4(gl_ClipDistance[0], gl_ClipDistance[1],"
                         " gl_ClipDistance[2], gl_ClipDistance[0]); }\n")
                            .c_str(),
                        Fragment),
                nullptr);
      ASSERT_EQ(Result->success, 1) << log();
      const GLSLInterfaceTable *Table = Result->interfaceTable;
      ASSERT_NE(Table, nullptr);
      std::vector<PolyvexInst> FragmentRecords = records();
      KLDStandInWorkItem *F = pxc::test::createShaderWorkItem(FragmentRecords.data(), hardware());
      for (uint32_t I = 0; I < Table->entryCount; ++I) {
        const GLSLInterfaceEntry &E = Table->entries[I];
        if (E.storage != pxc::GSQ_FragmentIn || E.hwRegister < 0) // unread
          continue;
        SCOPED_TRACE(E.name);
        const uint32_t Registers = E.registerStride * std::max<uint32_t>(E.elementCount, 1) / 4;
        for (uint32_t R = 0; R < Registers; ++R) {
          auto Slot = Slots.find(E.firstRegister / 4 + R + 1);
          ASSERT_NE(Slot, Slots.end()) << "no slot for location " << E.firstRegister / 4 + R;
          for (uint32_t C = 0; C < Slot->second.size(); ++C)
            KLDStandInSetRegister(F, 1, 0, uint32_t(E.hwRegister) / 4 + R, C, Slot->second[C]);
        }
      }
      ASSERT_EQ(KLDStandInRun(F, 10000, 0), KLD_STANDIN_FINISHED) << KLDStandInRunMessage(F);
      const std::vector<uint32_t> Expected = wordsOf({0.5f, 0.25f, 0.125f, 0.5f});
      for (uint32_t C = 0; C < 4; ++C)
        EXPECT_EQ(KLDStandInGetRegister(F, 6, 0, 0, C), Expected[C]) << "channel " << C;
      KLDStandInDestroyWorkItem(F);
    }
  }

  ASSERT_NE(compile("#version 430\nlayout(triangles) in;\nout float gl_ClipDistance[2];\n"
                    "void main() { gl_ClipDistance[0] = 0.5; gl_ClipDistance[1] = -0.5;"
                    " gl_Position = vec4(0.0); }\n",
                    TessEvaluation),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  const GLSLInterfaceTable *Table = Result->interfaceTable;
  ASSERT_NE(Table, nullptr);
  const GLSLInterfaceEntry *Mask =
      findEntry(Table->entries, Table->entryCount, "gl_QZMClipPlaneMask");
  ASSERT_NE(Mask, nullptr) << "no clip plane mask";
  std::vector<PolyvexInst> EvaluationRecords = records();
  KLDStandInWorkItem *T = pxc::test::createShaderWorkItem(EvaluationRecords.data(), hardware());
  KLDStandInSetRegister(T, 2, 0, Mask->firstRegister / 4, Mask->firstRegister % 4, 1);
  ASSERT_EQ(KLDStandInRun(T, 10000, 0), KLD_STANDIN_FINISHED) << KLDStandInRunMessage(T);
  EXPECT_EQ(slotWords(*Result, T, 66), wordsOf({0.5f}));
  EXPECT_EQ(slotWords(*Result, T, 67), wordsOf({1.0f}));
  KLDStandInDestroyWorkItem(T);
}

// The legacy colours a compatibility vertex shader writes reach the
// fragment shader's gl_Color and gl_SecondaryColor at their own keys, so
// that the two stages meet whatever other varyings each declares.
TEST_F(GLSLEndToEnd, LegacyColoursReachTheFragmentShader) {
  struct Writer {
    const char *Outputs, *Stores;
  };
  const Writer Writers[] = {
      {"out vec4 c;\n", "c = vec4(1.0);"},
      {"layout(location = 1) out vec4 c;\nout vec4 d;\n", "c = vec4(1.0); d = vec4(2.0);"},
      {"", ""}};
  const char *const Readers[] = {"in vec4 c;\n", "in vec4 e;\nin vec4 f;\nin vec4 g;\n", ""};
  for (const Writer &W : Writers) {
    SCOPED_TRACE(W.Outputs);
    ASSERT_NE(compile((std::string("#version 430 compatibility\n") + W.Outputs + "void main() { " +
                       W.Stores +
                       " gl_FrontColor = vec4(0.5);"
                       " gl_BackColor = vec4(8.0);"
                       " gl_FrontSecondaryColor = vec4(0.25);"
                       " gl_BackSecondaryColor = vec4(16.0); gl_Position = vec4(0.0); }\n")
                          .c_str(),
                      Vertex),
              nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::vector<PolyvexInst> VertexRecords = records();
    KLDStandInWorkItem *V = pxc::test::createShaderWorkItem(VertexRecords.data(), hardware());
    ASSERT_EQ(KLDStandInRun(V, 10000, 0), KLD_STANDIN_FINISHED) << KLDStandInRunMessage(V);
    std::map<uint32_t, std::vector<uint32_t>> Slots;
    for (uint32_t I = 0; I < Result->outputSlotCount; ++I)
      if (const uint32_t Key = Result->outputSlots[I].key; Key)
        if (std::vector<uint32_t> Words = slotWords(*Result, V, Key); !Words.empty())
          Slots[Key] = Words;
    KLDStandInDestroyWorkItem(V);
    const std::map<uint32_t, std::vector<uint32_t>> Written = {
        {61, wordsOf({0.5f, 0.5f, 0.5f, 0.5f})},
        {62, wordsOf({8.0f, 8.0f, 8.0f, 8.0f})},
        {63, wordsOf({0.25f, 0.25f, 0.25f, 0.25f})},
        {64, wordsOf({16.0f, 16.0f, 16.0f, 16.0f})}};

    for (const char *Inputs : Readers) {
      SCOPED_TRACE(Inputs);
      ASSERT_NE(compile((std::string("#version 430 compatibility\n") + Inputs +
                         "out vec4 o;\nvoid main() { o = gl_Color + gl_SecondaryColor; }\n")
                            .c_str(),
                        Fragment),
                nullptr);
      ASSERT_EQ(Result->success, 1) << log();
      // The stand-in runs no facing choice: each colour entry the code
      // reads must name the slot holding what the vertex shader wrote.
      const GLSLInterfaceTable *Table = Result->interfaceTable;
      ASSERT_NE(Table, nullptr);
      uint32_t Read = 0;
      for (uint32_t I = 0; I < Table->entryCount; ++I) {
        const GLSLInterfaceEntry &E = Table->entries[I];
        if (E.storage != pxc::GSQ_FragmentIn || E.builtIn < 61 || E.builtIn > 64 ||
            E.hwRegister < 0) // unread
          continue;
        SCOPED_TRACE(E.name);
        ++Read;
        auto Slot = Slots.find(E.firstRegister / 4 + 1);
        ASSERT_NE(Slot, Slots.end()) << "no slot for location " << E.firstRegister / 4;
        EXPECT_EQ(Slot->second, Written.at(E.builtIn));
      }
      EXPECT_EQ(Read, 4u);
    }
  }
}

// The first output word of each output slot of a program, by key.
std::map<uint32_t, uint32_t> firstWordOfKey(const GLSLCompiledProgram &Program) {
  std::map<uint32_t, uint32_t> Words;
  for (uint32_t I = 0; I < Program.outputSlotCount; ++I)
    Words[Program.outputSlots[I].key] = Program.outputSlots[I].firstRegister;
  return Words;
}

// The first 256 output words of a stage that runs alone (a vertex shader)
// with the constant bank of its hardware program Hw, after a run; none when
// the run fails.
std::vector<uint32_t> outputWordsOfRun(std::vector<PolyvexInst> Records,
                                       const PolyvexHwProgram *Hw) {
  KLDStandInWorkItem *W = pxc::test::createShaderWorkItem(Records.data(), Hw);
  std::vector<uint32_t> Words;
  if (KLDStandInRun(W, 10000, 0) == KLD_STANDIN_FINISHED)
    for (uint32_t Word = 0; Word < 256; ++Word)
      Words.push_back(KLDStandInGetRegister(W, 12, 0, Word, 0));
  else
    ADD_FAILURE() << KLDStandInRunMessage(W);
  KLDStandInDestroyWorkItem(W);
  return Words;
}

// A control shader's stores of constants: the constant's bits -> the
// control-point word written, which the instruction before the store
// computes (none for word 0).
std::map<uint32_t, uint32_t> controlPointWordsOfConstants(const std::vector<PolyvexInst> &Records) {
  const uint32_t ControlPointStore = 290, PairMultiplyAdd = 6;
  std::map<uint32_t, uint32_t> WordOf;
  for (size_t K = 0; K < Records.size(); ++K) {
    if (Records[K].opcode != ControlPointStore)
      continue;
    const PolyvexInst *Address = K ? &Records[K - 1] : nullptr;
    const uint32_t Word =
        Address && Address->opcode == PairMultiplyAdd && Address->src[0].regKind == 15
            ? Address->src[0].regNumber
            : 0;
    for (const PolyvexOperand &S : Records[K].src)
      if (S.regKind == 15)
        WordOf.emplace(S.regNumber, Word);
  }
  return WordOf;
}

// The register and word ("hw") of each output entry and member of a
// control shader's table, by name.
std::map<std::string, std::pair<uint32_t, int32_t>>
controlOutputsByName(const GLSLInterfaceTable &Table) {
  std::map<std::string, std::pair<uint32_t, int32_t>> Outputs;
  for (uint32_t I = 0; I < Table.entryCount; ++I) {
    const GLSLInterfaceEntry &E = Table.entries[I];
    if (E.storage != 16)
      continue;
    Outputs[E.name] = {E.firstRegister, E.hwRegister};
    for (uint32_t M = 0; M < E.memberCount; ++M)
      Outputs[E.members[M].name] = {E.members[M].firstRegister, E.members[M].hwRegister};
  }
  return Outputs;
}

// The word of the vertex output of a geometry input entry's key, as a
// driver finds it: the position's slot (key 0) for gl_PerVertex and its
// position, else the slot of key location + 1.
int64_t vertexWordOfEntry(const std::map<uint32_t, uint32_t> &FirstWordOfKey,
                          const GLSLInterfaceEntry &E) {
  const std::string Name = E.name;
  const bool Position = Name == "gl_PerVertex" || Name == "gl_PerVertex.gl_Position";
  const auto Slot = FirstWordOfKey.find(Position ? 0 : E.firstRegister / 4 + 1);
  EXPECT_NE(Slot, FirstWordOfKey.end()) << "no vertex output for " << Name;
  return Slot == FirstWordOfKey.end() ? int64_t(-1) : int64_t(Slot->second);
}

// The word of the control output of an evaluation input entry's name and
// location, as a driver finds it.
int64_t controlWordOfEntry(const std::map<std::string, std::pair<uint32_t, int32_t>> &Outputs,
                           const GLSLInterfaceEntry &E) {
  const auto Output = Outputs.find(E.name);
  if (Output == Outputs.end())
    return -1;
  EXPECT_EQ(E.firstRegister, Output->second.first) << E.name << ": the locations differ";
  return E.firstRegister == Output->second.first ? int64_t(Output->second.second) : int64_t(-1);
}

// A member entry of a gl_PerVertex block of one storage, by name.
const GLSLInterfaceEntry *perVertexMember(const GLSLInterfaceTable &Table, uint32_t Storage,
                                          const std::string &Name) {
  for (uint32_t I = 0; I < Table.entryCount; ++I) {
    const GLSLInterfaceEntry &E = Table.entries[I];
    if (E.storage != Storage || !E.name || std::string(E.name) != "gl_PerVertex")
      continue;
    for (uint32_t M = 0; M < E.memberCount; ++M)
      if (E.members[M].name && Name == E.members[M].name)
        return &E.members[M];
  }
  return nullptr;
}

// A read of the stage before's words by an arrayed stage: from the word
// an input-map entry holds (MapWord, a word of the uniform file) plus
// Offset, Lanes words.
struct InputWordRead {
  uint32_t MapWord;
  int64_t Offset;
  uint32_t Lanes;
};

// The input-word reads of a geometry (cb.ld) or tessellation evaluation
// (cp.ld) shader at vertex 0, their offsets followed back through the
// moves and adds of temporaries to an input-map word and constants.
std::vector<InputWordRead> inputWordReads(const std::vector<PolyvexInst> &Records) {
  const uint32_t Add = 0, Move = 190, ConstantBufferLoad = 208, ControlPointLoad = 284;
  struct Known {
    int64_t MapWord = -1, Constant = 0;
    bool Traced = true;
  };
  std::map<uint32_t, Known> Temporaries; // by 4 x register + lane
  auto Lane = [&](const PolyvexOperand &S, uint32_t C) -> Known {
    const uint32_t Component = S.swizzle >> (3 * C) & 3;
    if (S.regKind == 15)
      return {-1, int64_t(int32_t(S.regNumber)), true};
    if (S.regKind == 2 && S.bank == 0)
      return {int64_t(4 * S.regNumber + Component), 0, true};
    if (S.regKind == 0 && Temporaries.count(4 * S.regNumber + Component))
      return Temporaries[4 * S.regNumber + Component];
    return {-1, 0, false};
  };
  std::vector<InputWordRead> Reads;
  for (const PolyvexInst &I : Records) {
    if (I.opcode == ConstantBufferLoad || I.opcode == ControlPointLoad) {
      const Known Offset =
          I.opcode == ConstantBufferLoad
              ? Lane(I.src[1], 0)
              : Temporaries[4 * I.src[1].indexRegister]; // the index register's first lane
      uint32_t Lanes = 0;
      for (uint32_t C = 0; C < 4; ++C)
        Lanes += I.dest.swizzle >> C & 1;
      EXPECT_TRUE(Offset.Traced && Offset.MapWord >= 0) << "a read from no input-map entry";
      Reads.push_back({uint32_t(std::max<int64_t>(Offset.MapWord, 0)), Offset.Constant, Lanes});
    }
    if (I.dest.regKind != 0)
      continue;
    for (uint32_t C = 0; C < 4; ++C) {
      if (!(I.dest.swizzle >> C & 1))
        continue;
      Known Value{-1, 0, false};
      if (I.opcode == Move) {
        Value = Lane(I.src[0], C);
      } else if (I.opcode == Add) {
        const Known A = Lane(I.src[0], C), B = Lane(I.src[1], C);
        Value = {A.MapWord >= 0 ? A.MapWord : B.MapWord, A.Constant + B.Constant,
                 A.Traced && B.Traced && (A.MapWord < 0 || B.MapWord < 0)};
      }
      Temporaries[4 * I.dest.regNumber + C] = Value;
    }
  }
  return Reads;
}

// A geometry shader reads gl_in's members where the vertex shader before
// it wrote them, and an evaluation shader where the control shader before
// it wrote gl_out's: the driver fills the input-map entry the code reads a
// member through with the word of the stage before's output of the same
// key (the output slot of key location + 1, 0 for the position) or, after
// a control stage, of the same name and location (its "hw"). The point
// size and the clip distances had been read at fixed distances from the
// position's word, where the stage before writes other values.
TEST_F(GLSLEndToEnd, PerVertexMembersArriveWhereTheStageBeforeWroteThem) {
  struct Row {
    const char *Read;   // the expression, of gl_in[0]
    const char *Member; // the member entry the read names
    std::vector<float> Values;
  };
  // The vertex shader: the position (key 0), c (key 1), the distances
  // (keys 2 to 4), the point size (key 63).
  ASSERT_NE(compile("#version 430\nout vec4 c;\nout float gl_ClipDistance[3];\n"
                    "void main() { c = vec4(9.0); gl_ClipDistance[0] = 6.0;"
                    " gl_ClipDistance[1] = 7.0; gl_ClipDistance[2] = 8.0;"
                    " gl_PointSize = 5.0; gl_Position = vec4(3.0); }\n",
                    Vertex),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  const std::map<uint32_t, uint32_t> FirstWordOfKey = firstWordOfKey(*Result);
  const std::vector<uint32_t> VertexWords = outputWordsOfRun(records(), hardware());
  ASSERT_FALSE(VertexWords.empty());

  const Row GeometryRows[] = {
      {"gl_in[0].gl_Position", "gl_PerVertex.gl_Position", {3.0f, 3.0f, 3.0f, 3.0f}},
      {"vec4(gl_in[0].gl_PointSize)", "gl_PerVertex.gl_PointSize", {5.0f}},
      {"vec4(gl_in[0].gl_ClipDistance[1])", "gl_PerVertex.gl_ClipDistance", {7.0f}},
      {"vec4(gl_in[0].gl_ClipDistance[0], gl_in[0].gl_ClipDistance[2], 0.0, 0.0)",
       "gl_PerVertex.gl_ClipDistance",
       {6.0f, 8.0f}},
  };
  for (const Row &R : GeometryRows) {
    SCOPED_TRACE(R.Read);
    const std::string Source =
        std::string("#version 430\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
                    "in vec4 c[];\nout vec4 r;\nvoid main() { r = ") +
        R.Read + "; gl_Position = vec4(0.0); EmitVertex(); }\n";
    ASSERT_NE(compile(Source.c_str(), Geometry), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    const GLSLInterfaceEntry *Member = perVertexMember(*Result->interfaceTable, 14, R.Member);
    ASSERT_NE(Member, nullptr);
    const bool Position = std::string(R.Member) == "gl_PerVertex.gl_Position";
    const uint32_t Key = Position ? 0 : Member->firstRegister / 4 + 1;
    ASSERT_TRUE(FirstWordOfKey.count(Key)) << "no vertex output of key " << Key;
    const uint32_t Filled = FirstWordOfKey.at(Key);
    std::multiset<uint32_t> Read, Expected;
    for (float F : R.Values)
      Expected.insert(wordsOf({F})[0]);
    std::set<uint32_t> MapWords;
    for (const InputWordRead &I : inputWordReads(records())) {
      MapWords.insert(I.MapWord);
      for (uint32_t L = 0; L < I.Lanes; ++L) {
        const int64_t Word = int64_t(Filled) + I.Offset + L;
        ASSERT_TRUE(Word >= 0 && Word < int64_t(VertexWords.size())) << "word " << Word;
        Read.insert(VertexWords[size_t(Word)]);
      }
    }
    EXPECT_EQ(MapWords.size(), 1u) << "one member, one input-map entry";
    EXPECT_EQ(Read, Expected);
  }

  // The control shader writes each member a value of its own.
  ASSERT_NE(compile("#version 430\nlayout(vertices = 3) out;\nvoid main() {"
                    " gl_out[gl_InvocationID].gl_PointSize = 5.0;"
                    " gl_out[gl_InvocationID].gl_ClipDistance[1] = 7.0;"
                    " gl_out[gl_InvocationID].gl_ClipDistance[2] = 8.0; }\n",
                    TessControl),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::map<uint32_t, uint32_t> WordOf = controlPointWordsOfConstants(records());
  std::map<std::string, std::pair<uint32_t, int32_t>> Outputs; // name -> register, hw
  for (const char *Name : {"gl_PerVertex.gl_PointSize", "gl_PerVertex.gl_ClipDistance"}) {
    const GLSLInterfaceEntry *E = perVertexMember(*Result->interfaceTable, 16, Name);
    ASSERT_NE(E, nullptr) << Name;
    EXPECT_GE(E->hwRegister, 0) << Name << " names no word";
    Outputs[Name] = {E->firstRegister, E->hwRegister};
  }

  const Row EvaluationRows[] = {
      {"gl_in[0].gl_PointSize", "gl_PerVertex.gl_PointSize", {5.0f}},
      {"gl_in[0].gl_ClipDistance[2]", "gl_PerVertex.gl_ClipDistance", {8.0f}},
      {"gl_in[0].gl_ClipDistance[1] + gl_in[0].gl_ClipDistance[2]",
       "gl_PerVertex.gl_ClipDistance",
       {7.0f, 8.0f}},
  };
  for (const Row &R : EvaluationRows) {
    SCOPED_TRACE(R.Read);
    const std::string Source =
        std::string("#version 430\nlayout(triangles) in;\nvoid main() { gl_Position = vec4(") +
        R.Read + "); }\n";
    ASSERT_NE(compile(Source.c_str(), TessEvaluation), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    const GLSLInterfaceEntry *Member = perVertexMember(*Result->interfaceTable, 17, R.Member);
    ASSERT_NE(Member, nullptr);
    ASSERT_EQ(Member->firstRegister, Outputs[R.Member].first) << "the locations differ";
    const int32_t Filled = Outputs[R.Member].second;
    std::multiset<uint32_t> Read, Expected;
    for (float F : R.Values)
      Expected.insert(WordOf.count(wordsOf({F})[0]) ? WordOf[wordsOf({F})[0]] : UINT32_MAX);
    std::set<uint32_t> MapWords;
    for (const InputWordRead &I : inputWordReads(records())) {
      MapWords.insert(I.MapWord);
      for (uint32_t L = 0; L < I.Lanes; ++L)
        Read.insert(uint32_t(Filled + I.Offset + L));
    }
    EXPECT_EQ(MapWords.size(), 1u) << "one member, one input-map entry";
    // The words read are those the control shader wrote the values to.
    EXPECT_EQ(Read, Expected);
  }
}

// The input-map words a driver fills from an arrayed stage's table alone:
// every input entry and member naming a map entry ("hw" not -1) gets the
// word WordOf gives for it (none: the entry is left out), at the map's
// word of that entry. Two entries naming one map entry must agree.
std::map<uint32_t, uint32_t>
fillInputMap(const GLSLInterfaceTable &Table, uint32_t Storage, const char *MapName,
             const std::function<int64_t(const GLSLInterfaceEntry &)> &WordOf) {
  std::map<uint32_t, uint32_t> Filled; // map word -> the stage before's word
  const GLSLInterfaceEntry *Map = findEntry(Table.entries, Table.entryCount, MapName);
  EXPECT_NE(Map, nullptr) << "no " << MapName;
  if (!Map)
    return Filled;
  auto Fill = [&](const GLSLInterfaceEntry &E) {
    if (E.hwRegister < 0)
      return;
    SCOPED_TRACE(E.name);
    EXPECT_LT(uint32_t(E.hwRegister), Map->elementCount) << "past the map";
    const int64_t Word = WordOf(E);
    if (Word < 0)
      return;
    const uint32_t MapWord = Map->firstRegister + uint32_t(E.hwRegister) * Map->registerStride;
    const auto Entered = Filled.emplace(MapWord, uint32_t(Word));
    EXPECT_EQ(Entered.first->second, uint32_t(Word)) << "map entry " << E.hwRegister;
  };
  for (uint32_t I = 0; I < Table.entryCount; ++I) {
    const GLSLInterfaceEntry &E = Table.entries[I];
    if (E.storage != Storage)
      continue;
    Fill(E);
    for (uint32_t M = 0; M < E.memberCount; ++M)
      Fill(E.members[M]);
  }
  return Filled;
}

// The words an arrayed stage reads at vertex 0 through an input map filled
// as fillInputMap fills it; a read through an entry left unfilled fails.
std::multiset<uint32_t> wordsReadThrough(const std::map<uint32_t, uint32_t> &Filled,
                                         const std::vector<PolyvexInst> &Records) {
  std::multiset<uint32_t> Words;
  for (const InputWordRead &I : inputWordReads(Records)) {
    auto Entry = Filled.find(I.MapWord);
    EXPECT_NE(Entry, Filled.end())
        << "a read through map word " << I.MapWord << ", which the table names for no input";
    if (Entry == Filled.end())
      continue;
    for (uint32_t L = 0; L < I.Lanes; ++L)
      Words.insert(uint32_t(int64_t(Entry->second) + I.Offset + L));
  }
  return Words;
}

std::multiset<uint32_t> GLSLEndToEnd::geometryReadsOf(const std::map<uint32_t, uint32_t> &Keys,
                                                      const std::vector<uint32_t> &Words) const {
  const std::map<uint32_t, uint32_t> Filled =
      fillInputMap(*Result->interfaceTable, 14, "gl_QZMGSInputMap",
                   [&](const GLSLInterfaceEntry &E) { return vertexWordOfEntry(Keys, E); });
  std::multiset<uint32_t> Read;
  for (uint32_t Word : wordsReadThrough(Filled, records())) {
    EXPECT_LT(Word, Words.size());
    if (Word < Words.size())
      Read.insert(Words[Word]);
  }
  return Read;
}

// The arrayed stages hand out input-map entries in the order the code
// first reads the inputs, and the driver fills them from the table alone:
// each input's entry names its map entry as its "hw". Here the inputs are
// read in an order other than their declarations', a block's member and a
// gl_PerVertex member among them, and every value arrives where the stage
// before wrote it. The entries had all named -1.
TEST_F(GLSLEndToEnd, TheDriverFillsTheInputMapFromTheTableAlone) {
  // A vertex shader writes each output a value of its own.
  ASSERT_NE(compile("#version 430\nout vec4 a;\nout float b;\nout VB { vec2 u; float v; } vb;\n"
                    "void main() { a = vec4(1.0, 2.0, 3.0, 4.0); b = 5.0; vb.u = vec2(6.0, 7.0);"
                    " vb.v = 8.0; gl_PointSize = 9.0; gl_Position = vec4(10.0, 11.0, 12.0, 13.0);"
                    " }\n",
                    Vertex),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  const std::map<uint32_t, uint32_t> FirstWordOfKey = firstWordOfKey(*Result);
  const std::vector<uint32_t> VertexWords = outputWordsOfRun(records(), hardware());
  ASSERT_FALSE(VertexWords.empty());

  ASSERT_NE(compile("#version 430\nlayout(triangles) in;\nlayout(points, max_vertices = 1) out;\n"
                    "in vec4 a[];\nin float b[];\nin VB { vec2 u; float v; } vb[];\nout vec4 r;\n"
                    "void main() { r = vec4(vb[0].v, b[0], gl_in[0].gl_PointSize, 0.0) + a[0]"
                    " + vec4(vb[0].u, 0.0, 0.0); gl_Position = gl_in[0].gl_Position;"
                    " EmitVertex(); }\n",
                    Geometry),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  const std::vector<uint32_t> Expected =
      wordsOf({8.0f, 5.0f, 9.0f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 7.0f, 10.0f, 11.0f, 12.0f, 13.0f});
  EXPECT_EQ(geometryReadsOf(FirstWordOfKey, VertexWords),
            std::multiset<uint32_t>(Expected.begin(), Expected.end()));

  // A control shader writes each per-vertex output a value of its own; an
  // evaluation shader reads them in another order, one of them not at all.
  ASSERT_NE(compile("#version 430\nlayout(vertices = 3) out;\nout float a[];\nout float b[];\n"
                    "out float c[];\nvoid main() { a[gl_InvocationID] = 1.0;"
                    " b[gl_InvocationID] = 2.0; c[gl_InvocationID] = 3.0;"
                    " gl_out[gl_InvocationID].gl_PointSize = 4.0; }\n",
                    TessControl),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::map<uint32_t, uint32_t> WordWritten = controlPointWordsOfConstants(records());
  // The control outputs' words by name ("hw"), gl_out's members too.
  std::map<std::string, int32_t> OutputWord;
  for (uint32_t I = 0; I < Result->interfaceTable->entryCount; ++I) {
    const GLSLInterfaceEntry &E = Result->interfaceTable->entries[I];
    if (E.storage != 16)
      continue;
    OutputWord[E.name] = E.hwRegister;
    for (uint32_t M = 0; M < E.memberCount; ++M)
      OutputWord[E.members[M].name] = E.members[M].hwRegister;
  }

  ASSERT_NE(compile("#version 430\nlayout(triangles) in;\nin float a[];\nin float b[];\n"
                    "in float c[];\nvoid main() {"
                    " gl_Position = vec4(c[0], gl_in[0].gl_PointSize, a[0], 0.0); }\n",
                    TessEvaluation),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  // The word of the control output of the entry's name.
  const std::map<uint32_t, uint32_t> FilledFromControl = fillInputMap(
      *Result->interfaceTable, 17, "gl_QZMTessEvalInputMap", [&](const GLSLInterfaceEntry &E) {
        const auto Output = OutputWord.find(E.name);
        return Output == OutputWord.end() ? int64_t(-1) : int64_t(Output->second);
      });
  const std::multiset<uint32_t> ReadWords = wordsReadThrough(FilledFromControl, records());
  std::multiset<uint32_t> WrittenWords;
  for (uint32_t Bits : wordsOf({3.0f, 4.0f, 1.0f})) {
    ASSERT_TRUE(WordWritten.count(Bits));
    WrittenWords.insert(WordWritten[Bits]);
  }
  EXPECT_EQ(ReadWords, WrittenWords);
}

// A stage that writes some of its clip distances, or writes them through
// an index, still hands on the whole run from key 82 for the array's size
// (declared, or implied by its largest index): the next stage reads the
// run from there and finds each written distance at its place, the others
// undefined. The slots of the distances never written had been dropped,
// distance 0's with the others after it, and so had those an index reached.
TEST_F(GLSLEndToEnd, ClipDistancesWrittenInPartKeepTheirPlacesInTheRun) {
  struct Writer {
    uint32_t Kind;
    const char *Source;
    uint32_t Index; // the int attribute at location 0, where read
  };
  const Writer Writers[] = {
      {Vertex,
       "#version 430\nout float gl_ClipDistance[3];\nvoid main() { gl_ClipDistance[1] = 0.25;"
       " gl_ClipDistance[2] = 0.125; gl_Position = vec4(0.0); }\n",
       0},
      {Vertex,
       "#version 430\nvoid main() { gl_ClipDistance[2] = 0.125; gl_ClipDistance[1] = 0.25;"
       " gl_Position = vec4(0.0); }\n",
       0},
      {Vertex,
       "#version 430\nlayout(location = 0) in int k;\nout float gl_ClipDistance[3];\n"
       "void main() { gl_ClipDistance[1] = 0.25; gl_ClipDistance[k] = 0.125;"
       " gl_Position = vec4(0.0); }\n",
       2},
      {TessEvaluation,
       "#version 430\nlayout(triangles) in;\nout float gl_ClipDistance[3];\nvoid main() {"
       " gl_ClipDistance[1] = 0.25; gl_ClipDistance[2] = 0.125; gl_Position = vec4(0.0); }\n",
       0},
  };
  for (const Writer &W : Writers) {
    SCOPED_TRACE(W.Source);
    ASSERT_NE(compile(W.Source, W.Kind), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::vector<PolyvexInst> WriterRecords = records();
    KLDStandInWorkItem *V = pxc::test::createShaderWorkItem(WriterRecords.data(), hardware());
    for (uint32_t C = 0; C < 4; ++C)
      KLDStandInSetRegister(V, 11, 0, 0, C, W.Index);
    ASSERT_EQ(KLDStandInRun(V, 10000, 0), KLD_STANDIN_FINISHED) << KLDStandInRunMessage(V);
    std::map<uint32_t, std::vector<uint32_t>> Slots;
    for (uint32_t Key = 82; Key < 85; ++Key)
      if (std::vector<uint32_t> Words = slotWords(*Result, V, Key); !Words.empty())
        Slots[Key] = Words;
    KLDStandInDestroyWorkItem(V);

    ASSERT_NE(
        compile("#version 430\nin float gl_ClipDistance[3];\nout vec4 o;\n"
                "void main() { o = vec4(gl_ClipDistance[1], gl_ClipDistance[2], 0.0, 0.0); }\n",
                Fragment),
        nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    const GLSLInterfaceEntry *Entry = findEntry(
        Result->interfaceTable->entries, Result->interfaceTable->entryCount, "gl_ClipDistance");
    ASSERT_NE(Entry, nullptr);
    ASSERT_GE(Entry->hwRegister, 0);
    std::vector<PolyvexInst> FragmentRecords = records();
    KLDStandInWorkItem *F = pxc::test::createShaderWorkItem(FragmentRecords.data(), hardware());
    for (uint32_t R = 0; R < Entry->elementCount; ++R) {
      auto Slot = Slots.find(Entry->firstRegister / 4 + R + 1);
      ASSERT_NE(Slot, Slots.end()) << "no slot for location " << Entry->firstRegister / 4 + R;
      KLDStandInSetRegister(F, 1, 0, uint32_t(Entry->hwRegister) / 4 + R, 0, Slot->second[0]);
    }
    ASSERT_EQ(KLDStandInRun(F, 10000, 0), KLD_STANDIN_FINISHED) << KLDStandInRunMessage(F);
    const std::vector<uint32_t> Expected = wordsOf({0.25f, 0.125f});
    for (uint32_t C = 0; C < 2; ++C)
      EXPECT_EQ(KLDStandInGetRegister(F, 6, 0, 0, C), Expected[C]) << "channel " << C;
    KLDStandInDestroyWorkItem(F);
  }
}

// A driver may raise gl_MaxClipDistances or gl_MaxTextureCoords past the
// slots the clip distances (keys 82 to 89) and the texture coordinates
// (95 to 126) have: more of them fail the compile with a message, where
// they had run on into the keys after theirs (the legacy colours', and
// past every fixed slot). As many as the slots hold compile.
TEST_F(GLSLEndToEnd, ClipDistancesAndTexCoordsPastTheirSlotsFailTheCompile) {
  Data.builtInLimits[GLSL_LIMIT_MAX_CLIP_DISTANCES] = 12;
  Data.builtInLimits[GLSL_LIMIT_MAX_TEXTURE_COORDS] = 40;
  struct Row {
    uint32_t Kind;
    const char *Source;
    const char *Message; // null: compiles
  };
  const char *const TooManyDistances = "more than 8 clip distances";
  const char *const TooManyCoords = "more than 32 texture coordinates";
  const Row Rows[] = {
      {Vertex,
       "#version 430\nout float gl_ClipDistance[8];\nvoid main() { gl_ClipDistance[7] = 1.0;"
       " gl_Position = vec4(0.0); }\n",
       nullptr},
      {Vertex,
       "#version 430\nout float gl_ClipDistance[9];\nvoid main() { gl_ClipDistance[0] = 1.0;"
       " gl_Position = vec4(0.0); }\n",
       TooManyDistances},
      {Vertex,
       "#version 430\nvoid main() { gl_ClipDistance[11] = 1.0; gl_Position = vec4(0.0); }\n",
       TooManyDistances},
      {Geometry,
       "#version 430\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "void main() { gl_ClipDistance[10] = 1.0; gl_Position = vec4(0.0); EmitVertex(); }\n",
       TooManyDistances},
      {TessEvaluation,
       "#version 430\nlayout(triangles) in;\nvoid main() { gl_ClipDistance[8] = 1.0;"
       " gl_Position = vec4(0.0); }\n",
       TooManyDistances},
      {Fragment,
       "#version 430\nin float gl_ClipDistance[10];\nout vec4 o;\n"
       "void main() { o = vec4(gl_ClipDistance[9]); }\n",
       TooManyDistances},
      {Vertex,
       "#version 120\nvoid main() { gl_TexCoord[10] = vec4(1.0); gl_Position = vec4(0.0); }\n",
       nullptr},
      {Vertex,
       "#version 120\nvoid main() { gl_TexCoord[32] = vec4(1.0); gl_Position = vec4(0.0); }\n",
       TooManyCoords},
      {Fragment,
       "#version 120\nvarying vec4 gl_TexCoord[36];\nvoid main() { gl_FragColor = gl_TexCoord[0]; "
       "}\n",
       TooManyCoords},
      // The arrayed stages' gl_in and gl_out members are sized by the limit:
      // what is read or written past the slots' distances fails, a constant
      // index past them or a variable one into the member sized past them.
      {Geometry,
       "#version 430\nlayout(triangles) in;\nlayout(points, max_vertices = 1) out;\n"
       "out vec4 x;\nvoid main() { x = vec4(gl_in[0].gl_ClipDistance[7]); gl_Position = "
       "vec4(0.0); EmitVertex(); }\n",
       nullptr},
      {Geometry,
       "#version 430\nlayout(triangles) in;\nlayout(points, max_vertices = 1) out;\n"
       "out vec4 x;\nvoid main() { x = vec4(gl_in[0].gl_ClipDistance[10]); gl_Position = "
       "vec4(0.0); EmitVertex(); }\n",
       TooManyDistances},
      {Geometry,
       "#version 430\nlayout(triangles) in;\nlayout(points, max_vertices = 1) out;\n"
       "uniform int k;\nout vec4 x;\nvoid main() { x = vec4(gl_in[1].gl_ClipDistance[k]); "
       "gl_Position = vec4(0.0); EmitVertex(); }\n",
       TooManyDistances},
      {TessEvaluation,
       "#version 430\nlayout(triangles) in;\nout vec4 x;\nvoid main() { x = "
       "vec4(gl_in[0].gl_ClipDistance[8]); gl_Position = vec4(0.0); }\n",
       TooManyDistances},
      {TessControl,
       "#version 430\nlayout(vertices = 3) out;\nvoid main() { "
       "gl_out[gl_InvocationID].gl_ClipDistance[7] = gl_in[0].gl_ClipDistance[7]; }\n",
       nullptr},
      {TessControl,
       "#version 430\nlayout(vertices = 3) out;\nvoid main() { "
       "gl_out[gl_InvocationID].gl_ClipDistance[10] = 1.0; }\n",
       TooManyDistances},
      {TessControl,
       "#version 430\nlayout(vertices = 3) out;\nvoid main() { gl_out[gl_InvocationID]"
       ".gl_ClipDistance[0] = gl_in[gl_InvocationID].gl_ClipDistance[9]; }\n",
       TooManyDistances},
      // A member named whole takes every distance it holds: read whole,
      // passed to a function, assigned to a local array or written whole.
      {Geometry,
       "#version 430\nlayout(triangles) in;\nlayout(points, max_vertices = 1) out;\n"
       "out vec4 x;\nvoid main() { float d[12] = gl_in[0].gl_ClipDistance; x = vec4(d[0]); "
       "gl_Position = vec4(0.0); EmitVertex(); }\n",
       TooManyDistances},
      {Geometry,
       "#version 430\nlayout(triangles) in;\nlayout(points, max_vertices = 1) out;\n"
       "out vec4 x;\nfloat first(float d[12]) { return d[0]; }\nvoid main() { x = "
       "vec4(first(gl_in[1].gl_ClipDistance)); gl_Position = vec4(0.0); EmitVertex(); }\n",
       TooManyDistances},
      {TessEvaluation,
       "#version 430\nlayout(triangles) in;\nout vec4 x;\nvoid main() { float d[12]; d = "
       "gl_in[2].gl_ClipDistance; x = vec4(d[3]); gl_Position = vec4(0.0); }\n",
       TooManyDistances},
      {TessControl,
       "#version 430\nlayout(vertices = 3) out;\nvoid main() { "
       "gl_out[gl_InvocationID].gl_ClipDistance = gl_in[0].gl_ClipDistance; }\n",
       TooManyDistances},
      {TessControl,
       "#version 430\nlayout(vertices = 3) out;\nuniform float u[12];\nvoid main() { "
       "gl_out[gl_InvocationID].gl_ClipDistance = u; }\n",
       TooManyDistances},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Source);
    ASSERT_NE(compile(R.Source, R.Kind), nullptr);
    if (!R.Message) {
      EXPECT_EQ(Result->success, 1) << log();
      continue;
    }
    EXPECT_EQ(Result->success, 0);
    EXPECT_NE(log().find(R.Message), std::string::npos) << log();
    EXPECT_EQ(log().find("nternal"), std::string::npos) << log();
  }
}

// A shader writing gl_ClipVertex clips against the
// driver's GLSL_DRIVER_MAX_CLIP_PLANES planes, a clip slot each: past the
// 8 slots (keys 66 to 73) the copies had taken gl_PrimitiveID's, gl_Layer's
// and gl_ViewportIndex's keys. More fail the compile; 8 compile.
TEST_F(GLSLEndToEnd, ClipPlanesPastTheClipSlotsFailTheCompile) {
  const char *const Vertex120 =
      "#version 120\nuniform vec4 u;\nvoid main() { gl_Position = u; gl_ClipVertex = u; }\n";
  struct Row {
    uint32_t Kind;
    const char *Source;
    uint32_t Planes;
  };
  const Row Rows[] = {{Vertex, Vertex120, 8}, {Vertex, Vertex120, 9}, {Vertex, Vertex120, 12}};
  for (const Row &R : Rows) {
    SCOPED_TRACE(std::string(R.Source) + " planes " + std::to_string(R.Planes));
    Data.driverWords[GLSL_DRIVER_MAX_CLIP_PLANES] = R.Planes;
    ASSERT_NE(compile(R.Source, R.Kind), nullptr);
    if (R.Planes <= 8) {
      ASSERT_EQ(Result->success, 1) << log();
      uint32_t ClipSlots = 0;
      for (uint32_t S = 0; S != Result->outputSlotCount; ++S) {
        EXPECT_FALSE(Result->outputSlots[S].key >= 74 && Result->outputSlots[S].key <= 77)
            << "key " << Result->outputSlots[S].key;
        ClipSlots += Result->outputSlots[S].registerCode == 4;
      }
      EXPECT_EQ(ClipSlots, R.Planes);
      continue;
    }
    EXPECT_EQ(Result->success, 0);
    EXPECT_NE(log().find("more than 8 clip planes"), std::string::npos) << log();
    EXPECT_EQ(log().find("nternal"), std::string::npos) << log();
  }
}

// Clip distances meet between the arrayed stages and the stages before
// whatever other varyings each declares: a geometry shader reads each
// distance a vertex shader wrote, and an evaluation shader each a control
// shader wrote, the driver filling the input maps from the tables alone.
// The distances take keys of their own (82 on); the readers had named the
// locations after their own per-vertex inputs, read or not, and a writer
// had put them after its own outputs.
TEST_F(GLSLEndToEnd, ClipDistancesMeetWhateverVaryingsEachStageDeclares) {
  struct Writer {
    const char *Outputs, *Stores;
  };
  const Writer VertexWriters[] = {{"layout(location = 1) out vec4 a;\n", "a = vec4(1.0);"},
                                  {"out vec4 a;\nout vec4 b;\n", "a = vec4(1.0); b = vec4(2.0);"},
                                  {"", ""}};
  const char *const GeometryInputs[] = {"layout(location = 1) in vec4 a[];\n", "in vec4 a[];\n",
                                        "in vec4 a[];\nin vec4 b[];\nin vec4 c[];\n", ""};
  for (const Writer &W : VertexWriters) {
    SCOPED_TRACE(W.Outputs);
    ASSERT_NE(compile((std::string("#version 430\n") + W.Outputs + "void main() { " + W.Stores +
                       " gl_ClipDistance[0] = 6.0; gl_ClipDistance[1] = 7.0;"
                       " gl_Position = vec4(3.0); }\n")
                          .c_str(),
                      Vertex),
              nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    const std::map<uint32_t, uint32_t> Keys = firstWordOfKey(*Result);
    const std::vector<uint32_t> VertexWords = outputWordsOfRun(records(), hardware());
    ASSERT_FALSE(VertexWords.empty());
    for (const char *Inputs : GeometryInputs) {
      SCOPED_TRACE(Inputs);
      ASSERT_NE(compile((std::string("#version 430\nlayout(points) in;\n"
                                     "layout(points, max_vertices = 1) out;\n") +
                         Inputs +
                         "out vec4 r;\nvoid main() { r = vec4(gl_in[0].gl_ClipDistance[1],"
                         " gl_in[0].gl_ClipDistance[0], 0.0, 0.0); gl_Position = vec4(0.0);"
                         " EmitVertex(); }\n")
                            .c_str(),
                        Geometry),
                nullptr);
      ASSERT_EQ(Result->success, 1) << log();
      const std::vector<uint32_t> Expected = wordsOf({7.0f, 6.0f});
      EXPECT_EQ(geometryReadsOf(Keys, VertexWords),
                std::multiset<uint32_t>(Expected.begin(), Expected.end()));
    }
  }

  const Writer ControlWriters[] = {{"out vec4 extra[];\n", "extra[gl_InvocationID] = vec4(2.0);"},
                                   {"", ""}};
  const char *const EvaluationInputs[] = {"", "in vec4 other[];\nin vec4 more[];\n",
                                          "layout(location = 2) in vec4 extra[];\n"};
  for (const Writer &W : ControlWriters) {
    SCOPED_TRACE(W.Outputs);
    ASSERT_NE(compile((std::string("#version 430\nlayout(vertices = 3) out;\n") + W.Outputs +
                       "void main() { " + W.Stores +
                       " gl_out[gl_InvocationID].gl_ClipDistance[0] = 6.0;"
                       " gl_out[gl_InvocationID].gl_ClipDistance[1] = 7.0; }\n")
                          .c_str(),
                      TessControl),
              nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::map<uint32_t, uint32_t> WordWritten = controlPointWordsOfConstants(records());
    const auto Outputs = controlOutputsByName(*Result->interfaceTable);
    for (const char *Inputs : EvaluationInputs) {
      SCOPED_TRACE(Inputs);
      ASSERT_NE(compile((std::string("#version 430\nlayout(triangles) in;\n") + Inputs +
                         "void main() { gl_Position = vec4(gl_in[0].gl_ClipDistance[1],"
                         " gl_in[0].gl_ClipDistance[0], 0.0, 0.0); }\n")
                            .c_str(),
                        TessEvaluation),
                nullptr);
      ASSERT_EQ(Result->success, 1) << log();
      const std::map<uint32_t, uint32_t> Filled =
          fillInputMap(*Result->interfaceTable, 17, "gl_QZMTessEvalInputMap",
                       [&](const GLSLInterfaceEntry &E) { return controlWordOfEntry(Outputs, E); });
      std::multiset<uint32_t> Expected;
      for (uint32_t Bits : wordsOf({7.0f, 6.0f})) {
        ASSERT_TRUE(WordWritten.count(Bits));
        Expected.insert(WordWritten[Bits]);
      }
      EXPECT_EQ(wordsReadThrough(Filled, records()), Expected);
    }
  }
}

// A redeclared gl_in block may place the position after the point size;
// the driver still fills the block's input-map entry with the position's
// own word, where the code reads it (it had read one word on, its place
// in the block).
TEST_F(GLSLEndToEnd, ThePositionArrivesWhereverARedeclaredBlockPlacesIt) {
  const char *const Block = "in gl_PerVertex { float gl_PointSize; vec4 gl_Position; } gl_in[];\n";
  ASSERT_NE(compile("#version 430\nvoid main() { gl_PointSize = 5.0; gl_Position = vec4(3.0); }\n",
                    Vertex),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  const std::map<uint32_t, uint32_t> Keys = firstWordOfKey(*Result);
  const std::vector<uint32_t> VertexWords = outputWordsOfRun(records(), hardware());
  ASSERT_FALSE(VertexWords.empty());
  ASSERT_NE(compile((std::string("#version 430\nlayout(points) in;\n"
                                 "layout(points, max_vertices = 1) out;\n") +
                     Block +
                     "out vec4 r;\nvoid main() { r = gl_in[0].gl_Position"
                     " + vec4(gl_in[0].gl_PointSize); gl_Position = vec4(0.0); EmitVertex(); }\n")
                        .c_str(),
                    Geometry),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  const std::vector<uint32_t> Expected = wordsOf({3.0f, 3.0f, 3.0f, 3.0f, 5.0f});
  EXPECT_EQ(geometryReadsOf(Keys, VertexWords),
            std::multiset<uint32_t>(Expected.begin(), Expected.end()));

  ASSERT_NE(compile("#version 430\nlayout(vertices = 3) out;\nvoid main() {"
                    " gl_out[gl_InvocationID].gl_PointSize = 5.0;"
                    " gl_out[gl_InvocationID].gl_Position = vec4(3.0); }\n",
                    TessControl),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::map<uint32_t, uint32_t> WordWritten = controlPointWordsOfConstants(records());
  const auto Outputs = controlOutputsByName(*Result->interfaceTable);
  ASSERT_NE(compile((std::string("#version 430\nlayout(triangles) in;\n") + Block +
                     "void main() { gl_Position = gl_in[0].gl_Position; }\n")
                        .c_str(),
                    TessEvaluation),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  const std::map<uint32_t, uint32_t> FromControl =
      fillInputMap(*Result->interfaceTable, 17, "gl_QZMTessEvalInputMap",
                   [&](const GLSLInterfaceEntry &E) { return controlWordOfEntry(Outputs, E); });
  ASSERT_TRUE(WordWritten.count(wordsOf({3.0f})[0]));
  const uint32_t Position = WordWritten[wordsOf({3.0f})[0]];
  EXPECT_EQ(wordsReadThrough(FromControl, records()),
            (std::multiset<uint32_t>{Position, Position + 1, Position + 2, Position + 3}));
}

// Where a word of a register comes from, followed back through the
// temporaries moves fill: an immediate's bits, or a word of another file.
struct WordSource {
  uint32_t Kind = 0, Bank = 0, Value = 0;
};

// Doubles in a structure and in a named block, from a vertex, geometry or
// tessellation-evaluation shader to a fragment shader. The driver routes
// the output slot of key k to the fragment input at location k - 1, into
// the words its entry names. Each output slot names the words the code
// writes its own leaf to (a dvec3 two slots, of four words and two), a
// double two words of 64-bit moves, and each word holds its own leaf's
// constant; the fragment code reads each leaf, with the leaf's width,
// from the words its entry names.
TEST_F(GLSLEndToEnd, DoubleMembersMeetByTheTables) {
  const char *const Outputs = "struct S { float a; double m; };\nout S s;\n"
                              "out B { float c; dvec2 d; dvec3 e; } b;\n";
  const char *const Stores = "s.a = 1.5; s.m = 0.1lf; b.c = 2.5; b.d = dvec2(0.2lf, 0.3lf);"
                             " b.e = dvec3(0.7lf, 0.9lf, 1.1lf); gl_Position = vec4(0.0);";
  const std::pair<std::string, uint32_t> Producers[] = {
      {std::string("#version 430\n") + Outputs + "void main() { " + Stores + " }\n", Vertex},
      {std::string("#version 430\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n") +
           Outputs + "void main() { " + Stores + " EmitVertex(); }\n",
       Geometry},
      {std::string("#version 430\nlayout(triangles) in;\n") + Outputs + "void main() { " + Stores +
           " }\n",
       TessEvaluation},
  };
  const uint32_t Float = 0, Double = 5; // data-type codes of the moves
  const uint32_t Move = 190;            // the move's opcode
  struct Leaf {
    uint32_t Type;
    std::vector<uint32_t> SlotWords; // of each slot from the leaf's first
    std::vector<uint32_t> Value;
  };
  const std::map<std::string, Leaf> Expected = {
      {"s.a", {Float, {1}, wordsOf({1.5f})}},
      {"s.m", {Double, {2}, wordsOf({0.1})}},
      {"B.c", {Float, {1}, wordsOf({2.5f})}},
      {"B.d", {Double, {4}, wordsOf({0.2, 0.3})}},
      {"B.e", {Double, {4, 2}, wordsOf({0.7, 0.9, 1.1})}},
  };
  std::map<std::string, uint32_t> ProducedAt; // leaf -> its first word
  for (const auto &[Source, Kind] : Producers) {
    SCOPED_TRACE(Source);
    ASSERT_NE(compile(Source.c_str(), Kind), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::map<uint32_t, uint32_t> WrittenAs;              // word -> data type
    std::map<uint32_t, WordSource> Temporaries, Written; // word -> its source
    for (const PolyvexInst &I : records())
      for (uint32_t C = 0; C < 4; ++C) {
        if (!(I.dest.swizzle >> C & 1) || (I.dest.regKind != 0 && I.dest.regKind != 12))
          continue;
        // Output registers are numbered by the word, temporaries by four.
        const uint32_t Word = (I.dest.regKind == 12 ? 1 : 4) * I.dest.regNumber + C;
        WordSource From;
        const PolyvexOperand &S = I.src[0];
        const uint32_t Read = 4 * S.regNumber + (S.swizzle >> (3 * C) & 3);
        if (I.opcode != Move)
          From = {UINT32_MAX, 0, I.opcode}; // computed here
        else if (S.regKind == 15)
          From = {15, 0, S.regNumber};
        else if (S.regKind == 0 && Temporaries.count(Read))
          From = Temporaries[Read];
        else
          From = {S.regKind, S.bank, Read};
        if (I.dest.regKind == 0) {
          Temporaries[Word] = From;
        } else {
          WrittenAs[Word] = I.dest.dataType;
          Written[Word] = From;
        }
      }
    std::map<uint32_t, const GLSLOutputSlot *> SlotOfKey;
    for (uint32_t I = 0; I < Result->outputSlotCount; ++I)
      SlotOfKey[Result->outputSlots[I].key] = &Result->outputSlots[I];
    ASSERT_NE(Result->interfaceTable, nullptr);
    const auto Leaves = leafEntries(*Result->interfaceTable, 10);
    EXPECT_EQ(Leaves.size(), Expected.size());
    std::set<uint32_t> Literals; // constant-bank words read so far
    for (const auto &[Name, Entry] : Leaves) {
      SCOPED_TRACE(Name);
      ASSERT_TRUE(Expected.count(Name));
      const Leaf &L = Expected.at(Name);
      const auto Produced = ProducedAt.emplace(Name, Entry->firstRegister);
      EXPECT_EQ(Produced.first->second, Entry->firstRegister) << "the stages differ";
      std::vector<WordSource> Sources;
      for (uint32_t K = 0; K < L.SlotWords.size(); ++K) {
        const GLSLOutputSlot *Slot = SlotOfKey[Entry->firstRegister / 4 + 1 + K];
        ASSERT_NE(Slot, nullptr) << "slot " << K;
        ASSERT_NE(Slot->firstRegister, UINT32_MAX);
        EXPECT_EQ(Slot->usedMask, Slot->writeMask);
        EXPECT_EQ(Slot->count, L.SlotWords[K]) << "slot " << K;
        for (uint32_t W = Slot->firstRegister; W < Slot->firstRegister + Slot->count; ++W) {
          ASSERT_TRUE(WrittenAs.count(W)) << "word " << W;
          EXPECT_EQ(WrittenAs[W], L.Type) << "word " << W;
          Sources.push_back(Written[W]);
        }
      }
      ASSERT_EQ(Sources.size(), L.Value.size());
      // A constant held as an immediate is matched by its bits; one read
      // from the constant bank by its words there, in order and its own.
      for (uint32_t W = 0; W < Sources.size(); ++W) {
        SCOPED_TRACE(W);
        if (Sources[W].Kind == 15) {
          EXPECT_EQ(Sources[W].Value, L.Value[W]);
          continue;
        }
        EXPECT_EQ(Sources[W].Kind, 2u);
        EXPECT_EQ(Sources[W].Bank, 18u);
        EXPECT_EQ(Sources[W].Value, Sources[0].Value + W);
        EXPECT_TRUE(Literals.insert(Sources[W].Value).second) << "a word read for two leaves";
      }
    }
  }

  ASSERT_NE(compile("#version 430\nstruct S { float a; double m; };\nflat in S s;\n"
                    "in B { flat float c; flat dvec2 d; flat dvec3 e; } b;\nout vec4 o;\n"
                    "void main() { o = vec4(s.a, float(s.m), b.c,"
                    " float(b.d.x + b.d.y + b.e.x + b.e.y + b.e.z)); }\n",
                    Fragment),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::map<uint32_t, uint32_t> ReadAs; // word -> data type
  for (const PolyvexInst &I : records())
    for (const PolyvexOperand &Source : I.src)
      if (Source.regKind == 1)
        for (uint32_t Lane = 0; Lane < 4; ++Lane)
          ReadAs[4 * Source.regNumber + (Source.swizzle >> (3 * Lane) & 3)] = Source.dataType;
  ASSERT_NE(Result->interfaceTable, nullptr);
  const auto Inputs = leafEntries(*Result->interfaceTable, 11);
  EXPECT_EQ(Inputs.size(), Expected.size());
  for (const auto &[Name, Entry] : Inputs) {
    SCOPED_TRACE(Name);
    ASSERT_TRUE(Expected.count(Name));
    const Leaf &L = Expected.at(Name);
    ASSERT_TRUE(ProducedAt.count(Name));
    EXPECT_EQ(Entry->firstRegister, ProducedAt.at(Name)) << "the stages do not meet";
    const uint32_t First =
        Entry->hwRegister >= 0 ? uint32_t(Entry->hwRegister) : Entry->firstRegister;
    for (uint32_t W = First; W < First + L.Value.size(); ++W) {
      ASSERT_TRUE(ReadAs.count(W)) << "word " << W;
      EXPECT_EQ(ReadAs[W], L.Type) << "word " << W;
    }
  }
}

// A located block without an instance name whose dmat3 takes locations
// 0-5 (two for each column): the members after it follow at 6 and 7 on
// both sides, the fragment code reads exactly the registers the vertex
// slots fill, and reads g and h at the words the vertex code wrote them.
TEST_F(GLSLEndToEnd, MembersAfterADoubleMatrixMeetByTheTables) {
  const std::string Head = "#version 430\n#extension GL_ARB_enhanced_layouts : require\n"
                           "#extension GL_ARB_gpu_shader_fp64 : require\n";
  ASSERT_NE(
      compile((Head + "layout(location = 0) out B0 { dmat3 a; float g; vec2 h; };\n"
                      "void main() { a = dmat3(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0);\n"
                      "  g = 2.0; h = vec2(3.0, 4.0); gl_Position = vec4(0.0); }\n")
                  .c_str(),
              Vertex),
      nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::set<uint32_t> Filled;
  std::map<uint32_t, GLSLOutputSlot> ByKey;
  for (uint32_t I = 0; I < Result->outputSlotCount; ++I) {
    const GLSLOutputSlot &Slot = Result->outputSlots[I];
    if (Slot.key >= 1 && Slot.key <= 60 && Slot.firstRegister != UINT32_MAX) {
      Filled.insert(Slot.key - 1);
      ByKey[Slot.key] = Slot;
    }
  }
  EXPECT_EQ(Filled, (std::set<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  ASSERT_NE(Result->interfaceTable, nullptr);
  // The word the fragment stage finds each value at: the register of the
  // slot's key, at the value's place among the slot's words.
  std::map<std::string, int32_t> Expected;
  const std::map<std::string, uint32_t> Keys = {{"g", 7}, {"h", 8}};
  for (uint32_t I = 0; I < Result->interfaceTable->entryCount; ++I) {
    const GLSLInterfaceEntry &E = Result->interfaceTable->entries[I];
    auto Key = Keys.find(E.name);
    if (Key == Keys.end())
      continue;
    SCOPED_TRACE(E.name);
    ASSERT_TRUE(ByKey.count(Key->second));
    const GLSLOutputSlot &Slot = ByKey[Key->second];
    ASSERT_GE(E.hwRegister, int32_t(Slot.firstRegister));
    ASSERT_LT(uint32_t(E.hwRegister), Slot.firstRegister + Slot.count);
    Expected[E.name] = int32_t(4 * (Key->second - 1) + uint32_t(E.hwRegister) - Slot.firstRegister);
  }
  ASSERT_EQ(Expected.size(), 2u);

  ASSERT_NE(compile((Head + "layout(location = 0) in B0 { flat dmat3 a; flat float g; "
                            "flat vec2 h; };\nout vec4 o;\n"
                            "void main() { bvec3 c = greaterThan(a[0], dvec3(0.5lf));\n"
                            "  bvec3 d = greaterThan(a[1], a[2]);\n"
                            "  o = vec4(any(c) ? 1.0 : 0.0, any(d) ? 1.0 : 0.0, g, h.y); }\n")
                        .c_str(),
                    Fragment),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  EXPECT_EQ(inputRegistersRead(), Filled);
  ASSERT_NE(Result->interfaceTable, nullptr);
  std::map<std::string, int32_t> Found;
  for (uint32_t I = 0; I < Result->interfaceTable->entryCount; ++I) {
    const GLSLInterfaceEntry &E = Result->interfaceTable->entries[I];
    if (Expected.count(E.name))
      Found[E.name] = E.hwRegister;
  }
  EXPECT_EQ(Found, Expected);
}

// A block whose members carry locations of their own meets variables of
// those locations in the other stage, with a variable between the
// members' locations. The output slot of key k carries the word the code
// writes for location k - 1; a fragment input's entry names its location
// and, where the code reads it elsewhere, the word it reads it from.
// Declared as the block or as separate variables, each location carries
// the same value and is read for the same use.
TEST_F(GLSLEndToEnd, BlockMemberLocationsMeetSeparateVariables) {
  const std::string Block =
      "%s B { layout(location = 0) float a; layout(location = 2) float b[2]; } ob;\n"
      "layout(location = 1) %s float p;\n";
  const std::string Separate = "layout(location = 0) %s float a;\n"
                               "layout(location = 2) %s float b[2];\n"
                               "layout(location = 1) %s float p;\n";
  auto Declare = [](const std::string &Form, const char *Storage) {
    return "#version 430\n#extension GL_ARB_enhanced_layouts : require\n" +
           substitute(Form, Storage);
  };
  const std::vector<uint32_t> Words = wordsOf({1.0f, 4.0f, 2.0f, 3.0f});
  const std::map<uint32_t, uint32_t> Values = {
      {0, Words[0]}, {1, Words[1]}, {2, Words[2]}, {3, Words[3]}};
  const std::pair<std::string, std::string> Writers[] = {
      {Declare(Block, "out"), "void main() { ob.a = 1.0; ob.b[0] = 2.0; ob.b[1] = 3.0; p = 4.0; "
                              "gl_Position = vec4(0.0); }\n"},
      {Declare(Separate, "out"),
       "void main() { a = 1.0; b[0] = 2.0; b[1] = 3.0; p = 4.0; gl_Position = vec4(0.0); }\n"},
  };
  for (const auto &[Declarations, Body] : Writers) {
    SCOPED_TRACE(Declarations);
    ASSERT_NE(compile((Declarations + Body).c_str(), Vertex), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::map<uint32_t, uint32_t> WrittenAs; // output word -> constant
    for (const PolyvexInst &I : records())
      if (I.dest.regKind == 12 && (I.dest.swizzle & 0xf) == 1 && I.src[0].regKind == 15)
        WrittenAs[I.dest.regNumber] = I.src[0].regNumber;
    std::map<uint32_t, uint32_t> ByLocation;
    for (uint32_t I = 0; I < Result->outputSlotCount; ++I) {
      const GLSLOutputSlot &Slot = Result->outputSlots[I];
      if (Slot.key >= 1 && Slot.key <= 60 && Slot.firstRegister != UINT32_MAX &&
          WrittenAs.count(Slot.firstRegister))
        ByLocation[Slot.key - 1] = WrittenAs[Slot.firstRegister];
    }
    EXPECT_EQ(ByLocation, Values);
  }

  const std::map<uint32_t, std::string> Uses = {{0, "a"}, {1, "p"}, {2, "b[0]"}, {3, "b[1]"}};
  const std::pair<std::string, std::string> Readers[] = {
      {Declare(Block, "in"), "out vec4 c;\nvoid main() { c = vec4(ob.a, p, ob.b[0], ob.b[1]); }\n"},
      {Declare(Separate, "in"), "out vec4 c;\nvoid main() { c = vec4(a, p, b[0], b[1]); }\n"},
  };
  for (const auto &[Declarations, Body] : Readers) {
    SCOPED_TRACE(Declarations);
    ASSERT_NE(compile((Declarations + Body).c_str(), Fragment), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    ASSERT_NE(Result->interfaceTable, nullptr);
    std::map<uint32_t, std::string> UseByLocation;
    std::set<uint32_t> Named; // the registers the entries read from
    forEachLeaf(Result->interfaceTable, 11, [&](const GLSLInterfaceEntry &E) {
      std::string Name = E.name;
      if (Name.compare(0, 2, "B.") == 0)
        Name.erase(0, 2);
      const uint32_t Elements = std::max<uint32_t>(E.elementCount, 1);
      for (uint32_t Element = 0; Element < Elements; ++Element) {
        const uint32_t Offset = Element * E.registerStride;
        UseByLocation[(E.firstRegister + Offset) / 4] =
            Elements > 1 ? Name + "[" + std::to_string(Element) + "]" : Name;
        const uint32_t First = E.hwRegister >= 0 ? uint32_t(E.hwRegister) : E.firstRegister;
        Named.insert((First + Offset) / 4);
      }
    });
    EXPECT_EQ(UseByLocation, Uses);
    EXPECT_EQ(Named, inputRegistersRead());
  }
}

// A patch block declared with an instance name in one stage and without
// it in the other: the name is no part of the interface, so the stages
// meet whichever way each declares it. The control stage writes every
// member's value at the word its entry names, counted from the block's
// first word (a location per member, per array element and per structure
// leaf), in both forms; the evaluation stage's entries name the same
// words in both forms.
TEST_F(GLSLEndToEnd, PatchBlocksMeetWithAndWithoutAnInstanceName) {
  const std::string Head = "#version 430\nstruct S { float f; vec2 g; };\n";
  const std::string Members = " PB { float a; vec3 b; S s; float d[2]; vec2 c; }";
  const std::string Stores = "%a = 1.0; %b = vec3(2.0); %s.g = vec2(3.0); %s.f = 4.0;"
                             " %d[0] = 5.0; %d[1] = 6.0; %c = vec2(7.0);";
  auto Form = [](std::string Text, const char *Prefix) {
    for (size_t At = Text.find('%'); At != std::string::npos; At = Text.find('%', At))
      Text.replace(At, 1, Prefix);
    return Text;
  };
  const std::pair<std::string, std::string> Controls[] = {
      {"named", Head + "layout(vertices = 3) out;\npatch out" + Members + " pb;\nvoid main() { " +
                    Form(Stores, "pb.") + " }\n"},
      {"nameless", Head + "layout(vertices = 3) out;\npatch out" + Members + ";\nvoid main() { " +
                       Form(Stores, "") + " }\n"},
  };
  // Each leaf's values, a location apart for each element.
  const std::map<std::string, std::vector<std::vector<float>>> Values = {
      {"a", {{1.0f}}},   {"b", {{2.0f, 2.0f, 2.0f}}}, {"s.g", {{3.0f, 3.0f}}},
      {"s.f", {{4.0f}}}, {"d", {{5.0f}, {6.0f}}},     {"c", {{7.0f, 7.0f}}},
  };
  auto LeafWords = [](const GLSLInterfaceTable *Table, uint32_t Storage) {
    std::map<std::string, uint32_t> Words;
    forEachLeaf(Table, Storage, [&](const GLSLInterfaceEntry &E) {
      std::string Name = E.name;
      if (Name.compare(0, 3, "PB.") == 0)
        Name.erase(0, 3);
      Words[Name] = E.firstRegister;
    });
    return Words;
  };
  std::map<std::string, uint32_t> Laid;
  for (const auto &[Name, Source] : Controls) {
    SCOPED_TRACE(Name);
    ASSERT_NE(compile(Source.c_str(), TessControl), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::map<uint32_t, uint32_t> Written; // patch word -> constant bits
    for (const PolyvexInst &I : records())
      for (uint32_t C = 0; C < 4; ++C)
        if (I.dest.regKind == 21 && (I.dest.swizzle >> C & 1) && I.src[0].regKind == 15)
          Written[4 * I.dest.regNumber + C] = I.src[0].regNumber;
    ASSERT_FALSE(Written.empty());
    const uint32_t First = Written.begin()->first;
    const auto Words = LeafWords(Result->interfaceTable, 18);
    ASSERT_EQ(Words.size(), Values.size());
    for (const auto &[Leaf, Elements] : Values) {
      SCOPED_TRACE(Leaf);
      ASSERT_TRUE(Words.count(Leaf));
      for (uint32_t E = 0; E < Elements.size(); ++E) {
        const std::vector<uint32_t> Bits = wordsOf({Elements[E][0]});
        for (uint32_t C = 0; C < Elements[E].size(); ++C) {
          const uint32_t Word = First + Words.at(Leaf) + 4 * E + C;
          ASSERT_TRUE(Written.count(Word)) << "word " << Word;
          EXPECT_EQ(Written[Word], Bits[0]) << "word " << Word;
        }
      }
    }
    const auto Earlier = Laid;
    Laid = Words;
    if (!Earlier.empty()) {
      EXPECT_EQ(Words, Earlier) << "the two forms differ";
    }
  }

  const std::string Reads = "gl_Position = vec4(%a + %b.z, %s.g.y + %s.f, %d[1], %c.x);";
  const std::pair<std::string, std::string> Evaluations[] = {
      {"named", Head + "layout(triangles) in;\npatch in" + Members + " pb;\nvoid main() { " +
                    Form(Reads, "pb.") + " }\n"},
      {"nameless", Head + "layout(triangles) in;\npatch in" + Members + ";\nvoid main() { " +
                       Form(Reads, "") + " }\n"},
  };
  for (const auto &[Name, Source] : Evaluations) {
    SCOPED_TRACE(Name);
    ASSERT_NE(compile(Source.c_str(), TessEvaluation), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    EXPECT_EQ(LeafWords(Result->interfaceTable, 19), Laid);
  }
}

// The driver fills the evaluation stage's input map from the control
// stage's table: for each input, the word where the control stage wrote
// the output of the same name and location (its "hw"). Each patch output
// names the first patch word its constant is written to; each per-vertex
// output a word of the control point of its own. Outputs declared without
// a location take the lowest free locations around the declared ones, the
// same in both stages, and no two outputs claim one location.
TEST_F(GLSLEndToEnd, ControlOutputsNameTheWordsTheEvaluationStageReads) {
  const std::string Declarations =
      "layout(location = 3) %s vec4 a[];\nlayout(location = 1) %s vec2 b[];\n%s float c[];\n"
      "%s mat2 m[];\n%s float e[][2];\nlayout(location = 2) patch %s vec4 pa;\n"
      "layout(location = 0) patch %s float pb;\npatch %s vec3 pc;\npatch %s float pd[2];\n";
  const std::string Control =
      "#version 430\nlayout(vertices = 3) out;\n" + substitute(Declarations, "out") +
      "void main() { a[gl_InvocationID] = vec4(1.0); b[gl_InvocationID] = vec2(2.0);"
      " c[gl_InvocationID] = 3.0; m[gl_InvocationID] = mat2(4.0);"
      " e[gl_InvocationID][1] = 5.0; pa = vec4(6.0); pb = 7.0; pc = vec3(8.0); pd[1] = 9.0; }\n";
  const std::string Evaluation = "#version 430\nlayout(triangles) in;\n" +
                                 substitute(Declarations, "in") +
                                 "void main() { gl_Position = a[0] + vec4(b[1], c[2], m[0][1].x) +"
                                 " vec4(e[1][1], pa.x, pb, pc.y + pd[1]); }\n";
  const std::map<std::string, float> PatchValues = {
      {"pa", 6.0f}, {"pb", 7.0f}, {"pc", 8.0f}, {"pd", 9.0f}};

  ASSERT_NE(compile(Control.c_str(), TessControl), nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::map<uint32_t, uint32_t> FirstWordOf; // constant bits -> first patch word
  for (const PolyvexInst &I : records())
    for (uint32_t C = 0; C < 4; ++C)
      if (I.dest.regKind == 21 && (I.dest.swizzle >> C & 1) && I.src[0].regKind == 15 &&
          !FirstWordOf.count(I.src[0].regNumber))
        FirstWordOf[I.src[0].regNumber] = 4 * I.dest.regNumber + C;
  std::map<std::string, uint32_t> Locations;
  std::set<int32_t> PerVertexWords;
  std::set<uint32_t> Claimed[2];
  for (uint32_t I = 0; I != Result->interfaceTable->entryCount; ++I) {
    const GLSLInterfaceEntry &E = Result->interfaceTable->entries[I];
    if (E.builtIn || (E.storage != 16 && E.storage != 18))
      continue;
    SCOPED_TRACE(E.name);
    Locations[E.name] = E.firstRegister;
    EXPECT_TRUE(Claimed[E.storage == 18].insert(E.firstRegister / 4).second)
        << "location " << E.firstRegister / 4 << " claimed twice";
    if (E.storage == 16) {
      EXPECT_GE(E.hwRegister, 0);
      EXPECT_TRUE(PerVertexWords.insert(E.hwRegister).second) << "word " << E.hwRegister;
      continue;
    }
    const uint32_t Bits = wordsOf({PatchValues.at(E.name)})[0];
    ASSERT_TRUE(FirstWordOf.count(Bits));
    // An array names its first element's word (pd[1] is written, packed
    // one word past it).
    const uint32_t Element = E.name == std::string("pd") ? 1 : 0;
    EXPECT_EQ(E.hwRegister, int32_t(FirstWordOf[Bits] - Element));
  }
  EXPECT_EQ(Locations.size(), 9u);
  EXPECT_EQ(Locations["c"], 0u);
  EXPECT_EQ(Locations["pc"], 4u);

  ASSERT_NE(compile(Evaluation.c_str(), TessEvaluation), nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::map<std::string, uint32_t> Read;
  for (uint32_t I = 0; I != Result->interfaceTable->entryCount; ++I) {
    const GLSLInterfaceEntry &E = Result->interfaceTable->entries[I];
    if (!E.builtIn && (E.storage == 17 || E.storage == 19))
      Read[E.name] = E.firstRegister;
  }
  EXPECT_EQ(Read, Locations);
}

// GLSL matches variables declared without a location by name (GLSL 4.30
// section 4.3.4): where the evaluation stage declares only some of the
// control stage's outputs, the two give them different locations, and the
// driver fills each input-map entry from the control output of the same
// name. That output's "hw" must be the word its value is written at, and
// no two control outputs (a block without locations, a nameless patch
// block among them) claim one location.
TEST_F(GLSLEndToEnd, UnlocatedControlOutputsMatchTheEvaluationInputsByName) {
  const std::string Control =
      "#version 430\nlayout(vertices = 3) out;\nlayout(location = 0) out vec4 a[];\n"
      "out VB { float v; } vb[];\nout float x[];\nout float y[];\n"
      "patch out PB { float pm; float pn; };\npatch out float p;\npatch out float q;\n"
      "void main() { a[gl_InvocationID] = vec4(1.0); vb[gl_InvocationID].v = 2.0;"
      " x[gl_InvocationID] = 3.0; y[gl_InvocationID] = 4.0; pm = 5.0; pn = 6.0; p = 7.0;"
      " q = 8.0; }\n";
  const std::map<std::string, float> Values = {{"x", 3.0f},  {"y", 4.0f}, {"pm", 5.0f},
                                               {"pn", 6.0f}, {"p", 7.0f}, {"q", 8.0f}};
  ASSERT_NE(compile(Control.c_str(), TessControl), nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  // Constant bits -> the word written: a patch word, or a control-point
  // word, whose offset the instruction before the store computes.
  std::map<uint32_t, uint32_t> WordOf[2];
  const std::vector<PolyvexInst> Records = records();
  for (size_t K = 0; K < Records.size(); ++K) {
    const PolyvexInst &I = Records[K];
    for (uint32_t C = 0; C < 4; ++C)
      if (I.dest.regKind == 21 && (I.dest.swizzle >> C & 1) && I.src[0].regKind == 15)
        WordOf[1].emplace(I.src[0].regNumber, 4 * I.dest.regNumber + C);
    if (I.dest.regKind != 23 || !K || Records[K - 1].src[0].regKind != 15)
      continue;
    for (const auto &Source : I.src)
      if (Source.regKind == 15)
        WordOf[0].emplace(Source.regNumber, Records[K - 1].src[0].regNumber);
  }
  struct Output {
    int32_t hw;
    uint32_t location;
  };
  std::map<std::string, Output> Outputs;
  std::set<uint32_t> Claimed[2];
  for (uint32_t I = 0; I != Result->interfaceTable->entryCount; ++I) {
    const GLSLInterfaceEntry &E = Result->interfaceTable->entries[I];
    if (E.builtIn || (E.storage != 16 && E.storage != 18))
      continue;
    SCOPED_TRACE(E.name);
    Outputs[E.name] = {E.hwRegister, E.firstRegister / 4};
    EXPECT_TRUE(Claimed[E.storage == 18].insert(E.firstRegister / 4).second)
        << "location " << E.firstRegister / 4 << " claimed twice";
    if (Values.count(E.name)) {
      const uint32_t Bits = wordsOf({Values.at(E.name)})[0];
      ASSERT_TRUE(WordOf[E.storage == 18].count(Bits));
      EXPECT_EQ(E.hwRegister, int32_t(WordOf[E.storage == 18][Bits]));
    }
  }
  EXPECT_EQ(Outputs.size(), 8u);

  const std::pair<std::string, std::string> Evaluations[] = {
      {"every output", "layout(location = 0) in vec4 a[];\nin VB { float v; } vb[];\n"
                       "in float x[];\nin float y[];\npatch in PB { float pm; float pn; };\n"
                       "patch in float p;\npatch in float q;\n"},
      {"the last of each", "in float y[];\npatch in float q;\n"},
      {"no blocks", "in float x[];\nin float y[];\npatch in float p;\npatch in float q;\n"},
  };
  for (const auto &[Name, Declarations] : Evaluations) {
    SCOPED_TRACE(Name);
    const std::string Evaluation = "#version 430\nlayout(triangles) in;\n" + Declarations +
                                   "void main() { gl_Position = vec4(" +
                                   (Name == "every output" ? "x[0] + p + pm + pn + " : "") +
                                   "y[1] + q); }\n";
    ASSERT_NE(compile(Evaluation.c_str(), TessEvaluation), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    bool Moved = false;
    for (uint32_t I = 0; I != Result->interfaceTable->entryCount; ++I) {
      const GLSLInterfaceEntry &E = Result->interfaceTable->entries[I];
      if (E.builtIn || (E.storage != 17 && E.storage != 19))
        continue;
      SCOPED_TRACE(E.name);
      // The entry the driver fills it from: the output of its name.
      ASSERT_TRUE(Outputs.count(E.name));
      Moved = Moved || Outputs[E.name].location != E.firstRegister / 4;
    }
    EXPECT_EQ(Moved, Name != "every output") << "locations alone would match";
  }
}

// The words of each default-block uniform leaf (built-ins the driver fills
// included), by name, in the order the driver fills them: for each
// element, the words of its component mask from the entry's first
// register on.
std::map<std::string, std::vector<uint32_t>> uniformWords(const GLSLInterfaceTable &Table) {
  std::map<std::string, std::vector<uint32_t>> Words;
  auto Add = [&](const GLSLInterfaceEntry &Leaf) {
    if (Leaf.storage != 7 || Leaf.registerClass != 1 || !Leaf.name)
      return;
    std::vector<uint32_t> &Own = Words[Leaf.name];
    for (uint32_t E = 0; E < std::max<uint32_t>(Leaf.elementCount, 1); ++E)
      for (uint32_t Bit = 0; Bit < 32; ++Bit)
        if (Leaf.componentMask >> Bit & 1)
          Own.push_back(Leaf.firstRegister + E * Leaf.registerStride + Bit);
  };
  for (uint32_t I = 0; I < Table.entryCount; ++I) {
    const GLSLInterfaceEntry &E = Table.entries[I];
    if (!E.memberCount)
      Add(E);
    for (uint32_t M = 0; M < E.memberCount; ++M)
      Add(E.members[M]);
  }
  return Words;
}

// The value the driver stores at a uniform's word: a float's bits (any
// other type but bool is read back by its bits), a bool's 1 or 0 by turns;
// each its own.
uint32_t uniformValue(uint32_t TypeSpecifier, uint32_t Word, size_t Index) {
  if (TypeSpecifier >= 18 && TypeSpecifier <= 21)
    return Index % 2 ? 0 : 1;
  return wordsOf({float(Word) + 0.5f})[0];
}

// One word a shader reads back: the K-th word of the leaf's (see
// uniformWords) and the expression that gives it as a uint; a double's
// words K and K + 1, its expression stored as a double.
struct UniformRead {
  const char *leaf;
  uint32_t k;
  const char *expression;
  bool isDouble = false;
};

// Sets every default-block uniform of the table at the words its entry
// names (every other constant word stays 0) and returns the words set.
std::map<std::string, std::vector<uint32_t>> setUniforms(KLDStandInWorkItem *W,
                                                         const GLSLCompiledProgram &Result,
                                                         std::map<uint32_t, uint32_t> &Values) {
  std::map<std::string, std::vector<uint32_t>> Words = uniformWords(*Result.interfaceTable);
  std::map<std::string, uint32_t> Types;
  forEachLeaf(Result.interfaceTable, 7,
              [&](const GLSLInterfaceEntry &L) { Types[L.name] = L.typeSpecifier; });
  for (uint32_t I = 0; I < Result.interfaceTable->entryCount; ++I) {
    const GLSLInterfaceEntry &E = Result.interfaceTable->entries[I];
    if (E.builtIn && E.name)
      Types[E.name] = E.typeSpecifier;
  }
  for (const auto &[Name, Own] : Words)
    for (size_t K = 0; K < Own.size(); ++K) {
      const uint32_t Word = Own[K];
      EXPECT_TRUE(Values.emplace(Word, uniformValue(Types[Name], Word, K)).second)
          << Name << " shares word " << Word;
      KLDStandInSetRegister(W, 2, 0, Word / 4, Word % 4, Values[Word]);
    }
  return Words;
}

// Default-block uniforms of every shape, each set at the words its
// interface entry names, the way the driver sets them: a compute shader
// reads each one back word for word. Narrow uniforms share a register
// with the one before; located ones lie in location order.
TEST_F(GLSLEndToEnd, DefaultUniformsAreReadFromTheWordsTheTableNames) {
  struct Row {
    const char *Declarations;
    std::vector<UniformRead> Reads;
  };
  const Row Rows[] = {
      {"uniform vec2 b; uniform vec2 c; uniform float g;",
       {{"b", 1, "floatBitsToUint(b.y)"},
        {"c", 0, "floatBitsToUint(c.x)"},
        {"c", 1, "floatBitsToUint(c.y)"},
        {"g", 0, "floatBitsToUint(g)"}}},
      {"uniform bool q; uniform bvec3 p; uniform uint u; uniform double d; uniform dvec3 e;"
       " uniform int i;",
       {{"q", 0, "q ? 1u : 0u"},
        {"p", 0, "p.x ? 1u : 0u"},
        {"p", 1, "p.y ? 1u : 0u"},
        {"p", 2, "p.z ? 1u : 0u"},
        {"u", 0, "u"},
        {"d", 0, "d", true},
        {"e", 4, "e.z", true},
        {"i", 0, "uint(i)"}}},
      {"struct L { float r[2]; }; uniform L l; uniform float g;",
       {{"l.r", 1, "floatBitsToUint(l.r[1])"}, {"g", 0, "floatBitsToUint(g)"}}},
      {"struct T { vec2 t[2]; float r; }; uniform T s; uniform float g;",
       {{"s.t", 3, "floatBitsToUint(s.t[1].y)"},
        {"s.r", 0, "floatBitsToUint(s.r)"},
        {"g", 0, "floatBitsToUint(g)"}}},
      {"struct A { vec3 a; vec2 b; }; uniform A s; uniform float g;",
       {{"s.a", 2, "floatBitsToUint(s.a.z)"},
        {"s.b", 1, "floatBitsToUint(s.b.y)"},
        {"g", 0, "floatBitsToUint(g)"}}},
      {"struct L { vec3 pos; float r; vec2 t[2]; }; uniform float f; uniform L lights[3];"
       " uniform float g;",
       {{"f", 0, "floatBitsToUint(f)"},
        {"lights[0].pos", 1, "floatBitsToUint(lights[0].pos.y)"},
        {"lights[1].r", 0, "floatBitsToUint(lights[1].r)"},
        {"lights[2].t", 2, "floatBitsToUint(lights[2].t[1].x)"},
        {"g", 0, "floatBitsToUint(g)"}}},
      {"uniform float b[2]; uniform int k; uniform float a[2][3]; uniform vec2 v;",
       {{"b", 1, "floatBitsToUint(b[1])"},
        {"k", 0, "uint(k)"},
        {"a", 5, "floatBitsToUint(a[1][2])"},
        {"v", 1, "floatBitsToUint(v.y)"}}},
      {"uniform vec3 w[2]; uniform mat2 m; uniform mat3 n; uniform mat2x3 x[2]; uniform float g;",
       {{"w", 5, "floatBitsToUint(w[1].z)"},
        {"m", 3, "floatBitsToUint(m[1].y)"},
        {"n", 7, "floatBitsToUint(n[2].y)"},
        {"x", 11, "floatBitsToUint(x[1][1].z)"},
        {"g", 0, "floatBitsToUint(g)"}}},
      {"layout(location = 3) uniform vec4 a; layout(location = 0) uniform float b[3];",
       {{"a", 0, "floatBitsToUint(a.x)"},
        {"a", 3, "floatBitsToUint(a.w)"},
        {"b", 0, "floatBitsToUint(b[0])"},
        {"b", 2, "floatBitsToUint(b[2])"}}},
      {"uniform float a; layout(location = 0) uniform vec2 b; uniform sampler2D s;"
       " uniform float c;",
       {{"a", 0, "floatBitsToUint(a)"},
        {"b", 1, "floatBitsToUint(b.y)"},
        {"c", 0, "floatBitsToUint(c)"}}},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Declarations);
    // Doubles go to d, a word pair each, the others to v from word 16.
    std::string Source =
        std::string("#version 430\nlayout(local_size_x = 1) in;\n"
                    "layout(std430, binding = 0) buffer B { double d[8]; uint v[]; } o;\n") +
        R.Declarations + "\nvoid main() {\n";
    std::vector<uint32_t> At; // of each read, its first word in the buffer
    uint32_t Doubles = 0;
    for (size_t I = 0; I < R.Reads.size(); ++I) {
      const std::string Index = std::to_string(R.Reads[I].isDouble ? Doubles : I);
      Source += std::string("  o.") + (R.Reads[I].isDouble ? "d[" : "v[") + Index +
                "] = " + R.Reads[I].expression + ";\n";
      At.push_back(R.Reads[I].isDouble ? 2 * Doubles++ : 16 + uint32_t(I));
    }
    Source += "}\n";
    ASSERT_NE(compile(Source.c_str(), Compute), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::vector<PolyvexInst> Records = records();
    ASSERT_FALSE(Records.empty());

    constexpr uint64_t Address = 0x100000000ull;
    std::vector<uint32_t> Buffer(16 + R.Reads.size(), 0xdeadbeef);
    KLDStandInGroup *Group = pxc::test::createShaderGroup(Records.data(), 1, hardware());
    KLDStandInWorkItem *W = KLDStandInGroupWorkItem(Group, 0);
    ASSERT_EQ(KLDStandInMapGlobal(W, Address, Buffer.data(), Buffer.size() * sizeof(uint32_t)), 0);
    placeBuffer(W, Address);
    std::map<uint32_t, uint32_t> Values;
    const auto Words = setUniforms(W, *Result, Values);
    EXPECT_EQ(KLDStandInRunGroup(Group, 100000), KLD_STANDIN_FINISHED)
        << KLDStandInGroupRunMessage(Group);
    KLDStandInDestroyGroup(Group);
    for (size_t I = 0; I < R.Reads.size(); ++I) {
      const UniformRead &Read = R.Reads[I];
      SCOPED_TRACE(Read.expression);
      ASSERT_TRUE(Words.count(Read.leaf));
      const std::vector<uint32_t> &Own = Words.at(Read.leaf);
      ASSERT_LT(Read.k + Read.isDouble, Own.size());
      for (uint32_t W = 0; W <= uint32_t(Read.isDouble); ++W)
        EXPECT_EQ(Buffer[At[I] + W], Values[Own[Read.k + W]]) << "word " << Own[Read.k + W];
    }
  }
}

// A vertex output block declared with and without an instance name, read
// by a geometry stage from one input-map entry: the driver fills the
// entry with the word the block's first location's slot names, and the
// geometry code reads each member its entry's words past it. In both
// forms the vertex code must have written each member's value there.
TEST_F(GLSLEndToEnd, VertexBlocksMeetTheArrayedStagesWithAndWithoutAnInstanceName) {
  const std::string Members = "VB { float a; vec3 b; vec2 c; float d[2]; }";
  const std::pair<std::string, std::string> Producers[] = {
      {"named", "#version 430\nout " + Members +
                    " vb;\nvoid main() { vb.a = 1.0; vb.b = vec3(2.0); vb.c = vec2(3.0);"
                    " vb.d[0] = 4.0; vb.d[1] = 5.0; gl_Position = vec4(0.0); }\n"},
      {"nameless", "#version 430\nout " + Members +
                       ";\nvoid main() { a = 1.0; b = vec3(2.0); c = vec2(3.0);"
                       " d[0] = 4.0; d[1] = 5.0; gl_Position = vec4(0.0); }\n"},
  };
  ASSERT_NE(compile("#version 430\nlayout(triangles) in;\nlayout(points, max_vertices = 1) out;\n"
                    "in VB { float a; vec3 b; vec2 c; float d[2]; } vb[];\nout vec4 o;\n"
                    "void main() { o = vec4(vb[1].a + vb[1].b.z, vb[1].c.y, vb[1].d[0],"
                    " vb[1].d[1]); EmitVertex(); }\n",
                    Geometry),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::map<std::string, uint32_t> Offsets; // member -> words past the entry's
  forEachLeaf(Result->interfaceTable, 14, [&](const GLSLInterfaceEntry &E) {
    std::string Name = E.name;
    if (Name.compare(0, 3, "VB.") == 0)
      Name.erase(0, 3);
    Offsets[Name] = E.firstRegister;
  });
  // Each member's values, a location apart for each element.
  const std::map<std::string, std::vector<std::vector<float>>> Values = {
      {"a", {{1.0f}}}, {"b", {{2.0f, 2.0f, 2.0f}}}, {"c", {{3.0f, 3.0f}}}, {"d", {{4.0f}, {5.0f}}}};
  ASSERT_EQ(Offsets.size(), Values.size());
  for (const auto &[Name, Source] : Producers) {
    SCOPED_TRACE(Name);
    ASSERT_NE(compile(Source.c_str(), Vertex), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::map<uint32_t, uint32_t> Written; // output word -> constant bits
    for (const PolyvexInst &I : records())
      for (uint32_t C = 0; C < 4; ++C)
        if (I.dest.regKind == 12 && (I.dest.swizzle >> C & 1) && I.src[0].regKind == 15)
          Written[I.dest.regNumber + C] = I.src[0].regNumber;
    uint32_t First = UINT32_MAX; // the word of the block's first location
    for (uint32_t I = 0; I < Result->outputSlotCount; ++I)
      if (Result->outputSlots[I].key == 1)
        First = Result->outputSlots[I].firstRegister;
    ASSERT_NE(First, UINT32_MAX);
    for (const auto &[Member, Elements] : Values) {
      SCOPED_TRACE(Member);
      ASSERT_TRUE(Offsets.count(Member));
      for (uint32_t E = 0; E < Elements.size(); ++E)
        for (uint32_t C = 0; C < Elements[E].size(); ++C) {
          const uint32_t Word = First + Offsets.at(Member) + 4 * E + C;
          ASSERT_TRUE(Written.count(Word)) << "word " << Word;
          EXPECT_EQ(Written[Word], wordsOf({Elements[E][C]})[0]) << "word " << Word;
        }
    }
  }
}

// A geometry shader writes the built-in varyings each with a value of its
// own (primitive 5, layer 2, viewport 1); a fragment shader reading some of
// them gets each from the geometry slot whose key is its entry's location
// + 1. Whichever of them either stage uses, each meets its own: a fragment
// reading only the viewport index had been given the geometry's layer.
// The primitive id is written and read only as a neighbour that must not
// move the others: a fragment shader's gl_PrimitiveID entries name no
// input words (it comes with the primitive), so no slot key finds it.
TEST_F(GLSLEndToEnd, BuiltinVaryingsMeetWhicheverOfThemEachStageUses) {
  const char *const Writers[] = {"gl_ViewportIndex = 1;", "gl_Layer = 2; gl_ViewportIndex = 1;",
                                 "gl_PrimitiveID = 5; gl_Layer = 2; gl_ViewportIndex = 1;"};
  const char *const Readers[] = {"float(gl_ViewportIndex)", "float(gl_Layer + gl_ViewportIndex)",
                                 "float(gl_Layer + gl_ViewportIndex + gl_PrimitiveID)"};
  const std::map<std::string, uint32_t> Values = {{"gl_Layer", 2}, {"gl_ViewportIndex", 1}};
  for (const char *Reader : Readers) {
    SCOPED_TRACE(Reader);
    ASSERT_NE(compile(("#version 430\nin vec2 uv;\nout vec4 o;\nvoid main() { o = vec4(uv, 0.0, " +
                       std::string(Reader) + "); }\n")
                          .c_str(),
                      Fragment),
              nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::map<std::string, uint32_t> Locations; // built-in -> location
    for (uint32_t I = 0; I < Result->interfaceTable->entryCount; ++I) {
      const GLSLInterfaceEntry &E = Result->interfaceTable->entries[I];
      if (E.storage == 11 && Values.count(E.name))
        Locations[E.name] = E.firstRegister / 4;
    }
    ASSERT_TRUE(Locations.count("gl_ViewportIndex"));
    for (const char *Writer : Writers) {
      SCOPED_TRACE(Writer);
      ASSERT_NE(compile(("#version 430\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
                         "out vec2 uv;\nvoid main() { uv = vec2(3.0); " +
                         std::string(Writer) + " gl_Position = vec4(0.0); EmitVertex(); }\n")
                            .c_str(),
                        Geometry),
                nullptr);
      ASSERT_EQ(Result->success, 1) << log();
      std::map<uint32_t, uint32_t> Written; // output word -> constant bits
      for (const PolyvexInst &I : records())
        for (uint32_t C = 0; C < 4; ++C)
          if (I.dest.regKind == 12 && (I.dest.swizzle >> C & 1) && I.src[0].regKind == 15)
            Written[I.dest.regNumber + C] = I.src[0].regNumber;
      for (const auto &[Name, Location] : Locations) {
        if (!strstr(Writer, Name.c_str()))
          continue;
        SCOPED_TRACE(Name);
        const GLSLOutputSlot *Slot = nullptr;
        for (uint32_t I = 0; I < Result->outputSlotCount; ++I)
          if (Result->outputSlots[I].key == Location + 1)
            Slot = &Result->outputSlots[I];
        ASSERT_NE(Slot, nullptr);
        ASSERT_TRUE(Written.count(Slot->firstRegister)) << "word " << Slot->firstRegister;
        EXPECT_EQ(Written[Slot->firstRegister], Values.at(Name));
      }
    }
  }
}

// The same in the other stages, with the built-in uniforms the driver
// fills beside the program's: each output word the shader writes from a
// uniform holds the value set at the words the table names. The point
// size the driver sets reaches the output word after the position. (The
// stand-in runs no emit: a geometry shader is stopped there, its vertex
// written.)
TEST_F(GLSLEndToEnd, EveryStageReadsItsUniformsFromTheWordsTheTableNames) {
  struct OutputWord {
    const char *leaf;
    uint32_t k;
    uint32_t kind, number, channel; // the output register written
  };
  struct Row {
    uint32_t Kind;
    const char *Source;
    std::vector<OutputWord> Outputs;
  };
  const char *const Uniforms = "uniform vec2 b; uniform vec2 c; uniform float g;\n";
  const std::vector<OutputWord> Position = {{"b", 1, 12, 0, 0},
                                            {"c", 0, 12, 1, 0},
                                            {"c", 1, 12, 2, 0},
                                            {"g", 0, 12, 3, 0},
                                            {"gl_QZMPointSize", 0, 12, 4, 0}};
  const Row Rows[] = {
      {Vertex, "void main() { gl_Position = vec4(b.y, c.x, c.y, g); }\n", Position},
      {Geometry,
       "layout(points) in;\nlayout(points, max_vertices = 1) out;\n"
       "void main() { gl_Position = vec4(b.y, c.x, c.y, g); EmitVertex(); }\n",
       Position},
      {TessEvaluation,
       "layout(triangles) in;\n"
       "void main() { gl_Position = vec4(b.y, c.x, intBitsToFloat(gl_PatchVerticesIn), g); }\n",
       {{"b", 1, 12, 0, 0},
        {"c", 0, 12, 1, 0},
        {"gl_PatchVerticesIn", 0, 12, 2, 0},
        {"g", 0, 12, 3, 0},
        {"gl_QZMPointSize", 0, 12, 4, 0}}},
      {Fragment,
       "out vec4 o;\nvoid main() { o = vec4(b.y, c.x, c.y, g); }\n",
       {{"b", 1, 6, 0, 0}, {"c", 0, 6, 0, 1}, {"c", 1, 6, 0, 2}, {"g", 0, 6, 0, 3}}},
  };
  for (const Row &R : Rows) {
    const std::string Source = std::string("#version 430\n") + Uniforms + R.Source;
    SCOPED_TRACE(Source);
    ASSERT_NE(compile(Source.c_str(), R.Kind), nullptr);
    ASSERT_EQ(Result->success, 1) << log();
    std::vector<PolyvexInst> Records = records();
    ASSERT_FALSE(Records.empty());
    KLDStandInWorkItem *W = pxc::test::createShaderWorkItem(Records.data(), hardware());
    std::map<uint32_t, uint32_t> Values;
    const auto Words = setUniforms(W, *Result, Values);
    const int Run = KLDStandInRun(W, 100000, 0);
    if (R.Kind == Geometry)
      EXPECT_NE(std::string(KLDStandInRunMessage(W)).find("opcode 211"), std::string::npos)
          << KLDStandInRunMessage(W);
    else
      EXPECT_EQ(Run, KLD_STANDIN_FINISHED) << KLDStandInRunMessage(W);
    for (const OutputWord &Out : R.Outputs) {
      SCOPED_TRACE(Out.leaf);
      ASSERT_TRUE(Words.count(Out.leaf));
      const uint32_t Word = Words.at(Out.leaf)[Out.k];
      EXPECT_EQ(KLDStandInGetRegister(W, Out.kind, 0, Out.number, Out.channel), Values[Word])
          << "word " << Word;
    }
    KLDStandInDestroyWorkItem(W);
  }
}

// Where the driver puts a uniform block's data: the buffer of a block at
// binding b from 2 to 15 is constant bank b, from word 0; any other block
// (at binding 0 or 1, without one, past the constant buffers) lies among
// the default words (bank 0), from the word its block entry names. A
// member lies at its entry's register from the start of the buffer.
struct UniformBlockRead {
  const char *block; // the block's table entry (null for a default uniform)
  const char *leaf;  // the member's table entry
  uint32_t k;        // its word read, from the entry's first register
  uint32_t bank;     // the bank the driver puts the word in
  const char *expression;
};

struct UniformBlockRow {
  const char *declarations;
  std::vector<UniformBlockRead> reads;
};

// A compute shader writes the default uniform g and then each read back
// into a buffer; every word is set where the table says, with a value of
// its own.
void GLSLEndToEnd::expectUniformBlockReads(const UniformBlockRow &R) {
  SCOPED_TRACE(R.declarations);
  std::string Source = std::string("#version 430\nlayout(local_size_x = 1) in;\n"
                                   "layout(std430, binding = 0) buffer Results { uint v[]; } o;\n"
                                   "uniform float g;\n") +
                       R.declarations + "\nvoid main() {\n  o.v[0] = floatBitsToUint(g);\n";
  for (size_t I = 0; I < R.reads.size(); ++I)
    Source += "  o.v[" + std::to_string(I + 1) + "] = " + R.reads[I].expression + ";\n";
  Source += "}\n";
  ASSERT_NE(compile(Source.c_str(), Compute), nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::vector<PolyvexInst> Records = records();
  ASSERT_FALSE(Records.empty());

  constexpr uint64_t Address = 0x100000000ull;
  std::vector<uint32_t> Buffer(1 + R.reads.size(), 0xdeadbeef);
  KLDStandInGroup *Group = pxc::test::createShaderGroup(Records.data(), 1, hardware());
  KLDStandInWorkItem *W = KLDStandInGroupWorkItem(Group, 0);
  ASSERT_EQ(KLDStandInMapGlobal(W, Address, Buffer.data(), Buffer.size() * sizeof(uint32_t)), 0);
  placeBuffer(W, Address);
  const GLSLInterfaceTable &Table = *Result->interfaceTable;
  const GLSLInterfaceEntry *G = findEntry(Table.entries, Table.entryCount, "g");
  ASSERT_NE(G, nullptr);
  std::vector<uint32_t> Expected = {wordsOf({0.5f})[0]};
  // A block whose words the table lays over g's overwrites it here.
  KLDStandInSetRegister(W, 2, 0, G->firstRegister / 4, G->firstRegister % 4, Expected[0]);
  for (const UniformBlockRead &Read : R.reads) {
    const GLSLInterfaceEntry *Leaf = findEntry(Table.entries, Table.entryCount, Read.leaf);
    ASSERT_NE(Leaf, nullptr) << Read.leaf;
    uint32_t Word = Leaf->firstRegister + Read.k;
    if (Read.block) {
      const GLSLInterfaceEntry *Block = findEntry(Table.entries, Table.entryCount, Read.block);
      ASSERT_NE(Block, nullptr) << Read.block;
      Word += Block->firstRegister;
    }
    const uint32_t Value = wordsOf({float(100 * Read.bank + Word) + 0.25f})[0];
    KLDStandInSetRegister(W, 2, Read.bank, Word / 4, Word % 4, Value);
    Expected.push_back(Value);
  }
  EXPECT_EQ(KLDStandInRunGroup(Group, 100000), KLD_STANDIN_FINISHED)
      << KLDStandInGroupRunMessage(Group);
  KLDStandInDestroyGroup(Group);
  for (size_t I = 0; I < Expected.size(); ++I)
    EXPECT_EQ(Buffer[I], Expected[I]) << (I ? R.reads[I - 1].expression : "g");
}

// Named and nameless blocks read alike, in every layout; a structure
// holding a sampler is a default uniform.
TEST_F(GLSLEndToEnd, UniformBlocksAreReadWhereTheDriverPutsThem) {
  const UniformBlockRow Rows[] = {
      {"layout(std140, binding = 2) uniform U { vec4 a; float f; } u;",
       {{"U", "U.f", 0, 2, "floatBitsToUint(u.f)"}, {"U", "U.a", 3, 2, "floatBitsToUint(u.a.w)"}}},
      {"layout(std140, binding = 3) uniform U { vec4 a; float f; };",
       {{"U", "f", 0, 3, "floatBitsToUint(f)"}, {"U", "a", 1, 3, "floatBitsToUint(a.y)"}}},
      {"layout(std140, binding = 4) uniform A { vec4 p; } a;\n"
       "layout(std140, binding = 2) uniform B { vec2 q; };",
       {{"A", "A.p", 2, 4, "floatBitsToUint(a.p.z)"}, {"B", "q", 1, 2, "floatBitsToUint(q.y)"}}},
      {"layout(shared, binding = 5) uniform S { float x; vec3 y; } s;\n"
       "layout(shared, binding = 6) uniform P { float z; vec2 w; };",
       {{"S", "S.y", 2, 5, "floatBitsToUint(s.y.z)"}, {"P", "w", 1, 6, "floatBitsToUint(w.y)"}}},
      {"layout(std140, binding = 15) uniform L { vec4 l; } last;",
       {{"L", "L.l", 3, 15, "floatBitsToUint(last.l.w)"}}},
      // Among the default words.
      {"layout(std140) uniform A { vec4 p; vec4 r; } a;\n"
       "layout(std140) uniform B { vec4 q; };",
       {{"A", "A.r", 1, 0, "floatBitsToUint(a.r.y)"}, {"B", "q", 2, 0, "floatBitsToUint(q.z)"}}},
      {"layout(std140, binding = 0) uniform A { vec4 p; } a;\n"
       "layout(std140, binding = 1) uniform B { vec4 q; };\n"
       "layout(std140, binding = 1) uniform C { vec4 r; } c;",
       {{"A", "A.p", 0, 0, "floatBitsToUint(a.p.x)"},
        {"B", "q", 3, 0, "floatBitsToUint(q.w)"},
        {"C", "C.r", 1, 0, "floatBitsToUint(c.r.y)"}}},
      {"layout(std140, binding = 16) uniform A { vec4 p; } a;\n"
       "layout(std140, binding = 20) uniform B { vec4 q; };",
       {{"A", "A.p", 1, 0, "floatBitsToUint(a.p.y)"}, {"B", "q", 2, 0, "floatBitsToUint(q.z)"}}},
      {"struct T { vec4 v; sampler2D t; };\nuniform T st;\n"
       "layout(std140, binding = 2) uniform U { vec4 a; };",
       {{nullptr, "st.v", 2, 0, "floatBitsToUint(st.v.z)"},
        {"U", "a", 0, 2, "floatBitsToUint(a.x)"}}},
  };
  for (const UniformBlockRow &R : Rows)
    expectUniformBlockReads(R);
}

// Each element of an array of blocks is the buffer of its own binding,
// from the array's on, whether a constant or a dynamically uniform index
// (g is 0.5) selects it. An array with an element past the constant
// buffers, or at binding 0 or 1 or without one, lies whole among the
// default words, element i a block's stride after element 0.
TEST_F(GLSLEndToEnd, EachElementOfAnArrayOfBlocksReadsItsBindingsBank) {
  const UniformBlockRow Rows[] = {
      {"layout(std140, binding = 7) uniform E { vec4 x; } e[2];",
       {{"E", "E.x", 0, 7, "floatBitsToUint(e[0].x.x)"},
        {"E", "E.x", 1, 8, "floatBitsToUint(e[1].x.y)"}}},
      {"layout(std140, binding = 3) uniform E { vec4 x; float f; } e[3];",
       {{"E", "E.x", 2, 4, "floatBitsToUint(e[int(g * 2.0)].x.z)"},
        {"E", "E.f", 0, 5, "floatBitsToUint(e[int(g * 4.0)].f)"},
        {"E", "E.f", 0, 3, "floatBitsToUint(e[int(g - 0.5)].f)"},
        {"E", "E.x", 3, 5, "floatBitsToUint(e[2].x.w)"}}},
      {"layout(shared, binding = 14) uniform E { float f; vec2 v; };\n"
       "layout(std140, binding = 2) uniform S { vec4 s; } ss[1];",
       {{"E", "v", 1, 14, "floatBitsToUint(v.y)"},
        {"S", "S.s", 1, 2, "floatBitsToUint(ss[0].s.y)"}}},
      {"layout(std140, binding = 14) uniform E { vec4 x; } e[2];",
       {{"E", "E.x", 3, 14, "floatBitsToUint(e[0].x.w)"},
        {"E", "E.x", 2, 15, "floatBitsToUint(e[int(g * 2.0)].x.z)"}}},
      // Among the default words.
      {"layout(std140, binding = 15) uniform E { vec4 x; } e[2];",
       {{"E", "E.x", 1, 0, "floatBitsToUint(e[0].x.y)"},
        {"E", "E.x", 6, 0, "floatBitsToUint(e[1].x.z)"}}},
      {"layout(std140, binding = 14) uniform E { vec4 x; } e[3];",
       {{"E", "E.x", 11, 0, "floatBitsToUint(e[2].x.w)"},
        {"E", "E.x", 4, 0, "floatBitsToUint(e[int(g * 2.0)].x.x)"}}},
      {"layout(std140) uniform A { vec4 p; } a[2];\n"
       "layout(std140, binding = 1) uniform B { vec4 q; } b[2];\n"
       "layout(std140, binding = 20) uniform C { vec4 r; } c[2];",
       {{"A", "A.p", 5, 0, "floatBitsToUint(a[1].p.y)"},
        {"B", "B.q", 6, 0, "floatBitsToUint(b[int(g * 2.0)].q.z)"},
        {"C", "C.r", 7, 0, "floatBitsToUint(c[1].r.w)"}}},
  };
  for (const UniformBlockRow &R : Rows)
    expectUniformBlockReads(R);
}

// The back end is told of the constant buffers the code reads: the banks
// of a single block and of each element of an array wholly at bindings 2
// to 15. An array whose
// bindings reach past 15 lies whole among the default words, so none of
// its bindings is such a buffer (binding 15 here is the single block's).
TEST_F(GLSLEndToEnd, TheBackEndIsToldOfTheBanksTheCodeReads) {
  ASSERT_NE(compile("#version 430\nlayout(local_size_x = 1) in;\nuniform int k;\n"
                    "layout(std140, binding = 7) uniform E { vec4 x; } e[2];\n"
                    "layout(std140, binding = 13) uniform S { vec4 s; } s[4];\n"
                    "layout(std140, binding = 15) uniform L { vec4 l; };\n"
                    "layout(std430, binding = 0) buffer O { vec4 o[]; } result;\n"
                    "void main() { result.o[0] = e[k].x + s[k].s + s[3].s + l; }\n",
                    Compute),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::vector<uint32_t> Present;
  for (uint32_t B = 2; B < GLSL_CONSTANT_BUFFER_COUNT; ++B)
    if (Input.bindings[B].present)
      Present.push_back(B);
  EXPECT_EQ(Present, (std::vector<uint32_t>{7, 8, 15}));
  const GLSLInterfaceTable &Table = *Result->interfaceTable;
  const GLSLInterfaceEntry *S = findEntry(Table.entries, Table.entryCount, "S");
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->registerStride, 4u);
  EXPECT_LE(uint64_t(S->firstRegister) + 4 * S->elementCount, Table.defaultValueCount)
      << "s lies among the default words";
}

// A uniform array of structures holding samplers lies among the default
// words, element i the entry's stride after element 0, whether a constant
// or a dynamically uniform index (g is 0.5) selects it, element 0 read or
// not; a uniform after it and a block at binding 2 beside it keep their
// own words.
TEST_F(GLSLEndToEnd, SplitArraysOfStructuresAreReadWhereTheTableSays) {
  const UniformBlockRow Rows[] = {
      {"struct T { vec4 v; vec2 w; sampler2D t; };\nuniform T st[3];",
       {{nullptr, "st[1].v", 1, 0, "floatBitsToUint(st[1].v.y)"},
        {nullptr, "st[2].w", 1, 0, "floatBitsToUint(st[2].w.y)"},
        {nullptr, "st[1].v", 2, 0, "floatBitsToUint(st[int(g * 2.0)].v.z)"}}},
      {"struct T { vec4 v; vec2 w; sampler2D t; };\nuniform T st[3];\nuniform vec4 d;",
       {{nullptr, "st[1].v", 3, 0, "floatBitsToUint(st[1].v.w)"},
        {nullptr, "st[2].w", 0, 0, "floatBitsToUint(st[2].w.x)"},
        {nullptr, "d", 2, 0, "floatBitsToUint(d.z)"}}},
      {"struct T { float f; sampler2D t; vec3 p; };\nuniform T st[4];\n"
       "layout(std140, binding = 2) uniform U { vec4 a; };\nuniform vec2 e;",
       {{nullptr, "st[2].p", 2, 0, "floatBitsToUint(st[int(g * 4.0)].p.z)"},
        {nullptr, "st[3].f", 0, 0, "floatBitsToUint(st[3].f)"},
        {"U", "a", 1, 2, "floatBitsToUint(a.y)"},
        {nullptr, "e", 1, 0, "floatBitsToUint(e.y)"}}},
  };
  for (const UniformBlockRow &R : Rows)
    expectUniformBlockReads(R);
}

// The application lays a std140 block by the language's rules: an array
// of doubles or dvec2s is aligned to 16 bytes whatever its length, and so
// is a structure holding one. Each float after one is set at its std140
// offset from the block's start (the block entry's own register), not
// where the table says, and the code reads it there. (The stand-in runs
// no double built-in, so the doubles themselves are copied in a buffer
// below.)
TEST_F(GLSLEndToEnd, Std140DoubleArraysAreReadAtTheLanguagesOffsets) {
  const UniformBlockRow Rows[] = {
      {"layout(std140, binding = 2) uniform U { float a; double d[2]; float b; };",
       {{nullptr, "U", 0, 2, "floatBitsToUint(a)"}, {nullptr, "U", 12, 2, "floatBitsToUint(b)"}}},
      {"struct S { float x; dvec2 f[2]; };\n"
       "layout(std140, binding = 3) uniform V { float a; S s; float c; } v;",
       {{nullptr, "V", 4, 3, "floatBitsToUint(v.s.x)"},
        {nullptr, "V", 16, 3, "floatBitsToUint(v.c)"}}},
      {"layout(std140, binding = 4) uniform E { float a; dvec2 d[2]; float b; } e[2];",
       {{nullptr, "E", 0, 5, "floatBitsToUint(e[1].a)"},
        {nullptr, "E", 12, 5, "floatBitsToUint(e[1].b)"}}},
  };
  for (const UniformBlockRow &R : Rows)
    expectUniformBlockReads(R);
}

// A std140 buffer block is read and written at the same offsets: b at
// word 12, d[0] at 4 and 5, d[1] at 8 and 9.
TEST_F(GLSLEndToEnd, Std140DoubleArraysInABufferAreWrittenAtTheLanguagesOffsets) {
  ASSERT_NE(compile("#version 430\nlayout(local_size_x = 1) in;\n"
                    "layout(std140, binding = 0) buffer B { float a; double d[2]; float b; };\n"
                    "void main() { b = a; d[0] = d[1]; }\n",
                    Compute),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::vector<PolyvexInst> Records = records();
  ASSERT_FALSE(Records.empty());
  constexpr uint64_t Address = 0x100000000ull;
  std::vector<uint32_t> Buffer(20);
  for (uint32_t I = 0; I != Buffer.size(); ++I)
    Buffer[I] = 0x40000000u + I; // normal as floats and as doubles
  std::vector<uint32_t> Expected = Buffer;
  Expected[12] = Buffer[0];
  Expected[4] = Buffer[8];
  Expected[5] = Buffer[9];
  KLDStandInGroup *Group = pxc::test::createShaderGroup(Records.data(), 1, hardware());
  KLDStandInWorkItem *W = KLDStandInGroupWorkItem(Group, 0);
  ASSERT_EQ(KLDStandInMapGlobal(W, Address, Buffer.data(), Buffer.size() * sizeof(uint32_t)), 0);
  placeBuffer(W, Address);
  EXPECT_EQ(KLDStandInRunGroup(Group, 100000), KLD_STANDIN_FINISHED)
      << KLDStandInGroupRunMessage(Group);
  KLDStandInDestroyGroup(Group);
  EXPECT_EQ(Buffer, Expected);
}

// A failed hardware compile, for each kind of shader: the compile fails
// with its log, nothing leaks (the fixture counts the stand-in's live
// setups and programs), and the next compile is not hurt.
TEST_F(GLSLEndToEnd, AFailedHardwareCompileFailsTheCompileWithItsLog) {
  struct Row {
    const char *Name;
    uint32_t Kind;
    const char *Source;
  };
  const Row Rows[] = {
      {"compute", Compute, DoublingShader},
      {"vertex", Vertex, "#version 310 es\nin highp vec4 p;\nvoid main() { gl_Position = p; }\n"},
      {"fragment", Fragment,
       "#version 310 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    KLDStandInSetCompileFails(1);
    ASSERT_NE(compile(R.Source, R.Kind), nullptr);
    KLDStandInSetCompileFails(0);
    EXPECT_EQ(Result->success, 0);
    EXPECT_EQ(log().rfind("Compile failed.\n", 0), 0u) << log();
    EXPECT_EQ(Result->polyvexProgram, nullptr);
    EXPECT_EQ(Result->interfaceTable, nullptr);
    ASSERT_NE(compile(R.Source, R.Kind), nullptr);
    EXPECT_EQ(Result->success, 1) << log();
  }
}

// A fragment shader with the driver's epilogue: its first list right after
// main's label, the call of its second list before main's return, its
// value handed on, and the blend sample mask it asks for declared.
TEST_F(GLSLEndToEnd, AFragmentEpilogueIsSplicedIntoTheProgram) {
  PolyvexInst First[1] = {}, Second[2] = {};
  First[0].opcode = 190; // mov
  First[0].auxiliaryWord = 0x5eed;
  Second[0].opcode = 190;
  Second[1].opcode = 140;
  Second[0].next = &Second[1];
  Second[1].prev = &Second[0];
  GLSLFragmentEpilogue Epilogue = {};
  Epilogue.backEndValue = 0x1234;
  Epilogue.blendSampleMask = 1;
  Epilogue.sampleMaskRegister = 3;
  Epilogue.firstList = First;
  Epilogue.secondList = Second;
  Epilogue.sampleMode = 1;
  Epilogue.sampleCount = 1;
  Shader.fragmentEpilogue = &Epilogue;
  ASSERT_NE(compile("#version 310 es\nprecision mediump float;\n"
                    "out vec4 c;\nvoid main() { c = vec4(1.0); }\n",
                    Fragment),
            nullptr);
  Shader.fragmentEpilogue = nullptr;
  ASSERT_EQ(Result->success, 1) << log();
  PolyvexHwCompileInput Kept = {};
  ASSERT_EQ(KLDStandInLastGLSLCompileInput(&Kept), 0);
  EXPECT_EQ(Kept.fragmentEpilogue, 0x1234u);

  // The back end reads main: the label, the first list, the body, then
  // the call of the second list and the return; then the function the
  // call names, the second list.
  std::vector<PolyvexInst> Records = records();
  ASSERT_GE(Records.size(), 7u);
  size_t Label = 0;
  while (Label != Records.size() &&
         !(Records[Label].opcode == 145 && Records[Label].src[0].regNumber == 0xFFFFFFFFu))
    ++Label;
  ASSERT_LT(Label + 1, Records.size());
  EXPECT_EQ(Records[Label + 1].opcode, 190u);
  EXPECT_EQ(Records[Label + 1].auxiliaryWord, 0x5eedu);
  const size_t SecondList = Records.size() - 3;
  const PolyvexInst &Call = Records[SecondList - 2];
  EXPECT_EQ(Call.opcode, 139u);
  EXPECT_EQ(Call.src[0].regNumber, 0xFFFFFFFEu);
  EXPECT_EQ(Call.src[0].regKind, 9u);
  EXPECT_EQ(Records[SecondList - 1].opcode, 140u);
  EXPECT_EQ(Records[SecondList].opcode, 145u);
  EXPECT_EQ(Records[SecondList].src[0].regNumber, 0xFFFFFFFEu);
  EXPECT_EQ(Records[SecondList + 1].opcode, 190u);
  EXPECT_EQ(Records.back().opcode, 140u);
  EXPECT_EQ(Second[0].prev, nullptr) << "the driver's list is left as it was";

  const GLSLInterfaceTable *Table = Result->interfaceTable;
  ASSERT_NE(Table, nullptr);
  EXPECT_NE(findEntry(Table->entries, Table->entryCount, "gl_QZMBlendSampleMask"), nullptr);
}

// The log and the diagnostic entries through the whole road: a clean
// compile asking for both gets the estimate alone; more than 100 errors
// give 100 entries and the summary says so.
TEST_F(GLSLEndToEnd, LogsAndDiagnosticEntriesOfWholeCompiles) {
  Request.reportFlags = GLSL_REPORT_DIAGNOSTICS | GLSL_REPORT_PERFORMANCE_ESTIMATE;
  ASSERT_NE(compile(DoublingShader, Compute), nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  EXPECT_EQ(log(), "");
  ASSERT_EQ(Result->diagnosticCount, 1u);
  EXPECT_EQ(Result->diagnostics[0].kind, uint32_t(GLSL_DIAGNOSTIC_PERFORMANCE));
  ASSERT_NE(Result->diagnostics[0].text, nullptr);
  EXPECT_STREQ(Result->diagnostics[0].text, "Estimated Instruction Cycle Count (lower is better): "
                                            "average case: 0.0f, worst case: 0.0f");

  std::string Many = "#version 310 es\nvoid main() {\n";
  for (int I = 0; I != 120; ++I)
    Many += "  undeclared" + std::to_string(I) + " = 1;\n";
  Many += "}\n";
  ASSERT_NE(compile(Many.c_str(), Vertex), nullptr);
  EXPECT_EQ(Result->success, 0);
  EXPECT_EQ(Result->diagnosticCount, 100u);
  EXPECT_EQ(Result->errorEntryCount, 100u);
  for (uint32_t I = 0; I != Result->diagnosticCount; ++I)
    EXPECT_NE(Result->diagnostics[I].kind, uint32_t(GLSL_DIAGNOSTIC_PERFORMANCE));
  EXPECT_EQ(log().rfind("Compile failed.\n", 0), 0u);
  EXPECT_NE(log().find("compilation errors (only first 100 errors reported). No code "
                       "generated.\n\n"),
            std::string::npos)
      << log();
  Request.reportFlags = 0;
}

// What the print callback receives: the dump markers around the hand-off.
void collectDump(void *User, const char *Format, ...) {
  char Text[256];
  va_list Arguments;
  va_start(Arguments, Format);
  vsnprintf(Text, sizeof(Text), Format, Arguments);
  va_end(Arguments);
  *static_cast<std::string *>(User) += Text;
}

TEST_F(GLSLEndToEnd, TheDumpMarkersSurroundTheHandOff) {
  std::string Dumped;
  Data.dumpCallback = collectDump;
  Data.dumpUserData = &Dumped;
  ASSERT_NE(compile(DoublingShader, Compute), nullptr);
  EXPECT_EQ(Result->success, 1) << log();
  // The front end's own dump (the preprocessed text) comes first.
  const std::string Markers = "[Dump ZYT Code]\n[DumpEnd]\n";
  ASSERT_GE(Dumped.size(), Markers.size());
  EXPECT_EQ(Dumped.substr(Dumped.size() - Markers.size()), Markers);
  EXPECT_EQ(Dumped.find("[Dump ZYT Code]"), Dumped.rfind("[Dump ZYT Code]"));
  Dumped.clear();
  KLDStandInSetCompileFails(1);
  ASSERT_NE(compile(DoublingShader, Compute), nullptr);
  KLDStandInSetCompileFails(0);
  EXPECT_EQ(Result->success, 0);
  EXPECT_NE(Dumped.find("[Dump ZYT Code]\n"), std::string::npos);
  EXPECT_EQ(Dumped.find("[DumpEnd]"), std::string::npos) << "no end marker after a failed hand-off";
  Data.dumpCallback = nullptr;
}

// Program flag bit 0: the program and its tables without the back end,
// which needs no compile input then; the request is copied into the result.
TEST_F(GLSLEndToEnd, WithoutHardwareCodeTheProgramAndTablesStay) {
  Request.compileFlags = GLSL_COMPILE_NO_HARDWARE_CODE;
  Request.backEndInput = nullptr;
  const unsigned Programs = KLDStandInLiveHwPrograms();
  ASSERT_NE(compile(DoublingShader, Compute), nullptr);
  EXPECT_EQ(Result->success, 1) << log();
  ASSERT_NE(Result->polyvexProgram, nullptr);
  EXPECT_EQ(Result->polyvexProgram->hwProgram, nullptr);
  EXPECT_EQ(Result->polyvexProgram->instructions, nullptr) << "no borrowed reference left";
  EXPECT_NE(Result->interfaceTable, nullptr);
  EXPECT_EQ(KLDStandInLiveHwPrograms(), Programs);
  EXPECT_EQ(Result->request.shader, &Shader);
  EXPECT_EQ(Result->request.compileFlags, GLSL_COMPILE_NO_HARDWARE_CODE);
}

// The facts of each kind the driver reads from the result.
TEST_F(GLSLEndToEnd, ResultsCarryThePerKindFacts) {
  ASSERT_NE(compile("#version 310 es\n#extension GL_EXT_geometry_shader : require\n"
                    "layout(triangles, invocations = 2) in;\n"
                    "layout(line_strip, max_vertices = 4) out;\n"
                    "void main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); }\n",
                    3),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  EXPECT_EQ(Result->geometryInputVertices, 3u);
  EXPECT_EQ(Result->geometryOutputPrimitive, 2u);
  EXPECT_EQ(Result->geometryMaxVertices, 4u);
  EXPECT_EQ(Result->geometryInvocations, 2u);

  ASSERT_NE(compile("#version 310 es\n#extension GL_EXT_separate_shader_objects : enable\n"
                    "in highp vec4 p;\nvoid main() { gl_Position = p; }\n",
                    Vertex),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  EXPECT_EQ(Result->separateShaderObjects, 1);
  EXPECT_EQ(Result->viewCount, 1u) << "one view by default";

  ASSERT_NE(compile(DoublingShader, Compute), nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  EXPECT_EQ(Result->separateShaderObjects, 0);

  // Tessellation control: the patch size; the patch-constant words are at
  // least two registers' worth.
  ASSERT_NE(compile("#version 310 es\n#extension GL_EXT_tessellation_shader : require\n"
                    "layout(vertices = 3) out;\n"
                    "void main() {\n"
                    "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
                    "  gl_TessLevelOuter[0] = 1.0;\n"
                    "}\n",
                    4),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  EXPECT_EQ(Result->tessOutputVertices, 3u);
  EXPECT_GE(Result->tessPatchConstantWords, 8u);

  // Tessellation evaluation: spacing and vertex order take their defaults.
  ASSERT_NE(compile("#version 310 es\n#extension GL_EXT_tessellation_shader : require\n"
                    "layout(triangles) in;\n"
                    "void main() { gl_Position = gl_in[0].gl_Position * gl_TessCoord.x; }\n",
                    5),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  EXPECT_EQ(Result->tessPrimitiveMode, uint32_t(pxc::LQ_Triangles));
  EXPECT_EQ(Result->tessSpacing, uint32_t(pxc::LQ_EqualSpacing));
  EXPECT_EQ(Result->tessVertexOrder, uint32_t(pxc::LQ_Ccw));
  EXPECT_EQ(Result->tessPointMode, 0);
}

// Without a back-end context nothing calls the back end: an internal
// error, and the result still carries its log.
TEST_F(GLSLEndToEnd, WithoutABackEndContextTheCompileFails) {
  KLDPolyvexContext *Context = Data.state->backEndContext;
  Data.state->backEndContext = nullptr;
  ASSERT_NE(compile(DoublingShader, Compute), nullptr);
  Data.state->backEndContext = Context;
  EXPECT_EQ(Result->success, 0);
  EXPECT_EQ(log().rfind("Compile failed.\n", 0), 0u) << log();
  EXPECT_EQ(Result->polyvexProgram, nullptr);
}

// The driver writes each buffer's run-time array length into the word of
// gl_QZMLastBufferMemberTopArrayLength at the buffer's place among the
// address words (binding order, an array of blocks a buffer per element):
// each .length() reads its own block's, named, nameless or an element
// picked by a constant or a dynamic index.
TEST_F(GLSLEndToEnd, EachBufferBlocksLengthIsItsOwn) {
  const char *Source = "#version 430\nlayout(local_size_x = 1) in;\n"
                       "layout(std430, binding = 4) buffer A { uint n; uint a[]; } ba;\n"
                       "layout(std430, binding = 1) buffer B { uint b[]; } bb;\n"
                       "layout(std430, binding = 2) buffer C { uint c[]; };\n"
                       "layout(std430, binding = 6) buffer S { uint s[]; } sa[2];\n"
                       "void main() {\n"
                       "  uint k = bb.b[5];\n"
                       "  bb.b[0] = uint(ba.a.length()); bb.b[1] = uint(bb.b.length());\n"
                       "  bb.b[2] = uint(c.length()); bb.b[3] = uint(sa[1].s.length());\n"
                       "  bb.b[4] = uint(sa[k].s.length());\n"
                       "}\n";
  ASSERT_NE(compile(Source, Compute), nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  std::vector<PolyvexInst> Records = records();
  ASSERT_FALSE(Records.empty());
  const GLSLInterfaceTable &Table = *Result->interfaceTable;
  const GLSLInterfaceEntry *Lengths =
      findEntry(Table.entries, Table.entryCount, "gl_QZMLastBufferMemberTopArrayLength");
  ASSERT_NE(Lengths, nullptr);
  ASSERT_EQ(Lengths->elementCount, 5u);

  // Buffers in binding order: B, C, A, S[0], S[1]; buffer N is 10 + N long.
  constexpr uint64_t Base = 0x100000000ull;
  std::vector<std::vector<uint32_t>> Buffers(5, std::vector<uint32_t>(8, 0));
  KLDStandInGroup *Group = pxc::test::createShaderGroup(Records.data(), 1, hardware());
  KLDStandInWorkItem *W = KLDStandInGroupWorkItem(Group, 0);
  for (uint32_t N = 0; N != Buffers.size(); ++N) {
    uint64_t Address = Base + 0x10000ull * N;
    ASSERT_EQ(
        KLDStandInMapGlobal(W, Address, Buffers[N].data(), Buffers[N].size() * sizeof(uint32_t)),
        0);
    KLDStandInSetRegister(W, 2, 25, 2 * N / 4, 2 * N % 4, uint32_t(Address));
    KLDStandInSetRegister(W, 2, 25, 2 * N / 4, 2 * N % 4 + 1, uint32_t(Address >> 32));
    uint32_t Word = Lengths->firstRegister + N;
    KLDStandInSetRegister(W, 2, 0, Word / 4, Word % 4, 10 + N);
  }
  EXPECT_EQ(KLDStandInRunGroup(Group, 100000), KLD_STANDIN_FINISHED)
      << KLDStandInGroupRunMessage(Group);
  KLDStandInDestroyGroup(Group);
  EXPECT_EQ(Buffers[0], (std::vector<uint32_t>{12, 10, 11, 14, 13, 0, 0, 0}));
}

// What the writer places in the constant bank (a vector constant of more
// than one value, a constant array read with a dynamic index, the double
// emulation's masks) reaches the code through the hardware program: each
// compute shader runs once over its buffer.
TEST_F(GLSLEndToEnd, ConstantBankValuesReachTheCode) {
  // The double emulation's masks: a product of doubles (desktop GLSL).
  std::vector<uint32_t> Doubles = wordsOf({7.5, 2.5});
  Doubles.push_back(0);
  std::vector<uint32_t> Product = Doubles;
  Product.back() = wordsOf({18.75f})[0];
  EXPECT_EQ(
      compileAndRun("#version 430\nlayout(local_size_x = 1) in;\n"
                    "layout(std430, binding = 0) buffer B { double a; double c; float r; } b;\n"
                    "void main() { b.r = float(b.a * b.c); }\n",
                    Doubles),
      Product);

  struct Row {
    const char *Name;
    const char *Body;
    std::vector<float> In, Out;
  };
  const Row Rows[] = {
      {"a vector constant",
       "b.a = b.a * vec4(1.0, 2.0, 3.0, 4.0);",
       {1.5f, 2, -3, 0.25f},
       {1.5f, 4, -9, 1}},
      {"an integer vector constant",
       "b.a = vec4(ivec4(b.a) * ivec4(5, -6, 7, 8));",
       {1, 2, 3, 4},
       {5, -12, 21, 32}},
      {"a constant array read with a dynamic index",
       "const float k[4] = float[4](10.0, 20.0, 30.0, 40.0);\n"
       "  b.a = vec4(k[int(b.a.x)], k[int(b.a.y)], b.a.z, k[int(b.a.w)]);",
       {2, 0, 5, 3},
       {30, 10, 5, 40}},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string Source = "#version 310 es\nlayout(local_size_x = 1) in;\n"
                         "layout(std430, binding = 0) buffer B { vec4 a; } b;\n"
                         "void main() {\n  ";
    Source += R.Body;
    Source += "\n}\n";
    auto WordsOf = [](const std::vector<float> &Values) {
      std::vector<uint32_t> Words(Values.size());
      std::memcpy(Words.data(), Values.data(), Values.size() * sizeof(float));
      return Words;
    };
    EXPECT_EQ(compileAndRun(Source, WordsOf(R.In)), WordsOf(R.Out));
  }

  // A vertex shader's, through the position it writes from attribute 0
  // (1.0 in every channel).
  ASSERT_NE(compile("#version 310 es\nlayout(location = 0) in vec4 a;\n"
                    "void main() { gl_Position = a * vec4(1.0, 2.0, 3.0, 4.0); }\n",
                    Vertex),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  EXPECT_EQ(positionFromRankedAttributes({0}), std::vector<float>({1, 2, 3, 4}));
}

// The back end receives the program's constant bank in its compile input
// (words and a mask bit per word that holds data) and keeps a copy in the
// hardware program; the driver's input points into the compile for the
// call only. A program whose code reads no constant bank hands none over.
TEST_F(GLSLEndToEnd, TheBackEndReceivesTheConstantBank) {
  ASSERT_NE(compile("#version 310 es\nlayout(local_size_x = 1) in;\n"
                    "layout(std430, binding = 0) buffer B { vec4 a; } b;\n"
                    "void main() { b.a = b.a * vec4(1.0, 2.0, 3.0, 4.0); }\n",
                    Compute),
            nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  PolyvexHwCompileInput Kept = {};
  ASSERT_EQ(KLDStandInLastGLSLCompileInput(&Kept), 0);
  ASSERT_EQ(Kept.constantWordCount, 4u);
  ASSERT_NE(Kept.constantMask, nullptr);
  ASSERT_NE(Kept.constantWords, nullptr);
  EXPECT_EQ(Kept.constantMask[0], 0xFu);
  const std::vector<uint32_t> Expected = wordsOf({1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(std::vector<uint32_t>(Kept.constantWords, Kept.constantWords + 4), Expected);
  EXPECT_EQ(Input.constantWordCount, 0u);
  EXPECT_EQ(Input.constantMask, nullptr);
  EXPECT_EQ(Input.constantWords, nullptr);
  ASSERT_NE(hardware(), nullptr);
  const auto *D = static_cast<const PolyvexHwDescription *>(hardware()->description);
  ASSERT_NE(D, nullptr);
  ASSERT_EQ(D->constantWordCount, 4u);
  EXPECT_EQ(D->constantMask[0], 0xFu);
  EXPECT_EQ(std::vector<uint32_t>(D->constantWords, D->constantWords + 4), Expected);

  ASSERT_NE(compile(DoublingShader, Compute), nullptr);
  ASSERT_EQ(Result->success, 1) << log();
  ASSERT_EQ(KLDStandInLastGLSLCompileInput(&Kept), 0);
  EXPECT_EQ(Kept.constantWordCount, 0u);
  EXPECT_EQ(Kept.constantWords, nullptr);
  D = static_cast<const PolyvexHwDescription *>(hardware()->description);
  EXPECT_EQ(D->constantWordCount, 0u);
  EXPECT_EQ(D->constantWords, nullptr);
}

// Double arithmetic that the core emulates, run: each row's operands in
// a and c, and the results stored as doubles. Division follows IEEE rules
// (x / 0 an infinity of the quotient's sign, 0 / 0 a NaN); sqrt,
// inversesqrt and mod share the emulated reciprocal.
TEST_F(GLSLEndToEnd, EmulatedDoubleDivisionAndRootsGiveTheirValues) {
  const char *const Source =
      "#version 430\nlayout(local_size_x = 1) in;\n"
      "layout(std430, binding = 0) buffer B {\n"
      "  double a; double c; double q; double s; double r; double m; float f;\n"
      "} b;\n"
      "void main() {\n"
      "  b.q = b.a / b.c;\n"
      "  b.s = sqrt(b.a);\n"
      "  b.r = inversesqrt(b.a);\n"
      "  b.m = mod(b.a, b.c);\n"
      "  b.f = float(b.a / b.c);\n"
      "}\n";
  struct Row {
    double A, C;
  };
  const Row Rows[] = {{7.5, 2.5},  {10.0, 4.0},    {1.0, 3.0},    {-7.0, 2.0},  {5.25, 1.0},
                      {2.0, -8.0}, {1e-290, 1e10}, {1e300, 1e-5}, {3.0, 7.0},   {1.0, 0.0},
                      {-1.0, 0.0}, {0.0, 0.0},     {0.0, 5.0},    {1e-10, 3e9}, {123456.789, 0.1}};
  auto BitsOf = [](double D) {
    uint64_t U;
    std::memcpy(&U, &D, sizeof U);
    return U;
  };
  auto DoubleAt = [](const std::vector<uint32_t> &Words, size_t Index) {
    const uint64_t U = uint64_t(Words[2 * Index]) | uint64_t(Words[2 * Index + 1]) << 32;
    double D;
    std::memcpy(&D, &U, sizeof D);
    return D;
  };
  // Within a few units in the last place of the exact value (both NaN, or
  // the same infinity or zero, when that is what it is).
  auto Near = [&](double Got, double Want) {
    if (std::isnan(Want))
      return std::isnan(Got);
    if (std::isinf(Want) || Want == 0)
      return BitsOf(Got) == BitsOf(Want);
    return std::fabs(Got - Want) <= 4 * std::fabs(Want) * 0x1p-52;
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(std::to_string(R.A) + " and " + std::to_string(R.C));
    std::vector<uint32_t> Words = wordsOf({R.A, R.C, 0.0, 0.0, 0.0, 0.0});
    Words.push_back(0);
    const std::vector<uint32_t> After = compileAndRun(Source, Words);
    ASSERT_EQ(After.size(), Words.size());
    const double Quotient = R.A / R.C;
    // The emulation's quotient is the correctly rounded one (any NaN).
    if (std::isnan(Quotient))
      EXPECT_TRUE(std::isnan(DoubleAt(After, 2))) << DoubleAt(After, 2);
    else
      EXPECT_EQ(BitsOf(DoubleAt(After, 2)), BitsOf(Quotient))
          << DoubleAt(After, 2) << " for " << Quotient;
    if (R.A >= 0) {
      EXPECT_PRED2(Near, DoubleAt(After, 3), std::sqrt(R.A));
      EXPECT_PRED2(Near, DoubleAt(After, 4), 1 / std::sqrt(R.A));
    }
    if (R.C != 0 && std::fabs(Quotient) < 0x1p40) {
      const double Mod = R.A - R.C * std::floor(R.A / R.C);
      EXPECT_NEAR(DoubleAt(After, 5), Mod, std::fabs(R.C) * 1e-12);
    }
    float F;
    std::memcpy(&F, &After[12], sizeof F);
    if (std::isnan(Quotient))
      EXPECT_TRUE(std::isnan(F));
    else
      EXPECT_EQ(F, float(Quotient));
  }
}

// The language API is the driver's choice for its context: a GLSL ES
// compile on a desktop context leaves the next desktop compile desktop,
// in either order, and an ES context still refuses a desktop version.
TEST_F(GLSLEndToEnd, EachCompileStartsFromTheDriversLanguageAPI) {
  const std::string Body = "layout(local_size_x = 1) in;\n"
                           "layout(std430, binding = 0) buffer B { uint v[]; } b;\n"
                           "void main() { b.v[0] = b.v[0] + 1u; }\n";
  const std::string Desktop = "#version 430\n" + Body, ES = "#version 310 es\n" + Body;
  struct Row {
    uint32_t DriversAPI;
    const std::string *First, *Second;
    bool SecondCompiles;
  };
  const Row Rows[] = {
      {0, &ES, &Desktop, true}, {0, &Desktop, &ES, true}, {1, &ES, &Desktop, false}};
  for (const Row &R : Rows) {
    SCOPED_TRACE(*R.First + "then\n" + *R.Second + "on API " + std::to_string(R.DriversAPI));
    Data.languageProfile = R.DriversAPI;
    ASSERT_NE(compile(R.First->c_str(), Compute), nullptr);
    EXPECT_EQ(Result->success, 1) << log();
    EXPECT_EQ(Data.languageProfile, R.DriversAPI);
    ASSERT_NE(compile(R.Second->c_str(), Compute), nullptr);
    EXPECT_EQ(Result->success, R.SecondCompiles ? 1 : 0) << log();
    if (!R.SecondCompiles) {
      EXPECT_NE(log().find("version 430 not supported"), std::string::npos) << log();
    }
    EXPECT_EQ(Data.languageProfile, R.DriversAPI);
  }
}

} // namespace glsl_end_to_end_test
