//===- CompiledShaderTest.cpp - A compiled shader's record ----------------===//
#include "shaderbinary/CompiledShader.h"
#include "CountingAllocator.h"
#include "ProgramFixtures.h"
#include "TwoPassWriter.h"
#include "kld_polyvex.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pxc::qzmbs;
using namespace pxc::testing;

namespace {

// Builds shader programs in memory, writes each one to a byte record, reads the record back
// through counting allocators and compares the result field by field. Source programs come from
// the fixture's Heap, while a successfully read one belongs to Read until a test or TearDown frees
// it. Later tests edit the record itself, changing lengths, nesting entries or cutting it short,
// and expect an error status with nothing left allocated. Read must be null before another record
// is read, so tests that read repeatedly free the program and clear the pointer first.
std::vector<uint8_t> recordOf(const GLSLCompiledProgram *Program, uint32_t &Status) {
  return writeInTwoPasses(
      [&](QZMBSStream &Stream) { return writeCompiledShaderInfo(Program, Stream); }, Status);
}

// Routes the raw, plain, resize and release callbacks through one counter, so a single live count
// covers whatever the reader allocates. Contents of entries go through releaseEntryContents
// instead.
QZMBSReaderCallbacks countingCallbacks() {
  QZMBSReaderCallbacks Callbacks = {};
  Callbacks.allocateRaw = AllocationCounter::allocate;
  Callbacks.allocate = AllocationCounter::allocate;
  Callbacks.reallocate = AllocationCounter::reallocate;
  Callbacks.release = AllocationCounter::release;
  Callbacks.entryContentsRelease = releaseEntryContents;
  return Callbacks;
}

// Reads a record back as the unpacker does; a program read is freed by the
// fixture's destructor, and nothing may stay allocated afterwards.
class CompiledShaderTest : public ::testing::Test {
protected:
  void SetUp() override { AllocationCounter::reset(); }
  // Heap is a member and is destroyed after this runs, so the zero expected here relies on fixture
  // blocks staying outside the counter. A test that frees Read itself must null it, or it would be
  // freed a second time here.
  void TearDown() override {
    if (Read)
      QZMBS_FreeCompiledShader(&Callbacks, nullptr, Read, nullptr);
    EXPECT_EQ(AllocationCounter::live(), 0);
    EXPECT_EQ(KLDStandInLiveHwPrograms(), 0u);
  }

  // Overwrites Read without freeing what it pointed to. On success the program outlives the
  // stream, so just the tracking stack is dropped; on failure the tracked allocations themselves
  // are freed and Read has to be null.
  uint32_t readBack(const std::vector<uint8_t> &Bytes) {
    QZMBSStream Stream;
    makeReadStream(Stream, Bytes.data(), uint32_t(Bytes.size()), Callbacks.allocateRaw,
                   Callbacks.allocate, Callbacks.reallocate, Callbacks.release);
    uint32_t Status = readCompiledShader(nullptr, Stream, &Read);
    if (Status == QZMBS_OK) {
      // The reader must consume the record to its last byte. This also catches a wrong skip or a
      // misjudged length that still happens to return QZMBS_OK.
      EXPECT_EQ(Stream.position, Bytes.size());
      releaseTrackingStack(Stream);
    } else {
      EXPECT_EQ(Read, nullptr);
      freeTracked(Stream);
    }
    return Status;
  }

