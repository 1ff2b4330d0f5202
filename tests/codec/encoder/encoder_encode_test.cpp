// IEncoder::Encode on the stand-in TIDE6 cores, in both device modes: the
// call's checks and results, pictures without a source, the reorder queue, the end-of-stream
// flush and the parameter changes sent ahead of a picture.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../resources/drm_fixture.h"
#include "drm_standin.h"
#include "encode_fixture.h"

namespace encoder_test {
namespace {

constexpr uint32_t kI420FrameSize = 320 * 240 * 3 / 2;
// The source index of the empty pictures that drain the core at end of stream. A call made without
// an input picture is different: its empty picture carries source index 0, so the two kinds can't
// be told apart by this value alone.
constexpr uint32_t kNoSource = 0xFFFFFFFF;
// With this preset and a GOP of 4, frames are held and sent in picture order; with preset 9 the
// tests here expect nothing to be held. Both the preset and the GOP size matter, as
// GopSizeZeroDoesNotHoldFrames shows.
constexpr uint32_t kReorderingPreset = 4;

// A 320x240 I420 picture read in place: the pooled layout, whole frame.
class EncodeCallTest : public EncodeTest {
protected:
  // The offsets follow from the pitches: luma takes 320 * 240 = 76800 bytes, and the first chroma
  // plane 160 * 120 = 19200 more, so the second starts at 96000 and ends at 115200, the frame
  // size. Tests that send several pictures give each its own fill to recognise it in the output.
  CallerBuffer &I420(uint8_t fill = 0x40) {
    return Picture(kI420FrameSize, std::vector<uint8_t>(kI420FrameSize, fill), kI420, 240,
                   {320, 160, 160}, {0, 76800, 96000});
  }
  size_t Pictures(const Core &core) { return core_model(core).Pictures().size(); }
  const vpu_standin::Tide6Picture &LastPicture(const Core &core) {
    return core_model(core).Pictures().back();
  }
  // The source slots of the pictures sent from first on.
  std::vector<uint32_t> SourceIndexes(const Core &core, size_t first = 0) {
    std::vector<uint32_t> indexes;
    const auto &pictures = core_model(core).Pictures();
    for (size_t i = first; i < pictures.size(); ++i)
      indexes.push_back(pictures[i].source_index);
    return indexes;
  }
  // Reads what the last command left in the node's register file, so the value must be checked
  // before another command to the same node overwrites it.
  uint32_t Register(const Core &core, uint32_t reg) {
    return driver().Executor(core.node).registers().Read(reg);
  }
};

TEST_F(EncodeCallTest, RefusesCallsItCannotServe) {
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    IEncoder *fresh = NewEncoder(*core, kCodecTypeAvc);
    IEncoder *created = Created(*core, kCodecTypeAvc);
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(created, nullptr);
    CallerBuffer &output = Output();
    CallerBuffer &input = I420();
    struct Row {
      const char *what;
      IEncoder *encoder;
      _VPUResource *output;
      CodecPixFmt format;
    };
    // Each row breaks one condition and leaves the others valid, so a refusal can be put down to
    // that condition. All three share one result code and one message.
    const Row rows[] = {{"before creation", fresh, &output.resource, kI420},
                        {"another format", created, &output.resource, static_cast<CodecPixFmt>(2)},
                        {"no output", created, nullptr, kI420}};
    for (const Row &row : rows) {
      SCOPED_TRACE(row.what);
      std::string log;
      EXPECT_EQ(Encode(row.encoder, &input.resource, row.output, 0, false, &log, row.format), 13);
      ExpectMessages(log, {"instance is not created or m_src_buffer_info.src_format:"});
    }
    // The refusal has to come before any buffer is imported; otherwise a rejected call would leave
    // an import behind with no picture to use it.
    EXPECT_EQ(Pictures(*core), 0u);
    EXPECT_EQ(driver().RequestCount(kVdevNrImportDmaBuffer), 0u);
  }
}

TEST_F(EncodeCallTest, SizesTheBitstreamFromTheOutput) {
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    IEncoder *encoder = Created(*core, kCodecTypeAvc);
    ASSERT_NE(encoder, nullptr);
    CallerBuffer &input = I420();
    std::string log;
    // 47 bytes is one short of the 48 that the segment header takes, so the call fails before a
    // picture is sent.
    EXPECT_EQ(Encode(encoder, &input.resource, &Output(47).resource, 0, false, &log), 1);
    ExpectMessages(log, {"va_coded_buffer_segment_copy:48"});
    EXPECT_EQ(Pictures(*core), 0u);

    // 48 + 100 bytes leave 96 for the bitstream: too small for the picture,
    // which the core fails.
    CallerBuffer &small = Output(48 + 100);
    // The call still returns 0: a picture that the core fails is not a failed call. The 100 bytes
    // behind the header are rounded down to 96 before they are programmed. The full-size call that
    // follows shows that the encoder goes on working after such a picture.
    EXPECT_EQ(Encode(encoder, &input.resource, &small.resource), 0);
    EXPECT_EQ(Register(*core, 0x304), 96u);
    ASSERT_EQ(Pictures(*core), 1u);
    EXPECT_TRUE(LastPicture(*core).failed);

    CallerBuffer &output = Output();
    EXPECT_EQ(Encode(encoder, &input.resource, &output.resource), 0);
    const Segment segment = SegmentAt(output, 0);
    ASSERT_GT(segment.coded_size, 0u);
    const RawPayload payload = Payload(segment.bytes);
    EXPECT_EQ(payload.header.magic, vpu_standin::Tide6RawHeader::kMagic);
    EXPECT_EQ(payload.planes, std::vector<uint8_t>(kI420FrameSize, 0x40));
  }
}

