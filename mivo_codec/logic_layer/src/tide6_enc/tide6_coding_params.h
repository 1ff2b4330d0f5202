// Tide6Encoder: the quantisation, slice and tile, intra, inter and loop-filter
// families.
#pragma once

#include <cstring>

#include "tide6_enc/check_rules.h"
#include "tide6_enc/register_bits.h"
#include "tide6_enc/tide6_encoder.h"
#include "tide6_enc/tide6_words.h"

namespace tide6 {

// The rounding offsets the core uses unless told otherwise.
constexpr uint32_t kDefaultQroundIntra = 171;
constexpr uint32_t kDefaultQroundInter = 85;

} // namespace tide6

// Goes through every rule even after one has failed, so a single call logs all broken fields. It
// reads no stored words apart from what the codec tests need, and a zeroed record passes for each
// codec.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::CheckQuantizationParam(QuantizationParamEx &p) {
  bool rejected = false;
  TIDE6_RULE(p.qp > 51, "qp:%d out of range [0, 51]\n", p.qp);
  TIDE6_RULE(p.min_qp > 51, "min_qp:%d out of range [0, 51]\n", p.min_qp);
  TIDE6_RULE(p.max_qp > 51, "max_qp:%d out of range [0, 51]\n", p.max_qp);
  // The range must also contain qp itself: min 20, qp 18 and max 40 are each legal alone but
  // rejected together.
  TIDE6_RULE(!(p.min_qp <= p.qp && p.qp <= p.max_qp), "min_qp:%d qp:%d max_qp:%d is invalid\n",
             p.min_qp, p.qp, p.max_qp);
  const int cb_offset = p.cb_qp_offset;
  const int cr_offset = p.cr_qp_offset;
  // TIDE6_RULE expands to a do-while(0) statement, which is why it can stand as an unbraced branch
  // in front of else.
  if (IsAv1())
    TIDE6_RULE(cb_offset != 0 || cr_offset != 0,
               "cb_qp_offset:%d  cr_qp_offset:%d out of range [0, 0] for av1\n", cb_offset,
               cr_offset);
  else
    TIDE6_RULE(cb_offset < -12 || cb_offset > 12 || cr_offset < -12 || cr_offset > 12,
               "cb_qp_offset:%d  cr_qp_offset:%d out of range [-12, 12]\n", cb_offset, cr_offset);
  // The order follows the log messages below, not the byte order of kQuantParam1Word, where the Cr
  // value precedes the Cb value.
  const int deltas[5] = {p.cb_ac_qp_delta, p.cb_dc_qp_delta, p.cr_ac_qp_delta, p.cr_dc_qp_delta,
                         p.y_dc_qp_delta};
  bool deltas_fit = true;
  for (int delta : deltas)
    deltas_fit = deltas_fit && (IsAv1() ? delta >= -64 && delta <= 63 : delta == 0);
  if (IsAv1())
    TIDE6_RULE(!deltas_fit,
               "cb_ac_qp_delta:%d  cb_dc_qp_delta:%d cr_ac_qp_delta:%d  cr_dc_qp_delta:%d  "
               "y_dc_qp_delta:%d out of range [-64, 63] for av1\n",
               deltas[0], deltas[1], deltas[2], deltas[3], deltas[4]);
  else
    TIDE6_RULE(!deltas_fit,
               "cb_ac_qp_delta:%d  cb_dc_qp_delta:%d cr_ac_qp_delta:%d  cr_dc_qp_delta:%d  "
               "y_dc_qp_delta:%d out of range [0, 0] for hevc/avc\n",
               deltas[0], deltas[1], deltas[2], deltas[3], deltas[4]);
  TIDE6_RULE(p.scaling_list > 1, "scaling_list:%d out of range [0, 1]\n", p.scaling_list);
  TIDE6_RULE(p.adaptive_round > 1, "adaptive_round:%d out of range [0, 1]\n", p.adaptive_round);
  TIDE6_RULE(p.qround_intra > 255 || p.qround_inter > 255,
             "qround_intra:%d  qround_inter:%d out of range [0, 255]\n", p.qround_intra,
             p.qround_inter);
  TIDE6_RULE(p.disable_coef_clear > 1, "disable_coef_clear:%d out of range [0, 1]\n",
             p.disable_coef_clear);
  return TIDE6_CHECK_RESULT;
}

