//===- BinaryUpdateTest.cpp - Variants and linked programs ----------------===//
#include "BinaryFixtures.h"
#include "kld_polyvex.h"
#include "shaderbinary/ContainerFormat.h"

#include <gtest/gtest.h>

using namespace pxc::qzmbs;
using namespace pxc::testing;

namespace {

// Variant keys are stored as two words; a handle is a block holding one.
uint32_t writeKey(uint32_t, uint64_t Key, QZMBSStream *Stream) {
  // The high word goes first, and readKey takes the two back in that order: key 0x101 is stored as
  // the words 0 and 0x101.
  writeU32(*Stream, uint32_t(Key >> 32));
  writeU32(*Stream, uint32_t(Key));
  return getStatus(*Stream);
}
// Reads both words, then puts the key in a block from the reader's own allocator. The block passes
// to the caller through Handle, and releaseKey gives it back through the same callbacks. On
// failure Handle is left as it was and no block stays allocated.
uint32_t readKey(const QZMBSReaderCallbacks *Callbacks, QZMBSStream *Stream, uint32_t,
                 void **Handle) {
  // Read in a statement of its own: the operands of | below have no fixed order of evaluation, so
  // two reads in one expression could swap the words. The 64-bit type makes the shift by 32 valid.
  uint64_t High = readU32(*Stream);
  uint64_t Key = High << 32 | readU32(*Stream);
  // A read past the end gives 0 and sets the sticky overflow flag, so one test after both reads
  // covers either of them. It comes before the allocation, so a short stream leaves nothing to
  // free.
  if (Stream->overflow)
    return QZMBS_SHORT_OR_NO_MEMORY;
  auto *Block = static_cast<uint64_t *>(Callbacks->allocate(sizeof(uint64_t)));
  if (!Block)
    return QZMBS_SHORT_OR_NO_MEMORY;
  *Block = Key;
  *Handle = Block;
  return QZMBS_OK;
}
void releaseKey(const QZMBSReaderCallbacks *Callbacks, uint32_t, void *Handle) {
  Callbacks->release(Handle);
}
// Gives 1 for the key sought and 0 for another. sameProgramText below has the opposite sense:
// there 0 means equal.
uint32_t matchKey(const QZMBSWriterCallbacks *, uint32_t, uint64_t Key, void *Handle) {
  return *static_cast<uint64_t *>(Handle) == Key;
}
// Program data is a text: the stored one is compared.
uint32_t sameProgramText(QZMBSStream *Stream, const void *Data) {
  // The length counts the final NUL, so a stored "data2" does not pass for "data": five bytes are
  // compared, and the last one differs.
  const char *Text = static_cast<const char *>(Data);
  size_t Length = strlen(Text) + 1;
  // The bounds test has to come before memcmp, which would otherwise read past the buffer. Too few
  // bytes left counts as different.
  if (!fits(*Stream, Length))
    return 1;
  return memcmp(Stream->buffer + Stream->position, Text, Length) != 0;
}

// The initialisers are matched by position, so their order has to follow the struct's. The same
// table goes to the updates and to the unpack calls that look up a key.
const QZMBSWriterCallbacks KeyedWriter = {writeProgramText, writeKey, matchKey, writeDriverText};

// Starts each test from Original, the binary of the two-shader program described by Base. Tests
// pass bytes through update() and look at the result with unpackedKind(), validate() and
// generalInfo(). Whatever a test unpacks it must also free, as TearDown expects no live block and
// no live hardware program.
class BinaryUpdateTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Has to come before the first counted allocation, since TearDown compares the live count with
    // 0.
    AllocationCounter::reset();
    Callbacks.variantKeyReader = readKey;
    Callbacks.variantKeyRelease = releaseKey;
    Callbacks.programDataTest = sameProgramText;
    // Kinds, identifiers and programs run in parallel by shader index. The program at an index
    // must have the kind listed there, or the update refuses it.
    Base.kinds = {0, 1};
    Base.identifiers = {10, 11};
    Base.programs = {program(0), program(1)};
    Base.programData = "data";
    uint32_t Status;
    Original = create(Base, Status);
    ASSERT_EQ(Status, 0u);
  }
  void TearDown() override {
    EXPECT_EQ(AllocationCounter::live(), 0);
    EXPECT_EQ(KLDStandInLiveHwPrograms(), 0u);
  }
  // Runs after TearDown, while Heap is still alive, because members are destroyed after this body.
  // The programs hold plain pointers to these records and do not free them.
  ~BinaryUpdateTest() override {
    for (GLSLIntermediate *Record : Intermediates)
      GLSLFreeIntermediate(&Record);
  }
  // Makes a program of the given kind with an intermediate of two tokens, a name and an integer
  // literal. The fixture keeps the record in Intermediates and the program only points to it, so
  // tests must not free either.
  GLSLCompiledProgram *program(uint32_t Kind) {
    GLSLCompiledProgram *P = makeProgram(Heap, Kind);
    GLSLIntermediate *Record = makeIntermediate({{440, "main"}, {438, "1"}});
    Intermediates.push_back(Record);
    store<void *>(P, PO_Intermediate, Record);
    return P;
  }

  // What one update gave. When the sizing pass fails, bytes stays empty, so a test that compares
  // only the bytes with a non-empty binary still notices the failure.
  struct Result {
    uint32_t status;
    std::vector<uint8_t> bytes;
    // One flag per shader for a block written by this update. With room for two, the contents
    // passed to update() must not have more than two shaders.
    uint8_t written[2];
    uint8_t added;
  };
  // Runs the update twice, first to learn the size and then into a buffer of exactly that size.
  // Old is only read, so a test can use the same binary again. In Mode 0 the program goes into the
  // list of linked programs, in Mode 1 into the binary's own program section.
  Result update(const std::vector<uint8_t> &Old, uint8_t Mode, const Contents &C,
                std::vector<uint64_t> Keys) {
    // Zeroed, so that written and added have defined values even when the first call fails early.
    Result R = {};
    uint32_t Count = uint32_t(C.kinds.size());
    uint32_t Size = 0;
    // The sizing pass: capacity 0 and no output buffer, with the needed size returned in Size. An
    // empty Keys is passed as null, which stands for plain programs.
    R.status = QZMBS_UpdateBinary(&KeyedWriter, &Callbacks, uint32_t(Old.size()), Old.data(), Mode,
                                  Count, C.kinds.data(), C.identifiers.data(), nullptr,
                                  C.programs.data(), Keys.empty() ? nullptr : Keys.data(),
                                  C.programData, 0, &Size, nullptr, R.written, &R.added);
    if (R.status)
      return R;
    // A byte that the second pass skips keeps 0xCC, so it is not mistaken for a zero that was
    // written.
    R.bytes.assign(Size, 0xCC);
    uint32_t Written = 0;
    R.status = QZMBS_UpdateBinary(
        &KeyedWriter, &Callbacks, uint32_t(Old.size()), Old.data(), Mode, Count, C.kinds.data(),
        C.identifiers.data(), nullptr, C.programs.data(), Keys.empty() ? nullptr : Keys.data(),
        C.programData, Size, &Written, R.bytes.data(), R.written, &R.added);
    // 99 is the fixture's own mark for a real pass that wrote another number of bytes than the
    // sizing pass counted.
    if (R.status == QZMBS_OK && Written != Size)
      R.status = 99;
    return R;
  }
  // Unpacks shader I (plain, or by its key) and frees it again; its kind.
  uint32_t unpackedKind(const std::vector<uint8_t> &Bytes, int32_t Linked, uint32_t I, uint64_t Key,
                        uint32_t &Status) {
    // Stays null both on an error and when no block has the key, and both give 99. Status tells
    // them apart: it is 0 when the key was simply not found. Linked is -1 for the binary's own
    // program section, otherwise the index of a linked entry.
    GLSLCompiledProgram *Read = nullptr;
    Status = QZMBS_UnpackCompiledShaderFromBinary(&Callbacks, &KeyedWriter, nullptr, Bytes.data(),
                                                  uint32_t(Bytes.size()), Linked, I, I, Key, &Read,
                                                  nullptr);
    if (!Read)
      return 99;
    // The kind has to be read before the program is freed on the next line.
    uint32_t Kind = loadU32(Read, PO_Kind);
    QZMBS_FreeCompiledShader(&Callbacks, nullptr, Read, nullptr);
    return Kind;
  }
  uint32_t validate(const std::vector<uint8_t> &Bytes) {
    return QZMBS_ValidateBinary(0, 0, 0, 1, Bytes.data(), uint32_t(Bytes.size()));
  }
  // ASSERT_EQ needs a function returning void and leaves only this helper, not the test that
  // called it. The references to arrays of two keep the caller's sizes in step with the two
  // shaders read here.
  void generalInfo(const std::vector<uint8_t> &Bytes, uint32_t (&Blocks)[2], uint8_t (&Plain)[2],
                   uint32_t &Linked) {
    uint32_t Count = 0, Kinds[2];
    uint64_t Identifiers[2];
    ASSERT_EQ(QZMBS_UnpackGeneralInfoFromBinary(&Callbacks, Bytes.data(), uint32_t(Bytes.size()),
                                                &Count, Kinds, Identifiers, nullptr, Blocks, Plain,
                                                &Linked),
              0u);
    ASSERT_EQ(Count, 2u);
  }

  // A copy for each test, so a test can replace a reader without affecting the others.
  QZMBSReaderCallbacks Callbacks = readerCallbacks();
  FixtureHeap Heap;
  std::vector<GLSLIntermediate *> Intermediates;
  Contents Base;
  std::vector<uint8_t> Original;
};

