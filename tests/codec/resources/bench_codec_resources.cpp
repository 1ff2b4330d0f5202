// Host cost of video-memory resources through ChipDevice on the stand-ins,
// each figure beside a baseline doing the same memory work directly, the two
// timed in turn (bench_pairs.h). Prints medians and ratios with their
// spread; judges nothing. Argument: the stand-in simulation model's file.
#include <dlfcn.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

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

using bench::BatchNs;
using bench::PrintRateRow;
using bench::PrintRow;
using bench::TimePair;

// A failed call (a negative status), on either side, ends the benchmark
// with status 1: its time would be a figure for work that was not done.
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
  // Copies are short: many rounds of them cost little and steady the medians.
  constexpr int kCopyRounds = 101;
  bench::PrintHeader();
  {
    ChipDevice device(drm_fd, 1);
    ChipDevice simulation(uint64_t(0));
    const auto bare = [&] {
      const int fd = standin.MakeDmaBuf(kFrame);
      Check(fd, "stand-in dma-buf");
      Check(::close(fd), "close");
    };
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
      // The same memory work: a zeroed model block and a host copy. The
      // host block's address escapes, or the compiler may drop the malloc
      // and free of a block that is only touched (it did).
      volatile uintptr_t sink = 0;
      const auto bare_model = [&] {
        std::vector<uint8_t> model(kFrame, 0);
        auto *host = static_cast<uint8_t *>(std::malloc(kFrame));
        Check(host ? 0 : -1, "malloc");
        if (!host)
          return;
        host[kFrame - 1] = model[kFrame - 1];
        sink = reinterpret_cast<uintptr_t>(host) + host[kFrame - 1];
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
      const char *const backing = flags & 1 ? "DRM " : "VPU ";
      for (uint32_t size : {2048u, 65536u, kFrame}) {
        // A frame copy takes long enough to be disturbed by the machine's
        // other work: one per batch keeps the two sides close in time.
        const int batch = size == kFrame ? 1 : 200;
        const int rounds = size == kFrame ? 2 * kCopyRounds : kCopyRounds;
        const auto base = [&] { std::memcpy(copy, host.data(), size); };
        const std::string tag = backing + std::to_string(size);
        PrintRateRow(tag + " B write against memcpy", size,
                     TimePair(
                         rounds, batch,
                         [&] { Check(device.WriteResource(r, host.data(), int(size)), "write"); },
                         base));
        PrintRateRow(tag + " B read against memcpy", size,
                     TimePair(
                         rounds, batch,
                         [&] { Check(device.ReadResource(host.data(), r, int(size)), "read"); },
                         base));
      }
      // Every copy waits on the memory's fence first. The wait alone, and
      // the system call it is on a kernel (the stand-in answers it in
      // process), against the same 2 KiB memcpy.
      const auto base_2k = [&] { std::memcpy(copy, host.data(), 2048); };
      PrintRow(
          std::string(backing) + "fence wait against memcpy 2048 B",
          TimePair(
              kCopyRounds, 200, [&] { Check(Sync(10000, r->dma_fd), "fence wait"); }, base_2k));
      if (flags & 1) {
        const int memfd = memfd_create("bench", MFD_CLOEXEC);
        Check(memfd, "memfd");
        PrintRow("kernel poll(2) against memcpy 2048 B",
                 TimePair(
                     kCopyRounds, 200,
                     [&] {
                       struct pollfd entry = {memfd, POLLOUT, 0};
                       Check(::poll(&entry, 1, 10000) == 1 ? 0 : -1, "poll");
                     },
                     base_2k));
        ::close(memfd);
      }
      Check(device.DestroyVPUResource({r, 0}), "destroy");
    }

    // One destroy among many adopted dma-bufs: the import list stays short.
    // Each round times kDestroys destroys with one other adopted dma-buf
    // alive and with 1000 (which goes first alternates); only the destroys
    // are timed, as the stand-in's own placement cost grows with the
    // buffers alive.
    constexpr int kDestroys = 50;
    const auto make_fds = [&](int count) {
      std::vector<int> fds;
      for (int i = 0; i < count; ++i) {
        const int fd = standin.MakeDmaBuf(4096);
        Check(fd, "stand-in dma-buf");
        fds.push_back(fd);
      }
      return fds;
    };
    const auto adopt = [&](const std::vector<int> &fds) {
      std::vector<_VPUResource *> adopted;
      for (int fd : fds) {
        _VPUResource *r = nullptr;
        _CREATE_VPU_RESOURCE_ARGS args = Frame(&r, 1 | kVPUResourceKindDmaBuf, 0, 4096);
        args.external = static_cast<uint32_t>(fd);
        Check(device.CreateVPUResource(args), "adopt");
        if (r)
          adopted.push_back(r);
      }
      return adopted;
    };
    const auto destroy = [&](const std::vector<_VPUResource *> &adopted) {
      for (_VPUResource *r : adopted)
        Check(device.DestroyVPUResource({r, 0}), "destroy adopted");
    };
    const std::vector<int> timed_fds = make_fds(kDestroys);
    const std::vector<int> other_fds = make_fds(1000);
    const auto timed_destroys = [&](size_t alive) {
      const std::vector<_VPUResource *> others =
          adopt(std::vector<int>(other_fds.begin(), other_fds.begin() + alive));
      const std::vector<_VPUResource *> timed = adopt(timed_fds);
      if (timed.size() != timed_fds.size()) { // reported by adopt
        destroy(timed);
        destroy(others);
        return 0.0;
      }
      size_t next = 0;
      const double ns = BatchNs(kDestroys, [&] {
        Check(device.DestroyVPUResource({timed[next++], 0}), "destroy");
      });
      destroy(others);
      return ns;
    };
    std::vector<double> one, many;
    for (int round = 0; round < kRounds; ++round) {
      if (round % 2 == 0) {
        one.push_back(timed_destroys(1));
        many.push_back(timed_destroys(1000));
      } else {
        many.push_back(timed_destroys(1000));
        one.push_back(timed_destroys(1));
      }
    }
    PrintRow("destroy adopted dma-buf, 1000 alive vs 1", bench::Summarize(many, one));
    for (int fd : timed_fds)
      Check(OsSeam().close(fd), "close");
    for (int fd : other_fds)
      Check(OsSeam().close(fd), "close");
  }
  drm_standin::CloseDevice(drm_fd);
  InstallOsSeam(nullptr);
  return g_failures ? 1 : 0;
}
