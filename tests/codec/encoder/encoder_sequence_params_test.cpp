// The GOP, rate-control and background-detection families.
#include "family_rows.h"

namespace encoder_test {
namespace {

using SequenceParamsTest = FamilyTest;
// The lists for a single core serve rows whose limits differ: an initial QP of 63 and an HVS scale
// of 0 are accepted on TIDE627 and refused on TIDE677.
const std::vector<const Core *> k627 = {&kTide627};
const std::vector<const Core *> k677 = {&kTide677};
const std::vector<CodecType> kAvc = {kCodecTypeAvc};
const std::vector<CodecType> kHevc = {kCodecTypeHevc};
// HEVC and AV1 share the 16-bit limit on the GOP periods, while AVC stops at 11 bits.
const std::vector<CodecType> kNotAvc = {kCodecTypeHevc, kCodecTypeAv1};

// A valid starting point that each row then changes, so a refusal can be traced to the fields the
// row touched. idr_period stays 0.
GopParamEx BaseGop(CodecType) {
  GopParamEx gop{};
  gop.intra_period = 30;
  gop.gop_preset = 1;
  gop.intra_param_flags = 1;
  return gop;
}

// A custom GOP of pictures with the given POC offsets, in display order
// unless the offsets say otherwise.
void CustomGop(GopParamEx &gop, std::vector<int32_t> offsets) {
  // Preset 0 selects the custom picture list. The size follows the number of offsets, but at most
  // eight entries are filled, so a row that wants a larger size has to set it afterwards. Each
  // entry is cleared first, which leaves references and temporal id at 0.
  gop.gop_preset = 0;
  gop.customGopSize = static_cast<uint32_t>(offsets.size());
  for (size_t i = 0; i < offsets.size() && i < 8; ++i) {
    gop.picParam[i] = {};
    gop.picParam[i].picType = 1;
    gop.picParam[i].pocOffset = offsets[i];
    gop.picParam[i].picQp = 30;
  }
}

TEST_F(SequenceParamsTest, Gop) {
  const auto intra_words_equal = [](const Core &, const uint32_t *set, const uint32_t *) {
    EXPECT_EQ(set[7], set[8]);
  };
  // A row gives its name, the cores and codecs it is for, the change to the base values, the
  // expected result and log messages, and then optional checks of the register words and of the
  // parameters read back. Result 3 goes with a refused value and 0 with an accepted one.
  const std::vector<FamilyRow<GopParamEx>> rows = {
      {"HEVC period 30, IDR period not stored",
       {},
       kHevc,
       [](GopParamEx &g) {
         // An IDR period of 5 differs from the intra period of 30, so the read-back shows which of
         // the two was kept.
         g.idr_period = 5;
         g.decodingRefreshType = 2;
         g.intra_param_flags = 3;
       },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // The checked fields together make 30 << 16 | 3 << 9 | 30 << 3 | 2 = 0x1E06F2: period,
         // flags, QP and refresh type.
         EXPECT_EQ(Bits(set[7], 16, 16), 30u);
         EXPECT_EQ(Bits(set[7], 0, 3), 2u);
         EXPECT_EQ(Bits(set[7], 9, 2), 3u);
         EXPECT_EQ(Bits(set[7], 3, 6), 30u); // the intra QP stays
         EXPECT_EQ(set[8], set[7]);
         EXPECT_EQ(Bits(set[6], 0, 8), 1u);
         EXPECT_EQ(Bits(set[35], 0, 5), 1u);
       },
       [](const GopParamEx &, const GopParamEx &r) {
         // Both periods come back from the one stored field, so the IDR period reads 30 and the 5
         // that was set is lost.
         EXPECT_EQ(r.idr_period, 30);
         EXPECT_EQ(r.intra_period, 30);
         EXPECT_EQ(r.decodingRefreshType, 2u);
         EXPECT_EQ(r.intra_param_flags, 3u);
         EXPECT_EQ(r.customGopSize, 0u);
       }},
      {"AVC periods in their 11-bit fields",
       {},
       kAvc,
       [](GopParamEx &g) {
         // 2047 is the largest value 11 bits can hold. The intra period is one less, so that
         // swapped fields would be noticed.
         g.idr_period = 2047;
         g.intra_period = 2046;
         g.intra_param_flags = 2;
       },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // AVC packs the word differently from HEVC: QP in bits 0 to 5, intra period in 6 to 16,
         // IDR period in 17 to 27 and flags in 28 and 29. The refresh type has no field checked
         // here and reads back as 0.
         EXPECT_EQ(Bits(set[8], 17, 11), 2047u);
         EXPECT_EQ(Bits(set[8], 6, 11), 2046u);
         EXPECT_EQ(Bits(set[8], 28, 2), 2u);
         EXPECT_EQ(Bits(set[8], 0, 6), 30u);
         EXPECT_EQ(set[7], set[8]);
       },
       [](const GopParamEx &, const GopParamEx &r) {
         EXPECT_EQ(r.idr_period, 2047);
         EXPECT_EQ(r.intra_period, 2046);
         EXPECT_EQ(r.decodingRefreshType, 0u);
       }},
      // Were kept as their low 11 bits (3000 became 952).
      {"AVC intra period above 11 bits",
       {},
       kAvc,
       [](GopParamEx &g) { g.intra_period = 3000; },
       3,
       {"intra_period:3000 out of range [0,2047] for avc"}},
      {"AVC IDR period above 11 bits",
       {},
       kAvc,
       [](GopParamEx &g) { g.idr_period = 2048; },
       3,
       {"idr_period:2048 out of range [0,2047] for avc"}},
      {"HEVC intra period at 16 bits",
       {},
       kNotAvc,
       [](GopParamEx &g) { g.intra_period = 65535; },
       0,
       {},
       intra_words_equal},
      {"intra period above 16 bits",
       {},
       kNotAvc,
       [](GopParamEx &g) { g.intra_period = 65536; },
       3,
       {"intra_period:65536 out of range [0,65535] for avc/av1"}},
      {"IDR period negative",
       {},
       kNotAvc,
       [](GopParamEx &g) { g.idr_period = -1; },
       3,
       {"idr_period: -1 out of range [0,65535] for hevc/av1"}},
      {"refresh type for AVC and AV1",
       {},
       {kCodecTypeAvc, kCodecTypeAv1},
       [](GopParamEx &g) { g.decodingRefreshType = 1; },
       3,
       {"decodingRefreshType:1 out of range [0,0] for avc/av1"}},
      {"HEVC refresh type 3",
       {},
       kHevc,
       [](GopParamEx &g) { g.decodingRefreshType = 3; },
       3,
       {"decodingRefreshType:3 out of range [0,2] for hevc"}},
      {"intra period 1 needs preset 1",
       {},
       {},
       [](GopParamEx &g) {
         // With an intra period of 1 every picture is intra coded, which leaves no room for a
         // preset other than 1. The message names both values because only their combination is
         // refused.
         g.intra_period = 1;
         g.gop_preset = 2;
       },
       3,
       {"intraPeriod: 1, gopPreset: 2"}},
      {"AVC IDR period 1 needs preset 1",
       {},
       kAvc,
       [](GopParamEx &g) {
         // AVC stores its IDR period, so a period of 1 conflicts with preset 2 just as an intra
         // period of 1 does.
         g.idr_period = 1;
         g.gop_preset = 2;
       },
       3,
       {"idr_period: 1, gopPreset: 2"}},
      {"HEVC IDR period 1 with preset 2",
       {},
       kHevc,
       [](GopParamEx &g) {
         // The same values pass for HEVC, in keeping with the first row, where its IDR period is
         // not stored.
         g.idr_period = 1;
         g.gop_preset = 2;
       },
       0,
       {}},
      {"long-term references",
       {},
       {},
       [](GopParamEx &g) { g.enable_long_term = 1; },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         EXPECT_EQ(Bits(set[4], 21, 1), 1u);
       },
       [](const GopParamEx &, const GopParamEx &r) { EXPECT_EQ(r.enable_long_term, 1u); }},
      {"long-term flag 2",
       {},
       kHevc,
       [](GopParamEx &g) { g.enable_long_term = 2; },
       3,
       {"enable_long_term:2 out of range [0,1]"}},
      {"preset 13 means 3 pictures",
       {},
       kHevc,
       [](GopParamEx &g) { g.gop_preset = 13; },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // The picture count is derived from the preset, while word 6 keeps the preset number
         // itself: 13 there and 3 in word 35.
         EXPECT_EQ(Bits(set[35], 0, 5), 3u);
         EXPECT_EQ(Bits(set[6], 0, 8), 13u);
         EXPECT_EQ(Bits(set[6], 16, 4), 1u);
       }},
      {"preset 18",
       {},
       kHevc,
       [](GopParamEx &g) { g.gop_preset = 18; },
       3,
       {"gop_preset:18 out of range"}},
      {"custom GOP of 0 pictures",
       {},
       kHevc,
       [](GopParamEx &g) { CustomGop(g, {}); },
       3,
       {"customGopSize: 0"}},
      {"custom GOP of 9 pictures",
       {},
       kHevc,
       [](GopParamEx &g) {
         // Eight entries are filled and the size is then raised to 9 by hand, one more than the
         // helper fills.
         CustomGop(g, {1, 2, 3, 4, 5, 6, 7, 8});
         g.customGopSize = 9;
         // The picture type is invalid as well, yet the only message expected is the one about the
         // size: a bad size ends the check before the entries are read.
         g.picParam[0].picType = 7; // not looked at
       },
       3,
       {"customGopSize: 9"}},
      {"custom GOP words",
       {},
       kHevc,
       [](GopParamEx &g) {
         CustomGop(g, {2, 1});
         // Replaces the whole first entry with large or signed values, so that a field shifted or
         // masked wrongly would disturb its neighbours.
         g.picParam[0] = {2, 2, 51, 1, -2, 31, 3};
       },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         EXPECT_EQ(Bits(set[35], 0, 5), 2u);
         // The reference of -2 is stored as six-bit two's complement, 64 - 2 = 62. The other
         // fields go in as they are.
         EXPECT_EQ(set[36], 2u | 2u << 2 | 51u << 7 | 1u << 13 | 62u << 14 | 31u << 20 | 3u << 26);
         // The second entry keeps the helper's values: type 1, POC offset 1, QP 30 and zeros
         // elsewhere.
         EXPECT_EQ(set[37], 1u | 1u << 2 | 30u << 7);
         EXPECT_EQ(set[38], 0u); // pictures beyond the size keep their words
         EXPECT_EQ(Bits(set[6], 0, 8), 0u);
       },
       [](const GopParamEx &, const GopParamEx &r) {
         // A custom GOP does not survive the read-back: the preset returns as 0, but the size and
         // the picture fields come back empty. Code that reads the parameters and sets them again
         // has to fill the list anew.
         EXPECT_EQ(r.gop_preset, 0);
         EXPECT_EQ(r.customGopSize, 0u);
         EXPECT_EQ(r.picParam[0].picQp, 0u);
       }},
      // Was not checked and spilled into useMultiRefP and the references.
      {"custom picture QP above 51",
       {},
       kHevc,
       [](GopParamEx &g) {
         CustomGop(g, {1});
         g.picParam[0].picQp = 52;
       },
       3,
       {"picParam[0].picQp: 52"}},
      {"custom picture fields out of range",
       {},
       kHevc,
       [](GopParamEx &g) {
         // The POC offset of 3 is too large for a GOP of 2 pictures. The faults are spread over
         // both entries and all four must be logged, so the check goes on after the first one.
         CustomGop(g, {1, 3});
         g.picParam[0].picType = 3;
         g.picParam[0].useMultiRefP = 2;
         g.picParam[1].temporalId = 4;
       },
       3,
       {"picParam[0].picType: 3", "picParam[0].useMultiRefP: 2", "picParam[1].pocOffset: 3",
        "picParam[1].temporalId: 4"}},
      {"AVC reordered GOP with temporal layers",
       {},
       kAvc,
       [](GopParamEx &g) {
         // Offsets 2, 1 mean that the picture shown second is coded first. AVC refuses a nonzero
         // temporal id in such a GOP, and the next row shows HEVC accepting the same list.
         CustomGop(g, {2, 1});
         g.picParam[0].temporalId = 1;
       },
       3,
       {"codec_type: 0, picParam[0].temporalId: 1"}},
      {"HEVC reordered GOP with temporal layers",
       {},
       kHevc,
       [](GopParamEx &g) {
         CustomGop(g, {2, 1});
         g.picParam[0].temporalId = 1;
       },
       0,
       {}},
  };
  RunRows<GopParamEx>(ENCODE_PARAM_GOP, BaseGop, rows);
}

