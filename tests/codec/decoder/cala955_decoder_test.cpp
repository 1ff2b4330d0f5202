// The CALA955 decoder through ChipDevice on a stand-in CALA955 core: the
// programs, fences and common-memory tables the driver and core receive,
// the sequence stage's layouts, refused input and clean-up.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../log_capture.h"
#include "cala955/cala955_decoder.h"
#include "cala955_fixture.h"

namespace decoder_test {
namespace {

using vpu_standin::Cala955Core;
using vpu_standin::Cala955Knobs;
using vpu_standin::StandIn;

// Table words are big-endian once the swap is undone: the bytes 10 1F A4 00 give 0x101FA400.
// Reading byte by byte needs no alignment and does not depend on the host's byte order.
uint32_t BigEndian32(const uint8_t *p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// A common-memory table, read in whole 8-byte units, with the swap undone.
std::vector<uint8_t> Unswapped(std::vector<uint8_t> bytes) {
  // The length must be a multiple of 8, or the last reverse would run past the end. Callers
  // therefore round up: 31 entries of 12 bytes are 372 bytes, read as 376.
  for (size_t unit = 0; unit < bytes.size(); unit += 8)
    std::reverse(bytes.begin() + static_cast<long>(unit),
                 bytes.begin() + static_cast<long>(unit) + 8);
  return bytes;
}

// Sizes of the driver allocations so far.
std::vector<uint32_t> AllocationSizes(StandIn &driver) {
  // Covers the trace since it was last cleared. Only ALLOC_DMA_BUFFER lines that report success
  // count, so failed requests and exported buffers are left out.
  std::vector<uint32_t> sizes;
  for (const std::string &line : driver.Trace()) {
    unsigned size = 0;
    const size_t at = line.find("ALLOC_DMA_BUFFER {size=");
    if (at != std::string::npos && line.find("= 0", at) != std::string::npos &&
        std::sscanf(line.c_str() + at, "ALLOC_DMA_BUFFER {size=%u", &size) == 1)
      sizes.push_back(size);
  }
  return sizes;
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class Cala955DecoderTest : public Cala955Test {};

TEST(Cala955Swap, ReversesEveryEightByteUnit) {
  uint8_t bytes[16];
  for (uint8_t i = 0; i < 16; ++i)
    bytes[i] = i;
  // Two units are used, so that a swap across the whole 16 bytes, which would start with 15, is
  // told apart from one within each unit.
  Cala955Decoder::Cala955DataSwap(bytes, 16);
  const uint8_t expected[16] = {7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8};
  EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
}

TEST_F(Cala955DecoderTest, RefusedCodecTypesAndFormats) {
  struct Row {
    uint32_t codec_type;
    uint32_t format;
    const char *log;
  };
  // Each row has a single bad value: the first three pair a refused codec type with format 1, the
  // last two pair codec type 0 with a refused format.
  const Row rows[] = {{8, 1, "unsupport CodecType:8"},
                      {10, 1, "unsupport CodecType:10"},
                      {12, 1, "unsupport CodecType:12"},
                      {0, 0, "unsupport CodecPixFmt:0"},
                      {0, 5, "unsupport CodecPixFmt:5"}};
  StandIn &driver = StartCala();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.log);
    IDecoder *decoder = NewDecoder(0);
    ASSERT_NE(decoder, nullptr);
    // Starts as a value the call should not leave behind, so that a call that never ran cannot
    // pass for a refusal.
    int32_t result = -1;
    const std::string log =
        CaptureLog([&] { result = decoder->CreateDecoder(CalaInit(row.codec_type, row.format)); });
    EXPECT_EQ(result, kCodecStatusInvalidParam);
    EXPECT_NE(log.find(row.log), std::string::npos) << log;
    // Nothing was made, so nothing is ended.
    driver.ClearTrace();
    // Destroy and deletion must both succeed on a decoder that was refused, and must send no
    // program, since no instance was opened.
    EXPECT_EQ(decoder->Destroy(), kCodecStatusSuccess);
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    EXPECT_TRUE(CalaPrograms(driver).empty());
  }
}

// Each codec type programs its standard, work buffer, slice buffer and
// auxiliary table.
TEST_F(Cala955DecoderTest, CodecTypesProgramTheCore) {
  struct Row {
    uint32_t codec_type;
    uint32_t standard; // 0x16C
    uint32_t aux;      // 0x178
    uint32_t work_size;
    uint32_t slice_size; // 0: none
    bool aux_buffers;
  };
  // Codec types 8, 10 and 12 are missing because CreateDecoder refuses them. The standard and
  // auxiliary words are those the command layer gives its codecs, for example 3 and 1 for codec
  // type 5.
  const Row rows[] = {
      {0, 0, 0, 0x15C000, 0x6C0000, true},   {1, 1, 0xFFFFFFFF, 0x14000, 0, true},
      {2, 2, 0xFFFFFFFF, 0x14000, 0, false}, {3, 3, 0, 0x14000, 0, true},
      {4, 3, 0, 0x14000, 0, false},          {5, 3, 1, 0x14000, 0, false},
      {6, 4, 0xFFFFFFFF, 0x14000, 0, true},  {7, 5, 0xFFFFFFFF, 0x14000, 0, true},
      {9, 7, 0, 0x14000, 0x264000, false},   {11, 7, 2, 0x14000, 0x264000, false},
  };
  const std::vector<uint8_t> picture = SyntheticPicture();
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "codec type " << row.codec_type);
    StandIn &driver = StartCala();
    // The picture is made-up bytes and not a real stream, so the core must not try to parse it.
    cala().knobs().parse_stream = false;
    IDecoder *decoder = Created(CalaInit(row.codec_type));
    ASSERT_NE(decoder, nullptr);
    _VPUResource *output = NewOutput(kCodecPixFmtI420);
    DecodeParam_t param = Picture(picture, output);
    ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);

