// What the stand-in decoder cores put into their frames: the stream bytes a
// command names, the sequence facts libavcodec's parser finds in them, and
// pictures, either a pattern of the picture number and a hash of its bytes
// or what libavcodec decodes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vpu_standin.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace vpu_standin {

// Picture samples before they are laid out: luma w x h, chroma halved.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 8;
  std::vector<uint16_t> planes[3];
  uint32_t PlaneWidth(int p) const { return p == 0 ? width : (width + 1) / 2; }
  uint32_t PlaneHeight(int p) const { return p == 0 ? height : (height + 1) / 2; }
};

// What the parser reports of a stream's sequence; zero size when it found
// none.
struct SequenceFacts {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t luma_depth = 8;
  uint32_t chroma_depth = 8;
  int profile = 0;
};

// Reads [start, end) of the node's device memory, cut at the end of its
// buffer; empty when nothing is readable.
std::vector<uint8_t> ReadStream(StandIn &driver, int node, uint32_t start, uint32_t end);

uint32_t Fnv1a(const std::vector<uint8_t> &bytes);

Picture PatternPicture(uint32_t width, uint32_t height, uint32_t depth, uint64_t number,
                       uint32_t hash);

// Parses bytes with libavcodec's parser; false when no parser exists.
bool ParseSequence(AVCodecID id, std::vector<uint8_t> bytes, SequenceFacts *facts);

// One stream's decoder, opened on the first picture.
class StreamDecoder {
public:
  explicit StreamDecoder(AVCodecID id) : id_(id) {}
  // The picture libavcodec decodes from bytes; false when none comes out.
  bool Decode(const std::vector<uint8_t> &bytes, Picture *pic);

private:
  struct ContextFree {
    void operator()(AVCodecContext *ctx) const { avcodec_free_context(&ctx); }
  };
  AVCodecID id_;
  std::unique_ptr<AVCodecContext, ContextFree> decoder_;
};

} // namespace vpu_standin
