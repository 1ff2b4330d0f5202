#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "bit_string.h"
#include "cbs/bitstream.h"

namespace {

TEST(BitWriterTest, ExpGolombAndFixedFields) {
  struct Case {
    const char *name;
    void (*write)(BitstreamOperate &);
    const char *bits;
  } cases[] = {
      {"ue 0", [](BitstreamOperate &s) { s.BitstreamPutUe(0); }, "1"},
      {"ue 1", [](BitstreamOperate &s) { s.BitstreamPutUe(1); }, "010"},
      {"ue 4", [](BitstreamOperate &s) { s.BitstreamPutUe(4); }, "00101"},
      {"ue max", [](BitstreamOperate &s) { s.BitstreamPutUe(0xfffffffeu); },
       "0000000000000000000000000000000 11111111111111111111111111111111"},
      {"se -1", [](BitstreamOperate &s) { s.BitstreamPutSe(-1); }, "011"},
      {"se 1", [](BitstreamOperate &s) { s.BitstreamPutSe(1); }, "010"},
      {"se -3", [](BitstreamOperate &s) { s.BitstreamPutSe(-3); }, "00111"},
      {"u 5 of 3", [](BitstreamOperate &s) { s.BitstreamPutUi(0xfd, 3); }, "101"},
      {"u 0 bits", [](BitstreamOperate &s) { s.BitstreamPutUi(1, 0); }, ""},
      {"u 32", [](BitstreamOperate &s) { s.BitstreamPutUi(0x80000001u, 32); },
       "10000000000000000000000000000001"},
      {"align ones at 13",
       [](BitstreamOperate &s) {
         s.BitstreamPutUi(0, 13);
         s.BitstreamByteAligning(1);
       },
       "0000000000000 111"},
      {"align aligned",
       [](BitstreamOperate &s) {
         s.BitstreamPutUi(0, 8);
         s.BitstreamByteAligning(1);
       },
       "00000000"},
      {"trailing at 16",
       [](BitstreamOperate &s) {
         s.BitstreamPutUi(0, 16);
         s.RbspTrailingBits();
       },
       "0000000000000000 10000000"},
      {"start code and nal header",
       [](BitstreamOperate &s) {
         s.NalStartCodePrefix();
         s.NalHeader(3, 7);
       },
       "00000000 00000000 00000000 00000001 0 11 00111"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Owned<BitstreamOperate> stream;
    stream.BitstreamStart();
    c.write(stream);
    EXPECT_EQ(BitString(stream), Bits(c.bits));
    EXPECT_FALSE(stream.BitstreamFailed());
  }
}

TEST(BitWriterTest, PutReturnsOldPositionAndStartKeepsTheStream) {
  Owned<BitstreamOperate> stream;
  stream.BitstreamStart();
  EXPECT_EQ(stream.capacity, 4096u);
  EXPECT_EQ(stream.BitstreamPutUi(1, 3), 0);
  EXPECT_EQ(stream.BitstreamPutUi(1, 5), 3);
  uint8_t *buffer = stream.buffer;
  stream.BitstreamStart(); // a nested writer appends
  EXPECT_EQ(stream.buffer, buffer);
  EXPECT_EQ(stream.bit_position, 8);
}

TEST(BitWriterTest, GrowsWithZeroedBytes) {
  Owned<BitstreamOperate> stream;
  stream.BitstreamStart();
  for (int i = 0; i < 4097; ++i)
    stream.BitstreamPutUi(0xa5, 8);
  EXPECT_EQ(stream.capacity, 8192u);
  EXPECT_EQ(stream.buffer[4096], 0xa5);
  for (uint32_t i = 4097; i < 8192; ++i)
    ASSERT_EQ(stream.buffer[i], 0) << i;
  // A field across the growth boundary lands whole.
  Owned<BitstreamOperate> straddle;
  straddle.BitstreamStart();
  for (int i = 0; i < 4095; ++i)
    straddle.BitstreamPutUi(0, 8);
  straddle.BitstreamPutUi(0, 4);
  straddle.BitstreamPutUi(0xabcdef12u, 32);
  EXPECT_EQ(straddle.capacity, 8192u);
  EXPECT_EQ(straddle.buffer[4095], 0x0a);
  EXPECT_EQ(straddle.buffer[4096], 0xbc);
  EXPECT_EQ(straddle.buffer[4099], 0x20);
}

TEST(BitWriterTest, FailedGrowthStopsTheStream) {
  Owned<BitstreamOperate> stream;
  stream.BitstreamStart();
  // A position whose next byte could not be addressed by a signed bit count.
  stream.bit_position = INT32_MAX - 7;
  stream.capacity = uint32_t(INT32_MAX / 8) + 1; // claims more than is allocated
  stream.BitstreamPutUi(1, 16);
  EXPECT_TRUE(stream.BitstreamFailed());
  EXPECT_EQ(stream.bit_position, INT32_MAX - 7);
  stream.capacity = 4096;
  stream.bit_position = 0;
  EXPECT_EQ(stream.BitstreamPutUi(1, 1), 0);
  EXPECT_EQ(stream.bit_position, 0); // nothing is written once failed
}

// The buffer never grows past what a signed 32-bit bit count can fill: the
// count after the last bit of a full buffer must still be representable.
TEST(BitWriterTest, GrowthStopsBeforeTheBitCountOverflows) {
  constexpr uint32_t kLargest = (uint32_t(INT32_MAX) / 8) & ~(BitstreamOperate::kGrowStep - 1);
  Owned<BitstreamOperate> stream;
  stream.buffer = static_cast<uint8_t *>(calloc(kLargest, 1)); // pages stay untouched but two
  ASSERT_NE(stream.buffer, nullptr);
  stream.capacity = kLargest;
  stream.bit_position = int32_t(kLargest * 8 - 8);
  stream.BitstreamPutUi(0xff, 8); // fills the last byte
  EXPECT_FALSE(stream.BitstreamFailed());
  EXPECT_EQ(stream.bit_position, int32_t(kLargest * 8));
  EXPECT_EQ(stream.buffer[kLargest - 1], 0xff);
  stream.BitstreamPutUi(1, 1); // would need a buffer whose last bit overflows the count
  EXPECT_TRUE(stream.BitstreamFailed());
  EXPECT_EQ(stream.bit_position, int32_t(kLargest * 8));
  EXPECT_EQ(stream.capacity, kLargest);
}

BitstreamReadValue ReaderOver(const std::vector<uint8_t> &bytes) {
  return BitstreamReadValue(bytes.data(), uint32_t(bytes.size()));
}

TEST(BitReaderTest, EmulationPreventionIsRemoved) {
  struct Case {
    std::vector<uint8_t> nal;
    std::vector<uint8_t> rbsp;
  } cases[] = {
      {{0x00, 0x00, 0x03, 0x01}, {0x00, 0x00, 0x01}},
      {{0x00, 0x03}, {0x00, 0x03}},
      {{0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x02}, {0x00, 0x00, 0x00, 0x00, 0x02}},
      {{0x00, 0x00, 0x00, 0x03, 0x01}, {0x00, 0x00, 0x00, 0x01}},
      {{0x00, 0x00, 0x03, 0x03, 0x00}, {0x00, 0x00, 0x03, 0x00}},
      {{0x12, 0x00, 0x00, 0x03}, {0x12, 0x00, 0x00}},
  };
  for (const Case &c : cases) {
    BitstreamReadValue reader = ReaderOver(c.nal);
    std::vector<uint8_t> read;
    while (!reader.BitstreamEof())
      read.push_back(uint8_t(reader.BitstreamReadU8()));
    if (!read.empty() && read.size() > c.rbsp.size())
      read.pop_back(); // a trailing skip leaves a read past the end
    EXPECT_EQ(read, c.rbsp);
  }
}

// 00 00 00, 00 00 01 and 00 00 02 may not appear inside a NAL unit; the
// reader still reads them as data, but notes them. Each byte counts once it
// is read, so a sequence in the unread rest of the data goes unnoticed.
TEST(BitReaderTest, ForbiddenSequencesAreFlagged) {
  struct Case {
    std::vector<uint8_t> nal;
    size_t bytes_read;
    bool forbidden;
  } cases[] = {
      {{0x00, 0x00, 0x00}, 3, true},
      {{0x00, 0x00, 0x01}, 3, true},
      {{0x00, 0x00, 0x02}, 3, true},
      {{0x00, 0x00, 0x03, 0x00}, 3, false},
      {{0x00, 0x00, 0x03, 0x01}, 3, false},
      {{0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x02}, 5, false},
      {{0x00, 0x00, 0x03, 0x00, 0x00, 0x02}, 5, true}, // zeros after an escape count again
      {{0x00, 0x03, 0x00, 0x00, 0x02}, 5, true},       // a lone zero before 03 escapes nothing
      {{0x00, 0x00, 0x04, 0x00, 0x00, 0x05}, 6, false},
      {{0x12, 0x00, 0x00, 0x01}, 2, false}, // the rest is not read
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.nal));
    BitstreamReadValue reader = ReaderOver(c.nal);
    for (size_t i = 0; i < c.bytes_read; ++i)
      reader.BitstreamReadU8();
    EXPECT_EQ(reader.BitstreamForbiddenSequence(), c.forbidden);
    EXPECT_FALSE(reader.BitstreamOverrun());
  }
}

