// Tide6Encoder: the basic picture description, timing, NAL-unit and custom
// encoding families.
#pragma once

#include <cstring>

#include "tide6_enc/check_rules.h"
#include "tide6_enc/register_bits.h"
#include "tide6_enc/tide6_encoder.h"
#include "tide6_enc/tide6_words.h"

namespace tide6 {

// HEVC profiles 8, 9 and 10 are coded 1, 2 and 3; AVC profiles 1-5 as they
// are; anything else as 0.
inline uint32_t ProfileCode(bool hevc, uint32_t profile) {
  // Profile 10 gives 3 for HEVC, and GetBasicParam adds the 7 back. An out-of-range profile gets
  // the same code 0 as an unset one, so CheckBasicParam has to refuse it beforehand.
  if (hevc)
    return profile >= 8 && profile <= 10 ? profile - 7 : 0;
  return profile >= 1 && profile <= 5 ? profile : 0;
}

// Rotation code of word 22 bits 1-2: 1, 2, 3 for 90, 180, 270 degrees.
inline uint32_t RotationCode(uint32_t degrees) {
  switch (degrees) {
  case 90:
    return 1;
  case 180:
    return 2;
  case 270:
    return 3;
  default:
    return 0;
  }
}

} // namespace tide6

// Tests the picture description before SetBasicParam stores it. The rules compare fields with one
// another as well as with fixed limits, so both windows are judged against the picture size of the
// same request.
template <typename Traits> uint32_t Tide6Encoder<Traits>::CheckBasicParam(EncoderBasicParamEx &p) {
  bool rejected = false;
  if (Traits::kAnyChromaFormat)
    TIDE6_RULE(p.chroma_format_idc > 3, "chroma_format_idc:%d out of range [0, 3] \n",
               p.chroma_format_idc);
  else
    TIDE6_RULE(p.chroma_format_idc != 1, "chroma_format_idc:%d out of range [1, 1] \n",
               p.chroma_format_idc);
  const EncodeWindow &win = p.confWin;
  // Joining the four offsets with OR leaves the lowest bit set as soon as one of them is odd, so a
  // single test covers them.
  const bool odd = (win.left | win.top | win.right | win.bottom) & 1;
  const auto beyond = [](uint32_t v) { return static_cast<int32_t>(v) > 8192; };
  TIDE6_RULE(odd || beyond(win.left) || beyond(win.top) || beyond(win.right) || beyond(win.bottom),
             "confWin.left: %d, confWin.top: %d, confWin.right: %d, confWin.bottom: %d\n", win.left,
             win.top, win.right, win.bottom);
  // The conformance window holds the amounts cut from each side, so left and right are added
  // together. The crop window further down holds edge positions instead, and the two must not be
  // treated alike.
  TIDE6_RULE(win.left + win.right > p.pic_width,
             "confWin.left: %d, confWin.right: %d, pic_width: %d\n", win.left, win.right,
             p.pic_width);
  TIDE6_RULE(win.top + win.bottom > p.pic_height,
             "confWin.top: %d, confWin.bottom: %d, pic_height: %d\n", win.top, win.bottom,
             p.pic_height);
  TIDE6_RULE(p.pic_height < 128 || p.pic_height > 8192, "pic_height:%d out of range [128, 8192]\n",
             p.pic_height);
  TIDE6_RULE(p.pic_width < 256 || p.pic_width > 8192, "pic_width:%d out of range [256, 8192]\n",
             p.pic_width);
  // Both sides must be multiples of 8: 1080 passes as 135 times 8, while 1366 leaves 6 and is
  // refused.
  TIDE6_RULE(p.pic_width % 8 != 0 || p.pic_height % 8 != 0,
             "pic_width: %d, pic_height: %d ALIGN(8)\n", p.pic_width, p.pic_height);
  TIDE6_RULE(p.frame_rate < 1 || p.frame_rate > 960, "frame_rate: %d, out of range [1,960]\n",
             p.frame_rate);
  // RotationCode returns 0 both for no rotation and for an angle it does not know. A non-zero
  // angle with code 0, such as 45, is therefore an unsupported one.
  TIDE6_RULE(p.rotation_mode != 0 && tide6::RotationCode(p.rotation_mode) == 0,
             "rotation_mode: %d, out of range\n", p.rotation_mode);
  TIDE6_RULE(p.mirror_mode > 3, "mirror_mode: %d, out of range\n", p.mirror_mode);
  // The profile numbers depend on the codec, and 0 is accepted for all of them. ProfileCode relies
  // on the same ranges: 8 to 10 for HEVC and 1 to 5 for AVC.
  if (IsHevc()) {
    TIDE6_RULE(p.profile != 0 && (p.profile < 8 || p.profile > 10),
               "profile: %d, out of range for hevc\n", p.profile);
    TIDE6_RULE(p.tier_idc > 1, "tier_idc: %d, out of range for hevc\n", p.tier_idc);
  } else if (IsAvc()) {
    TIDE6_RULE(p.profile > 5, "profile: %d, out of range for avc\n", p.profile);
  } else {
    TIDE6_RULE(p.profile != 0, "profile: %d, out of range for ave\n", p.profile);
  }
  // Cores without the crop stage finish here, so what the caller left in the crop fields does not
  // matter to them.
  if (!Traits::kPreProcessingCrop)
    return TIDE6_CHECK_RESULT;

  TIDE6_RULE(p.pre_processing_crop_enable > 1,
             "pre_processing_crop_enable: %d, out of range[0,1]\n", p.pre_processing_crop_enable);
  if (p.pre_processing_crop_enable != 0) {
    const EncodeWindow &crop = p.pre_conf_win;
    // The right and bottom edges are exclusive positions in the picture, so they may equal its
    // width and height.
    TIDE6_RULE(crop.right > p.pic_width || crop.bottom > p.pic_height,
               "pre_conf_win.right: %d, pic_width:%d pre_conf_win.bottom:%d pic_height:%d\n",
               crop.right, p.pic_width, crop.bottom, p.pic_height);
    TIDE6_RULE((crop.left | crop.top | crop.right | crop.bottom) == 0, "pre_conf_win is zero\n");
    // The size is the distance between the edges: left 16 and right 1296 give a width of 1280,
    // which meets the multiple-of-8 rule below.
    const uint32_t crop_width = crop.right - crop.left;
    const uint32_t crop_height = crop.bottom - crop.top;
    TIDE6_RULE(crop_width % 8 != 0 || crop_height % 8 != 0,
               "pre_crop_width:%d pre_crop_height:%d\n", crop_width, crop_height);
    // Rotating or mirroring raises the required alignment of the crop origin from 2 to 32. An
    // origin of 16, 16 is fine without them and refused with them.
    if (p.rotation_mode != 0 || p.mirror_mode != 0)
      TIDE6_RULE(crop.left % 32 != 0 || crop.top % 32 != 0, "left:%d top:%d cropPosAlignSize:32\n",
                 crop.left, crop.top);
    else
      TIDE6_RULE(crop.left % 2 != 0 || crop.top % 2 != 0, "left:%d top:%d cropPosAlignSize:2\n",
                 crop.left, crop.top);
  }
  return TIDE6_CHECK_RESULT;
}