TEST_F(EncodeCallTest, WaitsGiveUpAtOnceWhenNothingCompletes) {
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    IEncoder *encoder = Created(*core, kCodecTypeAvc);
    ASSERT_NE(encoder, nullptr);
    // In manual mode submitted work stays pending, so the fences of the source slots never signal.
    // The loop stops at the first nonzero result, and its bound of 16 ends the test even if no
    // call ever fails.
    driver().SetCompletion(vpu_standin::Completion::kManual);
    CallerBuffer &input = I420();
    int32_t result = 0;
    std::string log;
    // Every source slot is taken by a queued picture, then the next call
    // finds its slot busy.
    for (int frame = 0; frame < 16 && result == 0; ++frame)
      result = Encode(encoder, &input.resource, &Output().resource, 0, false, &log);
    EXPECT_EQ(result, 1);
    ExpectMessages(log, {"input_buffer fence_wait failed or src_buffer is nullptr"});
    // The driver is shared by both cores, so the pending work is finished and immediate completion
    // restored before the next core's encoder is made.
    driver().CompletePending();
    driver().SetCompletion(vpu_standin::Completion::kImmediate);
  }
}

TEST_F(EncodeCallTest, ReorderQueueReleasesInPictureOrder) {
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    IEncoder *encoder = Created(*core, kCodecTypeAvc, kI420, 320, 240, 4, kReorderingPreset);
    ASSERT_NE(encoder, nullptr);
    CallerBuffer &output = Output();
    const size_t fences = driver().RequestCount(kVdevNrDmaFenceCreate);
    struct Step {
      int32_t poc;
      size_t pictures; // sent so far
    };
    // Slots are taken in call order: 0, 4, 2, 1, 3 get slots 0 to 4.
    const Step steps[] = {{0, 1}, {4, 1}, {2, 1}, {1, 1}, {3, 2}};
    for (const Step &step : steps) {
      SCOPED_TRACE(step.poc);
      EXPECT_EQ(Encode(encoder, &I420().resource, &output.resource, step.poc), 0);
      EXPECT_EQ(Pictures(*core), step.pictures);
    }
    // Slot 0 is picture 0 and slot 3 is picture 1, the fourth to arrive but the second to be sent.
    EXPECT_EQ(SourceIndexes(*core), (std::vector<uint32_t>{0, 3}));
    // Each queued source was fenced before it was queued.
    EXPECT_EQ(driver().RequestCount(kVdevNrDmaFenceCreate) - fences, 5u);

    // End of stream: 5 joins the queue and the head (2) leaves; then the
    // queued 3, 4, 5 and three empty pictures.
    EXPECT_EQ(Encode(encoder, &I420().resource, &output.resource, 5, true), 0);
    // In slots: picture 2 is in slot 2, 3 in slot 4, 4 in slot 1, and 5 took the next free slot,
    // 5. The three empty pictures are the GOP size of 4 less one.
    EXPECT_EQ(SourceIndexes(*core, 2),
              (std::vector<uint32_t>{2, 4, 1, 5, kNoSource, kNoSource, kNoSource}));
  }
}

