// The quantisation, slice and tile, intra, inter and loop-filter families.
#include "family_rows.h"

namespace encoder_test {
namespace {

using CodingParamsTest = FamilyTest;
// These lists fill the second and third entries of a row. They narrow it to the cores or codecs
// whose rule it states, since limits differ between them: a slice argument of 3 is refused for
// AVC, while HEVC on TIDE627 takes 1.
const std::vector<const Core *> k627 = {&kTide627};
const std::vector<const Core *> k677 = {&kTide677};
const std::vector<CodecType> kAvc = {kCodecTypeAvc};
const std::vector<CodecType> kHevc = {kCodecTypeHevc};
const std::vector<CodecType> kAv1 = {kCodecTypeAv1};
const std::vector<CodecType> kAvcHevc = {kCodecTypeAvc, kCodecTypeHevc};

// Compares whole records as raw bytes, so padding and fields a row never mentions count too. The
// base records are therefore value-initialised or fully listed before a row edits them.
template <typename Record> void SameRecord(const Record &stored, const Record &read) {
  EXPECT_EQ(std::memcmp(&stored, &read, sizeof(stored)), 0);
}

// The starting point that each row edits. The QPs satisfy min_qp <= qp <= max_qp as 0 <= 30 <= 51,
// and 171 and 85 are the rounding pair that leaves the own-rounding switch off. The deltas and
// offsets stay 0, the one value that AVC, HEVC and AV1 all accept for them.
QuantizationParamEx BaseQuantization(CodecType) {
  QuantizationParamEx q{};
  q.qp = 30;
  q.max_qp = 51;
  q.qround_intra = 171;
  q.qround_inter = 85;
  return q;
}

TEST_F(CodingParamsTest, Quantization) {
  // A row gives its name, cores, codecs, the edit to the base record, the expected result, the
  // expected log messages, the register check and the comparison of the record read back. Refused
  // rows expect 3 and stop after their messages, as there is no new register state to look at.
  const std::vector<FamilyRow<QuantizationParamEx>> rows = {
      {"AV1 deltas and offsets in their fields",
       {},
       kAv1,
       [](QuantizationParamEx &q) {
         q = BaseQuantization(kCodecTypeAv1);
         q.qp = 40;
         q.min_qp = 2;
         q.max_qp = 45;
         // The five deltas all differ, and include both ends of the AV1 range [-64, 63], so two
         // swapped fields or a lost sign would change the packed words checked below.
         q.y_dc_qp_delta = -64;
         q.cb_dc_qp_delta = 63;
         q.cr_dc_qp_delta = -1;
         q.cb_ac_qp_delta = 5;
         q.cr_ac_qp_delta = -5;
         q.extra_qp_field_0 = 63;
         q.extra_qp_field_1 = 1;
         q.scaling_list = 1;
         q.adaptive_round = 0;
         q.disable_coef_clear = 1;
       },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         EXPECT_EQ(Bits(set[7], 3, 6), 40u);
         EXPECT_EQ(set[8], set[7]);
         // The minimum sits in bits 0-5 and the maximum from bit 6: 2 + 45 * 64 = 2882, or 0xB42.
         // The next word holds the same pair twice, 12 bits apart, giving 0xB42B42.
         EXPECT_EQ(set[14], 2u | 45u << 6);
         EXPECT_EQ(set[21], 2u | 45u << 6 | 2u << 12 | 45u << 18);
         // Each delta takes one byte in two's complement. From the low byte up they are cr_ac -5
         // as 0xFB, cb_ac 5, cr_dc -1 as 0xFF and cb_dc 63 as 0x3F.
         EXPECT_EQ(set[33], 0xFBu | 0x05u << 8 | 0xFFu << 16 | 0x3Fu << 24);
         // The luma DC delta -64 becomes 0xC0 in the low byte. The two extra fields follow, 63
         // filling bits 8-13 and 1 landing in bit 14, so the first must not grow past six bits.
         EXPECT_EQ(set[34], 0xC0u | 63u << 8 | 1u << 14);
         EXPECT_EQ(Bits(set[4], 31, 1), 1u);
         EXPECT_EQ(Bits(set[11], 3, 2), 2u);
         EXPECT_EQ(Bits(set[11], 17, 1), 0u); // default rounding
       },
       SameRecord<QuantizationParamEx>},
      {"AVC intra QP in bits 0-5",
       {},
       kAvc,
       [](QuantizationParamEx &q) { q.qp = 51; },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         EXPECT_EQ(Bits(set[8], 0, 6), 51u);
         // The 22 bits above the QP must stay clear, which catches a QP written at bit 3, where
         // the AV1 row expects it.
         EXPECT_EQ(Bits(set[8], 6, 22), 0u);
         EXPECT_EQ(set[7], set[8]);
       },
       SameRecord<QuantizationParamEx>},
      {"HEVC chroma offsets at the limits",
       {},
       kHevc,
       [](QuantizationParamEx &q) {
         q.cb_qp_offset = 12;
         q.cr_qp_offset = -12;
       },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         EXPECT_EQ(Bits(set[5], 14, 5), 12u);
         // The field is five bits wide, so -12 is stored as 32 - 12 = 20.
         EXPECT_EQ(Bits(set[5], 19, 5), 20u);
       },
       SameRecord<QuantizationParamEx>},
      {"HEVC chroma offsets past the limits",
       {},
       kHevc,
       [](QuantizationParamEx &q) {
         q.cb_qp_offset = 13;
         q.cr_qp_offset = -13;
       },
       3,
       {"cb_qp_offset:13  cr_qp_offset:-13 out of range [-12, 12]"}},
      {"AV1 chroma offset",
       {},
       kAv1,
       [](QuantizationParamEx &q) { q.cb_qp_offset = 1; },
       3,
       {"cb_qp_offset:1  cr_qp_offset:0 out of range [0, 0] for av1"}},
      {"AV1 luma DC delta 64 does not fit",
       {},
       kAv1,
       [](QuantizationParamEx &q) { q.cb_ac_qp_delta = 64; },
       3,
       {"cb_ac_qp_delta:64  cb_dc_qp_delta:0 cr_ac_qp_delta:0  cr_dc_qp_delta:0  y_dc_qp_delta:0 "
        "out of range [-64, 63] for av1"}},
      {"deltas for AVC and HEVC",
       {},
       kAvcHevc,
       [](QuantizationParamEx &q) { q.y_dc_qp_delta = 1; },
       3,
       {"cb_ac_qp_delta:0  cb_dc_qp_delta:0 cr_ac_qp_delta:0  cr_dc_qp_delta:0  y_dc_qp_delta:1 "
        "out of range [0, 0] for hevc/avc"}},
      {"QP below the minimum",
       {},
       kHevc,
       [](QuantizationParamEx &q) { q.min_qp = 31; },
       3,
       {"min_qp:31 qp:30 max_qp:51 is invalid"}},
      {"every other limit",
       {},
       kHevc,
       [](QuantizationParamEx &q) {
         // All three QPs move to 52 together, so min <= qp <= max still holds and the row
         // exercises the range checks alone. One store has to report every bad field, which means
         // validation must carry on after the first failure. qround_inter keeps its 85 but is
         // printed because it shares a message with qround_intra.
         q.qp = 52;
         q.min_qp = 52;
         q.max_qp = 52;
         q.scaling_list = 2;
         q.adaptive_round = 2;
         q.qround_intra = 256;
         q.disable_coef_clear = 2;
       },
       3,
       {"qp:52 out of range [0, 51]", "min_qp:52 out of range [0, 51]",
        "max_qp:52 out of range [0, 51]", "scaling_list:2 out of range [0, 1]",
        "adaptive_round:2 out of range [0, 1]",
        "qround_intra:256  qround_inter:85 out of range [0, 255]",
        "disable_coef_clear:2 out of range [0, 1]"}},
      {"own rounding sets the switch",
       {},
       kAvc,
       [](QuantizationParamEx &q) {
         q.qround_intra = 100;
         q.qround_inter = 200;
       },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // The intra rounding starts at bit 2 and the inter rounding at bit 13: 100 * 4 = 0x190
         // and 200 * 8192 = 0x190000, together 0x190190.
         EXPECT_EQ(set[32], 100u << 2 | 200u << 13);
         EXPECT_EQ(Bits(set[11], 17, 1), 1u);
       },
       SameRecord<QuantizationParamEx>},
  };
  RunRows<QuantizationParamEx>(ENCODE_PARAM_QUANTIZATION, BaseQuantization, rows);
}

