// The whole Vulkan road through BILParseStream: small hand-written shaders
// that no unbuilt step refuses compile into a program record read by
// field; refused and malformed modules give no program, a message on the
// error channel, and the request's component tables as they were.
#include "BilFakeDriver.h"
#include "SpvAssembler.h"

#include "bil_compiler.h"
#include "kld_polyvex.h"
#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModule.h"
#include "spirv/model/SpvVariable.h"
#include "spirv/reader/SpvBinaryReader.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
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

// A fragment shader writing one colour output.
const char *const FragmentShader = R"(
OpCapability Shader
OpMemoryModel Logical GLSL450
OpEntryPoint Fragment %main "main" %colour
OpExecutionMode %main OriginUpperLeft
OpDecorate %colour Location 0
%void = OpTypeVoid
%fn = OpTypeFunction %void
%float = OpTypeFloat 32
%v4float = OpTypeVector %float 4
%ptr = OpTypePointer Output %v4float
%colour = OpVariable %ptr Output
%one = OpConstant %float 1
%white = OpConstantComposite %v4float %one %one %one %one
%main = OpFunction %void None %fn
%entry = OpLabel
OpStore %colour %white
OpReturn
OpFunctionEnd
)";

// After a fragment compile the request's fragment table holds exactly the
// components of the inputs this compile recorded.
TEST_F(SpvCompileDriverTest, FragmentInputsRefillTheRequestsTable) {
  std::string Shader = FragmentShader;
  Shader.replace(Shader.find("%main \"main\" %colour"), 20, "%main \"main\" %colour %tint");
  Shader.replace(Shader.find("%void = OpTypeVoid"), 0, "OpDecorate %tint Location 1\n");
  Shader.replace(Shader.find("%one = OpConstant"), 0,
                 "%inptr = OpTypePointer Input %v4float\n%tint = OpVariable %inptr Input\n");
  Shader.replace(Shader.find("OpStore %colour %white"), 22,
                 "%read = OpLoad %v4float %tint\nOpStore %colour %read");
  std::vector<uint32_t> Words = assemble(Shader);
  Driver.build();
  std::memset(Driver.Request.componentTables, 0xFF, sizeof(Driver.Request.componentTables));
  BILStream Stream = streamOf(Words, "main", 4);
  BilProgram *P = BILParseStream(&Stream, &Driver.Request);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(Driver.Request.componentTables[BIL_COMPONENTS_FRAGMENT][0], 0xF0u);
  for (uint32_t W = 1; W < BIL_COMPONENT_TABLE_WORDS; ++W)
    EXPECT_EQ(Driver.Request.componentTables[BIL_COMPONENTS_FRAGMENT][W], 0u) << W;
  // The other stages' tables are not this compile's.
  EXPECT_EQ(Driver.Request.componentTables[BIL_COMPONENTS_GEOMETRY][0], 0xFFFFFFFFu);
  EXPECT_EQ(P->entryCount, 4u);
  for (uint32_t C = 0; C < 4; ++C) {
    ASSERT_NE(P->inputByLocation[4 + C], nullptr);
    EXPECT_EQ(P->inputByLocation[4 + C]->component, C);
    EXPECT_EQ(P->inputByLocation[4 + C]->isOutput, 0u);
  }
  EXPECT_EQ(P->inputRanges.count, 1u);
  BILDestroy(P);
}