// Stores a checked picture description under the lock. Other code here depends on the result:
// FormatConfigureKldicParam takes the picture size from the word written below.
template <typename Traits> uint32_t Tide6Encoder<Traits>::SetBasicParam(EncoderBasicParamEx &p) {
  using namespace tide6;
  if (CheckBasicParam(p) != kCodecStatusSuccess)
    return kCodecStatusInvalidParam;
  std::lock_guard<std::mutex> lock(m_mutex);
  // The sequence word is shared: profile in bits 0-2, level in 3-11, tier in 12-13, chroma format
  // in 19-20, and the long-term switch of SetEncodeGopParam in bit 21. Replacing the word as a
  // whole would lose that switch.
  uint32_t &seq = SetWord(kSeqWord);
  PutBits(seq, 19, 2, p.chroma_format_idc);
  PutBits(SetWord(kConfWinLeftRightWord), 0, 16, p.confWin.left);
  PutBits(SetWord(kConfWinLeftRightWord), 16, 16, p.confWin.right);
  PutBits(SetWord(kConfWinTopBottomWord), 0, 16, p.confWin.top);
  PutBits(SetWord(kConfWinTopBottomWord), 16, 16, p.confWin.bottom);
  SetWord(kFrameRateWord) = p.frame_rate;
  // AV1 has no profile code here, so its profile bits are left as they are; the check has already
  // limited it to profile 0.
  if (!IsAv1())
    PutBits(seq, 0, 3, ProfileCode(IsHevc(), p.profile));
  if (IsHevc())
    PutBits(seq, 12, 2, p.tier_idc);
  // The members keep the caller's values, with the rotation in degrees, while the word below holds
  // the two-bit code.
  m_mirror = p.mirror_mode;
  m_rotation = p.rotation_mode;
  // The word is replaced as a whole, so a later store can change or switch
  // off an earlier rotation or mirror.
  const uint32_t rotation = RotationCode(p.rotation_mode);
  uint32_t &orientation = SetWord(kRotationWord);
  // Bit 0 switches the stage on if either operation is asked for. Rotation by 270 with mirror mode
  // 2 gives 1 + 6 + 16 = 23; no rotation and no mirror clears the five bits.
  PutBits(orientation, 0, 1, rotation != 0 || p.mirror_mode != 0);
  PutBits(orientation, 1, 2, rotation);
  PutBits(orientation, 3, 2, p.mirror_mode);
  PutBits(seq, 3, 9, p.level);
  PutBits(SetWord(kPicSizeWord), 16, 16, p.pic_height);
  PutBits(SetWord(kPicSizeWord), 0, 16, p.pic_width);
  if (Traits::kPreProcessingCrop) {
    PutBits(SetWord(kCropEnableWord), 0, 1, p.pre_processing_crop_enable);
    // With the crop off, the origin and size words keep their earlier values and only the enable
    // bit changes.
    if (p.pre_processing_crop_enable) {
      const EncodeWindow &crop = p.pre_conf_win;
      // The halves are ordered differently in the two crop words: the origin has left in the upper
      // half and top in the lower, while the size has width in the lower and height in the upper.
      // GetBasicParam mirrors this.
      PutBits(SetWord(kCropOriginWord), 16, 16, crop.left);
      PutBits(SetWord(kCropOriginWord), 0, 16, crop.top);
      PutBits(SetWord(kCropSizeWord), 0, 16, crop.right - crop.left);
      PutBits(SetWord(kCropSizeWord), 16, 16, crop.bottom - crop.top);
    }
  }
  return kCodecStatusSuccess;
}