TEST_F(BinaryUpdateTest, LinkedProgramIsAddedOnceAndFoundByItsKeys) {
  Result First = update(Original, 0, Base, {0x100, 0x101});
  ASSERT_EQ(First.status, 0u);
  EXPECT_EQ(First.added, 1u);
  // Both shaders were new to the linked entry, so a block was written for each.
  EXPECT_EQ(First.written[0] + First.written[1], 2);
  // The list is appended: its offset in the header is the old size, and the first word there is
  // the number of linked programs, now 1.
  EXPECT_EQ(storedWord(First.bytes, HO_LinkedPrograms), Original.size());
  EXPECT_EQ(storedWord(First.bytes, uint32_t(Original.size())), 1u);
  EXPECT_EQ(validate(First.bytes), 0u);
  uint32_t Status;
  EXPECT_EQ(unpackedKind(First.bytes, 0, 1, 0x101, Status), 1u);
  EXPECT_EQ(Status, 0u);
  // An unknown key is not an error: the status is 0 and no program comes back. An entry index past
  // the list, as tried below, is QZMBS_BAD_VALUE.
  EXPECT_EQ(unpackedKind(First.bytes, 0, 0, 0x999, Status), 99u); // no such key
  EXPECT_EQ(Status, 0u);
  EXPECT_EQ(unpackedKind(First.bytes, 1, 0, 0x100, Status), 99u); // no such entry
  EXPECT_EQ(Status, uint32_t(QZMBS_BAD_VALUE));

  // The same program and keys again: nothing to add.
  Result Second = update(First.bytes, 0, Base, {0x100, 0x101});
  ASSERT_EQ(Second.status, 0u);
  EXPECT_EQ(Second.added, 0u);
  EXPECT_EQ(Second.written[0] + Second.written[1], 0);
  // Not only are the counts 0, the binary comes back byte for byte the same.
  EXPECT_EQ(Second.bytes, First.bytes);

  // New keys for the same program: a block per shader and a key set.
  Result Third = update(First.bytes, 0, Base, {0x200, 0x101});
  ASSERT_EQ(Third.status, 0u);
  EXPECT_EQ(Third.added, 0u);
  // Shader 0 has no block for 0x200, so one is written. Shader 1 already has one for 0x101, which
  // the new key set uses again.
  EXPECT_EQ(Third.written[0], 1u);
  EXPECT_EQ(Third.written[1], 0u);
  EXPECT_EQ(validate(Third.bytes), 0u);
  EXPECT_EQ(unpackedKind(Third.bytes, 0, 0, 0x200, Status), 0u);
  // The block for the earlier key stays beside the new one.
  EXPECT_EQ(unpackedKind(Third.bytes, 0, 0, 0x100, Status), 0u);
  // The mixed pair 0x200 and 0x101 is now a known key set, so asking for it again adds nothing.
  EXPECT_EQ(update(Third.bytes, 0, Base, {0x200, 0x101}).bytes, Third.bytes);

  // Another program (other identifiers) gets an entry of its own.
  Contents Other = Base;
  // The programs are the same objects as before. Only the identifiers differ, and that is enough
  // to make it another linked program, found below at index 1.
  Other.identifiers = {20, 21};
  Result Fourth = update(Third.bytes, 0, Other, {0x300, 0x301});
  ASSERT_EQ(Fourth.status, 0u);
  EXPECT_EQ(Fourth.added, 1u);
  EXPECT_EQ(unpackedKind(Fourth.bytes, 1, 1, 0x301, Status), 1u);
}

