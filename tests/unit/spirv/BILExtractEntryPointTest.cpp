// The driver's extraction export: choosing the entry point by name and
// stage, the tessellation primitive, query-only calls, stripping, and the
// failures that must leave the output fields as they were.
#include "bil_compiler.h"

#include "SpvAssembler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace pxc::test;

namespace {

enum : uint32_t { ExtractStageVertex = 0, ExtractStageTessEval = 2 };

// Allocations the export made, freed with the test.
struct Allocator {
  std::vector<void *> Blocks;
  // While set, allocate returns null and records no block, which stands in for a driver out of
  // memory.
  bool Refuse = false;
  ~Allocator() {
    for (void *Block : Blocks)
      std::free(Block);
  }
  // Static so that it fits the request's alloc callback; the object comes back through userData.
  // Each block is recorded before it is returned, so the destructor frees it and a test can see
  // from Blocks whether the export allocated at all.
  static void *allocate(void *User, size_t Size) {
    auto *Self = static_cast<Allocator *>(User);
    if (Self->Refuse)
      return nullptr;
    Self->Blocks.push_back(std::malloc(Size));
    return Self->Blocks.back();
  }
};

// Fills the output fields before a call, so that a later write shows. As a pointer it is only
// compared, never dereferenced.
constexpr uint32_t Untouched = 0xDEADBEEF;

// Builds a request whose unset inputs are zero: no entry-point name, stage 0, no query-only and no
// stripping. The request borrows the storage of Words and A, so both must outlive the call, and
// Words must not be resized in between.
BilExtractRequest requestFor(const std::vector<uint32_t> &Words, Allocator &A) {
  BilExtractRequest R;
  std::memset(&R, 0, sizeof(R));
  R.alloc = &Allocator::allocate;
  R.userData = &A;
  R.words = Words.data();
  R.wordCount = static_cast<uint32_t>(Words.size());
  R.outWords = reinterpret_cast<uint32_t *>(uintptr_t(Untouched));
  R.outWordCount = Untouched;
  R.tessellationPrimitive = Untouched;
  // The flag has a marker of its own, neither 0 nor 1, so that a written 0 also shows.
  R.hasTessellationPrimitive = 0xAB;
  return R;
}

bool untouched(const BilExtractRequest &R) {
  return R.outWords == reinterpret_cast<uint32_t *>(uintptr_t(Untouched)) &&
         R.outWordCount == Untouched && R.tessellationPrimitive == Untouched &&
         R.hasTessellationPrimitive == 0xAB;
}

// Mode goes to %main alone, while %other is fixed to Quads, so a primitive taken from the wrong
// entry point shows whenever Mode is not Quads. Both share one stage, which leaves the name to
// decide, and the OpName lines give stripping something to remove.
std::string tessellationModule(const char *Mode) {
  return std::string(R"(
               OpCapability Tessellation
               OpMemoryModel Logical GLSL450
               OpEntryPoint TessellationEvaluation %main "main"
               OpEntryPoint TessellationEvaluation %other "other"
               OpExecutionMode %main )") +
         Mode + R"(
               OpExecutionMode %main SpacingEqual
               OpExecutionMode %other Quads
               OpName %main "main"
               OpName %void "nothing"
       %void = OpTypeVoid
         %fn = OpTypeFunction %void
       %main = OpFunction %void None %fn
          %a = OpLabel
               OpReturn
               OpFunctionEnd
      %other = OpFunction %void None %fn
          %b = OpLabel
               OpReturn
               OpFunctionEnd
)";
}

std::vector<uint32_t> assemble(const std::string &Text) {
  std::string Error;
  std::vector<uint32_t> Words = assembleSpirv(Text, true, Error, "vulkan1.1");
  EXPECT_FALSE(Words.empty()) << Error;
  return Words;
}

size_t countOpcode(const uint32_t *Words, uint32_t Count, uint32_t Opcode) {
  size_t Found = 0;
  // Starts after the five header words and steps by each instruction's word count, its upper 16
  // bits; the lower 16 are the opcode. 0x00020011 is two words of opcode 17. A count of 0 ends the
  // loop, which would otherwise stand still.
  for (uint32_t I = 5; I < Count && (Words[I] >> 16); I += Words[I] >> 16)
    Found += (Words[I] & 0xFFFF) == Opcode;
  return Found;
}