// Decodes the stored words back into the caller's structure. The codec must be known, since the
// same profile code means different profiles for HEVC and AVC.
template <typename Traits> uint32_t Tide6Encoder<Traits>::GetBasicParam(EncoderBasicParamEx &p) {
  using namespace tide6;
  // Inverse of RotationCode, indexed by the two-bit code, so the four entries cover each value the
  // field can hold.
  static constexpr uint32_t kDegrees[4] = {0, 90, 180, 270};
  std::lock_guard<std::mutex> lock(m_mutex);
  std::memset(&p, 0, sizeof(p));
  const uint32_t seq = SetWord(kSeqWord);
  p.chroma_format_idc = GetBits(seq, 19, 2);
  p.confWin.left = GetBits(SetWord(kConfWinLeftRightWord), 0, 16);
  p.confWin.right = GetBits(SetWord(kConfWinLeftRightWord), 16, 16);
  p.confWin.top = GetBits(SetWord(kConfWinTopBottomWord), 0, 16);
  p.confWin.bottom = GetBits(SetWord(kConfWinTopBottomWord), 16, 16);
  p.frame_rate = SetWord(kFrameRateWord);
  const uint32_t code = GetBits(seq, 0, 3);
  if (IsHevc()) {
    // Codes 1 to 3 turn back into profiles 8 to 10; other codes read as 0. For AV1 neither branch
    // runs and the profile stays at the cleared 0.
    p.profile = code >= 1 && code <= 3 ? code + 7 : 0;
    p.tier_idc = static_cast<uint8_t>(GetBits(seq, 12, 2));
  } else if (IsAvc()) {
    p.profile = code >= 1 && code <= 5 ? code : 0;
  }
  p.level = static_cast<uint8_t>(GetBits(seq, 3, 8));
  p.mirror_mode = GetBits(SetWord(kRotationWord), 3, 2);
  p.rotation_mode = kDegrees[GetBits(SetWord(kRotationWord), 1, 2)];
  p.pic_height = GetBits(SetWord(kPicSizeWord), 16, 16);
  p.pic_width = GetBits(SetWord(kPicSizeWord), 0, 16);
  if (Traits::kPreProcessingCrop) {
    p.pre_processing_crop_enable = static_cast<uint8_t>(GetBits(SetWord(kCropEnableWord), 0, 1));
    p.pre_conf_win.left = GetBits(SetWord(kCropOriginWord), 16, 16);
    p.pre_conf_win.top = GetBits(SetWord(kCropOriginWord), 0, 16);
    // Only the origin and the size are stored, so the far edges are rebuilt by addition: left 16
    // and width 1280 give right 1296. The left and top edges must be read first.
    p.pre_conf_win.right = p.pre_conf_win.left + GetBits(SetWord(kCropSizeWord), 0, 16);
    p.pre_conf_win.bottom = p.pre_conf_win.top + GetBits(SetWord(kCropSizeWord), 16, 16);
  }
  return kCodecStatusSuccess;
}