TEST_F(BinaryUpdateTest, KeyedUnpackHandsOverTheKeysHandle) {
  Result Linked = update(Original, 0, Base, {0x100, 0x101});
  ASSERT_EQ(Linked.status, 0u);
  GLSLCompiledProgram *Read = nullptr;
  void *Handle = nullptr;
  // With a place for the handle given, the caller receives the block that readKey allocated and
  // has to release it.
  ASSERT_EQ(QZMBS_UnpackCompiledShaderFromBinary(&Callbacks, &KeyedWriter, nullptr,
                                                 Linked.bytes.data(), uint32_t(Linked.bytes.size()),
                                                 0, 1, 1, 0x101, &Read, &Handle),
            0u);
  ASSERT_NE(Handle, nullptr);
  EXPECT_EQ(*static_cast<uint64_t *>(Handle), 0x101u);
  // The plain record is not among a linked entry's blocks.
  EXPECT_EQ(loadPointer(Read, PO_Intermediate), nullptr);
  QZMBS_FreeCompiledShader(&Callbacks, nullptr, Read, Handle); // releases the handle too

  // A key reader that fails stops the search with its status.
  Callbacks.variantKeyReader = [](const QZMBSReaderCallbacks *, QZMBSStream *, uint32_t,
                                  void **) -> uint32_t { return 7; };
  // Read and Handle still hold the pointers freed above, so the null checks below show that a
  // failing call clears both. The value 7 comes from the replaced reader and must pass through
  // unchanged.
  EXPECT_EQ(QZMBS_UnpackCompiledShaderFromBinary(&Callbacks, &KeyedWriter, nullptr,
                                                 Linked.bytes.data(), uint32_t(Linked.bytes.size()),
                                                 0, 1, 1, 0x101, &Read, &Handle),
            7u);
  EXPECT_EQ(Read, nullptr);
  EXPECT_EQ(Handle, nullptr);
  // An update also reads the stored keys, to see whether they are already there, so it fails with
  // the same status.
  EXPECT_EQ(update(Linked.bytes, 0, Base, {0x100, 0x101}).status, 7u);
}

