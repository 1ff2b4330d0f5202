/*
 * Builds the seed list afresh on each call from three sources: a fixed x265 unit, units that
 * WriteSps produces from default fields with a few changed, and short headers padded with zeros.
 * Each seed pairs its bytes with the verdict expected of the parser, which the replay test checks
 * before it mutates them. Names become corpus file names, so a repeated name would overwrite an
 * earlier seed's file.
 */
#include "cbs_fuzz_seeds.h"

#include "h265_sps_writer.h"

namespace {

// An SPS of x265 for 320x240 with two sub-layers, VUI and HRD.
const std::vector<uint8_t> kX265Sps = {
    0x00, 0x00, 0x00, 0x01, 0x42, 0x01, 0x02, 0x01, 0x60, 0x00, 0x00, 0x03, 0x00, 0x90,
    0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x3c, 0x00, 0x00, 0xa0, 0x0a, 0x08, 0x0f,
    0x16, 0x59, 0x59, 0x8a, 0xcd, 0x24, 0x99, 0x5e, 0x1d, 0x6e, 0x02, 0x02, 0x03, 0x6c,
    0x20, 0x00, 0x00, 0x7d, 0x00, 0x00, 0x0c, 0x35, 0x0c, 0x22, 0x92, 0xcb, 0xc0, 0x06,
    0x1a, 0x80, 0x03, 0xd0, 0x97, 0x00, 0x18, 0x6a, 0x00, 0x0f, 0x42, 0x44,
};

// Takes a plain function pointer, so the lambdas below cannot capture. Fields a lambda leaves
// alone keep their SpsFields defaults, which keeps a seed down to the elements it is about.
std::vector<uint8_t> Write(void (*set)(SpsFields &)) {
  SpsFields fields;
  set(fields);
  return WriteSps(fields);
}

std::vector<uint8_t> HeaderThenZeros(std::vector<uint8_t> head, size_t zeros) {
  // resize fills the new bytes with zeros: a 6-byte head and 512 zeros make 518 bytes.
  head.resize(head.size() + zeros);
  return head;
}

} // namespace

