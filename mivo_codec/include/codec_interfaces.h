// The decoder and encoder objects that ChipDevice hands out, and the records
// a media driver passes to a decoder. The records are plain data passed by
// reference across the library boundary: their field order and widths are
// the contract with the media driver, and the library never writes the
// records it is given.
#pragma once

#include <cstdint>

#include "codec_pix_fmt.h"
#include "codec_status.h"
#include "encode_params.h"
#include "vpu_resource.h"

#define MIVO_CODEC_EXPORT __attribute__((visibility("default")))

// Argument of IDecoder::CreateDecoder.
struct MIVO_CODEC_EXPORT InitialParam_t {
  uint32_t codec_type;   // CodecType: 0 H.264/AVC, 12 H.265/HEVC
  uint32_t pixel_format; // CodecPixFmt of the decoded pictures
  bool vaparam_mode;     // pictures come with parsed parameters (not on every core)
  bool own_output_pool;  // the decoder keeps its own linear frames
};

// One compressed picture.
struct MIVO_CODEC_EXPORT BitsBufInfo_t {
  uint64_t base_addr; // CPU address of the bitstream bytes
  uint32_t size;      // bytes
  bool stream_end;    // the last data of the stream
};

// Parsed parameters of one picture (vaparam mode only).
struct MIVO_CODEC_EXPORT VaParamBufInfo_t {
  uint64_t base_addr; // CPU address of the parameter bytes
  uint32_t size;      // bytes
  uint32_t reserved;
  uint32_t slice_num; // slices the parameters describe
};

// Argument of IDecoder::Decode.
struct MIVO_CODEC_EXPORT DecodeParam_t {
  BitsBufInfo_t bits_buf;
  _VPUResource *output;   // the caller's output surface; never null
  uint32_t render_target; // the caller's name of that surface
  VaParamBufInfo_t vaparam;
};

// Filled by IDecoder::GetCapability.
struct MIVO_CODEC_EXPORT CapabilityInfo_t {
  uint32_t max_width;
  uint32_t max_height;
  uint32_t min_width;
  uint32_t min_height;
  uint32_t width_align;
  uint32_t height_align;
  uint32_t cap_word6;
  uint32_t cap_word7;
  uint32_t reserved[8];
  uint8_t feature_flags[4];
};

// The kinds of frame buffer a core registers.
enum CodecFbTypes : uint32_t {
  kFbcFrameBuffer = 0,    // compressed reference frames
  kLinearFrameBuffer = 1, // linear frames holding the displayable picture
};

// A decoder: CreateDecoder once, Decode once per compressed picture, Destroy
// once, then ChipDevice::DestroyCodecDevice. Every call returns a
// CodecStatus (codec_status.h), kCodecStatusSuccess or a positive code;
// none throws.
class MIVO_CODEC_EXPORT IDecoder {
public:
  virtual ~IDecoder() = 0;
  virtual int32_t CreateDecoder(InitialParam_t const &param) = 0;
  // Returns once the picture is handed to the driver; it is complete when
  // the output's dma-buf becomes ready.
  virtual int32_t Decode(DecodeParam_t &param) = 0;
  virtual int32_t Destroy() = 0;
  virtual int32_t GetStatus() = 0;
  virtual int32_t GetCapability(CapabilityInfo_t &info) = 0;
};
inline IDecoder::~IDecoder() = default;

// One call of IEncoder::Encode, only read by the encoder.
struct MIVO_CODEC_EXPORT EncodeInfoEx {
  _VPUResource *input_resource; // the source picture; null: a call without one
  uintptr_t input_reserved;
  _VPUResource *output_resource; // receives the coded bitstream; required
  uintptr_t output_reserved;
  uint32_t src_format; // CodecPixFmt; the format the encoder was created with
  int32_t frame_poc;   // picture order count of the source picture
  bool end_of_stream;  // the last call of the stream: flush
};
static_assert(sizeof(EncodeInfoEx) == 48, "EncodeInfoEx layout");

// An encoder: CreateEncoder once, parameters at any time, Encode once per
// picture, DestroyEncoder, then ChipDevice::DestroyCodecDevice, which
// deletes it through the virtual destructor. Every call returns a
// CodecStatus; none throws.
class MIVO_CODEC_EXPORT IEncoder {
public:
  virtual ~IEncoder() = 0;
  virtual int32_t CreateEncoder(CodecPixFmt format) = 0;
  virtual int32_t Encode(EncodeInfoEx const &info) = 0;
  virtual int32_t DestroyEncoder() = 0;
  // param points to the record the index names (encode_params.h).
  virtual int32_t GetEncodeParam(EncodeParamIndexType index, void *param) = 0;
  virtual int32_t SetEncodeParam(EncodeParamIndexType index, void *param) = 0;
};
inline IEncoder::~IEncoder() = default;
