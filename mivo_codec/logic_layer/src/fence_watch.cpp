#include "fence_watch.h"

#include <atomic>

#include "chip_device.h"

namespace {

constexpr uint64_t kFencesShared = ~uint64_t(0);

std::atomic<uint64_t> g_fence_submissions{0};

uint64_t &WatchWord(_VPUResource &resource) { return resource.reserved1[1]; }

} // namespace

void NoteFenceSubmission() { g_fence_submissions.fetch_add(1, std::memory_order_acq_rel); }

int32_t WaitBeforeCopy(_VPUResource &resource, int32_t dma_fd, uint32_t timeout_ms) {
  uint64_t &word = WatchWord(resource);
  // Read before the wait: a submission after this point moves the count
  // past what is recorded, so the next copy waits for it.
  const uint64_t submissions = g_fence_submissions.load(std::memory_order_acquire);
  if (word == submissions + 1)
    return 0;
  const int32_t result = Sync(timeout_ms, dma_fd);
  if (word != kFencesShared)
    word = result == 0 ? submissions + 1 : 0;
  return result;
}

void ForgetFences(_VPUResource &resource) {
  uint64_t &word = WatchWord(resource);
  if (word != kFencesShared)
    word = 0;
}

void MarkFencesShared(_VPUResource &resource) { WatchWord(resource) = kFencesShared; }
