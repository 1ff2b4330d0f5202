// Host cost of device buffers on the stand-in driver, each figure beside a
// baseline doing the same memory work directly. Prints ratios; never fails.
// Run through scripts/bench-codec-buffers.sh.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "buffer_manager.h"
#include "device_interaction.h"
#include "os_seam.h"
#include "vpu_standin.h"

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds per call of fn over n calls.
double NsPerOp(int n, const std::function<void()> &fn) {
  fn(); // warm up
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < n; ++i)
    fn();
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / n;
}

// What the stand-in does for one buffer of size bytes, called directly.
void RawBuffer(uint32_t size) {
  const int fd = memfd_create("bench", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0)
    return;
  void *map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map != MAP_FAILED)
    munmap(map, size);
  close(fd);
}

void Row(const char *what, double ns, double baseline_ns) {
  std::printf("%-40s %12.0f ns %12.0f ns %8.2fx\n", what, ns, baseline_ns, ns / baseline_ns);
}

void RateRow(const char *what, uint32_t bytes, double ns, double baseline_ns) {
  const double mbs = bytes / ns * 1e3;
  const double baseline_mbs = bytes / baseline_ns * 1e3;
  std::printf("%-40s %10.0f MB/s %10.0f MB/s %8.2fx\n", what, mbs, baseline_mbs,
              mbs / baseline_mbs);
}

} // namespace

int main() {
  vpu_standin::NodeConfig config;
  config.index = 0;
  config.product_code = 0x6270;
  vpu_standin::StandIn standin({config});
  const OsSeamTable *previous = InstallOsSeam(&standin.SeamTable());
  {
    auto node = std::make_shared<VpuDeviceInteraction>("/dev/vpu0");
    if (!node->VpuDeviceInit()) {
      std::printf("the stand-in node did not open\n");
      InstallOsSeam(previous);
      return 0;
    }
    constexpr uint32_t kSize = 65536;
    constexpr int kN = 2000;
    std::printf("%-40s %15s %15s %9s\n", "operation", "library", "baseline", "ratio");

    const double raw = NsPerOp(kN, [] { RawBuffer(kSize); });
    Row("BufferResource type 1 init+deinit",
        NsPerOp(kN,
                [&] {
                  BufferResource buffer(node, kCodecMemAlloc, 20, nullptr, kSize);
                  buffer.BufferResourceInit();
                }),
        raw);
    Row("BufferResource type 4 init+deinit",
        NsPerOp(kN,
                [&] {
                  BufferResource buffer(node, kCodecMemExport, 20, nullptr, kSize);
                  buffer.BufferResourceInit();
                }),
        raw);
    const int caller_fd = standin.MakeDmaBuf(kSize);
    _VPUResource resource{};
    resource.dma_fd = caller_fd;
    resource.size = kSize;
    const double raw_map = NsPerOp(kN, [&] {
      void *map = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, caller_fd, 0);
      if (map != MAP_FAILED)
        munmap(map, kSize);
    });
    Row("BufferResource type 0 init+deinit",
        NsPerOp(kN,
                [&] {
                  BufferResource buffer(node, kCodecMemWrapResource, 0, &resource, 0);
                  buffer.BufferResourceInit();
                }),
        raw_map);

    // Imports: the import list is searched by dev_addr on every destroy.
    auto import_destroy = [&](int fd) {
      vpudrv_buffer_t buf{};
      buf.dma_fd = fd;
      node->ImportDmaBuffer(buf, kSize);
      node->DestroyDmaBuffer(buf);
    };
    const double one = NsPerOp(kN, [&] { import_destroy(caller_fd); });
    std::vector<int> others;
    std::vector<vpudrv_buffer_t> live;
    for (int i = 0; i < 1000; ++i) {
      vpudrv_buffer_t buf{};
      buf.dma_fd = standin.MakeDmaBuf(4096);
      others.push_back(buf.dma_fd);
      if (node->ImportDmaBuffer(buf, 4096))
        live.push_back(buf);
    }
    const double many = NsPerOp(kN, [&] { import_destroy(caller_fd); });
    // The oldest import sits at the end of the list.
    const double oldest = NsPerOp(kN, [&] {
      vpudrv_buffer_t &buf = live.front();
      node->DestroyDmaBuffer(buf);
      buf = {};
      buf.dma_fd = others.front();
      node->ImportDmaBuffer(buf, 4096);
      std::rotate(live.begin(), live.begin() + 1, live.end());
      std::rotate(others.begin(), others.begin() + 1, others.end());
    });
    Row("Import+Destroy, 1000 live vs 1 live", many, one);
    Row("Destroy oldest+Import, 1000 live vs 1", oldest, one);
    for (vpudrv_buffer_t &buf : live)
      node->DestroyDmaBuffer(buf);
    for (int fd : others)
      OsSeam().close(fd);
    OsSeam().close(caller_fd);

    // CPU-path copies against memcpy.
    BufferResource buffer(node, kCodecMemAlloc, 20, nullptr, kSize);
    buffer.BufferResourceInit();
    // The plain destination is offset from the source so that the two do not
    // alias in the cache by 4 KiB strides, which would slow memcpy down.
    std::vector<uint8_t> host(kSize, 0x5a), plain_store(kSize + 4096);
    uint8_t *const plain = plain_store.data() + 256;
    const double in = NsPerOp(kN, [&] { buffer.CopyResourceFromVirt(0, host.data(), kSize); });
    const double in_memcpy = NsPerOp(kN, [&] { std::memcpy(plain, host.data(), kSize); });
    RateRow("CopyResourceFromVirt 65536 vs memcpy", kSize, in, in_memcpy);
    const double out = NsPerOp(kN * 10, [&] { buffer.CopyResourceToVirt(0, host.data(), 2048); });
    const double out_memcpy = NsPerOp(kN * 10, [&] { std::memcpy(host.data(), plain, 2048); });
    RateRow("CopyResourceToVirt 2048 vs memcpy", 2048, out, out_memcpy);
  }
  InstallOsSeam(previous);
  const vpu_standin::LiveReport report = standin.Report();
  if (!report.empty())
    std::printf("left live on the stand-in:\n%s", report.ToString().c_str());
  return 0;
}
