/*
 * One input is put to three uses, and any broken rule ends in __builtin_trap, which the fuzzer
 * sees as a crash. CbsFuzzOneWith first hands the raw bytes to the parser and holds its answer
 * against WithinRanges. WriteAndParse then takes the same bytes as a supply of element values:
 * FieldsFrom draws them, WriteSps encodes them, and RecordOf with WithinRanges settles, without
 * the parser, whether the unit must be accepted. DriveReader last takes them as a script of calls
 * on the bit reader. The steps share no state, as each starts from the untouched input.
 */
#include "cbs_fuzz_target.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cbs/bitstream.h"
#include "cbs/cbs_h265.h"
#include "h265_sps_writer.h"

namespace {

// Whether an accepted SPS keeps the ranges of H.265 7.4.3.2 that the
// parser promises, worked out here apart from the parser.
bool WithinRanges(const H265RawSPS &s) {
  if (s.forbidden_zero_bit != 0 || s.nal_unit_type != 33 || s.nuh_temporal_id_plus1 < 1 ||
      s.nuh_temporal_id_plus1 > 7)
    return false;
  if (s.sps_video_parameter_set_id > 15 || s.sps_max_sub_layers_minus1 > 6 ||
      s.sps_temporal_id_nesting_flag > 1 ||
      (s.sps_max_sub_layers_minus1 == 0 && s.sps_temporal_id_nesting_flag != 1))
    return false;
  // The plane flag is coded only when chroma_format_idc is 3, so its value is ignored for the
  // other formats.
  if (s.sps_seq_parameter_set_id > 15 || s.chroma_format_idc > 3 ||
      (s.chroma_format_idc == 3 && s.separate_colour_plane_flag > 1))
    return false;

  // Each term is capped before the sums below, which keeps them small: ctb can reach 6 + 3 = 9 at
  // most before the next check cuts it to 6.
  if (s.log2_min_luma_coding_block_size_minus3 > 3 ||
      s.log2_diff_max_min_luma_coding_block_size > 3 ||
      s.log2_min_luma_transform_block_size_minus2 > 3 ||
      s.log2_diff_max_min_luma_transform_block_size > 3)
    return false;
  int min_cb = s.log2_min_luma_coding_block_size_minus3 + 3;
  int ctb = min_cb + s.log2_diff_max_min_luma_coding_block_size;
  int min_tb = s.log2_min_luma_transform_block_size_minus2 + 2;
  int max_tb = min_tb + s.log2_diff_max_min_luma_transform_block_size;
  // All sizes here are log2 values. With min_cb 3, ctb 6 and min_tb 2, max_tb may be up to 5 (32
  // samples) and both depths up to 6 - 2 = 4.
  if (ctb < 4 || ctb > 6 || min_tb >= min_cb || max_tb > 5 || max_tb > ctb ||
      s.max_transform_hierarchy_depth_inter > ctb - min_tb ||
      s.max_transform_hierarchy_depth_intra > ctb - min_tb)
    return false;

  int width = s.pic_width_in_luma_samples, height = s.pic_height_in_luma_samples;
  // With min_cb 3 both sides must be multiples of 8, so 320x240 passes and 321x240 fails.
  if (width == 0 || height == 0 || width % (1 << min_cb) != 0 || height % (1 << min_cb) != 0)
    return false;
  if (s.conformance_window_flag > 1)
    return false;
  if (s.conformance_window_flag) {
    // Offsets count chroma samples, so 4:2:0 doubles them both ways. At width 320, left and right
    // may add up to 159; a sum of 160 would crop all 320 columns.
    int sub_width = s.chroma_format_idc == 1 || s.chroma_format_idc == 2 ? 2 : 1;
    int sub_height = s.chroma_format_idc == 1 ? 2 : 1;
    if (sub_width * (s.conf_win_left_offset + s.conf_win_right_offset) >= width ||
        sub_height * (s.conf_win_top_offset + s.conf_win_bottom_offset) >= height)
      return false;
  }
  if (s.bit_depth_luma_minus8 > 8 || s.bit_depth_chroma_minus8 > 8 ||
      s.log2_max_pic_order_cnt_lsb_minus4 > 12 || s.sps_sub_layer_ordering_info_present_flag > 1 ||
      s.scaling_list_enabled_flag > 1)
    return false;

  int top = s.sps_max_sub_layers_minus1;
  // Without the flag only the top entry is coded, so the lower ones are not examined. The earlier
  // cap on the sub-layer count keeps the index at 6 or below.
  int first = s.sps_sub_layer_ordering_info_present_flag ? 0 : top;
  for (int i = first; i <= top; ++i) {
    if (s.sps_max_dec_pic_buffering_minus1[i] > 15 ||
        s.sps_max_num_reorder_pics[i] > s.sps_max_dec_pic_buffering_minus1[i] ||
        s.sps_max_latency_increase_plus1[i] == 0xffffffffu)
      return false;
    // Buffering and reordering may not shrink from one sub-layer to the next; the latency value
    // has no such order.
    if (i > first &&
        (s.sps_max_dec_pic_buffering_minus1[i] < s.sps_max_dec_pic_buffering_minus1[i - 1] ||
         s.sps_max_num_reorder_pics[i] < s.sps_max_num_reorder_pics[i - 1]))
      return false;
  }
  return true;
}

// Element values taken from the input bytes, zeros once they run out. One
// value in about sixteen lies just outside the range asked for, and a
// ue(v) value now and then needs a code longer than 32 bits; the rest lie
// within, so units at the edges of the ranges and just beyond are common.
class ByteSource {
public:
  ByteSource(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  uint32_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t Bit() { return Byte() & 1; }
  bool Rarely() { return Byte() >= 0xf0; }

  // Value(1, 3) turns byte 5 into 1 + 5 % 3 = 3, byte 0xf1 into 4 and byte 0xf0 into 0; 0xff gives
  // 2^32 for any range. With min 0 there is nothing below, so the value just outside is always max
  // + 1.
  uint64_t Value(uint64_t min, uint64_t max) {
    uint32_t byte = Byte();
    if (byte == 0xff)
      return uint64_t(1) << 32;
    // An empty range has to leave here: Value(6, 5), which the reorder counts in FieldsFrom can
    // ask for, would make the modulo below divide by zero.
    if (byte >= 0xf0 || min > max)
      return (byte & 1) || min == 0 ? max + 1 : min - 1;
    return min + byte % (max - min + 1);
  }

private:
  const uint8_t *data_;
  size_t size_;
  size_t pos_ = 0;
};

SpsFields FieldsFrom(ByteSource &in) {
  SpsFields f;
  f.forbidden_zero_bit = in.Byte() == 0xff;
  f.temporal_id_plus1 = in.Rarely() ? 0 : 1 + in.Byte() % 7;
  f.vps_id = in.Byte() % 16;
  // 7 still fits the three-bit element but is one past the limit, so such a unit can be written
  // and must be refused.
  f.max_sub_layers_minus1 = in.Rarely() ? 7 : in.Byte() % 7;
  // A single sub-layer requires the flag to be 1, so 0 is kept rare in that case.
  f.temporal_id_nesting = f.max_sub_layers_minus1 == 0 ? !in.Rarely() : in.Bit();
  f.sps_id = in.Value(0, 15);
  f.chroma_format_idc = in.Value(0, 3);
  f.separate_colour_plane = in.Bit();

  // The block sizes first, so that picture sizes can fit them.
  f.log2_min_cb_minus3 = in.Value(0, 3);
  // The drawn value may be 4 or even 2^32, so a clamped copy drives the later ranges while the
  // field keeps the odd value. Without the clamps on min_cb, ctb and min_tb the unsigned
  // subtractions below could wrap.
  uint64_t min_cb = std::min<uint64_t>(f.log2_min_cb_minus3, 3) + 3;
  // Keeps ctb in 4..6: min_cb 3 asks for 1..3, and min_cb 6 leaves only 0.
  f.log2_diff_max_min_cb = in.Value(min_cb < 4 ? 4 - min_cb : 0, 6 - min_cb);
  uint64_t ctb = std::min<uint64_t>(min_cb + f.log2_diff_max_min_cb, 6);
  // The smallest transform block must be smaller than the smallest coding block, so min_cb 3
  // allows only 0, a 4x4 transform.
  f.log2_min_tb_minus2 = in.Value(0, min_cb - 3);
  uint64_t min_tb = std::min<uint64_t>(f.log2_min_tb_minus2 + 2, 5);
  f.log2_diff_max_min_tb = in.Value(0, std::min<uint64_t>(ctb, 5) - std::min(min_tb, ctb));
  f.max_transform_hierarchy_depth_inter = in.Value(0, ctb - std::min(min_tb, ctb));
  f.max_transform_hierarchy_depth_intra = in.Value(0, ctb - std::min(min_tb, ctb));

  // Sizes are normally whole coding blocks cut to 16 bits: 40 blocks with min_cb 3 give 320. The
  // rare branch adds one sample, which breaks the alignment, or picks 0x10000, which RecordOf
  // refuses as too wide for the record.
  for (uint64_t *size : {&f.width, &f.height}) {
    uint32_t blocks = in.Byte() << 8 | in.Byte();
    *size = uint64_t(blocks) << min_cb & 0xffff;
    if (in.Rarely())
      *size = in.Bit() ? *size + 1 : 0x10000;
    else if (*size == 0)
      *size = uint64_t(1) << min_cb;
  }
  f.conformance_window = in.Bit();
  uint64_t sub_width = f.chroma_format_idc == 1 || f.chroma_format_idc == 2 ? 2 : 1;
  uint64_t sub_height = f.chroma_format_idc == 1 ? 2 : 1;
  // The largest offset sums that leave a sample over: width 320 in 4:2:0 gives 319 / 2 = 159
  // columns.
  uint64_t columns = f.width ? (f.width - 1) / sub_width : 0,
           rows = f.height ? (f.height - 1) / sub_height : 0;
  f.conf_win_offsets[0] = in.Value(0, columns);
  // The right offset gets what the left one leaves, so left 100 allows up to 59. A left offset
  // beyond the range counts as 159 and leaves 0.
  f.conf_win_offsets[1] = in.Value(0, columns - std::min(f.conf_win_offsets[0], columns));
  f.conf_win_offsets[2] = in.Value(0, rows);
  f.conf_win_offsets[3] = in.Value(0, rows - std::min(f.conf_win_offsets[2], rows));

  f.bit_depth_luma_minus8 = in.Value(0, 8);
  f.bit_depth_chroma_minus8 = in.Value(0, 8);
  f.log2_max_poc_lsb_minus4 = in.Value(0, 12);
  f.ordering_info = in.Bit();
  // All eight entries are filled, since WriteSps writes eight when the sub-layer count element is
  // 7. Each entry's lower bound is the one before, so the lists normally do not decrease.
  for (int i = 0; i < 8; ++i) {
    uint64_t buffering = i > 0 ? std::min<uint64_t>(f.max_dec_pic_buffering_minus1[i - 1], 15) : 0;
    uint64_t reorder = i > 0 ? std::min<uint64_t>(f.max_num_reorder_pics[i - 1], 15) : 0;
    f.max_dec_pic_buffering_minus1[i] = in.Value(buffering, 15);
    f.max_num_reorder_pics[i] =
        in.Value(reorder, std::min<uint64_t>(f.max_dec_pic_buffering_minus1[i], 15));
    uint32_t latency = in.Byte();
    // 0xffffffff is the first value past the range and 0xfffffffe the last one inside it; other
    // bytes give multiples of 1000 up to 253000.
    f.max_latency_increase_plus1[i] = latency == 0xff   ? 0xffffffffu
                                      : latency == 0xfe ? 0xfffffffeu
                                                        : latency * 1000;
  }
  // The record built by RecordOf has no place for these counts; ReferenceCountsWithin judges them
  // instead.
  f.reference_sets = in.Bit();
  f.num_short_term_ref_pic_sets = in.Value(0, 64);
  f.long_term_ref_pics = in.Bit();
  f.num_long_term_ref_pics_sps = in.Value(0, 32);
  return f;
}

// The record the parser should fill from a unit written from f, or false
// when some value cannot be stored without narrowing.
bool RecordOf(const SpsFields &f, H265RawSPS &s) {
  // These go into 8-bit members. A plain cast would turn 2^32 into 0, and WithinRanges would then
  // take a unit for valid that has to be refused.
  const uint64_t narrow[] = {f.sps_id,
                             f.chroma_format_idc,
                             f.bit_depth_luma_minus8,
                             f.bit_depth_chroma_minus8,
                             f.log2_max_poc_lsb_minus4,
                             f.log2_min_cb_minus3,
                             f.log2_diff_max_min_cb,
                             f.log2_min_tb_minus2,
                             f.log2_diff_max_min_tb,
                             f.max_transform_hierarchy_depth_inter,
                             f.max_transform_hierarchy_depth_intra};
  for (uint64_t value : narrow)
    if (value > 0xff)
      return false;
  if (f.width > 0xffff || f.height > 0xffff)
    return false;
  // Offsets are written only with the window flag. Without it the casts below may cut them, which
  // does no harm because WithinRanges skips them too.
  if (f.conformance_window)
    for (uint64_t offset : f.conf_win_offsets)
      if (offset > 0xffff)
        return false;
  s.forbidden_zero_bit = uint8_t(f.forbidden_zero_bit);
  s.nal_unit_type = uint8_t(f.nal_unit_type);
  s.nuh_temporal_id_plus1 = uint8_t(f.temporal_id_plus1);
  s.sps_video_parameter_set_id = uint8_t(f.vps_id);
  s.sps_max_sub_layers_minus1 = uint8_t(f.max_sub_layers_minus1);
  s.sps_temporal_id_nesting_flag = uint8_t(f.temporal_id_nesting);
  s.sps_seq_parameter_set_id = uint8_t(f.sps_id);
  s.chroma_format_idc = uint8_t(f.chroma_format_idc);
  s.separate_colour_plane_flag = uint8_t(f.separate_colour_plane);
  s.pic_width_in_luma_samples = uint16_t(f.width);
  s.pic_height_in_luma_samples = uint16_t(f.height);
  s.conformance_window_flag = f.conformance_window;
  s.conf_win_left_offset = uint16_t(f.conf_win_offsets[0]);
  s.conf_win_right_offset = uint16_t(f.conf_win_offsets[1]);
  s.conf_win_top_offset = uint16_t(f.conf_win_offsets[2]);
  s.conf_win_bottom_offset = uint16_t(f.conf_win_offsets[3]);
  s.bit_depth_luma_minus8 = uint8_t(f.bit_depth_luma_minus8);
  s.bit_depth_chroma_minus8 = uint8_t(f.bit_depth_chroma_minus8);
  s.log2_max_pic_order_cnt_lsb_minus4 = uint8_t(f.log2_max_poc_lsb_minus4);
  s.sps_sub_layer_ordering_info_present_flag = f.ordering_info;
  // Follows the entries WriteSps emits, but stops at index 6. A count of 7 needs no eighth entry,
  // as WithinRanges refuses it anyway.
  for (uint32_t i = f.ordering_info ? 0 : f.max_sub_layers_minus1;
       i <= f.max_sub_layers_minus1 && i < 7; ++i) {
    if (f.max_dec_pic_buffering_minus1[i] > 0xff || f.max_num_reorder_pics[i] > 0xff ||
        f.max_latency_increase_plus1[i] > 0xfffffffeu)
      return false;
    s.sps_max_dec_pic_buffering_minus1[i] = uint8_t(f.max_dec_pic_buffering_minus1[i]);
    s.sps_max_num_reorder_pics[i] = uint8_t(f.max_num_reorder_pics[i]);
    s.sps_max_latency_increase_plus1[i] = uint32_t(f.max_latency_increase_plus1[i]);
  }
  s.log2_min_luma_coding_block_size_minus3 = uint8_t(f.log2_min_cb_minus3);
  s.log2_diff_max_min_luma_coding_block_size = uint8_t(f.log2_diff_max_min_cb);
  s.log2_min_luma_transform_block_size_minus2 = uint8_t(f.log2_min_tb_minus2);
  s.log2_diff_max_min_luma_transform_block_size = uint8_t(f.log2_diff_max_min_tb);
  s.max_transform_hierarchy_depth_inter = uint8_t(f.max_transform_hierarchy_depth_inter);
  s.max_transform_hierarchy_depth_intra = uint8_t(f.max_transform_hierarchy_depth_intra);
  // WriteSps always writes this flag as 1.
  s.scaling_list_enabled_flag = 1;
  return true;
}

// Writes a unit from element values in the input and checks the parser's
// answer both ways: it accepts exactly the units within the ranges, and
// reads back what was written.
void WriteAndParse(SpsParser parse, const uint8_t *data, size_t size) {
  ByteSource in(data, size);
  SpsFields fields = FieldsFrom(in);
  H265RawSPS expected;
  memset(&expected, 0, sizeof(expected));
  // The order matters: WithinRanges may judge the record only after RecordOf has stored every
  // value without loss.
  bool valid =
      RecordOf(fields, expected) && WithinRanges(expected) && ReferenceCountsWithin(fields);
  std::vector<uint8_t> nal = WriteSps(fields);
  H265RawSPS sps;
  memset(&sps, 0, sizeof(sps));
  bool parsed = parse(sps, reinterpret_cast<signed char *>(nal.data()), uint32_t(nal.size()));
  // Traps on a wrong verdict in either direction, and on an accepted unit where FirstDifference
  // names an element that came back changed.
  if (parsed != valid || (parsed && FirstDifference(fields, sps)))
    __builtin_trap();
}

// The first byte picks reads on a reader over the rest; each read checks
// that the reader never points past its data.
void DriveReader(const uint8_t *data, size_t size) {
  if (size < 2)
    return;
  std::vector<uint8_t> bytes(data + 2, data + size); // exact-size copy for the sanitizers
  BitstreamReadValue reader(bytes.data(), uint32_t(bytes.size()));
  uint32_t script = uint32_t(data[0]) << 8 | data[1];
  reader.FindNalStartPrefix();
  for (int step = 0; step < 64; ++step) {
    // Each step looks at three bits, moving up one bit a step and starting over after 14, so all
    // 16 script bits count. Script 5 gives 5, 2, 1 and then zeros: a skip, a fixed-width read, a
    // signed read, then ue(v) reads.
    switch ((script >> (step % 14)) & 7) {
    case 0:
      reader.BitstreamReadUe();
      break;
    case 1:
      reader.BitstreamReadSe();
      break;
    case 2:
      // Widths run from 0 to 32 bits, both ends included.
      reader.BitstreamReadU(uint32_t(step % 33));
      break;
    case 3:
      reader.BitstreamReadU8();
      break;
    case 4:
      reader.BitstreamPeekU1();
      break;
    case 5:
      reader.BitstreamSkipU(uint32_t(step % 9));
      break;
    case 6:
      reader.BitstreamReadU1();
      break;
    default:
      reader.FindNalStartPrefix();
      break;
    }
    // cur may equal end, which is where a fully read buffer leaves it.
    if (reader.cur > reader.end || reader.cur < reader.start)
      __builtin_trap();
  }
}

} // namespace

void CbsFuzzOne(const uint8_t *data, size_t size) {
  CbsFuzzOneWith(ParseH265SpsBitstream, data, size);
}

void CbsFuzzOneWith(SpsParser parse, const uint8_t *data, size_t size) {
  // Skips inputs above 1 MiB, which also keeps the casts of the size to uint32_t exact.
  if (size > (1u << 20))
    return;
  // The parser takes a non-const pointer, so it gets its own copy and the later steps still see
  // the original bytes.
  std::vector<uint8_t> nal(data, data + size);
  // A filled record shows whether a refused unit left it as it was.
  H265RawSPS sps, before;
  memset(&sps, 0xa5, sizeof(sps));
  // Copying the bytes carries any padding along, so the memcmp below compares like with like.
  memcpy(&before, &sps, sizeof(sps));
  bool parsed = parse(sps, reinterpret_cast<signed char *>(nal.data()), uint32_t(nal.size()));
  // For raw bytes the right verdict is not known, so only an acceptance can be checked here;
  // WriteAndParse covers wrong refusals.
  if (parsed && !WithinRanges(sps))
    __builtin_trap();
  if (!parsed && memcmp(&sps, &before, sizeof(sps)) != 0)
    __builtin_trap();
  WriteAndParse(parse, data, size);
  DriveReader(data, size);
}
