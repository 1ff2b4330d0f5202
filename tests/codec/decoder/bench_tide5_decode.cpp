// Host-side cost of decoding through IDecoder (scripts/bench-tide5-
// decode.sh): a stand-in TIDE517 node, then a stand-in CALA955 node, whose
// core only signals fences, so what is measured is the library's own work
// per picture (copies, command generation, submission, fences), with the
// core's own time taken out. Prints per-picture cost, the first Decode's
// set-up cost and the decoder's device memory in NV12 frames; the CALA955
// figures carry the prefix "cala955_".
//
//   bench_tide5_decode STREAM.264
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cala955_core.h"
#include "chip_device.h"
#include "os_seam.h"
#include "split_pictures.h"
#include "tide5_core.h"
#include "vpu_standin.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Bytes of every buffer the driver allocated or exported since the trace
// was cleared.
uint64_t DeviceBytes(const vpu_standin::StandIn &driver) {
  uint64_t total = 0;
  for (const std::string &line : driver.Trace()) {
    for (const std::string key : {"EXPORT_DMA_BUFFER {size=", "ALLOC_DMA_BUFFER {size="}) {
      const size_t at = line.find(key);
      if (at != std::string::npos && line.compare(line.size() - 4, 4, " = 0") == 0)
        total += std::stoull(line.substr(at + key.size()));
    }
  }
  return total;
}

// Decodes the pictures on a stand-in node of product whose core only counts
// them, and prints the figures, each name after prefix.
int Measure(const std::vector<std::vector<uint8_t>> &pictures, uint32_t product,
            const char *prefix) {
  vpu_standin::NodeConfig node;
  node.product_code = product;
  node.chip_flags = 1;
  node.visible_limit = 0x7fffffff;
  node.visiblemem_free = 4096;
  node.invisiblemem_free = 4096;
  vpu_standin::StandIn driver({node});
  std::unique_ptr<vpu_standin::Tide5Core> tide;
  std::unique_ptr<vpu_standin::Cala955Core> cala;
  if (product == 0x9800) {
    cala = std::make_unique<vpu_standin::Cala955Core>(driver, 0);
    cala->knobs().no_picture = true;
  } else {
    tide = std::make_unique<vpu_standin::Tide5Core>(driver, 0, product);
    tide->knobs().no_picture = true;
  }
  auto core_seconds = [&]() { return cala ? cala->BusySeconds() : tide->BusySeconds(); };
  InstallOsSeam(&driver.SeamTable());
  int status = 0;
  {
    ChipDevice device(-1, 1);
    std::vector<_VPUResource *> outputs(4, nullptr);
    for (_VPUResource *&output : outputs) {
      _CREATE_VPU_RESOURCE_ARGS args{};
      args.width = 1920;
      args.height = 1080;
      args.format = kCodecPixFmtNV12;
      args.resource = &output;
      args.flags = kVPUResourceFlagVpu;
      args.domain = 1;
      device.CreateVPUResource(args);
    }
    driver.ClearTrace();
    void *codec = nullptr;
    _CREATE_DEVICE_ARGS create{};
    create.is_decoder = 1;
    create.codec = &codec;
    device.CreateCodecDevice(create);
    auto *decoder = static_cast<IDecoder *>(codec);
    InitialParam_t init{};
    init.codec_type = kCodecTypeAvc;
    init.pixel_format = kCodecPixFmtNV12;
    init.own_output_pool = true;
    status |= decoder->CreateDecoder(init);

    auto decode = [&](size_t i) {
      DecodeParam_t param{};
      param.bits_buf.base_addr = reinterpret_cast<uintptr_t>(pictures[i].data());
      param.bits_buf.size = static_cast<uint32_t>(pictures[i].size());
      param.output = outputs[i % outputs.size()];
      return decoder->Decode(param);
    };
    double core_before = core_seconds();
    Clock::time_point start = Clock::now();
    status |= decode(0);
    const double setup = Seconds(start) - (core_seconds() - core_before);
    const uint64_t memory = DeviceBytes(driver);
    driver.ClearTrace();

    core_before = core_seconds();
    start = Clock::now();
    for (size_t i = 1; i < pictures.size(); ++i)
      status |= decode(i);
    const double per_picture = (Seconds(start) - (core_seconds() - core_before)) /
                               static_cast<double>(pictures.size() - 1);

    std::printf("%spictures %zu\n", prefix, pictures.size());
    std::printf("%slibrary_us_per_picture %.2f\n", prefix, per_picture * 1e6);
    std::printf("%sfirst_decode_setup_ms %.3f\n", prefix, setup * 1e3);
    std::printf("%sdevice_memory_nv12_frames %.2f\n", prefix,
                static_cast<double>(memory) / outputs[0]->size);
    decoder->Destroy();
    _DESTROY_DEVICE_ARGS destroy{1, decoder};
    device.DestroyCodecDevice(destroy);
    for (_VPUResource *output : outputs) {
      _DESTROY_VPU_RESOURCE_ARGS args{output, 0};
      device.DestroyVPUResource(args);
    }
  }
  InstallOsSeam(nullptr);
  return status;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s STREAM.264\n", argv[0]);
    return 2;
  }
  const std::vector<std::vector<uint8_t>> pictures =
      decoder_test::SplitPictures(decoder_test::ReadFile(argv[1]), AV_CODEC_ID_H264);
  if (pictures.size() < 2) {
    std::fprintf(stderr, "too few pictures\n");
    return 1;
  }
  int status = Measure(pictures, 0x5170, "");
  status |= Measure(pictures, 0x9800, "cala955_");
  return status == 0 ? 0 : 1;
}
