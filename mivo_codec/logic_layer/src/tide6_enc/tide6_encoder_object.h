// Tide6Encoder: construction, default register images, the parameter
// dispatch and the lifecycle calls. Included by the two core units, which
// instantiate the template.
#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#include "logger/logger.h"
#include "tide6_enc/register_bits.h"
#include "tide6_enc/tide6_encoder.h"
#include "tide6_enc/tide6_words.h"

namespace tide6 {

// Runs an encoder call so that nothing it throws leaves the library.
template <typename Call> int32_t Guarded(const char *what, Call call) {
  // The bad_alloc handler has to stand before the std::exception one, because bad_alloc derives
  // from it and would otherwise be caught there. Both handlers log the name of the call and turn
  // the exception into kCodecStatusFailed, so a caller sees a status code in either case.
  try {
    return static_cast<int32_t>(call());
  } catch (const std::bad_alloc &) {
    LOGIC_LOG(kLogError, "%s: out of memory\n", what);
    return kCodecStatusFailed;
  } catch (const std::exception &e) {
    LOGIC_LOG(kLogError, "%s: %s\n", what, e.what());
    return kCodecStatusFailed;
  }
}

// The family operations of one record type.
template <typename Encoder, typename Record>
uint32_t Dispatch(Encoder &encoder, void *param, bool store, uint32_t (Encoder::*set)(Record &),
                  uint32_t (Encoder::*get)(Record &)) {
  // The cast is unchecked: param must be non-null and point to the record type that belongs to the
  // index. Record is deduced from both member pointers, so pairing a setter and a getter of
  // different record types does not compile.
  Record &record = *static_cast<Record *>(param);
  return store ? (encoder.*set)(record) : (encoder.*get)(record);
}

} // namespace tide6

template <typename Traits>
Tide6Encoder<Traits>::Tide6Encoder(CodecType const &codec,
                                   std::shared_ptr<VpuDeviceInteraction> device, ChipDevice *chip)
    : m_codec_type(codec), m_device(std::move(device)), m_chip_device(chip) {
  m_buffer_pools.max_load_factor(1.0f);
  // Both default setters choose values by codec, so they rely on m_codec_type, which the
  // initializer list has already filled.
  SetDefaultEncodingSetParam();
  SetDefaultEncodingPicParam();
  // With format 1, FeedGeometryOf gives half-size chroma: a 1920x1080 picture has 540 chroma rows
  // of 960 bytes, at half the luma stride.
  m_src_buffer_info.src_format = 1;
  // The memory comes with the sequence set-up.
  m_result_buffer =
      std::make_shared<BufferResource>(m_device, kCodecMemExport, kPoolResult, nullptr, 2048);
  // getenv returns null only for an unset variable, so a variable set to an empty value turns
  // dumping on as well.
  if (const char *folder = std::getenv("MIVO_CV_DEBUG_DUMP_FOLDER")) {
    m_debug_dump_enable = 1;
    m_debug_dump_folder = folder;
    m_frame_count = 0;
    LOGIC_LOG(kLogInfo, "enable m_debug_dump_folder[%s]\n", folder);
  }
}

template <typename Traits> Tide6Encoder<Traits>::~Tide6Encoder() {
  // An owner that deletes without DestroyEncoder would leave the firmware
  // instance and the node's instance slot behind.
  if (m_instance_id.load() >= 0 || m_instance_index >= 0)
    tide6::Guarded("~Tide6Encoder", [this] {
      // The release runs first, while the buffers and the device are still held. It goes through
      // Guarded because an exception leaving a destructor ends the process; the status is dropped,
      // as a destructor has nobody to report it to.
      ReleaseInstance();
      return kCodecStatusSuccess;
    });
  // fclose must not be given a null pointer, hence the test.
  if (m_delay_log_file) {
    std::fclose(m_delay_log_file);
    m_delay_log_file = nullptr;
  }
  m_cmd_buffer.reset();
  m_reg_mirror_buffer.reset();
  m_result_buffer.reset();
  DestoryBufferManager();
  // The device reference is given up last, after the buffers. This drops only the encoder's own
  // share; the device lives on while others hold it.
  m_device.reset();
}

