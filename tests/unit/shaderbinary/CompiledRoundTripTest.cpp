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

// Takes shaders through compiling, packing, unpacking, decoding and compiling again, and compares
// the results field by field, token by token and by the bytes of the hardware program. The
// CompiledBinary fixture holds the compiler data, every compiled program and the one program
// unpacked last, and TearDown releases them in that dependency's reverse order. An unpacked
// intermediate starts as raw bytes and can only be decoded with the interface table of its own
// program. That program must therefore stay alive until the decoding, and a compile from the
// result, are done.
enum : uint32_t { Vertex = 0, Fragment = 1, Compute = 2 };
// Token codes: the literals, then names and type names.
enum : uint32_t {
  // The decoding test sorts tokens into classes by comparing against these codes with < and >, so
  // their order matters as well as their values.
  FloatLiteral = 435,
  IntLiteral = 438,
  UintLiteral = 439,
  Identifier = 440,
  TypeName = 441
};

// One test case. The kind is passed to the compiler separately from the source, so the two have to
// agree.
struct Shader {
  const char *name;
  uint32_t kind;
  const char *source;
  bool readsConstantBank = false; // its code reads words of bank 18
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
    {"constants", Compute,
     "#version 310 es\n"
     "layout(local_size_x = 1) in;\n"
     "layout(std430, binding = 0) buffer Data { vec4 v; } data;\n"
     "void main() { data.v = data.v * vec4(1.0, 2.0, 3.0, 4.0); }\n",
     true},
};

// The stand-in's own serialised form of a hardware program: its code and
// every table the driver reads (the constant bank among them), so equal
// blocks mean the same program.
std::vector<uint8_t> hardwareBlock(const GLSLCompiledProgram *Program) {
  // A missing program at any level gives an empty block. Two empty blocks are equal, so a caller
  // has to check for emptiness before equality means anything.
  const PolyvexHwProgram *Hw =
      Program && Program->polyvexProgram ? Program->polyvexProgram->hwProgram : nullptr;
  if (!Hw)
    return {};
  // The first call has no buffer and returns the size; the second fills a vector of that size.
  std::vector<uint8_t> Block(KLDPolyvexWriteHWBinary(Hw, nullptr));
  KLDPolyvexWriteHWBinary(Hw, Block.data());
  return Block;
}

// The names in table order. An entry without a name gives an empty string, so the positions still
// match when two lists are compared.
std::vector<std::string> entryNames(const GLSLCompiledProgram *Program) {
  std::vector<std::string> Names;
  const GLSLInterfaceTable *Table = Program->interfaceTable;
  for (uint32_t I = 0; Table && I < Table->entryCount; ++I)
    Names.push_back(Table->entries[I].name ? Table->entries[I].name : "");
  return Names;
}

// Makes null and "" alike, and avoids building a string from null. Where the difference matters,
// the caller compares the pointers with null as well.
std::string textOf(const char *Text) { return Text ? Text : ""; }
bool flag(uint32_t Value) { return Value != 0; }

// The position of Block in Table's block list; the block count for null.
uint32_t blockIndex(const GLSLInterfaceTable &Table, const GLSLInterfaceBlock *Block) {
  // Entries point to nodes of their own table's list, so pointers of two tables cannot be
  // compared, but positions can. In a list of two blocks the second gives 1, and null gives 2,
  // which no block has.
  uint32_t Index = 0;
  for (const GLSLInterfaceBlock *N = Table.blocks; N && N != Block; N = N->next)
    ++Index;
  return Block ? Index : Table.blockCount;
}

