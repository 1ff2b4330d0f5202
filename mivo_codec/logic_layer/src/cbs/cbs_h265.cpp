/*
 * Writes H.265 VUI and HRD parameters and parses sequence parameter sets, refusing out-of-range
 * values in both directions. The VUI writer calls the HRD writer, and that one the sub-layer
 * writer, on one stream; each checks its record before its first bit. ParseH265SpsBitstream fills
 * a copy of the record through SpsReader, hands the profile part to ParseH265ProfileTierLevel and
 * lets SpsTailReader judge the reference picture sets. These share one reader, so elements must be
 * read in syntax order, and limits of later elements are derived from earlier accepted ones.
 */
#include "cbs/cbs_h265.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "cbs/cbs_common.h"

// Logs an error under the name and line of the function where it expands. Inside SpsReader that is
// InRange or Intact, not the parser that called them, so those messages carry the element name.
#define CBS_LOG(...)                                                                               \
  CLog(LogicLayerLogger(), kLogError, "cbs_h265", __func__, __LINE__, __VA_ARGS__)

namespace {

constexpr const char *kUnit = "cbs_h265";
// H.265 numbers temporal sub-layers 0 to 6, so a count stored as minus1 may reach 6.
constexpr int kMaxSubLayers = 7;

} // namespace

// cpb_cnt holds the count minus one: 0 checks one CPB entry and 31 checks 32. Larger values skip
// the loop, and BuildPackedSubHrdBitStream makes the same test before writing. CheckHrdParamValid
// refuses such a count before it calls this. The decoding-unit values are examined only when the
// sub-picture flag is set.
bool H265SubHrdBitstream::CheckSubHrdParamValid(H265RawSubLayerHRDParameters &sub_hrd,
                                                uint8_t cpb_cnt,
                                                uint8_t sub_pic_hrd_params_present_flag) {
  if (cpb_cnt > 31)
    return true;
  return CBS_CHECK_CPB_VALUES(
      kUnit, sub_hrd, cpb_cnt, sub_pic_hrd_params_present_flag != 0,
      {"bit_rate_value_minus1:%u out of range [0,UINT32_MAX - 1] i:%d sub_layer_count:%d\n",
       "cpb_size_value_minus1:%u out of range [0,UINT32_MAX - 1] i:%d sub_layer_count:%d\n",
       "cpb_size_du_value_minus1:%u out of range [0,UINT32_MAX - 1] i:%d sub_layer_count:%d\n",
       "bit_rate_du_value_minus1:%u out of range [0,UINT32_MAX - 1] i:%d sub_layer_count:%d\n"});
}

// Appends one sub-layer set of cpb_cnt + 1 entries. The sub-picture flag must be the one written
// in the enclosing HRD header, since a decoder learns from that bit whether two more values follow
// in each entry.
bool H265SubHrdBitstream::BuildPackedSubHrdBitStream(H265RawSubLayerHRDParameters &sub_hrd,
                                                     uint8_t cpb_cnt,
                                                     uint8_t sub_pic_hrd_params_present_flag) {
  if (!CheckSubHrdParamValid(sub_hrd, cpb_cnt, sub_pic_hrd_params_present_flag))
    return false;
  BitstreamStart();
  if (cpb_cnt <= 31)
    cbs::PutCpbValues(*this, sub_hrd, cpb_cnt, sub_pic_hrd_params_present_flag != 0);
  return !BitstreamFailed();
}

// Walks the sub-layers the writer will visit. Their number is bounded first because it drives the
// array index, and each cpb_cnt_minus1 before the sub-layer sets, whose loops run up to it. The
// elemental duration counts only where fixed_pic_rate_within_cvs_flag is set, the case in which
// the writer codes it.
bool H265HrdBitstream::CheckHrdParamValid(H265RawHRDParameters &hrd) {
  if (!CBS_CHECK_RANGES(kUnit, {hrd.max_num_sub_layers_minus1, 0, kMaxSubLayers - 1,
                                "max_num_sub_layers_minus1:%u out of range [0,6]\n"}))
    return false;
  for (int i = 0; i <= hrd.max_num_sub_layers_minus1; ++i) {
    if (hrd.fixed_pic_rate_within_cvs_flag[i] &&
        !CBS_CHECK_RANGES(kUnit, {hrd.elemental_duration_in_tc_minus1[i], 0, 2047,
                                  "elemental_duration_in_tc_minus1:%u out of range [0,2047]\n"}))
      return false;
    if (!CBS_CHECK_RANGES(
            kUnit, {hrd.cpb_cnt_minus1[i], 0, 31, "cpb_cnt_minus1:%u out of range [0,31]\n"}))
      return false;
    if (hrd.nal_hrd_parameters_present_flag &&
        !CheckSubHrdParamValid(hrd.nal_sub_layer_hrd_parameters[i], hrd.cpb_cnt_minus1[i],
                               hrd.sub_pic_hrd_params_present_flag))
      return false;
    if (hrd.vcl_hrd_parameters_present_flag &&
        !CheckSubHrdParamValid(hrd.vcl_sub_layer_hrd_parameters[i], hrd.cpb_cnt_minus1[i],
                               hrd.sub_pic_hrd_params_present_flag))
      return false;
  }
  return true;
}

