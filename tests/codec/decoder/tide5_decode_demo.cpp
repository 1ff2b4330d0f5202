// A decode session through the library on a stand-in node: splits an H.264
// or H.265 Annex B stream into pictures, decodes each into an NV12 surface
// made by the device, waits for it, reads it back and prints its checksum.
// Pictures are decoded by libavcodec inside the stand-in core.
//
//   tide5_decode_demo STREAM [hevc] [--core=TIDE517|CALA955]
//
// The default core is TIDE517 on /dev/vpu0. With CALA955 the stand-in has a
// TIDE517 node vpu0 and a CALA955 node vpu1; a CALA955 node is never chosen
// by itself, so the codec's node is the one "VPU_NODE" names (1 when unset),
// passed as the node index of a device without DRM.
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

uint32_t Fnv1a(const uint8_t *data, size_t size, uint32_t hash = 2166136261u) {
  for (size_t i = 0; i < size; ++i)
    hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

int Run(const char *path, bool hevc, bool cala955) {
  const std::vector<std::vector<uint8_t>> pictures = decoder_test::SplitPictures(
      decoder_test::ReadFile(path), hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
  if (pictures.empty()) {
    std::fprintf(stderr, "no pictures in %s\n", path);
    return 1;
  }

  vpu_standin::NodeConfig node;
  node.product_code = 0x5170;
  node.chip_flags = 1;
  node.visible_limit = 0x7fffffff;
  vpu_standin::NodeConfig cala_node = node;
  cala_node.index = 1;
  cala_node.product_code = 0x9800;
  std::vector<vpu_standin::NodeConfig> nodes{node};
  if (cala955)
    nodes.push_back(cala_node);
  vpu_standin::StandIn driver(nodes);
  vpu_standin::Tide5Core core(driver, 0, node.product_code);
  core.knobs().decode_with_libavcodec = true;
  std::unique_ptr<vpu_standin::Cala955Core> cala;
  if (cala955) {
    cala = std::make_unique<vpu_standin::Cala955Core>(driver, 1);
    cala->knobs().decode_with_libavcodec = true;
  }
  const char *named = std::getenv("VPU_NODE");
  const int32_t node_index = cala955 ? (named ? std::atoi(named) : 1) : 0;
  InstallOsSeam(&driver.SeamTable());

  int status = 0;
  {
    ChipDevice device(-1, 1);
    void *codec = nullptr;
    _CREATE_DEVICE_ARGS create{};
    create.is_decoder = 1;
    create.codec_type = hevc ? kCodecTypeHevc : kCodecTypeAvc;
    create.codec = &codec;
    create.node_index = node_index;
    if (device.CreateCodecDevice(create) != 0)
      return 1;
    auto *decoder = static_cast<IDecoder *>(codec);
    InitialParam_t init{};
    init.codec_type = create.codec_type;
    init.pixel_format = kCodecPixFmtNV12;
    init.own_output_pool = true;
    status = decoder->CreateDecoder(init);
    size_t decoded = 0;
    for (size_t i = 0; status == kCodecStatusSuccess && i < pictures.size(); ++i) {
      _VPUResource *output = nullptr;
      _CREATE_VPU_RESOURCE_ARGS args{};
      args.width = 320; // the demo streams are 320x240
      args.height = 240;
      args.format = kCodecPixFmtNV12;
      args.resource = &output;
      args.flags = kVPUResourceFlagVpu;
      args.domain = 1;
      if (device.CreateVPUResource(args) != 0) {
        status = 1;
        break;
      }
      DecodeParam_t param{};
      param.bits_buf.base_addr = reinterpret_cast<uintptr_t>(pictures[i].data());
      param.bits_buf.size = static_cast<uint32_t>(pictures[i].size());
      param.bits_buf.stream_end = i + 1 == pictures.size();
      param.output = output;
      status = decoder->Decode(param);
      std::vector<uint8_t> bytes(output->size);
      if (status == kCodecStatusSuccess && Sync(10000, output->dma_fd) == 0 &&
          device.ReadResource(bytes.data(), output, static_cast<int32_t>(bytes.size())) == 0) {
        // The visible rows only: luma, then interleaved chroma.
        uint32_t hash = 2166136261u;
        for (uint32_t y = 0; y < 240; ++y)
          hash = Fnv1a(bytes.data() + output->offset[0] + size_t{y} * output->pitch[0], 320, hash);
        for (uint32_t y = 0; y < 120; ++y)
          hash = Fnv1a(bytes.data() + output->offset[1] + size_t{y} * output->pitch[1], 320, hash);
        std::printf("picture %zu: %zu bytes in, checksum %08x\n", i, pictures[i].size(), hash);
        ++decoded;
      }
      _DESTROY_VPU_RESOURCE_ARGS destroy{output, 0};
      device.DestroyVPUResource(destroy);
    }
    std::printf("%zu of %zu pictures decoded\n", decoded, pictures.size());
    decoder->Destroy();
    _DESTROY_DEVICE_ARGS destroy{1, decoder};
    device.DestroyCodecDevice(destroy);
  }
  InstallOsSeam(nullptr);
  return status == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  bool hevc = false;
  bool cala955 = false;
  const char *stream = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "hevc") == 0) {
      hevc = true;
    } else if (std::strcmp(argv[i], "--core=CALA955") == 0) {
      cala955 = true;
    } else if (std::strcmp(argv[i], "--core=TIDE517") == 0) {
      cala955 = false;
    } else if (!stream && argv[i][0] != '-') {
      stream = argv[i];
    } else {
      stream = nullptr;
      break;
    }
  }
  if (!stream || (hevc && cala955)) {
    std::fprintf(stderr, "usage: %s STREAM [hevc] [--core=TIDE517|CALA955] (CALA955: H.264)\n",
                 argv[0]);
    return 2;
  }
  return Run(stream, hevc, cala955);
}