// Every field of an entry that the record stores; byte fields come back as
// "not 0". A type name comes back absent where the compile left none.
void expectSameEntry(const GLSLInterfaceTable &TableA, const GLSLInterfaceEntry &A,
                     const GLSLInterfaceTable &TableB, const GLSLInterfaceEntry &B) {
  // Members are compared by recursion, so a failure inside a struct shows the names of all the
  // entries around it.
  SCOPED_TRACE("entry " + textOf(B.name));
  EXPECT_EQ(textOf(A.name), textOf(B.name));
  // Needed beside the text comparison, in which an absent name and an empty one look the same.
  EXPECT_EQ(A.typeName == nullptr, B.typeName == nullptr);
  EXPECT_EQ(textOf(A.typeName), textOf(B.typeName));
  EXPECT_EQ(A.flags, B.flags);
  EXPECT_EQ(A.builtIn, B.builtIn);
  EXPECT_EQ(A.typeSpecifier, B.typeSpecifier);
  EXPECT_EQ(A.storage, B.storage);
  EXPECT_EQ(A.precision, B.precision);
  EXPECT_EQ(A.symbolWord, B.symbolWord);
  EXPECT_EQ(A.qualifierFlags, B.qualifierFlags);
  // The counts are asserted, not just expected, because the loop would otherwise read past the
  // shorter array. A failed assertion leaves only this call, and the caller goes on.
  ASSERT_EQ(A.layoutCount, B.layoutCount);
  for (uint32_t I = 0; I < A.layoutCount; ++I) {
    EXPECT_EQ(flag(A.layouts[I].set), flag(B.layouts[I].set));
    EXPECT_EQ(A.layouts[I].identifier, B.layouts[I].identifier);
    EXPECT_EQ(A.layouts[I].value, B.layouts[I].value);
  }
  EXPECT_EQ(A.outermostSize, B.outermostSize);
  EXPECT_EQ(A.elementCount, B.elementCount);
  ASSERT_EQ(A.dimensionCount, B.dimensionCount);
  for (uint32_t I = 0; I < A.dimensionCount; ++I)
    EXPECT_EQ(A.dimensions[I], B.dimensions[I]);
  EXPECT_EQ(A.typeWords[0], B.typeWords[0]);
  EXPECT_EQ(A.typeWords[1], B.typeWords[1]);
  EXPECT_EQ(A.bufferArrayStride, B.bufferArrayStride);
  EXPECT_EQ(A.bufferArraySize, B.bufferArraySize);
  EXPECT_EQ(blockIndex(TableA, A.block), blockIndex(TableB, B.block));
  EXPECT_EQ(A.registerClass, B.registerClass);
  EXPECT_EQ(A.firstRegister, B.firstRegister);
  EXPECT_EQ(A.registerStride, B.registerStride);
  EXPECT_EQ(A.componentMask, B.componentMask);
  EXPECT_EQ(A.hwRegister, B.hwRegister);
  EXPECT_EQ(A.symbolWordA, B.symbolWordA);
  EXPECT_EQ(A.symbolWordB, B.symbolWordB);
  EXPECT_EQ(A.symbolWordC, B.symbolWordC);
  // The text is compared only for the other values of symbolWordC. With 0, 1 or 5 it may differ
  // between the two programs.
  if (A.symbolWordC != 0 && A.symbolWordC != 1 && A.symbolWordC != 5) {
    EXPECT_EQ(textOf(A.symbolText), textOf(B.symbolText));
  }
  ASSERT_EQ(A.wordCount, B.wordCount);
  for (uint32_t I = 0; I < A.wordCount; ++I)
    EXPECT_EQ(A.words[I], B.words[I]);
  ASSERT_EQ(A.memberCount, B.memberCount);
  // The members are passed with the same whole tables, because a block's position is counted in
  // the table's list.
  for (uint32_t I = 0; I < A.memberCount; ++I)
    expectSameEntry(TableA, A.members[I], TableB, B.members[I]);
}

