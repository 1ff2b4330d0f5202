// Compares the VUI/HRD writers and the SPS parser with streams made by x264
// and x265, whose headers ffmpeg's trace_headers filter prints bit by bit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "bit_string.h"
#include "cbs/cbs_h264.h"
#include "cbs/cbs_h265.h"
#include "cbs_oracle.h"

namespace {

using namespace cbs_oracle;

using H264OracleTest = CbsOracleTest;
using H265OracleTest = CbsOracleTest;

// The cursor starts at the first VUI element, and ReadH264Vui both fills the struct and moves the
// cursor on. TakenBits must therefore be asked for only after the read, when it covers the same
// elements the writer was given.
TEST_P(H264OracleTest, VuiWriterMatchesTheEncoder) {
  TraceCursor cursor(trace_, "aspect_ratio_info_present_flag");
  // ASSERT rather than EXPECT, because without a start position there is nothing to read and the
  // comparison below would mean nothing.
  ASSERT_TRUE(cursor.found()) << "the stream has no VUI";
  H264RawVUI vui = ReadH264Vui(cursor);
  Owned<H264VuiBitstream> writer;
  ASSERT_TRUE(writer.BuildPackedVuiBitstream(vui));
  // Comparing bits instead of decoded values also catches an element written with the wrong width
  // or in the wrong order.
  EXPECT_EQ(BitString(writer), cursor.TakenBits());
}

TEST_P(H265OracleTest, VuiWriterMatchesTheEncoder) {
  // The H.265 VUI may hold HRD parameters that repeat per sub-layer, so its reader needs a count
  // that lies in the SPS ahead of the VUI. The map supplies it by name; operator[] yields 0 for a
  // missing name, which means one sub-layer.
  std::map<std::string, long long> values = TraceValues();
  TraceCursor cursor(trace_, "aspect_ratio_info_present_flag");
  ASSERT_TRUE(cursor.found()) << "the stream has no VUI";
  H265RawVUI vui;
  // Elements that the stream leaves out stay zero, so the writer never sees indeterminate values.
  memset(&vui, 0, sizeof(vui));
  ReadH265Vui(cursor, vui, int(values["sps_max_sub_layers_minus1"]));
  Owned<H265VuiBitstream> writer;
  ASSERT_TRUE(writer.BuildPackedVuiBitstream(vui));
  EXPECT_EQ(BitString(writer), cursor.TakenBits());
}

TEST_P(H265OracleTest, SpsParserReadsWhatTheEncoderWrote) {
  std::map<std::string, long long> trace = TraceValues();
  std::vector<uint8_t> nal = FirstH265Sps(stream_);
  // An empty unit would leave the parser and the cut further down without bytes to work on.
  ASSERT_FALSE(nal.empty());
  H265RawSPS sps;
  memset(&sps, 0, sizeof(sps));
  ASSERT_TRUE(ParseH265SpsBitstream(sps, reinterpret_cast<signed char *>(nal.data()),
                                    uint32_t(nal.size())));

  const H265RawProfileTierLevel &ptl = sps.profile_tier_level;
  // Each string is a lookup key into the trace and must match the name printed there exactly,
  // including any index in brackets.
  std::vector<std::pair<std::string, long long>> parsed = {
      {"forbidden_zero_bit", sps.forbidden_zero_bit},
      {"nal_unit_type", sps.nal_unit_type},
      {"nuh_layer_id", sps.nuh_layer_id},
      {"nuh_temporal_id_plus1", sps.nuh_temporal_id_plus1},
      {"sps_video_parameter_set_id", sps.sps_video_parameter_set_id},
      {"sps_max_sub_layers_minus1", sps.sps_max_sub_layers_minus1},
      {"sps_temporal_id_nesting_flag", sps.sps_temporal_id_nesting_flag},
      {"general_profile_space", ptl.general_profile_space},
      {"general_tier_flag", ptl.general_tier_flag},
      {"general_profile_idc", ptl.general_profile_idc},
      {"general_progressive_source_flag", ptl.general_progressive_source_flag},
      {"general_interlaced_source_flag", ptl.general_interlaced_source_flag},
      {"general_non_packed_constraint_flag", ptl.general_non_packed_constraint_flag},
      {"general_frame_only_constraint_flag", ptl.general_frame_only_constraint_flag},
      {"general_inbld_flag", ptl.general_inbld_flag},
      {"general_level_idc", ptl.general_level_idc},
      {"sps_seq_parameter_set_id", sps.sps_seq_parameter_set_id},
      {"chroma_format_idc", sps.chroma_format_idc},
      {"pic_width_in_luma_samples", sps.pic_width_in_luma_samples},
      {"pic_height_in_luma_samples", sps.pic_height_in_luma_samples},
      {"conformance_window_flag", sps.conformance_window_flag},
      {"bit_depth_luma_minus8", sps.bit_depth_luma_minus8},
      {"bit_depth_chroma_minus8", sps.bit_depth_chroma_minus8},
      {"log2_max_pic_order_cnt_lsb_minus4", sps.log2_max_pic_order_cnt_lsb_minus4},
      {"sps_sub_layer_ordering_info_present_flag", sps.sps_sub_layer_ordering_info_present_flag},
      {"log2_min_luma_coding_block_size_minus3", sps.log2_min_luma_coding_block_size_minus3},
      {"log2_diff_max_min_luma_coding_block_size", sps.log2_diff_max_min_luma_coding_block_size},
      {"log2_min_luma_transform_block_size_minus2", sps.log2_min_luma_transform_block_size_minus2},
      {"log2_diff_max_min_luma_transform_block_size",
       sps.log2_diff_max_min_luma_transform_block_size},
      {"max_transform_hierarchy_depth_inter", sps.max_transform_hierarchy_depth_inter},
      {"max_transform_hierarchy_depth_intra", sps.max_transform_hierarchy_depth_intra},
      {"scaling_list_enabled_flag", sps.scaling_list_enabled_flag},
  };
  for (int j = 0; j < 32; ++j)
    parsed.emplace_back("general_profile_compatibility_flag[" + std::to_string(j) + "]",
                        ptl.general_profile_compatibility_flag[j]);
  // Sub-layer flags are coded for the layers below the highest one, hence the strict bound: a
  // value of 2 checks [0] and [1], and 0 checks none.
  for (int i = 0; i < sps.sps_max_sub_layers_minus1; ++i) {
    std::string index = "[" + std::to_string(i) + "]";
    parsed.emplace_back("sub_layer_profile_present_flag" + index,
                        ptl.sub_layer_profile_present_flag[i]);
    parsed.emplace_back("sub_layer_level_present_flag" + index,
                        ptl.sub_layer_level_present_flag[i]);
  }
  // The offsets are coded only when the flag is set. Adding them regardless would look up names
  // that the trace lacks and end the test.
  if (sps.conformance_window_flag) {
    parsed.emplace_back("conf_win_left_offset", sps.conf_win_left_offset);
    parsed.emplace_back("conf_win_right_offset", sps.conf_win_right_offset);
    parsed.emplace_back("conf_win_top_offset", sps.conf_win_top_offset);
    parsed.emplace_back("conf_win_bottom_offset", sps.conf_win_bottom_offset);
  }
  // Without the flag, only the entry of the highest sub-layer is coded. With
  // sps_max_sub_layers_minus1 at 2, a clear flag checks [2] alone, while a set flag checks [0],
  // [1] and [2].
  int first = sps.sps_sub_layer_ordering_info_present_flag ? 0 : sps.sps_max_sub_layers_minus1;
  for (int i = first; i <= sps.sps_max_sub_layers_minus1; ++i) {
    std::string index = "[" + std::to_string(i) + "]";
    parsed.emplace_back("sps_max_dec_pic_buffering_minus1" + index,
                        sps.sps_max_dec_pic_buffering_minus1[i]);
    parsed.emplace_back("sps_max_num_reorder_pics" + index, sps.sps_max_num_reorder_pics[i]);
    parsed.emplace_back("sps_max_latency_increase_plus1" + index,
                        sps.sps_max_latency_increase_plus1[i]);
  }
  for (const auto &[name, value] : parsed) {
    auto found = trace.find(name);
    // This has to stop the test, since the next line dereferences the iterator.
    ASSERT_NE(found, trace.end()) << name << " is not in the trace";
    EXPECT_EQ(value, found->second) << name;
  }
  // Cut anywhere before its last parsed byte, the unit is refused.
  std::vector<uint8_t> cut(nal.begin(), nal.begin() + 12);
  // Twelve bytes end inside the profile data: the NAL header takes 2, the next fields 1, and the
  // general profile and level 12, so at least 15 are needed.
  EXPECT_FALSE(ParseH265SpsBitstream(sps, reinterpret_cast<signed char *>(cut.data()),
                                     uint32_t(cut.size())));
}

// gtest appends this to the test name, so case names must be unique within a list and use only
// letters, digits and underscores.
std::string CaseName(const testing::TestParamInfo<OracleCase> &info) { return info.param.name; }

// Both aliases name one fixture class, but gtest registers suites by the written name, so each
// case list runs only the tests under its own alias.
INSTANTIATE_TEST_SUITE_P(X264, H264OracleTest, testing::ValuesIn(kH264Cases), CaseName);
INSTANTIATE_TEST_SUITE_P(X265, H265OracleTest, testing::ValuesIn(kH265Cases), CaseName);

} // namespace
