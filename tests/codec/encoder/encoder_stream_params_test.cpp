// The basic, timing, NAL-unit, custom-encoding and picture families (the
// picture family's map upload is in encoder_uploads_test.cpp).
#include "family_rows.h"

namespace encoder_test {
namespace {

using StreamParamsTest = FamilyTest;
// Lists of one core serve the rows whose outcome depends on the core: chroma_format_idc 3 passes
// on kTide677, for example, while 2 is already refused on kTide627.
const std::vector<const Core *> k627 = {&kTide627};
const std::vector<const Core *> k677 = {&kTide677};
const std::vector<CodecType> kAvc = {kCodecTypeAvc};
const std::vector<CodecType> kHevc = {kCodecTypeHevc};
// Used by the intraNxN rows, where HEVC and AV1 share a range and a message while AVC takes only
// 0.
const std::vector<CodecType> kNotAvc = {kCodecTypeHevc, kCodecTypeAv1};

// Compares every byte, so it suits only rows whose whole record reads back unchanged. Rows in
// which a core drops, converts or clears a field bring a check of their own.
template <typename Record> void SameRecord(const Record &stored, const Record &read) {
  EXPECT_EQ(std::memcmp(&stored, &read, sizeof(stored)), 0);
}

// A record that is accepted as it stands, so a row's result can be put down to the fields the row
// changes. Both sides are multiples of 8 (240 and 135 times), and the zeroed windows, rotation and
// mirroring leave those features off.
EncoderBasicParamEx BaseBasic(CodecType) {
  EncoderBasicParamEx b{};
  b.pic_width = 1920;
  b.pic_height = 1080;
  b.frame_rate = 30;
  b.chroma_format_idc = 1;
  return b;
}

// Besides the register layout, the rows pin down where each limit lies. A left crop of 1920 on a
// picture 1920 wide passes and 1922 fails, so the limit includes the width itself; 1922 is even,
// which keeps the separate rule against odd windows out of the result.
TEST_F(StreamParamsTest, Basic) {
  // A row holds, in order, its name, cores, codecs, change to the base record, expected return
  // code, expected log texts, register check and read-back check. Checks at the end may be left
  // out, and a null change stores the base record as it is.
  const std::vector<FamilyRow<EncoderBasicParamEx>> rows = {
      {"1080p",
       {},
       {},
       nullptr,
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // Height takes the upper half and width the lower, so 1080p gives 0x04380780.
         EXPECT_EQ(set[2], 1080u << 16 | 1920u);
         EXPECT_EQ(set[15], 30u);
         EXPECT_EQ(set[22], 0u);
       },
       SameRecord<EncoderBasicParamEx>},
      {"HEVC profile, tier, level and window",
       {},
       kHevc,
       [](EncoderBasicParamEx &b) {
         b.profile = 9;
         b.tier_idc = 1;
         b.level = 153;
         b.confWin = {2, 4, 6, 8};
         b.rotation_mode = 270;
         b.mirror_mode = 2;
       },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // Bits takes the word, the lowest bit and the width. Profile sits in bits 0 to 2, level
         // in 3 to 11 and tier from 12 up. HEVC profile 9 is too large for three bits and is
         // translated to 2, so the raw number must not be written here.
         EXPECT_EQ(Bits(set[4], 0, 3), 2u);
         EXPECT_EQ(Bits(set[4], 12, 2), 1u);
         EXPECT_EQ(Bits(set[4], 3, 9), 153u);
         // The window is split by axis: the first and third members share word 10, the second and
         // fourth share word 9, with the smaller index in the low half.
         EXPECT_EQ(set[10], 2u | 6u << 16);
         EXPECT_EQ(set[9], 4u | 8u << 16);
         // Bit 0 says that some orientation is set, the next two bits hold the rotation divided by
         // 90 (270 gives 3), and the mirror mode starts at bit 3. The sum here is 0x17.
         EXPECT_EQ(set[22], 1u | 3u << 1 | 2u << 3);
       },
       SameRecord<EncoderBasicParamEx>},
      {"AVC profile 5",
       {},
       kAvc,
       [](EncoderBasicParamEx &b) { b.profile = 5; },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // AVC profile 5 goes into the field untranslated, unlike HEVC profile 9 above.
         EXPECT_EQ(Bits(set[4], 0, 3), 5u);
       },
       SameRecord<EncoderBasicParamEx>},
      {"AVC profile 6",
       {},
       kAvc,
       [](EncoderBasicParamEx &b) { b.profile = 6; },
       3,
       {"profile: 6, out of range for avc"}},
      {"AV1 profile 1",
       {},
       {kCodecTypeAv1},
       [](EncoderBasicParamEx &b) { b.profile = 1; },
       3,
       {"profile: 1, out of range for ave"}},
      {"HEVC profile 7 and tier 2",
       {},
       kHevc,
       [](EncoderBasicParamEx &b) {
         // Both fields are wrong in one record and both messages are expected, so a bad profile
         // must not end the validation before the tier is looked at.
         b.profile = 7;
         b.tier_idc = 2;
       },
       3,
       {"profile: 7, out of range for hevc", "tier_idc: 2, out of range for hevc"}},
      {"width 1921",
       {},
       kAvc,
       [](EncoderBasicParamEx &b) { b.pic_width = 1921; },
       3,
       {"pic_width: 1921, pic_height: 1080 ALIGN(8)"}},
      {"width 8200",
       {},
       kAvc,
       [](EncoderBasicParamEx &b) { b.pic_width = 8200; },
       3,
       {"pic_width:8200 out of range [256, 8192]"}},
      {"odd window",
       {},
       kAvc,
       [](EncoderBasicParamEx &b) { b.confWin.left = 1; },
       3,
       {"confWin.left: 1, confWin.top: 0, confWin.right: 0, confWin.bottom: 0"}},
      {"window as wide as the picture",
       {},
       kAvc,
       [](EncoderBasicParamEx &b) { b.confWin.left = 1920; },
       0,
       {}},
      {"window wider than the picture",
       {},
       kAvc,
       [](EncoderBasicParamEx &b) { b.confWin.left = 1922; },
       3,
       {"confWin.left: 1922, confWin.right: 0, pic_width: 1920"}},
      {"every other limit",
       k627,
       kAvc,
       [](EncoderBasicParamEx &b) {
         // One store has to collect six messages, so no failed check may return early. The height
         // of 120 is a multiple of 8 and breaks only the range rule. The row is tied to kTide627
         // because chroma format 2 is valid on kTide677.
         b.pic_height = 120;
         b.frame_rate = 961;
         b.rotation_mode = 45;
         b.mirror_mode = 4;
         b.chroma_format_idc = 2;
         // An even value again, so the message comes from the comparison with the height (8194
         // against 120) and not from the odd-window rule.
         b.confWin.bottom = 8194;
       },
       3,
       {"pic_height:120 out of range [128, 8192]", "frame_rate: 961, out of range [1,960]",
        "rotation_mode: 45, out of range", "mirror_mode: 4, out of range",
        "chroma_format_idc:2 out of range [1, 1] ",
        "confWin.top: 0, confWin.bottom: 8194, pic_height: 120"}},
      {"TIDE677 takes every chroma format",
       k677,
       kAvc,
       [](EncoderBasicParamEx &b) { b.chroma_format_idc = 3; },
       0,
       {},
       nullptr,
       SameRecord<EncoderBasicParamEx>},
      {"TIDE677 chroma format 4",
       k677,
       kAvc,
       [](EncoderBasicParamEx &b) { b.chroma_format_idc = 4; },
       3,
       {"chroma_format_idc:4 out of range [0, 3] "}},
      {"TIDE627 ignores the crop",
       k627,
       kAvc,
       [](EncoderBasicParamEx &b) {
         // kTide677 already refuses a crop flag of 2, but on this core 7 passes, because the crop
         // fields are neither checked nor written.
         b.pre_processing_crop_enable = 7;
         b.pre_conf_win = {1, 1, 1, 1};
       },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         EXPECT_EQ(set[105], 0u);
         EXPECT_EQ(set[106], 0u);
       },
       [](const EncoderBasicParamEx &, const EncoderBasicParamEx &r) {
         // The ignored values read back as zero, not as they were given, which is why SameRecord
         // cannot be used.
         EXPECT_EQ(r.pre_processing_crop_enable, 0u);
         EXPECT_EQ(r.pre_conf_win.right, 0u);
       }},
      {"TIDE677 crop",
       k677,
       kAvc,
       [](EncoderBasicParamEx &b) {
         b.pre_processing_crop_enable = 1;
         // Right and bottom are edges, not sizes: 1312 - 32 gives the width of 1280 and 784 - 64
         // the height of 720 expected in word 107. Left and top are multiples of 32, the alignment
         // named in the refusal below.
         b.pre_conf_win = {32, 64, 1312, 784};
         b.rotation_mode = 90;
       },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         EXPECT_EQ(set[105], 1u);
         // The halves are used in opposite ways in these two words: left is the high half of word
         // 106, while width is the low half of word 107.
         EXPECT_EQ(set[106], 32u << 16 | 64u);
         EXPECT_EQ(set[107], 1280u | 720u << 16);
       },
       SameRecord<EncoderBasicParamEx>},
      {"TIDE677 crop rules",
       k677,
       kAvc,
       [](EncoderBasicParamEx &b) {
         b.pre_processing_crop_enable = 1;
         // Breaks several rules in one store. The edges lie beyond 1920 and 1080, the sizes come
         // to 1922 and 1084, and a position of 2 is not a multiple of 32; each group has its own
         // message.
         b.pre_conf_win = {2, 2, 1924, 1086};
         b.mirror_mode = 1;
       },
       3,
       {"pre_conf_win.right: 1924, pic_width:1920 pre_conf_win.bottom:1086 pic_height:1080",
        "pre_crop_width:1922 pre_crop_height:1084", "left:2 top:2 cropPosAlignSize:32"}},
      {"TIDE677 crop of zeros",
       k677,
       kAvc,
       [](EncoderBasicParamEx &b) { b.pre_processing_crop_enable = 1; },
       3,
       {"pre_conf_win is zero"}},
      {"TIDE677 crop flag 2",
       k677,
       kAvc,
       [](EncoderBasicParamEx &b) { b.pre_processing_crop_enable = 2; },
       3,
       {"pre_processing_crop_enable: 2, out of range[0,1]"}},
  };
  RunRows<EncoderBasicParamEx>(ENCODE_PARAM_BASIC, BaseBasic, rows);
}

