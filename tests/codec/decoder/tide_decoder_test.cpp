// The TIDE5 decoders end to end through ChipDevice, on stand-in TIDE517 and
// TIDE511 cores: real H.264 and H.265 streams, the programs and fences the
// driver receives, refused input, and clean-up.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../log_capture.h"
#include "capabilities/chip_rb4_caps.h"
#include "device_interaction.h"
#include "ran_programs.h"
#include "tide5_fixture.h"
#include "tide_dec/tide511_decoder.h"
#include "tide_dec/tide517_decoder.h"
#include "tide_dec/tide_decoder.h"

class ChipDeviceTestPeer {
public:
  static IChipCaps *Caps(ChipDevice &device) { return device.m_chip_caps.get(); }
  static std::vector<IDecoder *> Decoders(ChipDevice &device) {
    return std::vector<IDecoder *>(device.m_decoder_list.begin(), device.m_decoder_list.end());
  }
};

namespace decoder_test {
namespace {

using vpu_standin::StandIn;

// Lines of the driver's trace that contain needle.
std::vector<std::string> TraceLines(StandIn &driver, const std::string &needle) {
  std::vector<std::string> lines;
  for (const std::string &line : driver.Trace())
    if (line.find(needle) != std::string::npos)
      lines.push_back(line);
  return lines;
}

// The TIDE5 cores' command register.
constexpr uint32_t kCommandReg = 0x100;

std::vector<RanProgram> ProgramsOf(StandIn &driver, uint32_t command) {
  return decoder_test::ProgramsOf(driver, kCommandReg, command);
}

constexpr uint32_t kSetFbCommand = 0x80;
constexpr uint32_t kPicCommand = 0x100;

InitialParam_t Init(uint32_t codec_type, uint32_t format, bool own_pool, bool vaparam = false) {
  InitialParam_t init{};
  init.codec_type = codec_type;
  init.pixel_format = format;
  init.vaparam_mode = vaparam;
  init.own_output_pool = own_pool;
  return init;
}

class TideDecoderTest : public Tide5Test {};

// The records are the contract with the media driver: field order and
// widths as published.
TEST(DecoderRecords, Layout) {
  EXPECT_EQ(sizeof(InitialParam_t), 12u);
  EXPECT_EQ(offsetof(InitialParam_t, vaparam_mode), 8u);
  EXPECT_EQ(offsetof(InitialParam_t, own_output_pool), 9u);
  EXPECT_EQ(sizeof(BitsBufInfo_t), 16u);
  EXPECT_EQ(offsetof(BitsBufInfo_t, stream_end), 12u);
  EXPECT_EQ(sizeof(VaParamBufInfo_t), 24u);
  EXPECT_EQ(offsetof(VaParamBufInfo_t, slice_num), 16u);
  EXPECT_EQ(offsetof(DecodeParam_t, output), 16u);
  EXPECT_EQ(offsetof(DecodeParam_t, render_target), 24u);
  EXPECT_EQ(offsetof(DecodeParam_t, vaparam), 32u);
  EXPECT_EQ(sizeof(CapabilityInfo_t), 68u);
  EXPECT_EQ(offsetof(CapabilityInfo_t, feature_flags), 64u);
  EXPECT_EQ(uint32_t(kFbcFrameBuffer), 0u);
  EXPECT_EQ(uint32_t(kLinearFrameBuffer), 1u);
}

// Every picture of a real stream reaches the core, on both cores, with the
// decoder's own pool and with the caller's outputs.
TEST_F(TideDecoderTest, DecodesStreamsOnBothCores) {
  if (!HaveFfmpeg())
    GTEST_SKIP() << "ffmpeg is not installed";
  const TestStream avc = MakeStream(StreamDir(), false);
  ASSERT_EQ(avc.pictures.size(), 8u);
  struct Row {
    uint32_t product;
    bool own_pool;
    const char *output_kind; // the fence kind of the output
  };
  const Row rows[] = {{0x5170, true, "kind=4"},
                      {0x5170, false, "kind=2"},
                      {0x5110, true, "kind=4"},
                      {0x5110, false, "kind=3"}};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.product << " own pool " << row.own_pool);
    StandIn &driver = Start({CoreNode(0, row.product)});
    IDecoder *decoder = NewDecoder(0);
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->CreateDecoder(Init(kCodecTypeAvc, kCodecPixFmtNV12, row.own_pool)),
              kCodecStatusSuccess);
    for (size_t i = 0; i < avc.pictures.size(); ++i) {
      _VPUResource *output = NewOutput(kCodecPixFmtNV12);
      ASSERT_NE(output, nullptr);
      DecodeParam_t param = Picture(avc.pictures[i], output);
      ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess) << i;
    }
    EXPECT_EQ(core().Pictures(), 8u);
    const std::vector<std::string> pics = TraceLines(driver, "SEND_ASYNC_CMD");
    ASSERT_EQ(pics.size(), 9u); // INIT_SEQ and eight pictures
    for (size_t i = 1; i < pics.size(); ++i)
      EXPECT_NE(pics[i].find(std::string("kind=1 index=") + std::to_string((i - 1) % 4)),
                std::string::npos)
          << pics[i];
    EXPECT_NE(pics.back().find(row.output_kind), std::string::npos) << pics.back();
    EXPECT_EQ(decoder->Destroy(), kCodecStatusSuccess);
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    TearDown();
    SetUp();
  }
}

// Frame buffers are registered in groups of eight; only the own pool's
// linear frames of a TIDE517 decoder are registered with the driver, and
// every linear frame of a TIDE511 decoder.
TEST_F(TideDecoderTest, SetFrameBufferGroups) {
  if (!HaveFfmpeg())
    GTEST_SKIP() << "ffmpeg is not installed";
  const TestStream avc = MakeStream(StreamDir(), false);
  ASSERT_FALSE(avc.pictures.empty());
  struct Row {
    uint32_t product;
    bool own_pool;
    size_t registered; // linear frames given to ConfigSourceBuffer
  };
  for (const Row &row : {Row{0x5170, true, 8}, Row{0x5170, false, 0}, Row{0x5110, false, 4}}) {
    SCOPED_TRACE(testing::Message() << std::hex << row.product << " own pool " << row.own_pool);
    StandIn &driver = Start({CoreNode(0, row.product)});
    core().knobs().fbc_count = 11;
    core().knobs().linear_count = 4; // the own pool holds 8
    IDecoder *decoder = NewDecoder(0);
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->CreateDecoder(Init(kCodecTypeAvc, kCodecPixFmtNV12, row.own_pool)),
              kCodecStatusSuccess);
    _VPUResource *output = NewOutput(kCodecPixFmtNV12);
    DecodeParam_t param = Picture(avc.pictures[0], output);
    ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
    std::vector<RanProgram> set_fb;
    for (const RanProgram &program : ProgramsOf(driver, kSetFbCommand))
      if ((program.At(0x104) & 1) == 0)
        set_fb.push_back(program);
    ASSERT_EQ(set_fb.size(), 3u); // two compressed groups, one linear
    EXPECT_EQ(set_fb[0].At(0x104), 0x08u);
    EXPECT_EQ(set_fb[0].At(0x120), 0x0007u);
    EXPECT_EQ(set_fb[1].At(0x104), 0x10u);
    EXPECT_EQ(set_fb[1].At(0x120), 0x080Au);
    EXPECT_EQ(set_fb[1].At(0x118) >> 23 & 1, 0u);
    // Linear frames: one group, first and last.
    EXPECT_EQ(set_fb[2].At(0x104), 0x18u);
    EXPECT_EQ(set_fb[2].At(0x120), row.own_pool ? 0x0007u : 0x0003u);
    EXPECT_EQ(set_fb[2].At(0x118), 320u | 1u << 16 | 1u << 23 | 1u << 28);
    EXPECT_EQ(set_fb[2].At(0x11C), 320u << 16 | 240u);
    EXPECT_EQ(driver.SourceBuffers(0).size(), row.registered);
    EXPECT_EQ(core().LinearSlots(0).size(), row.own_pool ? 8u : 4u);
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    TearDown();
    SetUp();
  }
}