// Tests both timing values with one rule, which Traits selects for the core.
template <typename Traits> uint32_t Tide6Encoder<Traits>::CheckTimingInfoParam(TimingParamEx &p) {
  bool rejected = false;
  const auto out_of_range = [](uint32_t value) {
    // One kind of core refuses only values that are negative when read as signed, so 90000 passes
    // there. The other kind stops at 65535 and refuses it.
    return Traits::kTimingRejectsNegativeOnly ? static_cast<int32_t>(value) < 0 : value > 65535;
  };
  TIDE6_RULE(out_of_range(p.num_uints_in_tick),
             "num_uints_in_tick:%d out of range [0, 65535] for HEVC\n", p.num_uints_in_tick);
  TIDE6_RULE(out_of_range(p.time_scale), "time_scale:%d out of range [0, 65535] for HEVC\n",
             p.time_scale);
  return TIDE6_CHECK_RESULT;
}

template <typename Traits> uint32_t Tide6Encoder<Traits>::SetTimingInfoParam(TimingParamEx &p) {
  if (CheckTimingInfoParam(p) != kCodecStatusSuccess)
    return kCodecStatusInvalidParam;
  std::lock_guard<std::mutex> lock(m_mutex);
  // Both values take a whole word, so no neighbouring fields have to be kept.
  SetWord(tide6::kUnitsInTickWord) = p.num_uints_in_tick;
  SetWord(tide6::kTimeScaleWord) = p.time_scale;
  return kCodecStatusSuccess;
}

template <typename Traits> uint32_t Tide6Encoder<Traits>::GetTimingInfoParam(TimingParamEx &p) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::memset(&p, 0, sizeof(p));
  p.num_uints_in_tick = SetWord(tide6::kUnitsInTickWord);
  p.time_scale = SetWord(tide6::kTimeScaleWord);
  return kCodecStatusSuccess;
}

// The three switches go into one-bit fields, so only 0 and 1 can be stored.
template <typename Traits> uint32_t Tide6Encoder<Traits>::CheckNualParam(NualParamEx &p) {
  bool rejected = false;
  TIDE6_RULE(p.enable_aud > 1, "enable_aud:%d out of range [0, 1] \n", p.enable_aud);
  TIDE6_RULE(p.enable_eos > 1, "enable_eos:%d out of range [0, 1]\n", p.enable_eos);
  TIDE6_RULE(p.enable_eob > 1, "enable_eob:%d out of range [0, 1]\n", p.enable_eob);
  return TIDE6_CHECK_RESULT;
}