    const std::vector<uint32_t> sizes = AllocationSizes(driver);
    // Only presence is checked, since another buffer may happen to have the same size.
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), row.work_size), sizes.end());
    const RanProgram seq = LastProgramOf(driver, kSeqInitCommand);
    EXPECT_EQ(seq.At(0x16C), row.standard);
    EXPECT_EQ(seq.At(0x178), row.aux);
    // 0x19C and 0x1A0 are set for codec type 0 alone and must be 0 for the others.
    EXPECT_EQ(seq.At(0x19C), row.codec_type == 0 ? 1u : 0u);
    EXPECT_EQ(seq.At(0x1A0), row.codec_type == 0 ? 1024u : 0u);
    const RanProgram fb = LastProgramOf(driver, kSetFrameBufCommand);
    EXPECT_EQ(fb.At(0x180), 4u);
    EXPECT_EQ(fb.At(0x184), 320u);
    EXPECT_EQ(fb.At(0x1AC), 0x7E0u);
    EXPECT_EQ(fb.At(0x1BC), 2u);
    // The size of the slice buffer in units of 1024 bytes: 0x6C0000 / 1024 = 6912.
    EXPECT_EQ(fb.At(0x18C), row.codec_type == 0 ? 6912u : 0u);
    // Buffer addresses are chosen by the driver, so the test only asks whether one was given.
    // Codec type 0 has its slice buffer in 0x188, types 9 and 11 in 0x1B0.
    EXPECT_EQ(fb.At(0x188) != 0, row.codec_type == 0);
    EXPECT_EQ(fb.At(0x1B0) != 0, row.codec_type == 9 || row.codec_type == 11);
    // For rows without a slice buffer this counts allocations of size 0, and there must be none of
    // those either.
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), row.slice_size), row.slice_size ? 1 : 0);
    // A fifth of a 320x256 frame in 4:2:0, rounded up to 8 bytes. 320 * 256 * 3 / 2 is 122880;
    // (122880 + 4) / 5 is 24576, already a multiple of 8. One such buffer is expected for each of
    // the four frame slots.
    const uint32_t aux_size = ((320 * 256 * 3 / 2 + 4) / 5 + 7) / 8 * 8;
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), aux_size), row.aux_buffers ? 4 : 0);
    // Codec type 0 lists every auxiliary buffer, the others the first only;
    // types without auxiliary buffers leave the table alone.
    const std::vector<uint8_t> aux_table =
        Unswapped(cala().CommonMemory(Cala955Core::kAuxTable, 128));
    // Entries are four bytes, and 31 of them take 124 bytes, read above as 128 to keep whole swap
    // units. An entry counts as listed when its address is not 0.
    size_t listed = 0;
    for (size_t i = 0; i < 31; ++i)
      listed += BigEndian32(&aux_table[4 * i]) != 0 ? 1 : 0;
    EXPECT_EQ(listed, row.aux_buffers ? (row.codec_type == 0 ? 4u : 1u) : 0u);
    EXPECT_EQ(decoder->Destroy(), kCodecStatusSuccess);
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    // Every row starts its own core and device, so this one has to be ended before the loop goes
    // round.
    EndDevice();
  }
}

