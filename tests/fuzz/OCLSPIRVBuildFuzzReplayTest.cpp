//===- OCLSPIRVBuildFuzzReplayTest.cpp - The SPIR-V build fuzz seeds ------===//
//
// Replays the SPIR-V build fuzz target over its seeds (the modules in
// tests/fuzz/spirv, made by clang-14 and llvm-spirv-14; a successful build
// is also finalised) and over malformed forms of each that the input check
// must refuse.
//
//===----------------------------------------------------------------------===//
#include "OCLSPIRVBuildFuzzTarget.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using pxc::spvbuildfuzz::buildOneInput;

namespace {

// The seeds and their build status today: enqueue calls built-ins
// whose bodies the road does not write yet (status 2).
const struct {
  const char *Name;
  int Status;
} Seeds[] = {{"atomics.spv", 0},      {"enqueue_blocks.spv", 2}, {"generic_ptr.spv", 0},
             {"local_reduce.spv", 0}, {"loop_weigh.spv", 0},     {"pipes.spv", 0}};

std::vector<uint8_t> readSeed(const std::string &Name) {
  std::ifstream In(std::string(SPIRV_BUILD_FUZZ_SEED_DIR) + "/" + Name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {});
}

TEST(OCLSPIRVBuildFuzzReplay, SeedsBuild) {
  for (const auto &Seed : Seeds) {
    SCOPED_TRACE(Seed.Name);
    std::vector<uint8_t> Bytes = readSeed(Seed.Name);
    ASSERT_GE(Bytes.size(), 20u);
    int Status = -1;
    EXPECT_EQ(buildOneInput(Bytes.data(), Bytes.size(), &Status), "");
    EXPECT_EQ(Status, Seed.Status);
  }
}

// Malformed forms of every seed: the build refuses them as invalid input.
TEST(OCLSPIRVBuildFuzzReplay, MalformedSeedsAreRefused) {
  const struct {
    const char *What;
    void (*Edit)(std::vector<uint8_t> &);
  } Edits[] = {
      {"not whole words", [](std::vector<uint8_t> &B) { B.pop_back(); }},
      {"wrong magic", [](std::vector<uint8_t> &B) { B[0] ^= 0xff; }},
      {"version 1.5", [](std::vector<uint8_t> &B) { B[6] = 5; }},
      {"zero word count", [](std::vector<uint8_t> &B) { B[22] = B[23] = 0; }},
      {"word count past the end",
       [](std::vector<uint8_t> &B) { B[B.size() - 4 + 2] = B[B.size() - 4 + 3] = 0xff; }},
      {"empty", [](std::vector<uint8_t> &B) { B.clear(); }},
  };
  for (const auto &Seed : Seeds) {
    for (const auto &E : Edits) {
      SCOPED_TRACE(std::string(Seed.Name) + ": " + E.What);
      std::vector<uint8_t> Bytes = readSeed(Seed.Name);
      ASSERT_GE(Bytes.size(), 24u);
      E.Edit(Bytes);
      int Status = -1;
      EXPECT_EQ(buildOneInput(Bytes.data(), Bytes.size(), &Status), "");
      EXPECT_EQ(Status, 7);
    }
  }
}

} // namespace
