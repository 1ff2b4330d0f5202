//===- CompiledRoundTripTest.cpp - Binaries of real compiles --------------===//
//
// Shaders compiled as the graphics driver compiles them (GLSLCompileToPolyvex,
// the stand-in back end behind) go into a shader binary and come back: the
// binary validates, the unpacked program holds what the compile made (the
// hardware code included) and writes the same bytes again, its intermediate
// decodes and encodes to the same bytes, and a compile from the decoded
// intermediate makes the same program as the compile from the sources.
//
//===----------------------------------------------------------------------===//
#include "BinaryFixtures.h"
#include "glsl/codegen/GLSLModuleDriver.h"
#include "glsl/frontend/builtins/BuiltInLimitDefaults.h"
#include "glsl/frontend/driver/DriverSettingDefaults.h"
#include "glsl/frontend/support/CompilerState.h"
#include "kld_polyvex.h"
#include "shader_binary.h"
#include "srv_um.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Named: unity builds compile the test files of this folder together.
namespace compiled_round_trip_test {

using namespace pxc::testing;

enum : uint32_t { Vertex = 0, Fragment = 1, Compute = 2 };
// Token codes: the literals, then names and type names.
enum : uint32_t {
  FloatLiteral = 435,
  IntLiteral = 438,
  UintLiteral = 439,
  Identifier = 440,
  TypeName = 441
};

struct Shader {
  const char *name;
  uint32_t kind;
  const char *source;
};

// Shaders with interface names (inputs, outputs, uniforms in and out of
// blocks, a buffer block), locals and functions whose names become
// anonymous, a struct, and constants of every kind.
const Shader Shaders[] = {
    {"vertex", Vertex,
     "#version 310 es\n"
     "layout(location = 0) in vec4 position;\n"
     "layout(location = 1) in vec2 coord;\n"
     "uniform mat4 transform;\n"
     "uniform Lights { vec4 direction; float strength; } lights;\n"
     "out vec2 texCoord;\n"
     "out float shade;\n"
     "float lambert(vec4 n) { float d = dot(n, lights.direction); return max(d, 0.0); }\n"
     "void main() {\n"
     "  texCoord = coord * 0.5 + vec2(0.25);\n"
     "  shade = lambert(position) * lights.strength;\n"
     "  gl_Position = transform * position;\n"
     "}\n"},
    {"fragment", Fragment,
     "#version 310 es\n"
     "precision mediump float;\n"
     "struct Tint { vec3 colour; float weight; };\n"
     "uniform Tint tint;\n"
     "uniform sampler2D albedo;\n"
     "in vec2 texCoord;\n"
     "in float shade;\n"
     "layout(location = 0) out vec4 fragColour;\n"
     "void main() {\n"
     "  vec4 base = texture(albedo, texCoord);\n"
     "  bool dark = shade < 0.1;\n"
     "  vec3 mixed = mix(base.rgb, tint.colour, tint.weight);\n"
     "  fragColour = vec4(dark ? mixed * 0.5 : mixed, base.a);\n"
     "}\n"},
    {"compute", Compute,
     "#version 310 es\n"
     "layout(local_size_x = 8) in;\n"
     "layout(std430, binding = 0) buffer Data { uint values[]; } data;\n"
     "shared uint tile[8];\n"
     "uint twice(uint v) { return v * 2u + 5u; }\n"
     "void main() {\n"
     "  uint i = gl_LocalInvocationIndex;\n"
     "  tile[i] = twice(data.values[i]);\n"
     "  barrier();\n"
     "  data.values[i + 8u] = tile[7u - i] + gl_WorkGroupID.y;\n"
     "}\n"},
};

// The stand-in's own serialised form of a hardware program: its code and
// every table the driver reads, so equal blocks mean the same program.
std::vector<uint8_t> hardwareBlock(const GLSLCompiledProgram *Program) {
  const PolyvexHwProgram *Hw =
      Program && Program->polyvexProgram ? Program->polyvexProgram->hwProgram : nullptr;
  if (!Hw)
    return {};
  std::vector<uint8_t> Block(KLDPolyvexWriteHWBinary(Hw, nullptr));
  KLDPolyvexWriteHWBinary(Hw, Block.data());
  return Block;
}

std::vector<std::string> entryNames(const GLSLCompiledProgram *Program) {
  std::vector<std::string> Names;
  const GLSLInterfaceTable *Table = Program->interfaceTable;
  for (uint32_t I = 0; Table && I < Table->entryCount; ++I)
    Names.push_back(Table->entries[I].name ? Table->entries[I].name : "");
  return Names;
}

class CompiledBinary : public ::testing::Test {
protected:
  void SetUp() override {
    AllocationCounter::reset();
    pxc::registerGLSLCodeGenerator();
    LivePrograms = KLDStandInLiveHwPrograms();
    ASSERT_TRUE(GLSLInitCompiler(&Data));
    pxc::SetDefaultBuiltInLimits(Data.builtInLimits);
    pxc::SetDefaultDriverSettings(Data.driverWords);
    Data.driverWords[GLSL_DRIVER_OUTPUT_PATCH_SIZE] = 3;
    Data.driverWords[GLSL_DRIVER_GEOMETRY_INPUT_INDEX_LIMIT] = 6;
    Data.languageProfile = 1;
    pxc::SetDriverDefaultPrecisions(Data);
  }
  void TearDown() override {
    if (Unpacked)
      QZMBS_FreeCompiledShader(&Callbacks, context(), Unpacked, nullptr);
    for (GLSLCompiledProgram *Program : Compiled)
      GLSLFreeCompiledPolyvexProgram(&Data, Program);
    GLSLShutDownCompiler(&Data);
    EXPECT_EQ(AllocationCounter::live(), 0) << "a reader's block leaked";
    EXPECT_EQ(KLDStandInLiveHwPrograms(), LivePrograms) << "a hardware program leaked";
  }

