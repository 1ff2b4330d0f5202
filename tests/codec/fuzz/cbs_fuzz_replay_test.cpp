// Runs the fuzz target over seeded mutations of valid and broken SPS units,
// so that every build exercises it without libFuzzer.
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "cbs/cbs_h265.h"
#include "cbs_fuzz_seeds.h"
#include "cbs_fuzz_target.h"

namespace {

// Up to eight byte changes, bit flips, cuts and insertions of small bytes.
std::vector<uint8_t> Mutate(std::vector<uint8_t> input, std::mt19937 &random) {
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
  return input;
}

TEST(CbsFuzzReplayTest, SeedsAreWhatTheySayTheyAre) {
  setenv("VPU_LOG_LEVEL", "-1", 1);
  for (const CbsFuzzSeed &seed : CbsFuzzSeeds()) {
    SCOPED_TRACE(seed.name);
    ASSERT_FALSE(seed.nal.empty());
    std::vector<uint8_t> nal = seed.nal;
    H265RawSPS sps;
    memset(&sps, 0, sizeof(sps));
    EXPECT_EQ(ParseH265SpsBitstream(sps, reinterpret_cast<signed char *>(nal.data()),
                                    uint32_t(nal.size())),
              seed.valid);
    CbsFuzzOne(nal.data(), nal.size());
  }
}

// A parser blind to the reference-set counts after
// scaling_list_enabled_flag: it accepts a unit when some prefix of it is
// accepted, and prefixes that end inside those elements always are.
bool ParserBlindToReferenceCounts(H265RawSPS &sps, signed char *data, uint32_t size) {
  for (uint32_t length = size; length > 0; --length)
    if (ParseH265SpsBitstream(sps, data, length))
      return true;
  return false;
}

// Input bytes that the target turns into a unit of the given counts: all
// other elements take their smallest values, and byte 0xf1 makes a value
// one past its range.
std::vector<uint8_t> ReferenceCountInput(uint8_t short_term_sets, uint8_t long_term_pictures) {
  std::vector<uint8_t> input(64, 0);
  const size_t reference_sets = 55; // the byte after the sub-layer ordering values
  input[reference_sets] = 1;
  input[reference_sets + 1] = short_term_sets;
  input[reference_sets + 2] = 1;
  input[reference_sets + 3] = long_term_pictures;
  return input;
}

TEST(CbsFuzzReplayTest, TargetCatchesAParserBlindToReferenceCounts) {
  setenv("VPU_LOG_LEVEL", "-1", 1);
  struct Row {
    const char *name;
    std::vector<uint8_t> input;
    bool caught;
  };
  const Row rows[] = {
      {"64 short-term sets, 32 long-term pictures", ReferenceCountInput(64, 32), false},
      {"65 short-term sets", ReferenceCountInput(0xf1, 0), true},
      {"33 long-term pictures", ReferenceCountInput(0, 0xf1), true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    CbsFuzzOne(row.input.data(), row.input.size());
    if (row.caught)
      EXPECT_DEATH(CbsFuzzOneWith(ParserBlindToReferenceCounts, row.input.data(), row.input.size()),
                   "");
    else
      CbsFuzzOneWith(ParserBlindToReferenceCounts, row.input.data(), row.input.size());
  }
}

TEST(CbsFuzzReplayTest, MutatedInputsAreHandledSafely) {
  setenv("VPU_LOG_LEVEL", "-1", 1);
  std::mt19937 random(12345);
  std::vector<CbsFuzzSeed> seeds = CbsFuzzSeeds();
  for (int run = 0; run < 20000; ++run) { // the x265 unit
    std::vector<uint8_t> input = Mutate(seeds[0].nal, random);
    CbsFuzzOne(input.data(), input.size());
  }
  for (const CbsFuzzSeed &seed : seeds) {
    for (int run = 0; run < 2000; ++run) {
      std::vector<uint8_t> input = Mutate(seed.nal, random);
      CbsFuzzOne(input.data(), input.size());
    }
  }
  // Random bytes: as units mostly garbage, as element values for written
  // units often within the ranges.
  std::vector<uint8_t> garbage(64);
  for (int run = 0; run < 20000; ++run) {
    garbage.resize(random() % 65);
    for (auto &byte : garbage)
      byte = uint8_t(random());
    CbsFuzzOne(garbage.data(), garbage.size());
  }
}

} // namespace