// Every field of the compiled-shader record, by the members' names: what
// an unpacked program must hold of the compile it was written from.
void expectSameProgram(const GLSLCompiledProgram &A, const GLSLCompiledProgram &B) {
  // The order of the arguments matters: A is the compiled program and B the unpacked one, as only
  // A's values are reduced to what the record stores. Both need a polyvexProgram and an interface
  // table, which are used below without a null check.
  EXPECT_EQ(A.shaderKind, B.shaderKind);
  EXPECT_EQ(A.programFlags, B.programFlags);
  EXPECT_EQ(A.translationWord, B.translationWord);
  ASSERT_EQ(A.outputSlotCount, B.outputSlotCount);
  for (uint32_t I = 0; I < A.outputSlotCount; ++I) {
    const GLSLOutputSlot &X = A.outputSlots[I], &Y = B.outputSlots[I];
    EXPECT_EQ(X.count, Y.count);
    EXPECT_EQ(X.firstRegister, Y.firstRegister);
    EXPECT_EQ(X.writeMask, Y.writeMask);
    EXPECT_EQ(X.usedMask, Y.usedMask);
    EXPECT_EQ(X.registerCode, Y.registerCode);
    EXPECT_EQ(X.key, Y.key);
  }
  EXPECT_EQ(A.sampleRateOutputs[0], B.sampleRateOutputs[0]);
  EXPECT_EQ(A.sampleRateOutputs[1], B.sampleRateOutputs[1]);
  // The record's remaining fields depend on the kind of shader. A kind without a case here has
  // only its common fields compared.
  switch (A.shaderKind) {
  case Vertex:
    EXPECT_EQ(A.viewCount, B.viewCount);
    break;
  case Fragment:
    // Only A goes through flag(), so B has to hold exactly 0 or 1: a 4 in the compiled program
    // must come back as 1.
    EXPECT_EQ(flag(A.renderTargetsUsed), B.renderTargetsUsed);
    EXPECT_EQ(A.renderTargetTemporaries, B.renderTargetTemporaries);
    EXPECT_EQ(flag(A.pixelLocalStorage2), B.pixelLocalStorage2);
    EXPECT_EQ(flag(A.declaresPixelLocalStorage), B.declaresPixelLocalStorage);
    EXPECT_EQ(A.renderTargetRegisterEnd, B.renderTargetRegisterEnd);
    EXPECT_EQ(A.fragmentWord764, B.fragmentWord764);
    EXPECT_EQ(A.fragmentRegisterQuads, B.fragmentRegisterQuads);
    EXPECT_EQ(A.depthLayout, B.depthLayout);
    EXPECT_EQ(A.compilerDataWord, B.compilerDataWord);
    EXPECT_EQ(flag(A.interfaceFlags[0]), B.interfaceFlags[0]);
    EXPECT_EQ(flag(A.interfaceFlags[1]), B.interfaceFlags[1]);
    EXPECT_EQ(A.fragmentWord776, B.fragmentWord776);
    break;
  case Compute:
    for (unsigned I = 0; I < 3; ++I)
      EXPECT_EQ(A.workGroupSize[I], B.workGroupSize[I]);
    EXPECT_EQ(flag(A.workGroupSizeDeclared), B.workGroupSizeDeclared);
    EXPECT_EQ(flag(A.sharedMemoryUsed), B.sharedMemoryUsed);
    EXPECT_EQ(A.sharedMemoryWord, B.sharedMemoryWord);
    break;
  }
  // The program words, the byte after them and the four values.
  for (unsigned I = 0; I < 3; ++I)
    EXPECT_EQ(A.specialSymbols.words[I], B.specialSymbols.words[I]);
  // Of this word only the low byte is stored, so the upper bytes are left out on both sides.
  EXPECT_EQ(A.specialSymbols.words[3] & 0xFF, B.specialSymbols.words[3] & 0xFF);
  for (unsigned I = 4; I < 8; ++I)
    EXPECT_EQ(A.specialSymbols.words[I], B.specialSymbols.words[I]);
  // With a length of 0 the log text is not compared, whatever the pointers hold.
  if (A.infoLogLength) {
    EXPECT_EQ(textOf(A.infoLog), textOf(B.infoLog));
  }
  EXPECT_EQ(flag(A.separateShaderObjects), B.separateShaderObjects);

  const GLSLPolyvexProgram &G = *A.polyvexProgram, &H = *B.polyvexProgram;
  EXPECT_EQ(G.inputRegistersUsed[0], H.inputRegistersUsed[0]);
  EXPECT_EQ(G.inputRegistersUsed[1], H.inputRegistersUsed[1]);
  EXPECT_EQ(G.translationWord572, H.translationWord572);
  EXPECT_EQ(std::memcmp(G.attributeInputs, H.attributeInputs, sizeof(G.attributeInputs)), 0);
  EXPECT_EQ(std::memcmp(G.flatInputs, H.flatInputs, sizeof(G.flatInputs)), 0);
  EXPECT_EQ(std::memcmp(G.centroidInputs, H.centroidInputs, sizeof(G.centroidInputs)), 0);
  // Each word of these two tables is stored as one byte. A value of 0x1234 would come back as
  // 0x34, so A is masked while B must already be that small.
  for (unsigned I = 0; I < GLSL_PROGRAM_TABLE_WORDS; ++I) {
    EXPECT_EQ(G.programTable[I] & 0xFF, H.programTable[I]) << "table word " << I;
    EXPECT_EQ(G.interpolation[I] & 0xFF, H.interpolation[I]) << "interpolation word " << I;
  }

  const GLSLInterfaceTable &T = *A.interfaceTable, &U = *B.interfaceTable;
  ASSERT_EQ(T.entryCount, U.entryCount);
  for (uint32_t I = 0; I < T.entryCount; ++I)
    expectSameEntry(T, T.entries[I], U, U.entries[I]);
  ASSERT_EQ(T.defaultValueCount, U.defaultValueCount);
  for (uint32_t I = 0; I < T.defaultValueCount; ++I) {
    // The unpacked table holds the default values twice, in the image and in the current values,
    // and both must match the compiled image.
    EXPECT_EQ(T.defaultValueImage[I], U.defaultValueImage[I]);
    EXPECT_EQ(T.defaultValueImage[I], U.defaultValues[I]) << "the copy";
  }
  ASSERT_EQ(T.outputLocationCount, U.outputLocationCount);
  for (uint32_t I = 0; I < T.outputLocationCount; ++I)
    EXPECT_EQ(T.outputLocations[I], U.outputLocations[I]);
  ASSERT_EQ(T.blockCount, U.blockCount);
  const GLSLInterfaceBlock *M = T.blocks, *N = U.blocks;
  // Walks both lists in step. The count bounds the loop, and the assertion inside stops it when a
  // list is shorter than its count.
  for (uint32_t I = 0; I < T.blockCount; ++I, M = M->next, N = N->next) {
    ASSERT_TRUE(M && N);
    SCOPED_TRACE("block " + std::to_string(I));
    EXPECT_EQ(flag(M->shared), N->shared);
    // Stored in 16 bits and sign-extended on reading, so 0xFFFF in the compiled block comes back
    // as -1.
    EXPECT_EQ(int16_t(M->arraySize), int32_t(N->arraySize));
    EXPECT_EQ(int16_t(M->elementCount), int32_t(N->elementCount));
    EXPECT_EQ(int16_t(M->active), N->active);
    ASSERT_TRUE(M->entry && N->entry);
    // A shared block points into the table's own array of entries, so its index is compared. Any
    // other block has an entry of its own, which is compared in full.
    if (M->shared) {
      EXPECT_EQ(M->entry - T.entries, N->entry - U.entries);
    } else {
      expectSameEntry(T, *M->entry, U, *N->entry);
    }
    EXPECT_EQ(int16_t(M->firstBinding), N->firstBinding);
    // The word is only compared for blocks whose entry has storage 8.
    if (M->entry->storage == 8) {
      EXPECT_EQ(M->bufferWord, N->bufferWord);
    }
  }
  EXPECT_EQ(N, nullptr) << "the list ends after the block count";
}

