//===- ContainerWriterTest.cpp - Whole binaries, written and read back ----===//
#include "BinaryFixtures.h"
#include "kld_polyvex.h"
#include "shaderbinary/ContainerFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace pxc::qzmbs;
using namespace pxc::testing;

namespace {

// Writes binaries through create() and reads them back with counting callbacks. TearDown runs
// while the fixture's own members still exist, so a nonzero count there points to blocks the
// reader allocated and nobody released, or to hardware programs not cleaned up.
class ContainerWriterTest : public ::testing::Test {
protected:
  void SetUp() override { AllocationCounter::reset(); }
  void TearDown() override {
    EXPECT_EQ(AllocationCounter::live(), 0);
    EXPECT_EQ(KLDStandInLiveHwPrograms(), 0u);
  }
  // A fragment program with a uniform "colour" and a decoded intermediate
  // that names it.
  GLSLCompiledProgram *program(uint32_t Kind) {
    // The table gets one entry, and the token list names it along with "local", which the table
    // does not hold. The difference shows after decoding: a name found in the table survives, the
    // other is replaced.
    GLSLCompiledProgram *P = makeProgram(Heap, Kind);
    uint8_t *Entries = Heap.entries(1);
    store<void *>(Entries, EO_Name, Heap.text("colour"));
    setEntries(tableOf(P), TO_EntryCount, TO_Entries, Entries, 1);
    GLSLIntermediate *Record =
        makeIntermediate({{440, "colour"}, {440, "local"}, {403, ";"}, {438, "7"}});
    // The program holds a plain pointer to the record, so the fixture keeps its own list and frees
    // the records from there.
    Intermediates.push_back(Record);
    store<void *>(P, PO_Intermediate, Record);
    return P;
  }
  // Runs after TearDown and before the members are destroyed, so both the list and the heap are
  // still there. Each call clears a loop copy of the pointer; the stale values in the vector are
  // dropped with it straight afterwards.
  ~ContainerWriterTest() override {
    for (GLSLIntermediate *Record : Intermediates)
      GLSLFreeIntermediate(&Record);
  }