TEST_F(SpvCompileDriverTest, FragmentShadersGetConstantsAndAnEpilogue) {
  unsigned InitsBefore = KLDStandInInitInstCalls();
  unsigned LiveBefore = KLDStandInLiveHwPrograms();
  unsigned RejectedBefore = KLDStandInRejectedCleanups();
  BilProgram *P = compile(assemble(FragmentShader), "main", 4);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->programKind, 0u);
  EXPECT_EQ(P->fixed528, 704u);
  EXPECT_EQ(P->flagsA & 0x40, 0x40u);
  // The fixed constant words, in a block that holds them all, marked used.
  ASSERT_GE(P->constantWordCount, 12u);
  EXPECT_EQ(P->constantWordCountCopy, P->constantWordCount);
  const auto *Words = static_cast<const uint32_t *>(P->array3880);
  const auto *Mask = static_cast<const uint32_t *>(P->array3872);
  ASSERT_NE(Words, nullptr);
  ASSERT_NE(Mask, nullptr);
  EXPECT_EQ(Words[1], 0x3F800000u);
  EXPECT_EQ(Words[11], 0xDEADBEEFu);
  EXPECT_EQ(Mask[0] & 0xFFF, 0xFFFu);
  // The epilogue ends the list, linked both ways.
  const auto *First = static_cast<const PolyvexInst *>(P->instructions);
  ASSERT_NE(First, nullptr);
  const PolyvexInst *Last = First;
  uint32_t Count = 1;
  for (; Last->next; Last = Last->next, ++Count)
    EXPECT_EQ(Last->next->prev, Last);
  EXPECT_EQ(Count, P->instructionCount);
  EXPECT_EQ(Last->opcode, 189u);
  EXPECT_GE(P->instructionCount, P->writtenInstructionCount);
  if (P->instructionCount > P->writtenInstructionCount) {
    EXPECT_EQ(Last->prev->opcode, 145u);
  }
  EXPECT_EQ(KLDStandInInitInstCalls() - InitsBefore,
            P->instructionCount - P->writtenInstructionCount);
  // The kernel record goes without reaching the back end's clean-up.
  EXPECT_EQ(KLDStandInLiveHwPrograms(), LiveBefore);
  EXPECT_EQ(KLDStandInRejectedCleanups(), RejectedBefore);
  BILDestroy(P);
}

// The epilogue on a written list of three records (opcodes 1, 2, 3) for
// every kind of index.
TEST_F(SpvCompileDriverTest, EpilogueIndices) {
  const struct {
    int32_t Index;
    bool Accepted;
    std::vector<uint32_t> Opcodes;
  } Cases[] = {
      {-1, true, {1, 2, 3, 145, 189}},
      {3, true, {1, 2, 189}},
      {1, true, {139, 1, 2, 3, 145, 189}},
      {2, true, {1, 139, 2, 3, 145, 189}},
      {4, false, {}},
      {0, false, {}},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Index);
    llvm::LLVMContext Ctx;
    pxc::CompileErrorChannel Errors(Ctx);
    Driver.build();
    pxc::SpvCompileContext Context(&Driver.Request, Ctx);
    auto *Written = static_cast<PolyvexInst *>(std::calloc(3, sizeof(PolyvexInst)));
    for (int I = 0; I < 3; ++I) {
      Written[I].opcode = I + 1;
      Written[I].next = I < 2 ? &Written[I + 1] : nullptr;
      Written[I].prev = I > 0 ? &Written[I - 1] : nullptr;
    }
    BilProgram P;
    std::memset(&P, 0, sizeof(P));
    P.instructions = Written;
    P.instructionCount = 3;
    unsigned InitsBefore = KLDStandInInitInstCalls();
    EXPECT_EQ(Context.addFragmentEpilogue(P, Case.Index), Case.Accepted);
    EXPECT_EQ(Errors.hasErrors(), !Case.Accepted);
    // The head stays the writer's block, which BILDestroy frees.
    EXPECT_EQ(P.instructions, Written);
    if (Case.Accepted) {
      std::vector<uint32_t> Opcodes;
      const PolyvexInst *Prev = nullptr;
      for (const PolyvexInst *I = Written; I; Prev = I, I = I->next) {
        EXPECT_EQ(I->prev, Prev);
        Opcodes.push_back(I->opcode);
      }
      EXPECT_EQ(Opcodes, Case.Opcodes);
      EXPECT_EQ(P.instructionCount, Case.Opcodes.size());
      EXPECT_EQ(KLDStandInInitInstCalls() - InitsBefore, Case.Opcodes.size() - 3);
    }
    std::free(Written);
  }
}

std::string minimalModule(const std::string &Capabilities, const std::string &EntryPoint,
                          const std::string &Modes = "") {
  return Capabilities + "OpMemoryModel Logical GLSL450\n" + EntryPoint + Modes +
         "%void = OpTypeVoid\n%fn = OpTypeFunction %void\n"
         "%main = OpFunction %void None %fn\n%entry = OpLabel\nOpReturn\nOpFunctionEnd\n";
}