// Writes the common part of hrd_parameters() and then one group per sub-layer.
// max_num_sub_layers_minus1 itself is not written: a decoder takes it from the enclosing parameter
// set, so the record has to hold the same value.
bool H265HrdBitstream::BuildPackedHrdBitStream(H265RawHRDParameters &hrd) {
  if (!CheckHrdParamValid(hrd))
    return false;
  BitstreamStart();
  BitstreamPutUi(hrd.nal_hrd_parameters_present_flag, 1);
  BitstreamPutUi(hrd.vcl_hrd_parameters_present_flag, 1);
  // Without a NAL or VCL set the syntax leaves out the scales and delay lengths; the per-sub-layer
  // flags below are still written.
  if (hrd.nal_hrd_parameters_present_flag || hrd.vcl_hrd_parameters_present_flag) {
    BitstreamPutUi(hrd.sub_pic_hrd_params_present_flag, 1);
    if (hrd.sub_pic_hrd_params_present_flag) {
      BitstreamPutUi(hrd.tick_divisor_minus2, 8);
      BitstreamPutUi(hrd.du_cpb_removal_delay_increment_length_minus1, 5);
      BitstreamPutUi(hrd.sub_pic_cpb_params_in_pic_timing_sei_flag, 1);
      BitstreamPutUi(hrd.dpb_output_delay_du_length_minus1, 5);
    }
    BitstreamPutUi(hrd.bit_rate_scale, 4);
    BitstreamPutUi(hrd.cpb_size_scale, 4);
    // The flag is tested a second time because this scale follows the two general scales, apart
    // from the other sub-picture fields.
    if (hrd.sub_pic_hrd_params_present_flag)
      BitstreamPutUi(hrd.cpb_size_du_scale, 4);
    BitstreamPutUi(hrd.initial_cpb_removal_delay_length_minus1, 5);
    BitstreamPutUi(hrd.au_cpb_removal_delay_length_minus1, 5);
    BitstreamPutUi(hrd.dpb_output_delay_length_minus1, 5);
  }
  for (int i = 0; i <= hrd.max_num_sub_layers_minus1; ++i) {
    // A set general flag makes a decoder infer the within-CVS flag as 1, which is why that flag is
    // written only in the other case. The caller therefore has to store both as 1.
    BitstreamPutUi(hrd.fixed_pic_rate_general_flag[i], 1);
    if (!hrd.fixed_pic_rate_general_flag[i])
      BitstreamPutUi(hrd.fixed_pic_rate_within_cvs_flag[i], 1);
    // The stored flags decide, as given by the caller; nothing is inferred.
    if (hrd.fixed_pic_rate_within_cvs_flag[i])
      BitstreamPutUe(hrd.elemental_duration_in_tc_minus1[i]);
    else
      BitstreamPutUi(hrd.low_delay_hrd_flag[i], 1);
    if (!hrd.low_delay_hrd_flag[i])
      BitstreamPutUe(hrd.cpb_cnt_minus1[i]);
    // Within each sub-layer the NAL set precedes the VCL set. Both passed the check before the
    // first bit went out, so false from either call comes from the stream.
    if (hrd.nal_hrd_parameters_present_flag &&
        !BuildPackedSubHrdBitStream(hrd.nal_sub_layer_hrd_parameters[i], hrd.cpb_cnt_minus1[i],
                                    hrd.sub_pic_hrd_params_present_flag))
      return false;
    if (hrd.vcl_hrd_parameters_present_flag &&
        !BuildPackedSubHrdBitStream(hrd.vcl_sub_layer_hrd_parameters[i], hrd.cpb_cnt_minus1[i],
                                    hrd.sub_pic_hrd_params_present_flag))
      return false;
  }
  return !BitstreamFailed();
}

// Fields behind a clear presence flag are not examined, as the writer leaves them out. The HRD set
// is nested under the timing flag just as in the writer, so without timing information its
// contents do not matter.
bool H265VuiBitstream::CheckVuiParamValid(H265RawVUI &vui) {
  if (vui.chroma_loc_info_present_flag &&
      !CBS_CHECK_RANGES(kUnit,
                        {vui.chroma_sample_loc_type_top_field, 0, 5,
                         "chroma_sample_loc_type_top_field:%u out of range [0,5]\n"},
                        {vui.chroma_sample_loc_type_bottom_field, 0, 5,
                         "chroma_sample_loc_type_bottom_field:%u out of range [0,5]\n"}))
    return false;
  if (vui.default_display_window_flag &&
      !CBS_CHECK_RANGES(kUnit,
                        {vui.def_disp_win_left_offset, 0, 16384,
                         "def_disp_win_left_offset:%u out of range [0,16384]\n"},
                        {vui.def_disp_win_right_offset, 0, 16384,
                         "def_disp_win_right_offset:%u out of range [0,16384]\n"},
                        {vui.def_disp_win_top_offset, 0, 16384,
                         "def_disp_win_top_offset:%u out of range [0,16384]\n"},
                        {vui.def_disp_win_bottom_offset, 0, 16384,
                         "def_disp_win_bottom_offset:%u out of range [0,16384]\n"}))
    return false;
  if (vui.vui_timing_info_present_flag) {
    if (!CBS_CHECK_RANGES(
            kUnit,
            {vui.vui_num_units_in_tick, 1, UINT32_MAX,
             "vui_num_units_in_tick:%u out of range [1,UINT32_MAX]\n"},
            {vui.vui_time_scale, 1, UINT32_MAX, "vui_time_scale:%u out of range [1,UINT32_MAX]\n"}))
      return false;
    // ue(v) codes value + 1, which has to fit in 32 bits, so the top value is UINT32_MAX - 1 and
    // stands for UINT32_MAX ticks.
    if (vui.vui_poc_proportional_to_timing_flag &&
        !CBS_CHECK_RANGES(kUnit,
                          {vui.vui_num_ticks_poc_diff_one_minus1, 0, UINT32_MAX - 1,
                           "vui_num_ticks_poc_diff_one_minus1:%u out of range [0,UINT32_MAX-1]\n"}))
      return false;
    if (vui.vui_hrd_parameters_present_flag && !CheckHrdParamValid(vui.hrd_parameters))
      return false;
  }
  if (vui.bitstream_restriction_flag &&
      !CBS_CHECK_RANGES(
          kUnit,
          {vui.min_spatial_segmentation_idc, 0, 4095,
           "min_spatial_segmentation_idc:%u out of range [0,4095]\n"},
          {vui.max_bytes_per_pic_denom, 0, 16, "max_bytes_per_pic_denom:%u out of range [0,16]\n"},
          {vui.max_bits_per_min_cu_denom, 0, 16,
           "max_bits_per_min_cu_denom:%u out of range [0,16]\n"},
          {vui.log2_max_mv_length_horizontal, 0, 16,
           "log2_max_mv_length_horizontal:%u out of range [0,16]\n"},
          {vui.log2_max_mv_length_vertical, 0, 16,
           "log2_max_mv_length_vertical:%u out of range [0,16]\n"}))
    return false;
  return true;
}