TEST_F(EncodeCallTest, CountZeroFramesKeepTheirPlace) {
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    IEncoder *encoder = Created(*core, kCodecTypeAvc, kI420, 320, 240, 8, kReorderingPreset);
    ASSERT_NE(encoder, nullptr);
    CallerBuffer &output = Output(2 * 1024 * 1024);
    // With a GOP of 8 four frames are too few to push one out, so all of them wait. Picture 0
    // waits too, because frames are already queued ahead of it; in the reorder test it came first
    // and was sent at once.
    for (int32_t poc : {4, 2, 0, 1})
      EXPECT_EQ(Encode(encoder, &I420().resource, &output.resource, poc), 0);
    EXPECT_EQ(Pictures(*core), 0u);
    // The flush sends 2 (slot 1), 4 (slot 0), 0 (slot 2), 1 (slot 3): the
    // frame after the count-0 frame is never moved before it.
    EXPECT_EQ(Encode(encoder, nullptr, &output.resource, 0, true), 0);
    const std::vector<uint32_t> sent = SourceIndexes(*core);
    ASSERT_GE(sent.size(), 5u);
    // The leading 0 is the empty picture of the flush call itself, which had no input, and not
    // slot 0; picture 4 in slot 0 comes third. Picture 1 is lower than 2 and 4 yet stays last,
    // behind the 0 it followed. Only the first five are compared, as the draining pictures come
    // after them.
    EXPECT_EQ(std::vector<uint32_t>(sent.begin(), sent.begin() + 5),
              (std::vector<uint32_t>{0, 1, 0, 2, 3}));
  }
}

TEST_F(EncodeCallTest, GopSizeZeroDoesNotHoldFrames) {
  IEncoder *encoder = Created(kTide627, kCodecTypeAvc, kI420, 320, 240, 0, kReorderingPreset);
  ASSERT_NE(encoder, nullptr);
  // Counts start at 1 because a leading picture 0 is sent at once even when the GOP does hold
  // frames, so it would prove nothing here.
  for (int32_t poc = 1; poc <= 10; ++poc) {
    ASSERT_EQ(Encode(encoder, &I420().resource, &Output().resource, poc), 0) << poc;
    EXPECT_EQ(Pictures(kTide627), static_cast<size_t>(poc));
  }
}

// Both device modes: node index (no DRM; nodes named by index) and node
// manager (a DRM device; the node manager chooses each core by its bus).
enum class DeviceMode { kNodeIndex, kNodeManager };

class EncodeModeTest : public EncodeCallTest, public testing::WithParamInterface<DeviceMode> {
protected:
  // The base set-up has to run first, since opening the DRM device needs its driver. The
  // node-manager devices are then made over that descriptor, and DeviceOf prefers them from there
  // on.
  void SetUp() override {
    EncodeCallTest::SetUp();
    if (GetParam() != DeviceMode::kNodeManager)
      return;
    const int drm_fd = drm_.Open(driver());
    ASSERT_GE(drm_fd, 0);
    UseNodeManager(drm_fd);
  }

  // The devices were built over the DRM descriptor, so they and their encoders go before it is
  // closed. ReleaseDevices empties its lists, so running it again during the base tear-down finds
  // nothing left to destroy.
  void TearDown() override {
    ReleaseDevices();
    drm_.Close();
    EncodeCallTest::TearDown();
  }

