// Tide6Encoder: the GOP, rate-control and background-detection families.
#pragma once

#include <cstring>

#include "tide6_enc/check_rules.h"
#include "tide6_enc/register_bits.h"
#include "tide6_enc/tide6_encoder.h"
#include "tide6_enc/tide6_words.h"

namespace tide6 {

// GOP size of each preset 1-17; the custom GOP (0) gives its own.
constexpr uint32_t kPresetGopSize[18] = {0, 1, 1, 1, 2, 4, 4, 4, 8, 1, 2, 4, 4, 3, 3, 8, 8, 2};

// The longest intra and IDR periods of each codec: AVC keeps 11 bits of them.
constexpr int32_t kAvcMaxPeriod = 2047;
// 65535 fills the 16-bit intra period field that HEVC and AV1 use, just as 2047 fills the 11-bit
// fields of AVC. A wider limit here would need a wider field in SetEncodeGopParam.
constexpr int32_t kMaxPeriod = 65535;

// Packs one custom GOP picture into a full 32-bit word: type in bits 0-1, POC offset in 2-6, QP in
// 7-12, multi-reference flag in 13, the two reference POCs in 14-19 and 20-25, temporal id in
// 26-31. The reference POCs are signed and are kept as six-bit two's complement, so -4 becomes 60.
// Type 1 with offset 4, QP 30 and zeros elsewhere gives 1 + 16 + 3840 = 3857.
constexpr uint32_t CustomGopWord(const CustomGopPicParam &pic) {
  return (pic.picType & 3) | (static_cast<uint32_t>(pic.pocOffset) & 31) << 2 |
         (pic.picQp & 63) << 7 | (pic.useMultiRefP & 1) << 13 |
         (static_cast<uint32_t>(pic.refPocL0) & 63) << 14 |
         (static_cast<uint32_t>(pic.refPocL1) & 63) << 20 | (pic.temporalId & 63) << 26;
}

} // namespace tide6

