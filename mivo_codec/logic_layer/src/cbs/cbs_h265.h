// H.265 VUI and HRD parameter records and their writers (H.265 Annex E),
// and a parser of the leading part of a sequence parameter set.
#pragma once

#include <cstdint>

#include "cbs/bitstream.h"
#include "video_syntax_records.h"

struct H265RawProfileTierLevel {
  uint8_t general_profile_space;
  uint8_t general_tier_flag;
  uint8_t general_profile_idc;
  uint8_t general_profile_compatibility_flag[32];
  uint8_t general_progressive_source_flag;
  uint8_t general_interlaced_source_flag;
  uint8_t general_non_packed_constraint_flag;
  uint8_t general_frame_only_constraint_flag;
  uint8_t general_max_12bit_constraint_flag;
  uint8_t general_max_10bit_constraint_flag;
  uint8_t general_max_8bit_constraint_flag;
  uint8_t general_max_422chroma_constraint_flag;
  uint8_t general_max_420chroma_constraint_flag;
  uint8_t general_max_monochrome_constraint_flag;
  uint8_t general_intra_constraint_flag;
  uint8_t general_one_picture_only_constraint_flag;
  uint8_t general_lower_bit_rate_constraint_flag;
  uint8_t general_max_14bit_constraint_flag;
  uint8_t general_inbld_flag;
  uint8_t general_level_idc;
  uint8_t sub_layer_profile_present_flag[7];
  uint8_t sub_layer_level_present_flag[7];
  uint8_t sub_layer_profile_space[7];
  uint8_t sub_layer_tier_flag[7];
  uint8_t sub_layer_profile_idc[7];
  uint8_t sub_layer_profile_compatibility_flag[7][32];
  uint8_t sub_layer_progressive_source_flag[7];
  uint8_t sub_layer_interlaced_source_flag[7];
  uint8_t sub_layer_non_packed_constraint_flag[7];
  uint8_t sub_layer_frame_only_constraint_flag[7];
  uint8_t sub_layer_max_12bit_constraint_flag[7];
  uint8_t sub_layer_max_10bit_constraint_flag[7];
  uint8_t sub_layer_max_8bit_constraint_flag[7];
  uint8_t sub_layer_max_422chroma_constraint_flag[7];
  uint8_t sub_layer_max_420chroma_constraint_flag[7];
  uint8_t sub_layer_max_monochrome_constraint_flag[7];
  uint8_t sub_layer_intra_constraint_flag[7];
  uint8_t sub_layer_one_picture_only_constraint_flag[7];
  uint8_t sub_layer_lower_bit_rate_constraint_flag[7];
  uint8_t sub_layer_max_14bit_constraint_flag[7];
  uint8_t sub_layer_inbld_flag[7];
  uint8_t sub_layer_level_idc[7];
};
static_assert(sizeof(H265RawProfileTierLevel) == 422, "profile_tier_level record layout");

struct H265RawSPS {
  uint8_t forbidden_zero_bit;
  uint8_t nal_unit_type;
  uint8_t nuh_layer_id;
  uint8_t nuh_temporal_id_plus1;
  uint8_t sps_video_parameter_set_id;
  uint8_t sps_max_sub_layers_minus1;
  uint8_t sps_temporal_id_nesting_flag;
  H265RawProfileTierLevel profile_tier_level;
  uint8_t sps_seq_parameter_set_id;
  uint8_t chroma_format_idc;
  uint8_t separate_colour_plane_flag;
  uint16_t pic_width_in_luma_samples;
  uint16_t pic_height_in_luma_samples;
  uint8_t conformance_window_flag;
  uint16_t conf_win_left_offset;
  uint16_t conf_win_right_offset;
  uint16_t conf_win_top_offset;
  uint16_t conf_win_bottom_offset;
  uint8_t bit_depth_luma_minus8;
  uint8_t bit_depth_chroma_minus8;
  uint8_t log2_max_pic_order_cnt_lsb_minus4;
  uint8_t sps_sub_layer_ordering_info_present_flag;
  uint8_t sps_max_dec_pic_buffering_minus1[7];
  uint8_t sps_max_num_reorder_pics[7];
  uint32_t sps_max_latency_increase_plus1[7];
  uint8_t log2_min_luma_coding_block_size_minus3;
  uint8_t log2_diff_max_min_luma_coding_block_size;
  uint8_t log2_min_luma_transform_block_size_minus2;
  uint8_t log2_diff_max_min_luma_transform_block_size;
  uint8_t max_transform_hierarchy_depth_inter;
  uint8_t max_transform_hierarchy_depth_intra;
  uint8_t scaling_list_enabled_flag;
};

class MIVO_EXPORT H265SubHrdBitstream : public BitstreamOperate {
public:
  bool CheckSubHrdParamValid(H265RawSubLayerHRDParameters &sub_hrd, uint8_t cpb_cnt,
                             uint8_t sub_pic_hrd_params_present_flag);
  bool BuildPackedSubHrdBitStream(H265RawSubLayerHRDParameters &sub_hrd, uint8_t cpb_cnt,
                                  uint8_t sub_pic_hrd_params_present_flag);
};

class MIVO_EXPORT H265HrdBitstream : public H265SubHrdBitstream {
public:
  bool CheckHrdParamValid(H265RawHRDParameters &hrd);
  // Appends hrd_parameters(1, max_num_sub_layers_minus1).
  bool BuildPackedHrdBitStream(H265RawHRDParameters &hrd);
};

class MIVO_EXPORT H265VuiBitstream : public H265HrdBitstream {
public:
  bool CheckVuiParamValid(H265RawVUI &vui);
  bool BuildPackedVuiBitstream(H265RawVUI &vui);
};

// profile_tier_level(profile_present_flag, max_num_sub_layers_minus1). A
// sub-layer count outside 0..7 reads only the general part.
MIVO_EXPORT void ParseH265ProfileTierLevel(H265RawProfileTierLevel &ptl, BitstreamReadValue &reader,
                                           int profile_present_flag, int max_num_sub_layers_minus1);

// Parses an SPS NAL unit (with its start code) up to scaling_list_enabled_flag,
// then reads on to num_long_term_ref_pics_sps without storing, refusing more
// than 64 short-term reference picture sets (or a set beyond the picture
// buffer) and more than 32 long-term pictures; a unit that ends after
// scaling_list_enabled_flag is accepted as its last elements read as zeros.
// False for a missing start code, another NAL type, an element outside its
// range in H.265 7.4.3.2 (a picture size is also a whole number of minimum
// coding blocks, the conformance window lies inside the picture, and the
// block sizes stay within the 16..64 coding tree blocks of every profile),
// or data that ends before the last element read, holds a ue(v) code longer
// than 32 bits or, in the bytes read, a 00 00 00, 00 00 01 or 00 00 02
// sequence. A refused unit leaves the record as it was.
MIVO_EXPORT bool ParseH265SpsBitstream(H265RawSPS &sps, signed char *data, uint32_t size);