// A module with source text: the program keeps the text and the file's
// name, and is written with debug information, which BILDestroy frees.
TEST_F(SpvCompileDriverTest, SourceTextTravelsWithTheProgram) {
  std::string WithSource = computeShader("1 1 1");
  size_t Modes = WithSource.find("\n", WithSource.find("OpExecutionMode")) + 1;
  WithSource.insert(Modes, "%file = OpString \"shader.comp\"\n"
                           "OpSource GLSL 450 %file \"void main() {}\"\n");
  BilProgram *P = compile(assemble(WithSource));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->flagsB & 0x10000, 0x10000u);
  EXPECT_EQ(P->flagsA & 0x4, 0x4u);
  ASSERT_NE(P->sourceText, nullptr);
  EXPECT_STREQ(P->sourceText, "void main() {}");
  ASSERT_NE(P->programName, nullptr);
  EXPECT_STREQ(P->programName, "shader.comp");
  BILDestroy(P);
  EXPECT_EQ(P->lists, nullptr);
}

TEST_F(SpvCompileDriverTest, RefusedModulesGiveNoProgram) {
  const struct {
    const char *Name;
    std::string Text;
    const char *EntryPoint;
    uint32_t Stage;
    const char *Message;
  } Cases[] = {
      {"no entry point",
       "OpCapability Shader\nOpCapability Linkage\nOpMemoryModel Logical GLSL450\n"
       "%void = OpTypeVoid\n",
       "main", 5, "no entry point"},
      // A name that misses in a module to cut down fails when the first
      // entry point is of another stage than the one asked for.
      {"entry point of another stage",
       minimalModule("OpCapability Shader\n",
                     "OpEntryPoint GLCompute %main \"main\"\n"
                     "OpEntryPoint GLCompute %second \"second\"\n",
                     "OpExecutionMode %main LocalSize 1 1 1\n"
                     "OpExecutionMode %second LocalSize 1 1 1\n") +
           "%second = OpFunction %void None %fn\n%body = OpLabel\nOpReturn\nOpFunctionEnd\n",
       "other", 4, "no entry point \"other\" of the requested stage"},
      // The lowering of a report reads the ray's Tmin, which has no value
      // on this target.
      {"intersection shader that reports",
       "OpCapability RayTracingKHR\nOpExtension \"SPV_KHR_ray_tracing\"\n"
       "OpMemoryModel Logical GLSL450\nOpEntryPoint IntersectionKHR %main \"main\"\n"
       "%void = OpTypeVoid\n%fn = OpTypeFunction %void\n%bool = OpTypeBool\n"
       "%float = OpTypeFloat 32\n%uint = OpTypeInt 32 0\n%one = OpConstant %float 1\n"
       "%kind = OpConstant %uint 0\n"
       "%main = OpFunction %void None %fn\n%entry = OpLabel\n"
       "%hit = OpReportIntersectionKHR %bool %one %kind\nOpReturn\nOpFunctionEnd\n",
       "main", 7, "ray-tracing input RayTminKHR (built-in 5325)"},
      // An OpenCL kernel gets no client API from translation and no
      // program from the writer: it is refused before any of that.
      {"OpenCL kernel",
       "OpCapability Addresses\nOpCapability Kernel\nOpMemoryModel Physical64 OpenCL\n"
       "OpEntryPoint Kernel %main \"fill\"\n"
       "%void = OpTypeVoid\n%fn = OpTypeFunction %void\n"
       "%main = OpFunction %void None %fn\n%entry = OpLabel\nOpReturn\nOpFunctionEnd\n",
       "fill", 5, "takes shaders only: entry point \"fill\" is an OpenCL kernel"},
      {"mesh shader",
       minimalModule("OpCapability MeshShadingNV\nOpExtension \"SPV_NV_mesh_shader\"\n",
                     "OpEntryPoint MeshNV %main \"main\"\n",
                     "OpExecutionMode %main LocalSize 1 1 1\n"
                     "OpExecutionMode %main OutputVertices 3\n"
                     "OpExecutionMode %main OutputPrimitivesNV 1\n"
                     "OpExecutionMode %main OutputTrianglesNV\n"),
       "main", 5, "has no program kind"},
      {"call of a function without a body",
       "OpCapability Shader\nOpCapability Linkage\nOpMemoryModel Logical GLSL450\n"
       "OpEntryPoint GLCompute %main \"main\"\nOpExecutionMode %main LocalSize 1 1 1\n"
       "OpDecorate %ext LinkageAttributes \"external_helper\" Import\n"
       "%void = OpTypeVoid\n%fn = OpTypeFunction %void\n"
       "%ext = OpFunction %void None %fn\nOpFunctionEnd\n"
       "%main = OpFunction %void None %fn\n%entry = OpLabel\n"
       "%r = OpFunctionCall %void %ext\nOpReturn\nOpFunctionEnd\n",
       "main", 5, "external_helper"},
      // A fragment shader clears its own component table before it fails.
      {"fragment shader refused after its table was cleared",
       "OpCapability Shader\nOpCapability Linkage\nOpMemoryModel Logical GLSL450\n"
       "OpEntryPoint Fragment %main \"main\"\nOpExecutionMode %main OriginUpperLeft\n"
       "OpDecorate %ext LinkageAttributes \"external_helper\" Import\n"
       "%void = OpTypeVoid\n%fn = OpTypeFunction %void\n"
       "%ext = OpFunction %void None %fn\nOpFunctionEnd\n"
       "%main = OpFunction %void None %fn\n%entry = OpLabel\n"
       "%r = OpFunctionCall %void %ext\nOpReturn\nOpFunctionEnd\n",
       "main", 4, "external_helper"},
  };
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::vector<uint32_t> Words = assemble(Case.Text);
    Driver.build();
    for (uint32_t T = 0; T < BIL_COMPONENT_TABLES; ++T)
      for (uint32_t W = 0; W < BIL_COMPONENT_TABLE_WORDS; ++W)
        Driver.Request.componentTables[T][W] = 0x11111111u * (T + 1);
    uint32_t Before[BIL_COMPONENT_TABLES][BIL_COMPONENT_TABLE_WORDS];
    std::memcpy(Before, Driver.Request.componentTables, sizeof(Before));
    llvm::LLVMContext Ctx;
    pxc::CompileErrorChannel Errors(Ctx);
    BILStream Stream = streamOf(Words, Case.EntryPoint, Case.Stage);
    const uint32_t Options = 451;
    {
      pxc::SpvCompileContext Context(&Driver.Request, Ctx);
      EXPECT_EQ(Context.compile(Stream, &Options), nullptr);
    }
    ASSERT_TRUE(Errors.hasErrors());
    EXPECT_NE(Errors.text().find(Case.Message), std::string::npos) << Errors.text();
    EXPECT_EQ(std::memcmp(Before, Driver.Request.componentTables, sizeof(Before)), 0);
  }
}

