#include "cbs_fuzz_target.h"

#include <cstring>
#include <vector>

#include "cbs/bitstream.h"
#include "cbs/cbs_h265.h"

namespace {

// Whether an accepted SPS keeps the ranges of H.265 7.4.3.2 that the
// parser promises, worked out here apart from the parser.
bool WithinRanges(const H265RawSPS &s) {
  if (s.forbidden_zero_bit != 0 || s.nal_unit_type != 33 || s.nuh_temporal_id_plus1 < 1 ||
      s.nuh_temporal_id_plus1 > 7)
    return false;
  if (s.sps_video_parameter_set_id > 15 || s.sps_max_sub_layers_minus1 > 6 || s.sps_temporal_id_nesting_flag > 1 ||
      (s.sps_max_sub_layers_minus1 == 0 && s.sps_temporal_id_nesting_flag != 1))
    return false;
  if (s.sps_seq_parameter_set_id > 15 || s.chroma_format_idc > 3 ||
      (s.chroma_format_idc == 3 && s.separate_colour_plane_flag > 1))
    return false;

  if (s.log2_min_luma_coding_block_size_minus3 > 3 || s.log2_diff_max_min_luma_coding_block_size > 3 ||
      s.log2_min_luma_transform_block_size_minus2 > 3 || s.log2_diff_max_min_luma_transform_block_size > 3)
    return false;
  int min_cb = s.log2_min_luma_coding_block_size_minus3 + 3;
  int ctb = min_cb + s.log2_diff_max_min_luma_coding_block_size;
  int min_tb = s.log2_min_luma_transform_block_size_minus2 + 2;
  int max_tb = min_tb + s.log2_diff_max_min_luma_transform_block_size;
  if (ctb < 4 || ctb > 6 || min_tb >= min_cb || max_tb > 5 || max_tb > ctb ||
      s.max_transform_hierarchy_depth_inter > ctb - min_tb || s.max_transform_hierarchy_depth_intra > ctb - min_tb)
    return false;

  int width = s.pic_width_in_luma_samples, height = s.pic_height_in_luma_samples;
  if (width == 0 || height == 0 || width % (1 << min_cb) != 0 || height % (1 << min_cb) != 0)
    return false;
  if (s.conformance_window_flag > 1)
    return false;
  if (s.conformance_window_flag) {
    int sub_width = s.chroma_format_idc == 1 || s.chroma_format_idc == 2 ? 2 : 1;
    int sub_height = s.chroma_format_idc == 1 ? 2 : 1;
    if (sub_width * (s.conf_win_left_offset + s.conf_win_right_offset) >= width ||
        sub_height * (s.conf_win_top_offset + s.conf_win_bottom_offset) >= height)
      return false;
  }
  if (s.bit_depth_luma_minus8 > 8 || s.bit_depth_chroma_minus8 > 8 || s.log2_max_pic_order_cnt_lsb_minus4 > 12 ||
      s.sps_sub_layer_ordering_info_present_flag > 1 || s.scaling_list_enabled_flag > 1)
    return false;

  int top = s.sps_max_sub_layers_minus1;
  int first = s.sps_sub_layer_ordering_info_present_flag ? 0 : top;
  for (int i = first; i <= top; ++i) {
    if (s.sps_max_dec_pic_buffering_minus1[i] > 15 ||
        s.sps_max_num_reorder_pics[i] > s.sps_max_dec_pic_buffering_minus1[i] ||
        s.sps_max_latency_increase_plus1[i] == 0xffffffffu)
      return false;
    if (i > first && (s.sps_max_dec_pic_buffering_minus1[i] < s.sps_max_dec_pic_buffering_minus1[i - 1] ||
                      s.sps_max_num_reorder_pics[i] < s.sps_max_num_reorder_pics[i - 1]))
      return false;
  }
  return true;
}

// The first byte picks reads on a reader over the rest; each read checks
// that the reader never points past its data.
void DriveReader(const uint8_t *data, size_t size) {
  if (size < 2)
    return;
  std::vector<uint8_t> bytes(data + 2, data + size);  // exact-size copy for the sanitizers
  BitstreamReadValue reader(bytes.data(), uint32_t(bytes.size()));
  uint32_t script = uint32_t(data[0]) << 8 | data[1];
  reader.FindNalStartPrefix();
  for (int step = 0; step < 64; ++step) {
    switch ((script >> (step % 14)) & 7) {
    case 0: reader.BitstreamReadUe(); break;
    case 1: reader.BitstreamReadSe(); break;
    case 2: reader.BitstreamReadU(uint32_t(step % 33)); break;
    case 3: reader.BitstreamReadU8(); break;
    case 4: reader.BitstreamPeekU1(); break;
    case 5: reader.BitstreamSkipU(uint32_t(step % 9)); break;
    case 6: reader.BitstreamReadU1(); break;
    default: reader.FindNalStartPrefix(); break;
    }
    if (reader.cur > reader.end || reader.cur < reader.start)
      __builtin_trap();
  }
}

}  // namespace

void CbsFuzzOne(const uint8_t *data, size_t size) {
  if (size > (1u << 20))
    return;
  std::vector<uint8_t> nal(data, data + size);
  // A filled record shows whether a refused unit left it as it was.
  H265RawSPS sps, before;
  memset(&sps, 0xa5, sizeof(sps));
  memcpy(&before, &sps, sizeof(sps));
  bool parsed = ParseH265SpsBitstream(sps, reinterpret_cast<signed char *>(nal.data()), uint32_t(nal.size()));
  if (parsed && !WithinRanges(sps))
    __builtin_trap();
  if (!parsed && memcmp(&sps, &before, sizeof(sps)) != 0)
    __builtin_trap();
  DriveReader(data, size);
}
