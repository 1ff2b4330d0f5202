// Word numbers of the TIDE6 sequence-parameter image, the same on both
// cores. The picture-parameter words differ by core and are in the traits.
#pragma once

#include <cstdint>

namespace tide6 {

enum SetParamWord : unsigned {
  kPicSizeWord = 2,
  kSeqWord = 4, // profile, level, tier, bit depth, chroma format, coding tools
  kPpsWord = 5,
  kGopPresetWord = 6,
  kIntraWord = 7, // word 8 holds the same value
  kIntraCopyWord = 8,
  kConfWinTopBottomWord = 9,
  kConfWinLeftRightWord = 10,
  kRdoWord = 11,
  kSliceWord = 12,
  kIntraRefreshWord = 13,
  kQpRangeWord = 14,
  kFrameRateWord = 15,
  kBitrateWord = 16,
  kRateControlWord = 17,
  kHvsWord = 18,
  kMaxBitrateWord = 19,
  kVbvBufferWord = 20,
  kRcQpRangeWord = 21,
  kRotationWord = 22,
  kUnitsInTickWord = 23,
  kTimeScaleWord = 24,
  kCoreDefaultWord = 25,
  kMaxIntraPicBitWord = 26,
  kMaxInterPicBitWord = 27,
  kBackgroundWord = 28,
  kHeadersWord = 29, // AUD, VUI and HRD switches and lengths
  kVuiAddressWord = 30,
  kHrdAddressWord = 31,
  kQroundWord = 32,
  kQuantParam1Word = 33,
  kQuantParam2Word = 34,
  kGopSizeWord = 35,
  kCustomGopWord = 36, // pictures 0-7
  kTilesWord = 44,
  kCustomLambdaWord = 45, // QP 0-51
  kCropEnableWord = 105,
  kCropOriginWord = 106,
  kCropSizeWord = 107,
};

// A constant word of a command block.
struct WordValue {
  unsigned word;
  uint32_t value;
};

// Words of the CREATE_INSTANCE block read back on both cores.
constexpr unsigned kCreateInstanceWords = 17;
constexpr unsigned kCreateStatusWord = 14;
constexpr unsigned kCreateReasonWord = 15;
constexpr unsigned kCreateInstanceIdWord = 16;
constexpr int32_t kMaxInstanceId = 31;

constexpr unsigned kCustomGopPictures = 8;
constexpr unsigned kLambdaEntries = 52;

} // namespace tide6