TEST(BitReaderTest, ReadsBackWhatTheWriterWrote) {
  const uint32_t ue_values[] = {0, 1, 2, 6, 254, 255, 65535, 0x7fffffffu, 0xfffffffeu};
  const int se_values[] = {0, 1, -1, 2, -2, 1000, -1000, INT32_MAX, -INT32_MAX};
  Owned<BitstreamOperate> stream;
  stream.BitstreamStart();
  for (uint32_t v : ue_values)
    stream.BitstreamPutUe(v);
  for (int v : se_values)
    stream.BitstreamPutSe(v);
  stream.BitstreamPutUi(0x2a, 6);
  stream.BitstreamPutUi(0xdeadbeefu, 32);
  BitstreamReadValue reader(stream.buffer, uint32_t((stream.bit_position + 7) / 8));
  for (uint32_t v : ue_values)
    EXPECT_EQ(reader.BitstreamReadUe(), v);
  for (int v : se_values)
    EXPECT_EQ(reader.BitstreamReadSe(), v);
  EXPECT_EQ(reader.BitstreamReadU(6), 0x2au);
  EXPECT_EQ(reader.BitstreamReadU(32), 0xdeadbeefu);
  EXPECT_FALSE(reader.BitstreamOverrun());
}

// Codes of up to 31 leading zeros carry values up to 2^32 - 2; a longer
// code is read as its wrapped value and flagged, and the flag stays set.
TEST(BitReaderTest, OverLongExpGolombCodesAreFlagged) {
  struct Case {
    const char *name;
    const char *bits;
    uint32_t value;
    bool too_long;
  } cases[] = {
      {"31 zeros, largest value",
       "0000000000000000000000000000000 11111111111111111111111111111111", 0xfffffffeu, false},
      {"32 zeros, 2^32 wraps to 0",
       "00000000000000000000000000000000 1 00000000000000000000000000000001", 0, true},
      {"33 zeros", "00000000000000000000000000000000 0 00000000000000000000000000000010", 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string bits = Bits(c.bits) + "1"; // a 1 bit after: ue 0
    std::vector<uint8_t> bytes((bits.size() + 7) / 8);
    for (size_t i = 0; i < bits.size(); ++i)
      bytes[i / 8] |= uint8_t((bits[i] - '0') << (7 - i % 8));
    BitstreamReadValue reader = ReaderOver(bytes);
    EXPECT_EQ(reader.BitstreamReadUe(), c.value);
    EXPECT_EQ(reader.BitstreamUeTooLong(), c.too_long);
    EXPECT_EQ(reader.BitstreamReadUe(), 0u);
    EXPECT_EQ(reader.BitstreamUeTooLong(), c.too_long);
    EXPECT_FALSE(reader.BitstreamOverrun());
  }
}

TEST(BitReaderTest, SmallCases) {
  std::vector<uint8_t> ue6 = {0x38}; // 00111 000
  EXPECT_EQ(ReaderOver(ue6).BitstreamReadUe(), 6u);

  std::vector<uint8_t> four = {0x00, 0x00, 0x00, 0x01, 0x42};
  BitstreamReadValue reader = ReaderOver(four);
  EXPECT_TRUE(reader.FindNalStartPrefix());
  EXPECT_EQ(reader.cur, four.data() + 4);
  std::vector<uint8_t> three = {0x00, 0x00, 0x01};
  reader = ReaderOver(three);
  EXPECT_TRUE(reader.FindNalStartPrefix());
  EXPECT_EQ(reader.cur, three.data() + 3);
  std::vector<uint8_t> short_prefix = {0x00, 0x01};
  reader = ReaderOver(short_prefix);
  EXPECT_FALSE(reader.FindNalStartPrefix());
  EXPECT_EQ(reader.cur, short_prefix.data());

  std::vector<uint8_t> bits = {0xa0};
  reader = ReaderOver(bits);
  EXPECT_EQ(reader.BitstreamPeekU1(), 1u);
  reader.BitstreamSkipU1();
  EXPECT_FALSE(reader.BitstreamByteAligned());
  EXPECT_EQ(reader.BitstreamReadU1(), 0u);
  reader.BitstreamSkipU(6);
  EXPECT_TRUE(reader.BitstreamByteAligned());
  EXPECT_TRUE(reader.BitstreamEof());
  EXPECT_FALSE(reader.BitstreamOverrun());
  EXPECT_EQ(reader.BitstreamReadU(4), 0u); // zeros past the end, and noted
  EXPECT_TRUE(reader.BitstreamOverrun());

  // An exp-Golomb code cut by the end of the data.
  std::vector<uint8_t> cut = {0x00};
  reader = ReaderOver(cut);
  reader.BitstreamReadUe();
  EXPECT_TRUE(reader.BitstreamOverrun());
}

} // namespace