// The rounding switch, once on, stays on when the defaults come back.
TEST_F(CodingParamsTest, RoundingSwitchStaysOn) {
  IEncoder *encoder = NewEncoder(kTide627, kCodecTypeHevc);
  ASSERT_NE(encoder, nullptr);
  QuantizationParamEx q = BaseQuantization(kCodecTypeHevc);
  // One step away from the default 85 is enough to turn the switch on. The second store then
  // brings back the exact default pair.
  q.qround_inter = 84;
  EXPECT_EQ(Store(encoder, ENCODE_PARAM_QUANTIZATION, q), 0);
  q.qround_inter = 85;
  EXPECT_EQ(Store(encoder, ENCODE_PARAM_QUANTIZATION, q), 0);
  EXPECT_EQ(Bits(SetRegs(encoder)[11], 17, 1), 1u);
  // The values themselves do follow the second store: 171 << 2 is 0x2AC and 85 << 13 is 0xAA000.
  // Had the 84 stayed, the upper part would be 0xA8000.
  EXPECT_EQ(SetRegs(encoder)[32], 0xAA2ACu);
}

// No single record suits all codecs. AV1 refuses any slice mode but needs at least one tile each
// way, while AVC and HEVC refuse tile counts other than 0. The slice argument 4 is the smallest
// that AVC accepts in mode 1.
MultiSliceParamEx BaseSlices(CodecType codec) {
  return codec == kCodecTypeAv1 ? MultiSliceParamEx{0, 0, 1, 1} : MultiSliceParamEx{1, 4, 0, 0};
}

