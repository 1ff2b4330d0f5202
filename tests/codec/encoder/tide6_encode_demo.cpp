// An encode session through the library on a stand-in TIDE627 (or TIDE677)
// node: raw 8-bit 4:2:0 frames in, an Annex B H.264 or H.265 stream out.
// Each frame goes through ChipDevice resources and IEncoder::Encode; the
// last call ends the stream and flushes the encoder. The 48-byte segment
// headers are stripped and the segments joined. The coded bits are
// libavcodec's (libx264/libx265 inside the stand-in core).
//
//   tide6_encode_demo IN.yuv WxH yuv420p|nv12 OUT.264|OUT.265 [tide677]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chip_device.h"
#include "codec_interfaces.h"
#include "encode_params.h"
#include "os_seam.h"
#include "tide6_core.h"
#include "vpu_standin.h"

namespace {

constexpr uint32_t kHeaderSize = 48;
// Serves as both the size of the output resource and the length read back from it, so the two must
// stay equal.
constexpr uint32_t kOutputSize = 4 * 1024 * 1024;

// The length test comes first because size() is unsigned: with a text shorter than end, the
// subtraction would wrap to a huge position.
bool EndsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The segments of an output, headers stripped, appended to stream; false
// when a segment runs past the output.
bool AppendSegments(const std::vector<uint8_t> &output, std::vector<uint8_t> *stream) {
  // Walks header by header. With coded sizes 100 and then 0, it copies bytes 48 to 147, finds the
  // next header at 148 and stops there.
  size_t offset = 0;
  while (offset + kHeaderSize <= output.size()) {
    uint32_t coded_size = 0;
    std::memcpy(&coded_size, output.data() + offset, sizeof(coded_size));
    // A zero size ends the list, so whatever follows in the output is not looked at.
    if (coded_size == 0)
      return true;
    // A segment may end exactly at the end of the output. On failure the segments already appended
    // stay in stream.
    if (offset + kHeaderSize + coded_size > output.size())
      return false;
    const auto begin = output.begin() + static_cast<long>(offset + kHeaderSize);
    stream->insert(stream->end(), begin, begin + coded_size);
    offset += kHeaderSize + coded_size;
  }
  return true;
}

// Owns the resources it hands out and destroys them together, which covers the early returns of
// Encode as well. The device is held by reference and must outlive the session.
class Session {
public:
  explicit Session(ChipDevice &device) : device_(device) {}
  ~Session() {
    for (_VPUResource *resource : resources_)
      device_.DestroyVPUResource({resource, 0});
  }

