// Tide6Encoder: the families that upload side data into device buffers: the
// per-picture controls with their custom map, the SEI payloads, and the
// packed VUI and HRD.
#pragma once

#include <cstdlib>
#include <cstring>

#include "address_word.h"
#include "cbs/cbs_h264.h"
#include "cbs/cbs_h265.h"
#include "debug_dump.h"
#include "tide6_enc/check_rules.h"
#include "tide6_enc/register_bits.h"
#include "tide6_enc/tide6_encoder.h"
#include "tide6_enc/tide6_words.h"

namespace tide6 {

// Bytes of each upload buffer of a packed VUI or HRD.
constexpr uint32_t kPackedHeaderBufferSize = 16384;
// The register's length fields hold 14 bits.
constexpr int32_t kPackedHeaderMaxBits = 16383;

} // namespace tide6

// Writes an uploaded block to a file when debug dumps are on, and does nothing otherwise. The name
// joins kind, instance id and frame count, as in vui_0_12.bin, so two dumps of one kind in the
// same frame share a name.
template <typename Traits>
void Tide6Encoder<Traits>::DumpUpload(const void *data, size_t size, const char *kind) {
  if (!m_debug_dump_enable)
    return;
  WriteDebugDump(data, size, "%s/%s_%d_%ld.bin", m_debug_dump_folder.c_str(), kind,
                 m_instance_id.load(), static_cast<long>(m_frame_count));
}

// Copies host data to the start of a device buffer and reports the buffer's address through
// address_word. That word is written only after both steps have succeeded, so a failed upload
// leaves the earlier address in place. The caller must pass a buffer that is not null, because it
// is dereferenced straight away.
template <typename Traits>
bool Tide6Encoder<Traits>::UploadToBuffer(BufferPtr &buffer, const void *data, uint32_t size,
                                          const char *name, uint32_t *address_word) {
  uint32_t address = 0;
  if (!DeviceAddressWord(*buffer, name, &address))
    return false;
  // The copy routine takes a non-const pointer, which is the reason for the cast.
  if (!CopyResourceFromVirt(buffer, 0, const_cast<void *>(data), size))
    return false;
  *address_word = address;
  return true;
}

// Tests the per-picture controls before SetEncodePictureParam stores them. The QP limits hold even
// when the forced QP is switched off, so unused QP fields still need a value from 0 to 51.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::CheckEncodePictureParam(EncodePictureParamEx &p) {
  bool rejected = false;
  TIDE6_RULE(p.force_picture_type_enable > 1, "force_picture_type_enable:%d out of range [0, 1] \n",
             p.force_picture_type_enable);
  TIDE6_RULE(p.force_picture_qp_enable > 1, "force_picture_qp_enable:%d out of range [0, 1] \n",
             p.force_picture_qp_enable);
  TIDE6_RULE(p.skip_picture > 1, "skip_picture:%d out of range [0, 1] \n", p.skip_picture);
  TIDE6_RULE(p.force_picture_qp_I > 51, "force_picture_qp_I:%d out of range [0, 51] \n",
             p.force_picture_qp_I);
  TIDE6_RULE(p.force_picture_qp_P > 51, "force_picture_qp_P:%d out of range [0, 51] \n",
             p.force_picture_qp_P);
  TIDE6_RULE(p.force_picture_qp_B > 51, "force_picture_qp_B:%d out of range [0, 51] \n",
             p.force_picture_qp_B);
  // Value 2 is refused although it lies between accepted ones, so a simple upper bound would not
  // do here.
  TIDE6_RULE(p.picture_type != 0 && p.picture_type != 1 && p.picture_type != 3,
             "picture_type:%d out of range I, P , IDR \n", p.picture_type);
  // AVC accepts only 0. For the other codecs -1 to 3 is the range, and Traits decides whether 1 is
  // allowed within it.
  if (IsAvc())
    TIDE6_RULE(p.intraNxN != 0, "intraNxN:%d out of range [0, 0]  for avc \n", p.intraNxN);
  else if (Traits::kIntraNxN1Allowed)
    TIDE6_RULE(p.intraNxN < -1 || p.intraNxN > 3, "intraNxN:%d out of range [-1, 3] for hevc/av1\n",
               p.intraNxN);
  else
    TIDE6_RULE(p.intraNxN < -1 || p.intraNxN > 3 || p.intraNxN == 1,
               "intraNxN:%d out of range [0, 3] for hevc/av1\n", p.intraNxN);
  return TIDE6_CHECK_RESULT;
}

