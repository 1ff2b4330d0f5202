// Syntax shared by the H.264 and H.265 VUI and HRD writers: the head of
// vui_parameters() up to the chroma sample locations, the per-CPB loop of the
// HRD sets, and the range checks of their records. Internal to the library.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "cbs/bitstream.h"

namespace cbs {

// A checked field: valid when min <= value <= max. The format is logged
// with the value when it is not.
struct FieldRange {
  uint32_t value;
  uint32_t min;
  uint32_t max;
  const char *format;
};

// Checks the fields in order; the first one out of range is logged at
// kLogError under unit, function and line, and ends the check with false.
bool CheckFieldRanges(const char *unit, const char *function, int line,
                      std::initializer_list<FieldRange> fields);

// Messages of the per-CPB checks. Each is logged with the value, the CPB
// index and cpb_cnt_minus1; a format may use only the first arguments.
struct CpbValueFormats {
  const char *bit_rate;
  const char *cpb_size;
  const char *cpb_size_du; // H.265 sub-picture values only
  const char *bit_rate_du;
};

// H.265 sub-layer sets carry decoding-unit values next to the CPB values.
template <typename Hrd, typename = void> struct HasDuValues : std::false_type {};
template <typename Hrd>
struct HasDuValues<Hrd, std::void_t<decltype(Hrd::bit_rate_du_value_minus1)>> : std::true_type {};

// No CPB value may be UINT32_MAX: the writer codes value + 1. The callers
// have bounded cpb_cnt_minus1 to the 32 entries of the arrays.
template <typename Hrd>
bool CheckCpbValues(const char *unit, const char *function, int line, const Hrd &hrd,
                    uint32_t cpb_cnt_minus1, bool du_values, const CpbValueFormats &formats) {
  for (uint32_t i = 0; i <= cpb_cnt_minus1; ++i) {
    struct {
      uint32_t value;
      const char *format;
    } checked[4] = {{hrd.bit_rate_value_minus1[i], formats.bit_rate},
                    {hrd.cpb_size_value_minus1[i], formats.cpb_size}};
    int count = 2;
    if constexpr (HasDuValues<Hrd>::value) {
      if (du_values) {
        checked[2] = {hrd.cpb_size_du_value_minus1[i], formats.cpb_size_du};
        checked[3] = {hrd.bit_rate_du_value_minus1[i], formats.bit_rate_du};
        count = 4;
      }
    }
    for (int k = 0; k < count; ++k) {
      if (checked[k].value == UINT32_MAX) {
        CLog(LogicLayerLogger(), kLogError, unit, function, line, checked[k].format,
             checked[k].value, int(i), int(cpb_cnt_minus1));
        return false;
      }
    }
  }
  return true;
}

// The per-CPB loop of H.264 hrd_parameters() and H.265
// sub_layer_hrd_parameters(): ue bit rate, ue CPB size, with du_values the
// two decoding-unit values, then u(1) cbr_flag.
template <typename Hrd>
void PutCpbValues(BitstreamOperate &stream, const Hrd &hrd, uint32_t cpb_cnt_minus1,
                  bool du_values) {
  for (uint32_t i = 0; i <= cpb_cnt_minus1; ++i) {
    stream.BitstreamPutUe(hrd.bit_rate_value_minus1[i]);
    stream.BitstreamPutUe(hrd.cpb_size_value_minus1[i]);
    if constexpr (HasDuValues<Hrd>::value) {
      if (du_values) {
        stream.BitstreamPutUe(hrd.cpb_size_du_value_minus1[i]);
        stream.BitstreamPutUe(hrd.bit_rate_du_value_minus1[i]);
      }
    }
    stream.BitstreamPutUi(hrd.cbr_flag[i], 1);
  }
}

// vui_parameters() from aspect_ratio_info_present_flag to the chroma sample
// locations, the same syntax in both standards; the records name the matrix
// field differently, so its value comes apart.
template <typename Vui>
void PutVuiHead(BitstreamOperate &stream, const Vui &vui, uint8_t matrix_coefficients) {
  stream.BitstreamPutUi(vui.aspect_ratio_info_present_flag, 1);
  if (vui.aspect_ratio_info_present_flag) {
    stream.BitstreamPutUi(vui.aspect_ratio_idc, 8);
    if (vui.aspect_ratio_idc == 255) { // Extended_SAR
      stream.BitstreamPutUi(vui.sar_width, 16);
      stream.BitstreamPutUi(vui.sar_height, 16);
    }
  }
  stream.BitstreamPutUi(vui.overscan_info_present_flag, 1);
  if (vui.overscan_info_present_flag)
    stream.BitstreamPutUi(vui.overscan_appropriate_flag, 1);
  stream.BitstreamPutUi(vui.video_signal_type_present_flag, 1);
  if (vui.video_signal_type_present_flag) {
    stream.BitstreamPutUi(vui.video_format, 3);
    stream.BitstreamPutUi(vui.video_full_range_flag, 1);
    stream.BitstreamPutUi(vui.colour_description_present_flag, 1);
    if (vui.colour_description_present_flag) {
      stream.BitstreamPutUi(vui.colour_primaries, 8);
      stream.BitstreamPutUi(vui.transfer_characteristics, 8);
      stream.BitstreamPutUi(matrix_coefficients, 8);
    }
  }
  stream.BitstreamPutUi(vui.chroma_loc_info_present_flag, 1);
  if (vui.chroma_loc_info_present_flag) {
    stream.BitstreamPutUe(vui.chroma_sample_loc_type_top_field);
    stream.BitstreamPutUe(vui.chroma_sample_loc_type_bottom_field);
  }
}

} // namespace cbs

// Range checks logged with the calling unit's name and the caller's line.
#define CBS_CHECK_RANGES(unit, ...) ::cbs::CheckFieldRanges(unit, __func__, __LINE__, {__VA_ARGS__})
#define CBS_CHECK_CPB_VALUES(unit, ...) ::cbs::CheckCpbValues(unit, __func__, __LINE__, __VA_ARGS__)