// With the caller's outputs a TIDE517 decoder points linear slot n mod 4 at
// picture n's output first; a TIDE511 decoder has no UPDATE_FB.
TEST_F(TideDecoderTest, UpdateFbSlots) {
  if (!HaveFfmpeg())
    GTEST_SKIP() << "ffmpeg is not installed";
  const TestStream avc = MakeStream(StreamDir(), false);
  ASSERT_EQ(avc.pictures.size(), 8u);
  StandIn &driver = Start({CoreNode(0, 0x5170), CoreNode(1, 0x5110)});
  IDecoder *decoder = NewDecoder(0);
  ASSERT_NE(decoder, nullptr);
  ASSERT_EQ(decoder->CreateDecoder(Init(kCodecTypeAvc, kCodecPixFmtNV12, false)),
            kCodecStatusSuccess);
  std::vector<_VPUResource *> outputs;
  for (size_t i = 0; i < 6; ++i) {
    outputs.push_back(NewOutput(kCodecPixFmtNV12));
    DecodeParam_t param = Picture(avc.pictures[i], outputs.back());
    ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
  }
  std::vector<RanProgram> updates;
  for (const RanProgram &program : ProgramsOf(driver, kSetFbCommand))
    if (program.At(0x104) == 1)
      updates.push_back(program);
  ASSERT_EQ(updates.size(), 6u);
  for (size_t i = 0; i < updates.size(); ++i) {
    EXPECT_EQ(updates[i].At(0x120), 0xFF00FFu | uint32_t(i % 4) << 8) << i;
    EXPECT_EQ(updates[i].At(0x134), uint32_t(outputs[i]->codec_buffer->dev_addr)) << i;
    EXPECT_EQ(updates[i].At(0x138), uint32_t(outputs[i]->codec_buffer->dev_addr + 320 * 240)) << i;
    EXPECT_EQ(updates[i].At(0x118), 320u << 16) << i;
  }

  IDecoder *tide511 = NewDecoder(1);
  ASSERT_NE(tide511, nullptr);
  ASSERT_EQ(tide511->CreateDecoder(Init(kCodecTypeAvc, kCodecPixFmtNV12, false)),
            kCodecStatusSuccess);
  auto *core511 = dynamic_cast<TideDecoder *>(tide511);
  ASSERT_NE(core511, nullptr);
  const size_t requests = driver.Requests().size();
  const std::string log = CaptureLog(
      [&] { EXPECT_EQ(core511->UpdateFb(outputs[0], 0), uint32_t(kCodecStatusFailed)); });
  EXPECT_NE(log.find("tide511 not support UpdateFb"), std::string::npos) << log;
  EXPECT_EQ(driver.Requests().size(), requests);
}

// The cores take 32-bit addresses: an output placed above 4 GiB is refused
// before the command that would carry its address is sent.
TEST_F(TideDecoderTest, OutputAbove4GiBIsRefused) {
  if (!HaveFfmpeg())
    GTEST_SKIP() << "ffmpeg is not installed";
  const TestStream avc = MakeStream(StreamDir(), false);
  ASSERT_EQ(avc.pictures.size(), 8u);
  vpu_standin::NodeConfig node = CoreNode(0, 0x5170);
  node.chip_flags = 0;
  node.visible_limit = 0x1ffffffffULL;
  StandIn &driver = Start({node});
  IDecoder *decoder = NewDecoder(0);
  ASSERT_NE(decoder, nullptr);
  ASSERT_EQ(decoder->CreateDecoder(Init(kCodecTypeAvc, kCodecPixFmtNV12, false)),
            kCodecStatusSuccess);
  DecodeParam_t param = Picture(avc.pictures[0], NewOutput(kCodecPixFmtNV12));
  ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
  driver.PlaceNextBuffer(0x120000000ULL);
  _VPUResource *high = NewOutput(kCodecPixFmtNV12);
  ASSERT_NE(high, nullptr);
  ASSERT_EQ(high->codec_buffer->dev_addr, 0x120000000ULL);
  driver.ClearTrace();
  param = Picture(avc.pictures[1], high);
  int32_t result = 0;
  const std::string log = CaptureLog([&] { result = decoder->Decode(param); });
  EXPECT_EQ(result, kCodecStatusFailed);
  EXPECT_NE(log.find("output device address 0x120000000"), std::string::npos) << log;
  EXPECT_EQ(driver.RequestCount(kVdevNrExecuteSyncCmd) + driver.RequestCount(kVdevNrSendAsyncCmd),
            0u);
  param = Picture(avc.pictures[1], NewOutput(kCodecPixFmtNV12));
  EXPECT_EQ(decoder->Decode(param), kCodecStatusSuccess);
  EXPECT_EQ(DeleteDecoder(decoder), 0);
}