TEST_F(BinaryUpdateTest, RemovingTheOnlyLinkedProgramGivesTheOriginalBack) {
  Result Added = update(Original, 0, Base, {0x100, 0x101});
  ASSERT_EQ(Added.status, 0u);
  // A copy, because the removal works in place and the bytes have to be compared with the
  // untouched ones afterwards.
  std::vector<uint8_t> Bytes = Added.bytes;
  uint32_t NewSize = 0;
  EXPECT_EQ(QZMBS_RemoveLinkedProgramFromCachedBinary(&Callbacks, uint32_t(Bytes.size()),
                                                      Bytes.data(), 1, &NewSize),
            uint32_t(QZMBS_BAD_VALUE)); // past the list
  EXPECT_EQ(Bytes, Added.bytes);
  ASSERT_EQ(QZMBS_RemoveLinkedProgramFromCachedBinary(&Callbacks, uint32_t(Bytes.size()),
                                                      Bytes.data(), 0, &NewSize),
            0u);
  // The removal reports the new length but cannot shrink the vector, so the caller cuts off the
  // rest.
  Bytes.resize(NewSize);
  // Equality with Original also means that the header's offset of the list is back at its first
  // value.
  EXPECT_EQ(Bytes, Original);
  EXPECT_EQ(validate(Bytes), 0u);
  EXPECT_EQ(QZMBS_RemoveLinkedProgramFromCachedBinary(&Callbacks, uint32_t(Bytes.size()),
                                                      Bytes.data(), 0, &NewSize),
            uint32_t(QZMBS_BAD_VALUE)); // no list at all

  // Of two entries, removing the first keeps the second findable.
  Contents Other = Base;
  Other.identifiers = {20, 21};
  Result Two = update(Added.bytes, 0, Other, {0x300, 0x301});
  ASSERT_EQ(Two.status, 0u);
  Bytes = Two.bytes;
  ASSERT_EQ(QZMBS_RemoveLinkedProgramFromCachedBinary(&Callbacks, uint32_t(Bytes.size()),
                                                      Bytes.data(), 0, &NewSize),
            0u);
  Bytes.resize(NewSize);
  EXPECT_EQ(validate(Bytes), 0u);
  uint32_t Status;
  // The second program moved down from index 1 to index 0 when the first was removed, so callers
  // must not keep indices across a removal.
  EXPECT_EQ(unpackedKind(Bytes, 0, 1, 0x301, Status), 1u);
}

