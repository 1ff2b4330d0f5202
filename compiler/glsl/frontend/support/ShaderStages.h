//===- ShaderStages.h - The shader stages as the front end numbers them ----===//
//
// The request's shader kind, the parse context's stage and the built-in
// sections all use this numbering.
//
//===----------------------------------------------------------------------===//

#pragma once

#include <cstdint>

namespace pxc {

enum BuiltInStage : uint32_t {
  BIS_Vertex = 0,
  BIS_Fragment = 1,
  BIS_Compute = 2,
  BIS_Geometry = 3,
  BIS_TessControl = 4,
  BIS_TessEvaluation = 5,
};

} // namespace pxc
