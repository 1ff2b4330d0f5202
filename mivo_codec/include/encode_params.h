// Parameter records of the hardware encoders, passed by pointer to
// IEncoder::SetEncodeParam and IEncoder::GetEncodeParam. Their field order
// and widths are the contract with the media driver; the sizes are pinned
// below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "video_syntax_records.h"

// What a SetEncodeParam/GetEncodeParam call addresses. 0-15 are parameter
// families; 16-20 are answered by GetEncodeParam only.
typedef uint32_t EncodeParamIndexType;
enum : EncodeParamIndexType {
  ENCODE_PARAM_GOP = 0,              // GopParamEx
  ENCODE_PARAM_RATE_CONTROL = 1,     // RateControlParamEx
  ENCODE_PARAM_BACKGROUND = 2,       // BackgroundParamEx
  ENCODE_PARAM_QUANTIZATION = 3,     // QuantizationParamEx
  ENCODE_PARAM_MULTI_SLICE = 4,      // MultiSliceParamEx
  ENCODE_PARAM_INTRA = 5,            // IntraParamEx
  ENCODE_PARAM_INTER_EXTRA = 6,      // InterExtraParamEx
  ENCODE_PARAM_FILTER = 7,           // FilterParamEx
  ENCODE_PARAM_TIMING = 8,           // TimingParamEx
  ENCODE_PARAM_NUAL = 9,             // NualParamEx
  ENCODE_PARAM_SEI = 10,             // SeiParamEx
  ENCODE_PARAM_VUI = 11,             // VuiParamEx
  ENCODE_PARAM_HRD = 12,             // HrdParamEx
  ENCODE_PARAM_CUSTOM_ENCODING = 13, // CustomEncodingParamEx
  ENCODE_PARAM_BASIC = 14,           // EncoderBasicParamEx
  ENCODE_PARAM_PICTURE = 15,         // EncodePictureParamEx
  ENCODE_PARAM_SET_PARAM_REGS = 16,  // receives a pointer to the sequence register image
  ENCODE_PARAM_PIC_REGS = 17,        // receives a pointer to the picture register image
  ENCODE_PARAM_PRODUCT_INFO = 18,    // receives two uint32: product code, then 7
  ENCODE_PARAM_SEQ_INIT_RESULT = 19, // receives a pointer to the sequence set-up result
  ENCODE_PARAM_RESERVED = 20,        // nothing is written
};

// GOP structures; 0 is a custom GOP described by the record.
typedef int32_t GopPreset;
enum : GopPreset { GOP_PRESET_CUSTOM = 0, GOP_PRESET_MAX = 17 };

// One picture of a custom GOP, in coding order.
struct CustomGopPicParam {
  uint32_t picType;      // 0-2
  int32_t pocOffset;     // 1..customGopSize
  uint32_t picQp;        // 0-51
  uint32_t useMultiRefP; // 0 or 1
  int32_t refPocL0;      // signed 6 bits
  int32_t refPocL1;      // signed 6 bits
  uint32_t temporalId;   // 0-3
};

struct GopParamEx {
  uint32_t decodingRefreshType; // HEVC 0-2; 0 for AVC and AV1
  int32_t idr_period;           // AVC only
  int32_t intra_period;
  GopPreset gop_preset; // 1-17, or 0 for the custom GOP below
  uint32_t enable_long_term;
  uint32_t intra_param_flags; // 2 bits
  uint32_t customGopSize;     // 1-8
  CustomGopPicParam picParam[8];
};

// Rate-control modes; every other value is rate control off.
enum : int32_t {
  RATE_CONTROL_CQP_MODE = 1,
  RATE_CONTROL_VBR_MODE = 2,
  RATE_CONTROL_CBR_MODE = 3,
};

struct RateControlParamEx {
  int32_t rate_control_mode;
  uint32_t bitrate;
  uint32_t vbv_buffer_size;
  uint32_t culevel_rate_control;
  uint32_t en_hvs_qp;
  uint32_t hvs_qp_scale_div2;
  uint32_t hvs_max_delta_qp;
  uint32_t rc_initial_qp : 6; // 63 stands for -1
  uint32_t : 26;
  uint32_t rc_update_speed;
  uint32_t pic_rc_max_dqp;
  uint32_t max_bitrate;
  uint32_t rc_init_level;
  uint32_t max_intra_pic_bit;
  uint32_t max_inter_pic_bit;
  uint32_t clip_vbv_buffer_level;
};

struct BackgroundParamEx {
  uint32_t enable_background_detect;
  uint32_t background_threshold_max_diff;
  uint32_t background_threshold_mean_diff;
  int32_t background_delta_qp; // -16..15
};

struct QuantizationParamEx {
  uint32_t qp;
  uint32_t min_qp;
  uint32_t max_qp;
  int32_t cb_qp_offset : 5;
  int32_t cr_qp_offset : 5;
  int32_t y_dc_qp_delta : 8;
  int32_t cb_dc_qp_delta : 8;
  int32_t : 6;
  int8_t cr_dc_qp_delta;
  int8_t cb_ac_qp_delta;
  int8_t cr_ac_qp_delta;
  uint32_t scaling_list;
  uint32_t adaptive_round;
  uint32_t qround_intra;
  uint32_t qround_inter;
  uint32_t disable_coef_clear;
  uint16_t extra_qp_field_0 : 6;
  uint16_t extra_qp_field_1 : 6;
  uint16_t : 4;
};

struct MultiSliceParamEx {
  uint32_t slice_mode;
  uint32_t slice_arg;
  uint32_t row_tile_num;
  uint32_t col_tile_num;
};

