// Stand-in back end: context creation and destruction.
#include "BackendContext.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {
// Guards the set below; the two atomics beside it are read and written without it.
std::mutex liveMutex;
// Contexts handed out and not yet destroyed; a destroy of anything else is
// refused instead of freeing memory twice.
std::set<const KLDPolyvexContext *> &liveContexts() {
  static std::set<const KLDPolyvexContext *> live;
  return live;
}
// Only the variable's presence counts, read once at start-up: set to "0" it still makes creation
// fail, until KLDStandInSetCreateContextFails(0).
std::atomic<bool> createFails{getenv("KLD_STANDIN_FAIL_CREATE_CONTEXT") != nullptr};
std::atomic<unsigned> rejectedDestroys{0};
} // namespace

extern "C" {

KLDPolyvexContext *KLDPolyvexCreateContext(uint32_t flags, KLDAllocCallback alloc,
                                           KLDFreeCallback release, void *user,
                                           KLDMessageCallback message, void *, void *, void *) {
  // Both callbacks are required, because destruction frees the block through the context's own
  // release; message may be null here.
  if (createFails || !alloc || !release)
    return nullptr;
  auto *ctx = static_cast<KLDPolyvexContext *>(alloc(sizeof(KLDPolyvexContext)));
  if (!ctx)
    return nullptr;
  *ctx = KLDPolyvexContext{flags, alloc, release, user, message};
  std::lock_guard<std::mutex> lock(liveMutex);
  liveContexts().insert(ctx);
  return ctx;
}

int KLDPolyvexDestroyContext(KLDPolyvexContext *context) {
  {
    std::lock_guard<std::mutex> lock(liveMutex);
    // Lookup and removal are one step under the lock, so of two racing destroys one gets 0 and the
    // other -1. The entry must go before the block is released: a concurrent create could be
    // handed the same address, and a late erase would drop the new context's entry.
    if (!context || liveContexts().erase(context) == 0) {
      ++rejectedDestroys;
      return -1;
    }
  }
  KLDFreeCallback release = context->release;
  // Runs after the lock's scope has ended, so a callback that calls back into these functions does
  // not deadlock on liveMutex.
  release(context);
  return 0;
}

void KLDStandInSetCreateContextFails(int fails) { createFails = fails != 0; }

unsigned KLDStandInLiveContexts(void) {
  std::lock_guard<std::mutex> lock(liveMutex);
  return static_cast<unsigned>(liveContexts().size());
}

unsigned KLDStandInRejectedDestroys(void) { return rejectedDestroys; }
}