// Without a name a module with two entry points is compiled whole; the
// first entry point is the program, and the writer's second record goes.
TEST_F(SpvCompileDriverTest, TwoEntryPointsWithoutANameCompileWhole) {
  std::string Text = minimalModule("OpCapability Shader\n",
                                   "OpEntryPoint GLCompute %main \"main\"\n"
                                   "OpEntryPoint GLCompute %second \"second\"\n",
                                   "OpExecutionMode %main LocalSize 4 4 4\n"
                                   "OpExecutionMode %second LocalSize 1 1 1\n") +
                     "%second = OpFunction %void None %fn\n%body = OpLabel\nOpReturn\n"
                     "OpFunctionEnd\n";
  BilProgram *P = compile(assemble(Text), nullptr);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->programKind, 3u);
  EXPECT_EQ(P->workgroupSize[0], 4u);
  BILDestroy(P);
}

#if defined(SPV_HELD_OUT_SHADER_DIR) && defined(SPV_READER_SHADER_DIR)
// The stage number of an execution model, for the stream.
uint32_t stageOfModel(uint32_t Model) { return Model <= 5 ? Model : 6 + (Model - 5313); }

// Every held-out and reader module, with a layout made from its own
// decorations, either compiles into a program whose instruction list is
// whole, or fails with a message. The refusals are printed by message:
// mostly unbuilt steps with their triggers, fewer as the steps come.
TEST(SpvCompileSweep, EveryModuleCompilesOrSaysWhyNot) {
  std::vector<std::string> Paths;
  for (const char *Dir : {SPV_HELD_OUT_SHADER_DIR, SPV_READER_SHADER_DIR})
    for (const auto &Entry : std::filesystem::directory_iterator(Dir))
      if (Entry.path().extension() == ".spv")
        Paths.push_back(Entry.path().string());
  std::sort(Paths.begin(), Paths.end());
  ASSERT_GT(Paths.size(), 20u);
  std::map<std::string, unsigned> Refusals;
  unsigned Compiled = 0;
  for (const std::string &Path : Paths) {
    SCOPED_TRACE(Path);
    std::ifstream In(Path, std::ios::binary);
    std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> Words(Bytes.size() / 4);
    std::memcpy(Words.data(), Bytes.data(), Words.size() * 4);
    FakeDriver Driver;
    std::string EntryName = "main";
    uint32_t Stage = 0;
    {
      llvm::LLVMContext Ctx;
      pxc::CompileErrorChannel Errors(Ctx);
      pxc::SpvCompileContext Context(nullptr, Ctx);
      Context.adoptModule(std::make_unique<pxc::SpvModule>());
      pxc::SpvBinaryReader Reader(*Context.getModule(), Words, Ctx);
      ASSERT_TRUE(Reader.read()) << Errors.text();
      for (pxc::SpvVariable *V : Context.getModule()->getGlobalVariables()) {
        const uint32_t *Set = V->findDecorationLiteral(pxc::SpvDecoration::DescriptorSet);
        const uint32_t *Binding = V->findDecorationLiteral(pxc::SpvDecoration::Binding);
        if (Set && Binding)
          Driver.coverBinding(*Set, *Binding);
      }
      if (!Context.getModule()->getEntryPoints().empty()) {
        const pxc::SpvEntryPoint &First = *Context.getModule()->getEntryPoints().front();
        EntryName = First.getName();
        Stage = stageOfModel(First.getExecutionModel());
      }
    }
    Driver.build();
    // A tessellation control shader compiles only with an evaluation stage
    // after it.
    if (Stage == 1)
      Driver.Request.stageMask = 1u << 1 | 1u << 2 | 1u << 4;
    llvm::LLVMContext Ctx;
    pxc::CompileErrorChannel Errors(Ctx);
    BILStream Stream = streamOf(Words, EntryName.c_str(), Stage);
    const uint32_t Options = 451;
    BilProgram *P = nullptr;
    {
      pxc::SpvCompileContext Context(&Driver.Request, Ctx);
      P = Context.compile(Stream, &Options);
    }
    if (!P) {
      ASSERT_TRUE(Errors.hasErrors()) << "refused without a message";
      ++Refusals[Errors.firstError().str()];
      continue;
    }
    EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
    ++Compiled;
    uint32_t Count = 0;
    for (const auto *I = static_cast<const PolyvexInst *>(P->instructions); I; I = I->next)
      ++Count;
    EXPECT_EQ(Count, P->instructionCount);
    EXPECT_GT(Count, 0u);
    BILDestroy(P);
  }
  std::printf("%u of %zu modules compiled; refusals:\n", Compiled, Paths.size());
  for (const auto &Refusal : Refusals)
    std::printf("  %3u  %s\n", Refusal.second, Refusal.first.c_str());
}
#endif

