// The module writer: glslangValidator's modules read, written back and read
// again give the same model; the written words pass spirv-val; operands of
// id and string kind choose the Id and String opcodes.
#include "BilFakeDriver.h"
#include "SpvAssembler.h"
#include "SpvModelFixture.h"

#include "spirv/model/SpvCompileContext.h"
#include "spirv/model/SpvFunction.h"
#include "spirv/model/SpvModelDump.h"
#include "spirv/model/SpvModuleCloner.h"
#include "spirv/model/SpvModuleWriter.h"
#include "spirv/reader/SpvBinaryReader.h"

#include "llvmcompat/CompileErrors.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace pxc;
using namespace pxc::test;

namespace {

// Copies the bytes into words as they lie in the file, in the host's byte order. The size rounds
// down to whole words, and a file that can't be opened gives an empty vector.
std::vector<uint32_t> readWords(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> Words(Bytes.size() / 4);
  std::memcpy(Words.data(), Bytes.data(), Words.size() * 4);
  return Words;
}

// The dump's lines, sorted: the written module lists its sections in the
// standard order, so objects are created in another order when it is read.
std::vector<std::string> sortedDump(const SpvModule &M) {
  std::string Text;
  llvm::raw_string_ostream OS(Text);
  dumpSpvModel(M, OS);
  // Text is complete only once the stream has been flushed, so this has to come before the lines
  // are split.
  OS.flush();
  std::vector<std::string> Lines;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);)
    Lines.push_back(Line);
  // Sorting drops the order but keeps repeated lines, so an object written once too often or once
  // too few still makes two dumps differ.
  std::sort(Lines.begin(), Lines.end());
  return Lines;
}

// spirv-val's verdict on Words, or true when the tool is absent.
bool validates(const std::vector<uint32_t> &Words, const std::string &Name,
               const std::string &Env) {
  // Asks the shell whether the tool exists. Without it every module counts as valid, and the
  // comparisons of the models still run.
  if (std::system("command -v spirv-val > /dev/null 2>&1") != 0)
    return true;
  // The process id keeps test runs going on at the same time from writing to the same file.
  std::string Path = (std::filesystem::temp_directory_path() /
                      ("spv-writer-" + std::to_string(::getpid()) + "-" + Name))
                         .string();
  {
    // The inner scope closes the file before the command starts, so spirv-val reads all the words
    // and not just what has left the buffer.
    std::ofstream Out(Path, std::ios::binary);
    Out.write(reinterpret_cast<const char *>(Words.data()), Words.size() * 4);
  }
  std::string Command = "spirv-val --target-env " + Env + " " + Path + " > /dev/null 2>&1";
  // Only the exit status matters; the tool's messages are discarded by the redirection in the
  // command.
  bool Valid = std::system(Command.c_str()) == 0;
  std::filesystem::remove(Path);
  return Valid;
}

// Picks the validation target from the file name. "merge.rahit.spv" contains ".r" and gets spv1.4,
// as do names with "rayquery", while "debug.frag.spv" gets vulkan1.1. The match is on any
// position, so a new file name containing ".r" changes its target.
std::string envFor(const std::string &Name) {
  if (Name.find(".r") != std::string::npos || Name.find("rayquery") != std::string::npos)
    return "spv1.4";
  return "vulkan1.1";
}

// Readers in these tests report through Ctx, and the channel attached to it supplies the text for
// failure messages. Ctx is declared first because Errors is constructed from it.
class SpvModuleWriterTest : public ::testing::Test {
protected:
  SpvModuleWriterTest() : Errors(Ctx) {}
  llvm::LLVMContext Ctx;
  CompileErrorChannel Errors;
};