// The picture command: stream words, fences of each core, and the
// dma-buf of every listed buffer.
TEST_F(TideDecoderTest, DecPicWordsAndFences) {
  if (!HaveFfmpeg())
    GTEST_SKIP() << "ffmpeg is not installed";
  const TestStream avc = MakeStream(StreamDir(), false);
  ASSERT_EQ(avc.pictures.size(), 8u);
  for (uint32_t product : {0x5170u, 0x5110u}) {
    SCOPED_TRACE(testing::Message() << std::hex << product);
    StandIn &driver = Start({CoreNode(0, product)});
    IDecoder *decoder = NewDecoder(0);
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->CreateDecoder(Init(kCodecTypeAvc, kCodecPixFmtNV12, true)),
              kCodecStatusSuccess);
    for (size_t i = 0; i < 2; ++i) {
      DecodeParam_t param = Picture(avc.pictures[i], NewOutput(kCodecPixFmtNV12), i == 1);
      ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
    }
    const std::vector<RanProgram> pics = ProgramsOf(driver, kPicCommand);
    ASSERT_EQ(pics.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const uint32_t b = pics[i].At(0x118);
      EXPECT_EQ(pics[i].At(0x11C) - b, (avc.pictures[i].size() + 15) / 16 * 16);
      EXPECT_EQ(pics[i].At(0x120), i == 1 ? 0x80000003u : 0x80000001u);
      EXPECT_EQ(pics[i].At(0x128), 0x000D0000u);
      EXPECT_EQ(pics[i].At(0x194), 1u);
      // H.264 is codec code 2 in the send sequence.
      EXPECT_EQ(pics[i].At(0x110) >> 16, 2u);
    }
    const std::vector<std::string> sends = TraceLines(driver, "SEND_ASYNC_CMD");
    ASSERT_EQ(sends.size(), 3u);
    EXPECT_NE(sends[0].find("cmd2_size=228"), std::string::npos) << sends[0];
    EXPECT_NE(sends[0].find("fences=[{kind=1 index=0"), std::string::npos) << sends[0];
    EXPECT_NE(sends[0].find("{kind=0"), std::string::npos) << sends[0];
    EXPECT_NE(sends[2].find("fences=[{kind=1 index=1"), std::string::npos) << sends[2];
    EXPECT_NE(sends[2].find("{kind=4 index=0"), std::string::npos) << sends[2];
    EXPECT_NE(sends[2].find("cmd2_size=0 cmd2_fd=-1"), std::string::npos) << sends[2];
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    TearDown();
    SetUp();
  }
}

vpu_standin::Tide5VaParams SequenceParams(uint32_t width, uint32_t height, uint32_t depth) {
  vpu_standin::Tide5VaParams params;
  params.width = width;
  params.height = height;
  params.bit_depth = depth;
  return params;
}

DecodeParam_t VaPicture(const std::vector<uint8_t> &bits, _VPUResource *output,
                        const vpu_standin::Tide5VaParams &params, uint32_t render_target = 7) {
  DecodeParam_t param{};
  param.bits_buf.base_addr = reinterpret_cast<uintptr_t>(bits.data());
  param.bits_buf.size = static_cast<uint32_t>(bits.size());
  param.output = output;
  param.render_target = render_target;
  param.vaparam.base_addr = reinterpret_cast<uintptr_t>(&params);
  param.vaparam.size = sizeof(params);
  param.vaparam.slice_num = 1;
  return param;
}

// Vaparam mode sizes everything from the caller's parameters: the buffer
// sizes of the size formulas, the compressed and linear pitches, the
// format codes, and linear slots without addresses.
TEST_F(TideDecoderTest, VaparamSizesAndPitches) {
  struct Row {
    uint32_t codec;
    uint32_t depth;
    uint32_t format;
    std::vector<uint32_t> sizes; // device-only allocations that must appear
    uint32_t fbc_pitch;
    uint32_t linear_word1; // SET_FB word 1 of the linear frames
  };
  const Row rows[] = {
      {kCodecTypeAvc, 8, kCodecPixFmtNV12, {704512}, 1920, 1920u | 1u << 16 | 1u << 23 | 1u << 28},
      {kCodecTypeHevc,
       8,
       kCodecPixFmtNV12,
       {135168, 73728, 40960},
       1920,
       1920u | 1u << 16 | 1u << 23 | 1u << 28},
      {kCodecTypeHevc,
       10,
       kCodecPixFmtP016Alt,
       {135168},
       2400,
       3840u | 1u << 16 | 5u << 20 | 1u << 23 | 1u << 28},
      {kCodecTypeHevc,
       10,
       kCodecPixFmtP016,
       {135168},
       2400,
       3840u | 1u << 16 | 1u << 20 | 1u << 23 | 1u << 28},
  };
  const std::vector<uint8_t> bits(64, 0x5A);
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message()
                 << row.codec << " depth " << row.depth << " format " << row.format);
    StandIn &driver = Start({CoreNode(0, 0x5170)});
    core().knobs().no_picture = true;
    IDecoder *decoder = NewDecoder(0);
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->CreateDecoder(Init(row.codec, row.format, true, true)), kCodecStatusSuccess);
    const vpu_standin::Tide5VaParams params = SequenceParams(1920, 1080, row.depth);
    DecodeParam_t param = VaPicture(bits, NewOutput(row.format, 1920, 1080), params);
    ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
    for (uint32_t size : row.sizes)
      EXPECT_TRUE(driver.TraceHas("{size=" + std::to_string(size) + " domain=2}")) << size;
    std::vector<RanProgram> set_fb = ProgramsOf(driver, kSetFbCommand);
    ASSERT_EQ(set_fb.size(), 2u);
    EXPECT_EQ(set_fb[0].At(0x118) & 0xFFFF, row.fbc_pitch);
    EXPECT_EQ(set_fb[1].At(0x118), row.linear_word1);
    EXPECT_EQ(set_fb[1].At(0x134), 0u);
    EXPECT_EQ(set_fb[1].At(0x138), 0u);
    EXPECT_TRUE(driver.SourceBuffers(0).empty());
    // Vaparam mode is announced at creation (register 0x144).
    const std::vector<RanProgram> created = ProgramsOf(driver, 0x8);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].At(0x144), 1u);
    EXPECT_EQ(created[0].At(0x124), 15u);
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    TearDown();
    SetUp();
  }
}