// An intersection shader is merged with the any-hit shader of the second
// stream (sharing their hit attribute) and lowered into one shader before
// the steps: the any-hit entry point becomes a function, the attribute a
// Private variable, and the return ends the traversal.
TEST_F(SpvCompileDriverTest, IntersectionShadersMergeWithTheirAnyHitShader) {
  auto Shader = [](const char *Model, const char *Name) {
    return std::string("OpCapability RayTracingKHR\nOpExtension \"SPV_KHR_ray_tracing\"\n"
                       "OpMemoryModel Logical GLSL450\nOpEntryPoint ") +
           Model + " %main \"" + Name +
           "\" %attr\n%void = OpTypeVoid\n%fn = OpTypeFunction %void\n"
           "%float = OpTypeFloat 32\n%ptr = OpTypePointer HitAttributeKHR %float\n"
           "%attr = OpVariable %ptr HitAttributeKHR\n"
           "%main = OpFunction %void None %fn\n%entry = OpLabel\nOpReturn\nOpFunctionEnd\n";
  };
  std::vector<uint32_t> Intersection = assemble(Shader("IntersectionKHR", "hit"));
  std::vector<uint32_t> AnyHit = assemble(Shader("AnyHitKHR", "any"));
  Driver.build();
  llvm::LLVMContext Ctx;
  pxc::CompileErrorChannel Errors(Ctx);
  BILStream Streams[] = {streamOf(Intersection, "hit", 7), streamOf(AnyHit, "any", 8)};
  const uint32_t Options = 451;
  bool Checked = false;
  pxc::SpvCompileHooks Hooks;
  Hooks.AfterSteps = [&](const pxc::SpvModule &M) {
    Checked = true;
    EXPECT_EQ(M.getEntryPoints().size(), 1u);
    EXPECT_EQ(M.getExecutionModel(), 5314u);
    size_t AnyHitFunctions = 0, Ends = 0;
    for (const pxc::SpvFunction *F : M.getFunctions()) {
      AnyHitFunctions += F->getName() == "VEM::AnyHitFunc";
      if (F->getName() == "VEM::EndTraverseShader" ||
          F->getName() == "VEM::EndTraverseShaderCommittedHit")
        Ends += F->hasInstructionUse();
    }
    EXPECT_EQ(AnyHitFunctions, 1u);
    EXPECT_EQ(Ends, 2u);
    size_t Attributes = 0;
    for (const pxc::SpvVariable *V : M.getGlobalVariables())
      Attributes += V->getStorageClass() == 5339; // HitAttributeKHR
    EXPECT_EQ(Attributes, 0u);
    return false;
  };
  {
    pxc::SpvCompileContext Context(&Driver.Request, Ctx);
    Context.setHooks(&Hooks);
    EXPECT_EQ(Context.compile(Streams, &Options), nullptr);
  }
  EXPECT_TRUE(Checked);
  EXPECT_FALSE(Errors.hasErrors()) << Errors.text();
}

