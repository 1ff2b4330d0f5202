//===- ByteStreamTest.cpp - The shader binary's byte stream ---------------===//
#include "shaderbinary/ByteStream.h"
#include "CountingAllocator.h"
#include "TwoPassWriter.h"
#include "srv_um.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace pxc::qzmbs;
using pxc::testing::AllocationCounter;
using pxc::testing::writeInTwoPasses;

namespace {

// Checks the byte stream's bounds, range flags and byte order, then the tracked allocations and
// string reads made through it. The write tests run tables of cases against a stream without a
// buffer, which only counts, and against real buffers that are just large enough or a byte short.
// Position and error flags live in the stream and the flags stick, so most cases start from a
// fresh stream. The later tests share a fixture that counts allocations, and a test must give back
// its blocks before it ends.
struct WriteCase {
  const char *name;
  uint32_t size;
  std::function<void(QZMBSStream &)> write;
  std::vector<uint8_t> bytes;
};

const std::vector<WriteCase> &writeCases() {
  // The values show the byte order and the cut: 0x12345 loses its top digit and is stored as 0x23,
  // 0x45, high byte first. -40000 is below the 16-bit range but is not refused; 65536 - 40000 is
  // 25536, or 0x63C0.
  static const std::vector<WriteCase> Cases = {
      {"U8", 1, [](QZMBSStream &S) { writeU8(S, 0x1AB); }, {0xAB}},
      {"U8Range", 1, [](QZMBSStream &S) { writeU8Range(S, 0xFF); }, {0xFF}},
      {"U16", 2, [](QZMBSStream &S) { writeU16(S, 0x12345); }, {0x23, 0x45}},
      {"U16Range", 2, [](QZMBSStream &S) { writeU16Range(S, 0xFFFF); }, {0xFF, 0xFF}},
      {"U16Checked", 2, [](QZMBSStream &S) { writeU16Checked(S, 0x0102); }, {0x01, 0x02}},
      {"I16", 2, [](QZMBSStream &S) { writeI16(S, -2); }, {0xFF, 0xFE}},
      {"I16NoLowerBound", 2, [](QZMBSStream &S) { writeI16(S, -40000); }, {0x63, 0xC0}},
      {"U32", 4, [](QZMBSStream &S) { writeU32(S, 0x38B4FA10); }, {0x38, 0xB4, 0xFA, 0x10}},
      {"F32", 4, [](QZMBSStream &S) { writeF32(S, 1.0f); }, {0x3F, 0x80, 0x00, 0x00}},
      {"String", 3, [](QZMBSStream &S) { writeString(S, "ab"); }, {'a', 'b', 0}},
  };
  return Cases;
}

// Every write after a prefix of 3 bytes, into a buffer that ends exactly
// after it and into one a byte shorter, and in the sizing pass.
TEST(ByteStreamTest, WritesFitUpToTheCapacityInBothPasses) {
  for (const WriteCase &Case : writeCases()) {
    SCOPED_TRACE(Case.name);
    // A stream without a buffer only moves its position, as if there were room, and so measures
    // the size.
    QZMBSStream Sizing = makeWriteStream(nullptr, 0);
    Sizing.position = 3;
    Case.write(Sizing);
    EXPECT_EQ(Sizing.position, 3 + Case.size);
    EXPECT_EQ(getStatus(Sizing), 0u);

    // The write ends exactly at the capacity: a U32 at position 3 fills bytes 3 to 6 of 7. A check
    // that is off by one would refuse it.
    std::vector<uint8_t> Exact(3 + Case.size, 0);
    QZMBSStream Real = makeWriteStream(Exact.data(), Exact.size());
    Real.position = 3;
    Case.write(Real);
    EXPECT_EQ(Real.position, Exact.size());
    EXPECT_EQ(getStatus(Real), 0u);
    EXPECT_EQ(std::vector<uint8_t>(Exact.begin() + 3, Exact.end()), Case.bytes);

    // One byte too few: the same U32 needs 7 bytes and has 6. The 0x5A fill reveals a write that
    // stored some bytes before it noticed.
    std::vector<uint8_t> Short(2 + Case.size, 0x5A);
    QZMBSStream Over = makeWriteStream(Short.data(), Short.size());
    Over.position = 3;
    Case.write(Over);
    EXPECT_EQ(Over.position, 3u);
    EXPECT_EQ(Over.overflow, 1);
    EXPECT_EQ(getStatus(Over), 2u);
    EXPECT_EQ(Short, std::vector<uint8_t>(2 + Case.size, 0x5A)) << "nothing written";
  }
}

TEST(ByteStreamTest, RangeErrorsWriteNothingAndDoNotAdvance) {
  struct Case {
    const char *name;
    std::function<void(QZMBSStream &)> write;
    // Whether the range check also runs while sizing. writeU16Checked leaves it to the real pass
    // and counts its 2 bytes, whereas the others set the flag and do not advance.
    bool inSizingPass;
  };
  // Each value is one above the largest accepted, such as 0x8000 for a signed 16-bit number, whose
  // largest is 0x7FFF.
  const Case Cases[] = {
      {"U8Range", [](QZMBSStream &S) { writeU8Range(S, 0x100); }, true},
      {"U16Range", [](QZMBSStream &S) { writeU16Range(S, 0x10000); }, true},
      {"I16", [](QZMBSStream &S) { writeI16(S, 0x8000); }, true},
      {"U16Checked", [](QZMBSStream &S) { writeU16Checked(S, 0x10000); }, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.name);
    QZMBSStream Sizing = makeWriteStream(nullptr, 0);
    C.write(Sizing);
    EXPECT_EQ(Sizing.rangeError, C.inSizingPass ? 1 : 0);
    EXPECT_EQ(Sizing.position, C.inSizingPass ? 0u : 2u);
    EXPECT_EQ(getStatus(Sizing), 0u) << "a sizing pass never fails";

    uint8_t Buffer[4] = {};
    QZMBSStream Real = makeWriteStream(Buffer, sizeof(Buffer));
    C.write(Real);
    EXPECT_EQ(Real.rangeError, 1);
    EXPECT_EQ(Real.position, 0u);
    EXPECT_EQ(getStatus(Real), 3u);
    // The refused write did not advance, so this byte lands at position 0.
    writeU8(Real, 7);
    EXPECT_EQ(Buffer[0], 7) << "later writes go on";
    EXPECT_EQ(getStatus(Real), 3u) << "the flag is sticky";
  }
}

TEST(ByteStreamTest, OverflowOutranksRangeErrorAndBothStick) {
  uint8_t Buffer[1] = {};
  QZMBSStream Stream = makeWriteStream(Buffer, sizeof(Buffer));
  // Sets the range flag without advancing. The U32 after it needs 4 bytes of 1 and sets the
  // overflow flag, also without advancing, so the single byte still fits. Status 2 for overflow
  // then wins over 3.
  writeU16Range(Stream, 0x10000);
  writeU32(Stream, 1);
  writeU8(Stream, 9);
  EXPECT_EQ(Buffer[0], 9);
  EXPECT_EQ(getStatus(Stream), 2u);
}

TEST(ByteStreamTest, SizingPassCountsWhatTheRealPassWrites) {
  uint32_t Status;
  std::vector<uint8_t> Bytes = writeInTwoPasses(
      [](QZMBSStream &S) {
        writeU32(S, 0x38B4FA10);
        writeU16Range(S, 10);
        writeU8(S, 1);
        writeString(S, "main");
        writeString(S, nullptr);
        writeF32(S, 0.5f);
        writeI16(S, -1);
        writeU16Checked(S, 3);
        return getStatus(S);
      },
      Status);
  EXPECT_EQ(Status, 0u);
  // In the order of the writes: "main" takes 5 bytes with its NUL, and a null string is written as
  // a lone NUL of 1 byte. The sum is 21.
  EXPECT_EQ(Bytes.size(), 4u + 2 + 1 + 5 + 1 + 4 + 2 + 2);
}

TEST(ByteStreamTest, ReadsUpToTheCapacityAndNoFurther) {
  struct Case {
    const char *name;
    uint32_t size;
    std::function<uint32_t(QZMBSStream &)> read;
    uint32_t expected;
  };
  // Each read takes the first bytes of the pattern, in a buffer that ends
  // right after them.
  const uint8_t Bytes[] = {0xFE, 0xFF, 0x3F, 0x80};
  // The I16 case checks the sign extension: 0xFEFF is -257, which is 0xFFFFFEFF as a 32-bit word.
  const Case Cases[] = {
      {"U8", 1, [](QZMBSStream &S) { return readU8(S); }, 0xFE},
      {"U16", 2, [](QZMBSStream &S) { return readU16(S); }, 0xFEFF},
      {"I16", 2, [](QZMBSStream &S) { return uint32_t(readI16(S)); }, 0xFFFFFEFF},
      {"U32", 4, [](QZMBSStream &S) { return readU32(S); }, 0xFEFF3F80},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.name);
    std::vector<uint8_t> Data(Bytes, Bytes + C.size);
    // Reads work on a stream made for writing too. It has no allocators, and these reads need
    // none.
    QZMBSStream Stream = makeWriteStream(Data.data(), Data.size());
    EXPECT_EQ(C.read(Stream), C.expected);
    EXPECT_EQ(Stream.position, C.size);
    EXPECT_EQ(getStatus(Stream), 0u);
    // The stream is at its end, so the second read gives 0 and reports the overflow by the flag
    // alone.
    EXPECT_EQ(C.read(Stream), 0u);
    EXPECT_EQ(Stream.position, C.size) << "a failed read does not move";
    EXPECT_EQ(getStatus(Stream), 2u);
  }
}