// Rotation and mirroring follow the latest store (they were only ever
// OR-ed into the word: 90 then 180 read back 270, and neither could be
// switched off).
TEST_F(StreamParamsTest, LaterOrientationReplacesEarlier) {
  // One store and the whole orientation word expected after it.
  struct Step {
    uint32_t rotation;
    uint32_t mirror;
    uint32_t word;
  };
  // The order is what makes this a test. Merging 180 (word 5) into 90 (word 3) would give 7, so 5
  // proves that the old rotation was cleared. Mirror 3 alone is 1 | 3 << 3, or 0x19, and the last
  // step must bring the word back to 0, enable bit included.
  const Step steps[] = {{90, 0, 3}, {180, 0, 5}, {0, 3, 0x19}, {270, 1, 0xF}, {0, 0, 0}};
  for (const Core *core : kCores) {
    // The encoder is created once per core and kept for all steps, so each store meets the word
    // left by the step before it.
    IEncoder *encoder = NewEncoder(*core, kCodecTypeHevc);
    ASSERT_NE(encoder, nullptr);
    for (const Step &step : steps) {
      SCOPED_TRACE(testing::Message() << core->name << " " << step.rotation << " " << step.mirror);
      EncoderBasicParamEx basic = BaseBasic(kCodecTypeHevc);
      basic.rotation_mode = step.rotation;
      basic.mirror_mode = step.mirror;
      ASSERT_EQ(Store(encoder, ENCODE_PARAM_BASIC, basic), 0);
      EXPECT_EQ(SetRegs(encoder)[22], step.word);
      const EncoderBasicParamEx read = Read<EncoderBasicParamEx>(encoder, ENCODE_PARAM_BASIC);
      EXPECT_EQ(read.rotation_mode, step.rotation);
      EXPECT_EQ(read.mirror_mode, step.mirror);
    }
  }
}