  // Returns null when creation fails, and records just the resources that were made, so the
  // destructor has no null to destroy. Callers borrow the pointer.
  _VPUResource *Resource(uint32_t w, uint32_t h, CodecPixFmt format, uint32_t size) {
    _VPUResource *resource = nullptr;
    _CREATE_VPU_RESOURCE_ARGS args{};
    args.width = w;
    args.height = h;
    args.format = format;
    args.size = size;
    args.resource = &resource;
    args.flags = kVPUResourceFlagVpu;
    args.domain = 1;
    if (device_.CreateVPUResource(args) != 0)
      return nullptr;
    resources_.push_back(resource);
    return resource;
  }

private:
  ChipDevice &device_;
  std::vector<_VPUResource *> resources_;
};

// Returns 0 or 1, which Run passes on as the exit status. Needs at least one whole frame, since
// the end of the stream is signalled with the last one.
int Encode(IEncoder &encoder, ChipDevice &device, const std::vector<uint8_t> &raw, uint32_t w,
           uint32_t h, CodecPixFmt format, std::vector<uint8_t> *stream) {
  const uint32_t frame_size = w * h * 3 / 2;
  // The division drops a partial frame at the end: at 320x240 a frame is 115200 bytes, so 300000
  // bytes give 2 frames and the last 69600 are ignored.
  const size_t frames = raw.size() / frame_size;
  Session session(device);
  for (size_t i = 0; i < frames; ++i) {
    // A fresh pair for each frame; none is reused or freed until the session ends, so memory use
    // grows with the number of frames.
    _VPUResource *input = session.Resource(w, h, format, frame_size);
    _VPUResource *output = session.Resource(0, 0, 0, kOutputSize);
    if (!input || !output) {
      std::fprintf(stderr, "no resources for frame %zu\n", i);
      return 1;
    }
    std::vector<uint8_t> frame(raw.begin() + static_cast<long>(i * frame_size),
                               raw.begin() + static_cast<long>((i + 1) * frame_size));
    if (device.WriteResource(input, frame.data(), static_cast<int32_t>(frame_size)) != 0) {
      std::fprintf(stderr, "frame %zu not written\n", i);
      return 1;
    }
    EncodeInfoEx info{};
    info.input_resource = input;
    info.output_resource = output;
    info.src_format = format;
    info.frame_poc = static_cast<int32_t>(i);
    info.end_of_stream = i + 1 == frames;
    const int32_t status = encoder.Encode(info);
    if (status != 0) {
      std::fprintf(stderr, "Encode of frame %zu: %d\n", i, status);
      return 1;
    }
    std::vector<uint8_t> coded(kOutputSize);
    // Read back before the next frame goes in, so the stream is joined in the order of the Encode
    // calls.
    if (device.ReadResource(coded.data(), output, static_cast<int32_t>(kOutputSize)) != 0 ||
        !AppendSegments(coded, stream)) {
      std::fprintf(stderr, "output of frame %zu unreadable\n", i);
      return 1;
    }
  }
  return 0;
}

// Returns 2 for unusable arguments, 1 when the input or the encoding fails, 0 on success. The
// output file is not opened unless encoding succeeded.
int Run(const std::string &in, const std::string &size, const std::string &pix_fmt,
        const std::string &out, bool tide677) {
  uint32_t w = 0;
  uint32_t h = 0;
  if (std::sscanf(size.c_str(), "%ux%u", &w, &h) != 2 || w == 0 || h == 0) {
    std::fprintf(stderr, "size %s is not WxH\n", size.c_str());
    return 2;
  }
  if (pix_fmt != "yuv420p" && pix_fmt != "nv12") {
    std::fprintf(stderr, "pixel format %s: yuv420p or nv12 only\n", pix_fmt.c_str());
    return 2;
  }
  const CodecPixFmt format = pix_fmt == "nv12" ? kCodecPixFmtNV12 : kCodecPixFmtI420;
  // The output name alone picks the codec, and any other ending means H.264. ".h265" needs its own
  // test because "a.h265" ends in "h265", not ".265".
  const bool hevc = EndsWith(out, ".265") || EndsWith(out, ".h265") || EndsWith(out, ".hevc");
  std::ifstream file(in, std::ios::binary);
  const std::vector<uint8_t> raw((std::istreambuf_iterator<char>(file)),
                                 std::istreambuf_iterator<char>());
  // Also catches an input that could not be opened, since that reads as an empty vector.
  if (raw.size() < w * h * 3 / 2) {
    std::fprintf(stderr, "no whole frame in %s\n", in.c_str());
    return 1;
  }

  vpu_standin::NodeConfig node;
  node.product_code = tide677 ? 0x6770 : 0x6270;
  node.chip_flags = 1;
  node.visible_limit = 0x7fffffff;
  vpu_standin::StandIn driver({node});
  vpu_standin::Tide6Core core(driver, 0, node.product_code);
  core.knobs().encode_with_libavcodec = true;
  // Installed before the ChipDevice is built. The table belongs to driver, so it has to be taken
  // out while driver is still alive.
  InstallOsSeam(&driver.SeamTable());

  std::vector<uint8_t> stream;
  // Starts as failure, so a device or encoder that cannot be set up needs no assignment of its
  // own.
  int status = 1;
  {
    // The inner scope destroys the device before the seam is removed below, and before core and
    // driver go at the end of Run.
    ChipDevice device(-1, 1);
    void *codec = nullptr;
    _CREATE_DEVICE_ARGS create{};
    create.codec_type = hevc ? kCodecTypeHevc : kCodecTypeAvc;
    create.codec = &codec;
    create.node_index = 0;
    if (device.CreateCodecDevice(create) == 0) {
      auto *encoder = static_cast<IEncoder *>(codec);
      EncoderBasicParamEx basic{};
      // Reads the current parameters first, so that fields not assigned here are handed back as
      // the encoder reported them. The GOP parameters are treated the same way.
      encoder->GetEncodeParam(ENCODE_PARAM_BASIC, &basic);
      basic.pic_width = w;
      basic.pic_height = h;
      basic.frame_rate = 25;
      // Two pictures drain the core at end of stream: the last picture and
      // one empty one.
      GopParamEx gop{};
      encoder->GetEncodeParam(ENCODE_PARAM_GOP, &gop);
      gop.gop_preset = GopPreset(0);
      // Must match the number of entries the loop fills.
      gop.customGopSize = 2;
      for (int32_t p = 0; p < 2; ++p)
        gop.picParam[p] = CustomGopPicParam{1, p + 1, 22, 0, p, 0, 0}; // P, in display order
      // Parameters go in before CreateEncoder, and the first failure skips the remaining calls.
      if (encoder->SetEncodeParam(ENCODE_PARAM_BASIC, &basic) != 0 ||
          encoder->SetEncodeParam(ENCODE_PARAM_GOP, &gop) != 0 ||
          encoder->CreateEncoder(format) != 0) {
        std::fprintf(stderr, "encoder set-up failed\n");
      } else {
        status = Encode(*encoder, device, raw, w, h, format, &stream);
        // Runs after a failed Encode too. By now the session inside Encode has already destroyed
        // its resources.
        encoder->DestroyEncoder();
      }
      _DESTROY_DEVICE_ARGS destroy{0, encoder};
      device.DestroyCodecDevice(destroy);
    }
  }
  InstallOsSeam(nullptr);
  if (status != 0)
    return status;
  std::ofstream(out, std::ios::binary)
      .write(reinterpret_cast<const char *>(stream.data()),
             static_cast<std::streamsize>(stream.size()));
  std::printf("%zu frames, %zu bytes of %s\n", raw.size() / (w * h * 3 / 2), stream.size(),
              hevc ? "H.265" : "H.264");
  return 0;
}

} // namespace

// A fifth argument other than "tide677" is ignored and leaves the TIDE627 node selected.
int main(int argc, char **argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s IN.yuv WxH yuv420p|nv12 OUT.264|OUT.265 [tide677]\n", argv[0]);
    return 2;
  }
  return Run(argv[1], argv[2], argv[3], argv[4], argc > 5 && std::string(argv[5]) == "tide677");
}