// Validation comes before any write, so a rejected record leaves the stored words as they were.
// PutBits then replaces single fields, because these words are shared with the other parameter
// families.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::SetEncodeQuantizationParam(QuantizationParamEx &p) {
  using namespace tide6;
  if (CheckQuantizationParam(p) != kCodecStatusSuccess)
    return kCodecStatusInvalidParam;
  std::lock_guard<std::mutex> lock(m_mutex);
  // IntraWord is changed as a local copy and has to be handed back through StoreIntraWord to take
  // effect. The field position depends on the codec: qp 30 contributes 0x1E for AVC and 0xF0
  // otherwise.
  uint32_t intra = IntraWord();
  PutBits(intra, IsAvc() ? 0 : 3, 6, p.qp);
  StoreIntraWord(intra);
  PutBits(SetWord(kQpRangeWord), 0, 6, p.min_qp);
  PutBits(SetWord(kQpRangeWord), 6, 6, p.max_qp);
  // The rate-control word holds the same range twice, in bits 0 to 11 and 12 to 23; both copies
  // must agree with kQpRangeWord, the one the getter reads. Min 10 and max 40 give 0xA0AA0A in the
  // low 24 bits.
  uint32_t &rc_range = SetWord(kRcQpRangeWord);
  PutBits(rc_range, 0, 6, p.min_qp);
  PutBits(rc_range, 6, 6, p.max_qp);
  PutBits(rc_range, 12, 6, p.min_qp);
  PutBits(rc_range, 18, 6, p.max_qp);
  // PutBits masks the value to five bits, which keeps -12 to 12 in two's complement: -12 is stored
  // as 0x14.
  PutBits(SetWord(kPpsWord), 14, 5, static_cast<uint32_t>(p.cb_qp_offset));
  PutBits(SetWord(kPpsWord), 19, 5, static_cast<uint32_t>(p.cr_qp_offset));
  // The casts to uint8_t keep the sign bits of a negative delta out of the neighbouring bytes: -1
  // becomes 0xFF in its own byte. The four deltas fill the word, so it is assigned whole.
  SetWord(kQuantParam1Word) = static_cast<uint8_t>(p.cr_ac_qp_delta) |
                              static_cast<uint32_t>(static_cast<uint8_t>(p.cb_ac_qp_delta)) << 8 |
                              static_cast<uint32_t>(static_cast<uint8_t>(p.cr_dc_qp_delta)) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(p.cb_dc_qp_delta)) << 24;
  uint32_t &quant2 = SetWord(kQuantParam2Word);
  PutBits(quant2, 0, 8, static_cast<uint32_t>(p.y_dc_qp_delta));
  PutBits(quant2, 8, 6, p.extra_qp_field_0);
  PutBits(quant2, 14, 6, p.extra_qp_field_1);
  PutBits(SetWord(kSeqWord), 31, 1, p.scaling_list);
  // The offsets sit next to each other, intra in bits 2 to 12 and inter in bits 13 to 23. The
  // defaults 171 and 85 together give 0xAA2AC.
  PutBits(SetWord(kQroundWord), 13, 11, p.qround_inter);
  PutBits(SetWord(kQroundWord), 2, 11, p.qround_intra);
  // Once the offsets differ from the defaults the core keeps using them.
  if (p.qround_inter != kDefaultQroundInter || p.qround_intra != kDefaultQroundIntra)
    PutBits(SetWord(kRdoWord), 17, 1, 1);
  PutBits(SetWord(kRdoWord), 4, 1, p.disable_coef_clear);
  PutBits(SetWord(kRdoWord), 3, 1, p.adaptive_round);
  return kCodecStatusSuccess;
}