  QZMBSReaderCallbacks Callbacks = readerCallbacks();
  FixtureHeap Heap;
  std::vector<GLSLIntermediate *> Intermediates;
};

TEST_F(ContainerWriterTest, EmptyBinaryIs49BytesAndValidates) {
  uint32_t Status;
  std::vector<uint8_t> Bytes = create({}, Status);
  ASSERT_EQ(Status, 0u);
  ASSERT_EQ(Bytes.size(), 49u);
  // With no shaders the program section starts right behind the count byte, at 48 + 1, which
  // equals the size.
  EXPECT_EQ(storedWord(Bytes, HO_ProgramSection), 49u);
  EXPECT_EQ(storedWord(Bytes, HO_Size), 49u);
  EXPECT_EQ(storedWord(Bytes, HO_Hash), computeBinaryHash(&Bytes[48], 1));
  EXPECT_EQ(QZMBS_ValidateBinary(0, 0, 0, 1, Bytes.data(), 49), 0u);
}

TEST_F(ContainerWriterTest, CountsAndKindsThatDoNotFitTheirBytesAreRefused) {
  Contents Many;
  // Kinds and identifiers are parallel, one element per shader, and have to be resized together.
  // The programs stay empty, which is allowed, so the count alone decides: 256 is refused and 255,
  // the largest a byte holds, is accepted.
  Many.kinds.assign(256, 0);
  Many.identifiers.assign(256, 0);
  uint32_t Status;
  create(Many, Status);
  EXPECT_EQ(Status, uint32_t(QZMBS_BAD_VALUE)); // the count byte would lose the top bit
  Many.kinds.resize(255);
  Many.identifiers.resize(255);
  create(Many, Status);
  EXPECT_EQ(Status, 0u);

  Contents Wide;
  // Flag 1 asks for a single-shader binary, whose kind also goes into the header. The count of 1
  // is fine here, so the refusal comes from the kind.
  Wide.flags = 1;
  Wide.kinds = {0x100};
  Wide.identifiers = {0};
  create(Wide, Status);
  EXPECT_EQ(Status, uint32_t(QZMBS_BAD_VALUE));
}

// The reader binds a program as the kind it is stored under.
TEST_F(ContainerWriterTest, AProgramUnderAnotherKindIsRefused) {
  Contents C;
  C.kinds = {0, 1};
  C.identifiers = {1, 2};
  // The second program was made for kind 0 but is listed under kind 1; the first one matches its
  // kind.
  C.programs = {program(0), program(0)};
  uint32_t Status;
  create(C, Status);
  EXPECT_EQ(Status, uint32_t(QZMBS_BAD_VALUE));
  C.programs = {nullptr, program(1)};
  create(C, Status);
  EXPECT_EQ(Status, 0u) << "a shader without a program has no kind to differ";
}

TEST_F(ContainerWriterTest, SingleShaderBinaryHasItsKindAndNoProgramData) {
  Contents C;
  C.flags = 1;
  C.kinds = {1};
  C.identifiers = {0x0102030405060708};
  C.programs = {program(1)};
  C.programData = "ignored";
  uint32_t Status;
  std::vector<uint8_t> Bytes = create(C, Status);
  ASSERT_EQ(Status, 0u);
  EXPECT_EQ(Bytes[10], 1u);
  // A zero offset marks the block as absent: program data is left out of a single-shader binary
  // even though the contents supply some.
  EXPECT_EQ(storedWord(Bytes, HO_ProgramData), 0u);
  EXPECT_EQ(QZMBS_ValidateBinary(0, 1, 1, 1, Bytes.data(), uint32_t(Bytes.size())), 0u);
  // The binary stores kind 1, so asking for kind 0 makes it incompatible rather than corrupt.
  EXPECT_EQ(QZMBS_ValidateBinary(0, 1, 0, 1, Bytes.data(), uint32_t(Bytes.size())),
            uint32_t(QZMBS_INCOMPATIBLE));

  // The same contents without the flag make a program binary: the kind byte becomes 0xFF and the
  // program data is now written.
  C.flags = 0;
  Bytes = create(C, Status);
  ASSERT_EQ(Status, 0u);
  EXPECT_EQ(Bytes[10], 0xFFu);
  EXPECT_NE(storedWord(Bytes, HO_ProgramData), 0u);
}

TEST_F(ContainerWriterTest, ShaderWithoutProgramHasNoIntermediateAndNoBlocks) {
  Contents C;
  C.kinds = {0, 1};
  C.identifiers = {5, 6};
  C.programs = {nullptr, program(1)};
  uint32_t Status;
  std::vector<uint8_t> Bytes = create(C, Status);
  ASSERT_EQ(Status, 0u);
  // Count, then kind, identifier, driver data (an empty text) and length 0.
  EXPECT_EQ(storedWord(Bytes, 48 + 1 + 1 + 8 + 1), 0u);
  // The reader fills one element per shader, so each array needs room for the stored count, 2
  // here. The driver data and the linked count are not wanted and are passed as null.
  uint32_t Count = 0, Kinds[2], Blocks[2];
  uint64_t Identifiers[2];
  uint8_t Plain[2];
  ASSERT_EQ(QZMBS_UnpackGeneralInfoFromBinary(&Callbacks, Bytes.data(), uint32_t(Bytes.size()),
                                              &Count, Kinds, Identifiers, nullptr, Blocks, Plain,
                                              nullptr),
            0u);
  ASSERT_EQ(Count, 2u);
  EXPECT_EQ(Identifiers[1], 6u);
  // A missing program reads back as zero blocks with the plain flag clear, while the shader after
  // it keeps its own values. An error in stepping over the first shader would show up in the
  // second one's identifier or block count.
  EXPECT_EQ(Blocks[0], 0u);
  EXPECT_EQ(Plain[0], 0u);
  EXPECT_EQ(Blocks[1], 1u);
  EXPECT_EQ(Plain[1], 1u);

  // Index 0 exists but has no program, and index 2 is one past the last shader. Both are reported
  // as bad values and leave the output pointer null.
  GLSLCompiledProgram *Read = nullptr;
  EXPECT_EQ(QZMBS_UnpackCompiledShaderFromBinary(&Callbacks, &WriterCallbacks, nullptr,
                                                 Bytes.data(), uint32_t(Bytes.size()), -1, 0, 0, 0,
                                                 &Read, nullptr),
            uint32_t(QZMBS_BAD_VALUE));
  EXPECT_EQ(QZMBS_UnpackCompiledShaderFromBinary(&Callbacks, &WriterCallbacks, nullptr,
                                                 Bytes.data(), uint32_t(Bytes.size()), -1, 2, 0, 0,
                                                 &Read, nullptr),
            uint32_t(QZMBS_BAD_VALUE));
  EXPECT_EQ(Read, nullptr);
}

TEST_F(ContainerWriterTest, UnpackedProgramsWriteTheSameBinaryAgain) {
  PolyvexHwProgram Hw = {};
  ASSERT_EQ(KLDStandInMakeHwProgram(&Hw), 0);
  Contents C;
  C.kinds = {0, 1};
  // The first identifier has bits above the low 32, so both halves must survive for the rewritten
  // binary to match.
  C.identifiers = {0xA0000000B, 0xC};
  static char Driver[] = "drv";
  C.driverData = {Driver, nullptr};
  C.programs = {program(0), program(1)};
  store<void *>(polyvexOf(C.programs[1]), GO_HwProgram, &Hw);
  C.programData = "program data";
  uint32_t Status;
  std::vector<uint8_t> Bytes = create(C, Status);
  // The bytes no longer need the hardware program once create() has returned. The second program
  // in C still points at Hw after this, so C must not be written again as it stands; further down
  // its programs are replaced first.
  KLDCleanupPolyvexHw(nullptr, &Hw);
  ASSERT_EQ(Status, 0u);
  ASSERT_EQ(QZMBS_ValidateBinary(0, 0, 0, 1, Bytes.data(), uint32_t(Bytes.size())), 0u);

  GLSLCompiledProgram *Read[2] = {};
  for (uint32_t I = 0; I < 2; ++I)
    ASSERT_EQ(QZMBS_UnpackCompiledShaderFromBinary(&Callbacks, &WriterCallbacks, nullptr,
                                                   Bytes.data(), uint32_t(Bytes.size()), -1, I, 0,
                                                   0, &Read[I], nullptr),
              0u);
  // The intermediate came back raw, with the bytes the writer stored.
  auto *Raw = static_cast<GLSLIntermediate *>(loadPointer(Read[1], PO_Intermediate));
  ASSERT_NE(Raw, nullptr);
  ASSERT_NE(Raw->buffer, nullptr);
  uint32_t Written;
  // Serialises the original intermediate on its own, against the program it belongs to, to learn
  // which bytes the container should have carried for it.
  std::vector<uint8_t> Expected = writeInTwoPasses(
      [&](QZMBSStream &Stream) {
        return GLSLWriteIntermediate(
            &Stream,
            static_cast<const GLSLIntermediate *>(loadPointer(C.programs[1], PO_Intermediate)),
            C.programs[1]);
      },
      Written);
  ASSERT_EQ(Written, 0u);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t *>(Raw->buffer),
                                 static_cast<uint8_t *>(Raw->buffer) + Raw->bufferLength),
            Expected);

  // Kinds, identifiers, driver data and program data are taken over and the programs are the
  // unpacked ones, so equal bytes show that unpacking lost nothing the writer stores. This has to
  // come before the decoding below, which gives up the raw buffer.
  Contents Again = C;
  Again.programs = {Read[0], Read[1]};
  EXPECT_EQ(create(Again, Status), Bytes);
  EXPECT_EQ(Status, 0u);

  // Decoded against the unpacked table, the uniform keeps its name.
  ASSERT_EQ(QZMBS_DecodeGLSLIntermediate(
                &Callbacks,
                static_cast<const GLSLInterfaceTable *>(loadPointer(Read[1], PO_InterfaceTable)),
                Raw),
            0u);
  EXPECT_EQ(Raw->buffer, nullptr);
  // "colour" is found in the interface table and keeps its name. "local" is not in it and comes
  // back as "_3", the token 403 loses its text, and the number keeps its own.
  EXPECT_EQ(tokensOf(*Raw), (TokenList{{440, "colour"}, {440, "_3"}, {403, ""}, {438, "7"}}));
  // Unpacked programs belong to the caller. Without this the live count in TearDown would not
  // return to zero.
  for (GLSLCompiledProgram *Program : Read)
    QZMBS_FreeCompiledShader(&Callbacks, nullptr, Program, nullptr);
}