// 60000 / 1001 is about 59.94. Both numbers fit in 16 bits, so the record is valid on kTide627
// too, where HEVC values are limited to 65535.
TimingParamEx BaseTiming(CodecType) { return {1001, 60000}; }

TEST_F(StreamParamsTest, Timing) {
  const std::vector<FamilyRow<TimingParamEx>> rows = {
      {"NTSC",
       {},
       {},
       nullptr,
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         EXPECT_EQ(set[23], 1001u);
         EXPECT_EQ(set[24], 60000u);
       },
       SameRecord<TimingParamEx>},
      {"above 16 bits on TIDE627",
       k627,
       kHevc,
       [](TimingParamEx &t) {
         // 65536 is the first value past 16 bits. Both members are too large, and both must be
         // reported.
         t = {65536, 90000};
       },
       3,
       {"num_uints_in_tick:65536 out of range [0, 65535] for HEVC",
        "time_scale:90000 out of range [0, 65535] for HEVC"}},
      {"above 16 bits on TIDE677",
       k677,
       kHevc,
       [](TimingParamEx &t) {
         // The same pair is accepted here and reads back whole. What this core does refuse is a
         // value with the top bit set: 0x80000000 is taken as signed and logged as -2147483648.
         t = {65536, 90000};
       },
       0,
       {},
       nullptr,
       SameRecord<TimingParamEx>},
      {"negative on TIDE677",
       k677,
       kHevc,
       [](TimingParamEx &t) { t.time_scale = 0x80000000u; },
       3,
       {"time_scale:-2147483648 out of range [0, 65535] for HEVC"}},
  };
  RunRows<TimingParamEx>(ENCODE_PARAM_TIMING, BaseTiming, rows);
}