#if defined(SPV_READER_SHADER_DIR) && defined(SPV_HELD_OUT_SHADER_DIR)
TEST_F(SpvModuleWriterTest, RoundTripsGlslangModules) {
  unsigned Modules = 0;
  for (const char *Dir : {SPV_READER_SHADER_DIR, SPV_HELD_OUT_SHADER_DIR}) {
    std::vector<std::filesystem::path> Paths;
    for (const auto &Entry : std::filesystem::directory_iterator(Dir))
      if (Entry.path().extension() == ".spv")
        Paths.push_back(Entry.path());
    // A directory iterator gives no fixed order, and sorting makes every run visit the modules in
    // the same one.
    std::sort(Paths.begin(), Paths.end());
    for (const auto &Path : Paths) {
      std::string Name = Path.filename().string();
      std::vector<uint32_t> Input = readWords(Path.string());
      // Some held-out modules are invalid as glslangValidator writes them.
      bool InputValid = validates(Input, "in-" + Name, envFor(Name));
      SpvModule First;
      SpvBinaryReader FirstReader(First, Input, Ctx);
      ASSERT_TRUE(FirstReader.read()) << Name << ": " << Errors.text();
      // The same model is encoded twice, first in full and then stripped, so encoding must leave
      // it fit for another pass.
      for (bool Strip : {false, true}) {
        SpvModuleWriter Writer(Strip);
        ASSERT_TRUE(Writer.encode(First)) << Name;
        std::vector<uint32_t> Output = Writer.getWords();
        if (InputValid) {
          // Held to only when the input itself passed, since a module that was invalid before
          // reading can't be expected to come out valid.
          EXPECT_TRUE(validates(Output, (Strip ? "s-" : "") + Name, envFor(Name))) << Name;
        }
        SpvModule Second;
        SpvBinaryReader SecondReader(Second, Output, Ctx);
        // Runs for the stripped words too: they can't be compared with the first model, but they
        // must still be readable.
        ASSERT_TRUE(SecondReader.read()) << Name << ": " << Errors.text();
        // Non-semantic debug instructions are not written back.
        if (!Strip && Name != "debug.frag.spv") {
          EXPECT_EQ(sortedDump(Second), sortedDump(First)) << Name;
        }
      }
      ++Modules;
    }
  }
  // Guards against a wrong or empty directory, where the loops would check nothing and the test
  // would pass.
  EXPECT_GT(Modules, 20u);
}
#endif

#if defined(SPV_READER_SHADER_DIR) && defined(SPV_HELD_OUT_SHADER_DIR) &&                          \
    defined(SPV_VIEWPORT_SHADER_DIR)