TEST_F(Cala955DecoderTest, FirstDecodeSetsUpTheSequence) {
  struct Row {
    bool own_pool;
    uint32_t format;
    unsigned output_kind;
    uint32_t format_word;
  };
  // The format word gains 4 for the two interleaved formats and 8 more for NV21. YV12 gets the
  // same word as I420; the two differ in the frame-address table, where the chroma addresses
  // change places. The output's fence kind depends on the pool setting, not on the format.
  const Row rows[] = {{true, kCodecPixFmtI420, 4, 0x8000},
                      {false, kCodecPixFmtNV12, 3, 0x8004},
                      {true, kCodecPixFmtNV21, 4, 0x800C},
                      {false, kCodecPixFmtYV12, 3, 0x8000}};
  // The two pictures differ in length, so a size left over from the first Decode would show in the
  // second.
  const std::vector<uint8_t> first = SyntheticPicture(100, 1);
  const std::vector<uint8_t> second = SyntheticPicture(60, 9);
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "format " << row.format);
    StandIn &driver = StartCala();
    cala().knobs().parse_stream = false;
    driver.ClearTrace();
    IDecoder *decoder = Created(CalaInit(1, row.format, row.own_pool));
    ASSERT_NE(decoder, nullptr);
    // READ_STATE: one read of the state register, no core command.
    ASSERT_EQ(CalaPrograms(driver).size(), 1u);
    EXPECT_EQ(CalaPrograms(driver)[0].reads, std::vector<uint32_t>{0x018});

    driver.ClearTrace();
    _VPUResource *output = NewOutput(row.format);
    DecodeParam_t param = Picture(first, output);
    ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
    EXPECT_EQ(CalaCommands(driver),
              (std::vector<uint32_t>{kSeqInitCommand, kSetFrameBufCommand, kPicRunCommand}));
    const RanProgram seq = LastProgramOf(driver, kSeqInitCommand);
    // The stream buffer's size in units of 1024 bytes: 0x2800 is 10240, and 10240 * 1024 is the
    // 10485760 that the stream limit test finds in the log.
    EXPECT_EQ(seq.At(0x184), 0x2800u);
    EXPECT_EQ(seq.At(0x188), row.own_pool ? 2u : 0u);
    // 0x180 holds the start of the stream buffer. 0x120 and 0x124 mark the start and end of the
    // data, so their difference is the picture's size.
    EXPECT_EQ(seq.At(0x180), seq.At(0x120));
    EXPECT_EQ(seq.At(0x124) - seq.At(0x120), first.size());
    EXPECT_EQ(seq.At(0x114), 16u);
    EXPECT_EQ(seq.At(0x110), row.format_word);
    // The sequence is read back by program 42 after SEQ_INIT.
    EXPECT_TRUE(driver.TraceHas("cmd2_size=76"));
    const RanProgram pic = LastProgramOf(driver, kPicRunCommand);
    EXPECT_EQ(pic.At(0x194), 0x400u);
    EXPECT_EQ(pic.At(0x140), 0xF0Fu);
    EXPECT_EQ(pic.At(0x110), row.format_word);
    // The picture must run on the same work buffer that the sequence was set up with.
    EXPECT_EQ(pic.At(0x104), seq.At(0x104));
    EXPECT_EQ(pic.At(0x124) - pic.At(0x120), first.size());
    // Setting up the sequence does not touch the output, so only the second list carries the
    // output's fence.
    EXPECT_EQ(FenceKinds(driver), (std::vector<std::vector<unsigned>>{{1}, {1, row.output_kind}}));

    driver.ClearTrace();
    param = Picture(second, NewOutput(row.format));
    ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
    // The sequence and its frame buffers are kept, so a second picture costs a single command.
    EXPECT_EQ(CalaCommands(driver), std::vector<uint32_t>{kPicRunCommand});
    EXPECT_EQ(LastProgramOf(driver, kPicRunCommand).At(0x124) -
                  LastProgramOf(driver, kPicRunCommand).At(0x120),
              second.size());
    EXPECT_EQ(cala().Pictures(), 2u);
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    EndDevice();
  }
}