// Nearly all the larger fields have values of their own, so two fields stored in each other's
// place would show. Several sit on their upper limit, such as 51 for pic_rc_max_dqp, 15 for
// rc_init_level and 12 for hvs_max_delta_qp, which tests the limits as well.
RateControlParamEx BaseRateControl(CodecType) {
  RateControlParamEx rc{};
  rc.rate_control_mode = RATE_CONTROL_VBR_MODE;
  rc.bitrate = 4000000;
  rc.vbv_buffer_size = 3000;
  rc.culevel_rate_control = 1;
  rc.en_hvs_qp = 1;
  rc.hvs_qp_scale_div2 = 3;
  rc.hvs_max_delta_qp = 12;
  rc.rc_initial_qp = 26;
  rc.rc_update_speed = 200;
  rc.pic_rc_max_dqp = 51;
  rc.max_bitrate = 6000000;
  rc.rc_init_level = 15;
  rc.max_intra_pic_bit = 1500000000;
  rc.max_inter_pic_bit = 7;
  rc.clip_vbv_buffer_level = 1;
  return rc;
}

TEST_F(SequenceParamsTest, RateControl) {
  // Builds a read-back check for the mode alone. It takes the expected mode as an argument because
  // the mode read can differ from the mode set: 0 and -5 both come back as 1.
  const auto mode_reads = [](int32_t mode) {
    return [mode](const RateControlParamEx &, const RateControlParamEx &r) {
      EXPECT_EQ(r.rate_control_mode, mode);
    };
  };
  const std::vector<FamilyRow<RateControlParamEx>> rows = {
      {"every field in its bits",
       {},
       kHevc,
       nullptr,
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         EXPECT_EQ(set[16], 4000000u);
         EXPECT_EQ(set[20], 3000u);
         EXPECT_EQ(set[19], 6000000u);
         EXPECT_EQ(set[26], 1500000000u);
         EXPECT_EQ(set[27], 7u);
         // The word is full up to bit 31: the update speed of 200 takes the top byte, above the
         // initial level in bits 20 to 23 and the initial QP from bit 14. Bit 13 stays clear in
         // VBR mode.
         EXPECT_EQ(set[17], 1u | 1u << 1 | 1u << 2 | 51u << 7 | 26u << 14 | 15u << 20 | 200u << 24);
         EXPECT_EQ(Bits(set[11], 2, 1), 1u);
         EXPECT_EQ(set[18], 3u | 12u << 12);
       },
       [](const RateControlParamEx &s, const RateControlParamEx &r) {
         // Comparing the whole structure covers every field, so a field added without being stored
         // and read back would fail here once the base gives it a nonzero value.
         EXPECT_EQ(std::memcmp(&s, &r, sizeof(s)), 0);
       }},
      {"CBR",
       {},
       kAvc,
       [](RateControlParamEx &r) { r.rate_control_mode = 3; },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // CBR differs from VBR by bit 13. Bit 0 is set for both and says that rate control is on.
         EXPECT_EQ(Bits(set[17], 0, 1), 1u);
         EXPECT_EQ(Bits(set[17], 13, 1), 1u);
       },
       mode_reads(3)},
      {"mode 0 is off",
       {},
       kAvc,
       [](RateControlParamEx &r) { r.rate_control_mode = 0; },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // Only the on bit is stored for the modes below VBR, so mode 0 cannot be told from mode 1
         // afterwards and reads back as 1.
         EXPECT_EQ(Bits(set[17], 0, 1), 0u);
       },
       mode_reads(1)},
      {"negative modes pass as off",
       {},
       kAvc,
       [](RateControlParamEx &r) { r.rate_control_mode = -5; },
       0,
       {},
       nullptr,
       mode_reads(1)},
      {"initial QP -1 on TIDE627",
       k627,
       kAvc,
       [](RateControlParamEx &r) { r.rc_initial_qp = 63; },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // The field is six bits wide, so 63 is the pattern of -1. The caller must pass 63 itself,
         // as the message for 52 gives the range as -1 to 51.
         EXPECT_EQ(Bits(set[17], 14, 6), 63u);
       },
       [](const RateControlParamEx &, const RateControlParamEx &r) {
         // The value comes back as the unsigned 63 and is not turned into -1.
         EXPECT_EQ(r.rc_initial_qp, 63u);
       }},
      {"initial QP -1 on TIDE677",
       k677,
       kAvc,
       [](RateControlParamEx &r) { r.rc_initial_qp = 63; },
       3,
       {"rc_initial_qp:63 out of range [0,51]"}},
      {"initial QP 52 on TIDE627",
       k627,
       kAvc,
       [](RateControlParamEx &r) { r.rc_initial_qp = 52; },
       3,
       {"rc_initial_qp:52 out of range [-1,51]"}},
      {"initial QP 52 on TIDE677",
       k677,
       kAvc,
       [](RateControlParamEx &r) { r.rc_initial_qp = 52; },
       3,
       {"rc_initial_qp:52 out of range [0,51]"}},
      {"HVS scale 0 on TIDE627",
       k627,
       kAvc,
       [](RateControlParamEx &r) { r.hvs_qp_scale_div2 = 0; },
       0,
       {}},
      {"HVS scale 0 on TIDE677",
       k677,
       kAvc,
       [](RateControlParamEx &r) { r.hvs_qp_scale_div2 = 0; },
       3,
       {"hvs_qp_scale_div2:0 out of range [1,4]"}},
      {"HVS scale 5",
       k627,
       kAvc,
       [](RateControlParamEx &r) { r.hvs_qp_scale_div2 = 5; },
       3,
       {"hvs_qp_scale_div2:5 out of range [0,4]"}},
      {"every other limit",
       {},
       kHevc,
       [](RateControlParamEx &r) {
         // Each value is one step outside its range: above the upper limit for all but
         // vbv_buffer_size, whose 9 is just below the minimum of 10. All 13 messages must appear,
         // so the check does not stop at the first fault. The initial QP and the HVS scale are
         // left out because their ranges depend on the core.
         r.bitrate = 1500000001;
         r.en_hvs_qp = 2;
         r.hvs_max_delta_qp = 13;
         r.max_bitrate = 1500000001;
         r.max_inter_pic_bit = 1500000001;
         r.max_intra_pic_bit = 1500000001;
         r.rate_control_mode = 4;
         r.pic_rc_max_dqp = 52;
         r.clip_vbv_buffer_level = 2;
         r.culevel_rate_control = 2;
         r.rc_init_level = 16;
         r.rc_update_speed = 256;
         r.vbv_buffer_size = 9;
       },
       3,
       {"bitrate:1500000001 out of range [0,1500000000]", "en_hvs_qp:2 out of range [0,1]",
        "hvs_max_delta_qp:13 out of range [0,12]", "max_bitrate:1500000001 out of range",
        "max_inter_pic_bit:1500000001 out of range", "max_intra_pic_bit:1500000001 out of range",
        "rate_control_mode:4 out of range [RATE_CONTROL_CQP_MODE,RATE_CONTROL_CBR_MODE]",
        "pic_rc_max_dqp:52 out of range [0,51]", "clip_vbv_buffer_level:2 out of range [0,1]",
        "culevel_rate_control:2 out of range [0,1]", "rc_init_level:16 out of range [0,15]",
        "rc_update_speed:256 out of range [0,255]", "vbv_buffer_size:9 out of range [10,100000]"}},
      {"VBV buffer 100001",
       {},
       kHevc,
       [](RateControlParamEx &r) { r.vbv_buffer_size = 100001; },
       3,
       {"vbv_buffer_size:100001 out of range [10,100000]"}},
  };
  RunRows<RateControlParamEx>(ENCODE_PARAM_RATE_CONTROL, BaseRateControl, rows);
}