  // An encoder made in this mode on core's node.
  IEncoder *CreatedOn(const Core &core, CodecType codec, uint32_t gop = 1, uint32_t preset = 9) {
    const uint32_t mode = GetParam() == DeviceMode::kNodeManager
                              ? ChipDevice::kDeviceModeNodeManager
                              : ChipDevice::kDeviceModeNodeIndex;
    EXPECT_EQ(DeviceOf(core).GetDeviceMode(), mode);
    IEncoder *encoder = Created(core, codec, kI420, 320, 240, gop, preset);
    // In node-manager mode the caller does not choose the node, so the path opened last is
    // compared with the core's node to prove that the bus led to the right one.
    if (encoder && GetParam() == DeviceMode::kNodeManager) {
      EXPECT_EQ(driver().OpenedNodePaths().back(), "/dev/vpu" + std::to_string(core.node));
    }
    return encoder;
  }

  resource_test::StandInDrmDevice drm_;
};

TEST_P(EncodeModeTest, CallWithoutPictureUsesNoSourceSlot) {
  for (const Core *core : kCores)
    for (CodecType codec : {kCodecTypeAvc, kCodecTypeHevc}) {
      SCOPED_TRACE(std::string(core->name) + " " + CodecName(codec));
      IEncoder *encoder = CreatedOn(*core, codec);
      ASSERT_NE(encoder, nullptr);
      const size_t before = Pictures(*core);
      const size_t imports = driver().RequestCount(kVdevNrImportDmaBuffer);
      EXPECT_EQ(Encode(encoder, nullptr, &Output().resource), 0);
      ASSERT_EQ(Pictures(*core), before + 1);
      // HEVC sets one more bit, 0x04, than AVC. The low five bits of a picture with a source are
      // 0x3, which shares no bit with either value, so the check further down also proves that
      // nothing of the empty picture carries over.
      EXPECT_EQ(LastPicture(*core).options, codec == kCodecTypeHevc ? 0x1Cu : 0x18u);
      EXPECT_EQ(LastPicture(*core).source_index, 0u);
      // Only the output was imported.
      EXPECT_EQ(driver().RequestCount(kVdevNrImportDmaBuffer) - imports, 1u);
      // The next picture still gets the first slot.
      EXPECT_EQ(Encode(encoder, &I420().resource, &Output().resource), 0);
      EXPECT_EQ(LastPicture(*core).options & 0x1F, 0x3u);
      EXPECT_EQ(LastPicture(*core).source_index, 0u);
    }
}

// End of stream by GOP size, preset and input, the same in both modes: the
// last picture always reaches the core; a GOP of 2 or more drains it with
// empty pictures.
TEST_P(EncodeModeTest, EndOfStreamByGopAndPreset) {
  struct Row {
    uint32_t gop;
    uint32_t preset;
    bool input;
    size_t pictures;
  };
  // The expected count is the larger of 1 and the GOP size: the call's own picture, with or
  // without input, plus GOP - 1 empty ones. For example, a GOP of 4 gives 1 + 3 = 4, while 0 and 1
  // both give 1. The preset makes no difference, because nothing was queued before the call.
  const Row rows[] = {{0, 9, true, 1},
                      {1, 9, true, 1},
                      {1, kReorderingPreset, true, 1},
                      {2, 9, true, 2},
                      {4, 9, true, 4},
                      {4, kReorderingPreset, true, 4},
                      {1, 9, false, 1},
                      {1, kReorderingPreset, false, 1},
                      {2, 9, false, 2},
                      {4, kReorderingPreset, false, 4}};
  for (const Core *core : kCores)
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(core->name) + " gop " + std::to_string(row.gop) + " preset " +
                   std::to_string(row.preset) + (row.input ? " input" : " no input"));
      IEncoder *encoder = CreatedOn(*core, kCodecTypeAvc, row.gop, row.preset);
      ASSERT_NE(encoder, nullptr);
      const size_t before = Pictures(*core);
      CallerBuffer &output = Output();
      _VPUResource *input = row.input ? &I420(0x55).resource : nullptr;
      // The nonzero count matters for the reordering preset: such a frame would otherwise go into
      // the queue, so its arrival at the core shows that the end-of-stream flag brought it out.
      EXPECT_EQ(Encode(encoder, input, &output.resource, 1, true), 0);
      EXPECT_EQ(Pictures(*core) - before, row.pictures);
      const Segment first = SegmentAt(output, 0);
      const RawPayload payload = Payload(first.bytes);
      if (row.input) {
        EXPECT_EQ(payload.planes, std::vector<uint8_t>(kI420FrameSize, 0x55));
      } else {
        EXPECT_TRUE(payload.planes.empty());
        // The same option bits that mark a call without a picture in the test above, here read
        // back from the payload's header instead of the core's record.
        EXPECT_EQ(payload.header.options & 0x18, 0x18u);
      }
      DeleteEncoder(encoder);
    }
}