TEST_F(Cala955DecoderTest, StreamBufferLimit) {
  StandIn &driver = StartCala();
  cala().knobs().parse_stream = false;
  IDecoder *decoder = Created(CalaInit(2));
  ASSERT_NE(decoder, nullptr);
  _VPUResource *output = NewOutput(kCodecPixFmtI420);
  // One byte more than the stream buffer holds. The length must be refused before the copy and
  // before any command is sent.
  const std::vector<uint8_t> too_large = SyntheticPicture(0xA00001);
  DecodeParam_t param = Picture(too_large, output);
  int32_t result = 0;
  std::string log = CaptureLog([&] { result = decoder->Decode(param); });
  EXPECT_EQ(result, kCodecStatusSetupFailed);
  EXPECT_NE(log.find("kStreamBufSize:10485760 input_size:10485761"), std::string::npos) << log;
  EXPECT_TRUE(CalaCommands(driver).empty());

  // Exactly full is allowed, and the earlier refusal must not have spoiled the decoder.
  const std::vector<uint8_t> largest = SyntheticPicture(0xA00000);
  param = Picture(largest, output);
  ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
  const RanProgram pic = LastProgramOf(driver, kPicRunCommand);
  EXPECT_EQ(pic.At(0x124) - pic.At(0x120), 0xA00000u);
  // The limit is tested again now that the sequence exists, since Decode then takes the shorter
  // path without the set-up.
  param = Picture(too_large, output);
  EXPECT_EQ(decoder->Decode(param), kCodecStatusSetupFailed);
  EXPECT_EQ(DeleteDecoder(decoder), 0);
}

TEST_F(Cala955DecoderTest, SecondaryAxiAreas) {
  struct Row {
    uint32_t codec_type;
    uint32_t width;
    uint32_t height;
    uint32_t profile;
    uint32_t areas[6];
  };
  // Areas are packed from 0x20000 in an order that differs from the register order: for codec type
  // 0 the fourth area lies before the third. Profile 77 doubles that fourth area from 0x1E00 to
  // 0x3C00 bytes, which moves the third from 0x27F80 to 0x29D80. In the codec type 1 row the last
  // two registers are used as well.
  const Row rows[] = {
      {0, 1920, 1080, 66, {0x20000, 0x24380, 0x27F80, 0x26180, 0, 0}},
      {0, 1920, 1080, 77, {0x20000, 0x24380, 0x29D80, 0x26180, 0, 0}},
      {1, 1920, 1080, 2, {0x20000, 0x21E00, 0x2D200, 0x25A00, 0x35900, 0x34A00}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "codec " << row.codec_type << " profile " << row.profile);
    StandIn &driver = StartCala();
    // Replaces the whole knob set by position, so the values must stay in the order of the knob
    // fields. The leading 1 asks for a single frame slot.
    cala().knobs() = {1, 0, false, row.width, row.height, row.profile, false, false};
    IDecoder *decoder = Created(CalaInit(row.codec_type));
    ASSERT_NE(decoder, nullptr);
    const std::vector<uint8_t> picture = SyntheticPicture();
    DecodeParam_t param = Picture(picture, NewOutput(kCodecPixFmtI420, row.width, row.height));
    ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
    const RanProgram fb = LastProgramOf(driver, kSetFrameBufCommand);
    for (uint32_t i = 0; i < 6; ++i)
      EXPECT_EQ(fb.At(0x190 + 4 * i), row.areas[i]) << "area " << i;
    EXPECT_EQ(fb.At(0x184), 0x780u);
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    EndDevice();
  }
}

