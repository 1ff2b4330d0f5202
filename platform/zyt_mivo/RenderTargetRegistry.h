//===- RenderTargetRegistry.h - Stand-in back end: setups made --*- C++ -*-===//
#pragma once

#include "kld_polyvex.h"

namespace zyt_standin {

// Whether Setup was made by KLDPolyvexCreateRenderTargetSetup and not yet
// destroyed.
bool isLiveRenderTargetSetup(const KLDRenderTargetSetup *Setup);

} // namespace zyt_standin