// Sets up the compiler for each test and owns what the tests make. Programs from compile() are
// freed by TearDown, and so is the one in Unpacked if it is not null.
class CompiledBinary : public ::testing::Test {
protected:
  void SetUp() override {
    AllocationCounter::reset();
    pxc::registerGLSLCodeGenerator();
    // Taken as a baseline before anything is compiled, so TearDown finds just the hardware
    // programs that this test left over.
    LivePrograms = KLDStandInLiveHwPrograms();
    ASSERT_TRUE(GLSLInitCompiler(&Data));
    pxc::SetDefaultBuiltInLimits(Data.builtInLimits);
    pxc::SetDefaultDriverSettings(Data.driverWords);
    // These two words have to be set after the defaults, which would otherwise overwrite them.
    Data.driverWords[GLSL_DRIVER_OUTPUT_PATCH_SIZE] = 3;
    Data.driverWords[GLSL_DRIVER_GEOMETRY_INPUT_INDEX_LIMIT] = 6;
    Data.languageProfile = 1;
    pxc::SetDriverDefaultPrecisions(Data);
  }
  void TearDown() override {
    // Everything that needs the compiler data goes before the shutdown: the unpacked program uses
    // the back end's context, and the compiled ones use Data. The leak checks come last, when all
    // owners are gone.
    if (Unpacked)
      QZMBS_FreeCompiledShader(&Callbacks, context(), Unpacked, nullptr);
    for (GLSLCompiledProgram *Program : Compiled)
      GLSLFreeCompiledPolyvexProgram(&Data, Program);
    GLSLShutDownCompiler(&Data);
    EXPECT_EQ(AllocationCounter::live(), 0) << "a reader's block leaked";
    EXPECT_EQ(KLDStandInLiveHwPrograms(), LivePrograms) << "a hardware program leaked";
  }

