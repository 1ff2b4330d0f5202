//===- GeneralInfoTest.cpp - General information and program data ---------===//
#include "CountingAllocator.h"
#include "TwoPassWriter.h"
#include "shaderbinary/ByteStream.h"
#include "shaderbinary/ContainerFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace pxc::qzmbs;
using pxc::testing::AllocationCounter;

namespace {

// The tests' driver data: a length byte and that many bytes.
uint32_t readTestDriverData(const QZMBSReaderCallbacks *Callbacks, QZMBSStream *Stream,
                            void **Out) {
  // Length is at most 255. It is checked against the bytes left before anything is allocated or
  // copied, so a lying length byte costs no memory.
  uint32_t Length = readU8(*Stream);
  if (!fits(*Stream, Length) || Stream->overflow)
    return QZMBS_SHORT_OR_NO_MEMORY;
  // Without an output pointer the text is skipped, but the position below still moves on, so the
  // next field is read from the right place.
  if (Out) {
    auto *Text = static_cast<char *>(Callbacks->allocate(Length + 1));
    if (!Text)
      return QZMBS_SHORT_OR_NO_MEMORY;
    memcpy(Text, Stream->buffer + Stream->position, Length);
    Text[Length] = 0;
    *Out = Text;
  }
  Stream->position += Length;
  return QZMBS_OK;
}

// Goes through the same callbacks that allocated the text, which keeps the live count balanced.
void releaseTestDriverData(const QZMBSReaderCallbacks *Callbacks, void *Data) {
  Callbacks->release(Data);
}

uint32_t readTestProgramData(const QZMBSReaderCallbacks *, QZMBSStream *Stream, void *Argument) {
  auto *Out = static_cast<char **>(Argument);
  // The leading word is the one makeBinary writes. An offset that leads elsewhere in the binary
  // fails here, before any string is allocated.
  if (readU32(*Stream) != 0x11223344)
    return QZMBS_CORRUPT;
  return QZMBS_ReadString(Stream, Out, nullptr);
}

// Both allocators and the release go through AllocationCounter, so every block the reader takes is
// counted, filled with garbage and subject to the budget.
QZMBSReaderCallbacks testCallbacks() {
  QZMBSReaderCallbacks Callbacks = {};
  Callbacks.allocateRaw = AllocationCounter::allocate;
  Callbacks.allocate = AllocationCounter::allocate;
  Callbacks.reallocate = AllocationCounter::reallocate;
  Callbacks.release = AllocationCounter::release;
  Callbacks.programDataReader = readTestProgramData;
  Callbacks.driverDataReader = readTestDriverData;
  Callbacks.driverDataRelease = releaseTestDriverData;
  return Callbacks;
}

// Selects the optional parts of the binary. Leaving one out also leaves its header offset
// unpatched, which the reader takes as absent.
struct BinaryShape {
  bool driverData = true;
  bool programData = true;
  bool linkedList = true;
};

// Two shaders: the first with an intermediate and two blocks (the plain
// one first), the second without a compiled program.
std::vector<uint8_t> makeBinary(const BinaryShape &Shape) {
  auto Body = [&](QZMBSStream &S) {
    writeBinaryHeader(S, 0, false, 0);
    writeU8(S, 2);
    // The two halves of each identifier differ, so swapped or truncated halves would be noticed.
    const struct {
      uint32_t kind;
      uint64_t id;
      std::string driver;
      std::string intermediate;
    } Entries[] = {{1, 0x0000000100000002ull, "abc", "IMED"}, {5, 0xFFFFFFFF00000007ull, "", ""}};
    for (const auto &E : Entries) {
      writeU8(S, E.kind);
      // The identifier is stored as two words with the high half first.
      writeU32(S, uint32_t(E.id >> 32));
      writeU32(S, uint32_t(E.id));
      if (Shape.driverData) {
        writeU8(S, uint32_t(E.driver.size()));
        writeBytes(S, E.driver.data(), uint32_t(E.driver.size()));
      } else {
        // Even without driver data a zero length byte is written for each shader, so the layout of
        // the records does not change.
        writeU8(S, 0);
      }
      writeU32(S, uint32_t(E.intermediate.size()));
      writeBytes(S, E.intermediate.data(), uint32_t(E.intermediate.size()));
    }
    // Follows the last shader record. In the default shape the count ends at 49, the first record
    // takes 1 + 8 + 4 + 8 = 21 bytes and the second 1 + 8 + 1 + 4 = 14, so the section starts at
    // 84.
    patchU32(S, HO_ProgramSection, S.position);
    // The low bits are the block count and the top bit is the plain flag, so 0x8002 reads back as
    // two blocks with the flag set. Each block is a length word followed by its bytes. The zero
    // further down stands for the second shader, which has no program.
    writeU16(S, 0x8002);
    writeU32(S, 3);
    writeBytes(S, "xyz", 3);
    writeU32(S, 1);
    writeBytes(S, "q", 1);
    writeU16(S, 0);
    if (Shape.programData) {
      patchU32(S, HO_ProgramData, S.position);
      writeU32(S, 0x11223344);
      writeString(S, "program");
    }
    if (Shape.linkedList) {
      patchU32(S, HO_LinkedPrograms, S.position);
      writeU32(S, 2);
    }
    return finish(S);
  };
  uint32_t Status;
  std::vector<uint8_t> Bytes = pxc::testing::writeInTwoPasses(Body, Status);
  EXPECT_EQ(Status, 0u);
  return Bytes;
}

class GeneralInfoTest : public ::testing::Test {
protected:
  void SetUp() override { AllocationCounter::reset(); }
  void TearDown() override { EXPECT_EQ(AllocationCounter::live(), 0); }

