//===- GLSLCompileStandInTest.cpp - The back end's GLSL compile form -----===//
//
// What the stand-in back end reads from a shader's records and gives back:
// the output table, the input records, the feature bit, the constant bank,
// the kept input record and its failure switches; and its render-target
// setups.
//
//===----------------------------------------------------------------------===//
#include "kld_polyvex.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Serves as the allocation callback of the contexts made here. The block comes from calloc, so it
// starts out zeroed and has to be released with free, which the tests pass beside it.
void *zeroAlloc(size_t Size) { return calloc(1, Size); }

// A test fills Records through add or move, adjusts Input where it needs to, and runs compile,
// which leaves its answer in Program. The fixture owns the context and the program, so a test that
// stops at an ASSERT still has both released.
class GLSLCompileForm : public ::testing::Test {
protected:
  void SetUp() override {
    Context =
        KLDPolyvexCreateContext(0, zeroAlloc, free, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(Context, nullptr);
    // All other fields of Input stay zero, so a test sets just the ones it is about.
    Input.flags0 = KLD_COMPILE_FORM_GLSL_BITS;
  }
  void TearDown() override {
    // The program goes before the context because its clean-up takes the context. A refused
    // compile leaves code null, and then there is nothing to release.
    if (Program.code)
      KLDCleanupPolyvexHw(Context, &Program);
    KLDPolyvexDestroyContext(Context);
  }

  // The reference points into Records and holds only until the next add, which may move the
  // vector's storage. Fill one record before adding another, or reserve the room first as the
  // tests do.
  PolyvexInst &add(uint32_t Opcode) {
    Records.emplace_back();
    Records.back().opcode = Opcode;
    return Records.back();
  }
  // Links the records in order; call after the last add.
  int compile() {
    // Links are pointers into Records, so they would dangle if the vector grew after this loop.
    // Each call sets them anew, which means a test that wants a broken list has to link it by hand
    // and call the back end directly.
    for (size_t I = 0; I != Records.size(); ++I) {
      Records[I].next = I + 1 != Records.size() ? &Records[I + 1] : nullptr;
      Records[I].prev = I ? &Records[I - 1] : nullptr;
    }
    // data() of an empty vector need not be null, so an empty list is passed as null explicitly.
    return KLDPolyvexCompileToHw(Context, Records.empty() ? nullptr : Records.data(), &Outputs,
                                 &Input, &Program);
  }
  // A move of input components into output components.
  void move(uint32_t OutputRegister, uint8_t WriteMask, uint32_t InputRegister, uint16_t Swizzle) {
    PolyvexInst &I = add(190);
    I.dest.regKind = 12;
    I.dest.regNumber = OutputRegister;
    // For a destination the swizzle field is a write mask: bit n stands for component
    // OutputRegister + n, so register 9 with mask 0x4 writes component 11.
    I.dest.swizzle = WriteMask;
    I.src[0].regKind = 23;
    // A source swizzle holds three bits a lane with x lowest. 1672 is 0 + 1 * 8 + 2 * 64 + 3 * 512
    // and so picks x y z w, while 585 is 1 + 8 + 64 + 512 and picks y in all four lanes.
    I.src[0].regNumber = InputRegister;
    I.src[0].swizzle = Swizzle;
  }

  KLDPolyvexContext *Context = nullptr;
  std::vector<PolyvexInst> Records;
  PolyvexOutputDescription Outputs = {};
  PolyvexHwCompileInput Input = {};
  PolyvexHwProgram Program = {};
};

// A written component maps to its own number and the others hold -1. The move after the return
// must not bring in components 20 to 23, and the instruction count of 3 shows that the program
// stops at the return.
TEST_F(GLSLCompileForm, OutputTableNamesTheComponentsWrittenUpToTheReturn) {
  Records.reserve(4);
  move(4, 0x3, 0, 0);  // components 4 and 5
  move(9, 0x4, 0, 0);  // component 11
  add(140);            // main ends here, and no function follows it
  move(20, 0xf, 0, 0); // never reached
  ASSERT_EQ(compile(), 0);
  for (int R = 0; R != KLD_HW_OUTPUT_REGISTERS; ++R) {
    SCOPED_TRACE(R);
    const bool Written = R == 4 || R == 5 || R == 11;
    EXPECT_EQ(Program.outputTable[R], Written ? R : -1);
    EXPECT_EQ(Program.geometryOutputTable[R], 0) << "only geometry fills the second table";
  }
  EXPECT_EQ(Program.geometryTableInUse, 0);
  ASSERT_NE(Program.code, nullptr);
  const auto *Description = static_cast<const PolyvexHwDescription *>(Program.description);
  ASSERT_NE(Description, nullptr);
  EXPECT_EQ(Description->instCount, 3u);
}

TEST_F(GLSLCompileForm, GeometryGetsTheSameTableInItsStreamSlot) {
  Input.stage = KLD_STAGE_GEOMETRY;
  Records.reserve(2);
  move(0, 0xf, 0, 0);
  add(140);
  ASSERT_EQ(compile(), 0);
  EXPECT_EQ(Program.geometryTableInUse, 1);
  for (int R = 0; R != KLD_HW_OUTPUT_REGISTERS; ++R)
    EXPECT_EQ(Program.geometryOutputTable[R], Program.outputTable[R]) << R;
  // Mask 0xf at component 0 fills entries 0 to 3, so entry 4 is the first one left at -1.
  EXPECT_EQ(Program.outputTable[3], 3);
  EXPECT_EQ(Program.outputTable[4], -1);
}

TEST_F(GLSLCompileForm, InputRecordsListTheComponentsReadInOrderOfFirstUse) {
  Records.reserve(4);
  // The write mask is x alone, yet all four lanes of the swizzle are recorded: 8 + 0 up to 8 + 3.
  move(0, 0x1, 8, 1672); // x y z w of the register at component 8
  move(1, 0x1, 9, 0);    // component 9 again: no new record
  move(2, 0x1, 40, 585); // y of component 40: 41
  add(140);
  ASSERT_EQ(compile(), 0);
  ASSERT_EQ(Program.inputRecordCount, 5u);
  ASSERT_NE(Program.inputRecords, nullptr);
  const uint32_t Expected[] = {8, 9, 10, 11, 41};
  for (unsigned K = 0; K != 5; ++K) {
    EXPECT_EQ(Program.inputRecords[K].kind, 0u);
    EXPECT_EQ(Program.inputRecords[K].registerNumber, Expected[K]);
  }
}

// Fragment inputs (file 1) hold four components a register: the records
// name 4 x register + lane, beside the per-component file 23.
TEST_F(GLSLCompileForm, FragmentInputReadsAreRecordedFourComponentsARegister) {
  Records.reserve(3);
  move(0, 0x1, 2, 585); // y of fragment input register 2: component 9
  // move sets file 23 on its source, so the file is changed afterwards on the record it has just
  // added. Lane y is 1, which gives 4 * 2 + 1 = 9.
  Records.back().src[0].regKind = 1;
  move(1, 0x1, 3, 0); // x of per-component input 3
  add(140);
  ASSERT_EQ(compile(), 0);
  ASSERT_EQ(Program.inputRecordCount, 2u);
  EXPECT_EQ(Program.inputRecords[0].registerNumber, 9u);
  EXPECT_EQ(Program.inputRecords[1].registerNumber, 3u);
}

// The source is in file 15, neither 23 nor 1, so it does not count as an input. The record list is
// then null as well as empty, and feature bit 0, which a discard sets, stays clear.
TEST_F(GLSLCompileForm, ShaderReadingNoInputHasNoInputRecordsAndNoFeature) {
  Records.reserve(2);
  PolyvexInst &I = add(190);
  I.dest.regKind = 0; // a temporary
  I.src[0].regKind = 15;
  add(140);
  ASSERT_EQ(compile(), 0);
  EXPECT_EQ(Program.inputRecordCount, 0u);
  EXPECT_EQ(Program.inputRecords, nullptr);
  EXPECT_EQ(Program.featureFlags & 1u, 0u);
}

TEST_F(GLSLCompileForm, DiscardNeedsTheFeatureBit) {
  Records.reserve(2);
  add(136);
  add(140);
  ASSERT_EQ(compile(), 0);
  EXPECT_EQ(Program.featureFlags & 1u, 1u);
}

TEST_F(GLSLCompileForm, KeepsTheWholeInputOfTheLastCompile) {
  Input.stage = KLD_STAGE_VERTEX;
  Input.registerCodes[7] = 65;
  const uint32_t Ranges[4] = {0, 8, 16, 20};
  uint32_t Pairs[2] = {3, 5};
  Input.bindings[3].rangeCount = 2;
  Input.bindings[3].ranges = Ranges;
  Input.blockRangePairCount = 1;
  Input.blockRangePairs = Pairs;
  Records.reserve(1);
  add(140);
  ASSERT_EQ(compile(), 0);
  PolyvexHwCompileInput Kept = {};
  ASSERT_EQ(KLDStandInLastGLSLCompileInput(&Kept), 0);
  // The comparison is bytewise and so covers the pointers: the kept record has to hold the
  // addresses of Ranges and Pairs themselves, unlike the constant words, which are copied.
  EXPECT_EQ(memcmp(&Kept, &Input, sizeof(Input)), 0);
}

// The constant bank goes into the program's description, and into the kept
// input as a copy of its own: the compiler's arrays live for the call only.
TEST_F(GLSLCompileForm, ConstantBankIsCopiedForTheDriverAndTheKeptInput) {
  uint32_t Mask[1] = {0x0Fu};
  uint32_t Words[8] = {1, 2, 3, 4, 0, 0, 0, 0};
  Input.constantWordCount = 8;
  Input.constantMask = Mask;
  Input.constantWords = Words;
  Records.reserve(1);
  add(140);
  ASSERT_EQ(compile(), 0);
  // Changing both arrays after the compile shows whether the description or the kept input still
  // refers to them: 0x0F and 1 have to survive.
  Mask[0] = 0;
  Words[0] = 99;
  const auto *D = static_cast<const PolyvexHwDescription *>(Program.description);
  ASSERT_NE(D, nullptr);
  ASSERT_EQ(D->constantWordCount, 8u);
  EXPECT_EQ(D->constantMask[0], 0x0Fu);
  EXPECT_EQ(std::vector<uint32_t>(D->constantWords, D->constantWords + 8),
            (std::vector<uint32_t>{1, 2, 3, 4, 0, 0, 0, 0}));
  PolyvexHwCompileInput Kept = {};
  ASSERT_EQ(KLDStandInLastGLSLCompileInput(&Kept), 0);
  ASSERT_EQ(Kept.constantWordCount, 8u);
  EXPECT_NE(Kept.constantWords, Words);
  EXPECT_EQ(Kept.constantMask[0], 0x0Fu);
  EXPECT_EQ(Kept.constantWords[0], 1u);
}

// Each refusal has to leave code and description null and the live count where it was, so that the
// caller has nothing to clean up.
TEST_F(GLSLCompileForm, RefusedListsAndTheSwitchLeaveTheProgramEmpty) {
  struct Row {
    const char *Name;
    uint32_t Opcode;
    bool Cycle, Switch;
  };
  const Row Rows[] = {
      {"unknown opcode", 213, false, false},
      {"list links back", 190, true, false},
      {"failure switch", 190, false, true},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    Records.clear();
    Records.reserve(2);
    add(R.Opcode);
    add(190);
    // Linked by hand, because compile would set the links again and undo the cycle made below.
    for (size_t I = 0; I != Records.size(); ++I)
      Records[I].next = I + 1 != Records.size() ? &Records[I + 1] : nullptr;
    if (R.Cycle)
      Records[1].next = &Records[0];
    // Set for each row and cleared right after the call, so one row's failure carries neither into
    // the next row nor into another test.
    KLDStandInSetCompileFails(R.Switch);
    const unsigned LiveBefore = KLDStandInLiveHwPrograms();
    EXPECT_NE(KLDPolyvexCompileToHw(Context, Records.data(), &Outputs, &Input, &Program), 0);
    KLDStandInSetCompileFails(0);
    EXPECT_EQ(Program.code, nullptr);
    EXPECT_EQ(Program.description, nullptr);
    EXPECT_EQ(KLDStandInLiveHwPrograms(), LiveBefore);
  }
  EXPECT_NE(KLDPolyvexCompileToHw(Context, nullptr, &Outputs, &Input, &Program), 0)
      << "a shader without records";
}

// User is the string handed over when the context was made. The text is cut to 255 characters, and
// each message replaces the one before it, so a test sees the last.
void keepMessage(void *User, const char *Format, va_list Args) {
  char Text[256];
  vsnprintf(Text, sizeof Text, Format, Args);
  *static_cast<std::string *>(User) = Text;
}

// The functions after main follow its return in the program, and the
// messages number their records in that order.
TEST_F(GLSLCompileForm, MessagesNumberTheRecordsAfterMainInProgramOrder) {
  struct Row {
    const char *Name;
    // Runs after the records are linked, so it may damage an opcode, an operand or a link. Records
    // 0 and 1 are main, records 2 to 4 the function after it.
    void (*Break)(std::vector<PolyvexInst> &);
    const char *Message;
  };
  const Row Rows[] = {
      {"unknown opcode", [](std::vector<PolyvexInst> &R) { R[4].opcode = 213; },
       "Unknown opcode 213 in record 4."},
      {"operand out of range", [](std::vector<PolyvexInst> &R) { R[3].src[0].regKind = 40; },
       "Operand 1 of record 3 (opcode 190) is out of range."},
      {"a function linking back into main", [](std::vector<PolyvexInst> &R) { R[4].next = &R[1]; },
       "Instruction list does not end: record 5 links back."},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    std::string Message;
    // The fixture's context has no message callback, so each row makes a context of its own with
    // Message as the user pointer.
    KLDPolyvexContext *Reporting = KLDPolyvexCreateContext(0, zeroAlloc, free, &Message,
                                                           keepMessage, nullptr, nullptr, nullptr);
    ASSERT_NE(Reporting, nullptr);
    // main: a move and its return; then a function of a move and a return.
    Records.clear();
    Records.reserve(5);
    move(0, 0x1, 0, 0);
    add(140);
    add(145);
    move(1, 0x1, 0, 0);
    add(140);
    for (size_t I = 0; I != Records.size(); ++I)
      Records[I].next = I + 1 != Records.size() ? &Records[I + 1] : nullptr;
    // In the last row the walk takes records 0 to 4 and then meets record 1 again as its sixth
    // step, which is the 5 in the message. In the operand row, src[0] is reported as operand 1.
    R.Break(Records);
    EXPECT_NE(KLDPolyvexCompileToHw(Reporting, Records.data(), &Outputs, &Input, &Program), 0);
    EXPECT_EQ(Message, R.Message);
    EXPECT_EQ(Program.code, nullptr);
    KLDPolyvexDestroyContext(Reporting);
  }
}

TEST_F(GLSLCompileForm, AnInputWhoseListsAreNotThereIsRefused) {
  KLDRenderTargetSetup Foreign = {};
  struct Row {
    const char *Name;
    // A plain function pointer can only hold a lambda without captures, so the foreign setup is
    // handed in as a parameter.
    void (*Break)(PolyvexHwCompileInput &, KLDRenderTargetSetup *);
  };
  const Row Rows[] = {
      {"ranges counted, none given",
       [](PolyvexHwCompileInput &In, KLDRenderTargetSetup *) { In.bindings[4].rangeCount = 2; }},
      {"block-range pairs counted, none given",
       [](PolyvexHwCompileInput &In, KLDRenderTargetSetup *) { In.blockRangePairCount = 1; }},
      {"constant words counted, none given",
       [](PolyvexHwCompileInput &In, KLDRenderTargetSetup *) { In.constantWordCount = 4; }},
      {"a setup the back end did not make",
       [](PolyvexHwCompileInput &In, KLDRenderTargetSetup *S) { In.renderTargets[0] = S; }},
  };
  Records.reserve(1);
  add(140);
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    // Starts again from a zeroed input to drop the damage done by the row before. That wipes the
    // flags from SetUp as well, so they are set once more.
    Input = PolyvexHwCompileInput();
    Input.flags0 = KLD_COMPILE_FORM_GLSL_BITS;
    R.Break(Input, &Foreign);
    EXPECT_NE(compile(), 0);
    EXPECT_EQ(Program.code, nullptr);
  }
}

