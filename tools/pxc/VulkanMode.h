//===- VulkanMode.h - pxc's Vulkan SPIR-V mode ----------------------------===//
#pragma once

namespace pxc {
namespace tool {

// Whether the arguments ask for the Vulkan mode (--vulkan).
bool wantsVulkanMode(int Argc, char **Argv);

// pxc --vulkan [options] shader.spv: runs the module through the
// Vulkan road (see VulkanMode.cpp) and returns the exit status.
int runVulkanMode(int Argc, char **Argv);

} // namespace tool
} // namespace pxc