// Every entry point of every module extracts to a module spirv-val accepts,
// with ids 1..n in clone order and the bound one past the last.
TEST_F(SpvModuleWriterTest, ExtractedEntryPointsValidate) {
  unsigned Extracted = 0;
  for (const char *Dir :
       {SPV_READER_SHADER_DIR, SPV_HELD_OUT_SHADER_DIR, SPV_VIEWPORT_SHADER_DIR}) {
    std::vector<std::filesystem::path> Paths;
    for (const auto &Entry : std::filesystem::directory_iterator(Dir))
      if (Entry.path().extension() == ".spv")
        Paths.push_back(Entry.path());
    std::sort(Paths.begin(), Paths.end());
    for (const auto &Path : Paths) {
      std::string Name = Path.filename().string();
      std::vector<uint32_t> Input = readWords(Path.string());
      bool InputValid = validates(Input, "in-" + Name, envFor(Name));
      SpvModule Source;
      SpvBinaryReader Reader(Source, Input, Ctx);
      ASSERT_TRUE(Reader.read()) << Name << ": " << Errors.text();
      std::vector<SpvEntryPoint *> Entries = Source.getEntryPoints();
      for (SpvEntryPoint *Entry : Entries) {
        // Taken before the extraction and compared at the end of the round, so a change made to
        // the source by cloning or by encoding the clone would show.
        std::vector<std::string> Before = sortedDump(Source);
        std::unique_ptr<SpvModule> One = SpvModuleCloner::extractEntryPoint(*Entry);
        ASSERT_EQ(One->getEntryPoints().size(), 1u) << Name;
        EXPECT_EQ(One->getEntryPoints()[0]->getName(), Entry->getName());
        // Ids 1..n, every one taken.
        std::vector<uint32_t> Ids;
        // Objects without a result have id 0 and take no number, so they are left out of the
        // count.
        for (SpvObject *Object : One->getObjectSet())
          if (Object->getId())
            Ids.push_back(Object->getId());
        std::sort(Ids.begin(), Ids.end());
        ASSERT_FALSE(Ids.empty());
        EXPECT_EQ(Ids.front(), 1u) << Name;
        // With a lowest id of 1 and distinct ids, a highest id equal to their number means there
        // is no gap: 1, 2, 3 passes, while 1, 2, 4 has three ids and ends at 4.
        EXPECT_EQ(Ids.back(), Ids.size()) << Name;
        // NextId is one past the last id, so three ids give 4. It serves as the bound of the
        // written module.
        EXPECT_EQ(One->NextId, Ids.size() + 1) << Name;
        // Hit attribute variables must all come along, whichever entry point of the source is
        // extracted.
        EXPECT_EQ(One->getHitAttributeVariables().size(), Source.getHitAttributeVariables().size())
            << Name;
        SpvModuleWriter Writer(false);
        ASSERT_TRUE(Writer.encode(*One)) << Name;
        if (InputValid) {
          EXPECT_TRUE(validates(Writer.getWords(), "x-" + Name, envFor(Name)))
              << Name << " " << Entry->getName();
        }
        // Placed after the encoding, so it covers both the extraction and the writer.
        EXPECT_EQ(sortedDump(Source), Before) << Name << ": the source stays as it was";
        ++Extracted;
      }
    }
  }
  EXPECT_GT(Extracted, 25u);
}
#endif

// Assembles Text, reads it, writes it back; the written words must pass
// spirv-val, and their disassembly is returned.
std::string roundTrip(const char *Text, const char *Env, llvm::LLVMContext &Ctx,
                      bool Strip = false) {
  std::string Error;
  std::vector<uint32_t> Input = assembleSpirv(Text, true, Error, Env);
  // No words means the assembler refused the text, and Error says why. The function returns a
  // string, so it can't use the ASSERT macros and adds the failure by hand before returning an
  // empty listing.
  if (Input.empty()) {
    ADD_FAILURE() << Error;
    return "";
  }
  SpvModule M;
  SpvBinaryReader Reader(M, Input, Ctx);
  if (!Reader.read()) {
    ADD_FAILURE() << "the reader refused the fixture";
    return "";
  }
  SpvModuleWriter Writer(Strip);
  EXPECT_TRUE(Writer.encode(M));
  const std::vector<uint32_t> &Words = Writer.getWords();
  EXPECT_TRUE(validates(Words, "fixture.spv", Env));
  std::string Path =
      (std::filesystem::temp_directory_path() / ("spv-writer-dis-" + std::to_string(::getpid())))
          .string();
  {
    // As in validates, the scope closes the file before another program opens it.
    std::ofstream Out(Path, std::ios::binary);
    Out.write(reinterpret_cast<const char *>(Words.data()), Words.size() * 4);
  }
  // Raw ids keep the tool from inventing readable names. Its error output is merged into the
  // listing, so it appears in the message of a failed count.
  std::string Command = "spirv-dis --raw-id " + Path + " 2>&1";
  std::string Listing;
  if (FILE *Pipe = popen(Command.c_str(), "r")) {
    char Buffer[512];
    // A line longer than the buffer arrives in several pieces, and appending them puts it together
    // again.
    while (fgets(Buffer, sizeof(Buffer), Pipe))
      Listing += Buffer;
    pclose(Pipe);
  }
  std::filesystem::remove(Path);
  return Listing;
}

// Counts plain substrings and moves on by one character, so overlapping hits count too.
// "OpDecorateString" does not occur inside "OpMemberDecorateString", which lets the tests count
// the two opcodes separately.
size_t countOf(const std::string &Text, const std::string &Needle) {
  size_t Count = 0;
  for (size_t At = Text.find(Needle); At != std::string::npos; At = Text.find(Needle, At + 1))
    ++Count;
  return Count;
}

