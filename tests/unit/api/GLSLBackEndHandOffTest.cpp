//===- GLSLBackEndHandOffTest.cpp - A GLSL program handed to the back end -===//
//
// Hand-made programs and tables go through the hand-off into the stand-in
// back end; the checks read the compile input the back end kept and the
// result's tables afterwards, and that every failure releases what the
// hand-off made.
//
//===----------------------------------------------------------------------===//
#include "api/glsl/BackEndHandOff.h"
#include "api/glsl/GLSLProgramBuild.h"
#include "api/glsl/PassThroughControlPoints.h"
#include "api/glsl/TexCoordRestriction.h"
#include "api/glsl/VaryingSlotRules.h"
#include "glsl/frontend/sema/Declarations.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace pxc;

// Named: unity builds compile the test files of this folder together.
namespace handoff_test {

// These are the values for Facts.shaderKind. The back end numbers its stages differently:
// FlagWordsPerStage expects kinds 0, 1, 2, 3 and 4 to arrive as stages 1, 0, 3, 2 and 4.
enum : uint32_t { Vertex = 0, Fragment = 1, Compute = 2, Geometry = 3, TessControl = 4 };

// Blocks start zeroed and come from the C heap, so they pair with the plain free that SetUp()
// passes beside this function and that TearDown() calls on the hardware program.
void *zeroAlloc(size_t Size) { return calloc(1, Size); }

// Turns a 256-bit register mask into an ascending list, so a failed comparison prints register
// numbers instead of words. Bit 40, for instance, is bit 8 of Words[1].
std::vector<unsigned> bitsOf(const uint32_t (&Words)[8]) {
  std::vector<unsigned> Bits;
  for (unsigned B = 0; B != 256; ++B)
    if (Words[B / 32] >> (B % 32) & 1)
      Bits.push_back(B);
  return Bits;
}

// A test fills Records, Entries, Slots and the facts, then calls handOff(), which links them and
// runs the hand-off. Afterwards Kept shows what the back end received, while Input, Result and the
// tables show what the caller is left with. TearDown() compares the live object counts with those
// SetUp() noted, so a leak fails the test that caused it.
class HandOff : public ::testing::Test {
protected:
  // Some tests also call this by hand between table rows. It sets only the pointers and objects
  // below, so such a test has to reset the other members itself.
  void SetUp() override {
    Context =
        KLDPolyvexCreateContext(0, zeroAlloc, free, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(Context, nullptr);
    InfoLogInit(&Log);
    State = std::make_unique<GLSLCompilerState>();
    State->infoLog = &Log;
    // These pointers are lost when a test assigns a fresh HandOffFacts, Input or Result, so those
    // resets must come before SetUp(), not after it.
    Facts.backEnd = Context;
    Facts.driverWords = DriverWords;
    Input.tessellation = &Tessellation;
    // Program and Table are members of the fixture, not heap blocks, so Result must not be given
    // to a function that frees its parts.
    Result.polyvexProgram = &Program;
    Result.interfaceTable = &Table;
    // Up to 64 records the vector does not reallocate, which keeps references from add() and the
    // next and prev addresses valid. Clearing it between rows keeps the capacity.
    Records.reserve(64);
    // The counts belong to the back end, not to this fixture, so they are compared with a starting
    // value and not with zero.
    LiveSetups = KLDStandInLiveRenderTargetSetups();
    LivePrograms = KLDStandInLiveHwPrograms();
  }
  void TearDown() override {
    // The cleanup call releases what the program holds, and the record itself is freed separately.
    // Both come before the leak counts are compared. The pointer is not cleared here, so a test
    // that calls TearDown() itself must reset Program before the next call, or the same record
    // would be freed twice.
    if (Program.hwProgram) {
      KLDCleanupPolyvexHw(Context, Program.hwProgram);
      free(Program.hwProgram);
    }
    EXPECT_EQ(KLDStandInLiveRenderTargetSetups(), LiveSetups) << "a setup leaked";
    EXPECT_EQ(KLDStandInLiveHwPrograms(), LivePrograms) << "a hardware program leaked";
    // The failure switches outlive the fixture. Putting them back here (0 for no compile failure,
    // -1 for no refused setup) keeps a test that stopped early at an ASSERT from making later
    // tests fail.
    KLDStandInSetCompileFails(0);
    KLDStandInFailRenderTargetSetups(-1);
    InfoLogFree(&Log);
    // Destroyed last, because the hardware cleanup above still needs the context.
    KLDPolyvexDestroyContext(Context);
  }

  PolyvexInst &add(uint32_t Opcode) {
    Records.emplace_back();
    Records.back().opcode = Opcode;
    return Records.back();
  }
  // Component counts single components, not vec4 registers, and bit N of Mask stands for Component
  // + N: writeOutput(9, 0x3) writes components 9 and 10.
  void writeOutput(uint32_t Component, uint8_t Mask) {
    PolyvexInst &I = add(190);
    I.dest.regKind = 12;
    I.dest.regNumber = Component;
    I.dest.swizzle = Mask;
    I.src[0].regKind = 15;
  }
  // Component is again a component number: 8 and 9 both lie in register 2, since a register has
  // four.
  void readInput(uint32_t Component) {
    PolyvexInst &I = add(190);
    I.src[0].regKind = 23;
    I.src[0].regNumber = Component;
  }
  // FirstRegister counts components too. For an ordinary output the slot key is FirstRegister / 4
  // + 1, so 4 gives key 2 and 40 gives key 11. Entries has no reserved capacity: finish with the
  // returned reference before calling entry() again, as the vector may move.
  GLSLInterfaceEntry &entry(uint32_t Storage, uint32_t FirstRegister) {
    Entries.emplace_back();
    Entries.back().storage = Storage;
    Entries.back().firstRegister = FirstRegister;
    Entries.back().elementCount = 1;
    Entries.back().registerStride = 4;
    Entries.back().hwRegister = -1; // as the table builder leaves it
    return Entries.back();
  }
  // Links the records (ending in a return) and the tables, and hands off.
  bool handOff(uint32_t Kind) {
    // A return is appended on each call, so a test that hands off the same records twice has to
    // remove the earlier one first.
    add(140);
    // Linking waits until the last record is in place; the first record's prev and the last one's
    // next are null.
    for (size_t I = 0; I != Records.size(); ++I) {
      Records[I].next = I + 1 != Records.size() ? &Records[I + 1] : nullptr;
      Records[I].prev = I ? &Records[I - 1] : nullptr;
    }
    Program.instructions = Records.data();
    Table.entryCount = uint32_t(Entries.size());
    // An empty table is passed as a null pointer with count 0, not as whatever data() returns for
    // an empty vector.
    Table.entries = Entries.empty() ? nullptr : Entries.data();
    Result.outputSlotCount = uint32_t(Slots.size());
    Result.outputSlots = Slots.empty() ? nullptr : Slots.data();
    Facts.shaderKind = Kind;
    const bool Done = handOffToBackEnd(State.get(), Facts, Input, Result);
    // Kept is a copy taken during the compile. Pointers in it may refer to things the hand-off has
    // since released, so tests compare those with null and do not follow them.
    EXPECT_EQ(KLDStandInLastGLSLCompileInput(&Kept), 0);
    // Success and a hardware program go together, and so do failure and a logged internal error.
    // Checking both here applies the rule to each test that uses this helper.
    EXPECT_EQ(Done, Program.hwProgram != nullptr);
    EXPECT_EQ(Done, Log.internalErrors == 0);
    return Done;
  }

  KLDPolyvexContext *Context = nullptr;
  GLSLInfoLog Log;
  std::unique_ptr<GLSLCompilerState> State;
  // Both input and output: tests set words that steer the hand-off, and the pass-through test
  // reads back a word the hand-off wrote.
  uint32_t DriverWords[GLSL_DRIVER_WORD_COUNT] = {};
  HandOffFacts Facts;
  PolyvexTessellationInfo Tessellation = {};
  // The caller's input. Pointers the hand-off fills for the duration of the call, such as render
  // targets and block range pairs, are expected to be null here again afterwards.
  PolyvexHwCompileInput Input = {};
  PolyvexHwCompileInput Kept = {};
  GLSLPolyvexProgram Program = {};
  GLSLInterfaceTable Table = {};
  GLSLCompiledProgram Result = {};
  std::vector<PolyvexInst> Records;
  std::vector<GLSLInterfaceEntry> Entries;
  std::vector<GLSLOutputSlot> Slots;
  unsigned LiveSetups = 0, LivePrograms = 0;
};

// Each row runs on a rebuilt fixture, so flags, entries and slots from one stage cannot satisfy
// the checks of the next.
TEST_F(HandOff, FlagWordsPerStage) {
  struct Row {
    const char *Name;
    uint32_t Kind;
    uint32_t WorkGroup[3];
    bool WritesDepth, CountSlots;
    // Bits in a Set column must be on and bits in a Clear column must be off. A 0 in either column
    // checks nothing.
    uint32_t Stage, Flags0Set, Flags0Clear, Flags1Set, Flags1Clear;
  };
  // The compute rows multiply out to 128, 64 and 384 invocations; bit 0x10000 is expected for 128
  // and 384 but not for 64.
  const Row Rows[] = {
      {"compute of 16x8x1", Compute, {16, 8, 1}, false, false, 3, 0x10000, 0, 0, 0},
      {"compute of 8x8x1", Compute, {8, 8, 1}, false, false, 3, 0, 0x10000, 0, 0},
      {"compute of 3x128x1", Compute, {3, 128, 1}, false, false, 3, 0x10000, 0, 0, 0},
      {"fragment without gl_FragDepth", Fragment, {}, false, false, 0, 0x20000, 0, 0x400, 0},
      {"fragment writing gl_FragDepth", Fragment, {}, true, false, 0, 0, 0, 0, 0x400},
      {"vertex", Vertex, {}, false, false, 1, 0x100000, 0x200, 0, 0x2},
      {"vertex counting its slots", Vertex, {}, false, true, 1, 0x200, 0x100000, 0x2, 0},
      {"geometry", Geometry, {}, false, false, 2, 0x100000, 0x100, 0, 0},
      {"tessellation control", TessControl, {}, false, false, 4, 0, 0x100, 0, 0},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    // The first pass undoes the SetUp() that the test framework ran, and the framework's own
    // TearDown() closes the last row, so the calls stay paired. The resets sit between the two:
    // TearDown() still needs the old Program, and SetUp() fills pointers into the new records.
    TearDown();
    Records.clear();
    Entries.clear();
    Slots.clear();
    Input = PolyvexHwCompileInput();
    Program = GLSLPolyvexProgram();
    Result = GLSLCompiledProgram();
    Facts = HandOffFacts();
    SetUp();
    // Set beforehand so that the geometry and tessellation control rows, which list 0x100 as
    // clear, show that the hand-off removes the bit.
    Input.flags0 = 0x100;
    memcpy(Result.workGroupSize, R.WorkGroup, sizeof(R.WorkGroup));
    if (R.WritesDepth)
      entry(12, 0).builtIn = 169;
    Facts.countOutputSlots = R.CountSlots;
    // Given in every row, but the count is checked only where CountSlots is on: 3 slots reach the
    // back end as 2, with registers 0 and 1 in the mask although the row has no output slots and
    // writes nothing.
    Facts.outputSlotCount = 3;
    ASSERT_TRUE(handOff(R.Kind));
    // These bits are expected whatever the stage.
    EXPECT_EQ(Kept.flags0 & 0x40001000u, 0x40001000u);
    EXPECT_EQ(Kept.flags1 & 0x10u, 0x10u);
    EXPECT_EQ(Kept.stage, R.Stage);
    EXPECT_EQ(Kept.eight, 8u);
    EXPECT_EQ(Kept.flags0 & R.Flags0Set, R.Flags0Set);
    EXPECT_EQ(Kept.flags0 & R.Flags0Clear, 0u);
    EXPECT_EQ(Kept.flags1 & R.Flags1Set, R.Flags1Set);
    EXPECT_EQ(Kept.flags1 & R.Flags1Clear, 0u);
    if (R.CountSlots) {
      EXPECT_EQ(Kept.outputSlotsMinusOne, 2u);
      EXPECT_EQ(bitsOf(Kept.outputMask), (std::vector<unsigned>{0, 1}));
      EXPECT_EQ(Kept.registerCodes[1], 17u);
    }
  }
}

// The ranges {0, 10} and {10, 20} touch and become {0, 20}, {50, 60} stays apart, and the leading
// {0, 100} does not survive. Four ranges end as two.
TEST_F(HandOff, ConstantRangesAreCompactedUnderTheRangeWord) {
  GLSLRange Ranges[4] = {{0, 100}, {0, 10}, {10, 20}, {50, 60}};
  Program.constantRanges[2] = {4, 0, Ranges};
  Program.bufferWords[2] = 77;
  GLSLInterfaceEntry &Block = entry(7, 0);
  GLSLInterfaceBlock Blocks[2] = {};
  Blocks[0].entry = &Block;
  Blocks[0].elementCount = 1;
  Blocks[0].arraySize = 1;
  Blocks[0].firstBinding = 2;
  Blocks[0].next = &Blocks[1];
  // An array of two from binding 3 covers bindings 3 and 4, which is why 5 is checked as absent.
  Blocks[1].entry = &Block;
  Blocks[1].elementCount = 2;
  Blocks[1].arraySize = 2;
  Blocks[1].arrayed = 1;
  Blocks[1].firstBinding = 3;
  Table.blocks = Blocks;
  Table.blockCount = 2;
  DriverWords[GLSL_DRIVER_RANGE_WORD] = 2;
  DriverWords[GLSL_DRIVER_RANGE_LIMIT] = 8;
  ASSERT_TRUE(handOff(Vertex));
  const PolyvexConstantBinding &B = Kept.bindings[2];
  EXPECT_EQ(B.mode, 0u);
  ASSERT_EQ(B.rangeCount, 2u);
  // The ranges are compacted in place: the binding points at the program's own array, read as
  // pairs of words. rangeCount counts pairs, so 2 means four words.
  EXPECT_EQ(B.ranges, reinterpret_cast<const uint32_t *>(Ranges));
  EXPECT_EQ((std::vector<uint32_t>{Ranges[0].first, Ranges[0].end, Ranges[1].first, Ranges[1].end}),
            (std::vector<uint32_t>{0, 20, 50, 60}));
  EXPECT_EQ(B.bufferWord, 77u);
  EXPECT_EQ(B.present, 1);
  EXPECT_EQ(Kept.bindings[3].present, 1);
  EXPECT_EQ(Kept.bindings[4].present, 1);
  EXPECT_EQ(Kept.bindings[5].present, 0);
  EXPECT_EQ(Kept.flags0 & 0x8u, 0x8u);
  // The arrayed block's pairs reached the back end and are gone after.
  EXPECT_EQ(Kept.blockRangePairCount, 1u);
  // Only the pointer's presence is checked, as the pairs are released by the time the call
  // returns.
  EXPECT_NE(Kept.blockRangePairs, nullptr);
  EXPECT_EQ(Input.blockRangePairs, nullptr);
}

// An array of blocks whose bindings reach past the constant buffers, or
// begin below them, is read from the default words: none of its bindings
// is a buffer, and it is no block range; a block of its own at one of them
// still is.
TEST_F(HandOff, BlocksReachingPastTheBanksBindNoBuffers) {
  GLSLInterfaceEntry &Block = entry(7, 0);
  GLSLInterfaceBlock Blocks[5] = {};
  for (GLSLInterfaceBlock &B : Blocks)
    B.entry = &Block;
  // Covers bindings 13 to 16. The single block that follows also sits at 14, so 14 must end up
  // present through that block although the array covering it is refused.
  Blocks[0].elementCount = Blocks[0].arraySize = 4;
  Blocks[0].arrayed = 1;
  Blocks[0].firstBinding = 13;
  Blocks[0].next = &Blocks[1];
  Blocks[1].elementCount = Blocks[1].arraySize = 1;
  Blocks[1].firstBinding = 14;
  Blocks[1].next = &Blocks[2];
  // The array that fits: bindings 11 and 12, both present, and the source of the one range pair.
  Blocks[2].elementCount = Blocks[2].arraySize = 2;
  Blocks[2].arrayed = 1;
  Blocks[2].firstBinding = 11;
  Blocks[2].next = &Blocks[3];
  // Covers bindings 1 to 3, none of which may show up as present.
  Blocks[3].elementCount = Blocks[3].arraySize = 3;
  Blocks[3].arrayed = 1;
  Blocks[3].firstBinding = 1;
  Blocks[3].next = &Blocks[4];
  // An array of one block at binding 1, also read from the default words.
  Blocks[4].elementCount = Blocks[4].arraySize = 1;
  Blocks[4].arrayed = 1;
  Blocks[4].firstBinding = 1;
  Table.blocks = Blocks;
  Table.blockCount = 5;
  ASSERT_TRUE(handOff(Vertex));
  std::vector<uint32_t> Present;
  for (uint32_t B = 1; B < GLSL_CONSTANT_BUFFER_COUNT; ++B)
    if (Kept.bindings[B].present)
      Present.push_back(B);
  EXPECT_EQ(Present, (std::vector<uint32_t>{11, 12, 14}));
  EXPECT_EQ(Kept.blockRangePairCount, 1u) << "the array at 11 alone";
}

// With the range word left at zero, binding 2 arrives in mode 1 without ranges, and the program's
// list must not be compacted either: its count stays 2.
TEST_F(HandOff, WithoutTheRangeWordBlocksHaveNoRanges) {
  GLSLRange Ranges[2] = {{0, 100}, {0, 10}};
  Program.constantRanges[2] = {2, 0, Ranges};
  GLSLInterfaceEntry &Block = entry(7, 0);
  GLSLInterfaceBlock Blocks[1] = {};
  Blocks[0].entry = &Block;
  Blocks[0].elementCount = 1;
  Blocks[0].firstBinding = 2;
  Table.blocks = Blocks;
  ASSERT_TRUE(handOff(Vertex));
  EXPECT_EQ(Kept.bindings[2].mode, 1u);
  EXPECT_EQ(Kept.bindings[2].rangeCount, 0u);
  EXPECT_EQ(Kept.bindings[2].present, 1);
  EXPECT_EQ(Program.constantRanges[2].count, 2u) << "left as it was";
}

TEST_F(HandOff, OutputSlotsAndEntriesAreRenumberedFromTheHardwareTable) {
  // A slot of three components at 8; the code writes only 9 and 10.
  Slots.push_back({3, 8, 0, 0, 17, 2});
  Slots.push_back({4, 0, 0, 0, 8, 0});
  writeOutput(0, 0xf);
  // Components 9 and 10 of the slot at 8. Against the old start that is used mask 0b110, and the
  // slot shrinks to two components starting at 9.
  writeOutput(9, 0x3);
  GLSLInterfaceEntry &Out = entry(10, 4); // location 1: key 2
  // Register 5 is component 1 of the same location as Out, whose registers start at 4.
  GLSLInterfaceEntry Members[1] = {};
  Members[0].firstRegister = 5;
  Out.members = Members;
  Out.memberCount = 1;
  // No slot has key 11, yet the hand-off succeeds: an inactive entry is passed over and keeps -1.
  // The next test has the same entry active, and there it fails.
  entry(10, 40).flags = GLSL_ENTRY_INACTIVE;
  // A built-in does not follow the ordinary key rule, under which register 0 would give key 1.
  entry(10, 0).builtIn = 1; // gl_Position: the slot of key 0
  ASSERT_TRUE(handOff(Vertex));
  EXPECT_EQ(Slots[0].firstRegister, 9u);
  EXPECT_EQ(Slots[0].count, 2u);
  EXPECT_EQ(Slots[0].writeMask, 0b111);
  EXPECT_EQ(Slots[0].usedMask, 0b110);
  EXPECT_EQ(Slots[1].usedMask, 0b1111);
  EXPECT_EQ(Entries[0].hwRegister, 9);
  // The member at component 1 takes its own first kept word, as a
  // variable there does.
  EXPECT_EQ(Members[0].hwRegister, 9);
  EXPECT_EQ(Entries[1].hwRegister, -1);
  EXPECT_EQ(Entries[2].hwRegister, 0);
  // Register 8 stays in the mask, and its code stays at index 8, although the slot itself now
  // begins at 9.
  EXPECT_EQ(bitsOf(Kept.outputMask), (std::vector<unsigned>{0, 1, 2, 3, 8, 9, 10}));
  EXPECT_EQ(Kept.registerCodes[8], 17u);
  EXPECT_EQ(Kept.registerCodes[0], 8u);
}

// The missing slot must fail the whole hand-off. handOff() then requires a null hardware program,
// and TearDown() that none is still alive.
TEST_F(HandOff, AnOutputWithoutItsSlotFailsAndReleasesTheProgram) {
  Slots.push_back({4, 0, 0, 0, 8, 0});
  entry(10, 40); // key 11: no such slot
  EXPECT_FALSE(handOff(Vertex));
  EXPECT_EQ(Log.internalErrors, 1u);
}

TEST_F(HandOff, FragmentInputsTakeTheirCodesAndUnreadOnesAreReported) {
  // Bit N + 1 stands for register N in this set, while the flat and centroid sets below use bit N.
  // Register 0 is therefore flat and register 1 centroid.
  Program.inputRegistersUsed[0] = 0b1110; // registers 0, 1, 2
  Program.flatInputs[0] = 0b001;
  Program.centroidInputs[0] = 0b010;
  Program.interpolation[2] = 1;
  DriverWords[GLSL_DRIVER_CORE_VARIANT] = 1;
  // Component 8 is register 2, so the entry at 8 is read and the one at 16, register 4, is
  // reported unread.
  readInput(8);
  entry(11, 8);
  entry(11, 16);
  entry(11, 20).builtIn = 5;
  ASSERT_TRUE(handOff(Fragment));
  EXPECT_EQ(Kept.registerCodes[0], 65u);
  EXPECT_EQ(Kept.registerCodes[1], 17u + 0x20);
  EXPECT_EQ(Kept.registerCodes[2], 18u);
  EXPECT_EQ(Kept.registerCodes[3], 0u);
  EXPECT_EQ(Result.sampleRateOutputs[0], 1u);
  EXPECT_EQ(Entries[0].flags & GLSL_ENTRY_UNREAD_INPUT, 0);
  EXPECT_EQ(Entries[1].flags & GLSL_ENTRY_UNREAD_INPUT, GLSL_ENTRY_UNREAD_INPUT);
  EXPECT_EQ(Entries[2].flags & GLSL_ENTRY_UNREAD_INPUT, 0) << "built-ins are left alone";
  EXPECT_EQ(Kept.fragmentMarker, -1);
}

// An input the code reads away from its slot's register (the assembly
// names that register) is judged by where the code reads it.
TEST_F(HandOff, AnInputIsReadWhereItsHardwareRegisterSays) {
  Program.inputRegistersUsed[0] = 0b110;
  readInput(9); // register 2
  // The slot positions and hardware registers are crossed. The first entry has slot register 0 but
  // hardware component 8, which is register 2 and is read. The second has slot register 2 but
  // hardware component 4, register 1, which nothing reads.
  entry(11, 0).hwRegister = 8;
  entry(11, 8).hwRegister = 4;
  ASSERT_TRUE(handOff(Fragment));
  EXPECT_EQ(Entries[0].flags & GLSL_ENTRY_UNREAD_INPUT, 0) << "read at register 2";
  EXPECT_EQ(Entries[1].flags & GLSL_ENTRY_UNREAD_INPUT, GLSL_ENTRY_UNREAD_INPUT)
      << "its slot's register is read, but by the other input";
}

// The sets the program keeps of its inputs, as the qualifiers give them,
// come out as the register codes the back end needs.
TEST_F(HandOff, InputSetsFromQualifiersGiveTheRegisterCodes) {
  InputRegisterSets Sets;
  Sets.record(1, 1, AB_Flat, 2);             // register 0: flat, one sample: 66
  Sets.record(2, 1, AB_Flat | AB_Sample, 2); // register 1: 65
  Sets.record(3, 1, AB_Centroid, 1);         // register 2: 18 + 0x20
  Sets.record(4, 1, AB_NoPerspective, 0);    // register 3: 17 + 0x2000
  Sets.record(5, 1, 0, 0);                   // register 4: 17
  // Must come before the hand-off, which takes its input sets from Program. The first argument of
  // record() is one above the register number, matching the order of the expected codes below.
  Sets.copyTo(Program);
  DriverWords[GLSL_DRIVER_CORE_VARIANT] = 1;
  ASSERT_TRUE(handOff(Fragment));
  // The final 0 is register 5, which was not recorded and so gets no code.
  const uint16_t Codes[] = {66, 65, 18 + 0x20, 17 + 0x2000, 17, 0};
  for (unsigned L = 0; L != 6; ++L)
    EXPECT_EQ(Kept.registerCodes[L], Codes[L]) << L;
}

// An output of this stage stays in the mask if the next stage reads it by name. One record that
// cannot be matched turns the restriction off for the whole program, and the full mask is kept.
TEST_F(HandOff, TexCoordRestrictionKeepsWhatTheNextStageReads) {
  GLSLInterfaceEntry NextEntries[2] = {};
  NextEntries[0].name = const_cast<char *>("uv");
  NextEntries[0].storage = 11;
  NextEntries[0].typeSpecifier = 7;
  NextEntries[0].firstRegister = 4;
  NextEntries[0].registerStride = 4;
  NextEntries[0].elementCount = 1;
  NextEntries[1] = NextEntries[0];
  NextEntries[1].name = const_cast<char *>("gl_TexCoord");
  NextEntries[1].firstRegister = 20;
  GLSLInterfaceTable Next = {};
  Next.entryCount = 2;
  Next.entries = NextEntries;
  Slots.push_back({4, 0, 0, 0, 8, 0});
  Slots.push_back({2, 8, 0, 0, 17, 3});
  Slots.push_back({4, 12, 0, 0, 17, 4});
  Slots.push_back({1, 40, 0, 0, 4, 67});
  // Its name and type specifier equal those of the next stage's "uv", though the registers differ
  // (8 here, 4 there). The fields are filled before entry() runs again, since that call may move
  // the vector.
  GLSLInterfaceEntry &Uv = entry(10, 8);
  Uv.name = const_cast<char *>("uv");
  Uv.typeSpecifier = 7;
  entry(10, 12).name = const_cast<char *>("other");
  // All three slots are fully written, so when components 12 to 15 vanish from the mask the
  // restriction is the cause. The slot at 40 is not written and stays in both masks.
  writeOutput(0, 0xf);
  writeOutput(8, 0x3);
  writeOutput(12, 0xf);
  const TexCoordInput Matched[] = {{0, 4, 2, 0}, {2, 99, 4, 0}};
  const TexCoordInput Unmatched[] = {{1, 20, 2, 0}}; // only gl_TexCoord holds it
  struct Row {
    const char *Name;
    const TexCoordInput *Records;
    uint32_t Count;
    bool Restricted;
    std::vector<unsigned> Mask;
  };
  const Row Rows[] = {
      {"every record matched", Matched, 2, true, {0, 1, 2, 3, 8, 9, 40}},
      {"a record without its input", Unmatched, 1, false, {0, 1, 2, 3, 8, 9, 12, 13, 14, 15, 40}},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    Facts.restrictTexCoords = true;
    Facts.texCoords = R.Records;
    Facts.texCoordCount = R.Count;
    Facts.nextStage = &Next;
    // The hand-off rewrites slots and their masks, so each row starts again from the original
    // four.
    for (GLSLOutputSlot &S : Slots)
      S.writeMask = S.usedMask = 0;
    Slots[0] = {4, 0, 0, 0, 8, 0};
    Slots[1] = {2, 8, 0, 0, 17, 3};
    Slots[2] = {4, 12, 0, 0, 17, 4};
    Slots[3] = {1, 40, 0, 0, 4, 67};
    Input = PolyvexHwCompileInput();
    // Removes the return that the previous row's handOff() appended. In the first row the last
    // record is a write, and nothing is removed.
    if (!Records.empty() && Records.back().opcode == 140)
      Records.pop_back();
    ASSERT_TRUE(handOff(Vertex));
    EXPECT_EQ(bitsOf(Kept.outputMask), R.Mask);
    EXPECT_EQ(Program.hwProgram->texCoordRestricted, R.Restricted);
    // Released inside the loop so that the next row's check of hwProgram speaks of its own
    // compile. Setting it to null keeps TearDown() from freeing it again.
    KLDCleanupPolyvexHw(Context, Program.hwProgram);
    free(Program.hwProgram);
    Program.hwProgram = nullptr;
  }
}

// Needs no fixture, as the code follows from the arguments alone. With core variant 1,
// interpolation 1 gives 18, but the override brings it back to 17; a flat input with interpolation
// 2 gives 65 when sampled and 66 when not.
TEST(InputRegisterCodes, Table) {
  struct Row {
    uint32_t Core;
    bool Override;
    uint32_t Interpolation;
    bool Flat, Sampled;
    uint32_t Code;
  };
  const Row Rows[] = {
      {0, false, 1, false, false, 17}, {0, false, 1, true, false, 65},
      {1, false, 0, false, false, 17}, {1, false, 3, true, false, 65},
      {1, false, 1, false, false, 18}, {1, false, 2, true, true, 65},
      {1, false, 2, true, false, 66},  {1, true, 1, false, false, 17},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(inputRegisterCode(R.Core, R.Override, R.Interpolation, R.Flat, R.Sampled), R.Code)
        << R.Core << R.Override << R.Interpolation << R.Flat << R.Sampled;
}

// The driver's fragment epilogue: its value, its two flag bytes and its
// sample words reach the back end; a sample-rate exponent of the state
// takes precedence over the sample words.
TEST_F(HandOff, AFragmentEpilogueGivesItsFlagsAndSampleWords) {
  struct Row {
    const char *Name;
    uint64_t Value;
    uint8_t ReadsFramebuffer, Coverage;
    uint32_t SampleCount, Exponent;
    uint32_t Flags0Set, Flags1Set, Flags1Clear, Mode, Count;
  };
  // The last row gives both sources: exponent 3 yields mode 3 and 1 << 3 = 8 samples, replacing
  // the epilogue's mode 5 and count 4. Bit 0x2000 of flags1 goes with the epilogue's own four
  // samples and must be off there.
  const Row Rows[] = {
      {"plain", 0, 0, 0, 1, 0, 0, 0, 0x8 | 0x8000000 | 0x4000000 | 0x2000, 5, 1},
      {"with a value", 7, 0, 0, 1, 0, 0, 0x8, 0x8000000 | 0x4000000, 5, 1},
      {"reading the framebuffer", 0, 1, 0, 1, 0, 0, 0x8000000, 0x4000000, 5, 1},
      {"with sample coverage", 0, 0, 1, 1, 0, 0, 0x4000000, 0x8000000, 5, 1},
      {"four samples", 0, 0, 0, 4, 0, 0x400000, 0x2000, 0, 5, 4},
      {"the state's exponent first", 0, 0, 0, 4, 3, 0x400000, 0, 0x2000, 3, 8},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    TearDown();
    Records.clear();
    Input = PolyvexHwCompileInput();
    Program = GLSLPolyvexProgram();
    Result = GLSLCompiledProgram();
    Facts = HandOffFacts();
    SetUp();
    // Facts only borrows this local record. It stays in scope through the hand-off, and Facts is
    // reset before the next row's hand-off.
    GLSLFragmentEpilogue Epilogue = {};
    Epilogue.backEndValue = R.Value;
    Epilogue.readsFramebuffer = R.ReadsFramebuffer;
    Epilogue.sampleCoverage = R.Coverage;
    Epilogue.sampleMode = 5;
    Epilogue.sampleCount = R.SampleCount;
    Facts.fragmentEpilogue = &Epilogue;
    Facts.sampleRateExponent = R.Exponent;
    ASSERT_TRUE(handOff(Fragment));
    EXPECT_EQ(Kept.fragmentEpilogue, R.Value);
    EXPECT_EQ(Kept.flags0 & R.Flags0Set, R.Flags0Set);
    // Without an epilogue the bit is set, as the plain fragment row of FlagWordsPerStage expects.
    EXPECT_EQ(Kept.flags0 & 0x20000u, 0u) << "an epilogue record exists";
    EXPECT_EQ(Kept.flags1 & R.Flags1Set, R.Flags1Set);
    EXPECT_EQ(Kept.flags1 & R.Flags1Clear, 0u);
    EXPECT_EQ(Kept.sampleMode, R.Mode);
    EXPECT_EQ(Kept.sampleCount, R.Count);
  }
}

// What the hand-off takes from the state: the half-register flag (program
// flag 0x80), the per-sample facts, the exponent and the render targets.
TEST_F(HandOff, TheStateGivesItsFactsAndRenderTargets) {
  State->hardwareProgramFlags = 0x80;
  State->forcePerSample = 1;
  State->perSampleOverride = 1;
  State->sampleRateExponent = 2;
  State->renderTargetCounts[1] = 1;
  State->renderTargets[1][0] = {1, 5, 3, 0};
  const HandOffFacts Read = handOffFactsOf(State.get(), nullptr);
  EXPECT_EQ(Read.halfRegisters, 1);
  EXPECT_EQ(Read.forcePerSample, 1);
  EXPECT_EQ(Read.perSampleOverride, 1);
  EXPECT_EQ(Read.sampleRateExponent, 2u);

  GLSLShaderRequest Shader = {};
  Shader.shaderKind = Fragment;
  // This test enters through the state, not through the fixture's Facts, so the back-end context
  // has to be stored in the state.
  State->backEndContext = Context;
  // handOff() is not used here, so the list is linked by hand: a lone return with no neighbours.
  // Kept is fetched by hand below for the same reason.
  add(140);
  Records[0].next = Records[0].prev = nullptr;
  Program.instructions = Records.data();
  ASSERT_TRUE(CompilePolyvexProgramToHw(State.get(), &Shader, {}, &Input, &Result));
  EXPECT_EQ(KLDStandInLastGLSLCompileInput(&Kept), 0);
  EXPECT_NE(Kept.renderTargets[1], nullptr);
  EXPECT_EQ(Result.renderTargetTemporaries, 2u);
  EXPECT_EQ(Result.renderTargetRegisterEnd, 5u);
  // The state's exponent 2 gives 1 << 2 = 4 samples.
  EXPECT_EQ(Kept.sampleCount, 4u);
}

// Adds two render target lists to the base fixture. The descriptors are members because Facts
// holds only pointers to them, and they must last through the hand-offs of a test.
class FragmentTargets : public HandOff {
protected:
  void SetUp() override {
    HandOff::SetUp();
    Facts.renderTargets[0] = {First, 2};
    Facts.renderTargets[1] = {Second, 1};
  }
  const KLDRenderTargetDesc First[2] = {{1, 4, 10, 2}, {0, 8, 0, 0}};
  const KLDRenderTargetDesc Second[1] = {{1, 5, 3, 0}};
};

TEST_F(FragmentTargets, SetupsReachTheBackEndAndAreDestroyedAfter) {
  ASSERT_TRUE(handOff(Fragment));
  EXPECT_NE(Kept.renderTargets[0], nullptr);
  EXPECT_NE(Kept.renderTargets[1], nullptr);
  EXPECT_EQ(Kept.flags1 & 0x2000000u, 0x2000000u);
  EXPECT_EQ(Input.renderTargets[0], nullptr);
  // The second list alone gives 2 temporaries and a register end of 5 in the state test above;
  // with the first list added the totals are 3 and 12.
  EXPECT_EQ(Result.renderTargetTemporaries, 3u);
  EXPECT_EQ(Result.renderTargetRegisterEnd, 12u);
}

// Every way the hand-off fails after making something; the fixture checks
// that no setup and no hardware program is left.
TEST_F(FragmentTargets, EveryFailureReleasesWhatWasMade) {
  struct Row {
    const char *Name;
    // Number of setups allowed before one is refused, with -1 for no refusal. Lists are set up
    // from the last to the first, so 0 refuses the second list and 1 refuses the first, when the
    // second already exists and has to be destroyed.
    int SetupsBeforeRefusal;
    bool BackEndFails, NoContext;
  };
  const Row Rows[] = {
      {"the second list's setup refused", 0, false, false},
      {"the first list's setup refused", 1, false, false},
      {"the back end fails", -1, true, false},
      {"no back-end context", -1, false, true},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    Records.clear();
    // Cleared so that each row can demand exactly one error of its own.
    Log.internalErrors = 0;
    KLDStandInFailRenderTargetSetups(R.SetupsBeforeRefusal);
    KLDStandInSetCompileFails(R.BackEndFails);
    Facts.backEnd = R.NoContext ? nullptr : Context;
    add(190);
    add(140);
    for (size_t I = 0; I != Records.size(); ++I) {
      Records[I].next = I + 1 != Records.size() ? &Records[I + 1] : nullptr;
      Records[I].prev = I ? &Records[I - 1] : nullptr;
    }
    Program.instructions = Records.data();
    Facts.shaderKind = Fragment;
    EXPECT_FALSE(handOffToBackEnd(State.get(), Facts, Input, Result));
    EXPECT_EQ(Log.internalErrors, 1u);
    EXPECT_EQ(Program.hwProgram, nullptr);
    // Compared inside the loop as well as in TearDown(), so that a leak is reported under the name
    // of the row that caused it.
    EXPECT_EQ(KLDStandInLiveRenderTargetSetups(), LiveSetups);
    EXPECT_EQ(Input.renderTargets[0], nullptr);
    EXPECT_EQ(Input.renderTargets[1], nullptr);
    KLDStandInSetCompileFails(0);
    KLDStandInFailRenderTargetSetups(-1);
  }
}

// The back end compiles the two records here plus the pass-through records, so those are linked in
// for the compile. Afterwards the two must point at each other again.
TEST_F(HandOff, PassThroughCodeIsCompiledAndTheListLeftUnchanged) {
  Facts.passThroughPoints = 3;
  Facts.passThroughVec4s = 2;
  Program.tessPerVertexOutputRegisters = 2;
  Program.tessPerVertexInputRegisters = 3;
  add(190);
  ASSERT_TRUE(handOff(TessControl));
  const auto *Description =
      static_cast<const PolyvexHwDescription *>(Program.hwProgram->description);
  EXPECT_EQ(Description->instCount, 2u + PassThroughRecordCount);
  EXPECT_EQ(Records[0].next, &Records[1]);
  EXPECT_EQ(Records[1].prev, &Records[0]);
  // A register is four words, so 2 registers make 8 here and 3 make the 12 expected in the driver
  // word below.
  EXPECT_EQ(Tessellation.perVertexWords, 8u);
  EXPECT_EQ(Tessellation.patchWords, 8u);
  EXPECT_EQ(Tessellation.patchInput, -1);
  EXPECT_EQ(Tessellation.order[5], 5u);
  EXPECT_EQ(DriverWords[GLSL_DRIVER_PATCH_WORDS], 12u);
}

// The list has to be restored on the failing path too, or the caller's records would stay linked
// to the inserted ones.
TEST_F(HandOff, TheBackEndFailingAfterThePassThroughLeavesTheListUnchanged) {
  Facts.passThroughPoints = 3;
  Facts.passThroughVec4s = 2;
  add(190);
  KLDStandInSetCompileFails(1);
  EXPECT_FALSE(handOff(TessControl));
  EXPECT_EQ(Records[0].next, &Records[1]);
  EXPECT_EQ(Records[1].prev, &Records[0]);
}

TEST_F(HandOff, GeometryStreamsReachTheBackEnd) {
  writeOutput(4, 0x3);
  // The write comes before this record, so components 4 and 5 belong to stream 0, while the
  // register number 1 makes stream 1 present.
  add(214).src[0].regNumber = 1;
  Result.geometryInputVertices = 3;
  ASSERT_TRUE(handOff(Geometry));
  EXPECT_EQ(bitsOf(Kept.streamMasks[0]), (std::vector<unsigned>{4, 5}));
  EXPECT_EQ(Kept.streamMaskPresent[1], 1);
  EXPECT_EQ(Kept.geometryInputVertices, 3u);
}

// The back end sees one default entry, but the caller's Input must not keep a pointer to it after
// the call.
TEST_F(HandOff, AnEmptyEntryListGetsTheDefaultForTheCallOnly) {
  ASSERT_TRUE(handOff(Vertex));
  EXPECT_EQ(Kept.entryCount, 1u);
  EXPECT_EQ(Input.entries, nullptr);
}

} // namespace handoff_test
