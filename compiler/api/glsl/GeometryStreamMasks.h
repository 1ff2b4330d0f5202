//===- GeometryStreamMasks.h - Outputs written per vertex stream -*- C++ -*-===//
//
// A geometry shader tells the back end, per vertex stream, which output
// components a vertex emitted on that stream carries.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "api/glsl/IndexedOutputSlots.h"
#include "kld_polyvex.h"

namespace pxc {

// Walks the records from First and fills the stream masks of Input (stream
// 0 at outputMask, streams 1-3 at streamMasks) and their present bytes. A
// store through an index register writes what Reach gives from its base.
void FillGeometryStreamMasks(const PolyvexInst *First, PolyvexHwCompileInput &Input,
                             const IndexedOutputReach &Reach = IndexedOutputReach(nullptr, nullptr,
                                                                                  0));

} // namespace pxc