// Emits the head shared with H.264, then the fields specific to H.265. The presence flags decide
// both what is written here and what CheckVuiParamValid has tested, so a new optional field needs
// the same condition in both methods.
bool H265VuiBitstream::BuildPackedVuiBitstream(H265RawVUI &vui) {
  if (!CheckVuiParamValid(vui))
    return false;
  BitstreamStart();
  cbs::PutVuiHead(*this, vui, vui.matrix_coeffs);
  BitstreamPutUi(vui.neutral_chroma_indication_flag, 1);
  BitstreamPutUi(vui.field_seq_flag, 1);
  BitstreamPutUi(vui.frame_field_info_present_flag, 1);
  BitstreamPutUi(vui.default_display_window_flag, 1);
  if (vui.default_display_window_flag) {
    BitstreamPutUe(vui.def_disp_win_left_offset);
    BitstreamPutUe(vui.def_disp_win_right_offset);
    BitstreamPutUe(vui.def_disp_win_top_offset);
    BitstreamPutUe(vui.def_disp_win_bottom_offset);
  }
  BitstreamPutUi(vui.vui_timing_info_present_flag, 1);
  if (vui.vui_timing_info_present_flag) {
    BitstreamPutUi(vui.vui_num_units_in_tick, 32);
    BitstreamPutUi(vui.vui_time_scale, 32);
    BitstreamPutUi(vui.vui_poc_proportional_to_timing_flag, 1);
    if (vui.vui_poc_proportional_to_timing_flag)
      BitstreamPutUe(vui.vui_num_ticks_poc_diff_one_minus1);
    BitstreamPutUi(vui.vui_hrd_parameters_present_flag, 1);
    // The nested set goes onto this same stream, between its presence flag and
    // bitstream_restriction_flag.
    if (vui.vui_hrd_parameters_present_flag && !BuildPackedHrdBitStream(vui.hrd_parameters))
      return false;
  }
  BitstreamPutUi(vui.bitstream_restriction_flag, 1);
  if (vui.bitstream_restriction_flag) {
    BitstreamPutUi(vui.tiles_fixed_structure_flag, 1);
    BitstreamPutUi(vui.motion_vectors_over_pic_boundaries_flag, 1);
    BitstreamPutUi(vui.restricted_ref_pic_lists_flag, 1);
    BitstreamPutUe(vui.min_spatial_segmentation_idc);
    BitstreamPutUe(vui.max_bytes_per_pic_denom);
    BitstreamPutUe(vui.max_bits_per_min_cu_denom);
    BitstreamPutUe(vui.log2_max_mv_length_horizontal);
    BitstreamPutUe(vui.log2_max_mv_length_vertical);
  }
  return !BitstreamFailed();
}

namespace {

// The profile part of profile_tier_level(), general or per sub-layer.
struct ProfileFields {
  // References into the record let one parser fill the general fields or those of one sub-layer
  // without copying back. The initialiser lists in ParseH265ProfileTierLevel are positional, so
  // the order here must match theirs; swapped members of equal type would still compile.
  uint8_t &profile_space, &tier_flag, &profile_idc;
  // Entry j tells whether the stream also conforms to profile j.
  uint8_t *compatibility_flag; // 32 entries
  uint8_t &progressive_source, &interlaced_source, &non_packed_constraint, &frame_only_constraint;
  uint8_t &max_12bit, &max_10bit, &max_8bit, &max_422chroma, &max_420chroma, &max_monochrome;
  uint8_t &intra, &one_picture_only, &lower_bit_rate, &max_14bit, &inbld;
};

// Reads 88 bits whatever the profile: 44 up to frame_only_constraint, 43 whose meaning depends on
// the profile, and a last one. Each branch must consume exactly 43, or the level byte and what
// follows would be read from the wrong position. Flags outside the branch taken are left as they
// were, so the caller clears them beforehand.
void ParseProfile(const ProfileFields &f, BitstreamReadValue &reader) {
  f.profile_space = uint8_t(reader.BitstreamReadU(2));
  f.tier_flag = uint8_t(reader.BitstreamReadU1());
  f.profile_idc = uint8_t(reader.BitstreamReadU(5));
  for (int j = 0; j < 32; ++j)
    f.compatibility_flag[j] = uint8_t(reader.BitstreamReadU1());
  f.progressive_source = uint8_t(reader.BitstreamReadU1());
  f.interlaced_source = uint8_t(reader.BitstreamReadU1());
  f.non_packed_constraint = uint8_t(reader.BitstreamReadU1());
  f.frame_only_constraint = uint8_t(reader.BitstreamReadU1());

  // A profile counts when it is named directly or flagged as compatible: profile_idc 1 with
  // compatibility flag 2 set, and flags 4 to 11 clear, takes the branch for profile 2 below.
  auto profile_is = [&](int idc) { return f.profile_idc == idc || f.compatibility_flag[idc]; };
  bool range_extensions_family = false;
  for (int idc = 4; idc <= 11; ++idc)
    range_extensions_family = range_extensions_family || profile_is(idc);
  if (range_extensions_family) {
    f.max_12bit = uint8_t(reader.BitstreamReadU1());
    f.max_10bit = uint8_t(reader.BitstreamReadU1());
    f.max_8bit = uint8_t(reader.BitstreamReadU1());
    f.max_422chroma = uint8_t(reader.BitstreamReadU1());
    f.max_420chroma = uint8_t(reader.BitstreamReadU1());
    f.max_monochrome = uint8_t(reader.BitstreamReadU1());
    f.intra = uint8_t(reader.BitstreamReadU1());
    f.one_picture_only = uint8_t(reader.BitstreamReadU1());
    f.lower_bit_rate = uint8_t(reader.BitstreamReadU1());
    // One more flag with 33 reserved bits, or 34 reserved bits; after the nine flags above, both
    // come to 43.
    if (profile_is(5) || profile_is(9) || profile_is(10) || profile_is(11)) {
      f.max_14bit = uint8_t(reader.BitstreamReadU1());
      reader.BitstreamReadU(33);
    } else {
      reader.BitstreamReadU(34);
    }
  } else if (profile_is(2)) {
    // 7 + 1 + 35 bits again make 43, and the flag sits at the same bit position as in the branch
    // above.
    reader.BitstreamReadU(7);
    f.one_picture_only = uint8_t(reader.BitstreamReadU1());
    reader.BitstreamReadU(35);
  } else {
    reader.BitstreamReadU(43);
  }
  // The last bit is read in both cases but kept only for the profiles that define it, so the total
  // stays at 88.
  if (profile_is(1) || profile_is(2) || profile_is(3) || profile_is(4) || profile_is(5) ||
      profile_is(9) || profile_is(11))
    f.inbld = uint8_t(reader.BitstreamReadU1());
  else
    reader.BitstreamReadU1();
}

} // namespace