template <typename Traits> void Tide6Encoder<Traits>::SetDefaultEncodingSetParam() {
  using namespace tide6;
  // Clearing comes first, so every word not assigned below starts at zero.
  std::memset(&m_set_param, 0, sizeof(m_set_param));
  // The rows below are filled by position and all members have the same type, so a new or moved
  // member must be matched in all three rows; the compiler would not notice a swap.
  struct CodecDefaults {
    uint32_t seq, pps, intra, rdo, slice, core_default, tiles;
  };
  const CodecDefaults avc = {0xA0000, 0x60000004, 0x1000001E, 0x8, 0x8, 1, 0};
  const CodecDefaults hevc = {0xB8A0000, 0x4, 0x2F1, 0x200008, 0x8, 1, 0};
  const CodecDefaults av1 = {
      0x38A0000, 0x0, 0x2F0, 0x200008, 0x0, Traits::kAv1DefaultWord25, Traits::kAv1DefaultTiles};
  // A codec that is neither AVC nor HEVC takes the AV1 row.
  const CodecDefaults &d = IsAvc() ? avc : IsHevc() ? hevc : av1;
  SetWord(3) = 0xF;
  SetWord(kSeqWord) = d.seq;
  SetWord(kPpsWord) = d.pps;
  // EncodeFeedBuffer takes the preset from the low byte: 0x10009 & 0xFF is 9, which
  // IsReorderingPreset does not list, so this default does not rule out reading a picture in
  // place.
  SetWord(kGopPresetWord) = 0x10009;
  SetWord(kIntraWord) = d.intra;
  // Both intra words start out equal, as StoreIntraWord keeps them, so IntraWord finds the default
  // whichever word the codec uses.
  SetWord(kIntraCopyWord) = d.intra;
  SetWord(kRdoWord) = d.rdo;
  SetWord(kSliceWord) = d.slice;
  SetWord(kIntraRefreshWord) = 0x10000;
  SetWord(kQpRangeWord) = 0xCC0;
  SetWord(kRateControlWord) = 0x108FC186;
  SetWord(kHvsWord) = 0xA002;
  SetWord(kVbvBufferWord) = 0x3E8;
  SetWord(kRcQpRangeWord) = 0xCC0CC0;
  SetWord(kCoreDefaultWord) = d.core_default;
  SetWord(kBackgroundWord) = 0x5000410;
  SetWord(kQroundWord) = 0xAA2AC;
  SetWord(kGopSizeWord) = 1;
  SetWord(kTilesWord) = d.tiles;
}

template <typename Traits> void Tide6Encoder<Traits>::SetDefaultEncodingPicParam() {
  // The clearing must precede the PutBits calls, which set single fields inside words and leave
  // the other bits to it.
  std::memset(&m_enc_pic_param, 0, sizeof(m_enc_pic_param));
  const uint32_t intra_nxn = IsHevc() ? 3 : IsAv1() ? 2 : 0;
  tide6::PutBits(PicWord(Traits::kPicControlWord), 28, 2, intra_nxn);
  for (unsigned k = 0; k < 4; ++k)
    PicWord(Traits::kPicCscWord + k) = Traits::kCscDefaults[k];
  if (Traits::kSourceControlDefaults) {
    tide6::PutBits(PicWord(2), 6, 1, 1);
    tide6::PutBits(PicWord(3), 0, 2, 3);
  }
}

// AVC reads the copy and the other codecs the main word; use this with StoreIntraWord rather than
// touching one word directly.
template <typename Traits> uint32_t Tide6Encoder<Traits>::IntraWord() const {
  return m_set_param
      .words[m_codec_type == kCodecTypeAvc ? tide6::kIntraCopyWord : tide6::kIntraWord];
}

template <typename Traits> void Tide6Encoder<Traits>::StoreIntraWord(uint32_t value) {
  SetWord(tide6::kIntraWord) = value;
  SetWord(tide6::kIntraCopyWord) = value;
}

template <typename Traits>
int32_t Tide6Encoder<Traits>::GetEncodeParam(EncodeParamIndexType index, void *param) {
  return tide6::Guarded("GetEncodeParam", [&]() -> uint32_t {
    // The check precedes the switch, so a null param is refused even for the reserved index, which
    // never touches it.
    if (!param) {
      LOGIC_LOG(kLogError, "param is nullptr, index:%d\n", index);
      return kCodecStatusInvalidParam;
    }
    switch (index) {
    case ENCODE_PARAM_SET_PARAM_REGS: {
      void *regs = &m_set_param;
      // The caller receives the address of the live register image, not a copy. param must have
      // room for one pointer, and that pointer is good only as long as this encoder exists.
      std::memcpy(param, &regs, sizeof(regs));
      return kCodecStatusSuccess;
    }
    case ENCODE_PARAM_PIC_REGS: {
      void *regs = &m_enc_pic_param;
      std::memcpy(param, &regs, sizeof(regs));
      return kCodecStatusSuccess;
    }
    case ENCODE_PARAM_SEQ_INIT_RESULT: {
      void *regs = &m_seq_result;
      std::memcpy(param, &regs, sizeof(regs));
      return kCodecStatusSuccess;
    }
    case ENCODE_PARAM_PRODUCT_INFO: {
      // Two 32-bit words are written, so param needs at least eight bytes.
      const uint32_t info[2] = {Traits::kProductCode, 7};
      std::memcpy(param, info, sizeof(info));
      return kCodecStatusSuccess;
    }
    case ENCODE_PARAM_RESERVED:
      return kCodecStatusSuccess;
    default:
      break;
    }
    // Indexes with a case above have already returned. Larger ones must stop here, since
    // FamilyCall would treat them as picture parameters.
    if (index > ENCODE_PARAM_PICTURE) {
      LOGIC_LOG(kLogError, "unsupport encoding param index :%d\n", index);
      return kCodecStatusInvalidParam;
    }
    return FamilyCall(index, param, false);
  });
}

