#include "cbs/cbs_h264.h"

#define CBS_LOG(...) CLog(LogicLayerLogger(), kLogError, "cbs_h264", __func__, __LINE__, __VA_ARGS__)

bool H264HrdBitstream::CheckHrdParamValid(H264RawHRD &hrd) {
  if (hrd.cpb_cnt_minus1 > 31) {
    CBS_LOG("cpb_cnt_minus1:%u out of range [0,31] \n", hrd.cpb_cnt_minus1);
    return false;
  }
  for (int i = 0; i <= hrd.cpb_cnt_minus1; ++i) {
    if (hrd.bit_rate_value_minus1[i] == UINT32_MAX) {
      CBS_LOG("bit_rate_value_minus1:%u out of range [0, UINT32_MAX - 1] %d\n",
              hrd.bit_rate_value_minus1[i], i);
      return false;
    }
    if (hrd.cpb_size_value_minus1[i] == UINT32_MAX) {
      CBS_LOG("cpb_size_value_minus1:%u out of range [0, UINT32_MAX - 1] %d\n",
              hrd.cpb_size_value_minus1[i], i);
      return false;
    }
  }
  return true;
}

bool H264HrdBitstream::BuildPackedHrdBitStream(H264RawHRD &hrd) {
  if (!CheckHrdParamValid(hrd))
    return false;
  BitstreamStart();
  BitstreamPutUe(hrd.cpb_cnt_minus1);
  BitstreamPutUi(hrd.bit_rate_scale, 4);
  BitstreamPutUi(hrd.cpb_size_scale, 4);
  for (int i = 0; i <= hrd.cpb_cnt_minus1; ++i) {
    BitstreamPutUe(hrd.bit_rate_value_minus1[i]);
    BitstreamPutUe(hrd.cpb_size_value_minus1[i]);
    BitstreamPutUi(hrd.cbr_flag[i], 1);
  }
  BitstreamPutUi(hrd.initial_cpb_removal_delay_length_minus1, 5);
  BitstreamPutUi(hrd.cpb_removal_delay_length_minus1, 5);
  BitstreamPutUi(hrd.dpb_output_delay_length_minus1, 5);
  BitstreamPutUi(hrd.time_offset_length, 5);
  return !BitstreamFailed();
}

bool H264VuiBitstream::CheckVuiParamValid(H264RawVUI &vui) {
  if (vui.chroma_loc_info_present_flag) {
    if (vui.chroma_sample_loc_type_bottom_field > 5) {
      CBS_LOG("chroma_sample_loc_type_bottom_field:%u out of range [0,5] \n",
              vui.chroma_sample_loc_type_bottom_field);
      return false;
    }
    if (vui.chroma_sample_loc_type_top_field > 5) {
      CBS_LOG("chroma_sample_loc_type_top_field:%u out of range [0,5] \n",
              vui.chroma_sample_loc_type_top_field);
      return false;
    }
  }
  if (vui.timing_info_present_flag) {
    if (vui.num_units_in_tick == 0) {
      CBS_LOG("num_units_in_tick:%u out of range [1,UINT32_MAX] \n", vui.num_units_in_tick);
      return false;
    }
    if (vui.time_scale == 0) {
      CBS_LOG("time_scale:%u out of range [1,UINT32_MAX] \n", vui.time_scale);
      return false;
    }
  }
  if (vui.bitstream_restriction_flag) {
    struct {
      uint8_t value;
      const char *format;
    } const limited[] = {
        {vui.max_bytes_per_pic_denom, "max_bytes_per_pic_denom:%u out of range [0,16] \n"},
        {vui.max_bits_per_mb_denom, "max_bits_per_mb_denom:%u out of range [0,16] \n"},
        {vui.log2_max_mv_length_horizontal, "log2_max_mv_length_horizontal:%u out of range [0,16] \n"},
        {vui.log2_max_mv_length_vertical, "log2_max_mv_length_vertical:%u out of range [0,16] \n"},
        {vui.max_num_reorder_frames, "max_num_reorder_frames:%u out of range [0,16] \n"},
        {vui.max_dec_frame_buffering, "max_dec_frame_buffering:%u out of range [0,16] \n"},
    };
    for (const auto &field : limited) {
      if (field.value > 16) {
        CLog(LogicLayerLogger(), kLogError, "cbs_h264", __func__, __LINE__, field.format, field.value);
        return false;
      }
    }
  }
  if (vui.nal_hrd_parameters_present_flag && !CheckHrdParamValid(vui.nal_hrd_parameters))
    return false;
  if (vui.vcl_hrd_parameters_present_flag && !CheckHrdParamValid(vui.vcl_hrd_parameters))
    return false;
  return true;
}

