// The encoder tests that run against the stand-in TIDE6 core on each node.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "encoder_fixture.h"
#include "tide6_core.h"
#include "tide6_peer.h"

namespace encoder_test {

using Peer = Tide6EncoderTestPeer;

class CoreModelTest : public EncoderTest {
protected:
  void SetUp() override {
    EncoderTest::SetUp();
    StartCores();
    for (const Core *core : kCores)
      cores_.push_back(
          std::make_unique<vpu_standin::Tide6Core>(driver(), core->node, core->product_code));
  }
  void TearDown() override {
    EncoderTest::TearDown();
    cores_.clear();
  }

  vpu_standin::Tide6Core &core_model(const Core &core) { return *cores_[core.node]; }

  // Nothing of an instance left on the node or in the driver; a live
  // encoder may keep its result buffer (kept = 1), which lasts as long as
  // the encoder.
  void ExpectNothingLeft(const Core &core, size_t kept = 0) {
    EXPECT_TRUE(core_model(core).Instances().empty());
    EXPECT_TRUE(driver().OpenInstances(core.node).empty());
    const vpu_standin::LiveReport report = driver().Report();
    EXPECT_LE(report.buffers.size(), kept) << report.ToString();
    EXPECT_LE(report.mappings.size(), kept) << report.ToString();
    for (const std::string &buffer : report.buffers)
      EXPECT_NE(buffer.find(", 2048 bytes,"), std::string::npos) << buffer;
  }

  std::vector<std::unique_ptr<vpu_standin::Tide6Core>> cores_;
};

} // namespace encoder_test