  KLDPolyvexContext *context() { return Data.state ? Data.state->backEndContext : nullptr; }

  // A compile from Text, or from the intermediate From (which stays ours).
  GLSLCompiledProgram *compile(uint32_t Kind, const char *Text, GLSLIntermediate *From = nullptr) {
    const char *Strings[] = {Text};
    const char *const *Units[] = {Strings};
    const uint32_t One = 1;
    GLSLShaderRequest Shader = {};
    Shader.compilerData = &Data;
    Shader.targetLimitWord = 50;
    Shader.wholeProgramChecks = 1;
    Shader.shaderKind = Kind;
    if (From) {
      Shader.intermediateSupplied = 1;
      Shader.intermediate = From;
    } else {
      Shader.unitCount = 1;
      Shader.stringCounts = &One;
      Shader.strings = Units;
    }
    PolyvexTessellationInfo Tessellation = {};
    PolyvexHwCompileInput Input = {};
    Input.tessellation = &Tessellation;
    PolyvexHwCompileInput *InputSlot = &Input;
    GLSLCompileRequest Request = {};
    Request.shader = &Shader;
    Request.backEndInput = &InputSlot;
    GLSLCompiledProgram *Program = GLSLCompileToPolyvex(&Request);
    if (Program)
      Compiled.push_back(Program);
    EXPECT_TRUE(Program && Program->success)
        << (Program && Program->infoLog ? Program->infoLog : "");
    return Program && Program->success ? Program : nullptr;
  }

  // The binary of Programs (kinds in order, identifiers 1, 2, ...); the
  // sizing pass and the real pass must agree.
  std::vector<uint8_t> binaryOf(const std::vector<const GLSLCompiledProgram *> &Programs,
                                uint32_t Flags = 0) {
    Contents C;
    C.flags = Flags;
    C.programData = Flags & 1 ? nullptr : "program";
    C.programs = Programs;
    for (const GLSLCompiledProgram *Program : Programs) {
      C.kinds.push_back(Program->shaderKind);
      C.identifiers.push_back(C.identifiers.size() + 1);
    }
    uint32_t Status = 0;
    std::vector<uint8_t> Bytes = create(C, Status);
    EXPECT_EQ(Status, 0u);
    return Bytes;
  }

  uint32_t unpack(const std::vector<uint8_t> &Bytes, uint32_t Shader) {
    return QZMBS_UnpackCompiledShaderFromBinary(&Callbacks, nullptr, context(), Bytes.data(),
                                                uint32_t(Bytes.size()), -1, Shader, 0, 0, &Unpacked,
                                                nullptr);
  }