INSTANTIATE_TEST_SUITE_P(DeviceModes, EncodeModeTest,
                         testing::Values(DeviceMode::kNodeIndex, DeviceMode::kNodeManager),
                         [](const testing::TestParamInfo<DeviceMode> &info) {
                           // The names become the suffix of each test's name; without this
                           // function googletest would number the modes 0 and 1.
                           return info.param == DeviceMode::kNodeManager ? "NodeManager"
                                                                         : "NodeIndex";
                         });

TEST_F(EncodeCallTest, FlushChainsSegmentsBehindHeaders) {
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    IEncoder *encoder = Created(*core, kCodecTypeAvc, kI420, 320, 240, 4, kReorderingPreset);
    ASSERT_NE(encoder, nullptr);
    CallerBuffer &output = Output(1024 * 1024);
    EXPECT_EQ(Encode(encoder, &I420(1).resource, &output.resource, 2), 0);
    EXPECT_EQ(Encode(encoder, &I420(2).resource, &output.resource, 3), 0);
    EXPECT_EQ(Encode(encoder, &I420(3).resource, &output.resource, 1, true), 0);
    // The current picture, two queued, three empty.
    ASSERT_EQ(Pictures(*core), 6u);
    // The call order was 2, 3, 1 with fills 1, 2, 3. In picture order that is 1, 2, 3, so the
    // fills come out as 3, 1, 2.
    const uint8_t fills[] = {3, 1, 2};
    uint64_t offset = 0;
    uint64_t first_address = 0;
    for (int picture = 0; picture < 6; ++picture) {
      SCOPED_TRACE(picture);
      const Segment segment = SegmentAt(output, offset);
      ASSERT_GT(segment.coded_size, 0u);
      if (picture == 0)
        first_address = segment.segment_address;
      EXPECT_NE(segment.segment_address, 0u);
      // The base address is not known to the test, so the first segment's address serves as the
      // origin: each later one must lie exactly as far behind it as its header does in the buffer.
      // A reader can thus walk the chain by adding the header size and coded size.
      EXPECT_EQ(segment.segment_address - first_address, offset);
      const RawPayload payload = Payload(segment.bytes);
      if (picture < 3) {
        EXPECT_EQ(payload.planes, std::vector<uint8_t>(kI420FrameSize, fills[picture]));
      } else {
        EXPECT_EQ(payload.header.source_index, kNoSource);
        EXPECT_TRUE(payload.planes.empty());
      }
      offset += kHeaderSize + segment.coded_size;
    }
    // A blank header follows the last segment and marks the end of the chain, so the output needs
    // room for one header more than it has segments.
    EXPECT_EQ(Bytes(output, offset, kHeaderSize), std::vector<uint8_t>(kHeaderSize, 0));
  }
}