// The x265 unit must stay first: the replay test takes seeds[0] for its longest run of mutations.
std::vector<CbsFuzzSeed> CbsFuzzSeeds() {
  return {
      {"x265_sps", kX265Sps, true},
      {"x265_sps_short_start", std::vector<uint8_t>(kX265Sps.begin() + 1, kX265Sps.end()), true},
      {"written_sps", WriteSps({}), true},
      {"written_three_sub_layers", Write([](SpsFields &f) {
         f.max_sub_layers_minus1 = 2;
         f.conformance_window = true;
       }),
       true},
      // Valid units with elements at the edges of their ranges, a flipped
      // bit away from refused ones.
      {"edge_sps_id_15", Write([](SpsFields &f) { f.sps_id = 15; }), true},
      {"edge_444_planes", Write([](SpsFields &f) {
         // The separate plane flag is coded only for 4:4:4, so the two are set together.
         f.chroma_format_idc = 3;
         f.separate_colour_plane = 1;
       }),
       true},
      {"edge_window_400", Write([](SpsFields &f) {
         f.chroma_format_idc = 0;
         f.conformance_window = true;
         // Offsets are left, right, top, bottom, in single samples for monochrome. In a 320x240
         // picture, 319 + 0 leaves one column and 1 + 238 leaves one row.
         f.conf_win_offsets[0] = 319;
         f.conf_win_offsets[1] = 0;
         f.conf_win_offsets[2] = 1;
         f.conf_win_offsets[3] = 238;
       }),
       true},
      {"edge_window_420", Write([](SpsFields &f) {
         f.conformance_window = true;
         // In 4:2:0 an offset unit is two samples: (100 + 59) * 2 = 318 of 320 columns and 119 * 2
         // = 238 of 240 rows.
         f.conf_win_offsets[0] = 100;
         f.conf_win_offsets[1] = 59;
         f.conf_win_offsets[2] = 0;
         f.conf_win_offsets[3] = 119;
       }),
       true},
      {"edge_depths", Write([](SpsFields &f) {
         // The largest 16-bit width that is a multiple of 8. The depths below come to 8 + 8 = 16
         // bits.
         f.width = 65528;
         f.height = 8;
         f.bit_depth_luma_minus8 = 8;
         f.bit_depth_chroma_minus8 = 8;
         f.log2_max_poc_lsb_minus4 = 12;
       }),
       true},
      {"edge_dpb", Write([](SpsFields &f) {
         f.max_sub_layers_minus1 = 2;
         // Reordering may reach but not exceed the buffering value of its sub-layer (0 of 3, 3 of
         // 3, 15 of 15), and neither list may decrease.
         f.max_dec_pic_buffering_minus1[0] = 3;
         f.max_dec_pic_buffering_minus1[1] = 3;
         f.max_dec_pic_buffering_minus1[2] = 15;
         f.max_num_reorder_pics[0] = 0;
         f.max_num_reorder_pics[1] = 3;
         f.max_num_reorder_pics[2] = 15;
       }),
       true},
      {"edge_ctb_16", Write([](SpsFields &f) {
         f.log2_diff_max_min_cb = 1;
         f.log2_diff_max_min_tb = 2;
         f.max_transform_hierarchy_depth_inter = 2;
         f.max_transform_hierarchy_depth_intra = 2;
       }),
       true},
      {"edge_blocks_64", Write([](SpsFields &f) {
         f.width = 1280;
         f.height = 704;
         // Coding blocks are 2^(3+3) = 64 and transform blocks 2^(2+3) = 32, so the depth limit is
         // 6 - 5 = 1. The picture size is a multiple of 64 to suit.
         f.log2_min_cb_minus3 = 3;
         f.log2_diff_max_min_cb = 0;
         f.log2_min_tb_minus2 = 3;
         f.log2_diff_max_min_tb = 0;
         f.max_transform_hierarchy_depth_inter = 1;
         f.max_transform_hierarchy_depth_intra = 0;
       }),
       true},
      {"edge_transform_depth_4", Write([](SpsFields &f) {
         // The limit for 64x64 tree blocks over 4x4 transforms: 6 - 2 = 4. transform_depth_5 goes
         // one past it.
         f.max_transform_hierarchy_depth_inter = 4;
         f.max_transform_hierarchy_depth_intra = 4;
       }),
       true},
      // Refused units.
      {"all_zero_payload", HeaderThenZeros({0x00, 0x00, 0x00, 0x01, 0x42, 0x01}, 512), false},
      {"zero_profile", HeaderThenZeros({0x00, 0x00, 0x00, 0x01, 0x42, 0x01, 0x01}, 512), false},
      {"long_ue_sps_id", Write([](SpsFields &f) { f.sps_id = uint64_t(1) << 32; }), false},
      {"long_ue_latency",
       Write([](SpsFields &f) { f.max_latency_increase_plus1[0] = 0xffffffffu; }), false},
      {"unescaped_000000", DropEscapeBefore(WriteSps({}), 0x00), false},
      {"unescaped_000001", DropEscapeBefore(WriteSps({}), 0x01), false},
      {"unescaped_000002", DropEscapeBefore(WriteSps(ZeroRunBeforeLevel()), 0x02), false},
      {"chroma_format_259", Write([](SpsFields &f) { f.chroma_format_idc = 259; }), false},
      {"width_65535", Write([](SpsFields &f) { f.width = 65535; }), false},
      {"window_outside", Write([](SpsFields &f) {
         f.conformance_window = true;
         // 160 * 2 = 320 crops away the whole width of a 320-wide 4:2:0 picture.
         f.conf_win_offsets[0] = 160;
       }),
       false},
      {"dpb_17_pictures", Write([](SpsFields &f) { f.max_dec_pic_buffering_minus1[0] = 16; }),
       false},
      {"reorder_decreasing", Write([](SpsFields &f) {
         f.max_sub_layers_minus1 = 1;
         // The value 1 is within range by itself; the unit is refused because the count falls from
         // sub-layer 0 to 1.
         f.max_num_reorder_pics[1] = 1;
       }),
       false},
      {"ctb_128", Write([](SpsFields &f) { f.log2_diff_max_min_cb = 4; }), false},
      {"transform_depth_5", Write([](SpsFields &f) { f.max_transform_hierarchy_depth_intra = 5; }),
       false},
      {"bit_depth_17", Write([](SpsFields &f) { f.bit_depth_luma_minus8 = 9; }), false},
  };
}
