// The stand-in TIDE6 core's optional real encoder: libavcodec's libx264 or
// libx265 with fixed settings, one context per core instance, so that a
// flushed output is a stream ffmpeg decodes. Without libavcodec at build
// time Open always fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tide6_core.h"

namespace vpu_standin {

class Tide6LibavEncoder {
public:
  // An encoder of w x h 8-bit 4:2:0 pictures; null with *error set when
  // libavcodec or the encoder is missing.
  static std::unique_ptr<Tide6LibavEncoder> Open(bool hevc, uint32_t w, uint32_t h,
                                                 std::string *error);
  ~Tide6LibavEncoder();
  Tide6LibavEncoder(const Tide6LibavEncoder &) = delete;
  Tide6LibavEncoder &operator=(const Tide6LibavEncoder &) = delete;

  // Encodes one picture given as tightly packed I420 planes and appends
  // the packets it gives to out.
  bool Encode(const std::vector<uint8_t> &i420, std::vector<uint8_t> *out);

  struct Context;

private:
  explicit Tide6LibavEncoder(std::unique_ptr<Context> context);
  std::unique_ptr<Context> context_;
};

} // namespace vpu_standin
