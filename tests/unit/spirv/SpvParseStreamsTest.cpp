// One Vulkan compile from the caller's stream records: the exports, the
// parse routine and the compile driver, which until translation joins it
// reads every stream and hands back no program.
#include "BilFakeDriver.h"
#include "SpvAssembler.h"

#include "api/vulkan/SpvParseStreams.h"
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvModelDump.h"
#include "spirv/model/SpvModule.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

using namespace pxc;
using namespace pxc::test;

namespace {

// A fragment shader ending a ray query, which the translator refuses (no
// Part translates ray queries): the compile reads, cuts and transforms it
// and gives no program.
const char Shader[] = R"(
OpCapability Shader
OpCapability RayQueryKHR
OpExtension "SPV_KHR_ray_query"
OpMemoryModel Logical GLSL450
OpEntryPoint Fragment %main "main"
OpExecutionMode %main OriginUpperLeft
%void = OpTypeVoid
%fn = OpTypeFunction %void
%rq = OpTypeRayQueryKHR
%prq = OpTypePointer Function %rq
%main = OpFunction %void None %fn
%entry = OpLabel
%q = OpVariable %prq Function
OpRayQueryTerminateKHR %q
OpReturn
OpFunctionEnd
)";

class SpvParseStreamsTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string Error;
    Words = assembleSpirv(Shader, true, Error);
    if (Words.empty())
      GTEST_SKIP() << Error;
    Malformed = Words;
    Malformed[5] &= 0xFFFF; // the first instruction's word count becomes 0
  }

  std::vector<uint32_t> Words, Malformed;
  FakeDriver Driver;
};

TEST_F(SpvParseStreamsTest, CompileReadsEveryStream) {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  const uint32_t Options = BilParseOptions;
  Driver.build();
  {
    SpvCompileContext Context(&Driver.Request, Ctx);
    BILStream Streams[] = {streamOf(Words), streamOf(Words)};
    // Read, cut and transformed, the shader stops at the ray query the
    // translator refuses.
    EXPECT_EQ(Context.compile(Streams, &Options), nullptr);
    EXPECT_EQ(Errors.firstError(), "Internal error: the SPIR-V translator cannot translate "
                                   "opcode 4474: it is not supported.");
    EXPECT_EQ(Context.getOptions(), &Options);
    ASSERT_NE(Context.getModule(), nullptr);
    EXPECT_EQ(Context.getModule()->getCompileContext(), &Context);
    EXPECT_EQ(Context.getModule()->getExecutionModel(), 4u);
  }
  // A malformed stream anywhere in the list ends the compile, reported.
  for (int Bad = 0; Bad < 2; ++Bad) {
    SCOPED_TRACE(Bad);
    CompileErrorChannel Fresh(Ctx);
    SpvCompileContext Context(&Driver.Request, Ctx);
    BILStream Streams[] = {streamOf(Bad == 0 ? Malformed : Words),
                           streamOf(Bad == 1 ? Malformed : Words)};
    EXPECT_EQ(Context.compile(Streams, &Options), nullptr);
    EXPECT_TRUE(Fresh.hasErrors());
  }
}

TEST_F(SpvParseStreamsTest, FailedQueryEndsTheCompile) {
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors(Ctx);
  Driver.build();
  SpvCompileContext Context(&Driver.Request, Ctx);
  EXPECT_FALSE(Context.hasFailed());
  EXPECT_FALSE(Context.isFeatureEnabled(7));
  EXPECT_TRUE(Context.hasFailed());
  const uint32_t Options = BilParseOptions;
  BILStream Stream = streamOf(Words);
  EXPECT_EQ(Context.compile(Stream, &Options), nullptr);
  EXPECT_TRUE(Errors.hasErrors());
}

TEST_F(SpvParseStreamsTest, ExportsCopyTheirRecordsAndFailCleanly) {
  Driver.build();
  // The record is copied: the caller may free it as soon as the call
  // returns (ASan reports any later read).
  auto Record = std::make_unique<BILStream>(streamOf(Words));
  EXPECT_EQ(BILParseStream(Record.get(), &Driver.Request), nullptr);
  Record.reset();

  BILStream Streams[] = {streamOf(Words), streamOf(Words)};
  EXPECT_EQ(BILParseStreams(2, Streams, &Driver.Request), nullptr);
  EXPECT_EQ(BILParseStreams(0, Streams, &Driver.Request), nullptr);
  EXPECT_EQ(BILParseStreams(1, nullptr, &Driver.Request), nullptr);
  EXPECT_EQ(BILParseStream(nullptr, &Driver.Request), nullptr);

  BILStream Bad[] = {streamOf(Malformed), streamOf(Words), streamOf(Words)};
  Bad[1].words = nullptr;
  Bad[2].wordCount = 3; // shorter than the header
  for (const BILStream &Stream : Bad)
    EXPECT_EQ(BILParseStream(&Stream, &Driver.Request), nullptr);
  // Only the low half of the count is read: 2^32 + 5 words is the header.
  BILStream Wide = streamOf(Words);
  Wide.wordCount = (uint64_t(1) << 32) + 5;
  EXPECT_EQ(BILParseStream(&Wide, &Driver.Request), nullptr);
  // Only the two compiles of well-formed streams got as far as their
  // record, which stays with the driver's allocator.
  EXPECT_EQ(Driver.allocatedBlocks(), 2u);
}

// Drivers compile on several threads, each with a request of its own.
// scripts/sanitize-spirv.sh --threads runs this under ThreadSanitizer. The
// model's text does not depend on which thread read it.
TEST_F(SpvParseStreamsTest, TwoThreadsCompileAtOnce) {
  auto Compile = [this](std::string &Dump) {
    FakeDriver Own;
    Own.build();
    BILStream Stream = streamOf(Words);
    for (int I = 0; I < 20; ++I)
      EXPECT_EQ(BILParseStream(&Stream, &Own.Request), nullptr);
    llvm::LLVMContext Ctx;
    CompileErrorChannel Errors(Ctx);
    SpvCompileContext Context(&Own.Request, Ctx);
    const uint32_t Options = BilParseOptions;
    Context.compile(Stream, &Options);
    ASSERT_NE(Context.getModule(), nullptr);
    llvm::raw_string_ostream OS(Dump);
    dumpSpvModel(*Context.getModule(), OS);
  };
  std::string First, Second;
  std::thread A([&] { Compile(First); });
  std::thread B([&] { Compile(Second); });
  A.join();
  B.join();
  EXPECT_FALSE(First.empty());
  EXPECT_EQ(First, Second);
}

} // namespace