TEST_F(BinaryUpdateTest, VariantOfTheProgramSectionMovesWhatFollows) {
  Result Linked = update(Original, 0, Base, {0x100, 0x101});
  ASSERT_EQ(Linked.status, 0u);
  // Shader 0 gets a variant with key 0x500 in the program section. Key 0 asks for the plain
  // program, which shader 1 already has, so nothing is written for it.
  Result Variant = update(Linked.bytes, 1, Base, {0x500, 0});
  ASSERT_EQ(Variant.status, 0u);
  EXPECT_EQ(Variant.written[0], 1u);
  EXPECT_EQ(Variant.written[1], 0u);
  EXPECT_EQ(validate(Variant.bytes), 0u);
  // The new block lies before the linked programs and the program data, so both offsets in the
  // header have to grow by this amount.
  uint32_t Inserted = uint32_t(Variant.bytes.size() - Linked.bytes.size());
  EXPECT_EQ(storedWord(Variant.bytes, HO_LinkedPrograms),
            storedWord(Linked.bytes, HO_LinkedPrograms) + Inserted);
  EXPECT_EQ(storedWord(Variant.bytes, HO_ProgramData),
            storedWord(Linked.bytes, HO_ProgramData) + Inserted);
  uint32_t Blocks[2], Linked2;
  uint8_t Plain[2];
  generalInfo(Variant.bytes, Blocks, Plain, Linked2);
  // Shader 0 now has its plain block and the variant, while shader 1 still has one block.
  EXPECT_EQ(Blocks[0], 2u);
  EXPECT_EQ(Plain[0], 1u);
  EXPECT_EQ(Blocks[1], 1u);
  EXPECT_EQ(Linked2, 1u);
  uint32_t Status;
  EXPECT_EQ(unpackedKind(Variant.bytes, -1, 0, 0x500, Status), 0u);
  // Key 0 in the program section finds the plain block, not the variant.
  EXPECT_EQ(unpackedKind(Variant.bytes, -1, 0, 0, Status), 0u);
  EXPECT_EQ(unpackedKind(Variant.bytes, 0, 1, 0x101, Status), 1u);
  char *Text = nullptr;
  // Unpacking the program data hands the address given below to this reader as Out, so it must be
  // that of a char pointer. The text comes from the reader's allocator and is the test's to
  // release.
  Callbacks.programDataReader = [](const QZMBSReaderCallbacks *, QZMBSStream *Stream, void *Out) {
    return QZMBS_ReadString(Stream, static_cast<char **>(Out), nullptr);
  };
  ASSERT_EQ(QZMBS_UnpackProgramDataFromBinary(&Callbacks, Variant.bytes.data(),
                                              uint32_t(Variant.bytes.size()), &Text),
            0u);
  EXPECT_STREQ(Text, "data");
  AllocationCounter::release(Text);
  // The same key again adds nothing.
  EXPECT_EQ(update(Variant.bytes, 1, Base, {0x500, 0}).bytes, Variant.bytes);
}