struct IntraParamEx {
  uint32_t strong_intra_smoothing;
  uint32_t constrained_intra_prediction;
  uint32_t intra_refresh_mode;
  uint32_t intra_refresh_arg;
  uint32_t intra_trans_skip;
};

struct InterExtraParamEx {
  uint32_t enable_temporal_mvp;
  uint32_t me_center;
  uint32_t cabac;
  uint32_t transform8x8;
};

struct FilterParamEx {
  uint32_t loop_fliter_across_slice_boundaries_flag;
  uint32_t enable_debloking_fliter;
  int32_t beta_offset_div2 : 4; // AVC, HEVC
  int32_t tc_offset_div2 : 4;
  int32_t : 24;
  uint32_t fliter_sharpness; // AV1
  uint32_t enable_sao;       // HEVC
  uint32_t enable_cdef;      // AV1
  uint32_t enable_wiener;    // AV1
};

struct EncodeWindow {
  uint32_t left;
  uint32_t top;
  uint32_t right;
  uint32_t bottom;
};

struct EncoderBasicParamEx {
  uint32_t pic_width;
  uint32_t pic_height;
  uint32_t frame_rate;
  uint32_t rotation_mode; // 0, 90, 180, 270
  uint32_t mirror_mode;   // 0-3
  EncodeWindow confWin;
  uint32_t profile;
  uint8_t level;
  uint8_t tier_idc;
  uint32_t chroma_format_idc;
  uint8_t pre_processing_crop_enable; // TIDE677 only
  EncodeWindow pre_conf_win;          // TIDE677 only
};

struct TimingParamEx {
  uint32_t num_uints_in_tick;
  uint32_t time_scale;
};

struct NualParamEx {
  uint32_t enable_aud;
  uint32_t enable_eos;
  uint32_t enable_eob;
};

struct CustomEncodingParamEx {
  uint32_t enable_qp_map;
  uint32_t enable_mode_map;
  uint32_t enable_custom_lambda;
  uint32_t customLambdaSSD[52]; // per QP, 0-16383
  uint32_t customLambdaSAD[52]; // per QP, 0-127
};

struct EncodePictureParamEx {
  uint32_t force_picture_type_enable;
  uint32_t picture_type; // 0 I, 1 P, 3 IDR
  uint32_t force_picture_qp_enable;
  uint32_t force_picture_qp_I;
  uint32_t force_picture_qp_P;
  uint32_t force_picture_qp_B;
  uint32_t skip_picture;
  uint32_t pic_option_a;
  uint32_t pic_option_b;
  int32_t intraNxN;
  uint16_t csc_coef[12]; // RGB-to-YCbCr coefficients, 10 bits each
  uint32_t map_flag_0;
  uint32_t map_flag_1;
  uint8_t *custom_map; // uploaded when a map flag is set
  uint64_t custom_map_reserved;
  uint32_t custom_map_size; // bytes
};

struct SeiParamEx {
  uint32_t enable_prefix_sei;
  uint32_t prefix_size; // bytes
  uint32_t enable_suffix_sei;
  uint32_t suffix_sei_size; // bytes
  uint8_t *prefix_sei_data;
  uint64_t prefix_sei_reserved;
  uint8_t *suffix_sei_data; // HEVC only
  uint64_t suffix_sei_reserved;
};

// The syntax record is the one of the encoder's standard.
struct VuiParamEx {
  uint32_t enable_rbsp_vui;
  union {
    H264RawVUI h264;
    H265RawVUI h265;
  };
};

struct HrdParamEx {
  uint32_t enable_rbsp_hrd;
  union {
    H264RawHRD h264;
    H265RawHRDParameters h265;
  };
};

static_assert(sizeof(CustomGopPicParam) == 28 && sizeof(GopParamEx) == 252, "GOP record layout");
static_assert(sizeof(RateControlParamEx) == 60 && sizeof(BackgroundParamEx) == 16,
              "rate-control record layout");
static_assert(sizeof(QuantizationParamEx) == 44 &&
                  offsetof(QuantizationParamEx, cr_dc_qp_delta) == 16 &&
                  offsetof(QuantizationParamEx, scaling_list) == 20,
              "quantisation record layout");
static_assert(sizeof(MultiSliceParamEx) == 16 && sizeof(IntraParamEx) == 20 &&
                  sizeof(InterExtraParamEx) == 16 && sizeof(FilterParamEx) == 28,
              "coding-tool record layouts");
static_assert(sizeof(EncoderBasicParamEx) == 68 && offsetof(EncoderBasicParamEx, level) == 40 &&
                  offsetof(EncoderBasicParamEx, chroma_format_idc) == 44 &&
                  offsetof(EncoderBasicParamEx, pre_conf_win) == 52,
              "basic record layout");
static_assert(sizeof(TimingParamEx) == 8 && sizeof(NualParamEx) == 12 &&
                  sizeof(CustomEncodingParamEx) == 428,
              "timing, NAL and custom-encoding record layouts");
static_assert(offsetof(EncodePictureParamEx, csc_coef) == 40 &&
                  offsetof(EncodePictureParamEx, custom_map) == 72 &&
                  offsetof(EncodePictureParamEx, custom_map_size) == 88 &&
                  sizeof(EncodePictureParamEx) == 96,
              "picture record layout");
static_assert(offsetof(SeiParamEx, prefix_sei_data) == 16 &&
                  offsetof(SeiParamEx, suffix_sei_data) == 32 && sizeof(SeiParamEx) == 48,
              "SEI record layout");
static_assert(offsetof(VuiParamEx, h264) == 4 && offsetof(VuiParamEx, h265) == 4 &&
                  offsetof(HrdParamEx, h264) == 4 && offsetof(HrdParamEx, h265) == 4,
              "VUI and HRD records follow their enable word");