// Tests the GOP settings without touching the parameter words, so SetEncodeGopParam can call it
// before it takes the lock. The codec decides the limits, and the picParam entries are looked at
// only for the custom preset.
template <typename Traits> uint32_t Tide6Encoder<Traits>::CheckGopParamRange(GopParamEx &p) {
  bool rejected = false;
  if (IsHevc())
    TIDE6_RULE(p.decodingRefreshType > 2, "decodingRefreshType:%d out of range [0,2] for hevc\n",
               p.decodingRefreshType);
  else
    TIDE6_RULE(p.decodingRefreshType != 0,
               "decodingRefreshType:%d out of range [0,0] for avc/av1\n", p.decodingRefreshType);
  // The limits follow the field widths that SetEncodeGopParam writes. For AVC 2047 passes and 2048
  // does not, because it would need a twelfth bit.
  if (IsAvc())
    TIDE6_RULE(p.intra_period < 0 || p.intra_period > tide6::kAvcMaxPeriod,
               "intra_period:%d out of range [0,2047] for avc\n", p.intra_period);
  else
    TIDE6_RULE(p.intra_period < 0 || p.intra_period > tide6::kMaxPeriod,
               "intra_period:%d out of range [0,65535] for avc/av1\n", p.intra_period);
  // An intra period of 1 makes each picture intra, so it is accepted only with preset 1, whose
  // table GOP size is 1.
  TIDE6_RULE(p.intra_period == 1 && p.gop_preset != 1, "intraPeriod: %d, gopPreset: %d\n",
             p.intra_period, p.gop_preset);
  // Only AVC has an IDR period field of its own, so only there does an IDR period of 1 also demand
  // preset 1. For the other codecs the value is range-checked, but the setter does not store it.
  if (IsAvc()) {
    TIDE6_RULE(p.idr_period < 0 || p.idr_period > tide6::kAvcMaxPeriod,
               "idr_period:%d out of range [0,2047] for avc\n", p.idr_period);
    TIDE6_RULE(p.idr_period == 1 && p.gop_preset != 1, "idr_period: %d, gopPreset: %d\n",
               p.idr_period, p.gop_preset);
  } else {
    TIDE6_RULE(p.idr_period < 0 || p.idr_period > tide6::kMaxPeriod,
               "idr_period: %d out of range [0,65535] for hevc/av1\n", p.idr_period);
  }
  TIDE6_RULE(p.enable_long_term > 1, "enable_long_term:%d out of range [0,1]\n",
             p.enable_long_term);
  // The upper bound keeps the preset inside the GOP size table, which SetGopSizeParam indexes with
  // it.
  TIDE6_RULE(p.gop_preset < 0 || p.gop_preset > GOP_PRESET_MAX, "gop_preset:%d out of range\n",
             p.gop_preset);
  // The presets other than custom bring their own structure, so customGopSize and picParam may
  // hold anything for them.
  if (p.gop_preset != GOP_PRESET_CUSTOM)
    return TIDE6_CHECK_RESULT;

  // This test returns at once instead of going through TIDE6_RULE, because the size bounds the
  // loop below. Carrying on with a bad size would index picParam beyond its entries.
  if (p.customGopSize < 1 || p.customGopSize > tide6::kCustomGopPictures) {
    LOGIC_LOG(kLogError, "customGopSize: %d\n", p.customGopSize);
    return kCodecStatusInvalidParam;
  }
  const int32_t size = static_cast<int32_t>(p.customGopSize);
  // Stays true while the POC offsets do not fall from one entry to the next, which means the
  // pictures are coded in display order. Offsets 1, 2, 3, 4 keep it true; 4, 2, 1, 3 clear it at
  // the second entry, since 2 is below 4.
  bool display_order = true;
  for (int32_t i = 0; i < size; ++i) {
    const CustomGopPicParam &pic = p.picParam[i];
    TIDE6_RULE(pic.picType > 2, "picParam[%d].picType: %d\n", i, pic.picType);
    // An offset counts from 1 and cannot point past the GOP, so a GOP of 4 takes offsets 1 to 4.
    // Repeated offsets are not rejected here.
    TIDE6_RULE(pic.pocOffset < 1 || pic.pocOffset > size, "picParam[%d].pocOffset: %d\n", i,
               pic.pocOffset);
    // The QP field is 6 bits wide; a larger value would spill into the
    // reference fields.
    TIDE6_RULE(pic.picQp > 51, "picParam[%d].picQp: %d\n", i, pic.picQp);
    TIDE6_RULE(pic.useMultiRefP > 1, "picParam[%d].useMultiRefP: %d\n", i, pic.useMultiRefP);
    TIDE6_RULE(pic.temporalId > 3, "picParam[%d].temporalId: %d\n", i, pic.temporalId);
    // The first entry has no predecessor, so the comparison starts at index 1.
    if (i > 0 && pic.pocOffset < p.picParam[i - 1].pocOffset)
      display_order = false;
  }
  // This needs a second loop because display_order is known only after the last entry has been
  // seen. AVC accepts temporal ids above 0 only when the pictures are coded in display order.
  if (IsAvc() && !display_order) {
    for (int32_t i = 0; i < size; ++i)
      TIDE6_RULE(p.picParam[i].temporalId > 0, "codec_type: %d, picParam[%d].temporalId: %d\n",
                 m_codec_type, i, p.picParam[i].temporalId);
  }
  return TIDE6_CHECK_RESULT;
}

// Writes the table's GOP size into the low five bits of the size word, for example 8 for preset 8.
// It does not lock: SetEncodeGopParam calls it with m_mutex already held, and a std::mutex must
// not be locked twice by one thread.
template <typename Traits> void Tide6Encoder<Traits>::SetGopSizeParam(GopPreset &preset) {
  // The custom preset leaves the word alone, since its size comes from the caller's customGopSize.
  // The range test also protects the table lookup below.
  if (preset <= GOP_PRESET_CUSTOM || preset > GOP_PRESET_MAX)
    return;
  tide6::PutBits(SetWord(tide6::kGopSizeWord), 0, 5, tide6::kPresetGopSize[preset]);
}