// The frame-address table follows each format's plane rule; the third
// table holds 160s for the used slots; unused entries are zero.
TEST_F(Cala955DecoderTest, CommonMemoryTables) {
  struct Row {
    uint32_t format;
    uint32_t slots;
  };
  // 31 slots: the last entry ends in the half unit the swap moves.
  const Row rows[] = {{kCodecPixFmtI420, 31}, {kCodecPixFmtI420, 3}, {kCodecPixFmtYV12, 2},
                      {kCodecPixFmtNV12, 2},  {kCodecPixFmtNV21, 1}, {kCodecPixFmtI420, 0}};
  // 76800 bytes, the luma plane of the 320x240 picture. A chroma plane is a quarter of that,
  // 19200.
  const uint32_t luma = 320 * 240;
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "format " << row.format << " slots " << row.slots);
    StandIn &driver = StartCala();
    cala().knobs().parse_stream = false;
    cala().knobs().slot_count = row.slots;
    IDecoder *decoder = Created(CalaInit(0, row.format));
    ASSERT_NE(decoder, nullptr);
    const std::vector<uint8_t> picture = SyntheticPicture();
    DecodeParam_t param = Picture(picture, NewOutput(row.format));
    // Without slots the core has nowhere to decode to.
    EXPECT_EQ(decoder->Decode(param), row.slots ? kCodecStatusSuccess : kCodecStatusFailed);
    if (row.slots == 0) {
      EXPECT_EQ(driver.TakeViolations().size(), 1u);
    }

    // Both 12-byte tables have 31 entries, 372 bytes, and are read as 376 to end on a whole swap
    // unit.
    const std::vector<uint8_t> frames =
        Unswapped(cala().CommonMemory(Cala955Core::kFrameTable, 376));
    const std::vector<uint8_t> third =
        Unswapped(cala().CommonMemory(Cala955Core::kThirdTable, 376));
    const std::vector<uint8_t> aux = Unswapped(cala().CommonMemory(Cala955Core::kAuxTable, 128));
    // What the driver was told about the frame buffers, to be compared with what the core finds in
    // its table. Both must name the same buffers in the same order.
    const std::vector<vpudrv_src_buffer_t> registered = driver.SourceBuffers(0);
    ASSERT_EQ(registered.size(), row.slots);
    for (uint32_t i = 0; i < 31; ++i) {
      const uint8_t *entry = &frames[12 * i];
      const uint32_t base = BigEndian32(entry);
      const uint32_t cb = BigEndian32(entry + 4);
      const uint32_t cr = BigEndian32(entry + 8);
      uint32_t third_words[3];
      // These words are read in host order, unlike the frame addresses, which are big-endian.
      std::memcpy(third_words, &third[12 * i], 12);
      if (i >= row.slots) {
        EXPECT_EQ(base | cb | cr, 0u) << i;
        EXPECT_EQ(third_words[0] | third_words[1] | third_words[2], 0u) << i;
        EXPECT_EQ(BigEndian32(&aux[4 * i]), 0u) << i;
        // The driver has no registered buffer beyond the used slots, so indexing it below would
        // run past its end.
        continue;
      }
      EXPECT_EQ(registered[i].index, static_cast<int32_t>(i));
      EXPECT_EQ(registered[i].buf.dev_addr, base);
      EXPECT_EQ(third_words[0], 160u);
      EXPECT_EQ(third_words[2], 160u);
      switch (row.format) {
      case kCodecPixFmtI420:
        // With base B the planes follow each other: Cb at B + 76800 and Cr at B + 96000. YV12
        // stores Cr first, so there the two addresses trade places.
        EXPECT_EQ(cb, base + luma);
        EXPECT_EQ(cr, base + luma + luma / 4);
        break;
      case kCodecPixFmtYV12:
        EXPECT_EQ(cb, base + luma + luma / 4);
        EXPECT_EQ(cr, base + luma);
        break;
      default:
        EXPECT_EQ(cb, base + luma);
        // NV12 and NV21 keep both chroma components in one plane, so the third address stays 0.
        EXPECT_EQ(cr, 0u);
      }
    }
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    EndDevice();
  }
}

// One slot, format 1, 1920x1080, the frame buffer at 0x10000000.
TEST_F(Cala955DecoderTest, FrameTableBytes) {
  vpu_standin::NodeConfig node = CalaNode(0);
  node.chip_flags = 0;
  node.low_base = 0x20000000;
  StandIn &driver = StartCala(node);
  cala().knobs() = {1, 0, false, 1920, 1080, 100, false, false};
  IDecoder *decoder = Created(CalaInit(0));
  ASSERT_NE(decoder, nullptr);
  const std::vector<uint8_t> picture = SyntheticPicture();
  DecodeParam_t param = Picture(picture, NewOutput(kCodecPixFmtI420, 1920, 1080));
  // Placed only after the output and the decoder exist, so that it applies to a buffer made inside
  // Decode.
  driver.PlaceNextBuffer(0x10000000);
  ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
  const std::vector<uint8_t> bytes = cala().CommonMemory(Cala955Core::kFrameTable, 16);
  // Undoing the swap in the first unit gives 10 00 00 00 and 10 1F A4 00: the base, and the base
  // plus 1920 * 1080 = 0x1FA400. The second unit gives 10 27 8D 00, another 518400 bytes on,
  // followed by the empty start of the next entry.
  const std::vector<uint8_t> expected = {0x00, 0xA4, 0x1F, 0x10, 0x00, 0x00, 0x00, 0x10,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x8D, 0x27, 0x10};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(DeleteDecoder(decoder), 0);
}

