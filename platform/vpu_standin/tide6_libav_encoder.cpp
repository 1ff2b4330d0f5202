/*
 * Encodes I420 pictures with libx264 or libx265 through libavcodec, or fails every call when built
 * without it. Open prepares a codec context, one frame and one packet that all later pictures
 * reuse; Encode copies the planes into the frame, sends it and collects whatever packets are
 * ready. The codec keeps its state between calls, so pictures must arrive in stream order.
 */
#include "tide6_libav_encoder.h"

#ifdef MIVO_TIDE6_LIBAVCODEC
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}
#endif

#include <cstring>
#include <string>

namespace vpu_standin {

#ifdef MIVO_TIDE6_LIBAVCODEC

// The free functions accept null pointers, so a context that Open abandons halfway is released by
// the same destructor.
struct Tide6LibavEncoder::Context {
  AVCodecContext *codec = nullptr;
  AVFrame *frame = nullptr;
  AVPacket *packet = nullptr;
  int64_t pts = 0;
  ~Context() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
  }
};

std::unique_ptr<Tide6LibavEncoder> Tide6LibavEncoder::Open(bool hevc, uint32_t w, uint32_t h,
                                                           std::string *error) {
  // The encoders' statistics would drown the callers' output.
  av_log_set_level(AV_LOG_ERROR);
  const char *name = hevc ? "libx265" : "libx264";
  const AVCodec *codec = avcodec_find_encoder_by_name(name);
  if (!codec) {
    *error = std::string(name) + " is not available";
    return nullptr;
  }
  auto context = std::make_unique<Context>();
  context->codec = avcodec_alloc_context3(codec);
  context->frame = av_frame_alloc();
  context->packet = av_packet_alloc();
  if (!context->codec || !context->frame || !context->packet) {
    *error = "out of memory";
    return nullptr;
  }
  AVCodecContext *c = context->codec;
  c->width = static_cast<int>(w);
  c->height = static_cast<int>(h);
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, 25};
  c->framerate = AVRational{25, 1};
  // Without B-frames no picture has to wait for a later one to be coded.
  c->max_b_frames = 0;
  c->thread_count = 1;
  // The private options have to be set before avcodec_open2, which reads them.
  av_opt_set(c->priv_data, "preset", kTide6LibavPreset, 0);
  av_opt_set(c->priv_data, "tune", kTide6LibavTune, 0);
  const std::string qp = std::to_string(kTide6LibavQp);
  // libx265 takes these settings as one parameter string, libx264 takes qp as an option of its
  // own.
  if (hevc)
    av_opt_set(c->priv_data, "x265-params",
               ("qp=" + qp + ":bframes=0:pools=none:frame-threads=1:log-level=error").c_str(), 0);
  else
    av_opt_set(c->priv_data, "qp", qp.c_str(), 0);
  if (avcodec_open2(c, codec, nullptr) < 0) {
    *error = std::string(name) + " does not open";
    return nullptr;
  }
  AVFrame *frame = context->frame;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = c->width;
  frame->height = c->height;
  // The buffer is sized from the format and dimensions set just above.
  if (av_frame_get_buffer(frame, 0) < 0) {
    *error = "no frame buffer";
    return nullptr;
  }
  // The constructor is private, which rules out make_unique.
  return std::unique_ptr<Tide6LibavEncoder>(new Tide6LibavEncoder(std::move(context)));
}

bool Tide6LibavEncoder::Encode(const std::vector<uint8_t> &i420, std::vector<uint8_t> *out) {
  AVFrame *frame = context_->frame;
  const size_t w = static_cast<size_t>(frame->width);
  const size_t h = static_cast<size_t>(frame->height);
  // The encoder may still hold a reference to the frame's data, in which case this gives the frame
  // a new buffer instead of overwriting the old picture.
  if (i420.size() < w * h * 3 / 2 || av_frame_make_writable(frame) < 0)
    return false;
  const uint8_t *from = i420.data();
  const size_t widths[3] = {w, w / 2, w / 2};
  const size_t heights[3] = {h, h / 2, h / 2};
  for (int p = 0; p < 3; ++p)
    for (size_t r = 0; r < heights[p]; ++r) {
      // Rows are copied one at a time because linesize may include padding that the packed input
      // lacks.
      std::memcpy(frame->data[p] + r * static_cast<size_t>(frame->linesize[p]), from, widths[p]);
      from += widths[p];
    }
  frame->pts = context_->pts++;
  if (avcodec_send_frame(context_->codec, frame) < 0)
    return false;
  // Stops once no packet is ready, so true may come back with nothing appended.
  while (avcodec_receive_packet(context_->codec, context_->packet) == 0) {
    out->insert(out->end(), context_->packet->data,
                context_->packet->data + context_->packet->size);
    av_packet_unref(context_->packet);
  }
  return true;
}

#else

// Left empty so that the shared destructor below has a complete type to delete.
struct Tide6LibavEncoder::Context {};

std::unique_ptr<Tide6LibavEncoder> Tide6LibavEncoder::Open(bool, uint32_t, uint32_t,
                                                           std::string *error) {
  *error = "built without libavcodec";
  return nullptr;
}

bool Tide6LibavEncoder::Encode(const std::vector<uint8_t> &, std::vector<uint8_t> *) {
  return false;
}

#endif

Tide6LibavEncoder::Tide6LibavEncoder(std::unique_ptr<Context> context)
    : context_(std::move(context)) {}

Tide6LibavEncoder::~Tide6LibavEncoder() = default;

} // namespace vpu_standin