TEST_F(EncodeCallTest, FlushIntoFullOutputReportsIt) {
  IEncoder *encoder = Created(kTide627, kCodecTypeAvc, kI420, 320, 240, 2);
  ASSERT_NE(encoder, nullptr);
  // Room for the first segment and a blank header, not for the second.
  const uint32_t first = sizeof(vpu_standin::Tide6RawHeader) + kI420FrameSize;
  // The size covers the first header, its payload and the blank header, and leaves 8 bytes. The
  // GOP of 2 adds one empty picture to the flush, and that is the one that no longer fits.
  CallerBuffer &output = Output(first + 2 * kHeaderSize + 8);
  std::string log;
  EXPECT_EQ(Encode(encoder, &I420(7).resource, &output.resource, 0, true, &log), 1);
  ExpectMessages(log, {"output buffer is full"});
  const Segment segment = SegmentAt(output, 0);
  EXPECT_EQ(segment.coded_size, first);
  // Though the call fails, what was already written must stay readable: a complete first segment,
  // ended by a blank header rather than by part of the second.
  EXPECT_EQ(Bytes(output, kHeaderSize + first, kHeaderSize), std::vector<uint8_t>(kHeaderSize, 0));

  // The flush buffer is kept for the next flush.
  size_t pooled = 0;
  // A count of zero means that the buffer was not handed back to the pool and is still held by the
  // encoder.
  AsCore(encoder, [&](auto &enc) { pooled = Peer::PoolSize(enc, 19); });
  EXPECT_EQ(pooled, 0u);
}

// A flush whose output fills up at its second picture: that picture is
// lost, the frames behind it stay queued and the next flush sends them.
TEST_F(EncodeCallTest, FlushIntoFullOutputKeepsTheQueue) {
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    IEncoder *encoder = Created(*core, kCodecTypeAvc, kI420, 320, 240, 4, kReorderingPreset);
    ASSERT_NE(encoder, nullptr);
    CallerBuffer &held = Output();
    EXPECT_EQ(Encode(encoder, &I420(1).resource, &held.resource, 2), 0);
    EXPECT_EQ(Encode(encoder, &I420(2).resource, &held.resource, 3), 0);
    ASSERT_EQ(Pictures(*core), 0u);

    const uint32_t segment = sizeof(vpu_standin::Tide6RawHeader) + kI420FrameSize;
    CallerBuffer &small = Output(segment + 2 * kHeaderSize + 8);
    std::string log;
    EXPECT_EQ(Encode(encoder, &I420(3).resource, &small.resource, 1, true, &log), 1);
    ExpectMessages(log, {"output buffer is full"});
    // The current picture and the first queued one reached the core.
    EXPECT_EQ(Pictures(*core), 2u);
    const Segment first = SegmentAt(small, 0);
    EXPECT_EQ(first.coded_size, segment);
    EXPECT_EQ(Payload(first.bytes).planes, std::vector<uint8_t>(kI420FrameSize, 3));
    EXPECT_EQ(Bytes(small, kHeaderSize + segment, kHeaderSize),
              std::vector<uint8_t>(kHeaderSize, 0));

    // The frame left in the queue follows the next call's empty picture.
    CallerBuffer &output = Output(1024 * 1024);
    EXPECT_EQ(Encode(encoder, nullptr, &output.resource, 0, true), 0);
    const Segment empty = SegmentAt(output, 0);
    EXPECT_TRUE(Payload(empty.bytes).planes.empty());
    const Segment queued = SegmentAt(output, kHeaderSize + empty.coded_size);
    EXPECT_EQ(Payload(queued.bytes).planes, std::vector<uint8_t>(kI420FrameSize, 2));
    DeleteEncoder(encoder);
  }
}

