// The whole Vulkan road through BILParseStream: small hand-written shaders
// that no unbuilt step refuses compile into a program record read by
// field; refused and malformed modules give no program, a message on the
// error channel, and the request's component tables as they were.
#include "BilFakeDriver.h"
#include "SpvAssembler.h"

#include "bil_compiler.h"
#include "kld_polyvex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace pxc::test;

namespace {

std::string computeShader(const std::string &Size, const std::string &Extra = "") {
  return R"(
OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint GLCompute %main "main"
OpExecutionMode %main LocalSize )" +
         Size + R"(
%void = OpTypeVoid
%fn = OpTypeFunction %void
)" + Extra +
         R"(
%main = OpFunction %void None %fn
%entry = OpLabel
OpReturn
OpFunctionEnd
)";
}

class SpvCompileDriverTest : public ::testing::Test {
protected:
  std::vector<uint32_t> assemble(const std::string &Text) {
    std::string Error;
    std::vector<uint32_t> Words = assembleSpirv(Text, false, Error);
    EXPECT_FALSE(Words.empty()) << Error;
    return Words;
  }
  BilProgram *compile(const std::vector<uint32_t> &Words, const char *Entry = "main",
                      uint32_t Stage = 5) {
    Driver.build();
    BILStream Stream = streamOf(Words, Entry, Stage);
    return BILParseStream(&Stream, &Driver.Request);
  }
  FakeDriver Driver;
};

TEST_F(SpvCompileDriverTest, ComputeShadersBecomePrograms) {
  const struct {
    const char *Size;
    bool LargeGroup;
  } Cases[] = {{"8 8 1", false}, {"8 8 2", true}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Size);
    BilProgram *P = compile(assemble(computeShader(Case.Size)));
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->programKind, 3u);
    EXPECT_EQ(P->fixed528, 2048u);
    EXPECT_EQ(P->fixed576, 254u);
    EXPECT_EQ(P->bankFlagSource, 1u);
    EXPECT_EQ(P->workgroupSize[0], 8u);
    EXPECT_EQ(P->workgroupSize[2], Case.LargeGroup ? 2u : 1u);
    EXPECT_EQ((P->flagsA & 0x10000) != 0, Case.LargeGroup);
    EXPECT_EQ(P->flagsA & 0x4000300C, 0x4000300Cu);
    EXPECT_EQ(P->flagsB & 0x10, 0x10u);
    EXPECT_EQ(P->tessellationPrimitive, 3u);
    EXPECT_EQ(P->tessellationSpacing, 3u);
    EXPECT_NE(P->instructions, nullptr);
    EXPECT_GT(P->instructionCount, 0u);
    EXPECT_EQ(P->instructionCount, P->writtenInstructionCount);
    ASSERT_NE(P->programName, nullptr);
    EXPECT_STREQ(P->programName, "");
    BILDestroy(P);
    EXPECT_EQ(P->instructions, nullptr);
  }
}

TEST_F(SpvCompileDriverTest, RefusedModulesGiveNoProgram) {
  const struct {
    const char *Name;
    std::string Text;
    const char *EntryPoint;
  } Cases[] = {
      {"no entry point",
       "OpCapability Shader\nOpCapability Linkage\nOpMemoryModel Logical GLSL450\n"
       "%void = OpTypeVoid\n",
       "main"},
      {"entry point of another stage",
       "OpCapability Shader\nOpMemoryModel Logical GLSL450\n"
       "OpEntryPoint GLCompute %main \"main\"\nOpEntryPoint GLCompute %main \"second\"\n"
       "OpExecutionMode %main LocalSize 1 1 1\n%void = OpTypeVoid\n%fn = OpTypeFunction %void\n"
       "%main = OpFunction %void None %fn\n%entry = OpLabel\nOpReturn\nOpFunctionEnd\n",
       "other"},
      {"push constant, a step not built",
       computeShader("1 1 1", "%int = OpTypeInt 32 1\n%s = OpTypeStruct %int\n"
                              "%p = OpTypePointer PushConstant %s\n"
                              "%pc = OpVariable %p PushConstant\n"),
       "main"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::vector<uint32_t> Words = assemble(Case.Text);
    for (uint32_t T = 0; T < BIL_COMPONENT_TABLES; ++T)
      for (uint32_t W = 0; W < BIL_COMPONENT_TABLE_WORDS; ++W)
        Driver.Request.componentTables[T][W] = 0x11111111u * (T + 1);
    uint32_t Before[BIL_COMPONENT_TABLES][BIL_COMPONENT_TABLE_WORDS];
    std::memcpy(Before, Driver.Request.componentTables, sizeof(Before));
    // A name that misses in a module to cut down fails when the first
    // entry point is of another stage than the one asked for.
    BilProgram *P = compile(Words, Case.EntryPoint,
                            std::string(Case.Name) == "entry point of another stage" ? 4 : 5);
    EXPECT_EQ(P, nullptr);
    EXPECT_EQ(std::memcmp(Before, Driver.Request.componentTables, sizeof(Before)), 0);
  }
}

TEST_F(SpvCompileDriverTest, NoStreamIsNoProgram) {
  Driver.build();
  EXPECT_EQ(BILParseStreams(0, nullptr, &Driver.Request), nullptr);
  std::vector<uint32_t> Garbage = {0x07230203, 1, 2, 3};
  EXPECT_EQ(compile(Garbage), nullptr);
}

} // namespace