// Reads profile, tier and level; the general level is coded even when profile_present_flag is 0.
// Read errors are not returned: the reader remembers them, and ParseH265SpsBitstream asks for them
// through Intact after the call.
void ParseH265ProfileTierLevel(H265RawProfileTierLevel &ptl, BitstreamReadValue &reader,
                               int profile_present_flag, int max_num_sub_layers_minus1) {
  if (profile_present_flag) {
    ParseProfile(
        {ptl.general_profile_space, ptl.general_tier_flag, ptl.general_profile_idc,
         ptl.general_profile_compatibility_flag, ptl.general_progressive_source_flag,
         ptl.general_interlaced_source_flag, ptl.general_non_packed_constraint_flag,
         ptl.general_frame_only_constraint_flag, ptl.general_max_12bit_constraint_flag,
         ptl.general_max_10bit_constraint_flag, ptl.general_max_8bit_constraint_flag,
         ptl.general_max_422chroma_constraint_flag, ptl.general_max_420chroma_constraint_flag,
         ptl.general_max_monochrome_constraint_flag, ptl.general_intra_constraint_flag,
         ptl.general_one_picture_only_constraint_flag, ptl.general_lower_bit_rate_constraint_flag,
         ptl.general_max_14bit_constraint_flag, ptl.general_inbld_flag},
        reader);
  }
  ptl.general_level_idc = uint8_t(reader.BitstreamReadU8());
  // The sub-layer arrays hold sub-layers 0 to 6.
  if (max_num_sub_layers_minus1 < 1 || max_num_sub_layers_minus1 > kMaxSubLayers)
    return;
  // The presence flags of the sub-layers come first as one block, and their data follows in a
  // second pass. The highest sub-layer is not listed because the general values describe it.
  for (int i = 0; i < max_num_sub_layers_minus1; ++i) {
    ptl.sub_layer_profile_present_flag[i] = uint8_t(reader.BitstreamReadU1());
    ptl.sub_layer_level_present_flag[i] = uint8_t(reader.BitstreamReadU1());
  }
  // Padding brings the block to eight pairs, or 16 bits: two listed sub-layers give 4 flag bits
  // and 12 reserved ones. With a single sub-layer no padding is coded, which the early return
  // above takes care of.
  for (int i = max_num_sub_layers_minus1; i < 8; ++i)
    reader.BitstreamReadU(2); // reserved_zero_2bits
  // Each listed sub-layer carries 88 profile bits, 8 level bits, both or neither, as its two flags
  // say.
  for (int i = 0; i < max_num_sub_layers_minus1; ++i) {
    if (ptl.sub_layer_profile_present_flag[i]) {
      ParseProfile(
          {ptl.sub_layer_profile_space[i], ptl.sub_layer_tier_flag[i], ptl.sub_layer_profile_idc[i],
           ptl.sub_layer_profile_compatibility_flag[i], ptl.sub_layer_progressive_source_flag[i],
           ptl.sub_layer_interlaced_source_flag[i], ptl.sub_layer_non_packed_constraint_flag[i],
           ptl.sub_layer_frame_only_constraint_flag[i], ptl.sub_layer_max_12bit_constraint_flag[i],
           ptl.sub_layer_max_10bit_constraint_flag[i], ptl.sub_layer_max_8bit_constraint_flag[i],
           ptl.sub_layer_max_422chroma_constraint_flag[i],
           ptl.sub_layer_max_420chroma_constraint_flag[i],
           ptl.sub_layer_max_monochrome_constraint_flag[i], ptl.sub_layer_intra_constraint_flag[i],
           ptl.sub_layer_one_picture_only_constraint_flag[i],
           ptl.sub_layer_lower_bit_rate_constraint_flag[i],
           ptl.sub_layer_max_14bit_constraint_flag[i], ptl.sub_layer_inbld_flag[i]},
          reader);
    }
    if (ptl.sub_layer_level_present_flag[i])
      ptl.sub_layer_level_idc[i] = uint8_t(reader.BitstreamReadU8());
  }
}

namespace {

// Reads the elements of one SPS in order. Each read fails, logging the
// element, once the data shows it is no SPS: bits past its end, a ue(v)
// code longer than 32 bits, a byte sequence no NAL unit may contain, or a
// value outside the element's range. A value is stored only once it has
// passed, so no field ever holds a narrowed value.
class SpsReader {
public:
  explicit SpsReader(BitstreamReadValue &reader) : m_reader(reader) {}

  // Reads a fixed-width element without a range test, so bits must fit the type of the field.
  // Where the width allows more values than the element does, the caller follows up with InRange,
  // as for sps_max_sub_layers_minus1.
  template <typename Field> bool U(Field &field, uint32_t bits, const char *name) {
    uint32_t value = m_reader.BitstreamReadU(bits);
    if (!Intact(name))
      return false;
    field = Field(value);
    return true;
  }