// The picture command's output rows are the patch rows: an output placed at
// device address 16 gives the one patch row holding 16, and the driver
// receives the address, not the plane offset. Decoded with libavcodec, the
// pictures equal ffmpeg's.
TEST_F(TideDecoderTest, VaparamOutputsArePatchedAddresses) {
  if (!HaveFfmpeg())
    GTEST_SKIP() << "ffmpeg is not installed";
  const TestStream avc = MakeStream(StreamDir(), false);
  ASSERT_EQ(avc.pictures.size(), 8u);
  const std::vector<uint8_t> reference = ReferenceFrames(avc.file, "yuv420p");
  const size_t frame_bytes = 320 * 240 * 3 / 2;
  ASSERT_EQ(reference.size(), 8 * frame_bytes);
  StandIn &driver = Start({CoreNode(0, 0x5170)});
  core().knobs().decode_with_libavcodec = true;
  IDecoder *decoder = NewDecoder(0);
  ASSERT_NE(decoder, nullptr);
  ASSERT_EQ(decoder->CreateDecoder(Init(kCodecTypeAvc, kCodecPixFmtI420, false, true)),
            kCodecStatusSuccess);
  const vpu_standin::Tide5VaParams params = SequenceParams(320, 240, 8);
  std::vector<_VPUResource *> outputs;
  for (size_t i = 0; i < avc.pictures.size(); ++i) {
    if (i == 0)
      driver.PlaceNextBuffer(16);
    outputs.push_back(NewOutput(kCodecPixFmtI420));
    ASSERT_NE(outputs.back(), nullptr);
    DecodeParam_t param =
        VaPicture(avc.pictures[i], outputs.back(), params, static_cast<uint32_t>(i));
    ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess) << i;
  }
  ASSERT_EQ(outputs[0]->codec_buffer->dev_addr, 16u);
  const std::vector<RanProgram> pics = ProgramsOf(driver, kPicCommand);
  ASSERT_EQ(pics.size(), 8u);
  EXPECT_EQ(pics[0].At(0x158), 16u);
  EXPECT_EQ(pics[0].At(0x15C), 16u + outputs[0]->offset[1]);
  EXPECT_EQ(pics[0].At(0x160), 16u + outputs[0]->offset[2]);
  EXPECT_EQ(pics[3].At(0x140), 3u); // render target
  EXPECT_EQ(pics[3].At(0x13C), 1u); // slices
  EXPECT_EQ(decoder->Destroy(), kCodecStatusSuccess);
  for (size_t i = 0; i < outputs.size(); ++i) {
    const std::vector<uint8_t> bytes = ReadOutput(outputs[i]);
    ASSERT_EQ(bytes.size(), outputs[i]->size);
    const uint8_t *expected = reference.data() + i * frame_bytes;
    const uint32_t row_bytes[3] = {320, 160, 160};
    const uint32_t rows[3] = {240, 120, 120};
    for (uint32_t p = 0; p < 3; ++p)
      for (uint32_t y = 0; y < rows[p]; ++y, expected += row_bytes[p])
        ASSERT_EQ(
            std::memcmp(bytes.data() + outputs[i]->offset[p] + size_t{y} * outputs[i]->pitch[p],
                        expected, row_bytes[p]),
            0)
            << "picture " << i << " plane " << p << " row " << y;
  }
  EXPECT_EQ(DeleteDecoder(decoder), 0);
}

// Refused creation parameters: code 3, the messages, nothing allocated.
TEST_F(TideDecoderTest, RefusedCreateParameters) {
  struct Row {
    uint32_t codec;
    uint32_t format;
    const char *message;
  };
  const Row rows[] = {
      {13, kCodecPixFmtNV12, "invalid codec_type:13"},
      {16, kCodecPixFmtNV12, "invalid codec_type:16"},
      {kCodecTypeAvc, 0, "invalid pixel_format:0"},
      {kCodecTypeAvc, 4, "invalid pixel_format:4"},
      {kCodecTypeAvc, 7, "invalid pixel_format:7"},
      {kCodecTypeHevc, 8, "invalid pixel_format:8"},
      {kCodecTypeHevc, 11, "invalid pixel_format:11"},
  };
  StandIn &driver = Start({CoreNode(0, 0x5170), CoreNode(1, 0x5110)});
  for (int node : {0, 1}) {
    for (const Row &row : rows) {
      SCOPED_TRACE(testing::Message() << node << " " << row.message);
      IDecoder *decoder = NewDecoder(node);
      ASSERT_NE(decoder, nullptr);
      const size_t requests = driver.Requests().size();
      int32_t result = 0;
      const std::string log =
          CaptureLog([&] { result = decoder->CreateDecoder(Init(row.codec, row.format, true)); });
      EXPECT_EQ(result, kCodecStatusInvalidParam);
      EXPECT_NE(log.find(row.message), std::string::npos) << log;
      EXPECT_NE(log.find("InitParam is invalid"), std::string::npos) << log;
      EXPECT_NE(log.find("CreateInstace Failed, error code = 3"), std::string::npos) << log;
      EXPECT_EQ(driver.Requests().size(), requests);
      EXPECT_EQ(DeleteDecoder(decoder), 0);
    }
  }
}

