// The device tests' fixture: the stand-in fixture (live-object report and
// open descriptors checked at the end of each test), with "VPU_NODE" unset
// around every test.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../log_capture.h"
#include "os_seam.h"
#include "vpu_standin.h"
#include "vpu_standin_fixture.h"

namespace device_test {

// Closes a caller's dma-buf the way the library would, through the seam.
inline void CloseDmaBuf(int fd) { OsSeam().close(fd); }

inline vpu_standin::NodeConfig Node(int index, uint32_t product_code, uint32_t bus = 1) {
  vpu_standin::NodeConfig node;
  node.index = index;
  node.product_code = product_code;
  node.bus = bus;
  return node;
}

class StandInTest : public vpu_standin::StandInTest {
protected:
  void SetUp() override {
    unsetenv("VPU_NODE");
    vpu_standin::StandInTest::SetUp();
  }

  void TearDown() override {
    vpu_standin::StandInTest::TearDown();
    unsetenv("VPU_NODE");
  }

  // Starts the driver with these nodes; the library calls it from now on.
  vpu_standin::StandIn &Start(std::vector<vpu_standin::NodeConfig> nodes) {
    return StartStandIn(std::move(nodes));
  }

  vpu_standin::StandIn &driver() { return standin(); }
};

} // namespace device_test
