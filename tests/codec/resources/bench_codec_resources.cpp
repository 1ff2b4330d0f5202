// Host cost of video-memory resources through ChipDevice on the stand-ins,
// each figure beside a baseline doing the same memory work directly, the two
// timed in turn (bench_pairs.h). Prints medians and ratios with their
// spread; judges nothing. Argument: the stand-in simulation model's file.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_pairs.h"
#include "chip_device.h"
#include "drm_standin.h"
#include "os_seam.h"
#include "resource_ipcmodel.h"
#include "vpu_standin.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::PrintRateRow;
using bench::PrintRow;
using bench::TimePair;

// A failed call (a negative status) ends the benchmark with status 1: its
// time would be a figure for work that was not done.
int g_failures = 0;
void Check(int status, const char *what) {
  if (status < 0 && g_failures++ == 0)
    std::fprintf(stderr, "bench_codec_resources: %s failed (%d)\n", what, status);
}

std::string g_libdrm;
void *MapDlopen(const char *file, int mode) {
  if (file && std::strncmp(file, "libdrm.so", 9) == 0)
    return std::strcmp(file, "libdrm.so") == 0 ? ::dlopen(g_libdrm.c_str(), mode) : nullptr;
  return ::dlopen(file, mode);
}

_CREATE_VPU_RESOURCE_ARGS Frame(_VPUResource **out, uint32_t flags, uint32_t format = 2,
                                uint32_t size = 0) {
  _CREATE_VPU_RESOURCE_ARGS args{};
  args.width = 1920;
  args.height = 1080;
  args.format = format;
  args.size = size;
  args.resource = out;
  args.flags = flags;
  args.domain = 1;
  return args;
}

} // namespace

int main(int argc, char **argv) {
  if (argc > 1)
    IPCModelLibraryLoad(argv[1]);
  vpu_standin::NodeConfig config;
  config.index = 0;
  vpu_standin::StandIn standin({config});
  standin.SetTracing(false); // a fence wait per copy would trace millions of polls
  OsSeamTable table = standin.SeamTable();
  table.dlopen = MapDlopen;
  g_libdrm = drm_standin::LibraryPath();
  InstallOsSeam(&table);
  const int drm_fd = drm_standin::OpenDevice(standin);
  constexpr uint32_t kFrame = 1920 * 1088 * 3 / 2;
  constexpr int kRounds = 21;
  bench::PrintHeader();
  {
    ChipDevice device(drm_fd, 1);
    ChipDevice simulation(uint64_t(0));
    const auto bare = [&] { ::close(standin.MakeDmaBuf(kFrame)); };
    struct Backing {
      const char *name;
      ChipDevice *device;
      uint32_t flags;
    };
    const Backing backings[] = {{"VPU", &device, 0x20}, {"DRM", &device, 0x01}};
    for (const Backing &b : backings) {
      const std::string what = std::string(b.name) + " create+destroy 1080p NV12";
      PrintRow(what, TimePair(
                         kRounds, 15,
                         [&] {
                           _VPUResource *r = nullptr;
                           Check(b.device->CreateVPUResource(Frame(&r, b.flags)), "create");
                           Check(b.device->DestroyVPUResource({r, 0}), "destroy");
                         },
                         bare));
    }
    if (gIPCmodelLibCtx.loaded) {
      // The same memory work: a zeroed model block and a host copy.
      volatile uint8_t sink = 0;
      const auto bare_model = [&] {
        std::vector<uint8_t> model(kFrame, 0);
        auto *host = static_cast<uint8_t *>(std::malloc(kFrame));
        host[kFrame - 1] = model[kFrame - 1];
        sink = host[kFrame - 1];
        std::free(host);
      };
      PrintRow("simulation create+destroy 1080p NV12",
               TimePair(
                   kRounds, 15,
                   [&] {
                     _VPUResource *r = nullptr;
                     Check(simulation.CreateVPUResource(Frame(&r, 0x20)), "create");
                     Check(simulation.DestroyVPUResource({r, 0}), "destroy");
                   },
                   bare_model));
      (void)sink;
    } else {
      std::printf("simulation: no model given\n");
    }

    for (uint32_t flags : {0x20u, 0x01u}) {
      _VPUResource *r = nullptr;
      const int created = device.CreateVPUResource(Frame(&r, flags));
      Check(created, "create");
      if (created < 0)
        continue;
      // The plain copy's destination is offset from the source so that the
      // two do not alias in the cache by 4 KiB strides.
      std::vector<uint8_t> host(kFrame, 1), copy_store(kFrame + 4096);
      uint8_t *const copy = copy_store.data() + 256;
      for (uint32_t size : {2048u, 65536u, kFrame}) {
        const int batch = size == kFrame ? 3 : 200;
        const auto base = [&] { std::memcpy(copy, host.data(), size); };
        const std::string tag = std::string(flags & 1 ? "DRM " : "VPU ") + std::to_string(size);
        PrintRateRow(tag + " B write against memcpy", size,
                     TimePair(
                         kRounds, batch,
                         [&] { Check(device.WriteResource(r, host.data(), int(size)), "write"); },
                         base));
        PrintRateRow(tag + " B read against memcpy", size,
                     TimePair(
                         kRounds, batch,
                         [&] { Check(device.ReadResource(host.data(), r, int(size)), "read"); },
                         base));
      }
      device.DestroyVPUResource({r, 0});
    }

    // One destroy among many adopted dma-bufs: the import list stays short.
    for (int alive : {1, 1000}) {
      std::vector<int> fds;
      std::vector<_VPUResource *> adopted;
      for (int i = 0; i < alive; ++i) {
        const int fd = standin.MakeDmaBuf(4096);
        _VPUResource *r = nullptr;
        _CREATE_VPU_RESOURCE_ARGS args = Frame(&r, 1 | kVPUResourceKindDmaBuf, 0, 4096);
        args.external = static_cast<uint32_t>(fd);
        if (fd >= 0 && device.CreateVPUResource(args) == 0) {
          fds.push_back(fd);
          adopted.push_back(r);
        }
      }
      // Only the destroys are timed; the stand-in's own placement cost grows
      // with the buffers alive and is left out.
      constexpr int kDestroys = 50;
      std::vector<int> timed_fds;
      std::vector<_VPUResource *> timed;
      for (int i = 0; i < kDestroys; ++i) {
        const int fd = standin.MakeDmaBuf(4096);
        _VPUResource *r = nullptr;
        _CREATE_VPU_RESOURCE_ARGS args = Frame(&r, 1 | kVPUResourceKindDmaBuf, 0, 4096);
        args.external = static_cast<uint32_t>(fd);
        if (fd >= 0 && device.CreateVPUResource(args) == 0)
          timed.push_back(r);
        timed_fds.push_back(fd);
      }
      const Clock::time_point start = Clock::now();
      for (_VPUResource *r : timed)
        device.DestroyVPUResource({r, 0});
      const double ns =
          std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kDestroys;
      for (int fd : timed_fds)
        OsSeam().close(fd);
      std::printf("%-44s %12.0f ns (%d adopted alive)\n", "destroy one adopted dma-buf", ns, alive);
      for (_VPUResource *r : adopted)
        device.DestroyVPUResource({r, 0});
      for (int fd : fds)
        OsSeam().close(fd);
    }
  }
  drm_standin::CloseDevice(drm_fd);
  InstallOsSeam(nullptr);
  return g_failures ? 1 : 0;
}