TEST_F(StreamParamsTest, NalUnits) {
  const std::vector<FamilyRow<NualParamEx>> rows = {
      {"all three",
       {},
       {},
       nullptr,
       0,
       {},
       [](const Core &core, const uint32_t *set, const uint32_t *pic) {
         // The three switches go to two register images: one bit in sequence word 29, and two
         // neighbouring bits in a picture word whose index depends on the core. The value 3 means
         // both of those are on.
         EXPECT_EQ(Bits(set[29], 0, 1), 1u);
         EXPECT_EQ(Bits(pic[core.nal], 6, 2), 3u);
       },
       SameRecord<NualParamEx>},
      {"out of range",
       {},
       kHevc,
       [](NualParamEx &n) {
         // Each switch is one past its limit, and each must have its own message.
         n = {2, 2, 2};
       },
       3,
       {"enable_aud:2 out of range [0, 1] ", "enable_eos:2 out of range [0, 1]",
        "enable_eob:2 out of range [0, 1]"}},
  };
  RunRows<NualParamEx>(
      ENCODE_PARAM_NUAL,
      [](CodecType) {
        return NualParamEx{1, 1, 1};
      },
      rows);
}

// Starts each table at the largest value its field can hold, 16383 for 14 bits and 127 for 7 bits,
// then counts down. Every entry is different, so a shifted or swapped entry shows up in the
// register check.
CustomEncodingParamEx BaseCustom(CodecType) {
  CustomEncodingParamEx c{};
  c.enable_qp_map = 1;
  c.enable_custom_lambda = 1;
  for (unsigned i = 0; i < 52; ++i) {
    c.customLambdaSSD[i] = 16383 - i;
    c.customLambdaSAD[i] = 127 - i;
  }
  return c;
}

