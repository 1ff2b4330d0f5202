// Writes H.265 sequence parameter set NAL units element by element, for the
// parser's tests and the fuzz target's seeds. Every element the parser reads
// can be set, to any value its code can carry.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cbs/bitstream.h"
#include "cbs/cbs_h265.h"

struct SpsFields {
  uint32_t forbidden_zero_bit = 0;
  uint32_t nal_unit_type = 33;
  uint32_t temporal_id_plus1 = 1;
  uint32_t vps_id = 0;
  uint32_t max_sub_layers_minus1 = 0;
  uint32_t temporal_id_nesting = 1;
  uint32_t profile_idc = 1;     // its compatibility flag is set too
  uint64_t constraint_bits = 0; // the 43 bits after the source flags
  uint32_t inbld = 1;
  uint32_t level_idc = 153;
  // Elements coded ue(v) take values up to 2^33 - 2: from 2^32 - 1 on they
  // are written with 32 leading zeros, longer than any the standard allows.
  uint64_t sps_id = 0;
  uint64_t chroma_format_idc = 1;
  uint32_t separate_colour_plane = 0; // written when chroma_format_idc is 3
  uint64_t width = 320, height = 240;
  bool conformance_window = false;
  uint64_t conf_win_offsets[4] = {1, 2, 3, 4}; // left, right, top, bottom
  uint64_t bit_depth_luma_minus8 = 2, bit_depth_chroma_minus8 = 2;
  uint64_t log2_max_poc_lsb_minus4 = 4;
  bool ordering_info = true;
  // Per sub-layer; only the top one is written without ordering_info.
  uint64_t max_dec_pic_buffering_minus1[8] = {4, 5, 6, 7, 8, 9, 10, 11};
  uint64_t max_num_reorder_pics[8] = {2, 3, 4, 5, 6, 7, 8, 9};
  uint64_t max_latency_increase_plus1[8] = {100000, 100001, 100002, 100003,
                                            100004, 100005, 100006, 100007};
  // 8x8 to 64x64 coding blocks, 4x4 to 32x32 transform blocks.
  uint64_t log2_min_cb_minus3 = 0, log2_diff_max_min_cb = 3;
  uint64_t log2_min_tb_minus2 = 0, log2_diff_max_min_tb = 3;
  uint64_t max_transform_hierarchy_depth_inter = 1, max_transform_hierarchy_depth_intra = 2;
  bool trailing_bits = true; // else the unit ends with the byte of scaling_list_enabled_flag
  // The elements after scaling_list_enabled_flag, up to
  // num_long_term_ref_pics_sps: no scaling list data, AMP, SAO or PCM, and
  // short-term sets of no pictures.
  bool reference_sets = false;
  uint64_t num_short_term_ref_pic_sets = 0;
  bool long_term_ref_pics = false;
  uint64_t num_long_term_ref_pics_sps = 0;
};

// Whether the reference-set counts of f lie within the standard's limits.
inline bool ReferenceCountsWithin(const SpsFields &f) {
  return !f.reference_sets || (f.num_short_term_ref_pic_sets <= 64 &&
                               (!f.long_term_ref_pics || f.num_long_term_ref_pics_sps <= 32));
}

// ue(v) of value; see SpsFields for the values above 2^32 - 2.
inline void PutUeCode(BitstreamOperate &rbsp, uint64_t value) {
  if (value < 0xffffffffu) {
    rbsp.BitstreamPutUe(uint32_t(value));
    return;
  }
  uint64_t code = value + 1; // 33 bits
  rbsp.BitstreamPutUi(0, 32);
  rbsp.BitstreamPutUi(uint32_t(code >> 32), 1);
  rbsp.BitstreamPutUi(uint32_t(code), 32);
}