TEST(ByteStreamTest, FloatsTravelAsTheirBitPatterns) {
  uint8_t Buffer[4];
  QZMBSStream Out = makeWriteStream(Buffer, sizeof(Buffer));
  writeF32(Out, -2.5f);
  // A second stream starts again at position 0. -2.5 is exact in binary, so plain equality is
  // right here.
  QZMBSStream In = makeWriteStream(Buffer, sizeof(Buffer));
  EXPECT_EQ(readF32(In), -2.5f);
}

TEST(ByteStreamTest, PositionsFarPastTheCapacityDoNotWrapTheBoundsCheck) {
  uint8_t Buffer[16] = {};
  QZMBSStream Stream = makeWriteStream(Buffer, sizeof(Buffer));
  // Callers seek by setting the position from offsets held in the bytes.
  Stream.position = 0xFFFFFFFE;
  // In 32 bits, 0xFFFFFFFE + 4 wraps to 2, which looks as if it were inside the 16 bytes. The
  // check must not depend on that sum.
  EXPECT_EQ(readU32(Stream), 0u);
  writeU32(Stream, 1);
  EXPECT_EQ(getStatus(Stream), 2u);
  Stream = makeWriteStream(Buffer, sizeof(Buffer));
  Stream.position = 8;
  // From position 8 this would wrap to 4 and move backwards, so the skip is refused and the
  // position stays.
  skip(Stream, 0xFFFFFFFCull);
  EXPECT_EQ(Stream.position, 8u);
  seek(Stream, 17);
  EXPECT_EQ(Stream.position, 8u);
  EXPECT_EQ(Stream.overflow, 1);
  // The flag is sticky, so it is cleared by hand to show that the next seek does not set it.
  // Position 16, the end itself, is allowed, while 17 was not.
  Stream.overflow = 0;
  seek(Stream, 16);
  EXPECT_EQ(Stream.position, 16u);
  EXPECT_EQ(getStatus(Stream), 0u);
}