// Packs the controls into the picture words and, if a map flag is set, uploads the custom map and
// stores its address. The lock is held throughout, so the flags, the address and the buffer choice
// belong to the same request.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::SetEncodePictureParam(EncodePictureParamEx &p) {
  using namespace tide6;
  if (CheckEncodePictureParam(p) != kCodecStatusSuccess)
    return kCodecStatusInvalidParam;
  std::lock_guard<std::mutex> lock(m_mutex);
  uint32_t &control = PicWord(Traits::kPicControlWord);
  // The value may be -1, which the two-bit field holds as 3.
  PutBits(control, 28, 2, static_cast<uint32_t>(p.intraNxN));
  PutBits(control, 14, 6, p.force_picture_qp_B);
  PutBits(control, 2, 6, p.force_picture_qp_I);
  PutBits(control, 8, 6, p.force_picture_qp_P);
  PutBits(control, 21, 3, p.picture_type);
  PutBits(control, 0, 1, p.skip_picture);
  PutBits(control, 20, 1, p.force_picture_type_enable);
  PutBits(control, 1, 1, p.force_picture_qp_enable);
  // The colour conversion layout depends on the core, so Traits gets a pointer to the first word
  // and does the packing. UnpackCsc starts from the same word in the getter.
  Traits::PackCsc(p.csc_coef, &PicWord(Traits::kPicCscWord));
  PutBits(PicWord(Traits::kPicFlagsWord), 1, 1, p.pic_option_a);
  PutBits(PicWord(Traits::kPicFlagsWord), 0, 1, p.pic_option_b);
  PutBits(PicWord(Traits::kPicMapWord), 0, 1, p.map_flag_0);
  PutBits(PicWord(Traits::kPicMapWord), 1, 1, p.map_flag_1);
  // Without a map flag no buffer is needed, and the map address word keeps its last value.
  if (!p.map_flag_0 && !p.map_flag_1)
    return kCodecStatusSuccess;
  // GetValidBuffer hands back a slot number too, which is not used here.
  unsigned slot = 0;
  BufferPtr buffer = GetValidBuffer(slot, kPoolCustomMap);
  if (!buffer) {
    LOGIC_LOG(kLogError, "null roi buffer.\n");
    return kCodecStatusFailed;
  }
  // The picture word receives the device address only if the copy worked, so it does not point to
  // a map that failed to load.
  if (!UploadToBuffer(buffer, p.custom_map, p.custom_map_size, "custom_map",
                      &PicWord(Traits::kPicMapAddressWord))) {
    LOGIC_LOG(kLogError, "custom_map CopyResourceFromVirt size:%d", p.custom_map_size);
    return kCodecStatusInvalidParam;
  }
  DumpUpload(p.custom_map, p.custom_map_size, "qpmap");
  return kCodecStatusSuccess;
}

// Returns the controls held in the picture words. The custom map lives in a device buffer and is
// not read back, so its pointer and size are zero.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::GetEncodePictureParam(EncodePictureParamEx &p) {
  using namespace tide6;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::memset(&p, 0, sizeof(p));
  const uint32_t control = PicWord(Traits::kPicControlWord);
  p.intraNxN = static_cast<int32_t>(GetBits(control, 28, 2));
  p.force_picture_qp_B = GetBits(control, 14, 6);
  p.force_picture_qp_I = GetBits(control, 2, 6);
  p.force_picture_qp_P = GetBits(control, 8, 6);
  p.picture_type = GetBits(control, 21, 3);
  p.skip_picture = GetBits(control, 0, 1);
  p.force_picture_type_enable = GetBits(control, 20, 1);
  p.force_picture_qp_enable = GetBits(control, 1, 1);
  Traits::UnpackCsc(&PicWord(Traits::kPicCscWord), p.csc_coef);
  p.pic_option_a = GetBits(PicWord(Traits::kPicFlagsWord), 1, 1);
  p.pic_option_b = GetBits(PicWord(Traits::kPicFlagsWord), 0, 1);
  p.map_flag_0 = GetBits(PicWord(Traits::kPicMapWord), 0, 1);
  p.map_flag_1 = GetBits(PicWord(Traits::kPicMapWord), 1, 1);
  return kCodecStatusSuccess;
}

