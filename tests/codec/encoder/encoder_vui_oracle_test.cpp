// The VUI and HRD an encoder uploads, against streams made by x264 and x265:
// the fields ffmpeg's trace shows in a stream's SPS are stored through
// SetVuiParam and SetHrdParam, and the uploaded bits and their length in
// the sequence registers must be the bits of the same syntax in the stream.
#include "../cbs_oracle.h"
#include "encoder_fixture.h"

namespace encoder_test {
namespace {

using namespace cbs_oracle;

// One stream is encoded for each parameter, and the trace of its first SPS is the reference. Each
// test reads syntax elements out of trace_ through a cursor, stores them on an encoder and
// compares the uploaded bits with the bits the cursor took.
class EncoderOracleTest : public EncoderTest, public testing::WithParamInterface<OracleCase> {
protected:
  void SetUp() override {
    EncoderTest::SetUp();
    // Skipping here returns before the cores start, and GoogleTest then leaves out the test body.
    if (!HaveTools())
      GTEST_SKIP() << "ffmpeg, x264 or x265 is not installed";
    StartCores();
    ASSERT_FALSE(dir_.path().empty());
    stream_ = cbs_oracle::Encode(dir_, GetParam().encoder, GetParam().size, GetParam().options);
    ASSERT_FALSE(stream_.empty()) << "encoding failed";
    trace_ = TraceFirstSps(dir_, stream_);
    ASSERT_FALSE(trace_.empty()) << "no sequence parameter set in the trace";
  }

  int MaxSubLayersMinus1() const {
    // A trace without the element, as for H.264, yields 0, which stands for one sub-layer.
    for (const TraceEntry &entry : trace_)
      if (entry.name == "sps_max_sub_layers_minus1")
        return int(entry.value);
    return 0;
  }

  // The first bits of the packed header the registers name: length from
  // word 29 at first_bit, address from address_word.
  std::string Uploaded(const Core &core, IEncoder *encoder, unsigned first_bit,
                       unsigned address_word) {
    const uint32_t *set = SetRegs(encoder);
    // The length field is 14 bits wide, so a header of at most 16383 bits can be expressed.
    const uint32_t bits = Bits(set[29], first_bit, 14);
    // Rounded up to whole bytes: 13 bits need 2 bytes. The surplus low bits of the last byte never
    // reach the text.
    std::vector<uint8_t> bytes((bits + 7) / 8);
    EXPECT_TRUE(driver().ReadDevice(core.node, set[address_word], bytes.data(), bytes.size()));
    std::string text;
    // Bits run from the most significant down, as in the bitstream: bit 9 is byte 1 shifted right
    // by 6.
    for (uint32_t i = 0; i < bits; ++i)
      text += ((bytes[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return text;
  }

  WorkDir dir_;
  fs::path stream_;
  std::vector<TraceEntry> trace_;
};

using H264EncoderOracleTest = EncoderOracleTest;
using H265EncoderOracleTest = EncoderOracleTest;

TEST_P(H264EncoderOracleTest, UploadedVuiAndHrdAreTheStreams) {
  IEncoder *encoder = NewEncoder(kTide627, kCodecTypeAvc);
  ASSERT_NE(encoder, nullptr);
  TraceCursor vui_cursor(trace_, "aspect_ratio_info_present_flag");
  ASSERT_TRUE(vui_cursor.found()) << "the stream has no VUI";
  VuiParamEx vui{};
  vui.enable_rbsp_vui = 1;
  vui.h264 = ReadH264Vui(vui_cursor);
  ASSERT_EQ(Store(encoder, ENCODE_PARAM_VUI, vui), 0);
  // The VUI length starts at bit 4 of word 29 and takes 14 bits, so the HRD length checked further
  // down starts at bit 18. The cursor must have been read before its taken bits are compared.
  EXPECT_EQ(Uploaded(kTide627, encoder, 4, 30), vui_cursor.TakenBits());

  if (!vui.h264.nal_hrd_parameters_present_flag)
    return;
  // A second cursor keeps the VUI bits out of the comparison. It starts behind
  // nal_hrd_parameters_present_flag, which belongs to the VUI syntax in H.264.
  TraceCursor hrd_cursor(trace_, "cpb_cnt_minus1");
  HrdParamEx hrd{};
  hrd.enable_rbsp_hrd = 1;
  hrd.h264 = ReadH264Hrd(hrd_cursor);
  ASSERT_EQ(Store(encoder, ENCODE_PARAM_HRD, hrd), 0);
  EXPECT_EQ(Uploaded(kTide627, encoder, 18, 31), hrd_cursor.TakenBits());
  // Two bits from bit 1 must both be set once both records are stored, hence 3.
  EXPECT_EQ(Bits(SetRegs(encoder)[29], 1, 2), 3u);
}

TEST_P(H265EncoderOracleTest, UploadedVuiAndHrdAreTheStreams) {
  IEncoder *encoder = NewEncoder(kTide677, kCodecTypeHevc);
  ASSERT_NE(encoder, nullptr);
  TraceCursor vui_cursor(trace_, "aspect_ratio_info_present_flag");
  ASSERT_TRUE(vui_cursor.found()) << "the stream has no VUI";
  VuiParamEx vui{};
  vui.enable_rbsp_vui = 1;
  // The sub-layer count comes from the SPS because the HRD syntax inside an H.265 VUI repeats per
  // sub-layer.
  ReadH265Vui(vui_cursor, vui.h265, MaxSubLayersMinus1());
  ASSERT_EQ(Store(encoder, ENCODE_PARAM_VUI, vui), 0);
  EXPECT_EQ(Uploaded(kTide677, encoder, 4, 30), vui_cursor.TakenBits());

  if (!vui.h265.vui_hrd_parameters_present_flag)
    return;
  // In H.265 this flag is part of the HRD syntax itself, so the comparison begins with it, unlike
  // in the H.264 test.
  TraceCursor hrd_cursor(trace_, "nal_hrd_parameters_present_flag");
  HrdParamEx hrd{};
  hrd.enable_rbsp_hrd = 1;
  ReadH265Hrd(hrd_cursor, hrd.h265, MaxSubLayersMinus1());
  ASSERT_EQ(Store(encoder, ENCODE_PARAM_HRD, hrd), 0);
  EXPECT_EQ(Uploaded(kTide677, encoder, 18, 31), hrd_cursor.TakenBits());
}

std::string CaseName(const testing::TestParamInfo<OracleCase> &info) { return info.param.name; }

// The aliases name one fixture, but GoogleTest tells suites apart by name, so each case list
// reaches only the body for its codec.
INSTANTIATE_TEST_SUITE_P(X264, H264EncoderOracleTest, testing::ValuesIn(kH264Cases), CaseName);
INSTANTIATE_TEST_SUITE_P(X265, H265EncoderOracleTest, testing::ValuesIn(kH265Cases), CaseName);

} // namespace
} // namespace encoder_test