TEST_F(StreamParamsTest, CustomEncoding) {
  const std::vector<FamilyRow<CustomEncodingParamEx>> rows = {
      {"lambda table",
       {},
       kHevc,
       nullptr,
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // The record turns on two switches, but three bits are expected. The third was in the
         // word before the store, so the store has to change its own bits in place and not rewrite
         // the field.
         EXPECT_EQ(Bits(set[11], 19, 4), 0x2u | 0x8u | 0x4u); // me_center stays
         // Each index has one word with the SAD in the low 7 bits and the SSD above it. Entry 0 is
         // 16383 << 7 | 127, which is 0x1FFFFF.
         for (unsigned i = 0; i < 52; ++i)
           EXPECT_EQ(set[45 + i], (16383 - i) << 7 | (127 - i)) << i;
       },
       [](const CustomEncodingParamEx &, const CustomEncodingParamEx &r) {
         EXPECT_EQ(r.enable_qp_map, 1u);
         EXPECT_EQ(r.enable_mode_map, 0u);
         EXPECT_EQ(r.enable_custom_lambda, 1u);
         EXPECT_EQ(r.customLambdaSSD[0], 0u);
       }},
      {"table kept without the switch",
       {},
       kHevc,
       [](CustomEncodingParamEx &c) { c.enable_custom_lambda = 0; },
       0,
       {},
       [](const Core &, const uint32_t *set, const uint32_t *) {
         // The record still carries both full tables, yet words 45 to 96 stay zero while the
         // switch is off.
         for (unsigned i = 0; i < 52; ++i)
           EXPECT_EQ(set[45 + i], 0u);
       }},
      // TIDE627 stored them unchecked: a SAD of 128 spilled into the SSD.
      {"SAD 128 even without the switch",
       {},
       kAvc,
       [](CustomEncodingParamEx &c) {
         c.enable_custom_lambda = 0;
         // 128 is 1 << 7, exactly the lowest bit of the SSD in the packed word, hence the limit of
         // 127.
         c.customLambdaSAD[3] = 128;
       },
       3,
       {"customLambdaSAD[3]: 128"}},
      {"SSD 16384 stops the check",
       {},
       kAvc,
       [](CustomEncodingParamEx &c) {
         // Entry 9 of the other table is wrong as well, but only the message for entry 5 is
         // expected. This check ends at its first bad entry, unlike the basic family, which
         // gathers its messages.
         c.customLambdaSSD[5] = 16384;
         c.customLambdaSAD[9] = 200;
       },
       3,
       {"customLambdaSSD[5]: 16384"}},
      {"switch 2",
       {},
       kAvc,
       [](CustomEncodingParamEx &c) { c.enable_mode_map = 2; },
       3,
       {"enable_qp_map enable_mode_map  enable_custom_lambda out of range[0,1]"}},
  };
  // The lambdas do not read back.
  RunRows<CustomEncodingParamEx>(ENCODE_PARAM_CUSTOM_ENCODING, BaseCustom, rows, false);
}

// Sets many fields at once with QPs that differ from each other, so a swapped field changes the
// control word. 51 is the highest QP allowed.
EncodePictureParamEx BasePicture(CodecType) {
  EncodePictureParamEx p{};
  p.force_picture_type_enable = 1;
  p.picture_type = 3;
  p.force_picture_qp_enable = 1;
  p.force_picture_qp_I = 51;
  p.force_picture_qp_P = 20;
  p.force_picture_qp_B = 33;
  p.skip_picture = 1;
  p.pic_option_a = 1;
  // Twelve different values, 100 to 111, let the colour conversion rows see which coefficient
  // landed where.
  for (int k = 0; k < 12; ++k)
    p.csc_coef[k] = static_cast<uint16_t>(100 + k);
  return p;
}

