// Tide627Encoder: the encoder of the TIDE627 core (product 0x6270).
#pragma once

#include <cstdint>

#include "render_command.h"
#include "tide627/tide627_source_format.h"
#include "tide627/tide6_registers.h"
#include "tide6_enc/tide6_encoder.h"
#include "tide6_enc/tide6_words.h"

struct Tide627Traits {
  using SetParam = TIDE627_ENC_SET_PARAM_STRUCT_U;
  using EncPic = TIDE627_ENC_PIC_STRUCT_U;
  using SeqResult = TIDE627_QUERY_ENC_GET_RESULT_STRUCT_U;
  using SetFb = TIDE627_SET_FB_STRUCT_U;

  static constexpr uint32_t kProductCode = 0x6270;
  static constexpr const char *kCoreName = "tide627";

  // Commands.
  static constexpr CMD_TYPE_E kCreateInstanceCmd = CMD_TYPE_TIDE627_CREATE_INSTANCE;
  static constexpr CMD_TYPE_E kSetParamCmd = CMD_TYPE_TIDE627_SET_PARAM;
  static constexpr CMD_TYPE_E kEncPicCmd = CMD_TYPE_TIDE627_ENC_PIC;
  static constexpr CMD_TYPE_E kQueryResultCmd = CMD_TYPE_TIDE627_QUERY_ENC_GET_RESULT;
  static constexpr CMD_TYPE_E kSetFbCmd = CMD_TYPE_TIDE627_SET_FB;
  static constexpr CMD_TYPE_E kDestroyInstanceCmd = CMD_TYPE_TIDE627_DESTROY_INSTANCE;
  // Word 0 of the result query (the query option).
  static constexpr uint32_t kQueryOption = 0;

  // CREATE_INSTANCE: the instance's work buffers and the block's words.
  static constexpr uint32_t kWorkBufferSize = 0x21000;
  static constexpr uint32_t kTempBufferSize = 0x200000;
  static constexpr uint32_t kArTableSize = 4096;
  static constexpr unsigned kWorkAddressWord = 0;
  static constexpr unsigned kTempAddressWord = 7;
  static constexpr unsigned kArTableAddressWord = 9;
  static constexpr tide6::WordValue kCreateInstanceConstants[] = {
      {1, 0x21000}, {2, 15}, {5, 17}, {8, 0x200000}};

  // SET_FB and the sequence answer it is sized from.
  static constexpr unsigned kSetFbStatusWord = 105; // the reason follows
  static constexpr unsigned kResultFramesWord = 2;
  static constexpr unsigned kResultMvWord = 49;
  static constexpr bool kFillsDefaultCdf = true;
  static constexpr bool kFrameExtraWords = false;
  static constexpr unsigned kPicSourceFormatWord = 14;

  // The sequence answer.
  static constexpr const char *kSetParamName = "TIDE627_ENC_SET_PARAM_ENUM";
  static constexpr unsigned kResultStatusWord = 62;
  static constexpr uint32_t kResultStatusMask = 3;
  static constexpr unsigned kResultReasonWord = 63;
  static constexpr unsigned kResultMinSourceWord = 3;
  // Source slots beyond the core's minimum and the custom GOP.
  static constexpr uint32_t kExtraSourceSlots = 1;
  static constexpr bool kKldic10BitIsWide = true;

  // Source formats and the ENC_PIC words they are programmed into.
  static constexpr unsigned kPicLumaBaseWord = 10; // then Cb, Cr, strides, format
  static constexpr unsigned kPicConversionWord = 23;
  static constexpr unsigned kPicPlaneWord = 24;
  static constexpr unsigned kPicKldicClearWord = 25;
  static bool AcceptsSource(uint32_t format) { return tide627_source::Accepts(format); }
  static tide627_source::Layout SourceLayout(uint32_t format, uint32_t width, uint32_t height) {
    return tide627_source::SourceLayout(format, width, height);
  }
  static uint8_t RgbOrder(uint32_t format) { return tide627_source::RgbOrder(format); }
  static tide627_source::Kldic KldicLayout(uint32_t format, uint32_t w, uint32_t h) {
    return tide627_source::KldicLayout(format, w, h);
  }
  // The conversion and plane words; bits 23-0 of word 25 cleared.
  static void StoreKldicWords(uint32_t *pic, uint32_t format, const tide627_source::Kldic &kldic,
                              uint8_t rgb_order) {
    (void)format;
    pic[kPicConversionWord] =
        tide627_source::ConversionWord(kldic, rgb_order, pic[kPicConversionWord]);
    pic[kPicPlaneWord] = tide627_source::PlaneWord(kldic, pic[kPicPlaneWord]);
    pic[kPicKldicClearWord] &= 0xFF000000u;
  }
  static constexpr uint32_t kFormatWordFields = tide627_source::kFormatWordFields;
  // The picture word a 16-bit source sets, and its value; none here.
  static constexpr unsigned kPicWideSourceWord = 0;
  static constexpr uint32_t kWideSourceValue = 0;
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
  // The encode call's words.
  static constexpr unsigned kPicSourceIndexWord = 9;
  static constexpr unsigned kPicOptionWord = 16;
  // A compressed or RGB source read in place keeps its plane offsets
  // (conversion word bit 31), and compressed formats are always read in
  // place.
  static constexpr bool kKldicInPlace = true;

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
  uint32_t CreateTide627Encoder(CodecPixFmt const &format) { return CreateTide6Encoder(format); }
};

using Tide627EncodeParams = Tide6EncodeParams<Tide627Traits>;