// Rebuilds the record from the stored words and mirrors the field positions of
// SetEncodeQuantizationParam; a field moved in one has to move in the other. The record is cleared
// first, so nothing the caller put in it survives.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::GetEncodeQuantizationParam(QuantizationParamEx &p) {
  using namespace tide6;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::memset(&p, 0, sizeof(p));
  p.qp = GetBits(IntraWord(), IsAvc() ? 0 : 3, 6);
  p.min_qp = GetBits(SetWord(kQpRangeWord), 0, 6);
  p.max_qp = GetBits(SetWord(kQpRangeWord), 6, 6);
  // Signed fields take the stored bits back as two's complement.
  p.cb_qp_offset = static_cast<int32_t>(GetBits(SetWord(kPpsWord), 14, 5) << 27) >> 27;
  // The left shift brings the field's sign bit to bit 31 and the right shift copies it down: 0x14
  // comes back as -12.
  p.cr_qp_offset = static_cast<int32_t>(GetBits(SetWord(kPpsWord), 19, 5) << 27) >> 27;
  const uint32_t quant1 = SetWord(kQuantParam1Word);
  // A delta fills a whole byte, so the cast to int8_t is enough to restore its sign: 0xFF reads as
  // -1.
  p.cr_ac_qp_delta = static_cast<int8_t>(GetBits(quant1, 0, 8));
  p.cb_ac_qp_delta = static_cast<int8_t>(GetBits(quant1, 8, 8));
  p.cr_dc_qp_delta = static_cast<int8_t>(GetBits(quant1, 16, 8));
  p.cb_dc_qp_delta = static_cast<int8_t>(GetBits(quant1, 24, 8));
  const uint32_t quant2 = SetWord(kQuantParam2Word);
  p.y_dc_qp_delta = static_cast<int8_t>(GetBits(quant2, 0, 8));
  p.extra_qp_field_0 = static_cast<uint16_t>(GetBits(quant2, 8, 6));
  p.extra_qp_field_1 = static_cast<uint16_t>(GetBits(quant2, 14, 6));
  p.scaling_list = GetBits(SetWord(kSeqWord), 31, 1);
  p.qround_inter = GetBits(SetWord(kQroundWord), 13, 11);
  p.qround_intra = GetBits(SetWord(kQroundWord), 2, 11);
  p.disable_coef_clear = GetBits(SetWord(kRdoWord), 4, 1);
  p.adaptive_round = GetBits(SetWord(kRdoWord), 3, 1);
  return kCodecStatusSuccess;
}

