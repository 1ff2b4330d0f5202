// The resource tests' fixture: the device tests' stand-in fixture (the
// stand-in VPU driver with "VPU_NODE" unset), a peer that reads and replaces
// what ChipDevice keeps to itself, and small helpers for resources and
// patterns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../device/standin_fixture.h"
#include "../log_capture.h"
#include "chip_device.h"
#include "device_interaction.h"
#include "os_seam.h"
#include "vpu_standin.h"

class ChipDeviceTestPeer {
public:
  static VpuDeviceInteraction *OwnNode(ChipDevice &device) { return device.m_vpu_device.get(); }
  static IVPUResourceManager *DrmManager(ChipDevice &device) {
    return device.m_drm_resource_manager;
  }
  static IVPUResourceManager *VpuManager(ChipDevice &device) {
    return device.m_vpu_resource_manager;
  }
  // Replaces the managers; the device deletes what it holds at the end.
  static void SetManagers(ChipDevice &device, IVPUResourceManager *drm, IVPUResourceManager *vpu) {
    delete device.m_drm_resource_manager;
    delete device.m_vpu_resource_manager;
    device.m_drm_resource_manager = drm;
    device.m_vpu_resource_manager = vpu;
  }
};

namespace resource_test {

inline vpu_standin::NodeConfig Node(uint32_t chip_id = 7, uint32_t chip_flags = 1) {
  vpu_standin::NodeConfig node;
  node.index = 0;
  node.product_code = 0x5170;
  node.chip_id = chip_id;
  node.chip_flags = chip_flags;
  return node;
}

inline _CREATE_VPU_RESOURCE_ARGS CreateArgs(_VPUResource **out, uint32_t format, uint32_t width,
                                            uint32_t height, uint32_t flags, uint32_t size = 0,
                                            uint32_t domain = 1) {
  _CREATE_VPU_RESOURCE_ARGS args{};
  args.width = width;
  args.height = height;
  args.format = format;
  args.size = size;
  args.resource = out;
  args.flags = flags;
  args.domain = domain;
  return args;
}

// Bytes whose value depends on position and seed.
inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<uint8_t>(i * 131 + seed + (i >> 8));
  return bytes;
}

// The device tests' fixture, started by default with one node of Node().
class ResourceTest : public device_test::StandInTest {
protected:
  vpu_standin::StandIn &Start(std::vector<vpu_standin::NodeConfig> nodes = {Node()}) {
    return device_test::StandInTest::Start(std::move(nodes));
  }
};

} // namespace resource_test