TEST(BILExtractEntryPointTest, TessellationPrimitives) {
  const struct {
    const char *Mode;
    uint32_t Primitive;
  } Cases[] = {{"Isolines", 0}, {"Triangles", 1}, {"Quads", 2}};
  for (const auto &C : Cases) {
    std::vector<uint32_t> Words = assemble(tessellationModule(C.Mode));
    Allocator A;
    BilExtractRequest R = requestFor(Words, A);
    R.entryPointName = "main";
    R.stage = ExtractStageTessEval;
    // A query alone gives the primitive: the output must be null and 0 rather than the markers,
    // and the allocator must not be called.
    R.queryOnly = 1;
    ASSERT_EQ(BILExtractEntryPoint(&R), 1) << C.Mode;
    EXPECT_EQ(R.tessellationPrimitive, C.Primitive) << C.Mode;
    EXPECT_EQ(R.hasTessellationPrimitive, 1) << C.Mode;
    EXPECT_EQ(R.outWords, nullptr);
    EXPECT_EQ(R.outWordCount, 0u);
    EXPECT_TRUE(A.Blocks.empty());
  }
}

TEST(BILExtractEntryPointTest, ChoosesByNameAndStage) {
  std::vector<uint32_t> Words = assemble(tessellationModule("Isolines"));
  const struct {
    const char *Name;
    uint32_t Stage;
    size_t EntryPoints;
    uint8_t HasPrimitive;
  } Cases[] = {
      {"main", ExtractStageTessEval, 1, 1},
      {"other", ExtractStageTessEval, 1, 1},
      {"main", ExtractStageVertex, 2, 0}, // no match: the whole module
      {"absent", ExtractStageTessEval, 2, 0},
      {nullptr, ExtractStageTessEval, 2, 0}, // two entry points, no name
  };
  for (const auto &C : Cases) {
    Allocator A;
    BilExtractRequest R = requestFor(Words, A);
    R.entryPointName = C.Name;
    R.stage = C.Stage;
    // An unmatched or missing name is still a success here: the module comes back with both entry
    // points, and the flag is written as 0, not left at 0xAB.
    ASSERT_EQ(BILExtractEntryPoint(&R), 1);
    ASSERT_NE(R.outWords, nullptr);
    EXPECT_EQ(R.outWords[0], 0x07230203u);
    EXPECT_EQ(countOpcode(R.outWords, R.outWordCount, 15), C.EntryPoints)
        << (C.Name ? C.Name : "no name");
    EXPECT_EQ(R.hasTessellationPrimitive, C.HasPrimitive);
  }
}

TEST(BILExtractEntryPointTest, StripsDebugInformation) {
  std::vector<uint32_t> Words = assemble(tessellationModule("Isolines"));
  for (uint8_t Strip : {0, 1}) {
    Allocator A;
    BilExtractRequest R = requestFor(Words, A);
    R.entryPointName = "main";
    R.stage = ExtractStageTessEval;
    R.stripDebugInfo = Strip;
    ASSERT_EQ(BILExtractEntryPoint(&R), 1);
    // Opcode 5 is OpName. Comparing the two truths checks both ways: names must be gone with Strip
    // 1 and still there with Strip 0.
    EXPECT_EQ(countOpcode(R.outWords, R.outWordCount, 5) == 0, Strip == 1);
  }
}

TEST(BILExtractEntryPointTest, FailuresLeaveTheOutputAlone) {
  std::vector<uint32_t> Garbage = {0x12345678, 0x00010000, 0, 10, 0, 0x00020011, 1, 2};
  std::vector<uint32_t> Valid = assemble(tessellationModule("Quads"));
  Allocator A;
  BilExtractRequest R = requestFor(Garbage, A);
  EXPECT_EQ(BILExtractEntryPoint(&R), 0);
  EXPECT_TRUE(untouched(R));
  std::vector<uint32_t> Short = {0x07230203, 0x00010000};
  R = requestFor(Short, A);
  EXPECT_EQ(BILExtractEntryPoint(&R), 0);
  EXPECT_TRUE(untouched(R));
  EXPECT_EQ(BILExtractEntryPoint(nullptr), 0);
  // A driver that gives no memory for the output gets a failure, not an
  // empty success.
  R = requestFor(Valid, A);
  // The request points to A, so the refusal reaches it though set afterwards. queryOnly is 0, so
  // the export needs memory for its output.
  A.Refuse = true;
  EXPECT_EQ(BILExtractEntryPoint(&R), 0);
  EXPECT_TRUE(untouched(R));
}