// Creation failures: the code and message of each step; deleting the
// decoder then leaves nothing behind (checked by the fixture).
TEST_F(TideDecoderTest, CreationFailures) {
  struct Row {
    const char *name;
    std::function<void(StandIn &)> spoil;
    CodecStatus code;
    const char *message;
  };
  const Row rows[] = {
      // The result buffers are written and read by CPU address.
      {"result buffer unmapped", [](StandIn &d) { d.FailCall(vpu_standin::Call::kMmap, 1); },
       kCodecStatusSetupFailed, "alloc result buffer falied"},
      {"no instance id", [](StandIn &d) { d.FailRequest(kVdevNrOpenInstanceId, 1); },
       kCodecStatusSetupFailed, "get instance id failed"},
      {"instance refused", [](StandIn &d) { d.FailRequest(kVdevNrExecuteSyncCmd, 1); },
       kCodecStatusFailed, "CreateInstace Failed, error code = 1"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    StandIn &driver = Start({CoreNode(0, 0x5170)});
    IDecoder *decoder = NewDecoder(0);
    ASSERT_NE(decoder, nullptr);
    row.spoil(driver);
    int32_t result = 0;
    const std::string log = CaptureLog(
        [&] { result = decoder->CreateDecoder(Init(kCodecTypeAvc, kCodecPixFmtNV12, true)); });
    EXPECT_EQ(result, row.code);
    EXPECT_NE(log.find(row.message), std::string::npos) << log;
    // A decoder that was not created decodes nothing.
    const std::vector<uint8_t> bits(16, 1);
    DecodeParam_t param = Picture(bits, NewOutput(kCodecPixFmtNV12));
    EXPECT_EQ(decoder->Decode(param), kCodecStatusInvalidState);
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    EXPECT_TRUE(driver.OpenInstances(0).empty());
    TearDown();
    SetUp();
  }
}

// Refused pictures: the code, one error line naming the fault, and nothing
// copied or sent.
TEST_F(TideDecoderTest, RefusedPictures) {
  const std::vector<uint8_t> bits(64, 0x33);
  const vpu_standin::Tide5VaParams params = SequenceParams(320, 240, 8);
  struct Row {
    const char *name;
    bool vaparam;
    std::function<void(DecodeParam_t &)> spoil;
    const char *message;
  };
  const Row rows[] = {
      {"null output", false, [](DecodeParam_t &p) { p.output = nullptr; },
       "invalid output dma_fd:-1"},
      {"null input", false, [](DecodeParam_t &p) { p.bits_buf.base_addr = 0; },
       "invalid input base addr:0x0"},
      {"vaparam null output", true, [](DecodeParam_t &p) { p.output = nullptr; },
       "invalid output dma_fd:-1"},
      {"vaparam null input", true, [](DecodeParam_t &p) { p.bits_buf.base_addr = 0; },
       "invalid input base addr:0x0"},
      {"no parameters", true, [](DecodeParam_t &p) { p.vaparam.base_addr = 0; },
       "invalid vaparam base addr:0x0"},
      {"empty parameters", true, [](DecodeParam_t &p) { p.vaparam.size = 0; },
       "invalid vaparam size:0"},
      {"no slices", true, [](DecodeParam_t &p) { p.vaparam.slice_num = 0; }, "invalid slice num:0"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    StandIn &driver = Start({CoreNode(0, 0x5170)});
    IDecoder *decoder = NewDecoder(0);
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->CreateDecoder(Init(kCodecTypeAvc, kCodecPixFmtNV12, true, row.vaparam)),
              kCodecStatusSuccess);
    DecodeParam_t param = VaPicture(bits, NewOutput(kCodecPixFmtNV12), params);
    row.spoil(param);
    const size_t requests = driver.Requests().size();
    int32_t result = 0;
    const std::string log = CaptureLog([&] { result = decoder->Decode(param); });
    EXPECT_EQ(result, kCodecStatusInvalidParam);
    EXPECT_NE(log.find(row.message), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid decode param error code=3"), std::string::npos) << log;
    EXPECT_EQ(driver.Requests().size(), requests);
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    TearDown();
    SetUp();
  }
}

// The picture size and the task sizes come from outside (the caller's
// parameters or the core's answer): a size the core cannot decode, or task
// sizes whose sum passes 4 GiB, is refused before any sequence buffer is made.
TEST_F(TideDecoderTest, SequenceSizesOutsideTheCoreAreRefused) {
  const std::vector<uint8_t> bits(64, 0x33);
  struct Row {
    uint32_t width;
    uint32_t height;
    uint32_t task_size0;
    int32_t status;
    const char *message;
  };
  const Row rows[] = {
      {65535, 65535, 4096, kCodecStatusInvalidParam, "picture 65535x65535 outside"},
      {8193, 1080, 4096, kCodecStatusInvalidParam, "picture 8193x1080 outside"},
      {255, 240, 4096, kCodecStatusInvalidParam, "picture 255x240 outside"},
      {320, 127, 4096, kCodecStatusInvalidParam, "picture 320x127 outside"},
      {320, 240, 0x60000000, kCodecStatusCoreRefused, "exceeds 4 GiB"},
      {256, 128, 4096, kCodecStatusSuccess, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
    StandIn &driver = Start({CoreNode(0, 0x5170)});
    core().knobs().no_picture = true;
    core().knobs().task_size0 = row.task_size0;
    IDecoder *decoder = NewDecoder(0);
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->CreateDecoder(Init(kCodecTypeHevc, kCodecPixFmtNV12, true, true)),
              kCodecStatusSuccess);
    const vpu_standin::Tide5VaParams params = SequenceParams(row.width, row.height, 8);
    DecodeParam_t param = VaPicture(bits, NewOutput(kCodecPixFmtNV12), params);
    int32_t result = 0;
    const std::string log = CaptureLog([&] { result = decoder->Decode(param); });
    EXPECT_EQ(result, row.status) << log;
    if (row.message) {
      EXPECT_NE(log.find(row.message), std::string::npos) << log;
      EXPECT_TRUE(ProgramsOf(driver, kSetFbCommand).empty());
    }
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    TearDown();
    SetUp();
  }
}

// A TIDE511 decoder asked for vaparam mode works in bitstream mode and
// does not look at the parameters.
TEST_F(TideDecoderTest, Tide511IgnoresVaparamMode) {
  if (!HaveFfmpeg())
    GTEST_SKIP() << "ffmpeg is not installed";
  const TestStream avc = MakeStream(StreamDir(), false);
  ASSERT_FALSE(avc.pictures.empty());
  StandIn &driver = Start({CoreNode(0, 0x5110)});
  IDecoder *decoder = NewDecoder(0);
  ASSERT_NE(decoder, nullptr);
  ASSERT_EQ(decoder->CreateDecoder(Init(kCodecTypeAvc, kCodecPixFmtNV12, true, true)),
            kCodecStatusSuccess);
  DecodeParam_t param = Picture(avc.pictures[0], NewOutput(kCodecPixFmtNV12));
  param.vaparam.slice_num = 0;
  ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
  const std::vector<RanProgram> pics = ProgramsOf(driver, kPicCommand);
  ASSERT_EQ(pics.size(), 1u);
  EXPECT_EQ(pics[0].At(0x194), 1u);
  EXPECT_EQ(pics[0].At(0x158), 0u);
  EXPECT_EQ(core().Pictures(), 1u);
  EXPECT_EQ(DeleteDecoder(decoder), 0);
}

// Set-up failures: a core that never finishes the sequence, more linear
// frames than the pool holds, a refused frame-buffer command; a later
// picture repeats the set-up without keeping the first one's buffers (the
// fixture's live-object report checks that).
TEST_F(TideDecoderTest, SetUpFailuresAndRetry) {
  if (!HaveFfmpeg())
    GTEST_SKIP() << "ffmpeg is not installed";
  const TestStream avc = MakeStream(StreamDir(), false);
  ASSERT_GE(avc.pictures.size(), 2u);
  struct Row {
    const char *name;
    std::function<void(StandIn &, vpu_standin::Tide5Core &)> spoil;
    CodecStatus code;
    std::vector<std::string> messages;
  };
  const Row rows[] = {
      {"no sequence",
       [](StandIn &, vpu_standin::Tide5Core &c) { c.knobs().sequence_ready = false; },
       kCodecStatusFailed,
       {"get result error", "InitSeq failed", "InitSequence Failed, error code = 1"}},
      {"pool too large",
       [](StandIn &, vpu_standin::Tide5Core &c) { c.knobs().linear_count = 29; },
       kCodecStatusSetupFailed,
       {"Alloc Decode Failed, error code = 17"}},
      {"set-fb refused",
       [](StandIn &d, vpu_standin::Tide5Core &) { d.FailRequest(kVdevNrExecuteSyncCmd, 1); },
       kCodecStatusFailed,
       {"Set FBC FrameBuffer Failed, error code = 1"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    StandIn &driver = Start({CoreNode(0, 0x5170)});
    IDecoder *decoder = NewDecoder(0);
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->CreateDecoder(Init(kCodecTypeAvc, kCodecPixFmtNV12, true)),
              kCodecStatusSuccess);
    row.spoil(driver, core());
    DecodeParam_t param = Picture(avc.pictures[0], NewOutput(kCodecPixFmtNV12));
    int32_t result = 0;
    const std::string log = CaptureLog([&] { result = decoder->Decode(param); });
    EXPECT_EQ(result, row.code);
    for (const std::string &message : row.messages)
      EXPECT_NE(log.find(message), std::string::npos) << message << "\n" << log;
    EXPECT_EQ(core().Pictures(), 0u);
    core().knobs() = vpu_standin::Tide5Knobs();
    ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
    // The retried picture is the first of the ring.
    EXPECT_NE(TraceLines(driver, "SEND_ASYNC_CMD").back().find("{kind=1 index=0"),
              std::string::npos);
    EXPECT_EQ(decoder->Destroy(), kCodecStatusSuccess);
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    TearDown();
    SetUp();
  }
}

// An unaligned output address is refused before anything is sent; the
// ring slot and the picture count stay for the next picture.
TEST_F(TideDecoderTest, UnalignedOutputIsRefused) {
  const std::vector<uint8_t> bits(64, 0x44);
  const vpu_standin::Tide5VaParams params = SequenceParams(320, 240, 8);
  StandIn &driver = Start({CoreNode(0, 0x5170)});
  IDecoder *decoder = NewDecoder(0);
  ASSERT_NE(decoder, nullptr);
  ASSERT_EQ(decoder->CreateDecoder(Init(kCodecTypeAvc, kCodecPixFmtNV12, true, true)),
            kCodecStatusSuccess);
  _VPUResource *output = NewOutput(kCodecPixFmtNV12);
  output->offset[1] += 8;
  DecodeParam_t param = VaPicture(bits, output, params);
  int32_t result = 0;
  std::string log = CaptureLog([&] { result = decoder->Decode(param); });
  EXPECT_EQ(result, kCodecStatusFailed);
  EXPECT_NE(log.find("addr not align 0x"), std::string::npos) << log;
  EXPECT_TRUE(ProgramsOf(driver, kPicCommand).empty());
  output->offset[1] -= 8;
  ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
  EXPECT_NE(TraceLines(driver, "SEND_ASYNC_CMD").back().find("{kind=1 index=0"), std::string::npos);
  EXPECT_EQ(core().Pictures(), 1u);
  EXPECT_EQ(DeleteDecoder(decoder), 0);
}

// Destroy ends the instance, frees every buffer and closes the id; a
// second Destroy sends nothing.
TEST_F(TideDecoderTest, DestroyEndsEverything) {
  StandIn &driver = Start({CoreNode(0, 0x5170)});
  IDecoder *decoder = NewDecoder(0);
  ASSERT_NE(decoder, nullptr);
  ASSERT_EQ(decoder->CreateDecoder(Init(kCodecTypeHevc, kCodecPixFmtNV12, true)),
            kCodecStatusSuccess);
  EXPECT_EQ(driver.OpenInstances(0).size(), 1u);
  EXPECT_EQ(decoder->Destroy(), kCodecStatusSuccess);
  EXPECT_TRUE(driver.OpenInstances(0).empty());
  EXPECT_TRUE(driver.Report().buffers.empty()) << driver.Report().ToString();
  const std::vector<RanProgram> destroyed = ProgramsOf(driver, 0x20);
  ASSERT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(destroyed[0].At(0x110), 0u); // H.265 is codec code 0
  const size_t requests = driver.Requests().size();
  EXPECT_EQ(decoder->Destroy(), kCodecStatusSuccess);
  EXPECT_EQ(driver.Requests().size(), requests);
  EXPECT_EQ(DeleteDecoder(decoder), 0);
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
  ScopedEnv(const char *name, const std::string &value) : name_(name) {
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { unsetenv(name_); }

private:
  const char *name_;
};

std::vector<uint32_t> FileWords(const std::filesystem::path &path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

// With the dump folder set, each core writes its creation union, the
// sequence answer and, per picture, the picture union, its bytes and (in
// vaparam mode) its parameters.
TEST_F(TideDecoderTest, DumpsOfEachCommand) {
  if (!HaveFfmpeg())
    GTEST_SKIP() << "ffmpeg is not installed";
  const TestStream avc = MakeStream(StreamDir(), false);
  ASSERT_GE(avc.pictures.size(), 3u);
  const vpu_standin::Tide5VaParams params = SequenceParams(320, 240, 8);
  struct Row {
    uint32_t product;
    bool vaparam;
    uintmax_t cinst_bytes;
    uintmax_t decpic_bytes;
  };
  for (const Row &row :
       {Row{0x5170, false, 48, 96}, Row{0x5170, true, 48, 96}, Row{0x5110, false, 40, 72}}) {
    SCOPED_TRACE(testing::Message() << std::hex << row.product << " vaparam " << row.vaparam);
    const std::filesystem::path folder = StreamDir() / "dumps";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ScopedEnv env("MIVO_CV_DEBUG_DUMP_FOLDER", folder.string());
    StandIn &driver = Start({CoreNode(0, row.product)});
    core().knobs().no_picture = true;
    IDecoder *decoder = NewDecoder(0);
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->CreateDecoder(Init(kCodecTypeAvc, kCodecPixFmtNV12, true, row.vaparam)),
              kCodecStatusSuccess);
    for (size_t i = 0; i < 3; ++i) {
      DecodeParam_t param = row.vaparam
                                ? VaPicture(avc.pictures[i], NewOutput(kCodecPixFmtNV12), params)
                                : Picture(avc.pictures[i], NewOutput(kCodecPixFmtNV12));
      ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess);
    }
    EXPECT_EQ(std::filesystem::file_size(folder / "cinst_0.bin"), row.cinst_bytes);
    const std::vector<uint32_t> answer = FileWords(folder / "query_seqinit_0_0.bin");
    ASSERT_EQ(answer.size(), 52u);
    EXPECT_EQ(answer[16], 320u << 16 | 240u);
    EXPECT_EQ(answer[49], 1u);
    const std::vector<RanProgram> pics = ProgramsOf(driver, kPicCommand);
    ASSERT_EQ(pics.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i);
      EXPECT_EQ(std::filesystem::file_size(folder / ("decpic_0_" + n + ".bin")), row.decpic_bytes);
      const std::vector<uint32_t> words = FileWords(folder / ("decpic_0_" + n + ".bin"));
      EXPECT_EQ(words[1], pics[i].At(0x118));
      EXPECT_EQ(words[2], pics[i].At(0x11C));
      EXPECT_EQ(words[3], pics[i].At(0x120));
      EXPECT_EQ(ReadFile(folder / ("decpic_bits_0_" + n + ".bin")), avc.pictures[i]);
      EXPECT_EQ(std::filesystem::exists(folder / ("decpic_va_0_" + n + ".bin")), row.vaparam);
    }
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    TearDown();
    SetUp();
  }
}

// A dump path that does not fit its buffer is skipped, never cut short.
TEST_F(TideDecoderTest, LongDumpPathsAreSkipped) {
  const std::filesystem::path base = StreamDir() / "long";
  std::filesystem::remove_all(base);
  const std::filesystem::path folder = base / std::string(240, 'd');
  std::filesystem::create_directories(folder);
  ScopedEnv env("MIVO_CV_DEBUG_DUMP_FOLDER", folder.string());
  Start({CoreNode(0, 0x5170)});
  IDecoder *decoder = NewDecoder(0);
  ASSERT_NE(decoder, nullptr);
  ASSERT_EQ(decoder->CreateDecoder(Init(kCodecTypeAvc, kCodecPixFmtNV12, true)),
            kCodecStatusSuccess);
  // Neither the dump nor a file at the cut path.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  size_t entries = 0;
  for (const auto &entry : std::filesystem::directory_iterator(base))
    entries += entry.path() != folder;
  EXPECT_EQ(entries, 0u);
  EXPECT_EQ(DeleteDecoder(decoder), 0);
  std::filesystem::remove_all(base);
}

// The debugging aids: numbered files in the working directory, a
// resource's whole memory, and a file read back.
TEST_F(TideDecoderTest, DebugFileOperations) {
  Start({CoreNode(0, 0x5170)});
  IDecoder *decoder = NewDecoder(0);
  ASSERT_NE(decoder, nullptr);
  auto *tide = dynamic_cast<TideDecoder *>(decoder);
  ASSERT_NE(tide, nullptr);
  const std::filesystem::path folder = StreamDir() / "debug";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  uint32_t words[4] = {1, 2, 3, 4};
  EXPECT_EQ(tide->DebugDumpFile(words, 16, 1), 1u);
  EXPECT_EQ(tide->DebugDumpFile(words, 8, 1), 1u);
  EXPECT_EQ(tide->DebugDumpFile(words, 4, 9), 1u);
  std::filesystem::current_path(cwd);
  EXPECT_EQ(std::filesystem::file_size(folder / "bitstream0"), 16u);
  EXPECT_EQ(std::filesystem::file_size(folder / "bitstream1"), 8u);
  EXPECT_EQ(std::filesystem::file_size(folder / "yuv0"), 4u);

  _VPUResource *output = NewOutput(kCodecPixFmtNV12);
  ASSERT_NE(output, nullptr);
  std::vector<uint8_t> pattern(output->size);
  for (size_t i = 0; i < pattern.size(); ++i)
    pattern[i] = static_cast<uint8_t>(i * 7 + 1);
  ASSERT_EQ(device().WriteResource(output, pattern.data(), static_cast<int32_t>(pattern.size())),
            0);
  std::string path = (folder / "surface.bin").string();
  tide->DumpVPUResource(output, &path[0]);
  EXPECT_EQ(ReadFile(path), pattern);
  EXPECT_NE(output->codec_buffer, nullptr);
  std::vector<unsigned char> back(pattern.size() + 10);
  EXPECT_EQ(tide->ReadFileToBuffer(back.data(), static_cast<unsigned>(back.size()), path),
            pattern.size());
  EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), back.begin()));
  EXPECT_EQ(tide->ReadFileToBuffer(back.data(), 4, (folder / "absent").string()), 0u);
  EXPECT_EQ(DeleteDecoder(decoder), 0);
}

