/*
 * Checks the H.264 HRD and VUI writers bit by bit against hand-written strings, and their range
 * checks by result and logged message. Each table case starts from a zeroed struct and sets just
 * the fields it is about, so a field left out counts as 0. Every case gets a new stream, because a
 * started stream is appended to and would keep the bits of the case before. A struct that fails
 * its check must leave the stream without a single bit.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "bit_string.h"
#include "cbs/cbs_h264.h"
#include "log_capture.h"

namespace {

// A valid HRD with one entry, since cpb_cnt_minus1 stays 0. The VUI test embeds it too, so a
// change here alters the expected bits in both places.
H264RawHRD ExampleHrd() {
  H264RawHRD hrd;
  memset(&hrd, 0, sizeof(hrd));
  hrd.bit_rate_scale = 2;
  hrd.cpb_size_scale = 5;
  hrd.cbr_flag[0] = 1;
  hrd.initial_cpb_removal_delay_length_minus1 = 23;
  hrd.cpb_removal_delay_length_minus1 = 23;
  hrd.dpb_output_delay_length_minus1 = 23;
  hrd.time_offset_length = 24;
  return hrd;
}

H264RawVUI ZeroVui() {
  H264RawVUI vui;
  memset(&vui, 0, sizeof(vui));
  return vui;
}

// In order: ue(0) for the count is 1, the scales 2 and 5 take four bits each, two ue(0) values and
// cbr_flag give 1 1 1, then 23 three times and 24 once in five bits each. That makes 32 bits.
TEST(H264HrdTest, WorkedExample) {
  Owned<H264HrdBitstream> stream;
  H264RawHRD hrd = ExampleHrd();
  ASSERT_TRUE(stream.BuildPackedHrdBitStream(hrd));
  EXPECT_EQ(BitString(stream), Bits("1 0010 0101 1 1 1 10111 10111 10111 11000"));
}

// 31 is the largest count field, for 32 entries. The length of the full case follows from ue(31):
// 32 is 100000 in binary, so the code has 5 zeros and 6 bits, 11 in all, and the total is 135
// bits.
TEST(H264HrdTest, CpbCountLimits) {
  H264RawHRD hrd = ExampleHrd();
  hrd.cpb_cnt_minus1 = 32;
  Owned<H264HrdBitstream> refused;
  EXPECT_FALSE(refused.BuildPackedHrdBitStream(hrd));
  EXPECT_EQ(refused.buffer, nullptr); // a failed check writes nothing
  hrd.cpb_cnt_minus1 = 31;
  Owned<H264HrdBitstream> full;
  ASSERT_TRUE(full.BuildPackedHrdBitStream(hrd));
  // ue(31), two scales, 32 triples of "1 1 cbr", four lengths.
  EXPECT_EQ(full.bit_position, 11 + 8 + 32 * 3 + 20);
  // Index 31 proves that the check reaches the last entry. UINT32_MAX is refused because ue(v)
  // codes value + 1, which would no longer fit in 32 bits.
  hrd.cpb_size_value_minus1[31] = UINT32_MAX;
  EXPECT_FALSE(full.CheckHrdParamValid(hrd));
  // Put back to 0 so that the next refusal can only come from the bit rate.
  hrd.cpb_size_value_minus1[31] = 0;
  hrd.bit_rate_value_minus1[0] = UINT32_MAX;
  EXPECT_FALSE(full.CheckHrdParamValid(hrd));
}

// With everything clear, nine flags are written as zeros. Setting a flag inserts its fields right
// behind it, and the remaining flags follow.
TEST(H264VuiTest, FieldsAppearUnderTheirFlags) {
  struct Case {
    const char *name;
    void (*set)(H264RawVUI &);
    const char *bits;
  } cases[] = {
      {"all clear", [](H264RawVUI &) {}, "000000000"},
      {"sar 254",
       [](H264RawVUI &v) {
         v.aspect_ratio_info_present_flag = 1;
         v.aspect_ratio_idc = 254;
         // Must not show up in the bits: the width and height are written only for
         // aspect_ratio_idc 255.
         v.sar_width = 9;
       },
       "1 11111110 00000000"},
      {"extended sar",
       [](H264RawVUI &v) {
         v.aspect_ratio_info_present_flag = 1;
         v.aspect_ratio_idc = 255;
         v.sar_width = 7;
         v.sar_height = 5;
       },
       "1 11111111 0000000000000111 0000000000000101 00000000"},
      {"signal type",
       [](H264RawVUI &v) {
         v.video_signal_type_present_flag = 1;
         v.video_format = 5;
         v.video_full_range_flag = 1;
         v.colour_description_present_flag = 1;
         v.colour_primaries = 1;
         v.transfer_characteristics = 2;
         v.matrix_coefficients = 3;
       },
       "0 0 1 101 1 1 00000001 00000010 00000011 000000"},
      {"timing",
       [](H264RawVUI &v) {
         v.timing_info_present_flag = 1;
         v.num_units_in_tick = 1;
         v.time_scale = 50;
         v.fixed_frame_rate_flag = 1;
       },
       "0000 1 00000000000000000000000000000001 00000000000000000000000000110010 1 0000"},
      {"vcl hrd adds low delay",
       [](H264RawVUI &v) {
         v.vcl_hrd_parameters_present_flag = 1;
         v.vcl_hrd_parameters = ExampleHrd();
         // The low delay bit exists only when an HRD is present, which is why the all-clear case
         // has no place for it.
         v.low_delay_hrd_flag = 1;
       },
       "00000 0 1 1 0010 0101 1 1 1 10111 10111 10111 11000 1 00"},
      {"restriction",
       [](H264RawVUI &v) {
         v.bitstream_restriction_flag = 1;
         v.motion_vectors_over_pic_boundaries_flag = 1;
         v.log2_max_mv_length_horizontal = 9;
         v.log2_max_mv_length_vertical = 9;
         // As ue(v), 9 becomes 0001010, 2 becomes 011 and 16 becomes 000010001; the two
         // denominators left at 0 are a single 1 each.
         v.max_num_reorder_frames = 2;
         v.max_dec_frame_buffering = 16;
       },
       "0000000 0 1 1 1 1 0001010 0001010 011 000010001"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    H264RawVUI vui = ZeroVui();
    c.set(vui);
    Owned<H264VuiBitstream> stream;
    ASSERT_TRUE(stream.BuildPackedVuiBitstream(vui));
    EXPECT_EQ(BitString(stream), Bits(c.bits));
  }
}

// A bad value counts only while the flag that puts it into the stream is set. The limits are tried
// from both sides, such as 16 and 17 for max_dec_frame_buffering.
TEST(H264VuiTest, ChecksOnlyWhatTheFlagsGuard) {
  struct Case {
    const char *name;
    void (*set)(H264RawVUI &);
    bool valid;
  } cases[] = {
      {"time_scale 0 without timing",
       [](H264RawVUI &v) {
         v.time_scale = 0;
         v.max_dec_frame_buffering = 99;
       },
       true},
      {"time_scale 0",
       [](H264RawVUI &v) {
         v.timing_info_present_flag = 1;
         // Set to a valid value so that time_scale, still 0, is the only reason to refuse.
         v.num_units_in_tick = 1;
       },
       false},
      {"num_units_in_tick 0",
       [](H264RawVUI &v) {
         v.timing_info_present_flag = 1;
         v.time_scale = 1;
       },
       false},
      {"dec buffering 16",
       [](H264RawVUI &v) {
         v.bitstream_restriction_flag = 1;
         v.max_dec_frame_buffering = 16;
       },
       true},
      {"dec buffering 17",
       [](H264RawVUI &v) {
         v.bitstream_restriction_flag = 1;
         v.max_dec_frame_buffering = 17;
       },
       false},
      {"bytes per pic 17",
       [](H264RawVUI &v) {
         v.bitstream_restriction_flag = 1;
         v.max_bytes_per_pic_denom = 17;
       },
       false},
      {"chroma loc 6",
       [](H264RawVUI &v) {
         v.chroma_loc_info_present_flag = 1;
         v.chroma_sample_loc_type_top_field = 6;
       },
       false},
      {"chroma loc 5",
       [](H264RawVUI &v) {
         v.chroma_loc_info_present_flag = 1;
         v.chroma_sample_loc_type_bottom_field = 5;
       },
       true},
      {"nal hrd",
       [](H264RawVUI &v) {
         v.nal_hrd_parameters_present_flag = 1;
         v.nal_hrd_parameters.cpb_cnt_minus1 = 40;
       },
       false},
      {"unflagged hrd", [](H264RawVUI &v) { v.vcl_hrd_parameters.cpb_cnt_minus1 = 40; }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    H264RawVUI vui = ZeroVui();
    c.set(vui);
    Owned<H264VuiBitstream> stream;
    EXPECT_EQ(stream.CheckVuiParamValid(vui), c.valid);
    // Building has to run the same check itself and agree with the direct call above.
    EXPECT_EQ(stream.BuildPackedVuiBitstream(vui), c.valid);
    if (!c.valid) {
      EXPECT_EQ(stream.bit_position, 0);
    }
  }
}

// The first failing field is named, in the order the checks run; the
// bottom chroma field is checked before the top one.
TEST(H264VuiTest, FailedChecksNameTheField) {
  struct Case {
    void (*set)(H264RawVUI &);
    const char *message;
  } cases[] = {
      {[](H264RawVUI &v) {
         v.chroma_loc_info_present_flag = 1;
         v.chroma_sample_loc_type_top_field = 6;
         v.chroma_sample_loc_type_bottom_field = 7;
       },
       "chroma_sample_loc_type_bottom_field:7 out of range [0,5] "},
      {[](H264RawVUI &v) {
         v.timing_info_present_flag = 1;
         v.num_units_in_tick = 1;
       },
       "time_scale:0 out of range [1,UINT32_MAX] "},
      {[](H264RawVUI &v) {
         v.bitstream_restriction_flag = 1;
         v.max_bits_per_mb_denom = 17;
         // Also out of range, but checked later, so the message must name max_bits_per_mb_denom.
         v.max_dec_frame_buffering = 18;
       },
       "max_bits_per_mb_denom:17 out of range [0,16] "},
      {[](H264RawVUI &v) {
         v.nal_hrd_parameters_present_flag = 1;
         v.nal_hrd_parameters.cpb_cnt_minus1 = 32;
       },
       "cpb_cnt_minus1:32 out of range [0,31] "},
      {[](H264RawVUI &v) {
         v.vcl_hrd_parameters_present_flag = 1;
         // Makes index 2 the last entry checked; the 2 that ends the message is that index.
         v.vcl_hrd_parameters.cpb_cnt_minus1 = 2;
         v.vcl_hrd_parameters.cpb_size_value_minus1[2] = UINT32_MAX;
       },
       "cpb_size_value_minus1:4294967295 out of range [0, UINT32_MAX - 1] 2\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    H264RawVUI vui = ZeroVui();
    c.set(vui);
    Owned<H264VuiBitstream> stream;
    // Starts as true so that the expectation below fails if the lambda never stores a result.
    bool valid = true;
    std::string log = CaptureLog([&] { valid = stream.CheckVuiParamValid(vui); });
    EXPECT_FALSE(valid);
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
  }
}

} // namespace