TEST_F(CodingParamsTest, SlicesAndTiles) {
  const std::vector<FamilyRow<MultiSliceParamEx>> rows = {
      {"AV1 tiles",
       {},
       kAv1,
       [](MultiSliceParamEx &s) {
         // Both counts are at the top of their AV1 ranges, [1, 2] for columns and [1, 16] for
         // rows.
         s.col_tile_num = 2;
         s.row_tile_num = 16;
       },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         EXPECT_EQ(set[44], 2u | 0u << 4); // 16 keeps its low 4 bits
         EXPECT_EQ(set[12], 0u);
       }},
      {"AV1 with the zero record",
       {},
       kAv1,
       [](MultiSliceParamEx &s) { s = {}; },
       3,
       {"col_tile_num:0   out of range [1, 2] for av1",
        "row_tile_num:0  out of range [1, 16] for av1"}},
      {"AV1 slices",
       {},
       kAv1,
       [](MultiSliceParamEx &s) { s.slice_mode = 1; },
       3,
       {"slice_mode:1  slice_arg:0 out of range [0, 0] for av1"}},
      {"AVC slice argument 3",
       k627,
       kAvc,
       [](MultiSliceParamEx &s) { s.slice_arg = 3; },
       3,
       {"slice_arg:3 out of range [4, 262143] for avc in slice_mode:1"}},
      {"HEVC slice argument 1 on TIDE627",
       k627,
       kHevc,
       [](MultiSliceParamEx &s) { s.slice_arg = 1; },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // The mode is in the low bits and the argument starts at bit 3, so mode 1 with argument 1
         // gives 9.
         EXPECT_EQ(set[12], 1u | 1u << 3);
       },
       SameRecord<MultiSliceParamEx>},
      {"slice argument beyond 18 bits",
       k627,
       kHevc,
       [](MultiSliceParamEx &s) { s.slice_arg = 262144; },
       3,
       {"slice_arg:262144 out of range [1, 262143]"}},
      {"mode 2 takes any argument",
       {},
       kAvcHevc,
       [](MultiSliceParamEx &s) {
         s.slice_mode = 2;
         // The largest argument that survives the shift by 3: 0x1FFFFFFF << 3 is 0xFFFFFFF8, and
         // mode 2 in the low bits makes it 0xFFFFFFFA. The 18-bit limit of mode 1 does not apply
         // here.
         s.slice_arg = 0x1FFFFFFF;
       },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) { EXPECT_EQ(set[12], 0xFFFFFFFAu); },
       SameRecord<MultiSliceParamEx>},
      {"mode 3",
       {},
       kHevc,
       [](MultiSliceParamEx &s) { s.slice_mode = 3; },
       3,
       {"slice_mode:3 out of range [0, 2]"}},
      {"tiles for AVC and HEVC",
       {},
       kAvcHevc,
       [](MultiSliceParamEx &s) { s.col_tile_num = 1; },
       3,
       {"col_tile_num:1  row_tile_num:0 out of range [0, 0] for hevc/avc"}},
      // No picture size is stored yet: every argument is beyond the picture.
      {"TIDE677 slices need a picture size", k677, kHevc, nullptr, 3, {"slice_arg:4 mb: 0"}},
  };
  // The base goes in as a function, not as a record, because the valid starting values depend on
  // the codec.
  RunRows<MultiSliceParamEx>(ENCODE_PARAM_MULTI_SLICE, BaseSlices, rows);
}

