#include "fence_watch.h"

#include <atomic>

#include "chip_device.h"

namespace {

std::atomic<uint64_t> gFenceSubmissions{0};

uint64_t &WatchWord(_VPUResource &resource) { return resource.reserved1[1]; }

} // namespace

void NoteFenceSubmission() { gFenceSubmissions.fetch_add(1, std::memory_order_acq_rel); }

int32_t WaitBeforeCopy(_VPUResource &resource, int32_t dma_fd, uint32_t timeout_ms) {
  uint64_t &word = WatchWord(resource);
  // Read before the wait: a submission after this point moves the count
  // past what is recorded, so the next copy waits for it.
  const uint64_t submissions = gFenceSubmissions.load(std::memory_order_acquire);
  if (word == submissions + 1)
    return 0;
  const int32_t result = Sync(timeout_ms, dma_fd);
  word = result == 0 ? submissions + 1 : 0;
  return result;
}

void ForgetFences(_VPUResource &resource) { WatchWord(resource) = 0; }