// Uploads the prefix and suffix SEI payloads and sets their control words. The prefix is handled
// completely before the suffix is looked at, so an error in the suffix part returns with the
// prefix already stored.
template <typename Traits> uint32_t Tide6Encoder<Traits>::SetSeiParam(SeiParamEx &p) {
  using namespace tide6;
  if (p.enable_prefix_sei > 1 || p.enable_suffix_sei > 1) {
    LOGIC_LOG(kLogError, "enable_suffix_sei  enable_prefix_sei out of range[0,1]\n");
    return kCodecStatusInvalidParam;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  // Two neighbouring words describe a payload: the first holds the device address, the second the
  // enable bit in bit 0 and the byte count in bits 16-31.
  uint32_t &prefix_control = PicWord(Traits::kPicPrefixSeiWord + 1);
  if (p.enable_prefix_sei) {
    unsigned slot = 0;
    BufferPtr buffer = GetValidBuffer(slot, kPoolPrefixSei);
    // An enabled payload needs a free buffer, a size and a data pointer; an empty payload is an
    // error, not a way to switch the SEI off.
    if (!buffer || p.prefix_size == 0 || !p.prefix_sei_data) {
      LOGIC_LOG(kLogError, "prefix sei setting failed prefix_size:%u", p.prefix_size);
      return kCodecStatusInvalidParam;
    }
    if (!UploadToBuffer(buffer, p.prefix_sei_data, p.prefix_size, "prefix sei",
                        &PicWord(Traits::kPicPrefixSeiWord))) {
      LOGIC_LOG(kLogError, "prefix sei CopyResourceFromVirt prefix_size:%u", p.prefix_size);
      return kCodecStatusInvalidParam;
    }
    DumpUpload(p.prefix_sei_data, p.prefix_size, "prefix");
    // The switch is set only after the upload, so it does not go on for data that failed to
    // arrive. With 24 bytes, the enable bit and the size together give 0x00180001.
    PutBits(prefix_control, 0, 1, 1);
    PutBits(prefix_control, 16, 16, p.prefix_size);
  } else {
    // A store without the payload switches it off.
    PutBits(prefix_control, 0, 1, 0);
  }
  // Only HEVC carries a suffix SEI; the request is ignored for the others.
  if (!IsHevc())
    return kCodecStatusSuccess;
  uint32_t &suffix_control = PicWord(Traits::kPicSuffixSeiWord + 1);
  // Only the enable bit is cleared; the old address and size stay in the words.
  if (!p.enable_suffix_sei) {
    PutBits(suffix_control, 0, 1, 0);
    return kCodecStatusSuccess;
  }
  unsigned slot = 0;
  BufferPtr buffer = GetValidBuffer(slot, kPoolSuffixSei);
  if (!buffer || p.suffix_sei_size == 0 || !p.suffix_sei_data) {
    LOGIC_LOG(kLogError, "suffix sei setting failed suffix_sei_size:%u", p.suffix_sei_size);
    return kCodecStatusInvalidParam;
  }
  if (!UploadToBuffer(buffer, p.suffix_sei_data, p.suffix_sei_size, "suffix sei",
                      &PicWord(Traits::kPicSuffixSeiWord))) {
    LOGIC_LOG(kLogError, "suffix sei CopyResourceFromVirt suffix_sei_size:%u", p.suffix_sei_size);
    return kCodecStatusInvalidParam;
  }
  DumpUpload(p.suffix_sei_data, p.suffix_sei_size, "suffix");
  // Same order as for the prefix: upload first, then the switch and the size.
  PutBits(suffix_control, 0, 1, 1);
  PutBits(suffix_control, 16, 16, p.suffix_sei_size);
  return kCodecStatusSuccess;
}

// Reports only whether the two payloads are on; sizes and data pointers come back as zero.
template <typename Traits> uint32_t Tide6Encoder<Traits>::GetSeiParam(SeiParamEx &p) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::memset(&p, 0, sizeof(p));
  p.enable_prefix_sei = tide6::GetBits(PicWord(Traits::kPicPrefixSeiWord + 1), 0, 1);
  p.enable_suffix_sei = tide6::GetBits(PicWord(Traits::kPicSuffixSeiWord + 1), 0, 1);
  return kCodecStatusSuccess;
}

