// Syntax records of the H.264 and H.265 video usability information and
// hypothetical reference decoder parameters, as the header writers take
// them. They cross the library boundary inside the encoders' VUI and HRD
// parameter records, so their layout is part of the contract.
#pragma once

#include <cstdint>

// Holds the stream parameters as flat values without pointers or methods, so a record can be
// copied whole and owns nothing. The H.264 usability record embeds this one twice, once for NAL
// and once for VCL; the H.265 one embeds a single decoder record, which carries seven sub-layer
// entries for each of the two. A flag whose name ends in present_flag says whether the values it
// governs are coded in the stream. Nothing here checks a range, so whoever fills a record has to
// keep counts within the array sizes.
struct H264RawHRD {
  // Entries in use less one: 0 means one entry and 31 fills the arrays of 32 below.
  uint8_t cpb_cnt_minus1;
  uint8_t bit_rate_scale;
  uint8_t cpb_size_scale;
  // Combined with bit_rate_scale as (value + 1) * 2^(6 + scale) bits per second: 15624 at scale 0
  // gives 15625 * 64 = 1000000.
  uint32_t bit_rate_value_minus1[32];
  uint32_t cpb_size_value_minus1[32];
  uint8_t cbr_flag[32];
  uint8_t initial_cpb_removal_delay_length_minus1;
  uint8_t cpb_removal_delay_length_minus1;
  uint8_t dpb_output_delay_length_minus1;
  uint8_t time_offset_length;
};

struct H264RawVUI {
  uint8_t aspect_ratio_info_present_flag;
  uint8_t aspect_ratio_idc;
  // Read when aspect_ratio_idc is 255, the code for an explicit ratio; other codes pick a ratio
  // from the standard's table.
  uint16_t sar_width;
  uint16_t sar_height;
  uint8_t overscan_info_present_flag;
  uint8_t overscan_appropriate_flag;
  uint8_t video_signal_type_present_flag;
  uint8_t video_format;
  uint8_t video_full_range_flag;
  uint8_t colour_description_present_flag;
  uint8_t colour_primaries;
  uint8_t transfer_characteristics;
  uint8_t matrix_coefficients;
  uint8_t chroma_loc_info_present_flag;
  uint8_t chroma_sample_loc_type_top_field;
  uint8_t chroma_sample_loc_type_bottom_field;
  uint8_t timing_info_present_flag;
  // H.264 counts two ticks to a frame, so 25 frames per second is num_units_in_tick 1 with
  // time_scale 50.
  uint32_t num_units_in_tick;
  uint32_t time_scale;
  uint8_t fixed_frame_rate_flag;
  uint8_t nal_hrd_parameters_present_flag;
  H264RawHRD nal_hrd_parameters;
  uint8_t vcl_hrd_parameters_present_flag;
  H264RawHRD vcl_hrd_parameters;
  uint8_t low_delay_hrd_flag;
  uint8_t pic_struct_present_flag;
  uint8_t bitstream_restriction_flag;
  uint8_t motion_vectors_over_pic_boundaries_flag;
  uint8_t max_bytes_per_pic_denom;
  uint8_t max_bits_per_mb_denom;
  uint8_t log2_max_mv_length_horizontal;
  uint8_t log2_max_mv_length_vertical;
  uint8_t max_num_reorder_frames;
  uint8_t max_dec_frame_buffering;
};

struct H265RawSubLayerHRDParameters {
  uint32_t bit_rate_value_minus1[32];
  uint32_t cpb_size_value_minus1[32];
  uint32_t cpb_size_du_value_minus1[32];
  uint32_t bit_rate_du_value_minus1[32];
  uint8_t cbr_flag[32];
};

struct H265RawHRDParameters {
  uint8_t nal_hrd_parameters_present_flag;
  uint8_t vcl_hrd_parameters_present_flag;
  uint8_t sub_pic_hrd_params_present_flag;
  uint8_t tick_divisor_minus2;
  uint8_t du_cpb_removal_delay_increment_length_minus1;
  uint8_t sub_pic_cpb_params_in_pic_timing_sei_flag;
  uint8_t dpb_output_delay_du_length_minus1;
  uint8_t bit_rate_scale;
  uint8_t cpb_size_scale;
  uint8_t cpb_size_du_scale;
  uint8_t initial_cpb_removal_delay_length_minus1;
  uint8_t au_cpb_removal_delay_length_minus1;
  uint8_t dpb_output_delay_length_minus1;
  uint8_t max_num_sub_layers_minus1; // hrd_parameters()'s maxNumSubLayersMinus1
  // The arrays of seven are indexed by sub-layer from 0 to max_num_sub_layers_minus1, whose
  // largest value is therefore 6.
  uint8_t fixed_pic_rate_general_flag[7];
  uint8_t fixed_pic_rate_within_cvs_flag[7];
  uint16_t elemental_duration_in_tc_minus1[7];
  uint8_t low_delay_hrd_flag[7];
  uint8_t cpb_cnt_minus1[7];
  H265RawSubLayerHRDParameters nal_sub_layer_hrd_parameters[7];
  H265RawSubLayerHRDParameters vcl_sub_layer_hrd_parameters[7];
};

struct H265RawVUI {
  uint8_t aspect_ratio_info_present_flag;
  uint8_t aspect_ratio_idc;
  uint16_t sar_width;
  uint16_t sar_height;
  uint8_t overscan_info_present_flag;
  uint8_t overscan_appropriate_flag;
  uint8_t video_signal_type_present_flag;
  uint8_t video_format;
  uint8_t video_full_range_flag;
  uint8_t colour_description_present_flag;
  uint8_t colour_primaries;
  uint8_t transfer_characteristics;
  uint8_t matrix_coeffs;
  uint8_t chroma_loc_info_present_flag;
  uint8_t chroma_sample_loc_type_top_field;
  uint8_t chroma_sample_loc_type_bottom_field;
  uint8_t neutral_chroma_indication_flag;
  uint8_t field_seq_flag;
  uint8_t frame_field_info_present_flag;
  uint8_t default_display_window_flag;
  uint16_t def_disp_win_left_offset;
  uint16_t def_disp_win_right_offset;
  uint16_t def_disp_win_top_offset;
  uint16_t def_disp_win_bottom_offset;
  uint8_t vui_timing_info_present_flag;
  // H.265 counts one tick to a picture, unlike the H.264 record: 25 pictures per second is 1 here
  // with vui_time_scale 25.
  uint32_t vui_num_units_in_tick;
  uint32_t vui_time_scale;
  uint8_t vui_poc_proportional_to_timing_flag;
  uint32_t vui_num_ticks_poc_diff_one_minus1;
  uint8_t vui_hrd_parameters_present_flag;
  H265RawHRDParameters hrd_parameters;
  uint8_t bitstream_restriction_flag;
  uint8_t tiles_fixed_structure_flag;
  uint8_t motion_vectors_over_pic_boundaries_flag;
  uint8_t restricted_ref_pic_lists_flag;
  uint16_t min_spatial_segmentation_idc;
  uint8_t max_bytes_per_pic_denom;
  uint8_t max_bits_per_min_cu_denom;
  uint8_t log2_max_mv_length_horizontal;
  uint8_t log2_max_mv_length_vertical;
};