// Each SET_PARAM word the core takes over, with its change bit.
TEST_F(EncodeCallTest, ChangedWordsSendTheirChangeBits) {
  struct Row {
    unsigned word;
    CodecType codec;
    uint32_t bits; // 0: nothing is sent
  };
  // Several words can share a bit, such as 97 and 100 with bit 4, and the codec can decide whether
  // a word counts at all: word 12 sends bit 6 for AVC but nothing for AV1. Word 2, the picture
  // size, is in the table to show that changing it sends nothing.
  const Row rows[] = {
      {5, kCodecTypeAvc, 1u << 0},   {6, kCodecTypeAvc, 1u << 1},   {8, kCodecTypeAvc, 1u << 2},
      {7, kCodecTypeHevc, 1u << 2},  {7, kCodecTypeAv1, 1u << 2},   {97, kCodecTypeAvc, 1u << 4},
      {100, kCodecTypeAvc, 1u << 4}, {11, kCodecTypeAvc, 1u << 5},  {12, kCodecTypeAvc, 1u << 6},
      {12, kCodecTypeAv1, 0},        {16, kCodecTypeAvc, 1u << 10}, {17, kCodecTypeAvc, 1u << 11},
      {21, kCodecTypeAvc, 1u << 12}, {14, kCodecTypeAvc, 1u << 12}, {19, kCodecTypeAvc, 1u << 13},
      {20, kCodecTypeAvc, 1u << 14}, {27, kCodecTypeAvc, 1u << 15}, {26, kCodecTypeAvc, 1u << 15},
      {29, kCodecTypeAvc, 1u << 20}, {31, kCodecTypeAvc, 1u << 20}, {30, kCodecTypeAv1, 0},
      {28, kCodecTypeAvc, 1u << 22}, {32, kCodecTypeAvc, 1u << 26}, {33, kCodecTypeAvc, 1u << 27},
      {34, kCodecTypeAvc, 1u << 27}, {2, kCodecTypeAvc, 0},         {35, kCodecTypeAvc, 0},
  };
  for (const Core *core : kCores)
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(core->name) + " word " + std::to_string(row.word) + " " +
                   CodecName(row.codec));
      IEncoder *encoder = Created(*core, row.codec);
      ASSERT_NE(encoder, nullptr);
      const int instance = core_model(*core).Instances().back();
      // The change goes directly into the encoder's own register image, with no SetEncodeParam
      // call to announce it. Flipping a bit, rather than storing a value, guarantees a difference
      // whatever the word held.
      SetRegs(encoder)[row.word] ^= 1u << 20;
      const size_t sent = driver().RequestCount(kVdevNrSendAsyncCmd);
      std::string log;
      EXPECT_EQ(Encode(encoder, nullptr, &Output().resource, 0, false, &log), 0) << log;
      // Two commands are the parameter change followed by the picture; one is the picture alone.
      EXPECT_EQ(driver().RequestCount(kVdevNrSendAsyncCmd) - sent, row.bits ? 2u : 1u);
      if (row.bits) {
        EXPECT_EQ(core_model(*core).SetParamRegisters(instance).at(0x300), row.bits);
        EXPECT_EQ(core_model(*core).SetParamRegisters(instance).at(0x204) & 3, 1u);
      }
      // Once accepted, the change is not sent again.
      const size_t again = driver().RequestCount(kVdevNrSendAsyncCmd);
      EXPECT_EQ(Encode(encoder, nullptr, &Output().resource), 0);
      EXPECT_EQ(driver().RequestCount(kVdevNrSendAsyncCmd) - again, 1u);
      DeleteEncoder(encoder);
    }
}

TEST_F(EncodeCallTest, RefusedChangeIsSentAgain) {
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    IEncoder *encoder = Created(*core, kCodecTypeAvc);
    ASSERT_NE(encoder, nullptr);
    SetRegs(encoder)[5] ^= 1;
    core_model(*core).knobs().refuse_set_param = true;
    std::string log;
    // The refusal ends the call before the picture is sent, so no picture is encoded with
    // parameters that the core did not take. The change remains pending, and the next call sends
    // it again ahead of its picture, hence two commands.
    EXPECT_EQ(Encode(encoder, nullptr, &Output().resource, 0, false, &log), 1);
    ExpectMessages(log, {"ENC_SET_PARAM_ENUM fail reason:0x6b", "change param failed"});
    EXPECT_EQ(Pictures(*core), 0u);
    core_model(*core).knobs().refuse_set_param = false;
    const size_t sent = driver().RequestCount(kVdevNrSendAsyncCmd);
    EXPECT_EQ(Encode(encoder, nullptr, &Output().resource), 0);
    EXPECT_EQ(driver().RequestCount(kVdevNrSendAsyncCmd) - sent, 2u);
    EXPECT_EQ(Pictures(*core), 1u);
  }
}

