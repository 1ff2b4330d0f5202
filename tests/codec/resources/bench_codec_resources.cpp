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
#include <memory>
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

// A failed call (a negative status), on either side, ends the benchmark at
// once with status 1: its time would be a figure for work that was not
// done, and the calls after it would fail the same way.
void Check(int status, const char *what) {
  if (status < 0) {
    std::fprintf(stderr, "bench_codec_resources: %s failed (%d)\n", what, status);
    std::exit(1);
  }
}

std::string g_libdrm;
void *MapDlopen(const char *file, int mode) {
  if (file && std::strncmp(file, "libdrm.so", 9) == 0)
    return std::strcmp(file, "libdrm.so") == 0 ? ::dlopen(g_libdrm.c_str(), mode) : nullptr;
  return ::dlopen(file, mode);
}

constexpr uintptr_t kPage = 4096;
uint8_t *PageAligned(uint8_t *p) {
  return reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~(kPage - 1));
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
  // The stand-in never reuses a device address, and its CPU-visible range
  // holds about 1280 frames: the create rows stay well below that.
  constexpr int kRounds = 41;
  constexpr int kSimulationRounds = 21; // each call takes milliseconds
  constexpr int kDestroyRounds = 61;
  // Rounds of copies. The machine's speed for a small copy swings by up to
  // 2x over tenths of a second (other programs on the same cores), so the
  // 2 KiB rows take many rounds of large batches: about two seconds, long
  // enough for their medians to see the swings alike in two runs. A frame
  // copy is bound by the memory bus that the machine's other programs
  // share (its rounds spread 2x): 301 rounds hold its median within
  // about 15% between runs where 101 did not.
  constexpr int kCopyRounds = 301;
  constexpr int kSmallRounds = 2001;
  constexpr int kSmallBatch = 1000;
  bench::PrintHeader();
  {
    ChipDevice device(drm_fd, 1);
    ChipDevice simulation(uint64_t(0));
    // Closed through the seam, as the library closes its own: a plain
    // close would leave the buffer listed on the stand-in, and a thousand
    // of them slow every later poll of the stand-in's lists.
    const auto bare = [&] {
      const int fd = standin.MakeDmaBuf(kFrame);
      Check(fd, "stand-in dma-buf");
      Check(OsSeam().close(fd), "close");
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
        host[kFrame - 1] = model[kFrame - 1];
        sink = reinterpret_cast<uintptr_t>(host) + host[kFrame - 1];
        std::free(host);
      };
      PrintRow("simulation create+destroy 1080p NV12",
               TimePair(
                   kSimulationRounds, 15,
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

    // The copies of both backings, and the fence wait before each copy,
    // taken round by round across the rows. The baseline copies the same
    // bytes between the same addresses, the host block and the resource's
    // own mapping, in the same direction. How fast a small copy runs
    // depends on where its two ends lie (the processor picks cache ways by
    // address; one placement is up to 2x slower than another), so the
    // small rows go through kPlacements resources of each backing in turn,
    // call by call on both sides, and every run sees the same mix.
    // The host block starts 256 bytes into a page: at 16 bytes (as malloc
    // places it) a copy out of a page start would stall on 4 KiB aliasing,
    // the library's and the baseline's alike.
    constexpr size_t kPlacements = 8;
    std::vector<uint8_t> host_store(kFrame + 2 * kPage);
    uint8_t *const host = PageAligned(host_store.data()) + 256;
    std::memset(host, 1, kFrame);
    const int memfd = memfd_create("bench", MFD_CLOEXEC);
    Check(memfd, "memfd");
    struct Placed {
      _VPUResource *resource;
      uint8_t *mapped;
      int fence_fd; // what the fence wait before each copy polls
    };
    // Kept apart so that the rows' references stay valid.
    std::vector<std::vector<Placed>> placements;
    placements.reserve(2);
    // Three groups, each taken in turn on its own: the 2 KiB copies and
    // the fence waits, the kernel's poll, and the large copies. Interleaved
    // with system calls and large copies, the small ones would measure how
    // fast the processor recovers its caches and predictors.
    std::vector<bench::PairRow> small_rows, kernel_rows, large_rows;
    for (uint32_t flags : {0x20u, 0x01u}) {
      placements.emplace_back();
      std::vector<Placed> &placed = placements.back();
      for (size_t i = 0; i < kPlacements; ++i) {
        _VPUResource *r = nullptr;
        Check(device.CreateVPUResource(Frame(&r, flags)), "create");
        // The first copy makes the import whose mapping the copies use.
        Check(device.WriteResource(r, host, 2048), "write");
        auto *const mapped = reinterpret_cast<uint8_t *>(
            static_cast<uintptr_t>(r->codec_buffer ? r->codec_buffer->virt_addr : 0));
        Check(mapped ? 0 : -1, "mapping");
        placed.push_back({r, mapped, r->codec_buffer->dma_fd});
      }
      // The next of the first `spread` placements, on every call of one
      // side of a row.
      const auto turn = [&placed](const std::shared_ptr<size_t> &next,
                                  size_t spread) -> const Placed & {
        return placed[(*next)++ % spread];
      };
      const auto counter = [] { return std::make_shared<size_t>(0); };
      const char *const backing = flags & 1 ? "DRM " : "VPU ";
      for (uint32_t size : {2048u, 65536u, kFrame}) {
        const bool small = size == 2048;
        // A frame copy takes long enough to be disturbed by the machine's
        // other work: one per batch keeps the two sides close in time.
        const int batch = size == kFrame ? 1 : small ? kSmallBatch : 200;
        const size_t spread = small ? kPlacements : 1;
        const std::string tag = backing + std::to_string(size);
        std::vector<bench::PairRow> &rows = small ? small_rows : large_rows;
        rows.push_back({tag + " B write against memcpy", batch,
                        [&device, turn, host, size, ours = counter(), spread] {
                          Check(device.WriteResource(turn(ours, spread).resource, host, int(size)),
                                "write");
                        },
                        [turn, host, size, base = counter(), spread] {
                          std::memcpy(turn(base, spread).mapped, host, size);
                        },
                        double(size)});
        rows.push_back({tag + " B read against memcpy", batch,
                        [&device, turn, host, size, ours = counter(), spread] {
                          Check(device.ReadResource(host, turn(ours, spread).resource, int(size)),
                                "read");
                        },
                        [turn, host, size, base = counter(), spread] {
                          std::memcpy(host, turn(base, spread).mapped, size);
                        },
                        double(size)});
      }
      // Every copy waits on the memory's fence first: the wait alone
      // against the same 2 KiB memcpy.
      const auto base_2k = [turn, host, base = counter()] {
        std::memcpy(turn(base, kPlacements).mapped, host, 2048);
      };
      small_rows.push_back({std::string(backing) + "fence wait against memcpy 2048 B", kSmallBatch,
                            [turn, ours = counter()] {
                              Check(Sync(10000, turn(ours, kPlacements).resource->dma_fd),
                                    "fence wait");
                            },
                            base_2k});
      // The least a copy must do: one poll of its fence, answered by the
      // driver (here the stand-in), and the memcpy. Against it, the 2 KiB
      // copies show what the library adds; the poll alone against memcpy
      // shows what the driver's answer costs.
      const auto fence_poll = [](const Placed &p) {
        struct pollfd entry = {p.fence_fd, POLLOUT, 0};
        Check(OsSeam().poll(&entry, 1, 10000) == 1 ? 0 : -1, "poll");
      };
      small_rows.push_back(
          {std::string(backing) + "2048 B write against poll + memcpy", kSmallBatch,
           [&device, turn, host, ours = counter()] {
             Check(device.WriteResource(turn(ours, kPlacements).resource, host, 2048), "write");
           },
           [turn, host, fence_poll, base = counter()] {
             const Placed &p = turn(base, kPlacements);
             fence_poll(p);
             std::memcpy(p.mapped, host, 2048);
           },
           2048.0});
      small_rows.push_back(
          {std::string(backing) + "2048 B read against poll + memcpy", kSmallBatch,
           [&device, turn, host, ours = counter()] {
             Check(device.ReadResource(host, turn(ours, kPlacements).resource, 2048), "read");
           },
           [turn, host, fence_poll, base = counter()] {
             const Placed &p = turn(base, kPlacements);
             fence_poll(p);
             std::memcpy(host, p.mapped, 2048);
           },
           2048.0});
      small_rows.push_back(
          {std::string(backing) + "driver's poll against memcpy 2048 B", kSmallBatch,
           [turn, fence_poll, ours = counter()] { fence_poll(turn(ours, kPlacements)); }, base_2k});
      if (flags & 1) {
        // What that wait is on a kernel, where it is a system call (the
        // stand-in answers it in process).
        kernel_rows.push_back({"kernel poll(2) against memcpy 2048 B", 200,
                               [memfd] {
                                 struct pollfd entry = {memfd, POLLOUT, 0};
                                 Check(::poll(&entry, 1, 10000) == 1 ? 0 : -1, "poll");
                               },
                               base_2k});
      }
    }
    for (const std::vector<bench::PairRow> *rows : {&small_rows, &kernel_rows, &large_rows})
      bench::PrintRows(
          *rows, bench::TimeRowsInTurn(rows == &small_rows ? kSmallRounds : kCopyRounds, *rows));
    for (const std::vector<Placed> &placed : placements)
      for (const Placed &p : placed)
        Check(device.DestroyVPUResource({p.resource, 0}), "destroy");
    ::close(memfd);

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
    bench::InTurn(
        kDestroyRounds, [&] { one.push_back(timed_destroys(1)); },
        [&] { many.push_back(timed_destroys(1000)); });
    PrintRow("destroy adopted dma-buf, 1000 alive vs 1", bench::Summarize(many, one));
    for (int fd : timed_fds)
      Check(OsSeam().close(fd), "close");
    for (int fd : other_fds)
      Check(OsSeam().close(fd), "close");
  }
  drm_standin::CloseDevice(drm_fd);
  InstallOsSeam(nullptr);
  // What either side left behind has weighed on the rows after it.
  const vpu_standin::LiveReport report = standin.Report();
  if (!report.empty()) {
    std::fprintf(stderr, "bench_codec_resources: left live on the stand-in:\n%s",
                 report.ToString().c_str());
    return 1;
  }
  return 0;
}