// Checks first, then updates the intra, GOP size, preset and sequence words under one lock, so a
// rejected request leaves the stored words as they were. Only the custom preset also writes
// picture words.
template <typename Traits> uint32_t Tide6Encoder<Traits>::SetEncodeGopParam(GopParamEx &p) {
  using namespace tide6;
  if (CheckGopParamRange(p) != kCodecStatusSuccess)
    return kCodecStatusInvalidParam;
  std::lock_guard<std::mutex> lock(m_mutex);
  // The intra word is edited as a local copy and put back by StoreIntraWord, so bits outside the
  // fields below survive.
  uint32_t intra = IntraWord();
  // The two layouts place the same settings differently. AVC has the intra period in bits 6-16,
  // the IDR period in 17-27 and the flags in 28-29; the others have the refresh type in bits 0-2,
  // the flags in 9-10 and the intra period in 16-31. Readers must make the same choice, as
  // GetEncodeGopParam does.
  if (IsAvc()) {
    PutBits(intra, 17, 11, static_cast<uint32_t>(p.idr_period));
    PutBits(intra, 6, 11, static_cast<uint32_t>(p.intra_period));
    PutBits(intra, 28, 2, p.intra_param_flags);
  } else {
    PutBits(intra, 0, 3, p.decodingRefreshType);
    PutBits(intra, 16, 16, static_cast<uint32_t>(p.intra_period));
    PutBits(intra, 9, 2, p.intra_param_flags);
  }
  StoreIntraWord(intra);
  SetGopSizeParam(p.gop_preset);
  PutBits(SetWord(kGopPresetWord), 0, 8, static_cast<uint32_t>(p.gop_preset));
  // Bit 21 lies in the sequence word that SetBasicParam also fills, so only this one bit may be
  // replaced.
  PutBits(SetWord(kSeqWord), 21, 1, p.enable_long_term);
  if (p.gop_preset == GOP_PRESET_CUSTOM) {
    // SetGopSizeParam wrote nothing for the custom preset, so the size is stored here.
    PutBits(SetWord(kGopSizeWord), 0, 5, p.customGopSize);
    // Only the first customGopSize words are rewritten. After a change from 8 pictures to 4, the
    // last four words still hold the earlier GOP, and the stored size tells which ones count.
    for (uint32_t i = 0; i < p.customGopSize; ++i)
      SetWord(kCustomGopWord + i) = CustomGopWord(p.picParam[i]);
  }
  return kCodecStatusSuccess;
}

// Rebuilds the settings from the stored words rather than from a kept copy of the request. The
// custom GOP size and its pictures are not read back and stay zero.
template <typename Traits> uint32_t Tide6Encoder<Traits>::GetEncodeGopParam(GopParamEx &p) {
  using namespace tide6;
  std::lock_guard<std::mutex> lock(m_mutex);
  // Clearing first gives a defined zero to the fields that the current codec does not fill, such
  // as decodingRefreshType for AVC.
  std::memset(&p, 0, sizeof(p));
  p.gop_preset = static_cast<GopPreset>(GetBits(SetWord(kGopPresetWord), 0, 8));
  p.enable_long_term = GetBits(SetWord(kSeqWord), 21, 1);
  const uint32_t intra = IntraWord();
  if (IsAvc()) {
    p.idr_period = static_cast<int32_t>(GetBits(intra, 17, 11));
    p.intra_period = static_cast<int32_t>(GetBits(intra, 6, 11));
    p.intra_param_flags = GetBits(intra, 28, 2);
  } else {
    // This layout has a single period field, so both periods report the same number: a stored
    // intra period of 60 comes back as 60 in each.
    p.idr_period = p.intra_period = static_cast<int32_t>(GetBits(intra, 16, 16));
    p.decodingRefreshType = GetBits(intra, 0, 3);
    p.intra_param_flags = GetBits(intra, 9, 2);
  }
  return kCodecStatusSuccess;
}