  // Size is separate from the vector so that a test can claim fewer bytes than there are. The
  // results land in the fixture's arrays.
  uint32_t unpack(const std::vector<uint8_t> &Bytes, uint32_t Size) {
    return QZMBS_UnpackGeneralInfoFromBinary(&Callbacks, Bytes.data(), Size, &Count, Kinds,
                                             Identifiers, DriverData, BlockCounts, PlainFlags,
                                             &Linked);
  }
  void releaseDriverData() {
    // Iterates by reference so the members themselves become null and a second call releases
    // nothing twice. Slots that were not filled are null already, and the counter ignores those.
    for (void *&Data : DriverData) {
      AllocationCounter::release(Data);
      Data = nullptr;
    }
  }

  QZMBSReaderCallbacks Callbacks = testCallbacks();
  uint32_t Count = 0, Linked = 0;
  // The shader count is a single byte, so 255 elements are enough for any binary.
  uint32_t Kinds[255] = {}, BlockCounts[255] = {};
  uint64_t Identifiers[255] = {};
  void *DriverData[255] = {};
  uint8_t PlainFlags[255] = {};
};

TEST_F(GeneralInfoTest, ReportsEveryShaderAndTheLinkedCount) {
  std::vector<uint8_t> Bytes = makeBinary({});
  ASSERT_EQ(QZMBS_ValidateBinary(0, 0, 0, 1, Bytes.data(), uint32_t(Bytes.size())), 0u);
  ASSERT_EQ(unpack(Bytes, uint32_t(Bytes.size())), 0u);
  EXPECT_EQ(Count, 2u);
  EXPECT_EQ(Linked, 2u);
  EXPECT_EQ(Kinds[0], 1u);
  EXPECT_EQ(Kinds[1], 5u);
  EXPECT_EQ(Identifiers[0], 0x0000000100000002ull);
  EXPECT_EQ(Identifiers[1], 0xFFFFFFFF00000007ull);
  EXPECT_STREQ(static_cast<char *>(DriverData[0]), "abc");
  EXPECT_STREQ(static_cast<char *>(DriverData[1]), "");
  EXPECT_EQ(BlockCounts[0], 2u);
  EXPECT_EQ(PlainFlags[0], 1u);
  EXPECT_EQ(BlockCounts[1], 0u) << "a shader without a compiled program";
  EXPECT_EQ(PlainFlags[1], 0u);
  releaseDriverData();
}

TEST_F(GeneralInfoTest, OptionalArraysAndAMissingReader) {
  std::vector<uint8_t> Bytes = makeBinary({false, true, false});
  Callbacks.driverDataReader = nullptr;
  // Starts from a nonzero value so that the 0 below must have been written by the reader.
  Linked = 9;
  ASSERT_EQ(unpack(Bytes, uint32_t(Bytes.size())), 0u);
  EXPECT_EQ(Linked, 0u) << "no linked-program list";
  EXPECT_EQ(DriverData[0], nullptr);
  EXPECT_EQ(BlockCounts[0], 2u);
  // Every output but the count may be null; the reader still walks the whole binary to return it.
  EXPECT_EQ(QZMBS_UnpackGeneralInfoFromBinary(&Callbacks, Bytes.data(), uint32_t(Bytes.size()),
                                              &Count, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr),
            0u);
  EXPECT_EQ(Count, 2u);
}

TEST_F(GeneralInfoTest, ShortOrLyingBytesFailAndReleaseTheDriverData) {
  std::vector<uint8_t> Bytes = makeBinary({});
  for (uint32_t Size = 0; Size < Bytes.size(); ++Size) {
    SCOPED_TRACE(Size);
    // For the larger sizes the driver texts have been allocated before the end is noticed, so the
    // live count shows whether the failure path gives them back.
    EXPECT_NE(unpack(Bytes, Size), 0u);
    EXPECT_EQ(AllocationCounter::live(), 0);
  }
  // Each value sends the reader far outside the binary. The length word sits at 48 + 1 + 9 + 4 =
  // 62, behind the header, the count, kind and identifier, and the text "abc" with its length
  // byte. Reading it leaves the position at 66, and adding 0xFFFFFFFC in 32 bits would wrap back
  // to 62, so a plain sum would look valid.
  const struct {
    const char *name;
    size_t offset;
    uint32_t value;
  } Lies[] = {
      {"program section far away", HO_ProgramSection, 0xFFFFFFF0},
      {"linked list far away", HO_LinkedPrograms, 0xFFFFFFFF},
      {"intermediate length", 48 + 1 + 9 + 4, 0xFFFFFFFC},
  };
  for (const auto &Lie : Lies) {
    SCOPED_TRACE(Lie.name);
    std::vector<uint8_t> Bad = Bytes;
    for (int I = 0; I < 4; ++I)
      Bad[Lie.offset + I] = uint8_t(Lie.value >> (24 - 8 * I));
    EXPECT_EQ(unpack(Bad, uint32_t(Bad.size())), 2u);
    EXPECT_EQ(AllocationCounter::live(), 0);
  }
}

TEST_F(GeneralInfoTest, AFailingDriverReaderStopsAndReleasesWhatWasRead) {
  std::vector<uint8_t> Bytes = makeBinary({});
  // The second shader's text is empty but still asks for one byte for its terminator, and that
  // request is the one that fails. The first text must then be released and its slot cleared.
  AllocationCounter::budget() = 1; // the first shader's data only
  EXPECT_EQ(unpack(Bytes, uint32_t(Bytes.size())), 2u);
  EXPECT_EQ(DriverData[0], nullptr);
}

TEST_F(GeneralInfoTest, ProgramDataGoesToTheDriversReader) {
  std::vector<uint8_t> Bytes = makeBinary({});
  char *Text = nullptr;
  ASSERT_EQ(
      QZMBS_UnpackProgramDataFromBinary(&Callbacks, Bytes.data(), uint32_t(Bytes.size()), &Text),
      0u);
  EXPECT_STREQ(Text, "program");
  EXPECT_EQ(AllocationCounter::live(), 1) << "the reader's tracked block is the caller's";
  AllocationCounter::release(Text);

  // Offset 0 means there is no program data, and 20 points into the 48-byte header. At 48 the
  // offset is acceptable, but the word there is 0x02010000, made of the shader count, the first
  // kind and the start of its identifier, so the test's reader rejects it with its own status 4.
  const struct {
    const char *name;
    uint32_t offset;
    uint32_t status;
  } Cases[] = {{"no block", 0, 3},
               {"inside the header", 20, 4},
               {"past the end", 0xFFFF, 2},
               {"reader fails", 48, 4}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(Case.name);
    std::vector<uint8_t> Bad = Bytes;
    for (int I = 0; I < 4; ++I)
      Bad[HO_ProgramData + I] = uint8_t(Case.offset >> (24 - 8 * I));
    EXPECT_EQ(
        QZMBS_UnpackProgramDataFromBinary(&Callbacks, Bad.data(), uint32_t(Bad.size()), &Text),
        Case.status);
    EXPECT_EQ(AllocationCounter::live(), 0);
  }
  // The reader's string runs to the end without a NUL: its block goes too.
  std::vector<uint8_t> Cut(Bytes.begin(), Bytes.end() - 6);
  EXPECT_EQ(
      QZMBS_UnpackProgramDataFromBinary(&Callbacks, Cut.data(), uint32_t(Cut.size()) - 1, &Text),
      2u);
  // With no allocation allowed the call fails although the bytes are intact. The next test's SetUp
  // lifts the limit again.
  AllocationCounter::budget() = 0;
  EXPECT_EQ(
      QZMBS_UnpackProgramDataFromBinary(&Callbacks, Bytes.data(), uint32_t(Bytes.size()), &Text),
      2u)
      << "no tracking stack";
}

} // namespace
