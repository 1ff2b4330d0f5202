/*
 * Turns H.264 HRD and VUI records into the bits of their syntax structures. Each builder first
 * runs the matching check, so a refused record adds no bits, then puts the fields in syntax order
 * and reports whether the stream took them. The VUI builder writes its NAL and VCL HRD sets by
 * calling the inherited HRD builder on the same stream, so the nested bits land between the
 * surrounding VUI fields.
 */
#include "cbs/cbs_h264.h"

#include "cbs/cbs_common.h"

namespace {
constexpr const char *kUnit = "cbs_h264";
} // namespace

// The count is tested first and && stops there when it fails, because the CPB loop indexes the
// arrays up to cpb_cnt_minus1: 31 means 32 entries, and 32 is refused before an entry is read.
// H.264 has no decoding-unit values, hence false and the two null messages.
bool H264HrdBitstream::CheckHrdParamValid(H264RawHRD &hrd) {
  return CBS_CHECK_RANGES(
             kUnit, {hrd.cpb_cnt_minus1, 0, 31, "cpb_cnt_minus1:%u out of range [0,31] \n"}) &&
         CBS_CHECK_CPB_VALUES(kUnit, hrd, hrd.cpb_cnt_minus1, false,
                              {"bit_rate_value_minus1:%u out of range [0, UINT32_MAX - 1] %d\n",
                               "cpb_size_value_minus1:%u out of range [0, UINT32_MAX - 1] %d\n",
                               nullptr, nullptr});
}

bool H264HrdBitstream::BuildPackedHrdBitStream(H264RawHRD &hrd) {
  if (!CheckHrdParamValid(hrd))
    return false;
  BitstreamStart();
  BitstreamPutUe(hrd.cpb_cnt_minus1);
  BitstreamPutUi(hrd.bit_rate_scale, 4);
  BitstreamPutUi(hrd.cpb_size_scale, 4);
  cbs::PutCpbValues(*this, hrd, hrd.cpb_cnt_minus1, false);
  BitstreamPutUi(hrd.initial_cpb_removal_delay_length_minus1, 5);
  BitstreamPutUi(hrd.cpb_removal_delay_length_minus1, 5);
  BitstreamPutUi(hrd.dpb_output_delay_length_minus1, 5);
  BitstreamPutUi(hrd.time_offset_length, 5);
  return !BitstreamFailed();
}

bool H264VuiBitstream::CheckVuiParamValid(H264RawVUI &vui) {
  if (vui.chroma_loc_info_present_flag &&
      !CBS_CHECK_RANGES(kUnit,
                        {vui.chroma_sample_loc_type_bottom_field, 0, 5,
                         "chroma_sample_loc_type_bottom_field:%u out of range [0,5] \n"},
                        {vui.chroma_sample_loc_type_top_field, 0, 5,
                         "chroma_sample_loc_type_top_field:%u out of range [0,5] \n"}))
    return false;
  // With these bounds only zero fails. A frame lasts two ticks in H.264, so 1 unit and a scale of
  // 50 give 25 frames a second.
  if (vui.timing_info_present_flag &&
      !CBS_CHECK_RANGES(
          kUnit,
          {vui.num_units_in_tick, 1, UINT32_MAX,
           "num_units_in_tick:%u out of range [1,UINT32_MAX] \n"},
          {vui.time_scale, 1, UINT32_MAX, "time_scale:%u out of range [1,UINT32_MAX] \n"}))
    return false;
  if (vui.bitstream_restriction_flag &&
      !CBS_CHECK_RANGES(
          kUnit,
          {vui.max_bytes_per_pic_denom, 0, 16, "max_bytes_per_pic_denom:%u out of range [0,16] \n"},
          {vui.max_bits_per_mb_denom, 0, 16, "max_bits_per_mb_denom:%u out of range [0,16] \n"},
          {vui.log2_max_mv_length_horizontal, 0, 16,
           "log2_max_mv_length_horizontal:%u out of range [0,16] \n"},
          {vui.log2_max_mv_length_vertical, 0, 16,
           "log2_max_mv_length_vertical:%u out of range [0,16] \n"},
          {vui.max_num_reorder_frames, 0, 16, "max_num_reorder_frames:%u out of range [0,16] \n"},
          {vui.max_dec_frame_buffering, 0, 16,
           "max_dec_frame_buffering:%u out of range [0,16] \n"}))
    return false;
  // Both sets are checked before the VUI writes anything, so a bad VCL set cannot leave a
  // structure that stops halfway.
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
  cbs::PutVuiHead(*this, vui, vui.matrix_coefficients);
  BitstreamPutUi(vui.timing_info_present_flag, 1);
  if (vui.timing_info_present_flag) {
    BitstreamPutUi(vui.num_units_in_tick, 32);
    BitstreamPutUi(vui.time_scale, 32);
    BitstreamPutUi(vui.fixed_frame_rate_flag, 1);
  }
  BitstreamPutUi(vui.nal_hrd_parameters_present_flag, 1);
  // The set has already passed the check that this call repeats, so false here means the stream
  // failed.
  if (vui.nal_hrd_parameters_present_flag && !BuildPackedHrdBitStream(vui.nal_hrd_parameters))
    return false;
  BitstreamPutUi(vui.vcl_hrd_parameters_present_flag, 1);
  if (vui.vcl_hrd_parameters_present_flag && !BuildPackedHrdBitStream(vui.vcl_hrd_parameters))
    return false;
  // The syntax has this flag only after at least one HRD set; an extra bit would shift the fields
  // behind it.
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