template <typename Traits> uint32_t Tide6Encoder<Traits>::SetNualParam(NualParamEx &p) {
  using namespace tide6;
  if (CheckNualParam(p) != kCodecStatusSuccess)
    return kCodecStatusInvalidParam;
  std::lock_guard<std::mutex> lock(m_mutex);
  // The AUD switch belongs to the sequence words, the EOS and EOB switches to the picture words.
  // Bit 0 of the headers word sits beside the VUI and HRD fields of StorePackedHeader, which must
  // survive this store.
  PutBits(SetWord(kHeadersWord), 0, 1, p.enable_aud);
  PutBits(PicWord(Traits::kPicNalWord), 6, 1, p.enable_eos);
  PutBits(PicWord(Traits::kPicNalWord), 7, 1, p.enable_eob);
  return kCodecStatusSuccess;
}

template <typename Traits> uint32_t Tide6Encoder<Traits>::GetNualParam(NualParamEx &p) {
  using namespace tide6;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::memset(&p, 0, sizeof(p));
  p.enable_aud = GetBits(SetWord(kHeadersWord), 0, 1);
  p.enable_eos = GetBits(PicWord(Traits::kPicNalWord), 6, 1);
  p.enable_eob = GetBits(PicWord(Traits::kPicNalWord), 7, 1);
  return kCodecStatusSuccess;
}

// Stores the map and lambda switches and, if asked for, the lambda table. Both tests run before
// the lock and return at the first bad value, so a rejected request changes nothing.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::SetCustomEncodingParam(CustomEncodingParamEx &p) {
  using namespace tide6;
  // The lambda limits below apply even when enable_custom_lambda is 0, so a caller that does not
  // use the table still has to fill it with values in range.
  if (p.enable_qp_map > 1 || p.enable_mode_map > 1 || p.enable_custom_lambda > 1) {
    LOGIC_LOG(kLogError, "enable_qp_map enable_mode_map  enable_custom_lambda out of range[0,1]\n");
    return kCodecStatusInvalidParam;
  }
  // Both cores check the lambdas: a SAD above 7 bits would spill into the
  // SSD field.
  for (unsigned i = 0; i < kLambdaEntries; ++i) {
    // 16383 is the largest 14-bit number; shifted by 7, the SSD value takes bits 7-20 of its word.
    if (p.customLambdaSSD[i] > 16383) {
      LOGIC_LOG(kLogError, "customLambdaSSD[%d]: %d\n", i, p.customLambdaSSD[i]);
      return kCodecStatusInvalidParam;
    }
    if (p.customLambdaSAD[i] > 127) {
      LOGIC_LOG(kLogError, "customLambdaSAD[%d]: %d\n", i, p.customLambdaSAD[i]);
      return kCodecStatusInvalidParam;
    }
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  // These bits share the RDO word with the HVS switch that SetEncodeRateControlParam keeps in bit
  // 2.
  PutBits(SetWord(kRdoWord), 20, 1, p.enable_qp_map);
  PutBits(SetWord(kRdoWord), 19, 1, p.enable_mode_map);
  PutBits(SetWord(kRdoWord), 22, 1, p.enable_custom_lambda);
  // With the custom lambdas off, the stored table is left as it is.
  if (!p.enable_custom_lambda)
    return kCodecStatusSuccess;
  // SSD 100 and SAD 20 give 12800 + 20 = 12820. The limits tested above are what allow a plain OR
  // here, with no masks.
  for (unsigned i = 0; i < kLambdaEntries; ++i)
    SetWord(kCustomLambdaWord + i) = p.customLambdaSSD[i] << 7 | p.customLambdaSAD[i];
  return kCodecStatusSuccess;
}

// Reads back the three switches only; the lambda arrays are returned as zeros.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::GetCustomEncodingParam(CustomEncodingParamEx &p) {
  using namespace tide6;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::memset(&p, 0, sizeof(p));
  p.enable_qp_map = GetBits(SetWord(kRdoWord), 20, 1);
  p.enable_mode_map = GetBits(SetWord(kRdoWord), 19, 1);
  p.enable_custom_lambda = GetBits(SetWord(kRdoWord), 22, 1);
  return kCodecStatusSuccess;
}