  GLSLCompilerData Data = {};
  std::vector<GLSLCompiledProgram *> Compiled;
  QZMBSReaderCallbacks Callbacks = readerCallbacks();
  GLSLCompiledProgram *Unpacked = nullptr;
  unsigned LivePrograms = 0;
};

class CompiledRoundTrip : public CompiledBinary, public ::testing::WithParamInterface<Shader> {};

TEST_P(CompiledRoundTrip, UnpackedProgramHoldsTheCompileAndWritesTheSameBytes) {
  const Shader &S = GetParam();
  const GLSLCompiledProgram *Program = compile(S.kind, S.source);
  ASSERT_NE(Program, nullptr);
  ASSERT_NE(Program->intermediate, nullptr);
  for (uint32_t Flags : {0u, 1u}) {
    SCOPED_TRACE(Flags ? "single shader" : "program");
    std::vector<uint8_t> Bytes = binaryOf({Program}, Flags);
    ASSERT_FALSE(Bytes.empty());
    KLDSRVDebugStartCapture();
    EXPECT_EQ(
        QZMBS_ValidateBinary(0, uint8_t(Flags), S.kind, 1, Bytes.data(), uint32_t(Bytes.size())),
        0u);
    KLDSRVDebugStopCapture();
    EXPECT_EQ(KLDSRVDebugCapturedCount(), 0u) << KLDSRVDebugCapturedText();

    uint32_t Count = 0, Kind = 99, BlockCount = 0, Linked = 9;
    uint64_t Identifier = 0;
    uint8_t Plain = 0;
    ASSERT_EQ(QZMBS_UnpackGeneralInfoFromBinary(&Callbacks, Bytes.data(), uint32_t(Bytes.size()),
                                                &Count, &Kind, &Identifier, nullptr, &BlockCount,
                                                &Plain, &Linked),
              0u);
    EXPECT_EQ(Count, 1u);
    EXPECT_EQ(Kind, S.kind);
    EXPECT_EQ(Identifier, 1u);
    EXPECT_EQ(BlockCount, 1u);
    EXPECT_EQ(Plain, 1u);
    EXPECT_EQ(Linked, 0u);

    ASSERT_EQ(unpack(Bytes, 0), 0u);
    ASSERT_NE(Unpacked, nullptr);
    EXPECT_EQ(Unpacked->shaderKind, Program->shaderKind);
    EXPECT_EQ(Unpacked->programFlags, Program->programFlags);
    EXPECT_EQ(Unpacked->outputSlotCount, Program->outputSlotCount);
    EXPECT_EQ(Unpacked->lastOutputSlot, Program->lastOutputSlot);
    EXPECT_EQ(std::memcmp(Unpacked->workGroupSize, Program->workGroupSize,
                          sizeof(Program->workGroupSize)),
              0);
    EXPECT_EQ(entryNames(Unpacked), entryNames(Program));
    std::vector<uint8_t> Hardware = hardwareBlock(Program);
    ASSERT_FALSE(Hardware.empty());
    EXPECT_EQ(hardwareBlock(Unpacked), Hardware);
    ASSERT_NE(Unpacked->intermediate, nullptr);
    EXPECT_NE(Unpacked->intermediate->buffer, nullptr) << "attached raw";

    // Every stored field, the raw intermediate included, writes the same
    // bytes again.
    EXPECT_EQ(binaryOf({Unpacked}, Flags), Bytes);
    QZMBS_FreeCompiledShader(&Callbacks, context(), Unpacked, nullptr);
    Unpacked = nullptr;
  }
}

TEST_P(CompiledRoundTrip, DecodedIntermediateKeepsTheTokensAndEncodesAlike) {
  const Shader &S = GetParam();
  const GLSLCompiledProgram *Program = compile(S.kind, S.source);
  ASSERT_NE(Program, nullptr);
  std::vector<uint8_t> Bytes = binaryOf({Program});
  ASSERT_EQ(unpack(Bytes, 0), 0u);
  GLSLIntermediate *Read = Unpacked->intermediate;
  ASSERT_NE(Read, nullptr);
  const std::vector<uint8_t> Raw(static_cast<uint8_t *>(Read->buffer),
                                 static_cast<uint8_t *>(Read->buffer) + Read->bufferLength);
  ASSERT_EQ(QZMBS_DecodeGLSLIntermediate(&Callbacks, Unpacked->interfaceTable, Read), 0u);
  EXPECT_EQ(Read->buffer, nullptr);

  const GLSLIntermediate *Original = Program->intermediate;
  EXPECT_EQ(Read->languageVersion, Original->languageVersion);
  ASSERT_EQ(Read->tokenCount, Original->tokenCount);
  const std::vector<std::string> Interface = entryNames(Program);
  unsigned Anonymous = 0;
  for (uint32_t I = 0; I < Read->tokenCount; ++I) {
    const GLSLIntermediateToken &A = Original->tokens[I], &B = Read->tokens[I];
    SCOPED_TRACE("token " + std::to_string(I));
    EXPECT_EQ(B.code, A.code);
    const std::string Was = A.text ? A.text : "", Now = B.text ? B.text : "";
    // Keywords and punctuation are known by their code and come back
    // without text; constants come back with their values; a name is kept, or
    // anonymous ("_" and a number), and interface names are always kept.
    if (A.code < FloatLiteral || A.code > TypeName)
      continue;
    if (A.code == IntLiteral || A.code == UintLiteral) {
      // Stored as a value and printed plain: "0x10u" comes back as "16".
      EXPECT_EQ(Now, std::to_string(std::stoul(Was, nullptr, 0)));
    } else if (A.code < Identifier) {
      EXPECT_EQ(Now, Was);
    } else if (Now != Was) {
      ++Anonymous;
      EXPECT_TRUE(Now.size() > 1 && Now[0] == '_') << Was << " became " << Now;
      EXPECT_EQ(std::count(Interface.begin(), Interface.end(), Was), 0) << Was;
    }
  }
  EXPECT_GT(Anonymous, 0u) << "the locals' names become anonymous";

  // Encoding the decoded record again keeps every name's class.
  QZMBSStream Sizing = pxc::qzmbs::makeWriteStream(nullptr, 0);
  ASSERT_EQ(GLSLWriteIntermediate(&Sizing, Read, Unpacked), 0u);
  std::vector<uint8_t> Again(Sizing.position);
  QZMBSStream Stream = pxc::qzmbs::makeWriteStream(Again.data(), uint32_t(Again.size()));
  ASSERT_EQ(GLSLWriteIntermediate(&Stream, Read, Unpacked), 0u);
  EXPECT_EQ(Again, Raw);
}

TEST_P(CompiledRoundTrip, CompileFromTheDecodedIntermediateMakesTheSameProgram) {
  const Shader &S = GetParam();
  const GLSLCompiledProgram *Program = compile(S.kind, S.source);
  ASSERT_NE(Program, nullptr);
  std::vector<uint8_t> Bytes = binaryOf({Program});
  ASSERT_EQ(unpack(Bytes, 0), 0u);
  ASSERT_EQ(
      QZMBS_DecodeGLSLIntermediate(&Callbacks, Unpacked->interfaceTable, Unpacked->intermediate),
      0u);
  const GLSLCompiledProgram *Again = compile(S.kind, nullptr, Unpacked->intermediate);
  ASSERT_NE(Again, nullptr);
  EXPECT_EQ(Again->intermediate, nullptr) << "the supplied intermediate stays the caller's";
  EXPECT_EQ(Again->programFlags, Program->programFlags);
  EXPECT_EQ(Again->outputSlotCount, Program->outputSlotCount);
  EXPECT_EQ(entryNames(Again), entryNames(Program));
  EXPECT_EQ(hardwareBlock(Again), hardwareBlock(Program));
}

INSTANTIATE_TEST_SUITE_P(Shaders, CompiledRoundTrip, ::testing::ValuesIn(Shaders),
                         [](const ::testing::TestParamInfo<Shader> &Info) {
                           return std::string(Info.param.name);
                         });

// A program's binary of two shaders: each unpacks as the one it was, and
// each intermediate is attached to its own shader.
TEST_F(CompiledBinary, EachShaderOfAProgramComesBackWithItsOwnIntermediate) {
  const GLSLCompiledProgram *V = compile(Vertex, Shaders[0].source);
  const GLSLCompiledProgram *F = compile(Fragment, Shaders[1].source);
  ASSERT_TRUE(V && F);
  std::vector<uint8_t> Bytes = binaryOf({V, F});
  ASSERT_EQ(QZMBS_ValidateBinary(0, 0, 0, 1, Bytes.data(), uint32_t(Bytes.size())), 0u);
  for (uint32_t I = 0; I < 2; ++I) {
    const GLSLCompiledProgram *Program = I ? F : V;
    ASSERT_EQ(unpack(Bytes, I), 0u);
    EXPECT_EQ(Unpacked->shaderKind, Program->shaderKind);
    EXPECT_EQ(hardwareBlock(Unpacked), hardwareBlock(Program));
    ASSERT_EQ(
        QZMBS_DecodeGLSLIntermediate(&Callbacks, Unpacked->interfaceTable, Unpacked->intermediate),
        0u);
    EXPECT_EQ(Unpacked->intermediate->tokenCount, Program->intermediate->tokenCount);
    QZMBS_FreeCompiledShader(&Callbacks, context(), Unpacked, nullptr);
    Unpacked = nullptr;
  }
}

} // namespace compiled_round_trip_test