// Tests the rate control settings against limits that mostly match the field widths in
// SetEncodeRateControlParam. Two of the limits come from Traits, so the same request can pass on
// one core and fail on another.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::CheckRateControlParamRange(RateControlParamEx &p) {
  bool rejected = false;
  constexpr uint32_t kMaxBits = 1500000000;
  TIDE6_RULE(p.bitrate > kMaxBits, "bitrate:%d out of range [0,1500000000]\n", p.bitrate);
  TIDE6_RULE(p.en_hvs_qp > 1, "en_hvs_qp:%d out of range [0,1]\n", p.en_hvs_qp);
  TIDE6_RULE(p.hvs_max_delta_qp > 12, "hvs_max_delta_qp:%d out of range [0,12]\n",
             p.hvs_max_delta_qp);
  TIDE6_RULE(p.hvs_qp_scale_div2 < Traits::kMinHvsQpScaleDiv2 || p.hvs_qp_scale_div2 > 4,
             "hvs_qp_scale_div2:%d out of range [%d,4]\n", p.hvs_qp_scale_div2,
             Traits::kMinHvsQpScaleDiv2);
  TIDE6_RULE(p.max_bitrate > kMaxBits, "max_bitrate:%d out of range [0,1500000000]\n",
             p.max_bitrate);
  TIDE6_RULE(p.max_inter_pic_bit > kMaxBits, "max_inter_pic_bit:%d out of range [0,1500000000]\n",
             p.max_inter_pic_bit);
  TIDE6_RULE(p.max_intra_pic_bit > kMaxBits, "max_intra_pic_bit:%d out of range [0,1500000000]\n",
             p.max_intra_pic_bit);
  TIDE6_RULE(p.rate_control_mode > RATE_CONTROL_CBR_MODE,
             "rate_control_mode:%d out of range [RATE_CONTROL_CQP_MODE,RATE_CONTROL_CBR_MODE]\n",
             p.rate_control_mode);
  TIDE6_RULE(p.pic_rc_max_dqp > 51, "pic_rc_max_dqp:%d out of range [0,51]\n", p.pic_rc_max_dqp);
  TIDE6_RULE(p.clip_vbv_buffer_level > 1, "clip_vbv_buffer_level:%d out of range [0,1]\n",
             p.clip_vbv_buffer_level);
  TIDE6_RULE(p.culevel_rate_control > 1, "culevel_rate_control:%d out of range [0,1]\n",
             p.culevel_rate_control);
  // 15 is the largest value of the four-bit level field, and 255 likewise fills the eight-bit
  // update speed further down.
  TIDE6_RULE(p.rc_init_level > 15, "rc_init_level:%d out of range [0,15]\n", p.rc_init_level);
  // Where Traits allows an unset initial QP, it is passed as 63, which is -1 in the six bits of
  // the field. The values 52 to 62 are refused on both kinds of core.
  const uint32_t initial_qp = p.rc_initial_qp;
  if (Traits::kRcInitialQpMayBeUnset)
    TIDE6_RULE(initial_qp > 51 && initial_qp != 63, "rc_initial_qp:%d out of range [-1,51]\n",
               initial_qp);
  else
    TIDE6_RULE(initial_qp > 51, "rc_initial_qp:%d out of range [0,51]\n", initial_qp);
  TIDE6_RULE(p.rc_update_speed > 255, "rc_update_speed:%d out of range [0,255]\n",
             p.rc_update_speed);
  TIDE6_RULE(p.vbv_buffer_size < 10 || p.vbv_buffer_size > 100000,
             "vbv_buffer_size:%d out of range [10,100000]\n", p.vbv_buffer_size);
  return TIDE6_CHECK_RESULT;
}

// Stores the bit rates and the VBV size as whole words and packs the rest into shared ones. The
// range check comes before the lock, so nothing is written for a rejected request.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::SetEncodeRateControlParam(RateControlParamEx &p) {
  using namespace tide6;
  if (CheckRateControlParamRange(p) != kCodecStatusSuccess)
    return kCodecStatusInvalidParam;
  std::lock_guard<std::mutex> lock(m_mutex);
  SetWord(kBitrateWord) = p.bitrate;
  SetWord(kVbvBufferWord) = p.vbv_buffer_size;
  SetWord(kMaxBitrateWord) = p.max_bitrate;
  SetWord(kMaxIntraPicBitWord) = p.max_intra_pic_bit;
  SetWord(kMaxInterPicBitWord) = p.max_inter_pic_bit;
  // The reference edits the stored word in place. Bits 3-6 are not touched by the fields below and
  // keep their content.
  uint32_t &rc = SetWord(kRateControlWord);
  const bool rate_control =
      p.rate_control_mode == RATE_CONTROL_VBR_MODE || p.rate_control_mode == RATE_CONTROL_CBR_MODE;
  // Two separate bits code the mode: bit 0 turns rate control on and bit 13 picks CBR. CQP is
  // therefore 0 and 0, VBR is 1 and 0, CBR is 1 and 1, and the getter depends on this pairing.
  PutBits(rc, 0, 1, rate_control);
  PutBits(rc, 13, 1, p.rate_control_mode == RATE_CONTROL_CBR_MODE);
  PutBits(rc, 1, 1, p.culevel_rate_control);
  PutBits(rc, 2, 1, p.clip_vbv_buffer_level);
  PutBits(rc, 7, 6, p.pic_rc_max_dqp);
  PutBits(rc, 14, 6, p.rc_initial_qp);
  PutBits(rc, 20, 4, p.rc_init_level);
  PutBits(rc, 24, 8, p.rc_update_speed);
  // The RDO word is shared with SetCustomEncodingParam, which owns bits 19, 20 and 22, so only bit
  // 2 may change here.
  PutBits(SetWord(kRdoWord), 2, 1, p.en_hvs_qp);
  PutBits(SetWord(kHvsWord), 0, 4, p.hvs_qp_scale_div2);
  PutBits(SetWord(kHvsWord), 12, 6, p.hvs_max_delta_qp);
  return kCodecStatusSuccess;
}