// AV1 pictures are divided by tiles and the other codecs by slices, so each side must leave the
// other's fields at zero. The AV1 branch returns early, and its tile counts start at 1, so a
// zeroed record passes for HEVC and AVC but not for AV1.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::CheckMultiSliceParam(MultiSliceParamEx &p) {
  bool rejected = false;
  if (IsAv1()) {
    TIDE6_RULE(p.slice_mode != 0 || p.slice_arg != 0,
               "slice_mode:%d  slice_arg:%d out of range [0, 0] for av1\n", p.slice_mode,
               p.slice_arg);
    TIDE6_RULE(p.col_tile_num < 1 || p.col_tile_num > 2,
               "col_tile_num:%d   out of range [1, 2] for av1\n", p.col_tile_num);
    TIDE6_RULE(p.row_tile_num < 1 || p.row_tile_num > 16,
               "row_tile_num:%d  out of range [1, 16] for av1\n", p.row_tile_num);
    return TIDE6_CHECK_RESULT;
  }
  TIDE6_RULE(p.slice_mode > 2, "slice_mode:%d out of range [0, 2]\n", p.slice_mode);
  if (p.slice_mode == 1) {
    TIDE6_RULE(p.slice_arg < 1 || p.slice_arg > 262143, "slice_arg:%d out of range [1, 262143]\n",
               p.slice_arg);
    // AVC has the tighter minimum on top of the common range; a value of 0 breaks both rules and
    // is logged twice.
    if (IsAvc())
      TIDE6_RULE(p.slice_arg < 4, "slice_arg:%d out of range [4, 262143] for avc in slice_mode:1\n",
                 p.slice_arg);
    // The limit comes from the stored picture size, so that must be set before a slice_mode of 1
    // is checked; a stored size of 0 gives 0 blocks and rejects every slice_arg. At 1920 x 1080
    // the limit is 30 * 17 = 510 for HEVC and 120 * 68 = 8160 for AVC.
    if (Traits::kSliceArgWithinPicture) {
      // The count of coding blocks of the stored picture size.
      const uint32_t size_word = SetWord(tide6::kPicSizeWord);
      const uint32_t block = IsAvc() ? 16 : 64;
      const uint32_t blocks = tide6::CeilDiv(tide6::GetBits(size_word, 0, 16), block) *
                              tide6::CeilDiv(tide6::GetBits(size_word, 16, 16), block);
      TIDE6_RULE(p.slice_arg > blocks, "slice_arg:%d mb: %u\n", p.slice_arg, blocks);
    }
  }
  TIDE6_RULE(p.col_tile_num != 0 || p.row_tile_num != 0,
             "col_tile_num:%d  row_tile_num:%d out of range [0, 0] for hevc/avc\n", p.col_tile_num,
             p.row_tile_num);
  return TIDE6_CHECK_RESULT;
}

template <typename Traits>
uint32_t Tide6Encoder<Traits>::SetEncodeMultiSliceParam(MultiSliceParamEx &p) {
  using namespace tide6;
  if (CheckMultiSliceParam(p) != kCodecStatusSuccess)
    return kCodecStatusInvalidParam;
  std::lock_guard<std::mutex> lock(m_mutex);
  // Mode and argument fill the word between them, 3 and 29 bits. Mode 1 with an argument of 510
  // gives 0xFF1.
  PutBits(SetWord(kSliceWord), 0, 3, p.slice_mode);
  PutBits(SetWord(kSliceWord), 3, 29, p.slice_arg);
  // Columns go in the low four bits and rows in the next four, so one column and one row give
  // 0x11. For HEVC and AVC the check has forced both to 0, which clears the word.
  SetWord(kTilesWord) = (p.col_tile_num & 15) | (p.row_tile_num & 15) << 4;
  return kCodecStatusSuccess;
}

// Undoes the packing of SetEncodeMultiSliceParam. The codec plays no part here, since slice and
// tile fields have separate words.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::GetEncodeMultiSliceParam(MultiSliceParamEx &p) {
  using namespace tide6;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::memset(&p, 0, sizeof(p));
  p.slice_mode = GetBits(SetWord(kSliceWord), 0, 3);
  p.slice_arg = GetBits(SetWord(kSliceWord), 3, 29);
  p.col_tile_num = GetBits(SetWord(kTilesWord), 0, 4);
  p.row_tile_num = GetBits(SetWord(kTilesWord), 4, 4);
  return kCodecStatusSuccess;
}