// A four-byte start code, then the RBSP bytes with emulation prevention.
inline std::vector<uint8_t> WriteSps(const SpsFields &f) {
  BitstreamOperate rbsp;
  rbsp.BitstreamStart();
  rbsp.BitstreamPutUi(f.forbidden_zero_bit, 1);
  rbsp.BitstreamPutUi(f.nal_unit_type, 6);
  rbsp.BitstreamPutUi(0, 6); // nuh_layer_id
  rbsp.BitstreamPutUi(f.temporal_id_plus1, 3);
  rbsp.BitstreamPutUi(f.vps_id, 4);
  rbsp.BitstreamPutUi(f.max_sub_layers_minus1, 3);
  rbsp.BitstreamPutUi(f.temporal_id_nesting, 1);
  rbsp.BitstreamPutUi(0, 2); // general_profile_space
  rbsp.BitstreamPutUi(1, 1); // general_tier_flag
  rbsp.BitstreamPutUi(f.profile_idc, 5);
  rbsp.BitstreamPutUi(1u << (31 - f.profile_idc), 32);
  rbsp.BitstreamPutUi(0x9, 4); // progressive, frame only
  rbsp.BitstreamPutUi(uint32_t(f.constraint_bits >> 32), 11);
  rbsp.BitstreamPutUi(uint32_t(f.constraint_bits), 32);
  rbsp.BitstreamPutUi(f.inbld, 1);
  rbsp.BitstreamPutUi(f.level_idc, 8); // byte-aligned, after 00 00 00 00 0x
  for (uint32_t i = 0; i < f.max_sub_layers_minus1; ++i)
    rbsp.BitstreamPutUi(i == 0 ? 1 : 0, 2); // level present for sub-layer 0 only
  if (f.max_sub_layers_minus1 > 0)
    for (uint32_t i = f.max_sub_layers_minus1; i < 8; ++i)
      rbsp.BitstreamPutUi(0, 2);
  if (f.max_sub_layers_minus1 > 0)
    rbsp.BitstreamPutUi(90, 8); // sub_layer_level_idc[0]
  PutUeCode(rbsp, f.sps_id);
  PutUeCode(rbsp, f.chroma_format_idc);
  if (f.chroma_format_idc == 3)
    rbsp.BitstreamPutUi(f.separate_colour_plane, 1);
  PutUeCode(rbsp, f.width);
  PutUeCode(rbsp, f.height);
  rbsp.BitstreamPutUi(f.conformance_window, 1);
  if (f.conformance_window)
    for (uint64_t offset : f.conf_win_offsets)
      PutUeCode(rbsp, offset);
  PutUeCode(rbsp, f.bit_depth_luma_minus8);
  PutUeCode(rbsp, f.bit_depth_chroma_minus8);
  PutUeCode(rbsp, f.log2_max_poc_lsb_minus4);
  rbsp.BitstreamPutUi(f.ordering_info, 1);
  for (uint32_t i = f.ordering_info ? 0 : f.max_sub_layers_minus1;
       i <= f.max_sub_layers_minus1 && i < 8; ++i) {
    PutUeCode(rbsp, f.max_dec_pic_buffering_minus1[i]);
    PutUeCode(rbsp, f.max_num_reorder_pics[i]);
    PutUeCode(rbsp, f.max_latency_increase_plus1[i]);
  }
  for (uint64_t v :
       {f.log2_min_cb_minus3, f.log2_diff_max_min_cb, f.log2_min_tb_minus2, f.log2_diff_max_min_tb,
        f.max_transform_hierarchy_depth_inter, f.max_transform_hierarchy_depth_intra})
    PutUeCode(rbsp, v);
  rbsp.BitstreamPutUi(1, 1); // scaling_list_enabled_flag
  if (f.reference_sets) {
    rbsp.BitstreamPutUi(0, 4); // no scaling list data, AMP, SAO, PCM
    PutUeCode(rbsp, f.num_short_term_ref_pic_sets);
    for (uint64_t i = 0; i < f.num_short_term_ref_pic_sets && i < 1000; ++i) {
      if (i > 0)
        rbsp.BitstreamPutUi(0, 1); // inter_ref_pic_set_prediction_flag
      rbsp.BitstreamPutUe(0);      // num_negative_pics
      rbsp.BitstreamPutUe(0);      // num_positive_pics
    }
    rbsp.BitstreamPutUi(f.long_term_ref_pics, 1);
    if (f.long_term_ref_pics)
      PutUeCode(rbsp, f.num_long_term_ref_pics_sps);
  }
  if (f.trailing_bits)
    rbsp.RbspTrailingBits();
  else
    rbsp.BitstreamByteAligning(0);

  std::vector<uint8_t> nal = {0, 0, 0, 1};
  int zeros = 0;
  for (int i = 0; i < rbsp.bit_position / 8; ++i) {
    uint8_t byte = rbsp.buffer[i];
    if (zeros >= 2 && byte <= 3) {
      nal.push_back(3);
      zeros = 0;
    }
    nal.push_back(byte);
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  free(rbsp.buffer);
  return nal;
}

// A unit whose level byte 02 follows four zero bytes, escaped as
// 00 00 03 00 00 03 02.
inline SpsFields ZeroRunBeforeLevel() {
  SpsFields f;
  f.profile_idc = 4; // format range extensions: 4:2:0 10-bit constraint flags
  f.constraint_bits = uint64_t(0x1b1) << 34;
  f.inbld = 0; // the reserved bits after the flags and this one make four zero bytes
  f.level_idc = 2;
  return f;
}

// Drops the first emulation-prevention byte that escapes `next`, leaving
// the forbidden sequence 00 00 next in a unit that reads the same.
inline std::vector<uint8_t> DropEscapeBefore(std::vector<uint8_t> nal, uint8_t next) {
  for (size_t i = 6; i + 1 < nal.size(); ++i) {
    if (nal[i - 2] == 0 && nal[i - 1] == 0 && nal[i] == 3 && nal[i + 1] == next) {
      nal.erase(nal.begin() + long(i));
      return nal;
    }
  }
  return {}; // no such escape: the caller's unit does not fit the case
}

// The first element the unit carries that the parsed record does not hold
// as written, or null when they all match.
inline const char *FirstDifference(const SpsFields &f, const H265RawSPS &sps) {
  struct Element {
    const char *name;
    uint64_t written, parsed;
    bool carried;
  };
  const bool window = f.conformance_window;
  const Element elements[] = {
      {"sps_video_parameter_set_id", f.vps_id, sps.sps_video_parameter_set_id, true},
      {"sps_max_sub_layers_minus1", f.max_sub_layers_minus1, sps.sps_max_sub_layers_minus1, true},
      {"sps_temporal_id_nesting_flag", f.temporal_id_nesting, sps.sps_temporal_id_nesting_flag,
       true},
      {"sps_seq_parameter_set_id", f.sps_id, sps.sps_seq_parameter_set_id, true},
      {"chroma_format_idc", f.chroma_format_idc, sps.chroma_format_idc, true},
      {"separate_colour_plane_flag", f.separate_colour_plane, sps.separate_colour_plane_flag,
       f.chroma_format_idc == 3},
      {"pic_width_in_luma_samples", f.width, sps.pic_width_in_luma_samples, true},
      {"pic_height_in_luma_samples", f.height, sps.pic_height_in_luma_samples, true},
      {"conformance_window_flag", window, sps.conformance_window_flag, true},
      {"conf_win_left_offset", f.conf_win_offsets[0], sps.conf_win_left_offset, window},
      {"conf_win_right_offset", f.conf_win_offsets[1], sps.conf_win_right_offset, window},
      {"conf_win_top_offset", f.conf_win_offsets[2], sps.conf_win_top_offset, window},
      {"conf_win_bottom_offset", f.conf_win_offsets[3], sps.conf_win_bottom_offset, window},
      {"bit_depth_luma_minus8", f.bit_depth_luma_minus8, sps.bit_depth_luma_minus8, true},
      {"bit_depth_chroma_minus8", f.bit_depth_chroma_minus8, sps.bit_depth_chroma_minus8, true},
      {"log2_max_pic_order_cnt_lsb_minus4", f.log2_max_poc_lsb_minus4,
       sps.log2_max_pic_order_cnt_lsb_minus4, true},
      {"sps_sub_layer_ordering_info_present_flag", f.ordering_info,
       sps.sps_sub_layer_ordering_info_present_flag, true},
      {"log2_min_luma_coding_block_size_minus3", f.log2_min_cb_minus3,
       sps.log2_min_luma_coding_block_size_minus3, true},
      {"log2_diff_max_min_luma_coding_block_size", f.log2_diff_max_min_cb,
       sps.log2_diff_max_min_luma_coding_block_size, true},
      {"log2_min_luma_transform_block_size_minus2", f.log2_min_tb_minus2,
       sps.log2_min_luma_transform_block_size_minus2, true},
      {"log2_diff_max_min_luma_transform_block_size", f.log2_diff_max_min_tb,
       sps.log2_diff_max_min_luma_transform_block_size, true},
      {"max_transform_hierarchy_depth_inter", f.max_transform_hierarchy_depth_inter,
       sps.max_transform_hierarchy_depth_inter, true},
      {"max_transform_hierarchy_depth_intra", f.max_transform_hierarchy_depth_intra,
       sps.max_transform_hierarchy_depth_intra, true},
  };
  for (const Element &e : elements)
    if (e.carried && e.written != e.parsed)
      return e.name;
  for (uint32_t i = f.ordering_info ? 0 : f.max_sub_layers_minus1;
       i <= f.max_sub_layers_minus1 && i < 7; ++i) {
    if (f.max_dec_pic_buffering_minus1[i] != sps.sps_max_dec_pic_buffering_minus1[i])
      return "sps_max_dec_pic_buffering_minus1";
    if (f.max_num_reorder_pics[i] != sps.sps_max_num_reorder_pics[i])
      return "sps_max_num_reorder_pics";
    if (f.max_latency_increase_plus1[i] != sps.sps_max_latency_increase_plus1[i])
      return "sps_max_latency_increase_plus1";
  }
  return nullptr;
}
