// The program record's register banks of buffer blocks, filled from a
// hand-made kernel record: a block's descriptor set widens bank set + 31,
// and a set with no bank fails the compile instead of writing elsewhere.
#include "BilFakeDriver.h"
#include "SpvAssembler.h"

#include "api/vulkan/SpvProgramRecord.h"
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/reader/SpvBinaryReader.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace pxc;
using namespace pxc::test;

namespace {

std::string blockShader(const std::string &Decorations) {
  return R"(
OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint GLCompute %main "main"
OpExecutionMode %main LocalSize 1 1 1
OpName %block "block"
OpDecorate %Block Block
OpMemberDecorate %Block 0 Offset 0
)" + Decorations +
         R"(
%void = OpTypeVoid
%fn = OpTypeFunction %void
%float = OpTypeFloat 32
%Block = OpTypeStruct %float
%ptr = OpTypePointer Uniform %Block
%block = OpVariable %ptr Uniform
%main = OpFunction %void None %fn
%entry = OpLabel
OpReturn
OpFunctionEnd
)";
}

TEST(SpvProgramRecord, BlockSetsWidenTheirBankOrFail) {
  const struct {
    const char *Name;
    std::string Decorations;
    bool Accepted;
    const char *Message;
  } Cases[] = {
      {"set 0", "OpDecorate %block DescriptorSet 0\nOpDecorate %block Binding 0\n", true, ""},
      {"set 8", "OpDecorate %block DescriptorSet 8\nOpDecorate %block Binding 0\n", true, ""},
      {"set 9", "OpDecorate %block DescriptorSet 9\nOpDecorate %block Binding 0\n", false,
       "Descriptor set 9 has no register bank"},
      // Without a set the layout has no entry, which is reported there.
      {"no set", "OpDecorate %block Binding 0\n", false, ""},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::string Error;
    std::vector<uint32_t> Words = assembleSpirv(blockShader(Case.Decorations), true, Error);
    ASSERT_FALSE(Words.empty()) << Error;
    llvm::LLVMContext Ctx;
    CompileErrorChannel Errors(Ctx);
    FakeDriver Driver;
    for (uint32_t Set : {0u, 8u, 9u})
      Driver.coverBinding(Set, 0);
    Driver.build();
    SpvCompileContext Context(&Driver.Request, Ctx);
    Context.adoptModule(std::make_unique<SpvModule>());
    SpvBinaryReader Reader(*Context.getModule(), Words, Ctx);
    ASSERT_TRUE(Reader.read()) << Errors.text();
    SpvVariable *Block = Context.getModule()->getGlobalVariables().front();

    auto Program = std::make_unique<BilProgram>();
    std::memset(Program.get(), 0, sizeof(BilProgram));
    Context.setProgram(Program.get());
    auto Kernel = std::make_unique<ComputeKernel>();
    std::memset(Kernel.get(), 0, sizeof(ComputeKernel));
    ResourceInfo Resource;
    std::memset(&Resource, 0, sizeof(Resource));
    char Name[] = "_I5block";
    Resource.name = Name;
    Resource.bank = Resource.bank2 = 3;
    Resource.regKind = 1;
    Resource.startSlot = 4;
    Resource.componentsPerElement = 4;
    Kernel->resourceCount = 1;
    Kernel->resources = &Resource;
    buildResourceDescriptors(Context, *Kernel, {{"block", Block}});

    EXPECT_EQ(fillProgramRecord(Context, *Program, *Kernel), Case.Accepted);
    EXPECT_EQ(Errors.hasErrors(), !Case.Accepted);
    EXPECT_NE(Errors.text().find(Case.Message), std::string::npos) << Errors.text();
    if (Case.Accepted) {
      // The block's own bank, and its set's bank (slot 0 of the layout).
      EXPECT_EQ(Program->banks[3].rangeCount, 1u);
      EXPECT_EQ(Program->bankRanges[3].first, 4u);
      EXPECT_EQ(Program->bankRanges[3].end, 8u);
      uint32_t SetBank = 31 + (std::string(Case.Name) == "set 0" ? 0 : 8);
      EXPECT_EQ(Program->banks[SetBank].rangeCount, 1u);
      EXPECT_EQ(Program->bankRanges[SetBank].end, 2u);
    }
    // Nothing past the banks of sets 0-8: bank 30 is no set's.
    EXPECT_EQ(Program->banks[30].rangeCount, 0u);
  }
}

} // namespace
