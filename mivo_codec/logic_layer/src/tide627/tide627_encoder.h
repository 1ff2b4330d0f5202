// Tide627Encoder: the encoder of the TIDE627 core (product 0x6270).
#pragma once

#include <cstdint>

#include "tide627/tide6_registers.h"
#include "tide6_enc/tide6_encoder.h"

struct Tide627Traits {
  using SetParam = TIDE627_ENC_SET_PARAM_STRUCT_U;
  using EncPic = TIDE627_ENC_PIC_STRUCT_U;
  using SeqResult = TIDE627_QUERY_ENC_GET_RESULT_STRUCT_U;

  static constexpr uint32_t kProductCode = 0x6270;
  // How long a source slot may stay in use by the core.
  static constexpr int kFenceTimeoutMs = 10000;

  // Picture-parameter words.
  static constexpr unsigned kPicMapWord = 7;
  static constexpr unsigned kPicMapAddressWord = 8;
  static constexpr unsigned kPicNalWord = 16;
  static constexpr unsigned kPicControlWord = 17;
  static constexpr unsigned kPicFlagsWord = 18;
  static constexpr unsigned kPicPrefixSeiWord = 19; // address; the control word follows
  static constexpr unsigned kPicSuffixSeiWord = 21; // address; the control word follows
  static constexpr unsigned kPicCscWord = 26;       // four words

  // Limits and defaults where the cores differ.
  static constexpr uint32_t kMinHvsQpScaleDiv2 = 0;
  static constexpr bool kRcInitialQpMayBeUnset = true; // 63 stands for -1
  static constexpr bool kAnyChromaFormat = false;
  static constexpr bool kTimingRejectsNegativeOnly = false;
  static constexpr bool kSliceArgWithinPicture = false;
  static constexpr bool kIntraNxN1Allowed = true;
  static constexpr bool kPreProcessingCrop = false;
  static constexpr uint32_t kAv1DefaultWord25 = 0;
  static constexpr uint32_t kAv1DefaultTiles = 0;
  // BT.709 RGB-to-YCbCr coefficients scaled by 1024, and the chroma offset.
  static constexpr uint32_t kCscDefaults[4] = {0x00DA02DC, 0x004A0075, 0x018B01D1, 0x002F0080};
  static constexpr bool kSourceControlDefaults = true;

  // Two 10-bit coefficients per word; c5, c6, c10 and c11 are not used.
  static void PackCsc(const uint16_t coef[12], uint32_t words[4]);
  static void UnpackCsc(const uint32_t words[4], uint16_t coef[12]);
};

class Tide627Encoder final : public Tide6Encoder<Tide627Traits> {
public:
  using Tide6Encoder<Tide627Traits>::Tide6Encoder;
};

using Tide627EncodeParams = Tide6EncodeParams<Tide627Traits>;