// Two threads compile different shaders at once, each with a request of
// its own (scripts/sanitize-spirv.sh --threads runs this under TSan).
TEST_F(SpvCompileDriverTest, TwoThreadsCompileAtOnce) {
  std::vector<uint32_t> Small = assemble(computeShader("2 2 1"));
  std::vector<uint32_t> Large = assemble(computeShader("16 8 1"));
  auto Run = [](const std::vector<uint32_t> &Words, uint32_t Width, bool &Agreed) {
    Agreed = true;
    for (int I = 0; I < 8; ++I) {
      FakeDriver Driver;
      Driver.build();
      BILStream Stream = streamOf(Words, "main", 5);
      BilProgram *P = BILParseStream(&Stream, &Driver.Request);
      Agreed = Agreed && P && P->workgroupSize[0] == Width && P->instructionCount > 0;
      if (P)
        BILDestroy(P);
    }
  };
  bool SmallAgreed = false, LargeAgreed = false;
  std::thread First(Run, std::cref(Small), 2u, std::ref(SmallAgreed));
  std::thread Second(Run, std::cref(Large), 16u, std::ref(LargeAgreed));
  First.join();
  Second.join();
  EXPECT_TRUE(SmallAgreed);
  EXPECT_TRUE(LargeAgreed);
}

TEST_F(SpvCompileDriverTest, NoStreamIsNoProgram) {
  Driver.build();
  EXPECT_EQ(BILParseStreams(0, nullptr, &Driver.Request), nullptr);
  std::vector<uint32_t> Garbage = {0x07230203, 1, 2, 3};
  EXPECT_EQ(compile(Garbage), nullptr);
}

} // namespace
