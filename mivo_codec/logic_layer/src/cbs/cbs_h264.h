// H.264 VUI and HRD parameter records and their writers (vui_parameters()
// and hrd_parameters() of H.264 Annex E).
#pragma once

#include <cstdint>

#include "cbs/bitstream.h"

struct H264RawHRD {
  uint8_t cpb_cnt_minus1;
  uint8_t bit_rate_scale;
  uint8_t cpb_size_scale;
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

class MIVO_EXPORT H264HrdBitstream : public BitstreamOperate {
public:
  bool CheckHrdParamValid(H264RawHRD &hrd);
  // Checks, then appends hrd_parameters(); writes nothing when the check fails.
  bool BuildPackedHrdBitStream(H264RawHRD &hrd);
};

class MIVO_EXPORT H264VuiBitstream : public H264HrdBitstream {
public:
  bool CheckVuiParamValid(H264RawVUI &vui);
  // Checks, then appends vui_parameters() with its nested HRD sets.
  bool BuildPackedVuiBitstream(H264RawVUI &vui);
};
