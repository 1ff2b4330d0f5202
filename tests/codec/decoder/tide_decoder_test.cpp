// The TIDE5 decoders end to end through ChipDevice, on stand-in TIDE517 and
// TIDE511 cores: real H.264 and H.265 streams, the programs and fences the
// driver receives, refused input, and clean-up.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../log_capture.h"
#include "tide5_fixture.h"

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

InitialParam_t Init(uint32_t codec_type, uint32_t format, bool own_pool, bool vaparam = false) {
  InitialParam_t init{};
  init.codec_type = codec_type;
  init.pixel_format = format;
  init.vaparam_mode = vaparam;
  init.own_output_pool = own_pool;
  return init;
}

class TideDecoderTest : public Tide5Test {};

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
  const Row rows[] = {{0x5170, true, "kind=4"}, {0x5170, false, "kind=2"}, {0x5110, true, "kind=4"},
                      {0x5110, false, "kind=3"}};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.product << " own pool " << row.own_pool);
    StandIn &driver = Start({CoreNode(0, row.product)});
    IDecoder *decoder = NewDecoder(0);
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(decoder->CreateDecoder(Init(kCodecTypeAvc, kCodecPixFmtNV12, row.own_pool)), 0);
    for (size_t i = 0; i < avc.pictures.size(); ++i) {
      _VPUResource *output = NewOutput(kCodecPixFmtNV12);
      ASSERT_NE(output, nullptr);
      DecodeParam_t param = Picture(avc.pictures[i], output);
      ASSERT_EQ(decoder->Decode(param), 0) << i;
    }
    EXPECT_EQ(core().Pictures(), 8u);
    const std::vector<std::string> pics = TraceLines(driver, "SEND_ASYNC_CMD");
    ASSERT_EQ(pics.size(), 9u); // INIT_SEQ and eight pictures
    for (size_t i = 1; i < pics.size(); ++i)
      EXPECT_NE(pics[i].find(std::string("kind=1 index=") + std::to_string((i - 1) % 4)), std::string::npos)
          << pics[i];
    EXPECT_NE(pics.back().find(row.output_kind), std::string::npos) << pics.back();
    EXPECT_EQ(decoder->Destroy(), 0);
    EXPECT_EQ(DeleteDecoder(decoder), 0);
    TearDown();
    SetUp();
  }
}

} // namespace
} // namespace decoder_test