TEST(ByteStreamTest, SizingPassRefusesToWrapThePosition) {
  QZMBSStream Sizing = makeWriteStream(nullptr, 0);
  Sizing.position = 0xFFFFFFFE;
  // Without a buffer there is no capacity to exceed, but the position has 32 bits and would wrap
  // to 2, giving a size far too small.
  writeU32(Sizing, 0);
  EXPECT_EQ(Sizing.position, 0xFFFFFFFEu);
  EXPECT_EQ(Sizing.overflow, 1);
}

// Opens streams whose allocators count, so that TearDown finds a block or tracking stack that a
// test did not release.
class TrackedStreamTest : public ::testing::Test {
protected:
  void SetUp() override { AllocationCounter::reset(); }
  void TearDown() override { EXPECT_EQ(AllocationCounter::live(), 0); }

  // The first allocator makes the tracking stack when the stream is opened. With WithRaw false it
  // is null, and the stack is only made when the first block is pushed.
  bool open(const void *Data, uint32_t Size, bool WithRaw = true) {
    return makeReadStream(Stream, Data, Size, WithRaw ? AllocationCounter::allocate : nullptr,
                          AllocationCounter::allocate, AllocationCounter::reallocate,
                          AllocationCounter::release);
  }

  QZMBSStream Stream = {};
};

TEST_F(TrackedStreamTest, StackDoublesPast64AndFreeTrackedReleasesAll) {
  ASSERT_TRUE(open(nullptr, 0));
  EXPECT_EQ(Stream.trackedCapacity, 64u);
  // One push more than the 64 slots, so the stack has to double to 128.
  for (int I = 0; I < 65; ++I)
    ASSERT_NE(allocTracked(8, Stream), nullptr);
  EXPECT_EQ(Stream.trackedCapacity, 128u);
  EXPECT_EQ(Stream.trackedCount, 65u);
  // The 65 blocks and the stack itself.
  EXPECT_EQ(AllocationCounter::live(), 66);
  freeTracked(Stream);
  EXPECT_EQ(Stream.tracked, nullptr);
}

TEST_F(TrackedStreamTest, BlocksAreZeroedAndSizeZeroGivesNull) {
  ASSERT_TRUE(open(nullptr, 0));
  EXPECT_EQ(allocTracked(0, Stream), nullptr);
  auto *Block = static_cast<uint8_t *>(allocTracked(32, Stream));
  ASSERT_NE(Block, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(Block, Block + 32), std::vector<uint8_t>(32, 0));
  // Gives up the stack but not the blocks on it, so the block now belongs to the test and is
  // released by hand.
  releaseTrackingStack(Stream);
  AllocationCounter::release(Block);
}

