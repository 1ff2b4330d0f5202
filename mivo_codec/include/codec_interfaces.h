// The decoder and encoder objects that ChipDevice hands out. Only what the
// device needs is declared here: both are deleted through their virtual
// destructor, which ends whatever the codec still holds on its node.
#pragma once

#define MIVO_CODEC_EXPORT __attribute__((visibility("default")))

class MIVO_CODEC_EXPORT IDecoder {
public:
  virtual ~IDecoder() = 0;
};
inline IDecoder::~IDecoder() = default;

class MIVO_CODEC_EXPORT IEncoder {
public:
  virtual ~IEncoder() = 0;
};
inline IEncoder::~IEncoder() = default;
