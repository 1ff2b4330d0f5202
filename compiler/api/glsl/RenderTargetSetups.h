//===- RenderTargetSetups.h - A fragment shader's render targets -*- C++ -*-===//
//
// The back end receives a fragment shader's two render-target lists as
// setups it makes itself. They are needed for the compile only; the owner
// destroys every setup it made, on whatever way the hand-off ends.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "kld_polyvex.h"

namespace pxc {

struct RenderTargetList {
  const KLDRenderTargetDesc *targets = nullptr;
  uint32_t count = 0;
};

class RenderTargetSetups {
public:
  explicit RenderTargetSetups(KLDPolyvexContext *Context) : Context(Context) {}
  RenderTargetSetups(const RenderTargetSetups &) = delete;
  RenderTargetSetups &operator=(const RenderTargetSetups &) = delete;
  ~RenderTargetSetups() { destroy(); }

  // Makes the setup of the second list and then of the first, storing
  // them at the input's render-target slots. False when either is null
  // (any made is still destroyed with the owner).
  bool make(const RenderTargetList &First, const RenderTargetList &Second,
            PolyvexHwCompileInput &Input);

  // Temporary registers the setups need: per setup the sum over its
  // targets of (size + 3) / 4, the larger of the two.
  uint32_t temporaryNeed() const;
  // The end of the registers the targets of kind 1 occupy, at least Floor.
  uint32_t registerEnd(uint32_t Floor) const;

  // Destroys the setups made so far; the input's slots are cleared too.
  void destroy();

private:
  KLDPolyvexContext *Context;
  KLDRenderTargetSetup *Setups[2] = {nullptr, nullptr}; // first, second list
  PolyvexHwCompileInput *Input = nullptr;
};

} // namespace pxc