  // Stores a ue(v) element only if it lies in [min, max], with max lowered to what the type of the
  // field can hold. For a uint8_t field and a max of 0xfffffffe, a coded 256 is refused instead of
  // being stored as 0. An index of 0 or more adds a subscript to the logged name.
  template <typename Field>
  bool Ue(Field &field, uint32_t min, uint32_t max, const char *name, int index = -1) {
    uint32_t value = m_reader.BitstreamReadUe();
    max = std::min<uint32_t>(max, std::numeric_limits<Field>::max());
    // Intact goes first, as the value of a truncated or over-long code means nothing and the log
    // should name that cause, not a range.
    if (!Intact(name, index) || !InRange(value, min, max, name, index))
      return false;
    field = Field(value);
    return true;
  }

  // Static because it needs no reader, which lets SpsTailReader and the SPS parser test values
  // they already hold.
  static bool InRange(uint32_t value, uint32_t min, uint32_t max, const char *name,
                      int index = -1) {
    if (value >= min && value <= max)
      return true;
    char element[64];
    Name(element, sizeof(element), name, index);
    CBS_LOG("%s:%u out of range [%u,%u]\n", element, value, min, max);
    return false;
  }

  // Checks the data read so far, up to and including the named element.
  bool Intact(const char *name, int index = -1) const {
    // The reader's error state covers all it has read so far, not just the latest element, so one
    // call after a run of unchecked reads is enough, as after the profile part.
    if (!m_reader.BitstreamOverrun() && !m_reader.BitstreamUeTooLong() &&
        !m_reader.BitstreamForbiddenSequence())
      return true;
    char element[64];
    Name(element, sizeof(element), name, index);
    // When several conditions hold, truncation is named first and an over-long code second.
    if (m_reader.BitstreamOverrun()) {
      CBS_LOG("sequence parameter set truncated in %s\n", element);
      return false;
    }
    if (m_reader.BitstreamUeTooLong()) {
      CBS_LOG("%s: ue(v) code longer than 32 bits\n", element);
      return false;
    }
    CBS_LOG("forbidden byte sequence 00 00 0x by the end of %s\n", element);
    return false;
  }

private:
  // snprintf cuts a name that is too long and still terminates it, so the 64-byte buffers of the
  // callers hold for any element.
  static void Name(char *out, size_t size, const char *name, int index) {
    if (index < 0)
      snprintf(out, size, "%s", name);
    else
      snprintf(out, size, "%s[%d]", name, index);
  }

  // Position and error state live in the reader, not here, so a temporary SpsReader sees the same
  // state, which SpsTailReader::Intact relies on.
  BitstreamReadValue &m_reader;
};

// The limits of H.265 7.4.3.2 on the elements up to scaling_list_enabled_flag.
constexpr uint32_t kMaxSpsId = 15;
// 0 to 3 are 4:0:0, 4:2:0, 4:2:2 and 4:4:4.
constexpr uint32_t kMaxChromaFormatIdc = 3;
// Sample depths of 8 to 16 bits.
constexpr uint32_t kMaxBitDepthMinus8 = 8;
// Picture order count LSBs of 4 to 16 bits.
constexpr uint32_t kMaxLog2PocLsbMinus4 = 12;
constexpr uint32_t kMaxDpbSize = 16; // the largest MaxDpbSize of any level
// 2^32 - 2, the largest value for which the coded value + 1 fits in 32 bits.
constexpr uint32_t kMaxLatencyIncreasePlus1 = 0xfffffffeu;
// Every profile keeps the coding tree block between 16x16 and 64x64, coding
// blocks from 8x8, and transform blocks from 4x4 to 32x32.
constexpr uint32_t kMinCtbLog2 = 4, kMaxCtbLog2 = 6;
// Block sizes are kept as log2 values: 3 is 8 samples, 6 is 64.
constexpr uint32_t kMinCbLog2 = 3;
constexpr uint32_t kMinTbLog2 = 2, kMaxTbLog2 = 5;

// Limits of the reference picture sets an SPS may carry.
constexpr uint32_t kMaxShortTermRefPicSets = 64;
constexpr uint32_t kMaxLongTermRefPicsSps = 32;
// Adding the one back gives a delta of at most 32768 in either direction.
constexpr uint32_t kMaxAbsDeltaRpsMinus1 = (1u << 15) - 1;

// The delta POCs of one short-term reference picture set, negative ones
// first (7.4.8).
struct ShortTermSet {
  // The two counts split delta_poc: the first negatives entries, then positives entries. In an
  // accepted set they add up to at most 15, so the array holds them.
  uint32_t negatives = 0;
  uint32_t positives = 0;
  int32_t delta_poc[kMaxDpbSize] = {};
};

// Reads the SPS elements after scaling_list_enabled_flag up to
// num_long_term_ref_pics_sps without keeping them, and refuses a count the
// standard does not allow. A unit that ends on the way is accepted, as its
// remaining elements read as zeros.
class SpsTailReader {
public:
  // Needs an SPS whose sub-layer count and buffering values have been accepted: the count is an
  // index here, and the buffering value, at most 15, limits the pictures of each set. A larger
  // limit could overrun ShortTermSet::delta_poc.
  SpsTailReader(BitstreamReadValue &reader, const H265RawSPS &sps)
      : m_reader(reader),
        m_max_pictures(sps.sps_max_dec_pic_buffering_minus1[sps.sps_max_sub_layers_minus1]) {}