// Id operands need OpExecutionModeId and OpDecorateId, string operands
// OpDecorateString and OpMemberDecorateString.
TEST_F(SpvModuleWriterTest, OperandKindsChooseTheOpcode) {
  // Each of the four special opcodes is used once, among ordinary OpDecorate lines with literals.
  // A writer that always took the plain opcode, or always a special one, would get the counts
  // wrong.
  const char *Text = R"(
               OpCapability Shader
               OpExtension "SPV_GOOGLE_hlsl_functionality1"
               OpExtension "SPV_GOOGLE_user_type"
               OpMemoryModel Logical GLSL450
               OpEntryPoint GLCompute %main "main" %buf %ctr
               OpExecutionModeId %main LocalSizeId %c8 %c1 %c1
               OpDecorate %Block Block
               OpMemberDecorate %Block 0 Offset 0
               OpMemberDecorateString %Block 0 UserSemantic "payload"
               OpDecorate %buf DescriptorSet 0
               OpDecorate %buf Binding 0
               OpDecorateId %buf CounterBuffer %ctr
               OpDecorateString %buf UserTypeGOOGLE "rwbuffer"
               OpDecorate %ctr DescriptorSet 0
               OpDecorate %ctr Binding 1
       %void = OpTypeVoid
         %fn = OpTypeFunction %void
       %uint = OpTypeInt 32 0
         %c8 = OpConstant %uint 8
         %c1 = OpConstant %uint 1
      %Block = OpTypeStruct %uint
        %ptr = OpTypePointer StorageBuffer %Block
        %buf = OpVariable %ptr StorageBuffer
        %ctr = OpVariable %ptr StorageBuffer
       %main = OpFunction %void None %fn
      %entry = OpLabel
               OpReturn
               OpFunctionEnd
)";
  std::string Listing = roundTrip(Text, "vulkan1.3", Ctx);
  EXPECT_EQ(countOf(Listing, "OpExecutionModeId"), 1u) << Listing;
  EXPECT_EQ(countOf(Listing, "OpDecorateId"), 1u) << Listing;
  EXPECT_EQ(countOf(Listing, "OpDecorateString"), 1u) << Listing;
  EXPECT_EQ(countOf(Listing, "OpMemberDecorateString"), 1u) << Listing;
}

// The decorated id is the result of an addition inside the function body, and its operand is a
// constant. The choice of OpDecorateId must therefore also work for instructions, not just for
// global variables.
TEST_F(SpvModuleWriterTest, UniformIdDecoration) {
  const char *Text = R"(
               OpCapability Shader
               OpCapability GroupNonUniform
               OpMemoryModel Logical GLSL450
               OpEntryPoint GLCompute %main "main"
               OpExecutionMode %main LocalSize 1 1 1
               OpDecorateId %sum UniformId %scope
       %void = OpTypeVoid
         %fn = OpTypeFunction %void
       %uint = OpTypeInt 32 0
      %scope = OpConstant %uint 3
        %one = OpConstant %uint 1
       %main = OpFunction %void None %fn
      %entry = OpLabel
        %sum = OpIAdd %uint %one %one
               OpReturn
               OpFunctionEnd
)";
  std::string Listing = roundTrip(Text, "vulkan1.3", Ctx);
  EXPECT_EQ(countOf(Listing, "OpDecorateId"), 1u) << Listing;
}

