/*
 * Supplies the bytes, sequence facts and pictures that a decoder core needs to answer a command.
 * ReadStream fetches a command's stream from device memory; the result can go to ParseSequence for
 * size and bit depth, to StreamDecoder for a real picture, or through Fnv1a into PatternPicture
 * for a synthetic one. Both picture routes fill the same Picture layout, tightly packed 4:2:0
 * planes of 16-bit samples, so a caller can swap one for the other. StreamDecoder alone keeps
 * state between calls, so its pictures must arrive in stream order.
 */
#include "picture_source.h"

#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace vpu_standin {

namespace {

struct CodecContextFree {
  void operator()(AVCodecContext *ctx) const { avcodec_free_context(&ctx); }
};
struct ParserFree {
  void operator()(AVCodecParserContext *parser) const { av_parser_close(parser); }
};
struct FrameFree {
  void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};

} // namespace

// An end at or before start counts as size 0 instead of wrapping, and a range running past the
// buffer is shortened: start 0x1000, end 0x3000 with 0x800 bytes left yields 0x800 bytes.
std::vector<uint8_t> ReadStream(StandIn &driver, int node, uint32_t start, uint32_t end) {
  uint64_t size = end > start ? end - start : 0;
  const uint64_t available = driver.DeviceBytesFrom(node, start);
  if (size > available)
    size = available;
  std::vector<uint8_t> bytes(size);
  if (size > 0 && !driver.ReadDevice(node, start, bytes.data(), bytes.size()))
    bytes.clear();
  return bytes;
}

uint32_t Fnv1a(const std::vector<uint8_t> &bytes) {
  uint32_t hash = 2166136261u;
  for (uint8_t b : bytes)
    hash = (hash ^ b) * 16777619u;
  return hash;
}

// Adds a different gradient per plane, seven per picture number and one byte of the hash, then
// wraps at the depth. With plane 1, x 2, y 1, number 3 and hash 0 the sample is 8 + 7 + 21 = 36.
// Equal arguments give equal pictures, so a test can recompute what it expects.
Picture PatternPicture(uint32_t width, uint32_t height, uint32_t depth, uint64_t number,
                       uint32_t hash) {
  Picture pic;
  pic.width = width;
  pic.height = height;
  pic.depth = depth;
  const uint32_t mask = (1u << depth) - 1;
  for (int p = 0; p < 3; ++p) {
    const uint32_t w = pic.PlaneWidth(p);
    const uint32_t h = pic.PlaneHeight(p);
    pic.planes[p].resize(size_t{w} * h);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x)
        pic.planes[p][size_t{y} * w + x] = static_cast<uint16_t>(
            (x * (3 + p) + y * (5 + 2 * p) + number * 7 + (hash >> (8 * p))) & mask);
  }
  return pic;
}

bool ParseSequence(AVCodecID id, std::vector<uint8_t> bytes, SequenceFacts *facts) {
  std::unique_ptr<AVCodecParserContext, ParserFree> parser(av_parser_init(id));
  const AVCodec *codec = avcodec_find_decoder(id);
  std::unique_ptr<AVCodecContext, CodecContextFree> ctx(codec ? avcodec_alloc_context3(codec)
                                                              : nullptr);
  if (!parser || !ctx)
    return false;
  const size_t size = bytes.size();
  // libavcodec parsers may read past the end of their input, so zeroed padding follows the stream;
  // size keeps the real length.
  bytes.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  const uint8_t *data = bytes.data();
  int left = static_cast<int>(size);
  uint8_t *out = nullptr;
  int out_size = 0;
  while (left > 0) {
    const int used = av_parser_parse2(parser.get(), ctx.get(), &out, &out_size, data, left,
                                      AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    // A call that consumes nothing would repeat forever, so it ends the loop.
    if (used <= 0)
      break;
    data += used;
    left -= used;
  }
  // The parser holds a picture back until it sees the next one start; empty input flushes the
  // last, without which a single-picture stream might report nothing.
  av_parser_parse2(parser.get(), ctx.get(), &out, &out_size, nullptr, 0, AV_NOPTS_VALUE,
                   AV_NOPTS_VALUE, 0);
  const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(parser->format));
  facts->width = parser->width > 0 ? static_cast<uint32_t>(parser->width) : 0;
  facts->height = parser->height > 0 ? static_cast<uint32_t>(parser->height) : 0;
  // An unknown pixel format has no descriptor and counts as 8 bits; a format without chroma
  // reports the luma depth for both.
  facts->luma_depth = desc ? static_cast<uint32_t>(desc->comp[0].depth) : 8;
  facts->chroma_depth = desc && desc->nb_components > 1 ? static_cast<uint32_t>(desc->comp[1].depth)
                                                        : facts->luma_depth;
  facts->profile = ctx->profile > 0 ? ctx->profile : 0;
  return true;
}

bool StreamDecoder::Decode(const std::vector<uint8_t> &bytes, Picture *pic) {
  if (!decoder_) {
    const AVCodec *codec = avcodec_find_decoder(id_);
    if (!codec)
      return false;
    decoder_.reset(avcodec_alloc_context3(codec));
    // Low delay and a single thread keep the decoder from holding frames back, since Decode
    // expects the picture from the same call that sent its bytes.
    decoder_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    decoder_->thread_count = 1;
    if (avcodec_open2(decoder_.get(), codec, nullptr) < 0) {
      decoder_.reset();
      return false;
    }
  }
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (av_new_packet(packet.get(), static_cast<int>(bytes.size())) < 0)
    return false;
  std::memcpy(packet->data, bytes.data(), bytes.size());
  if (avcodec_send_packet(decoder_.get(), packet.get()) < 0)
    return false;
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  if (avcodec_receive_frame(decoder_.get(), frame.get()) < 0)
    return false;
  const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
  if (!desc || desc->nb_components < 3 || desc->log2_chroma_w != 1 || desc->log2_chroma_h != 1 ||
      (desc->flags & AV_PIX_FMT_FLAG_PLANAR) == 0)
    return false;
  // pic is first touched here, after the last check that can fail, so a false return leaves it
  // unchanged.
  pic->width = static_cast<uint32_t>(frame->width);
  pic->height = static_cast<uint32_t>(frame->height);
  pic->depth = static_cast<uint32_t>(desc->comp[0].depth);
  for (int p = 0; p < 3; ++p) {
    const uint32_t w = pic->PlaneWidth(p);
    const uint32_t h = pic->PlaneHeight(p);
    pic->planes[p].resize(size_t{w} * h);
    for (uint32_t y = 0; y < h; ++y) {
      // linesize can exceed the visible width, and the signed offset also allows a negative one.
      const uint8_t *row = frame->data[p] + static_cast<ptrdiff_t>(y) * frame->linesize[p];
      for (uint32_t x = 0; x < w; ++x) {
        // Deeper samples take two bytes, low byte first: 0x34, 0x02 becomes 0x0234.
        uint16_t v =
            pic->depth > 8 ? static_cast<uint16_t>(row[2 * x] | (row[2 * x + 1] << 8)) : row[x];
        pic->planes[p][size_t{y} * w + x] = v;
      }
    }
  }
  return true;
}

} // namespace vpu_standin
