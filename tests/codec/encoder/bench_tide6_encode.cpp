// Host-side cost of TIDE6 encoding through IEncoder (scripts/bench-tide6-
// encode.sh): a stand-in TIDE627 node whose core only signals fences, so
// what is measured is the library's own work per picture (imports, feed,
// command generation, submission, fences) with the core's own time taken
// out; the stand-in driver's copies stand in for the kernel's DMA. Prints
// the cost per picture for each feed path, the first CreateEncoder's
// set-up cost and the encoder's device memory in 1080p NV12 frames.
//
//   bench_tide6_encode [PICTURES]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chip_device.h"
#include "codec_interfaces.h"
#include "encode_params.h"
#include "os_seam.h"
#include "tide6_core.h"
#include "vpu_standin.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;
constexpr uint32_t kLuma = kWidth * kHeight;
constexpr uint32_t kFrame = kLuma * 3 / 2;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Bytes of every buffer the driver allocated or exported since the trace
// was cleared.
uint64_t DeviceBytes(const vpu_standin::StandIn &driver) {
  uint64_t total = 0;
  for (const std::string &line : driver.Trace())
    for (const std::string key : {"ALLOC_DMA_BUFFER {size=", "EXPORT_DMA_BUFFER {size="}) {
      const size_t at = line.find(key);
      if (at != std::string::npos && line.compare(line.size() - 4, 4, " = 0") == 0)
        total += std::stoull(line.substr(at + key.size()));
    }
  return total;
}

// A caller's NV12 picture laid out for one feed path.
struct FeedPath {
  const char *name;
  uint32_t pitch;
  uint32_t height;
  uint32_t chroma_gap;
  uint32_t preset;
};

} // namespace

int main(int argc, char **argv) {
  const int pictures = argc > 1 ? std::atoi(argv[1]) : 100;
  vpu_standin::NodeConfig node;
  node.product_code = 0x6270;
  node.chip_flags = 1;
  node.visible_limit = 0x7fffffff;
  vpu_standin::StandIn driver({node});
  vpu_standin::Tide6Core core(driver, 0, node.product_code);
  core.knobs().no_picture = true;
  InstallOsSeam(&driver.SeamTable());
  int status = 1;
  {
    ChipDevice device(-1, 1);
    void *codec = nullptr;
    _CREATE_DEVICE_ARGS create{};
    create.codec_type = kCodecTypeHevc;
    create.codec = &codec;
    create.node_index = 0;
    if (device.CreateCodecDevice(create) != 0)
      return 1;
    auto *encoder = static_cast<IEncoder *>(codec);
    EncoderBasicParamEx basic{};
    encoder->GetEncodeParam(ENCODE_PARAM_BASIC, &basic);
    basic.pic_width = kWidth;
    basic.pic_height = kHeight;
    basic.frame_rate = 30;
    encoder->SetEncodeParam(ENCODE_PARAM_BASIC, &basic);
    driver.ClearTrace();
    const Clock::time_point setup = Clock::now();
    status = encoder->CreateEncoder(kCodecPixFmtNV12);
    const double setup_s = Seconds(setup);
    const uint64_t memory = DeviceBytes(driver);
    if (status == 0) {
      std::printf("setup_us %.1f\n", setup_s * 1e6);
      std::printf("device_memory_nv12_frames %.2f\n", double(memory) / kFrame);
      uint32_t *set_param = nullptr;
      encoder->GetEncodeParam(ENCODE_PARAM_SET_PARAM_REGS, &set_param);
      const FeedPath paths[] = {{"in_place", kWidth, kHeight, 0, 9},
                                {"whole_buffer", kWidth, kHeight, 0, 4},
                                {"per_plane", kWidth, kHeight + 4, 4096, 9},
                                {"row_by_row", kWidth + 64, kHeight, 0, 9}};
      const int out_fd = driver.MakeDmaBuf(kFrame);
      _VPUResource output{};
      output.dma_fd = out_fd;
      output.size = kFrame;
      for (const FeedPath &path : paths) {
        const uint32_t chroma_at = path.pitch * path.height + path.chroma_gap;
        const uint32_t size = chroma_at + path.pitch * kHeight / 2 + path.chroma_gap;
        const int in_fd = driver.MakeDmaBuf(size);
        _VPUResource input{};
        input.dma_fd = in_fd;
        input.size = size;
        input.format = kCodecPixFmtNV12;
        input.height = path.height;
        input.pitch[0] = input.pitch[1] = path.pitch;
        input.offset[1] = chroma_at;
        set_param[6] = (set_param[6] & ~0xFFu) | path.preset;
        EncodeInfoEx info{};
        info.input_resource = &input;
        info.output_resource = &output;
        info.src_format = kCodecPixFmtNV12;
        // A first picture sends the preset's parameter change.
        encoder->Encode(info);
        const double busy = core.BusySeconds();
        const Clock::time_point start = Clock::now();
        int failed = 0;
        for (int i = 0; i < pictures; ++i)
          failed += encoder->Encode(info) != 0;
        const double library_s = Seconds(start) - (core.BusySeconds() - busy);
        std::printf("library_us_per_picture %s %.1f%s\n", path.name, library_s * 1e6 / pictures,
                    failed ? " (failures)" : "");
        OsSeam().close(in_fd);
      }
      OsSeam().close(out_fd);
      encoder->DestroyEncoder();
    }
    _DESTROY_DEVICE_ARGS destroy{0, encoder};
    device.DestroyCodecDevice(destroy);
  }
  InstallOsSeam(nullptr);
  return status == 0 ? 0 : 1;
}