bool H264VuiBitstream::BuildPackedVuiBitstream(H264RawVUI &vui) {
  if (!CheckVuiParamValid(vui))
    return false;
  BitstreamStart();
  BitstreamPutUi(vui.aspect_ratio_info_present_flag, 1);
  if (vui.aspect_ratio_info_present_flag) {
    BitstreamPutUi(vui.aspect_ratio_idc, 8);
    if (vui.aspect_ratio_idc == 255) {  // Extended_SAR
      BitstreamPutUi(vui.sar_width, 16);
      BitstreamPutUi(vui.sar_height, 16);
    }
  }
  BitstreamPutUi(vui.overscan_info_present_flag, 1);
  if (vui.overscan_info_present_flag)
    BitstreamPutUi(vui.overscan_appropriate_flag, 1);
  BitstreamPutUi(vui.video_signal_type_present_flag, 1);
  if (vui.video_signal_type_present_flag) {
    BitstreamPutUi(vui.video_format, 3);
    BitstreamPutUi(vui.video_full_range_flag, 1);
    BitstreamPutUi(vui.colour_description_present_flag, 1);
    if (vui.colour_description_present_flag) {
      BitstreamPutUi(vui.colour_primaries, 8);
      BitstreamPutUi(vui.transfer_characteristics, 8);
      BitstreamPutUi(vui.matrix_coefficients, 8);
    }
  }
  BitstreamPutUi(vui.chroma_loc_info_present_flag, 1);
  if (vui.chroma_loc_info_present_flag) {
    BitstreamPutUe(vui.chroma_sample_loc_type_top_field);
    BitstreamPutUe(vui.chroma_sample_loc_type_bottom_field);
  }
  BitstreamPutUi(vui.timing_info_present_flag, 1);
  if (vui.timing_info_present_flag) {
    BitstreamPutUi(vui.num_units_in_tick, 32);
    BitstreamPutUi(vui.time_scale, 32);
    BitstreamPutUi(vui.fixed_frame_rate_flag, 1);
  }
  BitstreamPutUi(vui.nal_hrd_parameters_present_flag, 1);
  if (vui.nal_hrd_parameters_present_flag && !BuildPackedHrdBitStream(vui.nal_hrd_parameters))
    return false;
  BitstreamPutUi(vui.vcl_hrd_parameters_present_flag, 1);
  if (vui.vcl_hrd_parameters_present_flag && !BuildPackedHrdBitStream(vui.vcl_hrd_parameters))
    return false;
  if (vui.nal_hrd_parameters_present_flag || vui.vcl_hrd_parameters_present_flag)
    BitstreamPutUi(vui.low_delay_hrd_flag, 1);
  BitstreamPutUi(vui.pic_struct_present_flag, 1);
  BitstreamPutUi(vui.bitstream_restriction_flag, 1);
  if (vui.bitstream_restriction_flag) {
    BitstreamPutUi(vui.motion_vectors_over_pic_boundaries_flag, 1);
    BitstreamPutUe(vui.max_bytes_per_pic_denom);
    BitstreamPutUe(vui.max_bits_per_mb_denom);
    BitstreamPutUe(vui.log2_max_mv_length_horizontal);
    BitstreamPutUe(vui.log2_max_mv_length_vertical);
    BitstreamPutUe(vui.max_num_reorder_frames);
    BitstreamPutUe(vui.max_dec_frame_buffering);
  }
  return !BitstreamFailed();
}