TEST_F(CodingParamsTest, Tide677SlicesWithinThePicture) {
  struct Row {
    CodecType codec;
    uint32_t blocks; // of a 1920x1080 picture
  };
  // The counts round up to whole blocks. With 16x16 blocks for AVC, 1920 / 16 = 120 and 1080 / 16
  // = 67.5 becomes 68, giving 8160. With 64x64 blocks for HEVC, 30 by 16.875 becomes 30 by 17,
  // giving 510.
  for (const Row &row : {Row{kCodecTypeAvc, 120 * 68}, Row{kCodecTypeHevc, 30 * 17}}) {
    SCOPED_TRACE(CodecName(row.codec));
    IEncoder *encoder = NewEncoder(kTide677, row.codec);
    ASSERT_NE(encoder, nullptr);
    EncoderBasicParamEx basic{};
    basic.pic_width = 1920;
    basic.pic_height = 1080;
    basic.frame_rate = 30;
    basic.chroma_format_idc = 1;
    // This store must come first: the slice check takes its limit from the stored picture size,
    // and without one the limit is 0 and even argument 4 is refused.
    ASSERT_EQ(Store(encoder, ENCODE_PARAM_BASIC, basic), 0);
    MultiSliceParamEx slices{1, row.blocks, 0, 0};
    EXPECT_EQ(Store(encoder, ENCODE_PARAM_MULTI_SLICE, slices), 0);
    // The limit is inclusive. For AVC 8160 has just been accepted and 8161 is refused.
    slices.slice_arg = row.blocks + 1;
    std::string log;
    EXPECT_EQ(Store(encoder, ENCODE_PARAM_MULTI_SLICE, slices, &log), 3);
    ExpectMessages(log, {"slice_arg:" + std::to_string(row.blocks + 1) +
                         " mb: " + std::to_string(row.blocks)});
  }
}

// The refresh argument is 1 although the refresh mode is 0, because an argument of 0 is refused in
// every mode.
IntraParamEx BaseIntra(CodecType) { return {0, 0, 0, 1, 0}; }

TEST_F(CodingParamsTest, Intra) {
  const std::vector<FamilyRow<IntraParamEx>> rows = {
      {"HEVC tools",
       {},
       kHevc,
       [](IntraParamEx &i) {
         i = {1, 1, 3, 511, 1};
       },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         EXPECT_EQ(Bits(set[4], 27, 1), 1u);
         EXPECT_EQ(Bits(set[4], 25, 2), 1u);
         EXPECT_EQ(Bits(set[5], 1, 1), 1u);
         // The refresh mode is in the low bits and its argument starts at bit 16, so both upper
         // limits together read 0x01FF0003.
         EXPECT_EQ(set[13], 3u | 511u << 16);
       },
       SameRecord<IntraParamEx>},
      {"refresh argument 0 whatever the mode",
       {},
       {},
       [](IntraParamEx &i) { i.intra_refresh_arg = 0; },
       3,
       {"intra_refresh_arg:0 out of range [1, 511]"}},
      {"AV1 constrained prediction",
       {},
       kAv1,
       [](IntraParamEx &i) { i.constrained_intra_prediction = 1; },
       3,
       {"constrained_intra_prediction:1  out of range [0, 0] for AV1"}},
      {"strong smoothing outside HEVC",
       {},
       {kCodecTypeAvc, kCodecTypeAv1},
       [](IntraParamEx &i) { i.strong_intra_smoothing = 1; },
       3,
       {"strong_intra_smoothing:1 out of range [0, 0] for avc/av1"}},
      {"AVC transform skip",
       {},
       kAvc,
       [](IntraParamEx &i) { i.intra_trans_skip = 1; },
       3,
       {"intra_trans_skip:1 out of range [0, 0] for avc"}},
      {"every other limit",
       {},
       kHevc,
       [](IntraParamEx &i) {
         // Each field is one past its upper limit, so a single store must produce all five
         // messages.
         i = {2, 2, 4, 512, 2};
       },
       3,
       {"strong_intra_smoothing:2 out of range [0, 1] for hevc",
        "constrained_intra_prediction:2 out of range [0, 1]",
        "intra_refresh_mode:4 out of range [0, 3]", "intra_refresh_arg:512 out of range [1, 511]",
        "intra_trans_skip:2 out of range [0, 1] for hevc"}},
  };
  RunRows<IntraParamEx>(ENCODE_PARAM_INTRA, BaseIntra, rows);
}

