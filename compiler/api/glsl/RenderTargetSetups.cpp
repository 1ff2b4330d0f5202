//===- RenderTargetSetups.cpp - A fragment shader's render targets --------===//
#include "RenderTargetSetups.h"

#include <algorithm>

namespace pxc {

namespace {
// The words the back end expects after a list and its count.
KLDRenderTargetSetup *makeSetup(KLDPolyvexContext *Context, const RenderTargetList &List) {
  return KLDPolyvexCreateRenderTargetSetup(Context, List.targets, List.count, 0, 8, 1, 0);
}
} // namespace

// The second list's setup comes first, and a failure there leaves the first list unmade. Each
// result goes into Setups before its null test, so destroy() finds whatever was made.
bool RenderTargetSetups::make(const RenderTargetList &First, const RenderTargetList &Second,
                              PolyvexHwCompileInput &In) {
  Input = &In;
  Setups[1] = makeSetup(Context, Second);
  In.renderTargets[1] = Setups[1];
  if (!Setups[1])
    return false;
  Setups[0] = makeSetup(Context, First);
  In.renderTargets[0] = Setups[0];
  return Setups[0] != nullptr;
}

// Each target is rounded up by itself: sizes 5 and 4 need 2 + 1 = 3 registers, though 9 components
// would fit the same. A null setup adds nothing.
uint32_t RenderTargetSetups::temporaryNeed() const {
  uint32_t Need = 0;
  for (const KLDRenderTargetSetup *S : Setups) {
    uint32_t Sum = 0;
    for (uint32_t T = 0; S && T != S->count; ++T)
      Sum += (S->targets[T].size + 3) / 4;
    Need = std::max(Need, Sum);
  }
  return Need;
}

uint32_t RenderTargetSetups::registerEnd(uint32_t Floor) const {
  for (const KLDRenderTargetSetup *S : Setups)
    for (uint32_t T = 0; S && T != S->count; ++T) {
      const KLDRenderTarget &Target = S->targets[T];
      // With base 2, size 4 and extra 1 the end is 2 + (4 + 1 + 3) / 4 = 4.
      if (Target.kind == 1)
        Floor = std::max(Floor, Target.base + (Target.size + Target.extra + 3) / 4);
    }
  return Floor;
}

void RenderTargetSetups::destroy() {
  // Taken by reference so that the null is stored back: the destructor calls this again after an
  // explicit call. Input is kept, so the compile input must outlive this object.
  for (KLDRenderTargetSetup *&S : Setups) {
    if (S)
      KLDPolyvexDestroyRenderTargetSetup(Context, S);
    S = nullptr;
  }
  if (Input)
    Input->renderTargets[0] = Input->renderTargets[1] = nullptr;
}

} // namespace pxc