  // Has to start right after scaling_list_enabled_flag. At the counts Ended is asked before
  // Intact, since Intact reports the end of the data as an error while here it is a reason to
  // accept.
  bool Read(const H265RawSPS &sps) {
    if (sps.scaling_list_enabled_flag && U(1))
      SkipScalingListData();
    // amp_enabled_flag, sample_adaptive_offset_enabled_flag
    U(2);
    if (U(1)) { // pcm_enabled_flag
      U(8);     // PCM sample bit depths
      Ue();     // log2_min_pcm_luma_coding_block_size_minus3
      Ue();     // log2_diff_max_min_pcm_luma_coding_block_size
      U(1);     // pcm_loop_filter_disabled_flag
    }
    uint32_t sets = Ue();
    if (Ended())
      return true;
    // The bound must hold before the loop, which uses the count to index m_sets; 64 sets fill it
    // exactly.
    if (!Intact("num_short_term_ref_pic_sets") ||
        !SpsReader::InRange(sets, 0, kMaxShortTermRefPicSets, "num_short_term_ref_pic_sets"))
      return false;
    for (uint32_t i = 0; i < sets; ++i) {
      if (!ReadShortTermSet(i))
        return false;
      if (Ended())
        return true;
    }
    // Without long-term pictures there is no further count to judge, so the unit is accepted here.
    if (!U(1)) // long_term_ref_pics_present_flag
      return true;
    uint32_t long_term = Ue();
    return Ended() ||
           (Intact("num_long_term_ref_pics_sps") &&
            SpsReader::InRange(long_term, 0, kMaxLongTermRefPicsSps, "num_long_term_ref_pics_sps"));
  }

private:
  // These reads neither log nor fail; the error state stays in the reader until Ended or Intact
  // asks for it.
  uint32_t U(uint32_t bits) { return m_reader.BitstreamReadU(bits); }
  uint32_t Ue() { return m_reader.BitstreamReadUe(); }
  bool Ended() const { return m_reader.BitstreamOverrun(); }
  // Whether the data read so far holds no over-long code or forbidden
  // sequence (logged when it does).
  bool Intact(const char *name) const { return SpsReader(m_reader).Intact(name); }

  // Steps over scaling_list_data() by reading its elements and dropping them, because their
  // lengths vary and no total size is coded. Sizes 0 to 2 have six matrices each, size 3 only
  // matrices 0 and 3, hence the step of three. An se(v) element is as long as the ue(v) code of
  // the same bits, so Ue skips both kinds. The Ended tests cut the loops short once the data runs
  // out.
  void SkipScalingListData() {
    for (int size_id = 0; size_id < 4 && !Ended(); ++size_id)
      for (int matrix_id = 0; matrix_id < 6; matrix_id += size_id == 3 ? 3 : 1) {
        // A clear flag means the matrix is taken from another one or from defaults, so one delta
        // is coded and no coefficients.
        if (!U(1)) { // scaling_list_pred_mode_flag
          Ue();      // scaling_list_pred_matrix_id_delta
          continue;
        }
        // 16 coefficients for 4x4 and 64 for 8x8. The shift gives 256 and 1024 for the two larger
        // sizes, which also code just 64, plus a separate DC value.
        int coefficients = std::min(64, 1 << (4 + (size_id << 1)));
        if (size_id > 1)
          Ue(); // scaling_list_dc_coef_minus8, se(v)
        for (int k = 0; k < coefficients && !Ended(); ++k)
          Ue(); // scaling_list_delta_coef, se(v)
      }
  }

  // st_ref_pic_set(index) of the SPS (7.3.7).
  bool ReadShortTermSet(uint32_t index) {
    // Read goes through the sets in index order, so the previous one is already filled when a set
    // is predicted from it. Set 0 has nothing to predict from and codes no prediction flag. If the
    // data ends inside a set, true is returned and Read then accepts the unit.
    ShortTermSet &set = m_sets[index];
    if (index != 0 && U(1)) { // inter_ref_pic_set_prediction_flag
      const ShortTermSet &ref = m_sets[index - 1];
      const bool negative = U(1) != 0; // delta_rps_sign
      uint32_t abs_delta_minus1 = Ue();
      if (Ended())
        return true;
      if (!SpsReader::InRange(abs_delta_minus1, 0, kMaxAbsDeltaRpsMinus1, "abs_delta_rps_minus1",
                              int(index)))
        return false;
      // A coded 0 with the sign set gives -1. The bound above keeps each delta within 32768, so
      // even 63 predicted sets in a row stay far from the limits of int32_t.
      const int32_t delta_rps = (negative ? -1 : 1) * int32_t(abs_delta_minus1 + 1);
      // Each picture of the reference set, and the reference picture itself
      // (j == its count), may be carried over with the delta added.
      const uint32_t count = ref.negatives + ref.positives;
      // One slot more than a set can hold, for the reference picture itself.
      bool use[kMaxDpbSize + 1] = {};
      // || reads the second bit only when the first is 0, as the syntax demands: a picture in use
      // carries no use_delta_flag.
      for (uint32_t j = 0; j <= count; ++j)
        use[j] = U(1) || U(1); // used_by_curr_pic_flag, else use_delta_flag
      int32_t negatives[kMaxDpbSize + 1], positives[kMaxDpbSize + 1];
      uint32_t n = 0, p = 0;
      for (uint32_t j = 0; j <= count; ++j) {
        const int32_t d = (j < count ? ref.delta_poc[j] : 0) + delta_rps;
        // A delta of 0 would be the current picture itself. With a reference set of -1 and +1 and
        // a delta of -1, the candidates are -2, 0 and -1; the 0 is dropped and two negatives
        // remain.
        if (!use[j] || d == 0)
          continue;
        if (d < 0)
          negatives[n++] = d;
        else
          positives[p++] = d;
      }
      // Up to 16 candidates can come from a reference set of 15, so the total is tested before the
      // copy into the set. Dropped candidates do not count.
      if (!SpsReader::InRange(n + p, 0, m_max_pictures, "NumDeltaPocs", int(index)))
        return false;
      set.negatives = n;
      set.positives = p;
      for (uint32_t k = 0; k < n; ++k)
        set.delta_poc[k] = negatives[k];
      for (uint32_t k = 0; k < p; ++k)
        set.delta_poc[n + k] = positives[k];
      return true;
    }
    uint32_t negatives = Ue();
    uint32_t positives = Ue();
    if (Ended())
      return true;
    // The order matters: negatives is known not to exceed m_max_pictures when it is subtracted, so
    // the unsigned difference cannot wrap. With a limit of 4 and 3 negatives, at most 1 positive
    // passes.
    if (!SpsReader::InRange(negatives, 0, m_max_pictures, "num_negative_pics", int(index)) ||
        !SpsReader::InRange(positives, 0, m_max_pictures - negatives, "num_positive_pics",
                            int(index)))
      return false;
    set.negatives = negatives;
    set.positives = positives;
    int32_t poc = 0;
    for (uint32_t k = 0; k < negatives; ++k) {
      // Each distance is counted from the picture before, less one: coded 0 and 1 give -1 and -3.
      // The cap at 65536 keeps the cast and the sum of at most 15 steps inside int32_t.
      poc -= int32_t(std::min<uint32_t>(Ue(), 1u << 16)) + 1; // delta_poc_s0_minus1
      U(1);                                                   // used_by_curr_pic_s0_flag
      set.delta_poc[k] = poc;
    }
    // Positive distances start again from the current picture, not from the last negative one.
    poc = 0;
    for (uint32_t k = 0; k < positives; ++k) {
      poc += int32_t(std::min<uint32_t>(Ue(), 1u << 16)) + 1; // delta_poc_s1_minus1
      U(1);                                                   // used_by_curr_pic_s1_flag
      set.delta_poc[negatives + k] = poc;
    }
    return true;
  }