template <typename Traits>
uint32_t Tide6Encoder<Traits>::GetEncodeRateControlParam(RateControlParamEx &p) {
  using namespace tide6;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::memset(&p, 0, sizeof(p));
  const uint32_t rc = SetWord(kRateControlWord);
  // Bit 0 is tested first because bit 13 has a meaning only while rate control is on.
  p.rate_control_mode = !GetBits(rc, 0, 1)   ? RATE_CONTROL_CQP_MODE
                        : GetBits(rc, 13, 1) ? RATE_CONTROL_CBR_MODE
                                             : RATE_CONTROL_VBR_MODE;
  p.bitrate = SetWord(kBitrateWord);
  p.vbv_buffer_size = SetWord(kVbvBufferWord);
  p.max_bitrate = SetWord(kMaxBitrateWord);
  p.max_intra_pic_bit = SetWord(kMaxIntraPicBitWord);
  p.max_inter_pic_bit = SetWord(kMaxInterPicBitWord);
  p.culevel_rate_control = GetBits(rc, 1, 1);
  p.clip_vbv_buffer_level = GetBits(rc, 2, 1);
  p.pic_rc_max_dqp = GetBits(rc, 7, 6);
  p.rc_initial_qp = GetBits(rc, 14, 6);
  p.rc_init_level = GetBits(rc, 20, 4);
  p.rc_update_speed = GetBits(rc, 24, 8);
  p.en_hvs_qp = GetBits(SetWord(kRdoWord), 2, 1);
  p.hvs_qp_scale_div2 = GetBits(SetWord(kHvsWord), 0, 4);
  p.hvs_max_delta_qp = GetBits(SetWord(kHvsWord), 12, 6);
  return kCodecStatusSuccess;
}

// Tests the background settings; the thresholds must lie in 0 to 255 and the QP offset in -16 to
// 15, both ends included.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::CheckBackGroundParam(BackgroundParamEx &p) {
  bool rejected = false;
  TIDE6_RULE(p.background_delta_qp < -16 || p.background_delta_qp > 15,
             "background_delta_qp:%d out of range [-16,15]\n", p.background_delta_qp);
  TIDE6_RULE(p.background_threshold_max_diff > 255,
             "background_threshold_max_diff:%d out of range [0,255]\n",
             p.background_threshold_max_diff);
  TIDE6_RULE(p.background_threshold_mean_diff > 255,
             "background_threshold_mean_diff:%d out of range [0,255]\n",
             p.background_threshold_mean_diff);
  TIDE6_RULE(p.enable_background_detect > 1, "enable_background_detect:%d out of range [0,1]\n",
             p.enable_background_detect);
  return TIDE6_CHECK_RESULT;
}

// Packs the four settings into a single word: the switch in bit 0, the maximum difference in 1-9,
// the mean difference in 10-17 and the QP offset in 24-29. The bits between them are left alone.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::SetEncodeBackGroundParam(BackgroundParamEx &p) {
  using namespace tide6;
  if (CheckBackGroundParam(p) != kCodecStatusSuccess)
    return kCodecStatusInvalidParam;
  std::lock_guard<std::mutex> lock(m_mutex);
  uint32_t &word = SetWord(kBackgroundWord);
  PutBits(word, 0, 1, p.enable_background_detect);
  PutBits(word, 1, 9, p.background_threshold_max_diff);
  PutBits(word, 10, 8, p.background_threshold_mean_diff);
  // The offset is signed and goes in as six-bit two's complement, so -1 is stored as 63 and -16 as
  // 48.
  PutBits(word, 24, 6, static_cast<uint32_t>(p.background_delta_qp));
  return kCodecStatusSuccess;
}

template <typename Traits>
uint32_t Tide6Encoder<Traits>::GetEncodeBackGroundParam(BackgroundParamEx &p) {
  using namespace tide6;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::memset(&p, 0, sizeof(p));
  const uint32_t word = SetWord(kBackgroundWord);
  p.enable_background_detect = GetBits(word, 0, 1);
  p.background_threshold_max_diff = GetBits(word, 1, 9);
  p.background_threshold_mean_diff = GetBits(word, 10, 8);
  p.background_delta_qp = static_cast<int32_t>(GetBits(word, 24, 6));
  return kCodecStatusSuccess;
}