// One OpExecutionMode per bit width of a float-control mode.
TEST_F(SpvModuleWriterTest, FloatControlModesPerWidth) {
  // The mode appears twice on one entry point, for widths 16 and 32. Keeping a single value per
  // mode would lose one of them on the way through the model.
  const char *Text = R"(
               OpCapability Shader
               OpCapability Float16
               OpCapability DenormPreserve
               OpExtension "SPV_KHR_float_controls"
               OpMemoryModel Logical GLSL450
               OpEntryPoint GLCompute %main "main"
               OpExecutionMode %main LocalSize 1 1 1
               OpExecutionMode %main DenormPreserve 16
               OpExecutionMode %main DenormPreserve 32
       %void = OpTypeVoid
         %fn = OpTypeFunction %void
       %main = OpFunction %void None %fn
      %entry = OpLabel
               OpReturn
               OpFunctionEnd
)";
  std::string Listing = roundTrip(Text, "vulkan1.2", Ctx);
  // The width is part of the search text, so each width must be written exactly once; two lines
  // for the same width would not pass.
  EXPECT_EQ(countOf(Listing, "DenormPreserve 16"), 1u) << Listing;
  EXPECT_EQ(countOf(Listing, "DenormPreserve 32"), 1u) << Listing;
}

// A struct that reaches itself through a PhysicalStorageBuffer pointer gets
// one forward declaration; the input lists the sections out of order for
// the reader (names after decorations) and the writer restores them.
TEST_F(SpvModuleWriterTest, RecursiveStructGetsOneForwardPointer) {
  // The pointer is used by Node before it is defined and used again by PC. The second use comes
  // after the definition and must not lead to another forward declaration.
  const char *Text = R"(
               OpCapability Shader
               OpCapability PhysicalStorageBufferAddresses
               OpExtension "SPV_KHR_physical_storage_buffer"
               OpMemoryModel PhysicalStorageBuffer64 GLSL450
               OpEntryPoint GLCompute %main "main" %pc
               OpExecutionMode %main LocalSize 1 1 1
               OpName %Node "Node"
               OpDecorate %Node Block
               OpMemberDecorate %Node 0 Offset 0
               OpMemberDecorate %Node 1 Offset 8
               OpDecorate %PC Block
               OpMemberDecorate %PC 0 Offset 0
               OpTypeForwardPointer %nodeptr PhysicalStorageBuffer
       %void = OpTypeVoid
         %fn = OpTypeFunction %void
       %uint = OpTypeInt 32 0
       %Node = OpTypeStruct %nodeptr %uint
    %nodeptr = OpTypePointer PhysicalStorageBuffer %Node
         %PC = OpTypeStruct %nodeptr
      %pcptr = OpTypePointer PushConstant %PC
         %pc = OpVariable %pcptr PushConstant
       %main = OpFunction %void None %fn
      %entry = OpLabel
               OpReturn
               OpFunctionEnd
)";
  std::string Listing = roundTrip(Text, "vulkan1.2", Ctx);
  EXPECT_EQ(countOf(Listing, "OpTypeForwardPointer"), 1u) << Listing;
  // The text names Node, so finding no OpName shows that stripping took the name away. The
  // stripped words go through spirv-val as well, inside roundTrip.
  std::string Stripped = roundTrip(Text, "vulkan1.2", Ctx, true);
  EXPECT_EQ(countOf(Stripped, "OpName"), 0u) << Stripped;
  EXPECT_EQ(countOf(Stripped, "OpSource"), 0u) << Stripped;
}