// Every field is at its upper limit, so the first row tests the limits and the field widths
// together.
BackgroundParamEx BaseBackground(CodecType) { return {1, 255, 255, 15}; }

TEST_F(SequenceParamsTest, Background) {
  const std::vector<FamilyRow<BackgroundParamEx>> rows = {
      {"largest values",
       {},
       kHevc,
       nullptr,
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // The flag is bit 0, the two thresholds start at bits 1 and 10, and the delta QP starts
         // at bit 24.
         EXPECT_EQ(set[28], 1u | 255u << 1 | 255u << 10 | 15u << 24);
       },
       [](const BackgroundParamEx &s, const BackgroundParamEx &r) {
         EXPECT_EQ(std::memcmp(&s, &r, sizeof(s)), 0);
       }},
      {"delta QP -16",
       {},
       kAvc,
       [](BackgroundParamEx &b) { b.background_delta_qp = -16; },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // The delta QP is stored as six-bit two's complement, so -16 becomes 64 - 16 = 48.
         EXPECT_EQ(Bits(set[28], 24, 6), 48u);
       }},
      {"delta QP -1 reads back as 63",
       {},
       kAvc,
       [](BackgroundParamEx &b) { b.background_delta_qp = -1; },
       0,
       {},
       nullptr,
       [](const BackgroundParamEx &, const BackgroundParamEx &r) {
         // The read-back does not extend the sign: -1 is stored as 63 and returned as 63. Setting
         // a value that was read back this way would be refused, since the range ends at 15.
         EXPECT_EQ(r.background_delta_qp, 63);
       }},
      {"out of range",
       {},
       {},
       [](BackgroundParamEx &b) {
         // The flag and both thresholds are one above their limits and the delta QP is one below
         // its minimum of -16. Each of the four must be reported.
         b = {2, 256, 256, -17};
       },
       3,
       {"background_delta_qp:-17 out of range [-16,15]",
        "background_threshold_max_diff:256 out of range [0,255]",
        "background_threshold_mean_diff:256 out of range [0,255]",
        "enable_background_detect:2 out of range [0,1]"}},
  };
  RunRows<BackgroundParamEx>(ENCODE_PARAM_BACKGROUND, BaseBackground, rows);
}

} // namespace
} // namespace encoder_test
