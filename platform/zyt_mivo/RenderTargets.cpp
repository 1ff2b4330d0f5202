//===- RenderTargets.cpp - Stand-in back end: render-target setups --------===//
//
// A setup is one heap block: its head and then its targets, each taken
// from the compiler's list. The stand-in counts the setups alive, so that
// tests see every one destroyed, and can be told to refuse them.
//
//===----------------------------------------------------------------------===//
#include "RenderTargetRegistry.h"
#include "kld_polyvex.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace standin_targets {
// Setups still made before they fail; negative: none fails.
std::atomic<int> SetupsBeforeFailing{getenv("KLD_STANDIN_FAIL_RENDER_TARGETS") ? 0 : -1};

bool refuseSetup() {
  int Left = SetupsBeforeFailing.load();
  while (Left > 0 && !SetupsBeforeFailing.compare_exchange_weak(Left, Left - 1)) {
  }
  return Left == 0;
}
std::atomic<unsigned> LiveSetups{0};
std::mutex SetupsMutex;
std::set<const KLDRenderTargetSetup *> &liveSetups() {
  static std::set<const KLDRenderTargetSetup *> Live;
  return Live;
}
constexpr uint32_t TargetLimit = 64;
} // namespace standin_targets

namespace zyt_standin {
bool isLiveRenderTargetSetup(const KLDRenderTargetSetup *Setup) {
  std::lock_guard<std::mutex> Lock(standin_targets::SetupsMutex);
  return standin_targets::liveSetups().count(Setup) != 0;
}
} // namespace zyt_standin

extern "C" {

KLDRenderTargetSetup *KLDPolyvexCreateRenderTargetSetup(KLDPolyvexContext *Context,
                                                        const KLDRenderTargetDesc *Targets,
                                                        uint32_t Count, uint32_t, uint32_t,
                                                        uint32_t, uint32_t) {
  if (standin_targets::refuseSetup() || !Context || (Count && !Targets) ||
      Count > standin_targets::TargetLimit)
    return nullptr;
  auto *Block = static_cast<uint8_t *>(
      calloc(1, sizeof(KLDRenderTargetSetup) + size_t(Count) * sizeof(KLDRenderTarget)));
  if (!Block)
    return nullptr;
  auto *Setup = reinterpret_cast<KLDRenderTargetSetup *>(Block);
  Setup->count = Count;
  Setup->targets =
      Count ? reinterpret_cast<KLDRenderTarget *>(Block + sizeof(KLDRenderTargetSetup)) : nullptr;
  for (uint32_t T = 0; T != Count; ++T) {
    Setup->targets[T].kind = Targets[T].kind;
    Setup->targets[T].size = Targets[T].size;
    Setup->targets[T].base = Targets[T].base;
    Setup->targets[T].extra = Targets[T].extra;
  }
  {
    std::lock_guard<std::mutex> Lock(standin_targets::SetupsMutex);
    standin_targets::liveSetups().insert(Setup);
  }
  ++standin_targets::LiveSetups;
  return Setup;
}

void KLDPolyvexDestroyRenderTargetSetup(KLDPolyvexContext *, KLDRenderTargetSetup *Setup) {
  {
    std::lock_guard<std::mutex> Lock(standin_targets::SetupsMutex);
    // A setup this back end did not make, or one destroyed already.
    if (!Setup || standin_targets::liveSetups().erase(Setup) == 0)
      return;
  }
  --standin_targets::LiveSetups;
  free(Setup);
}

void KLDStandInFailRenderTargetSetups(int AfterSetups) {
  standin_targets::SetupsBeforeFailing = AfterSetups < 0 ? -1 : AfterSetups;
}

unsigned KLDStandInLiveRenderTargetSetups(void) { return standin_targets::LiveSetups; }
}