// The device lists decoders oldest first, refuses to delete one named
// through the encoder list, and gives no encoder on a decoder node.
TEST_F(TideDecoderTest, DeviceListsDecoders) {
  StandIn &driver = Start({CoreNode(0, 0x5170), CoreNode(1, 0x5110)});
  IDecoder *first = NewDecoder(0);
  IDecoder *second = NewDecoder(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(dynamic_cast<Tide517Decoder *>(first), nullptr);
  EXPECT_NE(dynamic_cast<Tide511Decoder *>(second), nullptr);
  EXPECT_EQ(dynamic_cast<Tide511Decoder *>(first), nullptr);
  EXPECT_EQ(ChipDeviceTestPeer::Decoders(device()), (std::vector<IDecoder *>{first, second}));
  // Each core's capability record; no status yet.
  for (IDecoder *decoder : {first, second}) {
    CapabilityInfo_t caps;
    std::memset(&caps, 0xFF, sizeof(caps));
    ASSERT_EQ(decoder->GetCapability(caps), kCodecStatusSuccess);
    EXPECT_EQ(caps.max_width, 8192u);
    EXPECT_EQ(caps.min_width, 256u);
    EXPECT_EQ(caps.min_height, 128u);
    EXPECT_EQ(caps.height_align, 16u);
    EXPECT_EQ(caps.cap_word7, 31u);
    EXPECT_EQ(caps.reserved[7], 0u);
    const uint8_t flags[4] = {uint8_t(decoder == first), uint8_t(decoder == first), 1, 0};
    EXPECT_EQ(std::memcmp(caps.feature_flags, flags, 4), 0);
    EXPECT_EQ(decoder->GetStatus(), kCodecStatusSuccess);
  }
  ASSERT_EQ(first->CreateDecoder(Init(kCodecTypeAvc, kCodecPixFmtNV12, true)), kCodecStatusSuccess);

  _DESTROY_DEVICE_ARGS wrong_list{0, first};
  EXPECT_EQ(device().DestroyCodecDevice(wrong_list), -1);
  EXPECT_EQ(ChipDeviceTestPeer::Decoders(device()).size(), 2u);
  EXPECT_EQ(driver.OpenInstances(0).size(), 1u);

  void *codec = nullptr;
  _CREATE_DEVICE_ARGS encoder{};
  encoder.is_decoder = 0;
  encoder.codec_type = kCodecTypeAvc;
  encoder.codec = &codec;
  encoder.node_index = 0;
  EXPECT_EQ(device().CreateCodecDevice(encoder), -1);
  EXPECT_EQ(codec, nullptr);

  // The device deletes the created decoder at its end, which destroys it.
  device_.reset();
  EXPECT_TRUE(driver.OpenInstances(0).empty());
}

// The stand-in core itself refuses frame buffers outside the card's
// memory, commands for unknown instances and vaparam sequences it cannot
// read.
TEST_F(TideDecoderTest, StandInCoreRefusals) {
  StandIn &driver = Start({CoreNode(0, 0x5170)});
  auto run = [&](std::vector<std::pair<uint32_t, uint32_t>> writes, std::string *error) {
    std::vector<uint32_t> program;
    for (const auto &write : writes) {
      uint32_t record[4];
      generate_write_register_cmd(record, write.first, write.second);
      program.insert(program.end(), record, record + 4);
    }
    return driver.Executor(0).Run(program.data(), program.size(), nullptr, 0, error);
  };
  auto command = [](uint32_t code, uint32_t instance) {
    return std::vector<std::pair<uint32_t, uint32_t>>{
        {0x100, code}, {0x110, (2u << 16) | instance}, {0x038, 1}};
  };
  std::string error;
  // A vaparam instance on instance id 0.
  std::vector<std::pair<uint32_t, uint32_t>> create = {{0x144, 1}};
  for (const auto &write : command(0x8, 0))
    create.push_back(write);
  ASSERT_TRUE(run(create, &error)) << error;

  struct Row {
    const char *name;
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    const char *error;
  };
  std::vector<Row> rows = {
      {"linear slot outside memory",
       {{0x104, 0x18}, {0x118, 1u << 23}, {0x120, 0}, {0x134, 0x12345000}, {0x138, 0x12346000}},
       "SET_FB address"},
      {"compressed table outside memory",
       {{0x104, 0x18}, {0x118, 0}, {0x120, 0}, {0x134, 0}},
       "SET_FB address"},
      {"update outside memory",
       {{0x104, 1}, {0x120, 0x100}, {0x134, 0x12345000}},
       "UPDATE_FB address"},
      {"vaparam sequence unreadable", {{0x138, 0x12345000}}, "no vaparam sequence"},
  };
  const uint32_t codes[] = {0x80, 0x80, 0x80, 0x40};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    std::vector<std::pair<uint32_t, uint32_t>> writes = rows[i].writes;
    for (const auto &write : command(codes[i], 0))
      writes.push_back(write);
    EXPECT_FALSE(run(writes, &error));
    EXPECT_NE(error.find(rows[i].error), std::string::npos) << error;
  }
  EXPECT_FALSE(run(command(0x100, 5), &error));
  EXPECT_NE(error.find("no instance 5"), std::string::npos) << error;
  ASSERT_TRUE(run(command(0x20, 0), &error)) << error;
}