// Only me_center is on. Temporal MV prediction stays 0 because AVC and AV1 refuse 1, and CABAC and
// the 8x8 transform stay 0 because HEVC and AV1 refuse them.
InterExtraParamEx BaseInter(CodecType) { return {0, 1, 0, 0}; }

TEST_F(CodingParamsTest, Inter) {
  const std::vector<FamilyRow<InterExtraParamEx>> rows = {
      {"AVC CABAC and 8x8",
       {},
       kAvc,
       [](InterExtraParamEx &i) {
         i = {0, 0, 1, 1};
       },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // A two-bit read of 3 means that bits 29 and 30 are both set, one for CABAC and one for
         // the 8x8 transform.
         EXPECT_EQ(Bits(set[5], 29, 2), 3u);
         EXPECT_EQ(Bits(set[11], 21, 1), 0u);
       },
       SameRecord<InterExtraParamEx>},
      {"HEVC temporal MV prediction off",
       {},
       kHevc,
       [](InterExtraParamEx &i) { i.enable_temporal_mvp = 0; },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         EXPECT_EQ(Bits(set[4], 23, 1), 0u);
       },
       SameRecord<InterExtraParamEx>},
      // Bit 23 is AV1's CDEF switch: the inter store leaves it alone.
      {"AV1 keeps its CDEF bit",
       {},
       kAv1,
       nullptr,
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // The record holds enable_temporal_mvp 0, just as in the HEVC row above, where this bit
         // reads 0. Copying the field here for AV1 too would switch CDEF off.
         EXPECT_EQ(Bits(set[4], 23, 1), 1u);
       },
       SameRecord<InterExtraParamEx>},
      {"CABAC outside AVC",
       {},
       {kCodecTypeHevc, kCodecTypeAv1},
       [](InterExtraParamEx &i) { i.cabac = 1; },
       3,
       {"transform8x8:0 CABAC:1 out of range [0, 0] for hevc/av1"}},
      {"temporal MV prediction outside HEVC",
       {},
       {kCodecTypeAvc, kCodecTypeAv1},
       [](InterExtraParamEx &i) { i.enable_temporal_mvp = 1; },
       3,
       {"enable_temporal_mvp:1 out of range [0, 0] for av1/avc"}},
      {"every other limit",
       {},
       kAvc,
       [](InterExtraParamEx &i) {
         // Only me_center and CABAC are out of range. The 8x8 transform is valid at 0 and appears
         // in the message because it is checked together with CABAC.
         i = {0, 2, 2, 0};
       },
       3,
       {"me_center:2 out of range [0, 1]", "transform8x8:0 CABAC:2 out of range [0, 1] for avc"}},
  };
  RunRows<InterExtraParamEx>(ENCODE_PARAM_INTER_EXTRA, BaseInter, rows);
}

// The flag across slice boundaries must be 0 for AV1, and SAO is accepted only for HEVC, so both
// depend on the codec. Deblocking is on for all of them.
FilterParamEx BaseFilter(CodecType codec) {
  FilterParamEx f{};
  f.loop_fliter_across_slice_boundaries_flag = codec == kCodecTypeAv1 ? 0 : 1;
  f.enable_debloking_fliter = 1;
  f.enable_sao = codec == kCodecTypeHevc ? 1 : 0;
  return f;
}