// Tools that a codec does not have must be 0 rather than being ignored, so a record filled for
// HEVC can be rejected for AVC or AV1.
template <typename Traits> uint32_t Tide6Encoder<Traits>::CheckEncodeIntraParam(IntraParamEx &p) {
  bool rejected = false;
  if (IsAv1())
    TIDE6_RULE(p.constrained_intra_prediction != 0,
               "constrained_intra_prediction:%d  out of range [0, 0] for AV1\n",
               p.constrained_intra_prediction);
  else
    TIDE6_RULE(p.constrained_intra_prediction > 1,
               "constrained_intra_prediction:%d out of range [0, 1]\n",
               p.constrained_intra_prediction);
  if (IsHevc())
    TIDE6_RULE(p.strong_intra_smoothing > 1,
               "strong_intra_smoothing:%d out of range [0, 1] for hevc\n",
               p.strong_intra_smoothing);
  else
    TIDE6_RULE(p.strong_intra_smoothing != 0,
               "strong_intra_smoothing:%d out of range [0, 0] for avc/av1\n",
               p.strong_intra_smoothing);
  TIDE6_RULE(p.intra_refresh_mode > 3, "intra_refresh_mode:%d out of range [0, 3]\n",
             p.intra_refresh_mode);
  // This holds for every intra_refresh_mode, 0 included, so a zeroed record is rejected until
  // intra_refresh_arg is given a value.
  TIDE6_RULE(p.intra_refresh_arg < 1 || p.intra_refresh_arg > 511,
             "intra_refresh_arg:%d out of range [1, 511]\n", p.intra_refresh_arg);
  if (IsAvc())
    TIDE6_RULE(p.intra_trans_skip != 0, "intra_trans_skip:%d out of range [0, 0] for avc\n",
               p.intra_trans_skip);
  else
    TIDE6_RULE(p.intra_trans_skip > 1, "intra_trans_skip:%d out of range [0, 1] for hevc\n",
               p.intra_trans_skip);
  return TIDE6_CHECK_RESULT;
}

// Nothing is written unless the whole record passed, and the lock covers all writes so that a
// getter cannot see half of them.
template <typename Traits> uint32_t Tide6Encoder<Traits>::SetEncodeIntraParam(IntraParamEx &p) {
  using namespace tide6;
  if (CheckEncodeIntraParam(p) != kCodecStatusSuccess)
    return kCodecStatusInvalidParam;
  std::lock_guard<std::mutex> lock(m_mutex);
  PutBits(SetWord(kPpsWord), 1, 1, p.constrained_intra_prediction);
  // The argument takes the upper half of the word and the mode the lowest three bits: mode 1 with
  // argument 30 gives 0x001E0001 when the bits between are clear.
  PutBits(SetWord(kIntraRefreshWord), 16, 16, p.intra_refresh_arg);
  PutBits(SetWord(kIntraRefreshWord), 0, 3, p.intra_refresh_mode);
  PutBits(SetWord(kSeqWord), 25, 2, p.intra_trans_skip);
  PutBits(SetWord(kSeqWord), 27, 1, p.strong_intra_smoothing);
  return kCodecStatusSuccess;
}

// Reads the positions written by SetEncodeIntraParam, so the two have to change together.
template <typename Traits> uint32_t Tide6Encoder<Traits>::GetEncodeIntraParam(IntraParamEx &p) {
  using namespace tide6;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::memset(&p, 0, sizeof(p));
  p.constrained_intra_prediction = GetBits(SetWord(kPpsWord), 1, 1);
  p.intra_refresh_arg = GetBits(SetWord(kIntraRefreshWord), 16, 16);
  p.intra_refresh_mode = GetBits(SetWord(kIntraRefreshWord), 0, 3);
  p.intra_trans_skip = GetBits(SetWord(kSeqWord), 25, 2);
  p.strong_intra_smoothing = GetBits(SetWord(kSeqWord), 27, 1);
  return kCodecStatusSuccess;
}

// The transform and CABAC switches belong to AVC alone and temporal motion vector prediction to
// HEVC alone; for the other codecs they must be 0.
template <typename Traits>
uint32_t Tide6Encoder<Traits>::CheckInterExtraParam(InterExtraParamEx &p) {
  bool rejected = false;
  TIDE6_RULE(p.me_center > 1, "me_center:%d out of range [0, 1]\n", p.me_center);
  if (IsAvc())
    TIDE6_RULE(p.transform8x8 > 1 || p.cabac > 1,
               "transform8x8:%d CABAC:%d out of range [0, 1] for avc\n", p.transform8x8, p.cabac);
  else
    TIDE6_RULE(p.transform8x8 != 0 || p.cabac != 0,
               "transform8x8:%d CABAC:%d out of range [0, 0] for hevc/av1\n", p.transform8x8,
               p.cabac);
  if (IsHevc())
    TIDE6_RULE(p.enable_temporal_mvp > 1, "enable_temporal_mvp:%d out of range [0, 1] for hevc\n",
               p.enable_temporal_mvp);
  else
    TIDE6_RULE(p.enable_temporal_mvp != 0,
               "enable_temporal_mvp:%d out of range [0, 0] for av1/avc\n", p.enable_temporal_mvp);
  return TIDE6_CHECK_RESULT;
}

