// The plain utility entry points: the process-wide setting, the release of
// a program's members, and the viewport-index scan of raw words, on sound
// and on malformed streams.
#include "bil_compiler.h"

#include "spirv/model/BilSettings.h"
#include "spirv/reader/SpvWordScan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace pxc;

namespace {

enum : uint32_t {
  WordOpName = 5,
  WordOpEntryPoint = 15,
  WordOpExecutionMode = 16,
  WordOpCapability = 17,
  WordOpDecorate = 71,
  WordOpTypeVoid = 19,
  WordBuiltIn = 11,
  WordViewportIndex = 10,
  WordLocation = 30,
};

// A module's words, instruction by instruction.
class Words {
public:
  Words() : W{0x07230203, 0x00010000, 0, 100, 0} {}
  // Appends one instruction: Operands, then Text as a string literal, then After, which is where
  // an entry point's interface ids go. It returns the object itself for chaining, and taking .W at
  // the end of a chain copies the words out before the temporary goes.
  Words &op(uint32_t Opcode, std::vector<uint32_t> Operands, const std::string &Text = "",
            std::vector<uint32_t> After = {}) {
    std::vector<uint32_t> Body = Operands;
    // OpEntryPoint gets a string even for an empty Text: one zero word.
    if (!Text.empty() || Opcode == WordOpEntryPoint) {
      // Rounds up with room for at least one zero byte: 3 characters take (3 + 4) / 4 = 1 word, 4
      // characters take 2.
      std::vector<uint32_t> Packed((Text.size() + 4) / 4, 0);
      std::memcpy(Packed.data(), Text.data(), Text.size());
      Body.insert(Body.end(), Packed.begin(), Packed.end());
    }
    Body.insert(Body.end(), After.begin(), After.end());
    // The count includes this leading word: a viewport-index decoration has three operands, so it
    // starts with 4 << 16 | 71.
    W.push_back(static_cast<uint32_t>(Body.size() + 1) << 16 | Opcode);
    W.insert(W.end(), Body.begin(), Body.end());
    return *this;
  }
  Words &entryPoint(uint32_t Model, uint32_t Function, const std::string &Name,
                    std::vector<uint32_t> Interface) {
    return op(WordOpEntryPoint, {Model, Function}, Name, Interface);
  }
  Words &viewportIndex(uint32_t Id) {
    return op(WordOpDecorate, {Id, WordBuiltIn, WordViewportIndex});
  }
  std::vector<uint32_t> W;
};

uint32_t ask(const std::vector<uint32_t> &W, uint32_t Stage, const char *Name) {
  BILStream Stream = {};
  Stream.words = W.data();
  Stream.wordCount = W.size();
  Stream.entryPointName = Name;
  Stream.stage = Stage;
  return BILEntryPointUsesViewportIndex(&Stream);
}

// Two fragment entry points; only "second" lists the WordViewportIndex
// variable 30. Variable 31 also carries WordViewportIndex and is listed by
// neither.
std::vector<uint32_t> twoEntryPoints() {
  // "vert" lists 30 as well, so the answer depends on stage and name together. 31 is decorated
  // before 30, so a scan that gave up at the first decoration would miss 30. "first" lists 21,
  // whose decoration follows OpTypeVoid: reading that far would turn its answer into 1.
  return Words()
      .op(WordOpCapability, {1})
      .entryPoint(4, 1, "first", {20, 21})
      .entryPoint(4, 2, "second", {20, 30})
      .entryPoint(0, 3, "vert", {30})
      .op(WordOpExecutionMode, {1, 7})
      .op(WordOpName, {30}, "vp")
      .viewportIndex(31)
      .op(WordOpDecorate, {20, WordLocation, 0})
      .viewportIndex(30)
      .op(WordOpTypeVoid, {40})
      .viewportIndex(21) // after the annotations: never seen
      .W;
}

TEST(BILEntryPointUsesViewportIndex, FindsTheNamedEntryPointsInterface) {
  std::vector<uint32_t> W = twoEntryPoints();
  // The misses cover a right name with the wrong stage, a prefix of a name, an empty name, and
  // stages past the last one that BILStageModels maps.
  const struct {
    uint32_t Stage;
    const char *Name;
    uint32_t Expected;
  } Cases[] = {
      {4, "second", 1}, {4, "first", 0}, {0, "second", 0},  {4, "third", 0},         {0, "vert", 1},
      {4, "secon", 0},  {4, "", 0},      {12, "second", 0}, {0xFFFFFFFF, "vert", 0},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(ask(W, C.Stage, C.Name), C.Expected) << C.Stage << " " << C.Name;
}

TEST(BILEntryPointUsesViewportIndex, InterfaceStartsAfterTheNameWords) {
  // Names of 3 and 4 characters take one and two words.
  for (const char *Name : {"abc", "abcd", "abcdefg", "abcdefgh"}) {
    // 9 is the only interface id, so a list read one word late misses it; below, with 8 listed,
    // the same decoration must not count.
    std::vector<uint32_t> W = Words().entryPoint(4, 1, Name, {9}).viewportIndex(9).W;
    EXPECT_EQ(ask(W, 4, Name), 1u) << Name;
    W = Words().entryPoint(4, 1, Name, {8}).viewportIndex(9).W;
    EXPECT_EQ(ask(W, 4, Name), 0u) << Name;
  }
}

TEST(BILEntryPointUsesViewportIndex, MalformedWordsEndTheScan) {
  std::vector<uint32_t> Good = twoEntryPoints();
  ASSERT_EQ(ask(Good, 4, "second"), 1u);
  // The word positions of the instructions, to break them one by one.
  std::vector<size_t> Starts;
  for (size_t I = 5; I < Good.size(); I += Good[I] >> 16)
    Starts.push_back(I);

  std::vector<std::vector<uint32_t>> Broken;
  for (size_t Start : Starts) {
    std::vector<uint32_t> W = Good;
    // A scan that stepped by this 0 would stay on the same word forever.
    W[Start] &= 0xFFFF; // a word count of 0
    Broken.push_back(W);
    W = Good;
    W[Start] = (0xFFFFu << 16) | (W[Start] & 0xFFFF); // running past the end
    Broken.push_back(W);
  }
  // Every shorter prefix, from no words at all through a cut inside the header to a lost last
  // word.
  for (size_t Cut = 0; Cut < Good.size(); ++Cut)
    Broken.emplace_back(Good.begin(), Good.begin() + Cut);
  // A name without its zero inside the instruction; fields cut short.
  Broken.push_back(Words().op(WordOpEntryPoint, {4, 1, 0x6f636573}).W);
  Broken.push_back(Words().op(WordOpEntryPoint, {4}).W);
  Broken.push_back(
      Words().entryPoint(4, 1, "second", {30}).op(WordOpDecorate, {30, WordBuiltIn}).W);
  Broken.push_back(Words().entryPoint(4, 1, "second", {30}).op(WordOpDecorate, {30}).W);

  for (const std::vector<uint32_t> &W : Broken) {
    // Either answer is allowed, because some breaks leave the entry point and the decoration of 30
    // readable, such as one in the last instruction.
    uint32_t Answer = ask(W, 4, "second");
    EXPECT_LE(Answer, 1u);
    // A read outside the words shows under the sanitizers; here, every
    // answer must come back.
  }
  BILStream Stream = {};
  EXPECT_EQ(BILEntryPointUsesViewportIndex(nullptr), 0u);
  EXPECT_EQ(BILEntryPointUsesViewportIndex(&Stream), 0u);
  Stream.words = Good.data();
  Stream.wordCount = Good.size();
  EXPECT_EQ(BILEntryPointUsesViewportIndex(&Stream), 0u) << "no name";
  Stream.entryPointName = "second";
  Stream.stage = 4;
  Stream.wordCount = 3;
  EXPECT_EQ(BILEntryPointUsesViewportIndex(&Stream), 0u) << "shorter than its header";
}

TEST(BILEntryPointUsesViewportIndex, SearchResumesAfterEachDecoration) {
  std::vector<uint32_t> W = Words()
                                .entryPoint(3, 1, "main", {12})
                                .viewportIndex(10)
                                .viewportIndex(11)
                                .viewportIndex(12)
                                .W;
  // The entry point takes one leading word, model, function, two words for "main" and one
  // interface id, six in all, so the first decoration starts at 11.
  EXPECT_EQ(findViewportIndexDecoration(W, 5), 5u + 6) << "after the six words of the entry point";
  // 12 is decorated last, so the two unlisted hits before it must not end the search.
  EXPECT_EQ(ask(W, 3, "main"), 1u);
}

#ifdef SPV_VIEWPORT_SHADER_DIR
std::vector<uint32_t> readModule(const std::string &Name) {
  std::ifstream In(std::string(SPV_VIEWPORT_SHADER_DIR) + "/" + Name, std::ios::binary);
  std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> W(Bytes.size() / 4);
  std::memcpy(W.data(), Bytes.data(), W.size() * 4);
  return W;
}

TEST(BILEntryPointUsesViewportIndex, GlslangModules) {
  std::vector<uint32_t> Geometry = readModule("viewport_index.geom.spv");
  ASSERT_GT(Geometry.size(), 5u);
  EXPECT_EQ(ask(Geometry, 3, "main"), 1u);
  EXPECT_EQ(ask(Geometry, 0, "main"), 0u);
  std::vector<uint32_t> Linked = readModule("linked.spv");
  ASSERT_GT(Linked.size(), 5u);
  EXPECT_EQ(ask(Linked, 0, "second"), 1u) << "the viewport-layer vertex shader";
  EXPECT_EQ(ask(Linked, 0, "first"), 0u) << "its module-mate lists no such variable";
}
#endif

TEST(BILStageModels, StagesMapToExecutionModels) {
  // Stage and model agree up to 5; from stage 6 on the ray tracing models start at 5313, so 6
  // becomes 5313 and 11 becomes 5318.
  const uint32_t Models[] = {0, 1, 2, 3, 4, 5, 5313, 5314, 5315, 5316, 5317, 5318};
  for (uint32_t Stage = 0; Stage < 12; ++Stage)
    EXPECT_EQ(executionModelForStage(Stage), Models[Stage]);
  EXPECT_EQ(executionModelForStage(12), 0xFFFFFFFFu);
}

// A program whose every member BILDestroy frees is filled from malloc.
struct FilledProgram {
  BilProgram Program;
  BilAuxRecord Aux; // the caller's record
  // Gives each owned pointer a block of its own, so a missed or repeated free shows under a memory
  // checker. Program.aux and the borrowed buffers point into this object, which therefore must not
  // be copied or moved while in use.
  FilledProgram(bool WithLists, bool WithAux) {
    std::memset(&Program, 0, sizeof(Program));
    std::memset(&Aux, 0, sizeof(Aux));
    Program.instructions = std::malloc(64);
    Program.instructionCount = 4;
    Program.array536 = std::malloc(8);
    Program.array536Count = 2;
    Program.array552 = std::malloc(8);
    Program.array552Count = 1;
    Program.array3872 = std::malloc(4);
    Program.array3880 = std::malloc(4);
    if (WithLists) {
      auto *Head = static_cast<BilListHead *>(std::calloc(1, sizeof(BilListHead)));
      // Always the address of the link to fill next, first the head's and then the last node's, so
      // nodes are appended in order; calloc leaves the last link null.
      BilOuterNode **NextOuter = &Head->first;
      for (int O = 0; O < 2; ++O) {
        auto *Outer = static_cast<BilOuterNode *>(std::calloc(1, sizeof(BilOuterNode)));
        *NextOuter = Outer;
        NextOuter = &Outer->next;
        BilInnerNode **NextInner = &Outer->first;
        for (int I = 0; I < 3; ++I) {
          auto *Inner = static_cast<BilInnerNode *>(std::calloc(1, sizeof(BilInnerNode)));
          // The middle of three inner nodes points to Borrowed, which is no heap block, so
          // BILDestroy has to honour the flag and not free it.
          Inner->borrowed = I == 1;
          Inner->buffer = Inner->borrowed ? static_cast<void *>(Borrowed) : std::malloc(16);
          *NextInner = Inner;
          NextInner = &Inner->next;
        }
      }
      Program.lists = Head;
    }
    if (WithAux) {
      Aux.array8 = std::malloc(8);
      Aux.array24 = std::malloc(8);
      Program.aux = &Aux;
    }
  }
  char Borrowed[16] = {};
};

TEST(BILDestroy, FreesEveryMemberOnceAndClearsThem) {
  for (bool WithLists : {false, true}) {
    for (bool WithAux : {false, true}) {
      FilledProgram F(WithLists, WithAux);
      BILDestroy(&F.Program);
      EXPECT_EQ(F.Program.instructions, nullptr);
      EXPECT_EQ(F.Program.instructionCount, 0u);
      EXPECT_EQ(F.Program.array536, nullptr);
      EXPECT_EQ(F.Program.array536Count, 0u);
      EXPECT_EQ(F.Program.array552, nullptr);
      EXPECT_EQ(F.Program.lists, nullptr);
      EXPECT_EQ(F.Program.array3872, nullptr);
      EXPECT_EQ(F.Program.array3880, nullptr);
      EXPECT_EQ(F.Aux.array8, nullptr);
      EXPECT_EQ(F.Aux.array24, nullptr);
      EXPECT_EQ(F.Program.aux, WithAux ? &F.Aux : nullptr) << "the caller's record stays";
      BILDestroy(&F.Program); // frees nothing a second time
    }
  }
  BILDestroy(nullptr);
}

TEST(BILInit, StoresTheSettingAndIgnoresNull) {
  // Only the low byte decides the texel-buffer answer: 0x0001 and 0x0101 give true, 0x0100 and
  // 0x0200 false.
  for (uint16_t Value : {0x0001, 0x0100, 0x0101, 0x0200}) {
    BILInit(&Value);
    EXPECT_EQ(getBilSettings(), Value);
    EXPECT_EQ(areTexelBuffersTwoDimensional(), (Value & 0xFF) != 0);
  }
  BILInit(nullptr);
  EXPECT_EQ(getBilSettings(), 0x0200);
  BILDeInit();
  EXPECT_EQ(getBilSettings(), 0x0200) << "BILDeInit leaves the setting";
  // The setting is process-wide. A 0x0200 left here could be read by the next test before its
  // first store and fail its mask check.
  uint16_t Zero = 0;
  BILInit(&Zero);
}

// One thread stores while another reads: clean under the thread sanitizer.
TEST(BILInit, StoreRacesWithReadsCleanly) {
  std::thread Writer([] {
    for (uint16_t I = 0; I < 2000; ++I) {
      uint16_t Value = I & 1 ? 0x0101 : 0x0001;
      BILInit(&Value);
    }
  });
  unsigned Seen = 0;
  // Only 0x0001 and 0x0101 are stored, so a bit outside 0x0101 in the collected reads would be a
  // value nobody wrote.
  for (int I = 0; I < 2000; ++I)
    Seen |= getBilSettings();
  // Joined before the reset, or a late store could replace the zero.
  Writer.join();
  EXPECT_EQ(Seen & ~0x0101u, 0u);
  uint16_t Zero = 0;
  BILInit(&Zero);
}

} // namespace