TEST_F(GLSLCompileForm, CleanupReleasesTheProgram) {
  Records.reserve(1);
  add(140);
  // The counter takes no context and may include programs of others, so the test compares it with
  // a value read beforehand instead of a fixed number.
  const unsigned LiveBefore = KLDStandInLiveHwPrograms();
  ASSERT_EQ(compile(), 0);
  EXPECT_EQ(KLDStandInLiveHwPrograms(), LiveBefore + 1);
  KLDCleanupPolyvexHw(Context, &Program);
  EXPECT_EQ(KLDStandInLiveHwPrograms(), LiveBefore);
  // The null code also keeps TearDown from cleaning the same program a second time.
  EXPECT_EQ(Program.code, nullptr);
}

TEST(RenderTargetSetups, TargetsCopyTheCompilersListAndEveryOneIsDestroyed) {
  KLDPolyvexContext *Context =
      KLDPolyvexCreateContext(0, zeroAlloc, free, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(Context, nullptr);
  const KLDRenderTargetDesc List[] = {{1, 4, 8, 2}, {0, 3, 0, 0}};
  const unsigned LiveBefore = KLDStandInLiveRenderTargetSetups();
  KLDRenderTargetSetup *Setup = KLDPolyvexCreateRenderTargetSetup(Context, List, 2, 0, 8, 1, 0);
  ASSERT_NE(Setup, nullptr);
  EXPECT_EQ(KLDStandInLiveRenderTargetSetups(), LiveBefore + 1);
  ASSERT_EQ(Setup->count, 2u);
  for (unsigned T = 0; T != 2; ++T) {
    EXPECT_EQ(Setup->targets[T].kind, List[T].kind);
    EXPECT_EQ(Setup->targets[T].size, List[T].size);
    EXPECT_EQ(Setup->targets[T].base, List[T].base);
    EXPECT_EQ(Setup->targets[T].extra, List[T].extra);
  }
  KLDPolyvexDestroyRenderTargetSetup(Context, Setup);
  EXPECT_EQ(KLDStandInLiveRenderTargetSetups(), LiveBefore);
  // This setup lives on the stack and was not made by the back end, so destroying it must not
  // lower the live count.
  KLDRenderTargetSetup Foreign = {};
  KLDPolyvexDestroyRenderTargetSetup(Context, &Foreign); // refused: not ours
  EXPECT_EQ(KLDStandInLiveRenderTargetSetups(), LiveBefore);

  // With 0 set, the next creation returns null. The switch takes no context and could reach into
  // later tests, so it is put back to -1 straight after that one call.
  KLDStandInFailRenderTargetSetups(0);
  EXPECT_EQ(KLDPolyvexCreateRenderTargetSetup(Context, List, 2, 0, 8, 1, 0), nullptr);
  KLDStandInFailRenderTargetSetups(-1);
  EXPECT_EQ(KLDStandInLiveRenderTargetSetups(), LiveBefore);
  KLDPolyvexDestroyContext(Context);
}

} // namespace
