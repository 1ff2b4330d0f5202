//===- GeometryStreamMasks.h - Outputs written per vertex stream -*- C++ -*-===//
//
// A geometry shader tells the back end, per vertex stream, which output
// components a vertex emitted on that stream carries.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "kld_polyvex.h"

namespace pxc {

// Walks the records from First and fills the stream masks of Input (stream
// 0 at outputMask, streams 1-3 at streamMasks) and their present bytes.
void fillGeometryStreamMasks(const PolyvexInst *First, PolyvexHwCompileInput &Input);

} // namespace pxc
