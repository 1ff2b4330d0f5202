/*
 * Tests the H.265 HRD and VUI writers and the SPS parser. The writer tests compare exact bits and
 * check that refused structs write none. The SPS tests go the other way: SpsFields describes a
 * unit, WriteSps turns it into NAL bytes, and the parser must return the same values or refuse the
 * unit with the expected log message. Accepted units sit at the limits and refused ones just past
 * them, so the two tables together pin down each range. The record given to the parser may change
 * only when a unit is accepted.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "bit_string.h"
#include "cbs/cbs_h265.h"
#include "fuzz/h265_sps_writer.h"
#include "log_capture.h"

namespace {

// Clears the object bytewise, padding included, so T has to be a plain struct for which memset is
// valid.
template <typename T> T Zeroed() {
  T value;
  memset(&value, 0, sizeof(value));
  return value;
}

// Two zeros for the absent NAL and VCL parameters, 1 for the general fixed-rate flag, then ue(0)
// for the duration and ue(0) for the cpb count. The within-cvs flag takes no bit, because the
// general flag already implies it.
TEST(H265HrdTest, WorkedExample) {
  auto hrd = Zeroed<H265RawHRDParameters>();
  hrd.fixed_pic_rate_general_flag[0] = 1;
  hrd.fixed_pic_rate_within_cvs_flag[0] = 1;
  Owned<H265HrdBitstream> stream;
  ASSERT_TRUE(stream.BuildPackedHrdBitStream(hrd));
  EXPECT_EQ(BitString(stream), "00111");
}

// The first group is the common part: the flags, then the sub-picture fields and scales, then
// three five-bit lengths. The sub-layer adds 0 0 1 for its two rate flags and the low delay flag.
// Its single entry is ue(1) = 010, ue(0) = 1, ue(2) = 011, ue(0) = 1 and the cbr flag.
TEST(H265HrdTest, CommonAndSubLayerInformation) {
  auto hrd = Zeroed<H265RawHRDParameters>();
  hrd.nal_hrd_parameters_present_flag = 1;
  hrd.sub_pic_hrd_params_present_flag = 1;
  hrd.tick_divisor_minus2 = 0x81;
  hrd.du_cpb_removal_delay_increment_length_minus1 = 3;
  hrd.dpb_output_delay_du_length_minus1 = 31;
  hrd.bit_rate_scale = 2;
  hrd.cpb_size_scale = 3;
  hrd.cpb_size_du_scale = 4;
  hrd.initial_cpb_removal_delay_length_minus1 = 1;
  hrd.low_delay_hrd_flag[0] = 1; // no cpb count: one entry
  hrd.nal_sub_layer_hrd_parameters[0].bit_rate_value_minus1[0] = 1;
  hrd.nal_sub_layer_hrd_parameters[0].cpb_size_du_value_minus1[0] = 2;
  hrd.nal_sub_layer_hrd_parameters[0].cbr_flag[0] = 1;
  Owned<H265HrdBitstream> stream;
  ASSERT_TRUE(stream.BuildPackedHrdBitStream(hrd));
  EXPECT_EQ(BitString(stream), Bits("1 0 1 10000001 00011 0 11111 0010 0011 0100 00001 00000 00000"
                                    " 0 0 1  010 1 011 1 1"));
}

// Pairs values on either side of a limit, and repeats some bad values with their flag clear, where
// they are not written and so must not be refused.
TEST(H265HrdTest, Limits) {
  struct Case {
    const char *name;
    void (*set)(H265RawHRDParameters &);
    bool valid;
  } cases[] = {
      {"duration 2047",
       [](H265RawHRDParameters &h) {
         h.fixed_pic_rate_within_cvs_flag[0] = 1;
         h.elemental_duration_in_tc_minus1[0] = 2047;
       },
       true},
      {"duration 2048",
       [](H265RawHRDParameters &h) {
         h.fixed_pic_rate_within_cvs_flag[0] = 1;
         h.elemental_duration_in_tc_minus1[0] = 2048;
       },
       false},
      {"duration unflagged",
       [](H265RawHRDParameters &h) { h.elemental_duration_in_tc_minus1[0] = 4000; }, true},
      {"sub-layers 6", [](H265RawHRDParameters &h) { h.max_num_sub_layers_minus1 = 6; }, true},
      {"sub-layers 7", [](H265RawHRDParameters &h) { h.max_num_sub_layers_minus1 = 7; }, false},
      {"cpb count 32", [](H265RawHRDParameters &h) { h.cpb_cnt_minus1[0] = 32; }, false},
      {"vcl bit rate",
       [](H265RawHRDParameters &h) {
         h.vcl_hrd_parameters_present_flag = 1;
         h.vcl_sub_layer_hrd_parameters[0].bit_rate_value_minus1[0] = UINT32_MAX;
       },
       false},
      {"du size without sub-pic",
       [](H265RawHRDParameters &h) {
         h.nal_hrd_parameters_present_flag = 1;
         // Too large for ue(v), yet accepted here: the du fields are only part of the stream when
         // sub-picture parameters are present, as in the next case.
         h.nal_sub_layer_hrd_parameters[0].cpb_size_du_value_minus1[0] = UINT32_MAX;
       },
       true},
      {"du size with sub-pic",
       [](H265RawHRDParameters &h) {
         h.nal_hrd_parameters_present_flag = 1;
         h.sub_pic_hrd_params_present_flag = 1;
         h.nal_sub_layer_hrd_parameters[0].cpb_size_du_value_minus1[0] = UINT32_MAX;
       },
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto hrd = Zeroed<H265RawHRDParameters>();
    c.set(hrd);
    Owned<H265HrdBitstream> stream;
    EXPECT_EQ(stream.BuildPackedHrdBitStream(hrd), c.valid);
    if (!c.valid) {
      EXPECT_EQ(stream.bit_position, 0);
    }
  }
  // The sub-layer check gives up (and passes) above 31 entries.
  auto sub = Zeroed<H265RawSubLayerHRDParameters>();
  // The same bad entry serves both calls, so only the count passed in decides the outcome.
  sub.bit_rate_value_minus1[0] = UINT32_MAX;
  Owned<H265SubHrdBitstream> stream;
  EXPECT_TRUE(stream.CheckSubHrdParamValid(sub, 32, 0));
  EXPECT_FALSE(stream.CheckSubHrdParamValid(sub, 31, 0));
}

// All flags clear gives ten zeros. A refused case expects an empty string, which BitString returns
// as long as no bit was written.
TEST(H265VuiTest, FieldsAppearUnderTheirFlags) {
  struct Case {
    const char *name;
    void (*set)(H265RawVUI &);
    const char *bits;
    bool valid;
  } cases[] = {
      {"all clear", [](H265RawVUI &) {}, "0000000000", true},
      {"window",
       [](H265RawVUI &v) {
         v.default_display_window_flag = 1;
         // The offsets go out as left, right, top, bottom: ue(8) is 0001001, the two zeros are 1
         // 1, and ue(2) is 011.
         v.def_disp_win_left_offset = 8;
         v.def_disp_win_bottom_offset = 2;
       },
       "0000 000 1 0001001 1 1 011 0 0", true},
      {"window 16385",
       [](H265RawVUI &v) {
         v.default_display_window_flag = 1;
         v.def_disp_win_top_offset = 16385;
       },
       "", false},
      {"timing with poc",
       [](H265RawVUI &v) {
         v.vui_timing_info_present_flag = 1;
         v.vui_num_units_in_tick = 1;
         v.vui_time_scale = 2;
         v.vui_poc_proportional_to_timing_flag = 1;
         // ue(3), written as 00100; the two zeros after it are the HRD flag and the restriction
         // flag.
         v.vui_num_ticks_poc_diff_one_minus1 = 3;
       },
       "0000 0000 1 00000000000000000000000000000001 00000000000000000000000000000010 1 00100 0 0",
       true},
      {"timing poc max",
       [](H265RawVUI &v) {
         v.vui_timing_info_present_flag = 1;
         v.vui_num_units_in_tick = 1;
         v.vui_time_scale = 2;
         v.vui_poc_proportional_to_timing_flag = 1;
         // Refused because ue(v) codes value + 1, and 2^32 needs 33 bits.
         v.vui_num_ticks_poc_diff_one_minus1 = UINT32_MAX;
       },
       "", false},
      {"restriction",
       [](H265RawVUI &v) {
         v.bitstream_restriction_flag = 1;
         v.tiles_fixed_structure_flag = 1;
         v.restricted_ref_pic_lists_flag = 1;
         // The largest value allowed: 4095 + 1 is 2^12, so the code is 12 zeros, a 1 and 12 more
         // zeros.
         v.min_spatial_segmentation_idc = 4095;
         v.log2_max_mv_length_vertical = 15;
       },
       "0000 0000 0 1 1 0 1 000000000000 1000000000000 1 1 1 000010000", true},
      {"segmentation 4096",
       [](H265RawVUI &v) {
         v.bitstream_restriction_flag = 1;
         v.min_spatial_segmentation_idc = 4096;
       },
       "", false},
      {"chroma loc 6",
       [](H265RawVUI &v) {
         v.chroma_loc_info_present_flag = 1;
         v.chroma_sample_loc_type_bottom_field = 6;
       },
       "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto vui = Zeroed<H265RawVUI>();
    c.set(vui);
    Owned<H265VuiBitstream> stream;
    EXPECT_EQ(stream.BuildPackedVuiBitstream(vui), c.valid);
    EXPECT_EQ(BitString(stream), Bits(c.bits));
  }
}

// The first failing field is named, in the order the checks run; unlike
// H.264 the top chroma field comes first.
TEST(H265VuiTest, FailedChecksNameTheField) {
  struct Case {
    void (*set)(H265RawVUI &);
    const char *message;
  } cases[] = {
      {[](H265RawVUI &v) {
         v.chroma_loc_info_present_flag = 1;
         v.chroma_sample_loc_type_top_field = 6;
         v.chroma_sample_loc_type_bottom_field = 7;
       },
       "chroma_sample_loc_type_top_field:6 out of range [0,5]"},
      {[](H265RawVUI &v) {
         v.default_display_window_flag = 1;
         v.def_disp_win_top_offset = 16385;
         // Also too large, but the top offset is checked first and must be the one named.
         v.def_disp_win_bottom_offset = 16386;
       },
       "def_disp_win_top_offset:16385 out of range [0,16384]"},
      {[](H265RawVUI &v) {
         v.vui_timing_info_present_flag = 1;
         v.vui_time_scale = 1;
       },
       "vui_num_units_in_tick:0 out of range [1,UINT32_MAX]"},
      {[](H265RawVUI &v) {
         v.bitstream_restriction_flag = 1;
         v.log2_max_mv_length_vertical = 17;
       },
       "log2_max_mv_length_vertical:17 out of range [0,16]"},
      {[](H265RawVUI &v) {
         // The HRD is nested inside the timing information, so these three must be valid for the
         // check to get as far as the HRD.
         v.vui_timing_info_present_flag = 1;
         v.vui_num_units_in_tick = 1;
         v.vui_time_scale = 1;
         v.vui_hrd_parameters_present_flag = 1;
         H265RawHRDParameters &h = v.hrd_parameters;
         h.max_num_sub_layers_minus1 = 1;
         h.vcl_hrd_parameters_present_flag = 1;
         h.sub_pic_hrd_params_present_flag = 1;
         // Sub-layer 1 has entries 0 to 3. The bad one is entry 2, reported as i:2, while the
         // sub_layer_count:3 in the message is this value itself.
         h.cpb_cnt_minus1[1] = 3;
         h.vcl_sub_layer_hrd_parameters[1].bit_rate_du_value_minus1[2] = UINT32_MAX;
       },
       "bit_rate_du_value_minus1:4294967295 out of range [0,UINT32_MAX - 1] i:2 sub_layer_count:3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    auto vui = Zeroed<H265RawVUI>();
    c.set(vui);
    Owned<H265VuiBitstream> stream;
    bool valid = true;
    std::string log = CaptureLog([&] { valid = stream.CheckVuiParamValid(vui); });
    EXPECT_FALSE(valid);
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
  }
}

// Takes the bytes by value because the parser wants a pointer to non-const data; const vectors and
// temporaries can be passed this way, and the caller's bytes stay as they are.
bool Parse(std::vector<uint8_t> nal, H265RawSPS &sps) {
  return ParseH265SpsBitstream(sps, reinterpret_cast<signed char *>(nal.data()),
                               uint32_t(nal.size()));
}

// Fields not set here are expected at the defaults of SpsFields, so changing a default means
// changing the numbers below.
TEST(H265SpsTest, ParsesTheLeadingFields) {
  SpsFields fields;
  fields.max_sub_layers_minus1 = 2;
  fields.conformance_window = true;
  fields.width = 1920;
  fields.height = 1080;
  std::vector<uint8_t> nal = WriteSps(fields);
  // The reserved bits make zero bytes that need emulation prevention.
  const uint8_t escape[] = {0x00, 0x00, 0x03};
  // Makes sure the unit really contains an escape; without one the test would pass even if the
  // parser did not remove them.
  ASSERT_NE(std::search(nal.begin(), nal.end(), escape, escape + 3), nal.end());
  auto sps = Zeroed<H265RawSPS>();
  ASSERT_TRUE(Parse(nal, sps));
  EXPECT_EQ(sps.nal_unit_type, 33);
  EXPECT_EQ(sps.nuh_temporal_id_plus1, 1);
  EXPECT_EQ(sps.sps_max_sub_layers_minus1, 2);
  EXPECT_EQ(sps.sps_temporal_id_nesting_flag, 1);
  const H265RawProfileTierLevel &ptl = sps.profile_tier_level;
  EXPECT_EQ(ptl.general_tier_flag, 1);
  EXPECT_EQ(ptl.general_profile_idc, 1);
  EXPECT_EQ(ptl.general_profile_compatibility_flag[1], 1);
  EXPECT_EQ(ptl.general_progressive_source_flag, 1);
  EXPECT_EQ(ptl.general_frame_only_constraint_flag, 1);
  EXPECT_EQ(ptl.general_inbld_flag, 1);
  EXPECT_EQ(ptl.general_level_idc, 153);
  EXPECT_EQ(ptl.sub_layer_level_present_flag[0], 1);
  EXPECT_EQ(ptl.sub_layer_level_idc[0], 90);
  EXPECT_EQ(sps.chroma_format_idc, 1);
  EXPECT_EQ(sps.pic_width_in_luma_samples, 1920);
  EXPECT_EQ(sps.pic_height_in_luma_samples, 1080);
  EXPECT_EQ(sps.conf_win_left_offset, 1);
  EXPECT_EQ(sps.conf_win_bottom_offset, 4);
  EXPECT_EQ(sps.bit_depth_luma_minus8, 2);
  EXPECT_EQ(sps.log2_max_pic_order_cnt_lsb_minus4, 4);
  // Three sub-layers, each with values one higher than the last, so that a mix-up between the
  // entries shows.
  for (int i = 0; i <= 2; ++i) {
    EXPECT_EQ(sps.sps_max_dec_pic_buffering_minus1[i], 4 + i);
    EXPECT_EQ(sps.sps_max_num_reorder_pics[i], 2 + i);
    EXPECT_EQ(sps.sps_max_latency_increase_plus1[i], 100000u + i);
  }
  EXPECT_EQ(sps.log2_diff_max_min_luma_coding_block_size, 3);
  EXPECT_EQ(sps.max_transform_hierarchy_depth_intra, 2);
  EXPECT_EQ(sps.scaling_list_enabled_flag, 1);
}

// Without per-layer ordering information the stream holds one set of values, which belongs to the
// highest sub-layer. The 0xee fill shows which members the parser stores: entry 2 is written,
// entries 0 and 1 keep the fill, and the caller cannot rely on them.
TEST(H265SpsTest, OrderingInfoOnlyForTheTopSubLayer) {
  SpsFields fields;
  fields.max_sub_layers_minus1 = 2;
  fields.ordering_info = false;
  H265RawSPS sps;
  memset(&sps, 0xee, sizeof(sps));
  ASSERT_TRUE(Parse(WriteSps(fields), sps));
  EXPECT_EQ(sps.sps_max_dec_pic_buffering_minus1[2], 6);
  EXPECT_EQ(sps.sps_max_dec_pic_buffering_minus1[0], 0xee);
  EXPECT_EQ(sps.sps_max_latency_increase_plus1[1], 0xeeeeeeeeu);
  EXPECT_EQ(sps.separate_colour_plane_flag, 0xee);               // not in the stream: untouched
  EXPECT_EQ(sps.profile_tier_level.sub_layer_profile_idc[3], 0); // cleared
}

// Inputs refused before or at the first fields. The NAL type is bits 1 to 6 of the first header
// byte, so 0x40 is type 32, a VPS, and 0x42 is type 33, an SPS.
TEST(H265SpsTest, RefusedInputs) {
  auto sps = Zeroed<H265RawSPS>();
  EXPECT_FALSE(ParseH265SpsBitstream(sps, nullptr, 10));
  std::vector<uint8_t> good = WriteSps({});
  EXPECT_FALSE(ParseH265SpsBitstream(sps, reinterpret_cast<signed char *>(good.data()), 0));
  EXPECT_FALSE(Parse({0x00, 0x00, 0x01, 0x40, 0x01, 0x0c}, sps)); // a VPS
  EXPECT_FALSE(Parse({0x01, 0x00, 0x00, 0x01, 0x42, 0x01}, sps)); // no start code first
  SpsFields eight_layers;
  eight_layers.max_sub_layers_minus1 = 7;
  EXPECT_FALSE(Parse(WriteSps(eight_layers), sps));
  SpsFields vps;
  // The rest is a complete, valid SPS, so only the unit type can be the reason for refusing it.
  vps.nal_unit_type = 32;
  EXPECT_FALSE(Parse(WriteSps(vps), sps));
}

// Units at the edges of what an SPS may hold; the refused units below are
// built from them.
struct SpsCase {
  // Shown by SCOPED_TRACE when the case fails.
  const char *name;
  // A plain function pointer, so a lambda used here cannot capture anything.
  SpsFields (*fields)();
};

// Applies one change to the default fields, so a case lists only what sets it apart. The setter
// has to be a lambda without captures to convert to the function pointer.
SpsFields With(void (*set)(SpsFields &)) {
  SpsFields f;
  set(f);
  return f;
}

const SpsCase kAcceptedSps[] = {
    {"defaults", [] { return SpsFields(); }},
    {"zero run before the level", ZeroRunBeforeLevel},
    {"latency 2^32 - 2, a 31-zero code",
     [] { return With([](SpsFields &f) { f.max_latency_increase_plus1[0] = 0xfffffffeu; }); }},
    {"sps id 15", [] { return With([](SpsFields &f) { f.sps_id = 15; }); }},
    {"two sub-layers, not nested",
     [] {
       return With([](SpsFields &f) {
         // More than one sub-layer is what makes a nesting flag of 0 acceptable; with a single one
         // it must be 1.
         f.max_sub_layers_minus1 = 1;
         f.temporal_id_nesting = 0;
       });
     }},
    {"4:4:4 in separate planes",
     [] {
       return With([](SpsFields &f) {
         f.chroma_format_idc = 3;
         f.separate_colour_plane = 1;
       });
     }},
    {"4:0:0, window leaves one sample",
     [] {
       return With([](SpsFields &f) {
         // Without chroma the offsets count single samples. In the default 320x240 picture, 319 +
         // 0 leaves one column and 1 + 238 leaves one row.
         f.chroma_format_idc = 0;
         f.conformance_window = true;
         f.conf_win_offsets[0] = 319;
         f.conf_win_offsets[1] = 0;
         f.conf_win_offsets[2] = 1;
         f.conf_win_offsets[3] = 238;
       });
     }},
    {"4:2:0, window leaves two samples",
     [] {
       return With([](SpsFields &f) {
         // In 4:2:0 an offset unit is two samples both ways: (100 + 59) * 2 = 318 of 320 columns
         // and 119 * 2 = 238 of 240 rows, so two of each remain.
         f.conformance_window = true;
         f.conf_win_offsets[0] = 100;
         f.conf_win_offsets[1] = 59;
         f.conf_win_offsets[2] = 0;
         f.conf_win_offsets[3] = 119;
       });
     }},
    {"4:2:2, window in chroma columns only",
     [] {
       return With([](SpsFields &f) {
         // In 4:2:2 only the columns count in pairs: 159 * 2 = 318 leaves two columns, while 200 +
         // 39 = 239 leaves one row.
         f.chroma_format_idc = 2;
         f.conformance_window = true;
         f.conf_win_offsets[0] = 159;
         f.conf_win_offsets[1] = 0;
         f.conf_win_offsets[2] = 200;
         f.conf_win_offsets[3] = 39;
       });
     }},
    {"largest width and depth, 16-bit samples",
     [] {
       return With([](SpsFields &f) {
         // The largest multiple of the 8-sample coding block that fits in 16 bits: 8191 * 8.
         f.width = 65528;
         f.height = 8;
         f.bit_depth_luma_minus8 = 8;
         f.bit_depth_chroma_minus8 = 8;
         f.log2_max_poc_lsb_minus4 = 12;
       });
     }},
    {"16 pictures, non-decreasing per sub-layer",
     [] {
       return With([](SpsFields &f) {
         f.max_sub_layers_minus1 = 2;
         // Stored minus 1, so 15 stands for 16 pictures. Equal neighbours are fine, and each
         // reorder count may reach, but not pass, the buffering value of its own sub-layer.
         f.max_dec_pic_buffering_minus1[0] = 3;
         f.max_dec_pic_buffering_minus1[1] = 3;
         f.max_dec_pic_buffering_minus1[2] = 15;
         f.max_num_reorder_pics[0] = 0;
         f.max_num_reorder_pics[1] = 3;
         f.max_num_reorder_pics[2] = 15;
       });
     }},
    {"CTB 16, transforms up to 16",
     [] {
       return With([](SpsFields &f) {
         // Coding blocks start at 8, so one doubling gives a CTB of 16; transforms start at 4, and
         // two doublings reach that CTB. The depth limit is the difference of the logarithms of
         // CTB and smallest transform, 4 - 2 = 2.
         f.log2_diff_max_min_cb = 1;
         f.log2_diff_max_min_tb = 2;
         f.max_transform_hierarchy_depth_inter = 2;
         f.max_transform_hierarchy_depth_intra = 2;
       });
     }},
    {"coding and transform blocks 64 and 32",
     [] {
       return With([](SpsFields &f) {
         // Both sizes are multiples of the 64-sample coding block: 20 * 64 and 11 * 64. The
         // default 240 rows would not be.
         f.width = 1280;
         f.height = 704;
         f.log2_min_cb_minus3 = 3;
         f.log2_diff_max_min_cb = 0;
         f.log2_min_tb_minus2 = 3;
         f.log2_diff_max_min_tb = 0;
         // The depth limit is 6 - 5 = 1 for a CTB of 64 and transforms of 32.
         f.max_transform_hierarchy_depth_inter = 1;
         f.max_transform_hierarchy_depth_intra = 0;
       });
     }},
    {"transform tree depth 4",
     [] {
       return With([](SpsFields &f) {
         // The deepest tree possible: from a CTB of 64 down to transforms of 4 is 6 - 2 = 4
         // levels.
         f.max_transform_hierarchy_depth_inter = 4;
         f.max_transform_hierarchy_depth_intra = 4;
       });
     }},
    // The reference-set counts at their limits; the parser reads them
    // without keeping them.
    {"64 short-term sets and 32 long-term pictures",
     [] {
       return With([](SpsFields &f) {
         f.reference_sets = true;
         f.num_short_term_ref_pic_sets = 64;
         f.long_term_ref_pics = true;
         f.num_long_term_ref_pics_sps = 32;
       });
     }},
};

// A round trip for each case: write the fields, parse the bytes, compare. A unit that is not
// accepted ends the test, since its record would hold nothing to compare.
TEST(H265SpsTest, AcceptedUnits) {
  for (const SpsCase &c : kAcceptedSps) {
    SCOPED_TRACE(c.name);
    SpsFields fields = c.fields();
    auto sps = Zeroed<H265RawSPS>();
    bool parsed = false;
    std::string log = CaptureLog([&] { parsed = Parse(WriteSps(fields), sps); });
    ASSERT_TRUE(parsed) << log;
    const char *difference = FirstDifference(fields, sps);
    // The message is streamed only when the expectation fails, and then difference is not null.
    EXPECT_EQ(difference, nullptr) << difference << " differs";
  }
}

// Unlike SpsCase this holds finished bytes, because some units are damaged after writing and
// cannot be described by SpsFields.
struct RefusedSps {
  std::string name;
  std::vector<uint8_t> nal;
  std::string message; // the logged reason
};

std::vector<RefusedSps> RefusedUnits() {
  // A start code and an SPS header, then zeros. The first payload byte then says one sub-layer and
  // nesting flag 0, a combination that is refused before the zeros matter.
  std::vector<uint8_t> all_zero = {0x00, 0x00, 0x00, 0x01, 0x42, 0x01};
  all_zero.resize(all_zero.size() + 512);
  std::vector<uint8_t> zero_profile = {0x00, 0x00, 0x00, 0x01,
                                       0x42, 0x01, 0x01}; // one nested sub-layer
  // The extra 0x01 sets the nesting flag, so parsing gets past that check and meets the run of
  // zeros inside profile_tier_level.
  zero_profile.resize(zero_profile.size() + 512);
  // The overlong codes come from value + 1 reaching 33 bits. For 2^32 that is 2^32 + 1, whose low
  // 32 bits decode to 0, a valid id, so a range check alone would miss it. The latency has no
  // value to spare either: 2^32 - 2 is accepted above, 2^32 - 1 is not.
  return {
      {"NAL header, then 512 zero bytes", all_zero,
       "sps_temporal_id_nesting_flag:0 out of range [1,1]"},
      {"one sub-layer, then 512 zero bytes", zero_profile,
       "forbidden byte sequence 00 00 0x by the end of profile_tier_level"},
      // The accepted units without one of their emulation-prevention bytes.
      {"00 00 00", DropEscapeBefore(WriteSps({}), 0x00),
       "forbidden byte sequence 00 00 0x by the end of profile_tier_level"},
      {"00 00 01", DropEscapeBefore(WriteSps({}), 0x01),
       "forbidden byte sequence 00 00 0x by the end of profile_tier_level"},
      {"00 00 02", DropEscapeBefore(WriteSps(ZeroRunBeforeLevel()), 0x02),
       "forbidden byte sequence 00 00 0x by the end of profile_tier_level"},
      // 32 leading zeros: the values wrap to plausible ones.
      {"sps id 2^32, wraps to 0", WriteSps(With([](SpsFields &f) { f.sps_id = 1ull << 32; })),
       "sps_seq_parameter_set_id: ue(v) code longer than 32 bits"},
      {"chroma 2^32 + 1, wraps to 1",
       WriteSps(With([](SpsFields &f) { f.chroma_format_idc = (1ull << 32) + 1; })),
       "chroma_format_idc: ue(v) code longer than 32 bits"},
      {"latency 2^32 - 1",
       WriteSps(With([](SpsFields &f) { f.max_latency_increase_plus1[0] = 0xffffffffu; })),
       "sps_max_latency_increase_plus1[0]: ue(v) code longer than 32 bits"},
  };
}

// Units one element beyond the edges of the accepted ones; each names the
// element refused.
struct OutOfRange {
  const char *name;
  // Run on default fields through With. The remaining fields must stay valid, or a check that
  // comes earlier would name another element.
  void (*set)(SpsFields &);
  // Looked for as part of the log, so text around it does not matter, but the value and both
  // bounds do.
  const char *message;
} const kOutOfRange[] = {
    {"forbidden_zero_bit", [](SpsFields &f) { f.forbidden_zero_bit = 1; },
     "forbidden_zero_bit:1 out of range [0,0]"},
    {"temporal id plus1 0", [](SpsFields &f) { f.temporal_id_plus1 = 0; },
     "nuh_temporal_id_plus1:0 out of range [1,7]"},
    {"8 sub-layers", [](SpsFields &f) { f.max_sub_layers_minus1 = 7; },
     "sps_max_sub_layers_minus1:7 out of range [0,6]"},
    {"one sub-layer, not nested", [](SpsFields &f) { f.temporal_id_nesting = 0; },
     "sps_temporal_id_nesting_flag:0 out of range [1,1]"},
    {"sps id 16", [](SpsFields &f) { f.sps_id = 16; },
     "sps_seq_parameter_set_id:16 out of range [0,15]"},
    {"sps id 255", [](SpsFields &f) { f.sps_id = 255; },
     "sps_seq_parameter_set_id:255 out of range [0,15]"},
    {"chroma 4", [](SpsFields &f) { f.chroma_format_idc = 4; },
     "chroma_format_idc:4 out of range [0,3]"},
    {"chroma 259, 3 in a byte", [](SpsFields &f) { f.chroma_format_idc = 259; },
     "chroma_format_idc:259 out of range [0,3]"},
    {"width 0", [](SpsFields &f) { f.width = 0; },
     "pic_width_in_luma_samples:0 out of range [1,65535]"},
    {"height 0", [](SpsFields &f) { f.height = 0; },
     "pic_height_in_luma_samples:0 out of range [1,65535]"},
    {"width 65536, 0 in 16 bits", [](SpsFields &f) { f.width = 65536; },
     "pic_width_in_luma_samples:65536 out of range [1,65535]"},
    {"height 2^32 - 2", [](SpsFields &f) { f.height = 0xfffffffeu; },
     "pic_height_in_luma_samples:4294967294 out of range [1,65535]"},
    {"width 65535", [](SpsFields &f) { f.width = 65535; },
     "picture 65535x240 is not a whole number of 8x8 coding blocks"},
    {"width 324", [](SpsFields &f) { f.width = 324; },
     "picture 324x240 is not a whole number of 8x8 coding blocks"},
    {"height 244", [](SpsFields &f) { f.height = 244; },
     "picture 320x244 is not a whole number of 8x8 coding blocks"},
    {"width 328 in 16x16 coding blocks",
     [](SpsFields &f) {
       // A multiple of 8 but not of 16 (20.5 blocks), so it is the larger coding block set below
       // that makes this width invalid.
       f.width = 328;
       f.log2_min_cb_minus3 = 1;
       // Keeps the CTB at 64 now that the smallest block is 16: 16 << 2.
       f.log2_diff_max_min_cb = 2;
     },
     "picture 328x240 is not a whole number of 16x16 coding blocks"},
    {"window left 4:2:0",
     [](SpsFields &f) {
       f.conformance_window = true;
       // 160 units of two samples would remove all 320 columns; 159 is the most that leaves
       // something.
       f.conf_win_offsets[0] = 160;
       f.conf_win_offsets[1] = 0;
     },
     "conf_win_left_offset:160 out of range [0,159]"},
    {"window right 4:2:0",
     [](SpsFields &f) {
       f.conformance_window = true;
       f.conf_win_offsets[0] = 100;
       // The right bound depends on the left offset: 159 - 100 = 59 units are left.
       f.conf_win_offsets[1] = 60;
     },
     "conf_win_right_offset:60 out of range [0,59]"},
    {"window top 4:2:0",
     [](SpsFields &f) {
       f.conformance_window = true;
       // 120 units of two rows are the whole height of 240.
       f.conf_win_offsets[2] = 120;
       f.conf_win_offsets[3] = 0;
     },
     "conf_win_top_offset:120 out of range [0,119]"},
    {"window bottom 4:2:0",
     [](SpsFields &f) {
       f.conformance_window = true;
       f.conf_win_offsets[2] = 100;
       // After 100 units at the top, 119 - 100 = 19 remain for the bottom.
       f.conf_win_offsets[3] = 20;
     },
     "conf_win_bottom_offset:20 out of range [0,19]"},
    {"window right 4:4:4",
     [](SpsFields &f) {
       f.chroma_format_idc = 3;
       f.conformance_window = true;
       f.conf_win_offsets[0] = 300;
       // Units are single samples in 4:4:4, so the bound is 319 - 300 = 19.
       f.conf_win_offsets[1] = 20;
     },
     "conf_win_right_offset:20 out of range [0,19]"},
    {"window bottom 4:2:2",
     [](SpsFields &f) {
       f.chroma_format_idc = 2;
       f.conformance_window = true;
       f.conf_win_offsets[2] = 200;
       // Rows are not subsampled in 4:2:2, which makes the bound 239 - 200 = 39.
       f.conf_win_offsets[3] = 40;
     },
     "conf_win_bottom_offset:40 out of range [0,39]"},
    {"luma depth 17", [](SpsFields &f) { f.bit_depth_luma_minus8 = 9; },
     "bit_depth_luma_minus8:9 out of range [0,8]"},
    {"chroma depth 17", [](SpsFields &f) { f.bit_depth_chroma_minus8 = 9; },
     "bit_depth_chroma_minus8:9 out of range [0,8]"},
    {"poc lsb 17 bits", [](SpsFields &f) { f.log2_max_poc_lsb_minus4 = 13; },
     "log2_max_pic_order_cnt_lsb_minus4:13 out of range [0,12]"},
    {"17 pictures", [](SpsFields &f) { f.max_dec_pic_buffering_minus1[0] = 16; },
     "sps_max_dec_pic_buffering_minus1[0]:16 out of range [0,15]"},
    {"fewer pictures for sub-layer 1",
     [](SpsFields &f) {
       f.max_sub_layers_minus1 = 1;
       // Below the 4 of sub-layer 0, which is the lower bound for the next one; a higher sub-layer
       // may not have fewer pictures.
       f.max_dec_pic_buffering_minus1[1] = 3;
       f.max_num_reorder_pics[1] = 2;
     },
     "sps_max_dec_pic_buffering_minus1[1]:3 out of range [4,15]"},
    {"reordering more than buffered", [](SpsFields &f) { f.max_num_reorder_pics[0] = 5; },
     "sps_max_num_reorder_pics[0]:5 out of range [0,4]"},
    {"less reordering for sub-layer 2",
     [](SpsFields &f) {
       f.max_sub_layers_minus1 = 2;
       // The range [3,6] is built from two neighbours: the reorder count of sub-layer 1 below and
       // the buffering value of sub-layer 2 above.
       f.max_num_reorder_pics[2] = 2;
     },
     "sps_max_num_reorder_pics[2]:2 out of range [3,6]"},
    {"coding blocks 128", [](SpsFields &f) { f.log2_min_cb_minus3 = 4; },
     "log2_min_luma_coding_block_size_minus3:4 out of range [0,3]"},
    {"CTB 128", [](SpsFields &f) { f.log2_diff_max_min_cb = 4; },
     "log2_diff_max_min_luma_coding_block_size:4 out of range [1,3]"},
    {"CTB 8", [](SpsFields &f) { f.log2_diff_max_min_cb = 0; },
     "log2_diff_max_min_luma_coding_block_size:0 out of range [1,3]"},
    {"CTB 128 from 32",
     [](SpsFields &f) {
       f.log2_min_cb_minus3 = 2;
       // 32 << 2 is 128, past the largest CTB of 64. The lower bound is 0 here and 1 for blocks of
       // 8, because the CTB must be at least 16.
       f.log2_diff_max_min_cb = 2;
     },
     "log2_diff_max_min_luma_coding_block_size:2 out of range [0,1]"},
    {"smallest transform as large as the coding block",
     [](SpsFields &f) { f.log2_min_tb_minus2 = 1; },
     "log2_min_luma_transform_block_size_minus2:1 out of range [0,0]"},
    {"transforms 64", [](SpsFields &f) { f.log2_diff_max_min_tb = 4; },
     "log2_diff_max_min_luma_transform_block_size:4 out of range [0,3]"},
    {"transforms larger than the CTB",
     [](SpsFields &f) {
       f.log2_diff_max_min_cb = 1;
       // 4 << 3 gives transforms of 32 in a CTB of 16. The CTB lowers the bound to 2, where a
       // larger one would allow 3.
       f.log2_diff_max_min_tb = 3;
     },
     "log2_diff_max_min_luma_transform_block_size:3 out of range [0,2]"},
    {"inter transform tree 5 deep", [](SpsFields &f) { f.max_transform_hierarchy_depth_inter = 5; },
     "max_transform_hierarchy_depth_inter:5 out of range [0,4]"},
    {"intra transform tree 3 deep in CTB 16",
     [](SpsFields &f) {
       f.log2_diff_max_min_cb = 1;
       f.log2_diff_max_min_tb = 2;
       // At its own limit of 2, so that the intra depth is the first element out of range.
       f.max_transform_hierarchy_depth_inter = 2;
       f.max_transform_hierarchy_depth_intra = 3;
     },
     "max_transform_hierarchy_depth_intra:3 out of range [0,2]"},
    // Were not read at all.
    {"65 short-term sets",
     [](SpsFields &f) {
       f.reference_sets = true;
       f.num_short_term_ref_pic_sets = 65;
     },
     "num_short_term_ref_pic_sets:65 out of range [0,64]"},
    {"33 long-term pictures",
     [](SpsFields &f) {
       f.reference_sets = true;
       f.long_term_ref_pics = true;
       f.num_long_term_ref_pics_sps = 33;
     },
     "num_long_term_ref_pics_sps:33 out of range [0,32]"},
};

// Runs the damaged units and the out-of-range ones through the same checks: refused, for the
// stated reason, and with the record untouched. The reason matters because a unit refused by some
// other check would hide that the intended one is gone.
TEST(H265SpsTest, RefusedUnits) {
  std::vector<RefusedSps> cases = RefusedUnits();
  for (const OutOfRange &c : kOutOfRange)
    cases.push_back({c.name, WriteSps(With(c.set)), c.message});
  for (const RefusedSps &c : cases) {
    SCOPED_TRACE(c.name);
    // An empty unit is refused for its length alone and would say nothing about the case.
    ASSERT_FALSE(c.nal.empty());
    H265RawSPS sps, before;
    // The fill makes any stored member visible, even a stored zero. Copying the filled bytes,
    // padding included, is what allows memcmp over the whole struct afterwards.
    memset(&sps, 0xee, sizeof(sps));
    memcpy(&before, &sps, sizeof(sps));
    bool parsed = true;
    std::string log = CaptureLog([&] { parsed = Parse(c.nal, sps); });
    EXPECT_FALSE(parsed);
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(memcmp(&sps, &before, sizeof(sps)), 0) << "a refused unit changed the record";
  }
}

// Cuts the unit at every byte. The whole unit has to parse first, so that the refusals can be put
// down to the missing bytes.
TEST(H265SpsTest, TruncatedDataIsRefused) {
  SpsFields fields;
  // With trailing bits the last byte might hold no field at all, and the unit cut by one byte
  // could still be complete.
  fields.trailing_bits = false; // the last byte ends right after the parsed fields
  fields.max_sub_layers_minus1 = 1;
  std::vector<uint8_t> nal = WriteSps(fields);
  auto sps = Zeroed<H265RawSPS>();
  ASSERT_TRUE(Parse(nal, sps));
  // Starts at 1, as a length of 0 is covered by RefusedInputs, and stops one short of the full
  // unit.
  for (size_t length = 1; length < nal.size(); ++length) {
    std::vector<uint8_t> prefix(nal.begin(), nal.begin() + long(length));
    EXPECT_FALSE(Parse(prefix, sps)) << length << " of " << nal.size() << " bytes";
  }
}

} // namespace
