#include "glsl/codegen/ModuleUpdateRecords.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/support/GLSLTypes.h"

#include "CodegenFixture.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <cstring>
#include <string>

using namespace pxc;
using namespace llvm;

namespace {

struct ModuleUpdateFixture : pxc::test::FrontEndFixture {
  std::unique_ptr<TranslatedSymbolInfo> info;
  GLSLModuleResult result{};
  ShaderModuleFlags flags;
  LLVMContext ctx;

  void SetUp() override {
    FrontEndFixture::SetUp();
    info = std::make_unique<TranslatedSymbolInfo>(
        state.get(), table, nullptr, 0, getStageBuiltinIntrinsics(GLSLShaderType::Vertex));
  }
  SymbolId add(const char *Name, uint32_t Type, uint32_t BuiltinId) {
    SymbolId Id = declare(Name, Type, BuiltinId);
    TranslatedSymbol *R = info->addVariableRecord(makeSymbolKey(Id, false, false));
    R->symbolId = Id;
    R->symbol = record(Id);
    return Id;
  }
  std::unique_ptr<Module> parse(const std::string &Text) {
    SMDiagnostic Error;
    std::unique_ptr<Module> M = parseAssemblyString(Text, Error, ctx);
    EXPECT_TRUE(M) << Error.getMessage().str();
    return M;
  }
};

TEST_F(ModuleUpdateFixture, TheViewAnswersFromTheTranslation) {
  SymbolId Position = add("gl_Position", ty::Vec4, 1);
  SymbolId Offsets = add("offsets", ty::IVec2, 0);
  SymbolId Sampler = add("tex", ty::Vec4, 0);
  result.shaderType = 1;
  flags.factFlags = 0x400;
  std::unique_ptr<Module> M =
      parse("@" + internalVariableName(Position) + " = global <4 x float> zeroinitializer\n");
  TranslatedModuleUpdateRecords View(*info, result, flags);

  EXPECT_EQ(View.getShaderType(), 1u);
  EXPECT_EQ(&View.factFlags(), &flags.factFlags);
  EXPECT_EQ(View.findBuiltinGlobal(*M, 1), M->getGlobalVariable(internalVariableName(Position)));
  EXPECT_EQ(View.findBuiltinGlobal(*M, 4), nullptr);

  // Unknown uniforms and samplers change nothing.
  View.recordUniformSampleOffset(Sampler, "v7fffffff");
  View.recordUniformSampleOffset(0x7ffffff0, makeSymbolKey(Offsets, false, false));
  EXPECT_EQ(record(Sampler)->codegen.kind, 0u);

  View.recordUniformSampleOffset(Sampler, makeSymbolKey(Offsets, false, false));
  EXPECT_EQ(record(Sampler)->codegen.kind, 8u);
  ASSERT_TRUE(record(Sampler)->codegen.data);
  EXPECT_STREQ(static_cast<const char *>(record(Sampler)->codegen.data), "offsets");
  EXPECT_EQ(record(Offsets)->codegen.kind, 0u);
}

// The pass reads the position by its built-in id and writes the road's
// flag word; the sampler's record gets the uniform behind its offsets.
TEST_F(ModuleUpdateFixture, ThePassWritesIntoTheTranslation) {
  SymbolId Position = add("gl_Position", ty::Vec4, 1);
  SymbolId Offsets = add("offsets", ty::IVec2, 0);
  SymbolId Sampler = add("tex", ty::Vec4, 0);
  result.shaderType = 0;
  flags.factFlags = PreSerializationModuleUpdatePass::SimplifySampling |
                    PreSerializationModuleUpdatePass::RecordUniformOffsets;
  const std::string Pos = "@" + internalVariableName(Position);
  const std::string Offs = "@" + internalVariableName(Offsets);
  std::unique_ptr<Module> M = parse(Pos + R"( = global <4 x float> zeroinitializer
)" + Offs + R"( = addrspace(10) global <2 x i32> zeroinitializer
declare i32 @"VEM::SamplerIndex"(i32)
declare <4 x float> @"VEM::Sample.Offset.LOD._s2d"({ i32, i32, i32 }, <2 x float>, float, <2 x i32>)
define void @glsl_main({ i32, i32, i32 } %base, <3 x float> %p) {
  %i = call i32 @"VEM::SamplerIndex"(i32 )" +
                                    std::to_string(Sampler) + R"()
  %s = insertvalue { i32, i32, i32 } %base, i32 %i, 2
  %o = load <2 x i32>, <2 x i32> addrspace(10)* )" +
                                    Offs + R"(
  %r = call <4 x float> @"VEM::Sample.Offset.LOD._s2d"({ i32, i32, i32 } %s, <2 x float> zeroinitializer, float 0.0, <2 x i32> %o)
  %a = shufflevector <3 x float> %p, <3 x float> undef, <4 x i32> <i32 0, i32 1, i32 2, i32 undef>
  %v = insertelement <4 x float> %a, float 1.0, i32 3
  store <4 x float> %v, <4 x float>* )" +
                                    Pos + R"(
  ret void
}
)");
  ASSERT_TRUE(M);
  TranslatedModuleUpdateRecords View(*info, result, flags);
  ModuleAnalysisManager Analyses;
  PreSerializationModuleUpdatePass(&View).run(*M, Analyses);
  EXPECT_EQ(flags.factFlags, 0x400u | 0x2000u | 0x200u);
  EXPECT_EQ(record(Sampler)->codegen.kind, 8u);
  EXPECT_STREQ(static_cast<const char *>(record(Sampler)->codegen.data), "offsets");
}

} // namespace