// Calls share kept contexts: a failed call's errors must not fail the
// next one, nor a good call hide the next one's errors. More calls than
// contexts are kept, failures and successes by turns.
TEST(BILExtractEntryPointTest, ErrorsStayWithTheirCall) {
  std::vector<uint32_t> Garbage = {0x12345678, 0x00010000, 0, 10, 0, 0x00020011, 1, 2};
  std::vector<uint32_t> Valid = assemble(tessellationModule("Quads"));
  Allocator A;
  for (int Call = 0; Call < 12; ++Call) {
    // Calls 0, 3, 6 and 9 get the garbage, so each failure is followed by two successes and each
    // failure but the first follows one.
    bool Good = Call % 3 != 0;
    BilExtractRequest R = requestFor(Good ? Valid : Garbage, A);
    R.entryPointName = "main";
    R.stage = ExtractStageTessEval;
    ASSERT_EQ(BILExtractEntryPoint(&R), Good ? 1 : 0) << "call " << Call;
    if (Good) {
      EXPECT_NE(R.outWordCount, 0u);
      EXPECT_EQ(R.tessellationPrimitive, 2u);
    } else {
      EXPECT_TRUE(untouched(R));
    }
  }
}

// Drivers extract on several threads at once, and the calls share the kept
// contexts; scripts/sanitize-spirv.sh --threads runs this under
// ThreadSanitizer. Every call gets the same words back.
TEST(BILExtractEntryPointTest, TwoThreadsShareTheKeptContexts) {
  std::vector<uint32_t> Valid = assemble(tessellationModule("Quads"));
  std::vector<uint32_t> Garbage = {0x12345678, 0x00010000, 0, 10, 0, 0x00020011, 1, 2};
  auto Extract = [&](std::vector<std::vector<uint32_t>> &Outputs, bool &Failed) {
    // One for each thread, as Blocks has no lock. The words are copied into Outputs because A
    // frees its blocks when the lambda ends.
    Allocator A;
    for (int Call = 0; Call < 20; ++Call) {
      // Calls 0, 4, 8, 12 and 16 fail by design, which leaves the 15 outputs per thread expected
      // below.
      bool Good = Call % 4 != 0;
      BilExtractRequest R = requestFor(Good ? Valid : Garbage, A);
      R.entryPointName = "main";
      R.stage = ExtractStageTessEval;
      if (BILExtractEntryPoint(&R) != (Good ? 1 : 0))
        Failed = true;
      else if (Good)
        Outputs.emplace_back(R.outWords, R.outWords + R.outWordCount);
    }
  };
  std::vector<std::vector<uint32_t>> First, Second;
  bool FirstFailed = false, SecondFailed = false;
  std::thread A([&] { Extract(First, FirstFailed); });
  std::thread B([&] { Extract(Second, SecondFailed); });
  A.join();
  B.join();
  EXPECT_FALSE(FirstFailed);
  EXPECT_FALSE(SecondFailed);
  // Fatal, because the loop below indexes Second by First's size.
  ASSERT_EQ(First.size(), 15u);
  ASSERT_EQ(Second.size(), 15u);
  for (size_t I = 0; I < First.size(); ++I) {
    EXPECT_EQ(First[I], First.front()) << I;
    EXPECT_EQ(Second[I], First.front()) << I;
  }
}

#ifdef SPV_VIEWPORT_SHADER_DIR
// Both entry points of a linked module extract to modules spirv-val takes.
TEST(BILExtractEntryPointTest, LinkedModuleEntryPointsValidate) {
  std::string Path = std::string(SPV_VIEWPORT_SHADER_DIR) + "/linked.spv";
  std::ifstream In(Path, std::ios::binary);
  std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> Words(Bytes.size() / 4);
  std::memcpy(Words.data(), Bytes.data(), Words.size() * 4);
  for (const char *Name : {"first", "second"}) {
    Allocator A;
    BilExtractRequest R = requestFor(Words, A);
    R.entryPointName = Name;
    R.stage = ExtractStageVertex;
    ASSERT_EQ(BILExtractEntryPoint(&R), 1) << Name;
    EXPECT_EQ(countOpcode(R.outWords, R.outWordCount, 15), 1u);
    // Without spirv-val the extraction and the entry-point count are still checked for both names;
    // only the validation is left out.
    if (std::system("command -v spirv-val > /dev/null 2>&1") != 0)
      continue;
    // The process id keeps test processes running side by side from writing the same file.
    std::string Out = (std::filesystem::temp_directory_path() /
                       ("bil-extract-" + std::to_string(::getpid()) + ".spv"))
                          .string();
    {
      // The inner block closes the file, so its bytes are written out before spirv-val opens it.
      std::ofstream File(Out, std::ios::binary);
      File.write(reinterpret_cast<const char *>(R.outWords), R.outWordCount * 4);
    }
    EXPECT_EQ(std::system(("spirv-val --target-env vulkan1.1 " + Out).c_str()), 0) << Name;
    std::filesystem::remove(Out);
  }
}
#endif

} // namespace