// A decoder request that brings its own node object is a test's: the
// device warns and answers capabilities from the Rb4 table from then on.
TEST_F(TideDecoderTest, SuppliedNodeInstallsRb4Caps) {
  vpu_standin::NodeConfig node = CoreNode(0, 0x5170);
  node.chip_id = 4;
  Start({node});
  EXPECT_EQ(dynamic_cast<ChipRb4Caps *>(ChipDeviceTestPeer::Caps(device())), nullptr);
  void *codec = nullptr;
  VpuDeviceInteraction supplied("/dev/vpu0");
  _CREATE_DEVICE_ARGS args{};
  args.is_decoder = 1;
  args.codec = &codec;
  args.device_interaction = &supplied;
  int32_t result = -1;
  const std::string log = CaptureLog([&] { result = device().CreateCodecDevice(args); });
  ASSERT_EQ(result, 0);
  EXPECT_NE(log.find("User supplied VpuDeviceInteraction, make sure this is test only."),
            std::string::npos)
      << log;
  EXPECT_NE(dynamic_cast<ChipRb4Caps *>(ChipDeviceTestPeer::Caps(device())), nullptr);
  EXPECT_EQ(DeleteDecoder(static_cast<IDecoder *>(codec)), 0);
}

// Rows of plane p of a reference picture in ffmpeg's raw layout.
struct RawLayout {
  uint32_t planes;
  uint32_t row_bytes[3];
  uint32_t rows[3];
};

