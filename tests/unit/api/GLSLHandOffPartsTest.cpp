//===- GLSLHandOffPartsTest.cpp - Parts of the GLSL back-end hand-off ----===//
//
// The pieces of the hand-off that work on the back end's records alone:
// constant-range compaction, output-slot renumbering, the geometry stream
// masks, the pass-through control-point code and the render-target setups.
//
//===----------------------------------------------------------------------===//
#include "api/glsl/ClipDistanceRun.h"
#include "api/glsl/ConstantRangeCompaction.h"
#include "api/glsl/GeometryStreamMasks.h"
#include "api/glsl/OutputSlotRenumbering.h"
#include "api/glsl/PassThroughControlPoints.h"
#include "api/glsl/RenderTargetSetups.h"

#include "kld_polyvex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace pxc;

// Named: unity builds compile the test files of this folder together.
namespace handoff_parts_test {

using Lists = std::vector<std::vector<ConstantRange>>;

std::string show(const Lists &L) {
  std::string Text;
  for (const auto &List : L) {
    Text += "{";
    for (const ConstantRange &R : List)
      Text += std::to_string(R.first) + "-" + std::to_string(R.end) + " ";
    Text += "}";
  }
  return Text;
}

// The words the code reads: ranges 1 on of each list (range 0 when alone).
std::set<std::pair<size_t, uint32_t>> wordsRead(const Lists &L, bool BeforeCompaction) {
  std::set<std::pair<size_t, uint32_t>> Words;
  for (size_t I = 0; I != L.size(); ++I)
    for (size_t K = BeforeCompaction && L[I].size() > 1 ? 1 : 0; K < L[I].size(); ++K)
      for (uint32_t W = L[I][K].first; W < L[I][K].end; ++W)
        Words.insert({I, W});
  return Words;
}

TEST(ConstantRangeCompaction, Cases) {
  struct Row {
    const char *Name;
    Lists In;
    uint32_t Limit;
    Lists Out;
  };
  const Row Rows[] = {
      {"the neighbours that touch merge",
       {{{0, 100}, {0, 10}, {10, 20}, {50, 60}}},
       8,
       {{{0, 20}, {50, 60}}}},
      {"unsorted, with equal starts",
       {{{0, 100}, {50, 60}, {10, 20}, {10, 15}, {0, 10}}},
       8,
       {{{0, 20}, {50, 60}}}},
      {"overlapping ranges keep the larger end",
       {{{0, 100}, {0, 30}, {20, 25}, {70, 80}}},
       8,
       {{{0, 30}, {70, 80}}}},
      {"a list of the whole buffer alone stays",
       {{{0, 100}}, {{0, 40}, {4, 8}}},
       8,
       {{{0, 100}}, {{4, 8}}}},
      {"as many lists as the limit: one range each",
       {{{0, 100}, {0, 10}, {50, 60}}, {{0, 50}, {5, 6}}},
       2,
       {{{0, 60}}, {{5, 6}}}},
      {"over the limit: the smallest gaps close",
       {{{0, 100}, {0, 10}, {20, 30}, {90, 95}}, {{0, 100}, {0, 10}, {50, 60}}},
       3,
       {{{0, 30}, {90, 95}}, {{0, 60}}}},
      {"reading most of the buffer takes one range", {{{0, 10}, {0, 5}, {6, 10}}}, 8, {{{0, 10}}}},
      {"small gaps against the ranges close",
       {{{0, 1000}, {0, 50}, {55, 100}, {400, 410}}},
       8,
       {{{0, 100}, {400, 410}}}},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    Lists L = R.In;
    compactConstantRanges(L, R.Limit);
    EXPECT_EQ(show(L), show(R.Out));
    for (const auto &Word : wordsRead(R.In, true))
      EXPECT_TRUE(wordsRead(L, false).count(Word)) << "word " << Word.second << " lost";
  }
}

struct Slot {
  uint32_t count, firstRegister;
  uint16_t writeMask, usedMask;
};

TEST(OutputSlotRenumbering, Cases) {
  int32_t Table[KLD_HW_OUTPUT_REGISTERS];
  for (int32_t &T : Table)
    T = -1;
  Table[10] = -1, Table[11] = 5, Table[12] = 6; // the first component dropped
  Table[20] = 20, Table[21] = -1, Table[22] = 22;
  Table[58] = 58, Table[59] = 59;
  struct Row {
    const char *Name;
    Slot In, Out;
  };
  const Row Rows[] = {
      {"a leading component dropped", {3, 10, 0, 0}, {2, 5, 0b111, 0b110}},
      {"a hole in the middle", {3, 20, 0, 0}, {2, 20, 0b111, 0b101}},
      {"every component dropped", {2, 30, 0xff, 0xff}, {2, UINT32_MAX, 0b11, 0}},
      {"an empty slot", {0, 7, 0xff, 0xff}, {0, UINT32_MAX, 0, 0}},
      {"past the table's end", {4, 58, 0, 0}, {2, 58, 0b1111, 0b0011}},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    Slot S = R.In;
    renumberOutputSlot(S, Table);
    EXPECT_EQ(S.count, R.Out.count);
    EXPECT_EQ(S.firstRegister, R.Out.firstRegister);
    EXPECT_EQ(S.writeMask, R.Out.writeMask);
    EXPECT_EQ(S.usedMask, R.Out.usedMask);
  }
  // An output in a slot takes the register of the first of its own
  // components kept, -1 when none of them was: never that of a later
  // variable sharing the slot, whose component the back end kept.
  const struct {
    uint32_t First, Count, From, Own;
    int32_t Register;
  } Kept[] = {{10, 3, 0, 3, 5},  {10, 3, 2, 1, 6},  {20, 3, 1, 2, 22}, {20, 2, 1, 1, -1},
              {30, 4, 2, 2, -1}, {20, 3, 1, 1, -1}, {10, 3, 0, 1, -1}, {10, 3, 1, 4, 5}};
  for (const auto &K : Kept)
    EXPECT_EQ(FirstKeptRegister(K.First, K.Count, K.From, K.Own, Table), K.Register)
        << K.First << " from " << K.From << " own " << K.Own;
}

class RecordList {
public:
  PolyvexInst &add(uint32_t Opcode) {
    Records.emplace_back();
    Records.back().opcode = Opcode;
    return Records.back();
  }
  PolyvexInst &write(uint32_t Component, uint8_t Mask) {
    PolyvexInst &I = add(190);
    I.dest.regKind = 12;
    I.dest.regNumber = Component;
    I.dest.swizzle = Mask;
    I.src[0].regKind = 15;
    return I;
  }
  PolyvexInst *link() {
    for (size_t I = 0; I != Records.size(); ++I) {
      Records[I].next = I + 1 != Records.size() ? &Records[I + 1] : nullptr;
      Records[I].prev = I ? &Records[I - 1] : nullptr;
    }
    return Records.data();
  }
  std::vector<PolyvexInst> Records;
};

std::vector<unsigned> bitsOf(const uint32_t (&Words)[8]) {
  std::vector<unsigned> Bits;
  for (unsigned B = 0; B != 256; ++B)
    if (Words[B / 32] >> (B % 32) & 1)
      Bits.push_back(B);
  return Bits;
}

TEST(GeometryStreamMasks, EachStreamGetsWhatWasWrittenSinceTheLastVertex) {
  RecordList L;
  L.Records.reserve(16);
  L.write(0, 0xf);
  L.add(214).src[0].regNumber = 0; // stream 0: components 0-3
  L.write(4, 0x1);
  L.add(215).src[0].regNumber = 0; // the end of a primitive clears
  L.write(8, 0x3);
  L.add(214).src[0].regNumber = 2; // stream 2: 8, 9
  L.write(12, 0x1);
  L.add(211); // a vertex on the default stream clears
  L.write(16, 0x1);
  L.add(216); // so does the other numbering of the end
  L.write(20, 0x4);
  L.add(214).src[0].regNumber = 3; // stream 3: 22
  L.write(24, 0x1);
  L.add(214).src[0].regNumber = 9; // no such stream: ignored
  PolyvexHwCompileInput Input = {};
  FillGeometryStreamMasks(L.link(), Input);
  EXPECT_EQ(bitsOf(Input.outputMask), (std::vector<unsigned>{0, 1, 2, 3}));
  EXPECT_EQ(bitsOf(Input.streamMasks[0]), std::vector<unsigned>{});
  EXPECT_EQ(bitsOf(Input.streamMasks[1]), (std::vector<unsigned>{8, 9}));
  EXPECT_EQ(bitsOf(Input.streamMasks[2]), (std::vector<unsigned>{22}));
  const uint8_t Present[4] = {1, 0, 1, 1};
  for (unsigned S = 0; S != 4; ++S)
    EXPECT_EQ(Input.streamMaskPresent[S], Present[S]) << S;
}

// An indexed store names its base alone: the vertex still carries every
// element from there on, not the output after the array.
TEST(GeometryStreamMasks, AnIndexedStoreWritesTheElementsFromItsBase) {
  GLSLInterfaceEntry Entries[2] = {};
  Entries[0].storage = 10; // vec4 a[3] at location 0
  Entries[0].elementCount = 3;
  Entries[0].registerStride = 4;
  Entries[1].storage = 10; // vec4 z at location 3
  Entries[1].firstRegister = 12;
  Entries[1].registerStride = 4;
  GLSLInterfaceTable Interface = {};
  Interface.entries = Entries;
  Interface.entryCount = 2;
  GLSLOutputSlot Slots[4] = {};
  for (uint32_t S = 0; S != 4; ++S)
    Slots[S] = {4, 4 * (S + 1), 0, 0, 17, S + 1};
  RecordList L;
  L.Records.reserve(8);
  L.write(8, 0x3).dest.indexKind = 6; // a[1 + i].xy
  L.add(214).src[0].regNumber = 1;
  L.write(4, 0x1).dest.indexKind = 6; // a[i].x
  L.write(16, 0x1);                   // z.x
  L.add(214).src[0].regNumber = 0;
  PolyvexHwCompileInput Input = {};
  FillGeometryStreamMasks(L.link(), Input, IndexedOutputReach(&Interface, Slots, 4));
  EXPECT_EQ(bitsOf(Input.streamMasks[0]), (std::vector<unsigned>{8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(bitsOf(Input.outputMask),
            (std::vector<unsigned>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

// A structure's members lie where the code lays them, by type, not in the
// order of their slot keys: a store indexed from the first word the
// structure takes reaches the member whose key comes first too.
TEST(IndexedOutputReach, SlotsOutOfKeyOrderAreReachedFromTheirBase) {
  GLSLInterfaceEntry Entries[1] = {};
  Entries[0].storage = 10; // struct { float f; vec2 g; } s at location 0
  Entries[0].registerStride = 8;
  GLSLInterfaceTable Interface = {};
  Interface.entries = Entries;
  Interface.entryCount = 1;
  GLSLOutputSlot Slots[2] = {{1, 6, 0, 0, 17, 1}, {2, 4, 0, 0, 17, 2}}; // f at 6, g at 4-5
  const IndexedOutputReach Reach(&Interface, Slots, 2);
  const struct {
    uint32_t base;
    std::vector<uint32_t> reached;
  } Cases[] = {{4, {4, 5, 6}}, {5, {5, 6}}, {6, {6}}, {7, {}}};
  for (const auto &Case : Cases) {
    std::vector<uint32_t> Registers;
    Reach.registersFrom(Case.base, Registers);
    std::sort(Registers.begin(), Registers.end());
    EXPECT_EQ(Registers, Case.reached) << Case.base;
  }
}

std::string Printed;
void printInto(void *, const char *Format, ...) {
  char Buffer[256];
  va_list Args;
  va_start(Args, Format);
  vsnprintf(Buffer, sizeof(Buffer), Format, Args);
  va_end(Args);
  Printed += Buffer;
}

void *zeroAlloc(size_t Size) { return calloc(1, Size); }

TEST(PassThroughControlPoints, InsertedForTheCompileAndRemovedAfter) {
  RecordList L;
  L.Records.reserve(3);
  L.write(0, 0x1);
  L.write(4, 0x1);
  L.add(140);
  PolyvexInst *First = L.link();
  Printed.clear();
  bool Failed = true;
  PassThroughCode Code = insertPassThroughCode(First, 3, 2, printInto, nullptr, Failed);
  ASSERT_FALSE(Failed);
  ASSERT_NE(Code.records, nullptr);
  EXPECT_EQ(Printed, "[Generate pass-through control points: 3 times of 2 vec4]\n");
  EXPECT_EQ(First[1].next, &Code.records[0]);
  EXPECT_EQ(First[2].prev, &Code.records[PassThroughRecordCount - 1]);
  const uint32_t Opcodes[PassThroughRecordCount] = {190, 148, 143, 190, 148, 143, 283,
                                                    285, 152, 0,   150, 152, 0,   150};
  unsigned Count = 0;
  for (const PolyvexInst *I = First[1].next; I != &First[2]; I = I->next, ++Count)
    EXPECT_EQ(I->opcode, Opcodes[Count]) << Count;
  EXPECT_EQ(Count, PassThroughRecordCount);
  EXPECT_EQ(Code.records[2].src[2].regNumber, 3u);
  EXPECT_EQ(Code.records[5].src[2].regNumber, 2u);
  EXPECT_EQ(Code.records[6].src[0].indexRegister, 4096u);
  EXPECT_EQ(Code.records[7].src[0].indexRegister, 4097u);

  // The back end takes the list with the loops in it.
  KLDPolyvexContext *Context =
      KLDPolyvexCreateContext(0, zeroAlloc, free, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(Context, nullptr);
  PolyvexHwCompileInput Input = {};
  Input.flags0 = KLD_COMPILE_FORM_GLSL_BITS;
  Input.stage = KLD_STAGE_TESS_CONTROL;
  PolyvexHwProgram Hw = {};
  EXPECT_EQ(KLDPolyvexCompileToHw(Context, First, nullptr, &Input, &Hw), 0);
  ASSERT_NE(Hw.description, nullptr);
  EXPECT_EQ(static_cast<const PolyvexHwDescription *>(Hw.description)->instCount, 17u);
  KLDCleanupPolyvexHw(Context, &Hw);
  KLDPolyvexDestroyContext(Context);

  removePassThroughCode(Code);
  EXPECT_EQ(Code.records, nullptr);
  EXPECT_EQ(First[0].next, &First[1]);
  EXPECT_EQ(First[1].next, &First[2]);
  EXPECT_EQ(First[2].prev, &First[1]);
  EXPECT_EQ(First[2].next, nullptr);
}

TEST(PassThroughControlPoints, ASingleRecordGetsNothing) {
  RecordList L;
  L.add(140);
  bool Failed = true;
  Printed.clear();
  PassThroughCode Code = insertPassThroughCode(L.link(), 3, 2, printInto, nullptr, Failed);
  EXPECT_FALSE(Failed);
  EXPECT_EQ(Code.records, nullptr);
  EXPECT_EQ(Printed, "");
  EXPECT_EQ(L.Records[0].next, nullptr);
}

class RenderTargets : public ::testing::Test {
protected:
  void SetUp() override {
    Context =
        KLDPolyvexCreateContext(0, zeroAlloc, free, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(Context, nullptr);
    LiveBefore = KLDStandInLiveRenderTargetSetups();
  }
  void TearDown() override {
    KLDStandInFailRenderTargetSetups(-1);
    EXPECT_EQ(KLDStandInLiveRenderTargetSetups(), LiveBefore) << "a setup leaked";
    KLDPolyvexDestroyContext(Context);
  }
  KLDPolyvexContext *Context = nullptr;
  unsigned LiveBefore = 0;
  const KLDRenderTargetDesc FirstTargets[2] = {{1, 4, 10, 2}, {0, 8, 0, 0}};
  const KLDRenderTargetDesc SecondTargets[1] = {{1, 5, 3, 0}};
};

TEST_F(RenderTargets, BothSetupsAreMadeAndGoWithTheirOwner) {
  PolyvexHwCompileInput Input = {};
  {
    RenderTargetSetups Setups(Context);
    ASSERT_TRUE(Setups.make({FirstTargets, 2}, {SecondTargets, 1}, Input));
    ASSERT_NE(Input.renderTargets[0], nullptr);
    ASSERT_NE(Input.renderTargets[1], nullptr);
    EXPECT_EQ(Input.renderTargets[0]->count, 2u);
    EXPECT_EQ(Input.renderTargets[1]->count, 1u);
    EXPECT_EQ(KLDStandInLiveRenderTargetSetups(), LiveBefore + 2);
    EXPECT_EQ(Setups.temporaryNeed(), 3u); // max(1 + 2, 2)
    EXPECT_EQ(Setups.registerEnd(0), 12u); // max(10 + 6 / 4, 3 + 8 / 4)
    EXPECT_EQ(Setups.registerEnd(40), 40u);
  }
  EXPECT_EQ(Input.renderTargets[0], nullptr);
  EXPECT_EQ(Input.renderTargets[1], nullptr);
}

TEST_F(RenderTargets, ARefusedSetupFailsAndLeaksNothing) {
  // The second list's setup is made first: a refusal of either one fails,
  // and the fixture checks that the one made before is gone too.
  for (int MadeBeforeRefusal : {0, 1}) {
    SCOPED_TRACE(MadeBeforeRefusal);
    PolyvexHwCompileInput Input = {};
    KLDStandInFailRenderTargetSetups(MadeBeforeRefusal);
    RenderTargetSetups Setups(Context);
    EXPECT_FALSE(Setups.make({FirstTargets, 2}, {SecondTargets, 1}, Input));
    EXPECT_EQ(Input.renderTargets[0], nullptr);
    EXPECT_EQ(Input.renderTargets[1] != nullptr, MadeBeforeRefusal == 1);
  }
}

// The next stage reads the clip distances from the first one's register
// on: a back end that dropped one of the run's words, or laid them apart,
// leaves the compile to fail. The distances are those of the
// gl_ClipDistance entry (built-in 113, at key 82 on), not whatever takes
// keys 82 to 89: a user varying there may be dropped.
TEST(ClipDistanceRun, KeptOnlyInConsecutiveRegisters) {
  struct Row {
    const char *name;
    uint32_t builtIn;
    int32_t registers[3]; // the back end's for the words 8, 9 and 10
    bool kept;
  };
  const Row Rows[] = {
      {"consecutive", 113, {5, 6, 7}, true},
      {"distance 1 dropped", 113, {5, -1, 7}, false},
      {"distance 0 dropped", 113, {-1, 6, 7}, false},
      {"laid apart", 113, {5, 7, 8}, false},
      {"out of order", 113, {6, 5, 7}, false},
      {"a user varying", 0, {5, -1, 9}, true},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.name);
    GLSLInterfaceEntry Entry = {};
    Entry.storage = 10;
    Entry.builtIn = R.builtIn;
    Entry.elementCount = 3;
    Entry.firstRegister = 324; // key 82
    GLSLInterfaceTable Interface = {};
    Interface.entryCount = 1;
    Interface.entries = &Entry;
    GLSLOutputSlot Slots[3] = {{1, 8, 1, 1, 17, 82}, {1, 9, 1, 1, 17, 83}, {1, 10, 1, 1, 17, 84}};
    std::vector<int32_t> Table(KLD_HW_OUTPUT_REGISTERS, -1);
    std::copy(std::begin(R.registers), std::end(R.registers), Table.begin() + 8);
    EXPECT_EQ(ClipDistancesKeptInOneRun(&Interface, Slots, 3, Table.data()), R.kept);
    // As a member of a redeclared gl_PerVertex block alike.
    GLSLInterfaceEntry Block = {};
    Block.storage = 10;
    Block.memberCount = 1;
    Block.members = &Entry;
    Interface.entries = &Block;
    EXPECT_EQ(ClipDistancesKeptInOneRun(&Interface, Slots, 3, Table.data()), R.kept);
  }
}

} // namespace handoff_parts_test