// Picks the buffer for a packed VUI or HRD. StorePackedHeader calls it with m_mutex held, which
// also guards the two kept buffers. The result can be null, and the caller tests for that.
template <typename Traits>
typename Tide6Encoder<Traits>::BufferPtr Tide6Encoder<Traits>::PackedHeaderBuffer(bool is_vui) {
  // Once the encoder exists, the buffer comes from the pool of its kind.
  if (m_encoder_created.load()) {
    unsigned slot = 0;
    return GetValidBuffer(slot, is_vui ? kPoolVui : kPoolHrd);
  }
  // Before creation one buffer of each kind serves every store.
  BufferPtr &kept = is_vui ? m_pre_create_vui_buffer : m_pre_create_hrd_buffer;
  // The buffer is made at the first store and used again later, so a second store overwrites the
  // first. If creation fails, the member stays null and the next store tries again.
  if (!kept)
    kept = CreateNewBufferResource(tide6::kPackedHeaderBufferSize, kCodecMemAlloc,
                                   kPoolPackedHeader, -1);
  return kept;
}

namespace tide6 {

// Packs the syntax record of the codec into *out (bytes and bit count);
// false when the writer refuses it.
template <typename Writer, typename Record>
bool PackWith(bool (Writer::*build)(Record &), Record &record, BitstreamOperate *out) {
  // The result is copied out even when the build fails, so the caller gets the buffer pointer in
  // both cases and has to free it. Only the BitstreamOperate part of the writer is copied.
  Writer writer;
  const bool built = (writer.*build)(record);
  *out = writer;
  return built;
}
// Everything that is not HEVC is packed as H.264, so AV1 has to be turned away before this call,
// as StorePackedHeader does. The parameter type selects between this overload and the HRD one.
inline bool BuildPacked(VuiParamEx &param, bool hevc, BitstreamOperate *out) {
  return hevc ? PackWith(&H265VuiBitstream::BuildPackedVuiBitstream, param.h265, out)
              : PackWith(&H264VuiBitstream::BuildPackedVuiBitstream, param.h264, out);
}
inline bool BuildPacked(HrdParamEx &param, bool hevc, BitstreamOperate *out) {
  return hevc ? PackWith(&H265HrdBitstream::BuildPackedHrdBitStream, param.h265, out)
              : PackWith(&H264HrdBitstream::BuildPackedHrdBitStream, param.h264, out);
}

} // namespace tide6