TEST_F(ContainerWriterTest, SectionOffsetsOutsideTheBinaryAreShortNotWrapped) {
  Contents C;
  C.kinds = {1};
  C.identifiers = {1};
  C.programs = {program(1)};
  uint32_t Status;
  std::vector<uint8_t> Bytes = create(C, Status);
  ASSERT_EQ(Status, 0u);
  // Adding 4 to 0xFFFFFFFC in 32 bits gives 0, so a bounds check that adds before comparing would
  // accept it. The last offset is the smallest one lying beyond the end of the binary.
  for (uint32_t Offset : {0xFFFFFFFFu, 0xFFFFFFFCu, uint32_t(Bytes.size()) + 1}) {
    std::vector<uint8_t> Copy = Bytes;
    for (int I = 0; I < 4; ++I)
      Copy[HO_ProgramSection + I] = uint8_t(Offset >> (24 - 8 * I));
    GLSLCompiledProgram *Read = nullptr;
    EXPECT_EQ(QZMBS_UnpackCompiledShaderFromBinary(&Callbacks, &WriterCallbacks, nullptr,
                                                   Copy.data(), uint32_t(Copy.size()), -1, 0, 0, 0,
                                                   &Read, nullptr),
              uint32_t(QZMBS_SHORT_OR_NO_MEMORY));
    EXPECT_EQ(Read, nullptr);
  }
  // Every shortened copy fails and leaves nothing behind.
  for (size_t Size = 0; Size < Bytes.size(); ++Size) {
    GLSLCompiledProgram *Read = nullptr;
    // The buffer stays whole and just the stated size shrinks, from 0 up to one byte less than
    // needed. The reader has to go by that size, not by what happens to follow in memory.
    EXPECT_NE(QZMBS_UnpackCompiledShaderFromBinary(&Callbacks, &WriterCallbacks, nullptr,
                                                   Bytes.data(), uint32_t(Size), -1, 0, 0, 0, &Read,
                                                   nullptr),
              0u);
    // Checked inside the loop so that a leak is tied to the size that caused it.
    EXPECT_EQ(AllocationCounter::live(), 0) << Size;
  }
}

} // namespace