template <typename Traits>
uint32_t Tide6Encoder<Traits>::SetEncodeInterExtraParam(InterExtraParamEx &p) {
  using namespace tide6;
  if (CheckInterExtraParam(p) != kCodecStatusSuccess)
    return kCodecStatusInvalidParam;
  std::lock_guard<std::mutex> lock(m_mutex);
  PutBits(SetWord(kPpsWord), 30, 1, p.cabac);
  PutBits(SetWord(kPpsWord), 29, 1, p.transform8x8);
  PutBits(SetWord(kRdoWord), 21, 1, p.me_center);
  // Bit 23 of kSeqWord carries enable_cdef for AV1, see SetFilterParam. Writing it here for every
  // codec would clear that setting on each call.
  if (IsHevc())
    PutBits(SetWord(kSeqWord), 23, 1, p.enable_temporal_mvp);
  return kCodecStatusSuccess;
}

template <typename Traits>
uint32_t Tide6Encoder<Traits>::GetEncodeInterExtraParam(InterExtraParamEx &p) {
  using namespace tide6;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::memset(&p, 0, sizeof(p));
  p.cabac = GetBits(SetWord(kPpsWord), 30, 1);
  p.transform8x8 = GetBits(SetWord(kPpsWord), 29, 1);
  p.me_center = GetBits(SetWord(kRdoWord), 21, 1);
  // For AV1 the same bit holds enable_cdef, so it is reported as 0 instead of being read as a
  // motion vector setting.
  p.enable_temporal_mvp = IsHevc() ? GetBits(SetWord(kSeqWord), 23, 1) : 0;
  return kCodecStatusSuccess;
}

// The rules split by codec because AV1 has CDEF, Wiener and sharpness settings where AVC and HEVC
// have the beta offset. Sample adaptive offset is open to HEVC only.
template <typename Traits> uint32_t Tide6Encoder<Traits>::CheckFilterParam(FilterParamEx &p) {
  bool rejected = false;
  const int beta = p.beta_offset_div2;
  const int tc = p.tc_offset_div2;
  if (IsAv1()) {
    TIDE6_RULE(beta != 0, "beta_offset_div2:%d out of range [0, 0] for av1\n", beta);
    TIDE6_RULE(p.loop_fliter_across_slice_boundaries_flag != 0,
               "loop_fliter_across_slice_boundaries_flag:%d out of range [0, 0] for av1\n",
               p.loop_fliter_across_slice_boundaries_flag);
    TIDE6_RULE(p.enable_cdef > 1 || p.enable_wiener > 1 || p.fliter_sharpness > 7,
               "enable_cdef:%d  enable_wiener:%d out of range [0, 1] fliter_sharpness:%d "
               "range[0,7] for av1\n",
               p.enable_cdef, p.enable_wiener, p.fliter_sharpness);
  } else {
    TIDE6_RULE(beta < -6 || beta > 6 || tc < -6 || tc > 6,
               "beta_offset_div2:%d tc_offset_div2:%d out of range [-6, 6] for avc/hevc\n", beta,
               tc);
    TIDE6_RULE(p.loop_fliter_across_slice_boundaries_flag > 1,
               "loop_fliter_across_slice_boundaries_flag:%d out of range [0, 1] for avc/hevc\n",
               p.loop_fliter_across_slice_boundaries_flag);
    TIDE6_RULE(p.enable_cdef != 0 || p.enable_wiener != 0 || p.fliter_sharpness != 0,
               "enable_cdef:%d enable_wienerout:%d fliter_sharpness:%d of range [0, 0] for "
               "hevc/avc\n",
               p.enable_cdef, p.enable_wiener, p.fliter_sharpness);
  }
  TIDE6_RULE(p.enable_debloking_fliter > 1,
             "enable_debloking_fliter:%d out of range [0, 1] for av1\n", p.enable_debloking_fliter);
  if (IsHevc())
    TIDE6_RULE(p.enable_sao > 1, "enable_sao:%d out of range [0, 1] for HEVC\n", p.enable_sao);
  else
    TIDE6_RULE(p.enable_sao != 0, "enable_sao:%d out of range [0, 0] for AV1/avc\n", p.enable_sao);
  return TIDE6_CHECK_RESULT;
}