TEST_F(BinaryUpdateTest, PlainBlockGoesFirstWithTheIntermediateOfItsOwnShader) {
  // Shader 1 starts without a program: then a keyed variant, then its
  // plain program.
  Contents Partial = Base;
  // A null program leaves shader 1 in the binary with its kind and identifier but without a block.
  Partial.programs = {Base.programs[0], nullptr};
  uint32_t Status;
  std::vector<uint8_t> Bytes = create(Partial, Status);
  ASSERT_EQ(Status, 0u);
  Result Keyed = update(Bytes, 1, Base, {0, 0x700});
  ASSERT_EQ(Keyed.status, 0u);
  uint32_t Blocks[2], Linked;
  uint8_t Plain[2];
  generalInfo(Keyed.bytes, Blocks, Plain, Linked);
  EXPECT_EQ(Blocks[1], 1u);
  // The only block of shader 1 is the keyed one, so the shader does not count as having a plain
  // program.
  EXPECT_EQ(Plain[1], 0u);

  Result WithPlain = update(Keyed.bytes, 1, Base, {0, 0});
  ASSERT_EQ(WithPlain.status, 0u);
  EXPECT_EQ(WithPlain.written[1], 1u);
  EXPECT_EQ(validate(WithPlain.bytes), 0u);
  generalInfo(WithPlain.bytes, Blocks, Plain, Linked);
  EXPECT_EQ(Blocks[1], 2u);
  EXPECT_EQ(Plain[1], 1u);
  EXPECT_EQ(Blocks[0], 1u);
  // The variant was there first and is now behind the plain block, yet its key still finds it.
  EXPECT_EQ(unpackedKind(WithPlain.bytes, -1, 1, 0x700, Status), 1u);

  // The plain program of shader 1 carries shader 1's intermediate; shader
  // 0's entry is unchanged.
  GLSLCompiledProgram *Read = nullptr;
  ASSERT_EQ(QZMBS_UnpackCompiledShaderFromBinary(
                &Callbacks, &KeyedWriter, nullptr, WithPlain.bytes.data(),
                uint32_t(WithPlain.bytes.size()), -1, 1, 1, 0, &Read, nullptr),
            0u);
  auto *Raw = static_cast<GLSLIntermediate *>(loadPointer(Read, PO_Intermediate));
  ASSERT_NE(Raw, nullptr);
  // A length above 0 means the record still holds its encoded bytes.
  EXPECT_GT(Raw->bufferLength, 0u);
  QZMBS_FreeCompiledShader(&Callbacks, nullptr, Read, nullptr);
  ASSERT_EQ(QZMBS_UnpackCompiledShaderFromBinary(
                &Callbacks, &KeyedWriter, nullptr, WithPlain.bytes.data(),
                uint32_t(WithPlain.bytes.size()), -1, 0, 0, 0, &Read, nullptr),
            0u);
  QZMBS_FreeCompiledShader(&Callbacks, nullptr, Read, nullptr);
}

