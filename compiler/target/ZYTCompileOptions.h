//===- ZYTCompileOptions.h - Settings of one compile on the zyt target ----===//
//
// The option block a road fills on its target machine and the pipelines, the
// cost model and the Polyvex writer read. One-byte flags, then 32-bit values.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>

namespace pxc {

struct ZYTCompileOptions {
  // "-cl-opt-disable": the OpenCL pipeline runs its unoptimised pass list.
  bool disableOptimisations = false;
  // Asks the optimising OpenCL pipeline for CoeffOptPass.
  bool coefficientOptimisation = false;
  // The writer marks an unsized last local-memory block (the kernel
  // writer's dynamicLocalFlag).
  bool localMemoryTailFlag = false;
  // An OpenCL program flag of the caller, read when a kernel is set up: the
  // kernel writer makes every work-item value (its allWorkItemValues).
  bool kernelSetupFlag = false;
  // Coefficient-update mode (CoeffOptPass, the writer): the hardware
  // supplies the work-group ids (the kernel writer's hwWorkGroupIds).
  bool coefficientUpdate = false;
  // Work-groups may be non-uniform (OpenCL without a uniform work-group
  // size): BuiltinsWriterPass hands it to the local-size handler.
  bool nonUniformWorkGroups = false;
  // Convert the module's debug information into Polyvex debug entries.
  bool emitDebugInfo = false;
  // Pointers are 32-bit (the OpenCL road on the "zyt" target).
  bool pointers32 = false;
  // Fragment shaders get ForceMediumPrecisionPass.
  bool forceFragmentMediumPrecision = false;
  // The graphics pipeline may add FilterEmulationForVulkanPass.
  bool filterEmulation = false;
  // The OpenCL pipeline adds DoubleSupportPass.
  bool emulateDoublePrecision = false;
  // The cost model counts GEP indices, loop branches and 32-bit words.
  bool sizeAwareCosts = false;

  uint32_t unrollThreshold = 500;
  uint32_t partialUnrollThreshold = 350;
  uint32_t inlineThreshold = 45;
  // "-lm-alignment-dwords=": local-memory blocks round to this many words
  // (the kernel writer's localMemoryAlignment; 0 counts as 1).
  uint32_t localMemoryAlignmentDwords = 1;
};

} // namespace pxc