TEST_F(EncodeCallTest, Tide677SendsThePreCropSize) {
  IEncoder *encoder = Created(kTide677, kCodecTypeAvc);
  ASSERT_NE(encoder, nullptr);
  const int instance = core_model(kTide677).Instances().back();
  SetRegs(encoder)[105] |= 1;
  // Height is in the upper half and width in the lower, so this is 352x256 around the 320x240
  // picture. Word 5 is changed as well because the table above shows that it makes the encoder
  // send a parameter command.
  SetRegs(encoder)[107] = 256u << 16 | 352u;
  SetRegs(encoder)[5] ^= 1;
  EXPECT_EQ(Encode(encoder, nullptr, &Output().resource), 0);
  // The command carries the value of word 107 where the picture size would go. The register is
  // read from the captured parameter command, since the picture command uses the same address,
  // 0x304, for the bitstream size.
  EXPECT_EQ(core_model(kTide677).SetParamRegisters(instance).at(0x304), 256u << 16 | 352u);
  // The encoder's own image keeps the picture size.
  EXPECT_EQ(SetRegs(encoder)[2], 240u << 16 | 320u);
}

// The picture dump holds the frame's ENC_PIC block as sent, and the
// frame counter advances with each picture.
TEST_F(EncodeCallTest, DumpsEachPicturesBlock) {
  char folder[] = "/tmp/tide6_encpic_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  for (const Core *core : kCores) {
    SCOPED_TRACE(core->name);
    // The variable is set only while the encoder is created, yet both later calls write dumps, so
    // the folder has to be picked up at creation. Unsetting it keeps other encoders from dumping.
    setenv("MIVO_CV_DEBUG_DUMP_FOLDER", folder, 1);
    IEncoder *encoder = Created(*core, kCodecTypeAvc);
    unsetenv("MIVO_CV_DEBUG_DUMP_FOLDER");
    ASSERT_NE(encoder, nullptr);
    const int instance = core_model(*core).Instances().back();
    EXPECT_EQ(Encode(encoder, &I420().resource, &Output().resource), 0);
    EXPECT_EQ(Encode(encoder, &I420().resource, &Output().resource), 0);
    for (int frame = 0; frame < 2; ++frame) {
      const std::string path = std::string(folder) + "/encpic_" + std::to_string(instance) + "_" +
                               std::to_string(frame) + ".bin";
      std::ifstream in(path, std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
      // 36 words make 144 bytes on TIDE627 and 41 make 164 on TIDE677. The check must stay ahead
      // of the copy, because the array below holds 41 words and a longer file would overrun it.
      ASSERT_EQ(bytes.size(), core->pic_words * 4u) << path;
      uint32_t words[41] = {};
      std::memcpy(words, bytes.data(), bytes.size());
      // The layouts differ by one word between the cores. The word after the index holds the
      // address of the picture's first plane, which ties the dump to the picture that the core
      // received.
      const unsigned index_word = core->product_code == 0x6270 ? 9 : 8;
      EXPECT_EQ(words[index_word], static_cast<uint32_t>(frame));
      EXPECT_EQ(words[index_word + 1], core_model(*core).Pictures()[frame].planes[0]);
      std::remove(path.c_str());
    }
    std::remove((std::string(folder) + "/cinst_" + std::to_string(instance) + ".bin").c_str());
    std::remove((std::string(folder) + "/setparam_" + std::to_string(instance) + "_0.bin").c_str());
    DeleteEncoder(encoder);
  }
  // rmdir succeeds only on an empty folder, so the removals above name the complete set of dumps
  // expected, and an extra file makes the test fail.
  EXPECT_EQ(rmdir(folder), 0) << "unexpected files in the dump folder";
}

} // namespace
} // namespace encoder_test
