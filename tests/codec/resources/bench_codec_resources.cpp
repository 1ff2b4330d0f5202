// Host cost of video-memory resources through ChipDevice on the stand-ins,
// each figure beside a baseline doing the same memory work directly. Prints
// ratios; never fails. Argument: the stand-in simulation model's file.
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

#include "chip_device.h"
#include "drm_standin.h"
#include "os_seam.h"
#include "resource_ipcmodel.h"
#include "vpu_standin.h"

namespace {

using Clock = std::chrono::steady_clock;

double NsPerOp(int n, const std::function<void()> &fn) {
  fn();
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < n; ++i)
    fn();
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / n;
}

void Row(const char *what, double ns, double baseline_ns) {
  std::printf("%-44s %12.0f ns %12.0f ns %8.2fx\n", what, ns, baseline_ns, ns / baseline_ns);
}

void RateRow(const std::string &what, uint32_t bytes, double ns, double baseline_ns) {
  const double mbs = bytes / ns * 1e3, baseline_mbs = bytes / baseline_ns * 1e3;
  std::printf("%-44s %10.0f MB/s %10.0f MB/s %8.2fx\n", what.c_str(), mbs, baseline_mbs,
              mbs / baseline_mbs);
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
  OsSeamTable table = standin.SeamTable();
  table.dlopen = MapDlopen;
  g_libdrm = drm_standin::LibraryPath();
  InstallOsSeam(&table);
  const int drm_fd = drm_standin::OpenDevice(standin);
  constexpr uint32_t kFrame = 1920 * 1088 * 3 / 2;
  constexpr int kN = 300;
  std::printf("%-44s %15s %15s %9s\n", "operation", "library", "baseline", "ratio");
  {
    ChipDevice device(drm_fd, 1);
    ChipDevice simulation(uint64_t(0));
    const double bare = NsPerOp(kN, [&] { ::close(standin.MakeDmaBuf(kFrame)); });
    struct Backing {
      const char *name;
      ChipDevice *device;
      uint32_t flags;
    };
    const Backing backings[] = {{"VPU", &device, 0x20}, {"DRM", &device, 0x01}};
    for (const Backing &b : backings) {
      const std::string what = std::string(b.name) + " create+destroy 1080p NV12";
      Row(what.c_str(),
          NsPerOp(kN,
                  [&] {
                    _VPUResource *r = nullptr;
                    if (b.device->CreateVPUResource(Frame(&r, b.flags)) == 0)
                      b.device->DestroyVPUResource({r, 0});
                  }),
          bare);
    }
    if (gIPCmodelLibCtx.loaded) {
      // The same memory work: a zeroed model block and a host copy.
      volatile uint8_t sink = 0;
      const double bare_model = NsPerOp(kN, [&] {
        std::vector<uint8_t> model(kFrame, 0);
        auto *host = static_cast<uint8_t *>(std::malloc(kFrame));
        host[kFrame - 1] = model[kFrame - 1];
        sink = host[kFrame - 1];
        std::free(host);
      });
      (void)sink;
      Row("simulation create+destroy 1080p NV12",
          NsPerOp(kN,
                  [&] {
                    _VPUResource *r = nullptr;
                    if (simulation.CreateVPUResource(Frame(&r, 0x20)) == 0)
                      simulation.DestroyVPUResource({r, 0});
                  }),
          bare_model);
    } else {
      std::printf("simulation: no model given\n");
    }

    for (uint32_t flags : {0x20u, 0x01u}) {
      _VPUResource *r = nullptr;
      if (device.CreateVPUResource(Frame(&r, flags)) != 0)
        continue;
      std::vector<uint8_t> host(kFrame, 1), copy(kFrame);
      for (uint32_t size : {2048u, 65536u, kFrame}) {
        const double base = NsPerOp(kN, [&] { std::memcpy(copy.data(), host.data(), size); });
        const std::string tag = std::string(flags & 1 ? "DRM " : "VPU ") + std::to_string(size);
        RateRow(tag + " B write", size,
                NsPerOp(kN, [&] { device.WriteResource(r, host.data(), int(size)); }), base);
        RateRow(tag + " B read", size,
                NsPerOp(kN, [&] { device.ReadResource(host.data(), r, int(size)); }), base);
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
  return 0;
}
