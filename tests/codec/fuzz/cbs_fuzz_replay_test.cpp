// Runs the fuzz target over seeded mutations of valid and broken SPS units,
// so that every build exercises it without libFuzzer.
#include <cstdlib>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "cbs_fuzz_target.h"

namespace {

// An SPS of x265 for 320x240 with two sub-layers, VUI and HRD.
const std::vector<uint8_t> kSeedSps = {
    0x00, 0x00, 0x00, 0x01, 0x42, 0x01, 0x02, 0x01, 0x60, 0x00, 0x00, 0x03, 0x00, 0x90, 0x00, 0x00,
    0x03, 0x00, 0x00, 0x03, 0x00, 0x3c, 0x00, 0x00, 0xa0, 0x0a, 0x08, 0x0f, 0x16, 0x59, 0x59, 0x8a,
    0xcd, 0x24, 0x99, 0x5e, 0x1d, 0x6e, 0x02, 0x02, 0x03, 0x6c, 0x20, 0x00, 0x00, 0x7d, 0x00, 0x00,
    0x0c, 0x35, 0x0c, 0x22, 0x92, 0xcb, 0xc0, 0x06, 0x1a, 0x80, 0x03, 0xd0, 0x97, 0x00, 0x18, 0x6a,
    0x00, 0x0f, 0x42, 0x44,
};

TEST(CbsFuzzReplayTest, MutatedInputsAreHandledSafely) {
  setenv("VPU_LOG_LEVEL", "-1", 1);
  std::mt19937 random(12345);
  for (int run = 0; run < 20000; ++run) {
    std::vector<uint8_t> input = kSeedSps;
    int mutations = 1 + int(random() % 8);
    for (int m = 0; m < mutations; ++m) {
      switch (random() % 4) {
      case 0:
        input[random() % input.size()] = uint8_t(random());
        break;
      case 1:
        input[random() % input.size()] ^= uint8_t(1u << (random() % 8));
        break;
      case 2:
        input.resize(random() % (input.size() + 1));
        break;
      default:
        input.insert(input.begin() + long(random() % (input.size() + 1)), uint8_t(random() % 4));
        break;
      }
      if (input.empty())
        break;
    }
    CbsFuzzOne(input.data(), input.size());
  }
  std::vector<uint8_t> garbage(64);
  for (int run = 0; run < 2000; ++run) {
    garbage.resize(random() % 65);
    for (auto &byte : garbage)
      byte = uint8_t(random());
    CbsFuzzOne(garbage.data(), garbage.size());
  }
}

}  // namespace