// Common path for VUI and HRD: choose a buffer, pack the record into bits, upload them, then store
// address, length and enable bit. The two kinds differ in their pool, address word and bit
// positions, which is_vui selects.
template <typename Traits>
template <typename Param>
uint32_t Tide6Encoder<Traits>::StorePackedHeader(Param &param, uint32_t enable, bool is_vui) {
  using namespace tide6;
  const char *const prefix = IsHevc() ? (is_vui ? "h265_vui" : "h265_hrd_param")
                                      : (is_vui ? "h264_vui" : "h264_hrd_param");
  const char *const build = is_vui ? "BuildPackedVuiBitstream" : "BuildPackedHrdBitStream";
  // The headers word holds the VUI switch in bit 1 and the HRD switch in bit 2, with the lengths
  // in bits 4-17 and 18-31. Bit 0 is the AUD switch of SetNualParam.
  const unsigned enable_bit = is_vui ? 1 : 2;
  if (enable > 1) {
    LOGIC_LOG(kLogError, is_vui ? "enable_rbsp_vui out of range[0,1]\n"
                                : "enable_rbsp_hrd out of range[0,1]\n");
    return kCodecStatusInvalidParam;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  uint32_t &headers = SetWord(kHeadersWord);
  // Switching off needs neither a buffer nor a supported codec, so it is handled before those
  // tests. The address and length stay in place.
  if (!enable) {
    PutBits(headers, enable_bit, 1, 0);
    return kCodecStatusSuccess;
  }
  BufferPtr buffer = PackedHeaderBuffer(is_vui);
  if (!buffer) {
    LOGIC_LOG(kLogError, is_vui ? "there is no vui buffer\n" : "there is no hrd buffer\n");
    return kCodecStatusInvalidParam;
  }
  if (!IsAvc() && !IsHevc()) {
    LOGIC_LOG(kLogError, "codec_type:%d unsupported vui\n", m_codec_type);
    return kCodecStatusInvalidParam;
  }
  BitstreamOperate packed;
  // Frees the packed bytes on each return below, including the error paths. It holds a reference,
  // so it sees the pointer that BuildPacked fills in later; a copy taken here would miss it.
  struct FreeOnExit {
    BitstreamOperate &stream;
    ~FreeOnExit() { std::free(stream.buffer); }
  } free_on_exit{packed};
  const bool built = BuildPacked(param, IsHevc(), &packed);
  const int32_t bits = packed.bit_position;
  // Longer data would not fit the register's 14-bit length field.
  if (!built || bits > kPackedHeaderMaxBits) {
    LOGIC_LOG(kLogError, "%s %s failed\n", prefix, build);
    return kCodecStatusInvalidParam;
  }
  // The length is counted in bits but copied in whole bytes, rounded up: 13 bits take 2 bytes, and
  // the limit of 16383 bits takes 2048, well within the 16384-byte buffer.
  const uint32_t bytes = (static_cast<uint32_t>(bits) + 7) / 8;
  uint32_t &address = SetWord(is_vui ? kVuiAddressWord : kHrdAddressWord);
  if (!UploadToBuffer(buffer, packed.buffer, bytes, is_vui ? "vui" : "hrd", &address)) {
    LOGIC_LOG(kLogError, "%s CopyResourceFromVirt size:%d", prefix, bytes);
    return kCodecStatusInvalidParam;
  }
  // The register gets the exact bit count, not the rounded byte count, so the padding of the last
  // byte is not taken as data.
  PutBits(headers, is_vui ? 4 : 18, 14, static_cast<uint32_t>(bits));
  DumpUpload(packed.buffer, bytes, is_vui ? "vui" : "hrd");
  // Enabled last, after the address and length are in place; a failure above leaves the switch as
  // it was.
  PutBits(headers, enable_bit, 1, 1);
  return kCodecStatusSuccess;
}

template <typename Traits> uint32_t Tide6Encoder<Traits>::SetVuiParam(VuiParamEx &p) {
  return StorePackedHeader(p, p.enable_rbsp_vui, true);
}

// Returns only the switch; the VUI record itself is kept in packed form and is not decoded again.
template <typename Traits> uint32_t Tide6Encoder<Traits>::GetVuiParam(VuiParamEx &p) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::memset(&p, 0, sizeof(p));
  p.enable_rbsp_vui = tide6::GetBits(SetWord(tide6::kHeadersWord), 1, 1);
  return kCodecStatusSuccess;
}

template <typename Traits> uint32_t Tide6Encoder<Traits>::SetHrdParam(HrdParamEx &p) {
  return StorePackedHeader(p, p.enable_rbsp_hrd, false);
}

// As with the VUI, only the enable bit is reported, here from bit 2, and the rest of the structure
// is zero.
template <typename Traits> uint32_t Tide6Encoder<Traits>::GetHrdParam(HrdParamEx &p) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::memset(&p, 0, sizeof(p));
  p.enable_rbsp_hrd = tide6::GetBits(SetWord(tide6::kHeadersWord), 2, 1);
  return kCodecStatusSuccess;
}