TEST_F(TrackedStreamTest, StackWithoutRawAllocatorStartsEmptyAndGrowsOnFirstPush) {
  ASSERT_TRUE(open(nullptr, 0, /*WithRaw=*/false));
  EXPECT_EQ(Stream.tracked, nullptr);
  EXPECT_EQ(Stream.trackedCapacity, 0u);
  ASSERT_NE(allocTracked(4, Stream), nullptr);
  // Only requires room for the pushed block; the size of the first step is left open.
  EXPECT_GE(Stream.trackedCapacity, 1u);
  freeTracked(Stream);
}

TEST_F(TrackedStreamTest, FailuresLeaveNothingBehind) {
  // A budget of 0 makes the next allocation fail, and -1 lifts the limit again.
  AllocationCounter::budget() = 0;
  EXPECT_FALSE(open(nullptr, 0)) << "no tracking stack";
  AllocationCounter::budget() = -1;
  ASSERT_TRUE(open(nullptr, 0));
  for (int I = 0; I < 64; ++I)
    ASSERT_NE(allocTracked(1, Stream), nullptr);
  // The 65th block is made, then growing the stack fails: the block goes.
  AllocationCounter::budget() = 1;
  EXPECT_EQ(allocTracked(1, Stream), nullptr);
  // The failed push left the count as it was. The live blocks are the 64 tracked ones and the
  // stack.
  EXPECT_EQ(Stream.trackedCount, 64u);
  EXPECT_EQ(AllocationCounter::live(), 65);
  freeTracked(Stream);
}

// Also captures the debug messages, so tests can count what the reader reports. The capture starts
// after the base set-up and stops before the base tear-down.
class ReadStringTest : public TrackedStreamTest {
protected:
  void SetUp() override {
    TrackedStreamTest::SetUp();
    KLDSRVDebugStartCapture();
  }
  void TearDown() override {
    KLDSRVDebugStopCapture();
    TrackedStreamTest::TearDown();
  }
};

TEST_F(ReadStringTest, CopiesTheTextAndMovesPastTheNul) {
  // Five bytes with the literal's own NUL: two strings, "ab" and "c".
  const char Bytes[] = "ab\0c";
  ASSERT_TRUE(open(Bytes, 5));
  char *Text = nullptr;
  EXPECT_EQ(QZMBS_ReadString(&Stream, &Text, nullptr), 0u);
  ASSERT_NE(Text, nullptr);
  EXPECT_STREQ(Text, "ab");
  EXPECT_EQ(Stream.trackedCount, 1u) << "tracked without an allocator";
  EXPECT_EQ(QZMBS_ReadString(&Stream, &Text, AllocationCounter::allocate), 0u);
  EXPECT_STREQ(Text, "c");
  EXPECT_EQ(Stream.trackedCount, 1u) << "the given allocator's block is the caller's";
  AllocationCounter::release(Text);
  EXPECT_EQ(Stream.position, 5u);
  freeTracked(Stream);
  EXPECT_EQ(KLDSRVDebugCapturedCount(), 0u);
}

TEST_F(ReadStringTest, MissingNulGivesNullAndStatus2WithOneMessage) {
  const char Bytes[] = {'a', 'b', 'c'};
  ASSERT_TRUE(open(Bytes, sizeof(Bytes)));
  // Its address gives Text a value other than null, so the test sees the reader clear it on every
  // failing call.
  char Stale = 0;
  // The position stays at 0, so each call fails in the same way, but only the first one prints a
  // message.
  for (int I = 0; I < 3; ++I) {
    char *Text = &Stale;
    EXPECT_EQ(QZMBS_ReadString(&Stream, &Text, nullptr), 2u);
    EXPECT_EQ(Text, nullptr);
  }
  EXPECT_EQ(Stream.position, 0u);
  EXPECT_EQ(getStatus(Stream), 2u);
  EXPECT_EQ(KLDSRVDebugCapturedCount(), 1u);
  EXPECT_STREQ(KLDSRVDebugCapturedText(), "2 <> QZMBS_ReadString: Buffer overflow\n");
  freeTracked(Stream);
}

TEST_F(ReadStringTest, FailedAllocationGivesNullAndStatus2) {
  const char Bytes[] = "ab";
  ASSERT_TRUE(open(Bytes, sizeof(Bytes)));
  // Set after open(), which needs an allocation for its tracking stack.
  AllocationCounter::budget() = 0;
  char *Text = reinterpret_cast<char *>(1);
  EXPECT_EQ(QZMBS_ReadString(&Stream, &Text, nullptr), 2u);
  EXPECT_EQ(Text, nullptr);
  EXPECT_EQ(Stream.position, 0u);
  freeTracked(Stream);
}

} // namespace
