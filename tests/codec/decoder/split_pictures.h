// Reading an Annex B stream and splitting it into pictures with
// libavcodec's parser; shared by the decoder tests, the demo and the
// benchmark.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace decoder_test {

inline std::vector<uint8_t> ReadFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pictures of an Annex B stream, as libavcodec's parser splits them.
inline std::vector<std::vector<uint8_t>> SplitPictures(std::vector<uint8_t> bytes, AVCodecID id) {
  std::vector<std::vector<uint8_t>> pictures;
  AVCodecParserContext *parser = av_parser_init(id);
  const AVCodec *codec = avcodec_find_decoder(id);
  AVCodecContext *ctx = avcodec_alloc_context3(codec);
  const size_t size = bytes.size();
  bytes.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  const uint8_t *data = bytes.data();
  int left = static_cast<int>(size);
  for (;;) {
    uint8_t *out = nullptr;
    int out_size = 0;
    const int used = av_parser_parse2(parser, ctx, &out, &out_size, left > 0 ? data : nullptr, left,
                                      AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (out_size > 0)
      pictures.emplace_back(out, out + out_size);
    if (left == 0)
      break;
    data += used;
    left -= used;
  }
  avcodec_free_context(&ctx);
  av_parser_close(parser);
  return pictures;
}

} // namespace decoder_test