// Merging an any-hit shader into its intersection shader's module shares
// the hit attribute variable and the equal types; functions stay apart.
TEST_F(SpvModuleWriterTest, MergedShadersShareAttributeAndTypes) {
  // Only this module gives the variable a name. The merged dump can thus be searched for "attr" to
  // see that the name is kept and not doubled.
  const char *Intersection = R"(
               OpCapability RayTracingKHR
               OpExtension "SPV_KHR_ray_tracing"
               OpMemoryModel Logical GLSL450
               OpEntryPoint IntersectionKHR %main "main" %attr
               OpName %attr "attr"
       %void = OpTypeVoid
         %fn = OpTypeFunction %void
      %float = OpTypeFloat 32
         %v2 = OpTypeVector %float 2
        %ptr = OpTypePointer HitAttributeKHR %v2
       %attr = OpVariable %ptr HitAttributeKHR
       %half = OpConstant %float 0.5
        %val = OpConstantComposite %v2 %half %half
       %main = OpFunction %void None %fn
      %entry = OpLabel
               OpStore %attr %val
               OpReturn
               OpFunctionEnd
)";
  // Declares the same void, float, vector, pointer and function types under its own ids, so each
  // of them has a counterpart that merging can reuse.
  const char *AnyHit = R"(
               OpCapability RayTracingKHR
               OpExtension "SPV_KHR_ray_tracing"
               OpMemoryModel Logical GLSL450
               OpEntryPoint AnyHitKHR %main "main" %attr
       %void = OpTypeVoid
         %fn = OpTypeFunction %void
      %float = OpTypeFloat 32
         %v2 = OpTypeVector %float 2
        %ptr = OpTypePointer HitAttributeKHR %v2
       %attr = OpVariable %ptr HitAttributeKHR
       %main = OpFunction %void None %fn
      %entry = OpLabel
          %x = OpLoad %v2 %attr
               OpReturn
               OpFunctionEnd
)";
  std::string Error;
  std::vector<uint32_t> FirstWords = assembleSpirv(Intersection, true, Error, "spv1.4");
  std::vector<uint32_t> SecondWords = assembleSpirv(AnyHit, true, Error, "spv1.4");
  ASSERT_FALSE(FirstWords.empty() || SecondWords.empty()) << Error;
  SpvModule First, Second;
  SpvBinaryReader FirstReader(First, FirstWords, Ctx), SecondReader(Second, SecondWords, Ctx);
  ASSERT_TRUE(FirstReader.read() && SecondReader.read()) << Errors.text();
  // The merge goes into an extracted copy, so First is only read from. The copy holds the
  // intersection entry point and its variable before the merger starts.
  std::unique_ptr<SpvModule> Merged =
      SpvModuleCloner::extractEntryPoint(*First.getEntryPoints()[0]);
  SpvMergingCloner Merger(*Merged);
  // Clones the any-hit entry point into Merged. Whatever it refers to is taken from there when a
  // counterpart exists, and is copied otherwise.
  Merger.cloneFunction(Second.getEntryPoints()[0]);

  ASSERT_EQ(Merged->getEntryPoints().size(), 2u);
  EXPECT_EQ(Merged->getGlobalVariables().size(), 1u);
  // Compares pointers: both interfaces must list the very same variable object, not two variables
  // that look alike.
  EXPECT_EQ(Merged->getEntryPoints()[0]->getInterface()[0],
            Merged->getEntryPoints()[1]->getInterface()[0]);
  EXPECT_NE(Merged->getEntryPoints()[0], Merged->getEntryPoints()[1]);
  size_t Floats = 0, Vectors = 0, FunctionTypes = 0;
  for (SpvObject *Type : Merged->getTypes()) {
    // Each comparison adds 0 or 1, so the sums are the number of types of each kind, and a total
    // of 1 means nothing was duplicated.
    Floats += Type->getKind() == SpvObjectKind::TypeFloat;
    Vectors += Type->getKind() == SpvObjectKind::TypeVector;
    FunctionTypes += Type->getKind() == SpvObjectKind::TypeFunction;
  }
  EXPECT_EQ(Floats, 1u);
  EXPECT_EQ(Vectors, 1u);
  EXPECT_EQ(FunctionTypes, 1u);
  std::string Dump;
  llvm::raw_string_ostream OS(Dump);
  dumpSpvModel(*Merged, OS);
  // The quotes are part of the search text, so only the complete name counts and not a longer one
  // that contains it.
  EXPECT_EQ(countOf(OS.str(), "\"attr\""), 1u) << OS.str();

  SpvModuleWriter Writer(false);
  ASSERT_TRUE(Writer.encode(*Merged));
  // Both entry points are called "main", which SPIR-V allows because their execution models
  // differ.
  EXPECT_TRUE(validates(Writer.getWords(), "merged.spv", "spv1.4"));
}

} // namespace