RawLayout RawOf(uint32_t format, uint32_t w, uint32_t h) {
  switch (format) {
  case kCodecPixFmtI420:
    return {3, {w, w / 2, w / 2}, {h, h / 2, h / 2}};
  case kCodecPixFmtP016:
    return {2, {2 * w, 2 * w, 0}, {h, h / 2, 0}};
  default: // NV12, NV21
    return {2, {w, w, 0}, {h, h / 2, 0}};
  }
}

// Every picture read back through the device equals ffmpeg's decoding of
// the same stream, with the stand-in decoding by libavcodec: the decoder's
// plane addresses and the device's surface layout agree.
TEST_F(TideDecoderTest, PicturesEqualFfmpegs) {
  if (!HaveFfmpeg())
    GTEST_SKIP() << "ffmpeg is not installed";
  struct Row {
    uint32_t product;
    bool own_pool;
    bool hevc;
    bool ten_bit;
    uint32_t format;
    const char *pix_fmt;
  };
  const Row rows[] = {
      {0x5170, true, false, false, kCodecPixFmtNV12, "nv12"},
      {0x5170, false, false, false, kCodecPixFmtNV12, "nv12"},
      {0x5170, true, false, false, kCodecPixFmtI420, "yuv420p"},
      {0x5170, false, false, false, kCodecPixFmtNV21, "nv21"},
      {0x5110, true, false, false, kCodecPixFmtNV12, "nv12"},
      {0x5110, false, true, false, kCodecPixFmtNV12, "nv12"},
      {0x5170, true, true, false, kCodecPixFmtNV12, "nv12"},
      {0x5170, false, true, true, kCodecPixFmtP016, "p010le"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.product << " own pool " << row.own_pool
                                    << " " << row.pix_fmt << (row.hevc ? " hevc" : " avc"));
    const TestStream stream = MakeStream(StreamDir(), row.hevc, row.ten_bit);
    ASSERT_EQ(stream.pictures.size(), 8u);
    const std::vector<uint8_t> reference = ReferenceFrames(stream.file, row.pix_fmt);
    const RawLayout raw = RawOf(row.format, 320, 240);
    size_t frame_bytes = 0;
    for (uint32_t p = 0; p < raw.planes; ++p)
      frame_bytes += size_t{raw.row_bytes[p]} * raw.rows[p];
    ASSERT_EQ(reference.size(), 8 * frame_bytes);

    Start({CoreNode(0, row.product)});
    core().knobs().decode_with_libavcodec = true;
    IDecoder *decoder = NewDecoder(0);
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->CreateDecoder(
                  Init(row.hevc ? kCodecTypeHevc : kCodecTypeAvc, row.format, row.own_pool)),
              kCodecStatusSuccess);
    std::vector<_VPUResource *> outputs;
    for (size_t i = 0; i < stream.pictures.size(); ++i) {
      outputs.push_back(NewOutput(row.format));
      ASSERT_NE(outputs.back(), nullptr);
      DecodeParam_t param =
          Picture(stream.pictures[i], outputs.back(), i + 1 == stream.pictures.size());
      ASSERT_EQ(decoder->Decode(param), kCodecStatusSuccess) << i;
    }
    EXPECT_EQ(decoder->Destroy(), kCodecStatusSuccess);
    for (size_t i = 0; i < outputs.size(); ++i) {
      const std::vector<uint8_t> bytes = ReadOutput(outputs[i]);
      ASSERT_EQ(bytes.size(), outputs[i]->size);
      const uint8_t *expected = reference.data() + i * frame_bytes;
      for (uint32_t p = 0; p < raw.planes; ++p) {
        for (uint32_t y = 0; y < raw.rows[p]; ++y) {
          const uint8_t *got =
              bytes.data() + outputs[i]->offset[p] + size_t{y} * outputs[i]->pitch[p];
          ASSERT_EQ(std::memcmp(got, expected, raw.row_bytes[p]), 0)
              << "picture " << i << " plane " << p << " row " << y;
          expected += raw.row_bytes[p];
        }
      }
    }
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    TearDown();
    SetUp();
  }
}

} // namespace
} // namespace decoder_test
