// Host cost of device buffers on the stand-in driver, each figure beside a
// baseline doing the same memory work directly, the two timed in turn
// (bench_pairs.h). Prints medians and ratios with their spread; judges
// nothing. Run through scripts/bench-codec-buffers.sh.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench_pairs.h"
#include "buffer_manager.h"
#include "device_interaction.h"
#include "os_seam.h"
#include "vpu_standin.h"

namespace {

using bench::BatchNs;
using bench::PrintRateRow;
using bench::PrintRow;
using bench::TimePair;

// A failed call, on either side, ends the benchmark at once with status 1:
// its time would be a figure for work that was not done.
void Check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "bench_codec_buffers: %s failed\n", what);
    std::exit(1);
  }
}

// What the stand-in does for one buffer of size bytes, called directly.
void RawBuffer(uint32_t size) {
  const int fd = memfd_create("bench", MFD_CLOEXEC);
  Check(fd >= 0, "memfd_create");
  Check(ftruncate(fd, size) == 0, "ftruncate");
  void *map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  Check(map != MAP_FAILED, "mmap");
  munmap(map, size);
  close(fd);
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
      std::fprintf(stderr, "bench_codec_buffers: the stand-in node did not open\n");
      InstallOsSeam(previous);
      return 1;
    }
    constexpr uint32_t kSize = 65536;
    constexpr int kRounds = 61;
    constexpr int kBatch = 100;
    bench::PrintHeader();

    const auto raw = [] { RawBuffer(kSize); };
    PrintRow("BufferResource type 1 init+deinit",
             TimePair(
                 kRounds, kBatch,
                 [&] {
                   BufferResource buffer(node, kCodecMemAlloc, 20, nullptr, kSize);
                   Check(buffer.BufferResourceInit(), "type 1 init");
                 },
                 raw));
    PrintRow("BufferResource type 4 init+deinit",
             TimePair(
                 kRounds, kBatch,
                 [&] {
                   BufferResource buffer(node, kCodecMemExport, 20, nullptr, kSize);
                   Check(buffer.BufferResourceInit(), "type 4 init");
                 },
                 raw));
    const int caller_fd = standin.MakeDmaBuf(kSize);
    Check(caller_fd >= 0, "stand-in dma-buf");
    _VPUResource resource{};
    resource.dma_fd = caller_fd;
    resource.size = kSize;
    PrintRow("BufferResource type 0 init+deinit",
             TimePair(
                 kRounds, kBatch,
                 [&] {
                   BufferResource buffer(node, kCodecMemWrapResource, 0, &resource, 0);
                   Check(buffer.BufferResourceInit(), "type 0 init");
                 },
                 [&] {
                   void *map =
                       mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, caller_fd, 0);
                   Check(map != MAP_FAILED, "mmap");
                   munmap(map, kSize);
                 }));

    // Imports: the import list is searched by dev_addr on every destroy.
    // Each round times one import and destroy with only it alive, and with
    // 1000 other imports alive (made and ended around the timing) together
    // with the destroy of the oldest of those with a new import in its
    // place; which of the two goes first alternates.
    auto import_destroy = [&] {
      vpudrv_buffer_t buf{};
      buf.dma_fd = caller_fd;
      Check(node->ImportDmaBuffer(buf, kSize), "import");
      Check(node->DestroyDmaBuffer(buf), "destroy");
    };
    std::vector<int> others;
    for (int i = 0; i < 1000; ++i) {
      others.push_back(standin.MakeDmaBuf(4096));
      Check(others.back() >= 0, "stand-in dma-buf");
    }
    std::vector<double> one, many, oldest;
    const auto with_many = [&] {
      std::vector<vpudrv_buffer_t> live;
      for (int fd : others) {
        vpudrv_buffer_t buf{};
        buf.dma_fd = fd;
        if (node->ImportDmaBuffer(buf, 4096))
          live.push_back(buf);
      }
      Check(live.size() == others.size(), "1000 imports");
      many.push_back(BatchNs(kBatch, import_destroy));
      // The oldest import sits at the end of the list.
      size_t next = 0;
      oldest.push_back(BatchNs(kBatch, [&] {
        vpudrv_buffer_t &buf = live[next % live.size()];
        const int fd = buf.dma_fd;
        Check(node->DestroyDmaBuffer(buf), "destroy oldest");
        buf = {};
        buf.dma_fd = fd;
        Check(node->ImportDmaBuffer(buf, 4096), "import again");
        ++next;
      }));
      for (vpudrv_buffer_t &buf : live)
        Check(node->DestroyDmaBuffer(buf), "destroy");
    };
    import_destroy();
    bench::InTurn(
        kRounds, [&] { one.push_back(BatchNs(kBatch, import_destroy)); }, with_many);
    PrintRow("Import+Destroy, 1000 live vs 1 live", bench::Summarize(many, one));
    PrintRow("Destroy oldest+Import, 1000 live vs 1", bench::Summarize(oldest, one));
    for (int fd : others)
      OsSeam().close(fd);
    OsSeam().close(caller_fd);

    // CPU-path copies against memcpy.
    BufferResource buffer(node, kCodecMemAlloc, 20, nullptr, kSize);
    Check(buffer.BufferResourceInit(), "copy buffer init");
    // The plain destination is offset from the source so that the two do not
    // alias in the cache by 4 KiB strides, which would slow memcpy down.
    std::vector<uint8_t> host(kSize, 0x5a), plain_store(kSize + 4096);
    uint8_t *const plain = plain_store.data() + 256;
    PrintRateRow("CopyResourceFromVirt 65536 vs memcpy", kSize,
                 TimePair(
                     kRounds, kBatch,
                     [&] { Check(buffer.CopyResourceFromVirt(0, host.data(), kSize), "copy in"); },
                     [&] { std::memcpy(plain, host.data(), kSize); }));
    PrintRateRow("CopyResourceToVirt 2048 vs memcpy", 2048,
                 TimePair(
                     kRounds, kBatch * 10,
                     [&] { Check(buffer.CopyResourceToVirt(0, host.data(), 2048), "copy out"); },
                     [&] { std::memcpy(host.data(), plain, 2048); }));
  }
  InstallOsSeam(previous);
  const vpu_standin::LiveReport report = standin.Report();
  if (!report.empty())
    std::printf("left live on the stand-in:\n%s", report.ToString().c_str());
  return 0;
}
