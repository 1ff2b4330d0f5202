// Per-chip capability tables read by the device and the media driver.
#pragma once

#include <cstdint>

#include "codec_status.h"

#define MIVO_CODEC_EXPORT __attribute__((visibility("default")))

typedef uint32_t CapsIndexType;
enum : CapsIndexType {
  kCapsPitchAlign = 20,  // alignment of a plane pitch, in pixels
  kCapsWidthAlign = 21,  // alignment of a picture width
  kCapsHeightAlign = 22, // alignment of a picture height
};

class MIVO_CODEC_EXPORT IChipCaps {
public:
  virtual ~IChipCaps() = default;
  // Writes the capability as one u32 into value. kCodecStatusSuccess, or
  // kCodecStatusInvalidParam for a null value or an index the chip has no
  // figure for (value left untouched).
  virtual int32_t GetChipCapabilites(CapsIndexType index, void *value) = 0;
};