TEST_F(CodingParamsTest, LoopFilter) {
  const std::vector<FamilyRow<FilterParamEx>> rows = {
      {"deblocking off sets the bit",
       {},
       {},
       [](FilterParamEx &f) { f.enable_debloking_fliter = 0; },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // The register bit has the opposite sense to the field: it disables deblocking, so enable
         // 0 is stored as 1.
         EXPECT_EQ(Bits(set[5], 5, 1), 1u);
       },
       SameRecord<FilterParamEx>},
      {"HEVC offsets at the limits",
       {},
       kHevc,
       [](FilterParamEx &f) {
         f.beta_offset_div2 = -6;
         f.tc_offset_div2 = 6;
       },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // Both offsets are four-bit two's complement fields, so -6 is stored as 16 - 6 = 10 while
         // 6 stays as it is.
         EXPECT_EQ(Bits(set[5], 6, 4), 10u);
         EXPECT_EQ(Bits(set[5], 10, 4), 6u);
         EXPECT_EQ(Bits(set[4], 24, 1), 1u);
       },
       SameRecord<FilterParamEx>},
      {"AV1 tools and a tc offset of 7",
       {},
       kAv1,
       [](FilterParamEx &f) {
         f.enable_cdef = 0;
         f.enable_wiener = 1;
         f.fliter_sharpness = 7;
         // AV1 takes 7 here, although the range for AVC and HEVC ends at 6.
         f.tc_offset_div2 = 7;
       },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // Reading 2 from bit 23 means that bit 23, CDEF, is clear and bit 24, the Wiener filter,
         // is set.
         EXPECT_EQ(Bits(set[4], 23, 2), 2u);
         // For AV1 the sharpness takes bits 6-9, where HEVC keeps its beta offset. The two cannot
         // clash, since AV1 refuses any beta offset but 0.
         EXPECT_EQ(Bits(set[5], 6, 4), 7u);
         EXPECT_EQ(Bits(set[5], 10, 4), 7u);
       },
       SameRecord<FilterParamEx>},
      {"offsets past the limits",
       {},
       kAvc,
       [](FilterParamEx &f) { f.tc_offset_div2 = -7; },
       3,
       {"beta_offset_div2:0 tc_offset_div2:-7 out of range [-6, 6] for avc/hevc"}},
      {"AV1 beta offset",
       {},
       kAv1,
       [](FilterParamEx &f) { f.beta_offset_div2 = 1; },
       3,
       {"beta_offset_div2:1 out of range [0, 0] for av1"}},
      {"AV1 tools past the limits",
       {},
       kAv1,
       [](FilterParamEx &f) {
         // The four bad fields fall under four separate checks, and each must log its own message.
         // CDEF and Wiener are valid at 0 and are printed only because they share the sharpness
         // check.
         f.fliter_sharpness = 8;
         f.loop_fliter_across_slice_boundaries_flag = 1;
         f.enable_sao = 1;
         f.enable_debloking_fliter = 2;
       },
       3,
       {"enable_cdef:0  enable_wiener:0 out of range [0, 1] fliter_sharpness:8 range[0,7] for av1",
        "loop_fliter_across_slice_boundaries_flag:1 out of range [0, 0] for av1",
        "enable_sao:1 out of range [0, 0] for AV1/avc",
        "enable_debloking_fliter:2 out of range [0, 1] for av1"}},
      {"AV1 tools for AVC",
       {},
       kAvc,
       [](FilterParamEx &f) { f.enable_cdef = 1; },
       3,
       {"enable_cdef:1 enable_wienerout:0 fliter_sharpness:0 of range [0, 0] for hevc/avc"}},
      {"HEVC SAO 2",
       {},
       kHevc,
       [](FilterParamEx &f) { f.enable_sao = 2; },
       3,
       {"enable_sao:2 out of range [0, 1] for HEVC"}},
  };
  RunRows<FilterParamEx>(ENCODE_PARAM_FILTER, BaseFilter, rows);
}

} // namespace
} // namespace encoder_test