// Refused sequences: each fails the first Decode before any frame buffer is
// registered, and the next Decode sets the sequence up afresh without the
// failed attempt's buffers.
TEST_F(Cala955DecoderTest, RefusedSequencesAndRetry) {
  struct Row {
    const char *name;
    uint32_t common_size;
    std::function<void(StandIn &, Cala955Core &)> arrange;
    int32_t result;
    const char *log;
    bool frames_registered;
  };
  // Each row breaks one step of the set-up. The common memory is one byte short, and 0x100000000
  // is the first address that no longer fits a four-byte table entry. The last row fails later
  // than the others, after its frame buffers have been registered.
  const Row rows[] = {
      {"width 2048", Cala955Core::kDefaultCommonMemorySize,
       [](StandIn &, Cala955Core &core) { core.knobs().width = 2048; }, kCodecStatusSetupFailed,
       "picture width 2048", false},
      {"short common memory", Cala955Decoder::kCommonMemoryNeeded - 1,
       [](StandIn &, Cala955Core &) {}, kCodecStatusSetupFailed, "ConfigSrcBuffer error", false},
      {"frame buffer above 4 GiB", Cala955Core::kDefaultCommonMemorySize,
       [](StandIn &driver, Cala955Core &) { driver.PlaceNextBuffer(0x100000000ULL, 2); },
       kCodecStatusSetupFailed, "frame buffer device address 0x100000000", false},
      {"third frame buffer not made", Cala955Core::kDefaultCommonMemorySize,
       [](StandIn &driver, Cala955Core &) { driver.FailRequest(kVdevNrAllocDmaBuffer, 3, ENOMEM); },
       kCodecStatusSetupFailed, "CreateBufferResource failed", false},
      {"access violation", Cala955Core::kDefaultCommonMemorySize,
       [](StandIn &, Cala955Core &core) { core.knobs().access_violation = true; },
       kCodecStatusBadMemory, "MEMORY_ACCESS_VIOLATION:1", true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    StandIn &driver = StartCala(CalaNode(0), row.common_size);
    cala().knobs().parse_stream = false;
    IDecoder *decoder = Created(CalaInit(0));
    ASSERT_NE(decoder, nullptr);
    const std::vector<uint8_t> picture = SyntheticPicture();
    // 2048 wide, to match the widest picture in the rows. It also keeps the output's size apart
    // from that of a 320x240 frame buffer, which is counted below.
    _VPUResource *output = NewOutput(kCodecPixFmtI420, 2048, 240);
    DecodeParam_t param = Picture(picture, output);
    // Arranged after the decoder and the output were made, so that the placed or failed
    // allocations are counted from the start of Decode.
    row.arrange(driver, cala());
    driver.ClearTrace();
    int32_t result = 0;
    const std::string log = CaptureLog([&] { result = decoder->Decode(param); });
    EXPECT_EQ(result, row.result);
    EXPECT_NE(log.find(row.log), std::string::npos) << log;
    // A refusal between the two commands leaves SEQ_INIT alone in the trace. The access violation
    // is only noticed after SET_FRAME_BUF, and even then no picture is run.
    EXPECT_EQ(CalaCommands(driver),
              row.frames_registered ? (std::vector<uint32_t>{kSeqInitCommand, kSetFrameBufCommand})
                                    : std::vector<uint32_t>{kSeqInitCommand});
    EXPECT_EQ(driver.RequestCount(kVdevNrConfigSourceBuffer), row.frames_registered ? 4u : 0u);
    // The size of the common memory belongs to the node and not to the attempt, so a retry would
    // fail in the same way.
    if (row.common_size < Cala955Decoder::kCommonMemoryNeeded) {
      EXPECT_EQ(decoder->Destroy(), kCodecStatusSuccess);
      EXPECT_EQ(DeleteDecoder(decoder), 0);
      EndDevice();
      continue;
    }

    // The retry starts from nothing: the buffers held afterwards are those
    // of one sequence.
    cala().knobs() = Cala955Knobs();
    cala().knobs().parse_stream = false;
    driver.ClearTrace();
    ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
    EXPECT_EQ(CalaCommands(driver),
              (std::vector<uint32_t>{kSeqInitCommand, kSetFrameBufCommand, kPicRunCommand}));
    // A 320x240 frame in 4:2:0 is 115200 bytes. Four slots make four such buffers; any left over
    // from the failed attempt would raise the count.
    size_t frames = 0;
    for (const std::string &buffer : driver.Report().buffers)
      frames += buffer.find(", 115200 bytes,") != std::string::npos ? 1 : 0;
    EXPECT_EQ(frames, 4u);
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    EndDevice();
  }
}

TEST_F(Cala955DecoderTest, RefusedCalls) {
  StandIn &driver = StartCala();
  cala().knobs().parse_stream = false;
  IDecoder *decoder = NewDecoder(0);
  ASSERT_NE(decoder, nullptr);
  const std::vector<uint8_t> picture = SyntheticPicture();
  _VPUResource *output = NewOutput(kCodecPixFmtI420);
  DecodeParam_t param = Picture(picture, output);
  // Decode is refused until CreateDecoder has succeeded, and a second CreateDecoder is refused
  // after that.
  EXPECT_EQ(decoder->Decode(param), kCodecStatusInvalidState);
  ASSERT_EQ(decoder->CreateDecoder(CalaInit(0)), kCodecStatusSuccess);
  EXPECT_EQ(decoder->CreateDecoder(CalaInit(0)), kCodecStatusInvalidState);
  param.output = nullptr;
  int32_t result = 0;
  std::string log = CaptureLog([&] { result = decoder->Decode(param); });
  EXPECT_EQ(result, kCodecStatusInvalidParam);
  EXPECT_NE(log.find("output is nullptr"), std::string::npos) << log;
  EXPECT_TRUE(CalaCommands(driver).empty());

  CapabilityInfo_t info;
  // The pattern shows that GetCapability reports success without writing a single byte of the
  // structure.
  std::memset(&info, 0xAB, sizeof(info));
  EXPECT_EQ(decoder->GetCapability(info), kCodecStatusSuccess);
  for (size_t i = 0; i < sizeof(info); ++i)
    ASSERT_EQ(reinterpret_cast<uint8_t *>(&info)[i], 0xAB);
  EXPECT_EQ(decoder->GetStatus(), kCodecStatusSuccess);
  EXPECT_EQ(DeleteDecoder(decoder), 0);
}

// The core still holding the result or the stream buffer fails the call
// within the wait, without sending anything more.
TEST_F(Cala955DecoderTest, BusyBuffers) {
  StandIn &driver = StartCala();
  cala().knobs().parse_stream = false;
  IDecoder *decoder = Created(CalaInit(0));
  ASSERT_NE(decoder, nullptr);
  const std::vector<uint8_t> picture = SyntheticPicture();
  DecodeParam_t param = Picture(picture, NewOutput(kCodecPixFmtI420));
  // Fences are never signalled, so the first Decode sends its sequence command and then gives up
  // waiting for the result.
  driver.SetCompletion(vpu_standin::Completion::kNever);
  int32_t result = 0;
  std::string log = CaptureLog([&] { result = decoder->Decode(param); });
  EXPECT_EQ(result, kCodecStatusFailed);
  // The newline matters: it tells this message from the one for the stream buffer, where a
  // descriptor follows.
  EXPECT_NE(log.find("fence_wait failed\n"), std::string::npos) << log;
  driver.ClearTrace();
  // The second call fails earlier and with another status: the stream buffer still belongs to the
  // first command, so nothing may be copied into it.
  log = CaptureLog([&] { result = decoder->Decode(param); });
  EXPECT_EQ(result, kCodecStatusSetupFailed);
  EXPECT_NE(log.find("fence_wait failed fd:"), std::string::npos) << log;
  EXPECT_EQ(driver.RequestCount(kVdevNrSendAsyncCmd), 0u);

  // Once the core lets go, the sequence is set up afresh.
  driver.CompletePending();
  driver.SetCompletion(vpu_standin::Completion::kImmediate);
  ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
  // The trace was cleared after the first Decode, so the first SEQ_INIT is that call's pending
  // command, run by CompletePending. The second one belongs to the new set-up.
  EXPECT_EQ(CalaCommands(driver), (std::vector<uint32_t>{kSeqInitCommand, kSeqInitCommand,
                                                         kSetFrameBufCommand, kPicRunCommand}));
  EXPECT_EQ(DeleteDecoder(decoder), 0);
}

TEST_F(Cala955DecoderTest, DestroyAndDelete) {
  StandIn &driver = StartCala();
  cala().knobs().parse_stream = false;
  IDecoder *decoder = Created(CalaInit(0));
  ASSERT_NE(decoder, nullptr);
  const std::vector<uint8_t> picture = SyntheticPicture();
  DecodeParam_t param = Picture(picture, NewOutput(kCodecPixFmtI420));
  ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
  // Kept from the sequence's own program, to check that SEQ_END names the same work buffer.
  const uint32_t work = LastProgramOf(driver, kSeqInitCommand).At(0x104);
  driver.ClearTrace();
  EXPECT_EQ(decoder->Destroy(), kCodecStatusSuccess);
  ASSERT_EQ(CalaCommands(driver), std::vector<uint32_t>{kSeqEndCommand});
  EXPECT_EQ(LastProgramOf(driver, kSeqEndCommand).At(0x104), work);
  EXPECT_EQ(LastProgramOf(driver, kSeqEndCommand).reads, std::vector<uint32_t>{0x1C0});
  EXPECT_TRUE(driver.OpenInstances(0).empty());
  driver.ClearTrace();
  // A second Destroy succeeds but sends nothing, as the instance is already ended. Decode is then
  // refused for its state.
  EXPECT_EQ(decoder->Destroy(), kCodecStatusSuccess);
  EXPECT_EQ(decoder->Decode(param), kCodecStatusInvalidState);
  EXPECT_TRUE(CalaPrograms(driver).empty());
  EXPECT_EQ(DeleteDecoder(decoder), 0);

  // Deleted without Destroy: the instance is ended all the same.
  decoder = Created(CalaInit(3));
  ASSERT_NE(decoder, nullptr);
  // The output belongs to the device and not to the deleted decoder, so the same parameters can be
  // used again.
  ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
  EXPECT_EQ(driver.OpenInstances(0).size(), 1u);
  driver.ClearTrace();
  EXPECT_EQ(DeleteDecoder(decoder), 0);
  EXPECT_EQ(CalaCommands(driver), std::vector<uint32_t>{kSeqEndCommand});
  EXPECT_TRUE(driver.OpenInstances(0).empty());
}

// The read-back program is placed and read by copies, so a result buffer the
// CPU cannot map works as well.
TEST_F(Cala955DecoderTest, ResultBufferAboveTheVisibleLimit) {
  StandIn &driver = StartCala();
  cala().knobs().parse_stream = false;
  // The stream, work and result buffers are the decoder's first three.
  driver.PlaceNextBuffer(0x90000000, 3);
  IDecoder *decoder = Created(CalaInit(2));
  ASSERT_NE(decoder, nullptr);
  EXPECT_TRUE(driver.TraceHas("phys=dev=0x90000000"));
  const std::vector<uint8_t> picture = SyntheticPicture();
  DecodeParam_t param = Picture(picture, NewOutput(kCodecPixFmtI420));
  ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
  // The slot count of 4 comes from the sequence result, so finding it here shows that the result
  // was really read out of the unmapped buffer.
  EXPECT_EQ(LastProgramOf(driver, kSetFrameBufCommand).At(0x180), 4u);
  EXPECT_EQ(DeleteDecoder(decoder), 0);
}

TEST_F(Cala955DecoderTest, PicturesEqualFfmpegs) {
  if (!HaveFfmpeg())
    GTEST_SKIP() << "ffmpeg is not installed";
  const TestStream stream = MakeStream(StreamDir(), false);
  ASSERT_EQ(stream.pictures.size(), 8u);
  struct Row {
    uint32_t format;
    const char *pix_fmt;
    bool own_pool;
  };
  const Row rows[] = {{kCodecPixFmtI420, "yuv420p", true},
                      {kCodecPixFmtNV12, "nv12", false},
                      {kCodecPixFmtNV21, "nv21", true}};
  // 320 * 240 * 3 / 2 = 115200 bytes, the same for planar and interleaved chroma.
  const size_t frame_bytes = 320 * 240 * 3 / 2;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.pix_fmt);
    const std::vector<uint8_t> reference = ReferenceFrames(stream.file, row.pix_fmt);
    ASSERT_EQ(reference.size(), 8 * frame_bytes);
    StartCala();
    cala().knobs().decode_with_libavcodec = true;
    IDecoder *decoder = Created(CalaInit(0, row.format, row.own_pool));
    ASSERT_NE(decoder, nullptr);
    std::vector<_VPUResource *> outputs;
    for (size_t i = 0; i < stream.pictures.size(); ++i) {
      // Each picture gets an output of its own, and none is read until all are decoded. A decoder
      // that wrote to an earlier output again would be caught.
      outputs.push_back(NewOutput(row.format));
      DecodeParam_t param = Picture(stream.pictures[i], outputs.back());
      ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess) << i;
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
      const std::vector<uint8_t> bytes = ReadOutput(outputs[i]);
      // An output may be larger than the picture it holds, so only the first frame_bytes are
      // compared. Output i is matched with reference frame i, which relies on the stream's decode
      // order being its display order.
      ASSERT_GE(bytes.size(), frame_bytes);
      EXPECT_EQ(std::memcmp(bytes.data(), reference.data() + i * frame_bytes, frame_bytes), 0)
          << "picture " << i;
    }
    EXPECT_EQ(decoder->Destroy(), kCodecStatusSuccess);
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    EndDevice();
  }
}

} // namespace
} // namespace decoder_test
