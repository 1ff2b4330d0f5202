/*
 * Checks how facts found in an LLVM module get back to the translation it came from: a flag word
 * is updated, and a sampler's symbol record receives the name of the uniform behind its offset or
 * level. It does so at three depths: by calling the view TranslatedModuleUpdateRecords directly,
 * by running PreSerializationModuleUpdatePass over hand-written IR through that view, and by
 * compiling whole GLSL sources. For the first two, symbols must be declared before the module text
 * is put together, because the globals in it carry names derived from the symbol ids. The compiled
 * shaders are observed through a callback for the flags, and through the kept result for the
 * records.
 */
#include "glsl/codegen/ModuleUpdateRecords.h"
#include "glsl/codegen/GLSLModuleRecords.h"
#include "glsl/codegen/SymbolKeys.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/support/GLSLTypes.h"

#include "CodegenFixture.h"
#include "GLSLRoadFixture.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <cstring>
#include <string>

using namespace pxc;
using namespace llvm;

namespace {

// Holds the three things a view is built from, so they outlive the view each test makes on its
// stack. The context is a member for the same reason: parsed modules are locals of the tests and
// must be destroyed before it.
struct ModuleUpdateFixture : pxc::test::FrontEndFixture {
  std::unique_ptr<TranslatedSymbolInfo> info;
  GLSLModuleResult result{};
  ShaderModuleFlags flags;
  LLVMContext ctx;

  // The base fixture has to be set up first, as the symbol info is built from its state and table.
  void SetUp() override {
    FrontEndFixture::SetUp();
    info = std::make_unique<TranslatedSymbolInfo>(
        state.get(), table, nullptr, 0, getStageBuiltinIntrinsics(GLSLShaderType::Vertex));
  }
  // Declares a symbol and gives it the translated record that the code generator would have made.
  // The record is filed under the symbol's plain key and points to the declared type record, which
  // is where the tests later look for the codegen words.
  SymbolId add(const char *Name, uint32_t Type, uint32_t BuiltinId) {
    SymbolId Id = declare(Name, Type, BuiltinId);
    TranslatedSymbol *R = info->addVariableRecord(makeSymbolKey(Id, false, false));
    R->symbolId = Id;
    R->symbol = record(Id);
    return Id;
  }
  // Returns null after reporting the parser's message, so a caller that dereferences the module
  // should assert on it first.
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
  // The global bears the internal name of the gl_Position symbol. That is how built-in id 1 leads
  // to it, while id 4, which no declared symbol has, leads to null.
  std::unique_ptr<Module> M =
      parse("@" + internalVariableName(Position) + " = global <4 x float> zeroinitializer\n");
  TranslatedModuleUpdateRecords View(*info, result, flags);

  EXPECT_EQ(View.getShaderType(), 1u);
  // Compares addresses, not values: the view hands out the flag word itself, so what a pass writes
  // through it lands in flags.
  EXPECT_EQ(&View.factFlags(), &flags.factFlags);
  EXPECT_EQ(View.findBuiltinGlobal(*M, 1), M->getGlobalVariable(internalVariableName(Position)));
  EXPECT_EQ(View.findBuiltinGlobal(*M, 4), nullptr);

  // Unknown uniforms and samplers change nothing.
  View.recordUniformSampleOffset(Sampler, "v7fffffff");
  // The call before had a known sampler and a key without a record; this one has a known uniform
  // and an unknown sampler id.
  View.recordUniformSampleOffset(0x7ffffff0, makeSymbolKey(Offsets, false, false));
  EXPECT_EQ(record(Sampler)->codegen.kind, 0u);

