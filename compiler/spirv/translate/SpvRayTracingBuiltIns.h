//===- SpvRayTracingBuiltIns.h - Ray-tracing inputs without a value -*- C++ -*-===//
//
// The target gives no value to the launch, ray, instance and hit inputs of
// the ray-tracing stages: a shader that reads one is refused rather than
// handed an undefined value.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

// The name of BuiltIn when it is a ray-tracing input the target cannot
// provide in a shader of ExecutionModel; null otherwise.
const char *getUnprovidedRayTracingInput(uint32_t BuiltIn, uint32_t ExecutionModel);

} // namespace pxc
