//===- ZYTPipelineFeatures.h - Option bits of the graphics pipeline -------===//
//
// The word with which a road (GLSL, SPIR-V) asks the graphics pipeline for
// passes. It sits below the pipelines so that the translators can name the
// bits they set.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

// The word a road hands to buildGraphicsPipeline; each bit asks for passes.
// Bits not listed are ignored.
using PipelineFeatureFlags = uint32_t;
namespace PipelineFeature {
enum : PipelineFeatureFlags {
  InlineCalls = 0x4,
  OptimiseLoops = 0x10,
  LowerBuiltins = 0x40,
  EmulateDoubles = 0x80,
  InterproceduralInline = 0x100,
  PackSubDwordTypes = 0x200,
  PromoteArguments = 0x400,
  EarlyDeadCodeElimination = 0x800,
  SinkInstructions = 0x1000,
  SpecialCasePrecision = 0x2000,
  TessControlLoops = 0x4000,
  VulkanModule = 0x8000,
  MemoryOptimisation = 0x10000,
  TessControlCleanup = 0x20000,
  PromoteReadOnlyAllocas = 0x40000,
};
} // namespace PipelineFeature

} // namespace pxc