  BitstreamReadValue &m_reader;
  // Taken from the highest sub-layer, whose buffering value is the largest of those coded.
  uint32_t m_max_pictures;
  // The sets are kept because a predicted one needs its predecessor. They lie inside the object,
  // about 4.5 KB of stack for the temporary that the SPS parser creates.
  ShortTermSet m_sets[kMaxShortTermRefPicSets];
};

} // namespace

// Expects a start code prefix ahead of the NAL unit. Elements up to scaling_list_enabled_flag are
// stored; those after it are only judged by SpsTailReader. Many limits are computed from fields
// stored just before, so neither the reads nor the tests joined by || can change places.
bool ParseH265SpsBitstream(H265RawSPS &out, signed char *data, uint32_t size) {
  if (!data || size == 0) {
    CBS_LOG("input buffer nullptr or buffer_size is zero");
    return false;
  }
  BitstreamReadValue reader(reinterpret_cast<const uint8_t *>(data), size);
  if (!reader.FindNalStartPrefix()) {
    CBS_LOG("FindNalStartPrefix failed\n");
    return false;
  }
  // Fields the unit does not carry keep the caller's values; the caller's
  // record changes only when the whole unit is accepted.
  H265RawSPS sps = out;
  SpsReader in(reader);
  // The two header bytes are read whole and the type is judged first, so another kind of unit is
  // reported as such and not as a range error in some header field.
  if (!in.U(sps.forbidden_zero_bit, 1, "forbidden_zero_bit") ||
      !in.U(sps.nal_unit_type, 6, "nal_unit_type") || !in.U(sps.nuh_layer_id, 6, "nuh_layer_id") ||
      !in.U(sps.nuh_temporal_id_plus1, 3, "nuh_temporal_id_plus1"))
    return false;
  if (sps.nal_unit_type != 33) {
    CBS_LOG("nal_unit_type is not equal to HEVC_NAL_SPS\n");
    return false;
  }
  if (!SpsReader::InRange(sps.forbidden_zero_bit, 0, 0, "forbidden_zero_bit") ||
      !SpsReader::InRange(sps.nuh_temporal_id_plus1, 1, 7, "nuh_temporal_id_plus1"))
    return false;
  // u(4) holds only valid video parameter set ids.
  if (!in.U(sps.sps_video_parameter_set_id, 4, "sps_video_parameter_set_id") ||
      !in.U(sps.sps_max_sub_layers_minus1, 3, "sps_max_sub_layers_minus1") ||
      !in.U(sps.sps_temporal_id_nesting_flag, 1, "sps_temporal_id_nesting_flag"))
    return false;
  // Three bits can also hold 7, beyond the sub-layers 0 to 6. The value serves as an array index
  // further down, so it is bounded here.
  if (!SpsReader::InRange(sps.sps_max_sub_layers_minus1, 0, kMaxSubLayers - 1,
                          "sps_max_sub_layers_minus1"))
    return false;
  // A single sub-layer is trivially nested.
  if (sps.sps_max_sub_layers_minus1 == 0 &&
      !SpsReader::InRange(sps.sps_temporal_id_nesting_flag, 1, 1, "sps_temporal_id_nesting_flag"))
    return false;
  // The profile parser leaves alone the flags that do not apply to a profile, so unlike the other
  // fields these start from zero and not from the caller's record.
  memset(&sps.profile_tier_level, 0, sizeof(sps.profile_tier_level));
  ParseH265ProfileTierLevel(sps.profile_tier_level, reader, 1, sps.sps_max_sub_layers_minus1);
  if (!in.Intact("profile_tier_level"))
    return false;

  if (!in.Ue(sps.sps_seq_parameter_set_id, 0, kMaxSpsId, "sps_seq_parameter_set_id") ||
      !in.Ue(sps.chroma_format_idc, 0, kMaxChromaFormatIdc, "chroma_format_idc"))
    return false;
  if (sps.chroma_format_idc == 3 &&
      !in.U(sps.separate_colour_plane_flag, 1, "separate_colour_plane_flag"))
    return false;
  // Chroma subsampling, in luma samples per chroma sample; the conformance
  // window is counted in those units.
  uint32_t sub_width = sps.chroma_format_idc == 1 || sps.chroma_format_idc == 2 ? 2 : 1;
  // Only 4:2:0 halves the rows; 4:2:2 halves the columns alone.
  uint32_t sub_height = sps.chroma_format_idc == 1 ? 2 : 1;
  // Zero or a size beyond the fields is refused here, a size that is not a
  // whole number of coding blocks once their size is known.
  if (!in.Ue(sps.pic_width_in_luma_samples, 1, UINT16_MAX, "pic_width_in_luma_samples") ||
      !in.Ue(sps.pic_height_in_luma_samples, 1, UINT16_MAX, "pic_height_in_luma_samples") ||
      !in.U(sps.conformance_window_flag, 1, "conformance_window_flag"))
    return false;
  if (sps.conformance_window_flag) {
    // The window keeps at least one sample in each direction.
    uint32_t max_columns = (sps.pic_width_in_luma_samples - 1u) / sub_width;
    // A 1920x1088 picture in 4:2:0 gets 959 columns and 543 rows at most. A bottom offset of 4
    // then hides 8 luma rows and leaves 1080.
    uint32_t max_rows = (sps.pic_height_in_luma_samples - 1u) / sub_height;
    // Left and top may use the whole maximum, right and bottom what is left of it. The earlier
    // offset has passed its own test by then, so the subtraction cannot wrap.
    if (!in.Ue(sps.conf_win_left_offset, 0, max_columns, "conf_win_left_offset") ||
        !in.Ue(sps.conf_win_right_offset, 0, max_columns - sps.conf_win_left_offset,
               "conf_win_right_offset") ||
        !in.Ue(sps.conf_win_top_offset, 0, max_rows, "conf_win_top_offset") ||
        !in.Ue(sps.conf_win_bottom_offset, 0, max_rows - sps.conf_win_top_offset,
               "conf_win_bottom_offset"))
      return false;
  }
  if (!in.Ue(sps.bit_depth_luma_minus8, 0, kMaxBitDepthMinus8, "bit_depth_luma_minus8") ||
      !in.Ue(sps.bit_depth_chroma_minus8, 0, kMaxBitDepthMinus8, "bit_depth_chroma_minus8") ||
      !in.Ue(sps.log2_max_pic_order_cnt_lsb_minus4, 0, kMaxLog2PocLsbMinus4,
             "log2_max_pic_order_cnt_lsb_minus4") ||
      !in.U(sps.sps_sub_layer_ordering_info_present_flag, 1,
            "sps_sub_layer_ordering_info_present_flag"))
    return false;
  // Each sub-layer may need no fewer pictures, nor reorder fewer, than the
  // one below it.
  int first = sps.sps_sub_layer_ordering_info_present_flag ? 0 : sps.sps_max_sub_layers_minus1;
  // With the flag clear only the values of the highest sub-layer are coded; the entries below it
  // are not read and keep the caller's values.
  for (int i = first; i <= sps.sps_max_sub_layers_minus1; ++i) {
    // The first entry read has no predecessor from this unit, so its lower bound is 0.
    uint32_t min_buffering = i > first ? sps.sps_max_dec_pic_buffering_minus1[i - 1] : 0;
    uint32_t min_reorder = i > first ? sps.sps_max_num_reorder_pics[i - 1] : 0;
    // The buffering value is stored first, as it is the upper bound of the reorder count in the
    // same condition. The previous reorder count is no larger than the previous buffering value,
    // and that no larger than this one, so the range is never empty.
    if (!in.Ue(sps.sps_max_dec_pic_buffering_minus1[i], min_buffering, kMaxDpbSize - 1,
               "sps_max_dec_pic_buffering_minus1", i) ||
        !in.Ue(sps.sps_max_num_reorder_pics[i], min_reorder,
               sps.sps_max_dec_pic_buffering_minus1[i], "sps_max_num_reorder_pics", i) ||
        !in.Ue(sps.sps_max_latency_increase_plus1[i], 0, kMaxLatencyIncreasePlus1,
               "sps_max_latency_increase_plus1", i))
      return false;
  }
  // 0 to 3, for a smallest coding block of 8 to 64 samples.
  if (!in.Ue(sps.log2_min_luma_coding_block_size_minus3, 0, kMaxCtbLog2 - kMinCbLog2,
             "log2_min_luma_coding_block_size_minus3"))
    return false;
  uint32_t min_cb_log2 = kMinCbLog2 + sps.log2_min_luma_coding_block_size_minus3;
  // The lower bound forces a coding tree block of at least 16: 8x8 coding blocks need a difference
  // of 1 to 3, while 64x64 ones allow only 0.
  if (!in.Ue(sps.log2_diff_max_min_luma_coding_block_size,
             min_cb_log2 < kMinCtbLog2 ? kMinCtbLog2 - min_cb_log2 : 0, kMaxCtbLog2 - min_cb_log2,
             "log2_diff_max_min_luma_coding_block_size"))
    return false;
  uint32_t ctb_log2 = min_cb_log2 + sps.log2_diff_max_min_luma_coding_block_size;
  // Transform blocks are smaller than the smallest coding block and no
  // larger than the coding tree block.
  if (!in.Ue(sps.log2_min_luma_transform_block_size_minus2, 0, min_cb_log2 - 1 - kMinTbLog2,
             "log2_min_luma_transform_block_size_minus2"))
    return false;
  uint32_t min_tb_log2 = kMinTbLog2 + sps.log2_min_luma_transform_block_size_minus2;
  // min_tb_log2 is below min_cb_log2 and at most 5, so neither unsigned difference wraps. A 64x64
  // tree block with 4x4 transforms allows a size difference of up to 3, as transforms end at
  // 32x32, and depths of up to 4.
  if (!in.Ue(sps.log2_diff_max_min_luma_transform_block_size, 0,
             std::min(ctb_log2, kMaxTbLog2) - min_tb_log2,
             "log2_diff_max_min_luma_transform_block_size") ||
      !in.Ue(sps.max_transform_hierarchy_depth_inter, 0, ctb_log2 - min_tb_log2,
             "max_transform_hierarchy_depth_inter") ||
      !in.Ue(sps.max_transform_hierarchy_depth_intra, 0, ctb_log2 - min_tb_log2,
             "max_transform_hierarchy_depth_intra") ||
      !in.U(sps.scaling_list_enabled_flag, 1, "scaling_list_enabled_flag"))
    return false;
  uint32_t min_cb_size = 1u << min_cb_log2;
  // 1080 rows pass with 8x8 blocks but not with 16x16 ones; there a picture is coded with 1088
  // rows and cropped by the conformance window.
  if (sps.pic_width_in_luma_samples % min_cb_size || sps.pic_height_in_luma_samples % min_cb_size) {
    CBS_LOG("picture %ux%u is not a whole number of %ux%u coding blocks\n",
            sps.pic_width_in_luma_samples, sps.pic_height_in_luma_samples, min_cb_size,
            min_cb_size);
    return false;
  }
  // Continues on the same reader, so it has to follow scaling_list_enabled_flag directly. Its
  // result only decides whether the unit is accepted; nothing it reads enters the record.
  if (!SpsTailReader(reader, sps).Read(sps))
    return false;
  out = sps;
  return true;
}
