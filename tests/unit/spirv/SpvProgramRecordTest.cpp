// The program record's register banks of buffer blocks, filled from a
// hand-made kernel record: a block's descriptor set widens bank set + 31,
// and a set with no bank fails the compile instead of writing elsewhere.
// Compiled shaders: uniform blocks take banks 0-15 by their place among
// the layout's dynamic descriptors, and a block placed beyond them fails
// the compile, named, instead of sharing another bank.
#include "BilFakeDriver.h"
#include "SpvAssembler.h"
#include "SpvGlslComputeCompile.h"

#include "api/vulkan/SpvProgramRecord.h"
#include "bil_compiler.h"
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

// Count std140 blocks b0, b1... of set 0 (bindings 0 up) beside push
// constants, all read into a storage buffer of set 1.
std::string blocksShader(unsigned Count) {
  std::string Source = "#version 450\nlayout(local_size_x = 1) in;\n";
  for (unsigned I = 0; I < Count; ++I)
    Source += "layout(std140, set = 0, binding = " + std::to_string(I) + ") uniform B" +
              std::to_string(I) + " { vec4 v; } b" + std::to_string(I) + ";\n";
  Source += "layout(std430, set = 1, binding = 0) buffer Out { vec4 r; } o;\n"
            "layout(push_constant) uniform Push { vec4 p; } pc;\n"
            "void main() {\n  vec4 s = pc.p;\n";
  for (unsigned I = 0; I < Count; ++I)
    Source += "  s += b" + std::to_string(I) + ".v;\n";
  return Source + "  o.r = s;\n}\n";
}

TEST(SpvUniformBlockBanks, BlocksPastTheSixteenthBankFailNamed) {
  for (unsigned Count : {16u, 17u, 26u, 27u, 30u}) {
    SCOPED_TRACE(Count);
    auto Compile = GlslComputeCompile::fromSource(blocksShader(Count));
    const BilProgram *P = Compile->Program;
    if (Count <= 16) {
      ASSERT_NE(P, nullptr) << Compile->Errors.text();
      for (uint32_t Bank = 0; Bank < 16; ++Bank) {
        EXPECT_EQ(P->banks[Bank].rangeCount, 1u) << "bank " << Bank;
        EXPECT_EQ(P->bankRanges[Bank].end, 4u) << "bank " << Bank;
      }
      // Push constants alone on theirs; set 0's bank holds its descriptors.
      EXPECT_EQ(P->bankRanges[27].end, 4u);
      EXPECT_EQ(P->banks[31].rangeCount, 1u);
      continue;
    }
    EXPECT_EQ(P, nullptr);
    EXPECT_NE(
        Compile->Errors.text().find("Uniform block \"b16\" is dynamic descriptor 16 of the "
                                    "pipeline layout, but only the first 16 have register banks"),
        std::string::npos)
        << Compile->Errors.text();
  }
}

// Arrays of blocks split into one block per element need a bank for each;
// a runtime-sized array has as many elements as its binding's descriptors
// (64 in this layout), which the message names as the cause.
TEST(SpvUniformBlockBanks, SplitArraysNeedABankPerElement) {
  const struct {
    const char *Name;
    const char *Array;
    const char *Use;
    const char *Message;
  } Cases[] = {
      {"fifteen after one block", "tables[15]", "tables[2].v", nullptr},
      {"sixteen after one block", "tables[16]", "tables[2].v",
       "Uniform block array \"tables\" of 16 elements takes dynamic descriptors 1 to 16 of"},
      {"runtime-sized", "tables[]", "tables[nonuniformEXT(int(gl_GlobalInvocationID.x))].v",
       "Uniform block array \"tables\" of 64 elements (the descriptor count of its "
       "runtime-sized binding) takes dynamic descriptors 1 to 64 of"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto Compile = GlslComputeCompile::fromSource(
        std::string("#version 450\n#extension GL_EXT_nonuniform_qualifier : require\n"
                    "layout(local_size_x = 1) in;\n"
                    "layout(std140, set = 0, binding = 0) uniform A { vec4 v; } a;\n"
                    "layout(std140, set = 0, binding = 1) uniform T { vec4 v; } ") +
        Case.Array +
        ";\nlayout(std430, set = 1, binding = 0) buffer Out { vec4 r; } o;\n"
        "void main() {\n  vec4 s = a.v + " +
        Case.Use + ";\n  o.r = s;\n}\n");
    const BilProgram *P = Compile->Program;
    if (!Case.Message) {
      ASSERT_NE(P, nullptr) << Compile->Errors.text();
      // Block a on bank 0, the array's element 2 on bank 3 of banks 1-15.
      EXPECT_EQ(P->bankRanges[0].end, 4u);
      EXPECT_EQ(P->bankRanges[3].end, 4u);
      continue;
    }
    EXPECT_EQ(P, nullptr);
    EXPECT_NE(Compile->Errors.text().find(Case.Message), std::string::npos)
        << Compile->Errors.text();
  }
}

// A block of a dynamic binding sits in its descriptor set's bank, which
// sets 0-7 have; in set 8 it would land on bank 0, a plain block's.
TEST(SpvUniformBlockBanks, DynamicBlocksSitInTheirSetsBank) {
  for (uint32_t Set : {0u, 7u, 8u}) {
    SCOPED_TRACE(Set);
    auto Compile = GlslComputeCompile::fromSource(
        "#version 450\nlayout(local_size_x = 1) in;\n"
        "layout(std140, set = " +
            std::to_string(Set) +
            ", binding = 0) uniform G { vec4 b; } g;\n"
            "layout(std430, set = 1, binding = 1) buffer Out { vec4 r; } o;\n"
            "void main() { o.r = g.b; }\n",
        [Set](FakeDriver &Driver) {
          Driver.Sets.at(Set).Bindings.at(0).Type = BIL_DESCRIPTOR_DYNAMIC_UNIFORM_BUFFER;
        });
    const BilProgram *P = Compile->Program;
    if (Set < 8) {
      ASSERT_NE(P, nullptr) << Compile->Errors.text();
      EXPECT_EQ(P->banks[31 + Set].rangeCount, 1u);
      EXPECT_EQ(P->bankRanges[31 + Set].end, 4u);
      EXPECT_EQ(P->banks[0].rangeCount, 0u);
      continue;
    }
    EXPECT_EQ(P, nullptr);
    EXPECT_NE(Compile->Errors.text().find("Uniform block \"g\" of a dynamic binding is in "
                                          "descriptor set 8, but only sets 0 to 7 have"),
              std::string::npos)
        << Compile->Errors.text();
  }
}

} // namespace