// Several bits change meaning with the codec: bits 6 to 9 of kPpsWord hold the AV1 sharpness or
// the beta offset, and bit 24 of kSeqWord the Wiener or the SAO switch. The setter and
// GetFilterParam must therefore run under the same codec to agree.
template <typename Traits> uint32_t Tide6Encoder<Traits>::SetFilterParam(FilterParamEx &p) {
  using namespace tide6;
  if (CheckFilterParam(p) != kCodecStatusSuccess)
    return kCodecStatusInvalidParam;
  std::lock_guard<std::mutex> lock(m_mutex);
  uint32_t &pps = SetWord(kPpsWord);
  if (IsAv1()) {
    PutBits(SetWord(kSeqWord), 23, 1, p.enable_cdef);
    PutBits(pps, 6, 4, p.fliter_sharpness);
    PutBits(SetWord(kSeqWord), 24, 1, p.enable_wiener);
  } else {
    PutBits(pps, 6, 4, static_cast<uint32_t>(p.beta_offset_div2));
    // For AVC bit 24 is left untouched, and GetFilterParam reports enable_sao as 0 without reading
    // it.
    if (IsHevc())
      PutBits(SetWord(kSeqWord), 24, 1, p.enable_sao);
  }
  // The stored bit has the opposite sense and is set when deblocking is off, so GetFilterParam
  // inverts it again.
  PutBits(pps, 5, 1, p.enable_debloking_fliter == 1 ? 0 : 1);
  PutBits(pps, 2, 1, p.loop_fliter_across_slice_boundaries_flag);
  // Four bits of two's complement cover the range -6 to 6 of AVC and HEVC; -6 is stored as 0xA.
  PutBits(pps, 10, 4, static_cast<uint32_t>(p.tc_offset_div2));
  return kCodecStatusSuccess;
}

// Works on copies of the two words taken under the lock. After the memset, the fields of the other
// codec's branch stay 0, so an AV1 caller sees a beta offset of 0 even though its bits hold the
// sharpness.
template <typename Traits> uint32_t Tide6Encoder<Traits>::GetFilterParam(FilterParamEx &p) {
  using namespace tide6;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::memset(&p, 0, sizeof(p));
  const uint32_t pps = SetWord(kPpsWord);
  const uint32_t seq = SetWord(kSeqWord);
  p.loop_fliter_across_slice_boundaries_flag = GetBits(pps, 2, 1);
  p.enable_debloking_fliter = GetBits(pps, 5, 1) ? 0 : 1;
  // Moving the four bits to the top and shifting back extends the sign: 0xA becomes -6.
  p.tc_offset_div2 = static_cast<int32_t>(GetBits(pps, 10, 4) << 28) >> 28;
  if (IsAv1()) {
    p.enable_cdef = GetBits(seq, 23, 1);
    p.fliter_sharpness = GetBits(pps, 6, 4);
    p.enable_wiener = GetBits(seq, 24, 1);
  } else {
    p.beta_offset_div2 = static_cast<int32_t>(GetBits(pps, 6, 4) << 28) >> 28;
    p.enable_sao = IsHevc() ? GetBits(seq, 24, 1) : 0;
  }
  return kCodecStatusSuccess;
}