  QZMBSReaderCallbacks Callbacks = countingCallbacks();
  GLSLCompiledProgram *Read = nullptr;
  FixtureHeap Heap;
};

TEST_F(CompiledShaderTest, KindWordsAndProgramFactsComeBack) {
  GLSLCompiledProgram *P = makeProgram(Heap, 5);
  store<uint32_t>(P, PO_Flags, 0x1234);
  store<uint32_t>(P, 732, 7);
  store<uint32_t>(P, 736, 8);
  store<uint32_t>(P, 740, 9);
  store<uint8_t>(P, 744, 3); // a byte member: read back as 1
  store<uint32_t>(P, 172, 11);
  store<uint32_t>(P, 160, 0x55); // fragment only: not stored for kind 5
  store<float>(P, PO_ProgramValues + 8, 2.5f);
  // The length counts the four characters without a terminator. The string comparison after
  // reading still needs one, so the reader has to supply a terminated copy.
  store<uint32_t>(P, PO_InfoLogLength, 4);
  store<void *>(P, PO_InfoLog, Heap.text("warn"));
  void *G = polyvexOf(P);
  store<uint32_t>(G, GO_BindingWords + 28, 0xCAFE);
  // Word 59 sits 236 bytes into the array. 0x1FF loses its upper bits in the record and is
  // expected back as 0xFF.
  store<uint32_t>(G, GO_Interpolation + 4 * 59, 0x1FF); // only the low byte is kept
  // Two slots with a value in the second one alone: the check fails if the writer or the reader
  // steps by anything other than OutputSlotBytes.
  uint8_t *Slots = static_cast<uint8_t *>(Heap.block(2 * OutputSlotBytes));
  store<uint16_t>(Slots + OutputSlotBytes, SO_RegisterCode, 0xBEEF);
  store<uint32_t>(P, PO_OutputSlotCount, 2);
  store<void *>(P, PO_OutputSlots, Slots);

  uint32_t Status;
  std::vector<uint8_t> Bytes = recordOf(P, Status);
  ASSERT_EQ(Status, 0u);
  ASSERT_EQ(readBack(Bytes), 0u);
  EXPECT_EQ(loadU32(Read, PO_Kind), 5u);
  EXPECT_EQ(loadU32(Read, PO_Flags), 0x1234u);
  EXPECT_EQ(loadU32(Read, 732), 7u);
  EXPECT_EQ(loadU32(Read, 740), 9u);
  EXPECT_EQ(load<uint8_t>(Read, 744), 1u);
  EXPECT_EQ(loadU32(Read, 172), 11u);
  // The 0x55 set in the source was left out of the record for this kind, so the field of the read
  // program stays at zero.
  EXPECT_EQ(loadU32(Read, 160), 0u);
  EXPECT_EQ(load<float>(Read, PO_ProgramValues + 8), 2.5f);
  EXPECT_STREQ(static_cast<const char *>(loadPointer(Read, PO_InfoLog)), "warn");
  EXPECT_EQ(loadU32(polyvexOf(Read), GO_BindingWords + 28), 0xCAFEu);
  EXPECT_EQ(loadU32(polyvexOf(Read), GO_Interpolation + 4 * 59), 0xFFu);
  ASSERT_EQ(loadU32(Read, PO_OutputSlotCount), 2u);
  EXPECT_EQ(
      load<uint16_t>(static_cast<uint8_t *>(loadPointer(Read, PO_OutputSlots)) + OutputSlotBytes,
                     SO_RegisterCode),
      0xBEEFu);
  EXPECT_EQ(loadPointer(tableOf(Read), TO_DefaultCopy), nullptr); // no defaults
}

// A table with a struct entry (two members), a shared block naming the
// first entry, and a block with its own entry; the second entry has none.
GLSLCompiledProgram *programWithBlocks(FixtureHeap &Heap) {
  // The links form two cycles: the first table entry and Shared point at each other, and so do Own
  // and Private. The block list runs from Shared to Private and ends there.
  GLSLCompiledProgram *P = makeProgram(Heap, 1);
  void *T = tableOf(P);
  uint8_t *Entries = Heap.entries(2);
  uint8_t *Members = Heap.entries(2);
  uint8_t *Own = Heap.entries(1);
  void *Shared = Heap.block(InterfaceBlockBytes);
  void *Private = Heap.block(InterfaceBlockBytes);
  store<void *>(Entries, EO_Name, Heap.text("colour"));
  // Members are accepted on a structure or an array of arrays; without this specifier, writing the
  // entry would be refused.
  store<uint32_t>(Entries, EO_TypeSpecifier, TypeSpecifierStruct);
  store<void *>(Entries, EO_Block, Shared);
  setEntries(Entries, EO_MemberCount, EO_Members, Members, 2);
  store<void *>(Members, EO_Name, Heap.text("a"));
  store<void *>(Members + InterfaceEntryBytes, EO_Name, Heap.text("b"));
  store<uint32_t>(Members + InterfaceEntryBytes, EO_SymbolC, 7);
  store<void *>(Members + InterfaceEntryBytes, EO_SymbolText, Heap.text("sym"));
  store<void *>(Entries + InterfaceEntryBytes, EO_Name, Heap.text("tint"));
  store<void *>(Own, EO_Name, Heap.text("data"));
  store<uint32_t>(Own, EO_Storage, StorageBuffer);
  store<void *>(Own, EO_Block, Private);
  setEntries(T, TO_EntryCount, TO_Entries, Entries, 2);
  store<uint8_t>(Shared, BO_Shared, 1);
  store<int32_t>(Shared, BO_Values, -3);
  // Points at the table's own first entry and not at a copy, so after reading, the block must
  // again point into the rebuilt entry array.
  store<void *>(Shared, BO_Entry, Entries);
  store<void *>(Shared, BO_Next, Private);
  store<void *>(Private, BO_Entry, Own);
  store<uint32_t>(Private, BO_BufferWord, 0x77);
  store<uint32_t>(T, TO_BlockCount, 2);
  store<void *>(T, TO_Blocks, Shared);
  // Eight bytes hold the two floats that TO_DefaultCount announces below.
  float *Defaults = static_cast<float *>(Heap.block(8));
  Defaults[0] = 1.5f;
  Defaults[1] = -2.0f;
  store<uint32_t>(T, TO_DefaultCount, 2);
  store<void *>(T, TO_Defaults, Defaults);
  return P;
}

TEST_F(CompiledShaderTest, EntriesMembersAndBlocksAreRebuiltWithTheirLinks) {
  uint32_t Status;
  std::vector<uint8_t> Bytes = recordOf(programWithBlocks(Heap), Status);
  ASSERT_EQ(Status, 0u);
  ASSERT_EQ(readBack(Bytes), 0u);
  void *T = tableOf(Read);
  ASSERT_EQ(loadU32(T, TO_EntryCount), 2u);
  uint8_t *Entries = static_cast<uint8_t *>(loadPointer(T, TO_Entries));
  EXPECT_STREQ(static_cast<const char *>(loadPointer(Entries, EO_Name)), "colour");
  // A name that was never set must come back as null and not as an empty string.
  EXPECT_EQ(loadPointer(Entries, EO_TypeName), nullptr) << "absent as written";
  ASSERT_EQ(loadU32(Entries, EO_MemberCount), 2u);
  uint8_t *Members = static_cast<uint8_t *>(loadPointer(Entries, EO_Members));
  EXPECT_STREQ(static_cast<const char *>(loadPointer(Members + InterfaceEntryBytes, EO_Name)), "b");
  EXPECT_STREQ(static_cast<const char *>(loadPointer(Members + InterfaceEntryBytes, EO_SymbolText)),
               "sym");
  EXPECT_EQ(loadPointer(Members, EO_SymbolText), nullptr);

  void *Shared = loadPointer(T, TO_Blocks);
  ASSERT_NE(Shared, nullptr);
  void *Private = loadPointer(Shared, BO_Next);
  ASSERT_NE(Private, nullptr);
  EXPECT_EQ(loadPointer(Private, BO_Next), nullptr);
  EXPECT_EQ(load<int32_t>(Shared, BO_Values), -3);
  // Compares addresses, not contents: a reader that made a second, equal entry for the block would
  // fail here.
  EXPECT_EQ(loadPointer(Shared, BO_Entry), Entries);
  EXPECT_EQ(loadPointer(Entries, EO_Block), Shared);
  // The second entry had no block: the block count was stored for it.
  EXPECT_EQ(loadPointer(Entries + InterfaceEntryBytes, EO_Block), nullptr);
  void *Own = loadPointer(Private, BO_Entry);
  EXPECT_STREQ(static_cast<const char *>(loadPointer(Own, EO_Name)), "data");
  EXPECT_EQ(loadPointer(Own, EO_Block), Private);
  EXPECT_EQ(loadU32(Private, BO_BufferWord), 0x77u);

  ASSERT_EQ(loadU32(T, TO_DefaultCount), 2u);
  const float *Copy = static_cast<const float *>(loadPointer(T, TO_DefaultCopy));
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(Copy[1], -2.0f);
  // The default copy must be an allocation of its own, so that changing one array leaves the other
  // as it was read.
  EXPECT_NE(Copy, loadPointer(T, TO_Defaults));
}

TEST_F(CompiledShaderTest, BlockReferencesOfDeeperMembersBecomePointersToo) {
  GLSLCompiledProgram *P = programWithBlocks(Heap);
  // The first member of "colour" gets a member of its own naming the second
  // block; the block's own entry gets such a member as well.
  uint8_t *Member = static_cast<uint8_t *>(
      loadPointer(static_cast<uint8_t *>(loadPointer(tableOf(P), TO_Entries)), EO_Members));
  void *Private = loadPointer(loadPointer(tableOf(P), TO_Blocks), BO_Next);
  uint8_t *Deep = Heap.entries(1);
  // Puts the reference two levels below the table, where a pass that resolves just the top entries
  // and their direct members would miss it.
  store<void *>(Deep, EO_Block, Private);
  store<uint32_t>(Member, EO_TypeSpecifier, TypeSpecifierStruct);
  setEntries(Member, EO_MemberCount, EO_Members, Deep, 1);
  uint32_t Status;
  std::vector<uint8_t> Bytes = recordOf(P, Status);
  ASSERT_EQ(Status, 0u);
  ASSERT_EQ(readBack(Bytes), 0u);
  void *T = tableOf(Read);
  uint8_t *ReadMember = static_cast<uint8_t *>(
      loadPointer(static_cast<uint8_t *>(loadPointer(T, TO_Entries)), EO_Members));
  void *ReadDeep = loadPointer(ReadMember, EO_Members);
  ASSERT_NE(ReadDeep, nullptr);
  // The deep member must point at the second block of the rebuilt list itself, which is what
  // BO_Next of the first block gives.
  EXPECT_EQ(loadPointer(ReadDeep, EO_Block), loadPointer(loadPointer(T, TO_Blocks), BO_Next));
  EXPECT_EQ(loadPointer(ReadMember, EO_Block), nullptr);
}

TEST_F(CompiledShaderTest, WritingRefusesMissingArraysAndForeignReferences) {
  // The first three cases announce a count for an array or list that was never attached; the other
  // two give the table an entry that cannot be written.
  const std::function<void(GLSLCompiledProgram *)> Damage[] = {
      [](GLSLCompiledProgram *P) { store<uint32_t>(P, PO_OutputSlotCount, 1); },
      [](GLSLCompiledProgram *P) { store<uint32_t>(tableOf(P), TO_DefaultCount, 3); },
      [](GLSLCompiledProgram *P) { store<uint32_t>(tableOf(P), TO_BlockCount, 1); },
      [&](GLSLCompiledProgram *P) {
        // A block pointer that is not in the table's list.
        uint8_t *Entries = Heap.entries(1);
        store<void *>(Entries, EO_Block, Heap.block(InterfaceBlockBytes));
        setEntries(tableOf(P), TO_EntryCount, TO_Entries, Entries, 1);
      },
      [&](GLSLCompiledProgram *P) {
        // Members on an entry that is neither a structure nor an array of arrays.
        uint8_t *Entries = Heap.entries(1);
        setEntries(Entries, EO_MemberCount, EO_Members, Heap.entries(1), 1);
        setEntries(tableOf(P), TO_EntryCount, TO_Entries, Entries, 1);
      },
  };
  for (const auto &Apply : Damage) {
    // Every case starts from a fresh program, so a refusal can be put down to that one change.
    GLSLCompiledProgram *P = makeProgram(Heap, 0);
    Apply(P);
    uint32_t Status;
    recordOf(P, Status);
    EXPECT_EQ(Status, uint32_t(QZMBS_BAD_VALUE));
  }
}

TEST_F(CompiledShaderTest, HardwareCodeIsFramedByItsLength) {
  GLSLCompiledProgram *P = makeProgram(Heap, 2);
  PolyvexHwProgram Hw = {};
  ASSERT_EQ(KLDStandInMakeHwProgram(&Hw), 0);
  // The size matches the eight bytes copied next, which carry no terminator; that is why the check
  // after reading uses memcmp.
  static_cast<PolyvexHwDescription *>(Hw.description)->codeSize = 8;
  memcpy(Hw.code, "PVXCcode", 8);
  store<void *>(polyvexOf(P), GO_HwProgram, &Hw);
  uint32_t Status;
  std::vector<uint8_t> Bytes = recordOf(P, Status);
  // The record already holds its own bytes, so the source can go. Cleaning up before the assertion
  // releases it even if writing failed, and lets the live count below be exactly 1 for the read
  // program.
  KLDCleanupPolyvexHw(nullptr, &Hw);
  ASSERT_EQ(Status, 0u);

  // The stored length is the word in front of the stand-in's magic.
  size_t Frame = 0;
  while (Frame + 4 <= Bytes.size() && memcmp(&Bytes[Frame], "PVHB", 4))
    ++Frame;
  // Also proves that the magic was found: a search that runs out stops with Frame + 4 past the end
  // of the record.
  ASSERT_LT(Frame + 4, Bytes.size());
  size_t LengthAt = Frame - 4;
  // Big-endian: bytes 00 00 01 20 give 0x120. The first byte is widened to unsigned before the
  // shift, because a value of 0x80 or more moved up by 24 does not fit a signed int.
  uint32_t Length = uint32_t(Bytes[LengthAt]) << 24 | Bytes[LengthAt + 1] << 16 |
                    Bytes[LengthAt + 2] << 8 | Bytes[LengthAt + 3];

  ASSERT_EQ(readBack(Bytes), 0u);
  auto *ReadHw = static_cast<PolyvexHwProgram *>(loadPointer(polyvexOf(Read), GO_HwProgram));
  ASSERT_NE(ReadHw, nullptr);
  EXPECT_EQ(memcmp(ReadHw->code, "PVXCcode", 8), 0);
  EXPECT_EQ(KLDStandInLiveHwPrograms(), 1u);
  // Frees the program now because the readBack calls below overwrite Read.
  QZMBS_FreeCompiledShader(&Callbacks, nullptr, Read, nullptr);
  Read = nullptr;

  // A length below what the back end consumes is 4; four spare bytes in
  // front of the rest are skipped; a length past the end is 4 too.
  auto WithLength = [&](uint32_t NewLength, uint32_t Spare) {
    std::vector<uint8_t> Copy = Bytes;
    for (int I = 0; I < 4; ++I)
      Copy[LengthAt + I] = uint8_t(NewLength >> (24 - 8 * I));
    Copy.insert(Copy.begin() + Frame + Length, Spare, 0xEE);
    return Copy;
  };
  EXPECT_EQ(readBack(WithLength(Length - 4, 0)), uint32_t(QZMBS_CORRUPT));
  EXPECT_EQ(readBack(WithLength(0xFFFFFFF0u, 0)), uint32_t(QZMBS_CORRUPT));
  // Success alone would not show the skip was exact; the position check in readBack does, since
  // the rest of the record must still line up after the four filler bytes. TearDown frees this
  // program.
  ASSERT_EQ(readBack(WithLength(Length + 4, 4)), 0u);
}

TEST_F(CompiledShaderTest, NestingDeeperThanTheLimitIsCorrupt) {
  // A program with one blank structure entry gives the entry's bytes: the
  // member count sits 55 bytes into them and 18 bytes follow it.
  GLSLCompiledProgram *P = makeProgram(Heap, 9);
  uint8_t *Entry = Heap.entries(1);
  store<uint32_t>(Entry, EO_TypeSpecifier, TypeSpecifierStruct);
  setEntries(tableOf(P), TO_EntryCount, TO_Entries, Entry, 1);
  uint32_t Status;
  std::vector<uint8_t> Bytes = recordOf(P, Status);
  ASSERT_EQ(Status, 0u);
  // Counts back from the end: six bytes follow the entry, and the entry takes 55 + 2 + 18 = 75,
  // the middle two being its member count.
  size_t EntryAt = Bytes.size() - 6 - 75;
  std::vector<uint8_t> Head(Bytes.begin(), Bytes.begin() + EntryAt);
  std::vector<uint8_t> Prefix(Bytes.begin() + EntryAt, Bytes.begin() + EntryAt + 55);
  std::vector<uint8_t> Suffix(Bytes.begin() + EntryAt + 57, Bytes.end() - 6);
  ASSERT_EQ(Suffix.size(), 18u);

  // Builds Depth entries with one member each around an innermost entry with none. Nested(2) is
  // prefix, 0 1, prefix, 0 1, prefix, 0 0, then three suffixes and the six closing zeros, because
  // an entry's suffix comes after its members.
  auto Nested = [&](unsigned Depth) {
    std::vector<uint8_t> Out = Head;
    for (unsigned D = 0; D < Depth; ++D) {
      Out.insert(Out.end(), Prefix.begin(), Prefix.end());
      Out.insert(Out.end(), {0, 1});
    }
    Out.insert(Out.end(), Prefix.begin(), Prefix.end());
    Out.insert(Out.end(), {0, 0});
    for (unsigned D = 0; D <= Depth; ++D)
      Out.insert(Out.end(), Suffix.begin(), Suffix.end());
    Out.insert(Out.end(), 6, 0);
    return Out;
  };
  // Depth 0 rebuilds the plain single-entry layout, which confirms the offsets used for slicing
  // before the limit is tested.
  ASSERT_EQ(readBack(Nested(0)), 0u);
  QZMBS_FreeCompiledShader(&Callbacks, nullptr, Read, nullptr);
  Read = nullptr;
  // The limit is inclusive: MaxEntryNesting levels below the top entry still read, and one more is
  // corrupt.
  ASSERT_EQ(readBack(Nested(MaxEntryNesting)), 0u);
  QZMBS_FreeCompiledShader(&Callbacks, nullptr, Read, nullptr);
  Read = nullptr;
  EXPECT_EQ(readBack(Nested(MaxEntryNesting + 1)), uint32_t(QZMBS_CORRUPT));
  // About 7.5 million bytes of consistently nested entries, so the depth is what must stop the
  // read.
  EXPECT_EQ(readBack(Nested(100000)), uint32_t(QZMBS_CORRUPT));
}

TEST_F(CompiledShaderTest, EveryShortenedRecordFailsAndReleasesAll) {
  uint32_t Status;
  std::vector<uint8_t> Bytes = recordOf(programWithBlocks(Heap), Status);
  ASSERT_EQ(Status, 0u);
  // Cuts the record at each possible length, starting with an empty one. Any non-zero status will
  // do, since the kind of failure may depend on where the cut falls.
  for (size_t Size = 0; Size < Bytes.size(); ++Size) {
    std::vector<uint8_t> Short(Bytes.begin(), Bytes.begin() + Size);
    EXPECT_NE(readBack(Short), 0u) << Size;
    // Checked per size, so a leak is reported with the length that caused it and not just once in
    // TearDown.
    EXPECT_EQ(AllocationCounter::live(), 0) << Size;
  }
}

TEST_F(CompiledShaderTest, FailedAllocationsReleaseEverything) {
  uint32_t Status;
  std::vector<uint8_t> Bytes = recordOf(programWithBlocks(Heap), Status);
  ASSERT_EQ(Status, 0u);
  // Raising the budget step by step moves the refused allocation further into the read, so the
  // cleanup is tried from many half-built states.
  for (int Budget = 0; Budget < 40; ++Budget) {
    AllocationCounter::budget() = Budget;
    uint32_t Result = readBack(Bytes);
    // Lifts the limit again before anything is checked or freed, so it applies to the read alone.
    AllocationCounter::budget() = -1;
    if (Result == QZMBS_OK) {
      // A budget large enough for the whole read yields a real program, which must go before the
      // live count is checked and the next round reuses Read.
      QZMBS_FreeCompiledShader(&Callbacks, nullptr, Read, nullptr);
      Read = nullptr;
    } else {
      EXPECT_EQ(Result, uint32_t(QZMBS_SHORT_OR_NO_MEMORY)) << Budget;
    }
    EXPECT_EQ(AllocationCounter::live(), 0) << Budget;
  }
}

} // namespace