  View.recordUniformSampleOffset(Sampler, makeSymbolKey(Offsets, false, false));
  EXPECT_EQ(record(Sampler)->codegen.kind, 8u);
  ASSERT_TRUE(record(Sampler)->codegen.data);
  EXPECT_STREQ(static_cast<const char *>(record(Sampler)->codegen.data), "offsets");
  // Only the sampler's record is written. The uniform lends its name and stays as it was.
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
  // The sampler's symbol id is the argument of VEM::SamplerIndex, whose result becomes field 2 of
  // the resource value given to the sample call. The last operand of that call is loaded from the
  // global of offsets. Following both operands back is what ties the sampler to the uniform. The
  // store at the end writes the position, three components of %p with a constant 1.0 as the
  // fourth.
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
  // Left without registered analyses, which is enough only as long as the pass does not ask the
  // manager for one.
  ModuleAnalysisManager Analyses;
  PreSerializationModuleUpdatePass(&View).run(*M, Analyses);
  // The whole word is compared, so a further bit set, or one of these lost, fails the test.
  EXPECT_EQ(flags.factFlags, 0x400u | 0x2000u | 0x200u);
  EXPECT_EQ(record(Sampler)->codegen.kind, 8u);
  EXPECT_STREQ(static_cast<const char *>(record(Sampler)->codegen.data), "offsets");
}

// Shaders through the whole road, as the module update leaves them once
// the first pipeline ran.
class ModuleUpdateRoad : public GLSLRoadFixture {
protected:
  // The fact word after the first pipeline; 0 when the compile failed.
  uint32_t factsOf(const std::string &Source, uint32_t Stage) {
    uint32_t Facts = 0;
    // The callback runs during the compile and copies the word at one observation point only; what
    // the flags hold at other points is ignored.
    RoadOutcome Out =
        compile(Source, Stage, false, [&](GLSLObservePoint Point, Module &, ShaderModuleFlags &F) {
          if (Point == GLSLObservePoint::AfterFirstPipeline)
            Facts = F.factFlags;
        });
    EXPECT_TRUE(Out.Ok) << Out.Log;
    // Callers must not read a 0 as "no facts found" on its own, since a failed compile gives the
    // same value; the EXPECT above tells the two apart in the log.
    return Out.Ok ? Facts : 0;
  }
  // The code generator's words of the program's global Name.
  const CodeGeneratorWords *wordsOf(const char *Name) {
    // Reads the result of the last compile, so factsOf has to run first. Null means that there is
    // no translation, no such global or no record for it. Otherwise the pointer leads into the
    // symbol's own record and is not a copy.
    SymbolId Id = 0;
    if (!Result || !Result->translation || !Result->translation->symbolInfo ||
        !SymTabLookupName(Result->symbolTable, Name, &Id, false, true))
      return nullptr;
    TranslatedSymbol *Record =
        Result->translation->symbolInfo->find(makeSymbolKey(Id, false, false));
    return Record && Record->symbol ? &Record->symbol->codegen : nullptr;
  }
};

// A sampler whose every explicit level comes from one uniform, as it is or
// converted to float, gets that uniform's name; a sampler also sampled at
// a constant level gets nothing.
TEST_F(ModuleUpdateRoad, SamplersSampledAtUniformLevelsNameTheUniform) {
  const char *Source = "#version 430\n"
                       "uniform sampler2D tex;\nuniform sampler2D other;\n"
                       "uniform sampler2D mixed;\n"
                       "uniform float lod;\nuniform int ilod;\n"
                       "in vec2 uv;\nout vec4 colour;\n"
                       "void main() {\n"
                       "  colour = textureLod(tex, uv, lod) + textureLod(other, uv, float(ilod))\n"
                       "         + textureLod(mixed, uv, lod) + textureLod(mixed, uv, 1.0);\n"
                       "}\n";
  uint32_t Facts = factsOf(Source, 1);
  EXPECT_EQ(Facts & 0x2400u, 0x2400u);
  const struct {
    const char *sampler;
    const char *uniform; // null: no record of the kind
  } Cases[] = {{"tex", "lod"}, {"other", "ilod"}, {"mixed", nullptr}};
  // For "other" the level is float(ilod), and the expected name shows that the conversion is
  // looked through. For "mixed" the first call alone would have named lod; the second, at 1.0,
  // rules it out.
  for (const auto &C : Cases) {
    const CodeGeneratorWords *Words = wordsOf(C.sampler);
    ASSERT_TRUE(Words) << C.sampler;
    if (!C.uniform) {
      // Only this kind is excluded, as the words may hold a record of another kind.
      EXPECT_NE(Words->kind, PreSerializationModuleUpdatePass::UniformOffsetKind) << C.sampler;
      continue;
    }
    EXPECT_EQ(Words->kind, PreSerializationModuleUpdatePass::UniformOffsetKind) << C.sampler;
    ASSERT_TRUE(Words->data) << C.sampler;
    EXPECT_STREQ(static_cast<const char *>(Words->data), C.uniform) << C.sampler;
  }
}

// An image store asks for the coordinate check; only stores at the global
// invocation id leave "written elsewhere" clear.
TEST_F(ModuleUpdateRoad, ComputeImageWritesOutsideTheGlobalIdAreReported) {
  const std::string Head = "#version 430\nlayout(local_size_x = 8, local_size_y = 8) in;\n"
                           "layout(rgba8) writeonly uniform image2D img;\nvoid main() {\n";
  // The swizzle does not matter: .yx of the global id still counts as the global id. One store
  // elsewhere is enough to set the flag, even after a store at the global id, as the last case
  // shows.
  const struct {
    const char *body;
    bool elsewhere;
  } Cases[] = {
      {"imageStore(img, ivec2(gl_GlobalInvocationID.xy), vec4(1.0));", false},
      {"imageStore(img, ivec2(gl_GlobalInvocationID.xy), vec4(1.0));\n"
       "imageStore(img, ivec2(gl_GlobalInvocationID.yx), vec4(0.5));",
       false},
      {"imageStore(img, ivec2(gl_LocalInvocationID.xy), vec4(1.0));", true},
      {"imageStore(img, ivec2(3, 4), vec4(1.0));", true},
      {"imageStore(img, ivec2(gl_GlobalInvocationID.xy), vec4(1.0));\n"
       "imageStore(img, ivec2(gl_WorkGroupID.xy), vec4(0.5));",
       true},
  };
  for (const auto &C : Cases) {
    // Head leaves main open, so the closing brace is added here after the body.
    uint32_t Facts = factsOf(Head + C.body + "\n}\n", 2);
    EXPECT_TRUE(Facts & PreSerializationModuleUpdatePass::CheckImageWrites) << C.body;
    EXPECT_EQ((Facts & PreSerializationModuleUpdatePass::ImageWriteElsewhere) != 0, C.elsewhere)
        << C.body;
  }
}

} // namespace