// The reader binds a program as the kind of the shader it is stored under.
TEST_F(BinaryUpdateTest, AProgramGoesOnlyUnderItsOwnKind) {
  Contents Partial = Base;
  Partial.programs = {nullptr, nullptr};
  uint32_t Status;
  std::vector<uint8_t> Bytes = create(Partial, Status);
  ASSERT_EQ(Status, 0u);
  Contents Misfiled = Base;
  // A program of kind 1 at index 0, where the caller's kinds and the stored entry both say 0.
  Misfiled.programs = {Base.programs[1], nullptr};
  for (uint8_t Mode : {0, 1}) {
    // Mode is printed as an int, since a uint8_t would be printed as a character.
    EXPECT_EQ(update(Bytes, Mode, Misfiled, {}).status, uint32_t(QZMBS_BAD_VALUE)) << int(Mode);
    EXPECT_EQ(update(Bytes, Mode, Misfiled, {0x100, 0}).status, uint32_t(QZMBS_BAD_VALUE));
  }
  // The caller's kinds agree with the program, not with the stored entry.
  Misfiled.kinds = {1, 1};
  EXPECT_EQ(update(Bytes, 1, Misfiled, {}).status, uint32_t(QZMBS_BAD_VALUE));
  // The same binary accepts programs of the right kinds, so the refusals above come from the kind
  // alone.
  EXPECT_EQ(update(Bytes, 1, Base, {}).status, 0u);
}

// A stored record of another kind than its entry's was not written here.
TEST_F(BinaryUpdateTest, AStoredProgramOfAnotherKindIsCorrupt) {
  Result Linked = update(Original, 0, Base, {0x100, 0x101});
  ASSERT_EQ(Linked.status, 0u);
  Result Bytes = update(Linked.bytes, 1, Base, {0x500, 0});
  ASSERT_EQ(Bytes.status, 0u);
  uint32_t Status;
  // Both lookups work before the damage, so the failures below come from the changed byte.
  ASSERT_EQ(unpackedKind(Bytes.bytes, -1, 0, 0, Status), 0u);
  ASSERT_EQ(unpackedKind(Bytes.bytes, 0, 0, 0x100, Status), 0u);
  // The first shader's kind byte, in the general information and in the
  // linked entry's information block.
  const uint32_t GeneralKindAt = BinaryHeaderSize + 1;
  // The first 4 steps over the count of linked programs at the head of the list.
  const uint32_t LinkedKindAt = storedWord(Bytes.bytes, HO_LinkedPrograms) + 4 + 4 + 4 + 1;
  // One damaged byte and the lookup that has to notice it: the plain block, the variant, and the
  // block of the linked entry.
  struct Case {
    uint32_t kindAt;
    int32_t linked;
    uint64_t key;
    uint64_t secondKey; // of the shader left alone
  } Cases[] = {
      {GeneralKindAt, -1, 0, 0}, {GeneralKindAt, -1, 0x500, 0}, {LinkedKindAt, 0, 0x100, 0x101}};
  for (const Case &C : Cases) {
    std::vector<uint8_t> Damaged = Bytes.bytes;
    // Makes sure the computed offset hits the kind of shader 0 before it is changed. After a
    // change of layout the test would otherwise damage some other byte.
    ASSERT_EQ(Damaged[C.kindAt], 0u);
    Damaged[C.kindAt] = 1;
    EXPECT_EQ(unpackedKind(Damaged, C.linked, 0, C.key, Status), 99u);
    EXPECT_EQ(Status, uint32_t(QZMBS_CORRUPT)) << C.linked << " " << C.key;
    // Shader 1 really has kind 1 and its entry was not touched, so it must still unpack.
    EXPECT_EQ(unpackedKind(Damaged, C.linked, 1, C.secondKey, Status), 1u);
  }
}

TEST_F(BinaryUpdateTest, DamagedOldBinariesFailWithoutLeaks) {
  Result Linked = update(Original, 0, Base, {0x100, 0x101});
  ASSERT_EQ(Linked.status, 0u);
  for (uint8_t Mode : {0, 1})
    for (size_t Size = 0; Size < Linked.bytes.size(); Size += 3) {
      std::vector<uint8_t> Short(Linked.bytes.begin(), Linked.bytes.begin() + Size);
      // Key 0x100 is stored and 0x900 is new, so the update has both a key to match and a block to
      // add. Size 0 passes an empty old binary.
      Result R = update(Short, Mode, Base, {0x100, 0x900});
      (void)R;
      // Checked for each length, so a leak is reported with the size that caused it and not just
      // at TearDown.
      EXPECT_EQ(AllocationCounter::live(), 0) << Size;
    }
}

} // namespace