  // Null as long as Data has no state, for instance when the compiler failed to initialise.
  KLDPolyvexContext *context() { return Data.state ? Data.state->backEndContext : nullptr; }

  // A compile from Text, or from the intermediate From (which stays ours).
  GLSLCompiledProgram *compile(uint32_t Kind, const char *Text, GLSLIntermediate *From = nullptr) {
    // One unit with one string, built from nested arrays on the stack. The request only points to
    // them, so they are valid for this call alone.
    const char *Strings[] = {Text};
    const char *const *Units[] = {Strings};
    const uint32_t One = 1;
    GLSLShaderRequest Shader = {};
    Shader.compilerData = &Data;
    Shader.targetLimitWord = 50;
    Shader.wholeProgramChecks = 1;
    Shader.shaderKind = Kind;
    // Either an intermediate or source text is given. With an intermediate the unit count stays 0
    // and Text is not used.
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
    // The request takes the address of a pointer to the input, so the pointer needs a variable of
    // its own that lives through the call.
    PolyvexHwCompileInput *InputSlot = &Input;
    GLSLCompileRequest Request = {};
    Request.shader = &Shader;
    Request.backEndInput = &InputSlot;
    GLSLCompiledProgram *Program = GLSLCompileToPolyvex(&Request);
    // A failed compile can still return a program with a log, so it is recorded before the success
    // check and TearDown frees it too.
    if (Program)
      Compiled.push_back(Program);
    EXPECT_TRUE(Program && Program->success)
        << (Program && Program->infoLog ? Program->infoLog : "");
    // Callers get null for every failure and have to assert on it before they use the program.
    return Program && Program->success ? Program : nullptr;
  }

  // The binary of Programs (kinds in order, identifiers 1, 2, ...); the
  // sizing pass and the real pass must agree.
  std::vector<uint8_t> binaryOf(const std::vector<const GLSLCompiledProgram *> &Programs,
                                uint32_t Flags = 0) {
    Contents C;
    C.flags = Flags;
    // Bit 0 of the flags marks a binary with a single shader, which is written without program
    // data.
    C.programData = Flags & 1 ? nullptr : "program";
    C.programs = Programs;
    for (const GLSLCompiledProgram *Program : Programs) {
      C.kinds.push_back(Program->shaderKind);
      // The size is read before the element is added, so the identifiers come out as 1, 2 and so
      // on.
      C.identifiers.push_back(C.identifiers.size() + 1);
    }
    uint32_t Status = 0;
    std::vector<uint8_t> Bytes = create(C, Status);
    EXPECT_EQ(Status, 0u);
    return Bytes;
  }