template <typename Traits>
int32_t Tide6Encoder<Traits>::SetEncodeParam(EncodeParamIndexType index, void *param) {
  return tide6::Guarded("SetEncodeParam", [&]() -> uint32_t {
    if (!param) {
      LOGIC_LOG(kLogError, "param is nullptr, index:%d\n", index);
      return kCodecStatusInvalidParam;
    }
    if (index > ENCODE_PARAM_PICTURE) {
      LOGIC_LOG(kLogError, "unsupport encoding param index :%d\n", index);
      return kCodecStatusInvalidParam;
    }
    // Passing true selects the setter of the pair; GetEncodeParam passes false through the same
    // table.
    return FamilyCall(index, param, true);
  });
}

template <typename Traits>
uint32_t Tide6Encoder<Traits>::FamilyCall(EncodeParamIndexType index, void *param, bool store) {
  using E = Tide6Encoder<Traits>;
  using tide6::Dispatch;
  // The index alone decides which record type param is cast to, so a new family needs its setter
  // and getter added here as one case.
  switch (index) {
  case ENCODE_PARAM_GOP:
    return Dispatch(*this, param, store, &E::SetEncodeGopParam, &E::GetEncodeGopParam);
  case ENCODE_PARAM_RATE_CONTROL:
    return Dispatch(*this, param, store, &E::SetEncodeRateControlParam,
                    &E::GetEncodeRateControlParam);
  case ENCODE_PARAM_BACKGROUND:
    return Dispatch(*this, param, store, &E::SetEncodeBackGroundParam,
                    &E::GetEncodeBackGroundParam);
  case ENCODE_PARAM_QUANTIZATION:
    return Dispatch(*this, param, store, &E::SetEncodeQuantizationParam,
                    &E::GetEncodeQuantizationParam);
  case ENCODE_PARAM_MULTI_SLICE:
    return Dispatch(*this, param, store, &E::SetEncodeMultiSliceParam,
                    &E::GetEncodeMultiSliceParam);
  case ENCODE_PARAM_INTRA:
    return Dispatch(*this, param, store, &E::SetEncodeIntraParam, &E::GetEncodeIntraParam);
  case ENCODE_PARAM_INTER_EXTRA:
    return Dispatch(*this, param, store, &E::SetEncodeInterExtraParam,
                    &E::GetEncodeInterExtraParam);
  case ENCODE_PARAM_FILTER:
    return Dispatch(*this, param, store, &E::SetFilterParam, &E::GetFilterParam);
  case ENCODE_PARAM_TIMING:
    return Dispatch(*this, param, store, &E::SetTimingInfoParam, &E::GetTimingInfoParam);
  case ENCODE_PARAM_NUAL:
    return Dispatch(*this, param, store, &E::SetNualParam, &E::GetNualParam);
  case ENCODE_PARAM_SEI:
    return Dispatch(*this, param, store, &E::SetSeiParam, &E::GetSeiParam);
  case ENCODE_PARAM_VUI:
    return Dispatch(*this, param, store, &E::SetVuiParam, &E::GetVuiParam);
  case ENCODE_PARAM_HRD:
    return Dispatch(*this, param, store, &E::SetHrdParam, &E::GetHrdParam);
  case ENCODE_PARAM_CUSTOM_ENCODING:
    return Dispatch(*this, param, store, &E::SetCustomEncodingParam, &E::GetCustomEncodingParam);
  case ENCODE_PARAM_BASIC:
    return Dispatch(*this, param, store, &E::SetBasicParam, &E::GetBasicParam);
  // This serves ENCODE_PARAM_PICTURE and any lower index without its own case; both callers have
  // turned away higher ones.
  default:
    return Dispatch(*this, param, store, &E::SetEncodePictureParam, &E::GetEncodePictureParam);
  }
}
