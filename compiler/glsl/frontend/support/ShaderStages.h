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
  kStageVertex = 0,
  kStageFragment = 1,
  kStageCompute = 2,
  kStageGeometry = 3,
  kStageTessControl = 4,
  kStageTessEvaluation = 5,
};

} // namespace pxc