  // Unpacks a plain program from the binary's own section, hence -1 and key 0, and needs no writer
  // callbacks for that. The result goes into Unpacked, so an earlier program must be freed and the
  // pointer cleared first, or it is lost.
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
  // The raw intermediate is checked after unpacking, so the compile has to have kept one.
  ASSERT_NE(Program->intermediate, nullptr);
  // Something to compare: entries everywhere, and blocks (uniform, buffer)
  // in the vertex and compute shaders.
  EXPECT_GT(Program->interfaceTable->entryCount, 0u);
  if (S.kind != Fragment) {
    EXPECT_GT(Program->interfaceTable->blockCount, 0u);
  }
  // The same program is packed both ways, as part of a program and as a single shader. Validation
  // is told the same flags.
  for (uint32_t Flags : {0u, 1u}) {
    SCOPED_TRACE(Flags ? "single shader" : "program");
    std::vector<uint8_t> Bytes = binaryOf({Program}, Flags);
    ASSERT_FALSE(Bytes.empty());
    // Captures the messages as well, because the validator must accept the binary without printing
    // anything.
    KLDSRVDebugStartCapture();
    EXPECT_EQ(
        QZMBS_ValidateBinary(0, uint8_t(Flags), S.kind, 1, Bytes.data(), uint32_t(Bytes.size())),
        0u);
    KLDSRVDebugStopCapture();
    EXPECT_EQ(KLDSRVDebugCapturedCount(), 0u) << KLDSRVDebugCapturedText();

    // The starting values differ from the expected ones. Kind and Linked may both be 0 at the end,
    // so zeros here would hide an output that was never set.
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
    expectSameProgram(*Program, *Unpacked);
    std::vector<uint8_t> Hardware = hardwareBlock(Program);
    // Rules out the empty block that hardwareBlock() gives for a missing program, which would make
    // the comparison below pass for nothing.
    ASSERT_FALSE(Hardware.empty());
    EXPECT_EQ(hardwareBlock(Unpacked), Hardware);
    // The source multiplies by vec4(1.0, 2.0, 3.0, 4.0), and each component takes one word of the
    // bank, so the count is 4.
    if (S.readsConstantBank) {
      const auto *D = static_cast<const PolyvexHwDescription *>(
          Unpacked->polyvexProgram->hwProgram->description);
      EXPECT_EQ(D->constantWordCount, 4u);
    }
    ASSERT_NE(Unpacked->intermediate, nullptr);
    EXPECT_NE(Unpacked->intermediate->buffer, nullptr) << "attached raw";

    // Every stored field, the raw intermediate included, writes the same
    // bytes again.
    EXPECT_EQ(binaryOf({Unpacked}, Flags), Bytes);
    QZMBS_FreeCompiledShader(&Callbacks, context(), Unpacked, nullptr);
    // Cleared for the next round of the loop, and so that TearDown does not free the program a
    // second time.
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
  // Copied now because decoding takes the raw buffer away, and the bytes are needed for the
  // comparison at the end.
  const std::vector<uint8_t> Raw(static_cast<uint8_t *>(Read->buffer),
                                 static_cast<uint8_t *>(Read->buffer) + Read->bufferLength);
  // The name references count the table's entries: without the table
  // the names would come back wrong.
  EXPECT_EQ(QZMBS_DecodeGLSLIntermediate(&Callbacks, nullptr, Read), uint32_t(QZMBS_CORRUPT));
  ASSERT_NE(Read->buffer, nullptr) << "still raw";
  EXPECT_EQ(Read->tokenCount, 0u);
  ASSERT_EQ(QZMBS_DecodeGLSLIntermediate(&Callbacks, Unpacked->interfaceTable, Read), 0u);
  EXPECT_EQ(Read->buffer, nullptr);

  const GLSLIntermediate *Original = Program->intermediate;
  EXPECT_EQ(Read->languageVersion, Original->languageVersion);
  // Asserted, because the loop indexes both token arrays with one count.
  ASSERT_EQ(Read->tokenCount, Original->tokenCount);
  const std::vector<std::string> Interface = entryNames(Program);
  unsigned Anonymous = 0;
  for (uint32_t I = 0; I < Read->tokenCount; ++I) {
    const GLSLIntermediateToken &A = Original->tokens[I], &B = Read->tokens[I];
    SCOPED_TRACE("token " + std::to_string(I));
    EXPECT_EQ(B.code, A.code);
    // A token without text has a null pointer, from which a std::string must not be built.
    const std::string Was = A.text ? A.text : "", Now = B.text ? B.text : "";
    // Keywords and punctuation are known by their code and come back
    // without text; constants come back with their values; a name is kept, or
    // anonymous ("_" and a number), and interface names are always kept.
    if (A.code < FloatLiteral || A.code > TypeName)
      continue;
    // The base 0 lets stoul read decimal, hexadecimal and octal forms, and it stops at a suffix:
    // "2u" gives 2 and comes back as "2".
    if (A.code == IntLiteral || A.code == UintLiteral) {
      // Stored as a value and printed plain: "0x10u" comes back as "16".
      EXPECT_EQ(Now, std::to_string(std::stoul(Was, nullptr, 0)));
    } else if (A.code < Identifier) {
      // The codes from 435 up to 439 that are not integers: their text has to come back exactly,
      // without being printed anew.
      EXPECT_EQ(Now, Was);
    } else if (Now != Was) {
      // A name may change only to the anonymous form, and only if it is not in the interface
      // table. The driver finds variables by those names, so losing one would break the program's
      // interface.
      ++Anonymous;
      EXPECT_TRUE(Now.size() > 1 && Now[0] == '_') << Was << " became " << Now;
      EXPECT_EQ(std::count(Interface.begin(), Interface.end(), Was), 0) << Was;
    }
  }
  // Each source has locals or functions, so a count of 0 would mean that the renaming was not
  // tested at all.
  EXPECT_GT(Anonymous, 0u) << "the locals' names become anonymous";

  // Encoding the decoded record again keeps every name's class.
  QZMBSStream Sizing = pxc::qzmbs::makeWriteStream(nullptr, 0);
  // The sizing pass leaves the encoded length in the position, and the second pass writes into a
  // buffer of that size.
  ASSERT_EQ(GLSLWriteIntermediate(&Sizing, Read, Unpacked), 0u);
  std::vector<uint8_t> Again(Sizing.position);
  QZMBSStream Stream = pxc::qzmbs::makeWriteStream(Again.data(), uint32_t(Again.size()));
  ASSERT_EQ(GLSLWriteIntermediate(&Stream, Read, Unpacked), 0u);
  // The names are anonymous by now, but the bytes match the raw record made from the original
  // names. Decoding and encoding can thus be repeated without further change.
  EXPECT_EQ(Again, Raw);
}

TEST_P(CompiledRoundTrip, CompileFromTheDecodedIntermediateMakesTheSameProgram) {
  const Shader &S = GetParam();
  const GLSLCompiledProgram *Program = compile(S.kind, S.source);
  ASSERT_NE(Program, nullptr);
  std::vector<uint8_t> Bytes = binaryOf({Program});
  ASSERT_EQ(unpack(Bytes, 0), 0u);
  // The compiler works on tokens, so the raw record has to be decoded before it can be supplied.
  ASSERT_EQ(
      QZMBS_DecodeGLSLIntermediate(&Callbacks, Unpacked->interfaceTable, Unpacked->intermediate),
      0u);
  // No source text is given, so whatever the new program contains comes from the decoded tokens.
  // Unpacked keeps the intermediate and must stay alive during the compile.
  const GLSLCompiledProgram *Again = compile(S.kind, nullptr, Unpacked->intermediate);
  ASSERT_NE(Again, nullptr);
  EXPECT_EQ(Again->intermediate, nullptr) << "the supplied intermediate stays the caller's";
  EXPECT_EQ(Again->programFlags, Program->programFlags);
  EXPECT_EQ(Again->outputSlotCount, Program->outputSlotCount);
  EXPECT_EQ(entryNames(Again), entryNames(Program));
  // The anonymous names of locals must make no difference to the hardware code or its tables.
  EXPECT_EQ(hardwareBlock(Again), hardwareBlock(Program));
}

INSTANTIATE_TEST_SUITE_P(Shaders, CompiledRoundTrip, ::testing::ValuesIn(Shaders),
                         [](const ::testing::TestParamInfo<Shader> &Info) {
                           // The name becomes the end of the test's name. GoogleTest accepts only
                           // letters, digits and underscores there and needs each name to be
                           // unique, so a new shader has to follow that.
                           return std::string(Info.param.name);
                         });

// A program's binary of two shaders: each unpacks as the one it was, and
// each intermediate is attached to its own shader.
TEST_F(CompiledBinary, EachShaderOfAProgramComesBackWithItsOwnIntermediate) {
  // The first two shaders of the array are picked by position, so they have to remain the vertex
  // and the fragment shader.
  const GLSLCompiledProgram *V = compile(Vertex, Shaders[0].source);
  const GLSLCompiledProgram *F = compile(Fragment, Shaders[1].source);
  ASSERT_TRUE(V && F);
  // The order gives the indices used below: 0 unpacks as the vertex shader and 1 as the fragment
  // shader.
  std::vector<uint8_t> Bytes = binaryOf({V, F});
  ASSERT_EQ(QZMBS_ValidateBinary(0, 0, 0, 1, Bytes.data(), uint32_t(Bytes.size())), 0u);
  for (uint32_t I = 0; I < 2; ++I) {
    const GLSLCompiledProgram *Program = I ? F : V;
    ASSERT_EQ(unpack(Bytes, I), 0u);
    EXPECT_EQ(Unpacked->shaderKind, Program->shaderKind);
    EXPECT_EQ(hardwareBlock(Unpacked), hardwareBlock(Program));
    // Each intermediate is decoded with the table unpacked beside it. Its name references count
    // that table's entries, so the record of the other shader would not fit.
    ASSERT_EQ(
        QZMBS_DecodeGLSLIntermediate(&Callbacks, Unpacked->interfaceTable, Unpacked->intermediate),
        0u);
    EXPECT_EQ(Unpacked->intermediate->tokenCount, Program->intermediate->tokenCount);
    // Frees the first shader before the second is unpacked into the same member, and the cleared
    // pointer keeps TearDown from freeing the last one again.
    QZMBS_FreeCompiledShader(&Callbacks, context(), Unpacked, nullptr);
    Unpacked = nullptr;
  }
}

} // namespace compiled_round_trip_test