TEST_F(StreamParamsTest, Picture) {
  const auto control_word = [](const Core &core, const uint32_t *, const uint32_t *pic) {
    EXPECT_EQ(pic[core.control] & 0x0FFFFFFF,
              1u | 1u << 1 | 51u << 2 | 20u << 8 | 33u << 14 | 1u << 20 | 3u << 21);
    EXPECT_EQ(Bits(pic[core.flags], 0, 2), 2u);
  };
  // The intraNxN rows show three different rules: for HEVC and AV1 the value 1 passes on kTide627
  // and is refused on kTide677, and for AVC it is refused on either core.
  const std::vector<FamilyRow<EncodePictureParamEx>> rows = {
      {"forced IDR",
       {},
       kAvc,
       nullptr,
       0,
       {},
       control_word,
       [](const EncodePictureParamEx &s, const EncodePictureParamEx &r) {
         // The comparison stops at csc_coef because kTide627 does not keep all twelve
         // coefficients; pic_option_a is therefore checked by itself.
         EXPECT_EQ(std::memcmp(&s, &r, offsetof(EncodePictureParamEx, csc_coef)), 0);
         EXPECT_EQ(r.pic_option_a, 1u);
       }},
      {"HEVC intraNxN -1 reads back 3",
       {},
       kHevc,
       [](EncodePictureParamEx &p) { p.intraNxN = -1; },
       0,
       {},
       [](const Core &core, const uint32_t *, const uint32_t *pic) {
         // In a field of two bits -1 becomes binary 11, so it cannot be told from 3 afterwards and
         // reads back as 3.
         EXPECT_EQ(Bits(pic[core.control], 28, 2), 3u);
       },
       [](const EncodePictureParamEx &, const EncodePictureParamEx &r) {
         EXPECT_EQ(r.intraNxN, 3);
       }},
      {"intraNxN 1 on TIDE627",
       k627,
       kNotAvc,
       [](EncodePictureParamEx &p) { p.intraNxN = 1; },
       0,
       {}},
      {"intraNxN 1 on TIDE677",
       k677,
       kNotAvc,
       [](EncodePictureParamEx &p) { p.intraNxN = 1; },
       3,
       {"intraNxN:1 out of range [0, 3] for hevc/av1"}},
      {"intraNxN 4",
       k627,
       kHevc,
       [](EncodePictureParamEx &p) { p.intraNxN = 4; },
       3,
       {"intraNxN:4 out of range [-1, 3] for hevc/av1"}},
      {"AVC intraNxN 1",
       {},
       kAvc,
       [](EncodePictureParamEx &p) { p.intraNxN = 1; },
       3,
       {"intraNxN:1 out of range [0, 0]  for avc "}},
      {"picture type 2",
       {},
       kAvc,
       [](EncodePictureParamEx &p) { p.picture_type = 2; },
       3,
       {"picture_type:2 out of range I, P , IDR "}},
      {"B QP 52 without forced QPs",
       {},
       kAvc,
       [](EncodePictureParamEx &p) {
         // The QP range is enforced even when the QPs are not being forced, so a caller cannot
         // leave rubbish in unused QP fields.
         p.force_picture_qp_enable = 0;
         p.force_picture_qp_B = 52;
       },
       3,
       {"force_picture_qp_B:52 out of range [0, 51] "}},
      {"every other limit",
       {},
       kHevc,
       [](EncodePictureParamEx &p) {
         // Five wrong fields and five messages from one store. The B QP is left valid because the
         // row above covers it.
         p.force_picture_type_enable = 2;
         p.force_picture_qp_enable = 2;
         p.skip_picture = 2;
         p.force_picture_qp_I = 52;
         p.force_picture_qp_P = 52;
       },
       3,
       {"force_picture_type_enable:2 out of range [0, 1] ",
        "force_picture_qp_enable:2 out of range [0, 1] ", "skip_picture:2 out of range [0, 1] ",
        "force_picture_qp_I:52 out of range [0, 51] ",
        "force_picture_qp_P:52 out of range [0, 51] "}},
      {"TIDE627 colour conversion",
       k627,
       kAvc,
       [](EncodePictureParamEx &p) {
         // Coefficients 5 and 6 are set to a value that would stand out if this core used them.
         // 0xFFFF at index 9 is stored as 1023, the largest 10-bit value, and the store still
         // succeeds.
         p.csc_coef[0] = 1023;
         p.csc_coef[5] = 512;
         p.csc_coef[6] = 512;
         p.csc_coef[9] = 0xFFFF;
       },
       0,
       {},
       [](const Core &core, const uint32_t *, const uint32_t *pic) {
         // Two coefficients per word, the earlier one in the high half. Four words hold eight of
         // the twelve: 0 to 4 and 7 to 9.
         EXPECT_EQ(pic[core.csc], 1023u << 16 | 101u);
         EXPECT_EQ(pic[core.csc + 1], 102u << 16 | 103u);
         EXPECT_EQ(pic[core.csc + 2], 104u << 16 | 107u);
         EXPECT_EQ(pic[core.csc + 3], 108u << 16 | 1023u);
       },
       [](const EncodePictureParamEx &, const EncodePictureParamEx &r) {
         // The read-back is rebuilt from the registers' content, so the four coefficients without
         // a place (5, 6, 10 and 11) come back as 0 and index 9 comes back limited.
         const uint16_t expected[12] = {1023, 101, 102, 103, 104, 0, 0, 107, 108, 1023, 0, 0};
         EXPECT_EQ(std::memcmp(r.csc_coef, expected, sizeof(expected)), 0);
       }},
      {"TIDE677 colour conversion",
       k677,
       kAvc,
       nullptr,
       0,
       {},
       [](const Core &core, const uint32_t *, const uint32_t *pic) {
         // Here three 10-bit coefficients share a word, the first in the highest bits: word 0
         // holds 100, 101 and 102, word 3 holds 109, 110 and 111. All twelve fit, so the whole
         // record reads back.
         for (unsigned w = 0; w < 4; ++w)
           EXPECT_EQ(pic[core.csc + w], (100 + 3 * w) << 20 | (101 + 3 * w) << 10 | (102 + 3 * w));
       },
       SameRecord<EncodePictureParamEx>},
  };
  RunRows<EncodePictureParamEx>(ENCODE_PARAM_PICTURE, BasePicture, rows);
}

} // namespace
} // namespace encoder_test
