// Tide677Encoder: the encoder of the TIDE677 core (product 0x6770), the twin
// of Tide627Encoder with a larger register set, its own picture-word numbers
// and a few different limits.
#pragma once

#include <cstdint>

#include "render_command.h"
#include "tide627/tide6_registers.h"
#include "tide677/tide677_source_format.h"
#include "tide6_enc/tide6_encoder.h"
#include "tide6_enc/tide6_words.h"

struct Tide677Traits {
  using SetParam = TIDE677_ENC_SET_PARAM_STRUCT_U;
  using EncPic = TIDE677_ENC_PIC_STRUCT_U;
  using SeqResult = TIDE677_QUERY_ENC_GET_RESULT_STRUCT_U;
  using SetFb = TIDE677_SET_FB_STRUCT_U;

  static constexpr uint32_t kProductCode = 0x6770;
  static constexpr const char *kCoreName = "tide677";

  // Commands.
  static constexpr CMD_TYPE_E kCreateInstanceCmd = CMD_TYPE_TIDE677_CREATE_INSTANCE;
  static constexpr CMD_TYPE_E kSetParamCmd = CMD_TYPE_TIDE677_SET_PARAM;
  static constexpr CMD_TYPE_E kEncPicCmd = CMD_TYPE_TIDE677_ENC_PIC;
  static constexpr CMD_TYPE_E kQueryResultCmd = CMD_TYPE_TIDE677_QUERY_ENC_GET_RESULT;
  static constexpr CMD_TYPE_E kSetFbCmd = CMD_TYPE_TIDE677_SET_FB;
  static constexpr CMD_TYPE_E kDestroyInstanceCmd = CMD_TYPE_TIDE677_DESTROY_INSTANCE;
  // Word 0 of the result query (the query option).
  static constexpr uint32_t kQueryOption = 2;

  // CREATE_INSTANCE: the instance's work buffers and the block's words.
  static constexpr uint32_t kWorkBufferSize = 0x40000;
  static constexpr uint32_t kTempBufferSize = 0xF00000;
  static constexpr uint32_t kArTableSize = 4096;
  static constexpr unsigned kWorkAddressWord = 0;
  static constexpr unsigned kTempAddressWord = 6;
  static constexpr unsigned kArTableAddressWord = 8;
  static constexpr tide6::WordValue kCreateInstanceConstants[] = {
      {1, 0x40000}, {2, 15}, {4, 0x411}, {7, 0xF00000}, {9, 0x60000000}, {10, 0x00100000}};

  static constexpr unsigned kSetFbStatusWord = 137;
  static constexpr unsigned kResultFramesWord = 3;
  static constexpr unsigned kResultMvWord = 51;
  // The CDF buffer is made and named, the core fills it itself.
  static constexpr bool kFillsDefaultCdf = false;
  // Per frame: the second half of the chroma part and of its table.
  static constexpr bool kFrameExtraWords = true;
  static constexpr unsigned kPicSourceFormatWord = 13;

  static constexpr const char *kSetParamName = "TIDE677_ENC_SET_PARAM_ENUM";
  static constexpr unsigned kResultStatusWord = 36;
  static constexpr uint32_t kResultStatusMask = 0xFFFFFFFF;
  static constexpr unsigned kResultReasonWord = 35;
  static constexpr unsigned kResultMinSourceWord = 4;
  static constexpr uint32_t kExtraSourceSlots = 5;
  static constexpr bool kKldic10BitIsWide = false;

  // Source formats and the ENC_PIC words they are programmed into.
  static constexpr unsigned kPicLumaBaseWord = 9; // then Cb, Cr, strides, format
  static constexpr unsigned kPicConversionWord = 22;
  static bool AcceptsSource(uint32_t format) { return tide677_source::Accepts(format); }
  static tide677_source::Layout SourceLayout(uint32_t format, uint32_t width, uint32_t height) {
    return tide677_source::SourceLayout(format, width, height);
  }
  static uint8_t RgbOrder(uint32_t format) { return tide677_source::RgbOrder(format); }
  static tide677_source::Kldic KldicLayout(uint32_t format, uint32_t w, uint32_t h) {
    return tide677_source::KldicLayout(format, w, h);
  }
  // The one conversion word.
  static void StoreKldicWords(uint32_t *pic, uint32_t format, const tide677_source::Kldic &kldic,
                              uint8_t rgb_order) {
    pic[kPicConversionWord] = tide677_source::ConversionWord(format, kldic, rgb_order);
  }
  static constexpr uint32_t kFormatWordFields = tide677_source::kFormatWordFields;
  static constexpr unsigned kPicWideSourceWord = 28;
  static constexpr uint32_t kWideSourceValue = 0x06000200;
  static constexpr int kFenceTimeoutMs = 1000;

  static constexpr unsigned kPicMapWord = 6;
  static constexpr unsigned kPicMapAddressWord = 7;
  static constexpr unsigned kPicNalWord = 15;
  static constexpr unsigned kPicControlWord = 16;
  static constexpr unsigned kPicFlagsWord = 17;
  static constexpr unsigned kPicPrefixSeiWord = 18;
  static constexpr unsigned kPicSuffixSeiWord = 20;
  static constexpr unsigned kPicCscWord = 25;
  static constexpr unsigned kPicSourceIndexWord = 8;
  static constexpr unsigned kPicOptionWord = 15;
  static constexpr bool kKldicInPlace = false;

  static constexpr uint32_t kMinHvsQpScaleDiv2 = 1;
  static constexpr bool kRcInitialQpMayBeUnset = false;
  static constexpr bool kAnyChromaFormat = true;
  static constexpr bool kTimingRejectsNegativeOnly = true;
  // Slices of slice mode 1 hold at most the picture's coding blocks.
  static constexpr bool kSliceArgWithinPicture = true;
  static constexpr bool kIntraNxN1Allowed = false;
  static constexpr bool kPreProcessingCrop = true;
  static constexpr uint32_t kAv1DefaultWord25 = 1;
  static constexpr uint32_t kAv1DefaultTiles = 0x11; // one tile column, one row
  static constexpr uint32_t kCscDefaults[4] = {0x09420032, 0x3B6C00E0, 0x0F4403DC, 0x01800080};
  static constexpr bool kSourceControlDefaults = false;

  // Three 10-bit coefficients per word.
  static void PackCsc(const uint16_t coef[12], uint32_t words[4]);
  static void UnpackCsc(const uint32_t words[4], uint16_t coef[12]);
};

class Tide677Encoder final : public Tide6Encoder<Tide677Traits> {
public:
  using Tide6Encoder<Tide677Traits>::Tide6Encoder;
  uint32_t CreateTide677Encoder(CodecPixFmt const &format) { return CreateTide6Encoder(format); }
};

using Tide677EncodeParams = Tide6EncodeParams<Tide677Traits>;
