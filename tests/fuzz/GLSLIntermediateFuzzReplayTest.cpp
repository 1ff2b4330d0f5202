//===- GLSLIntermediateFuzzReplayTest.cpp - Replay the intermediate fuzzer ===//
//
// Runs the intermediate fuzz target over its seeds (real module parts, made
// by this build, which must read back), deterministic damage of them (cuts,
// overwritten bytes and half-words in the tables and in the bitcode), and
// the findings a fuzzer run saved in tests/fuzz/glsl-intermediate (each
// handled: read or refused with the reason in the log). The target traps on
// anything else, and a sanitizer build checks that nothing leaks.
//
//===----------------------------------------------------------------------===//
#include "GLSLIntermediateFuzzTarget.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/Support/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace pxc::glslfuzz;

namespace {

bool run(const std::vector<uint8_t> &Input) {
  return readOneIntermediateInput(Input.data(), Input.size());
}

// Where the bitcode starts in a seed (its magic after the shader byte), or
// the seed's size.
size_t bitcodeStart(const std::vector<uint8_t> &Seed) {
  const uint8_t Magic[] = {'B', 'C', 0xC0, 0xDE};
  auto At = std::search(Seed.begin() + 1, Seed.end(), std::begin(Magic), std::end(Magic));
  return size_t(At - Seed.begin());
}

TEST(GLSLIntermediateFuzzReplay, SeedsReadBack) {
  for (unsigned S = 0; S < intermediateShaderCount(); ++S) {
    SCOPED_TRACE(S);
    std::vector<uint8_t> Seed = intermediateSeed(S);
    ASSERT_GT(Seed.size(), 25u);
    ASSERT_LT(bitcodeStart(Seed), Seed.size());
    EXPECT_TRUE(run(Seed));
  }
}

TEST(GLSLIntermediateFuzzReplay, DamagedSeeds) {
  std::mt19937 Random(104);
  for (unsigned S = 0; S < intermediateShaderCount(); ++S) {
    SCOPED_TRACE(S);
    std::vector<uint8_t> Seed = intermediateSeed(S);
    size_t Tables = bitcodeStart(Seed);
    // Cut at every eighth of the tables (4 bytes at least: shorter images
    // are not read but translated) and in the bitcode.
    for (unsigned Part = 0; Part < 8; ++Part) {
      size_t Kept = std::max<size_t>(4, (Tables - 1) * Part / 8);
      EXPECT_FALSE(run(std::vector<uint8_t>(Seed.begin(), Seed.begin() + 1 + Kept)));
    }
    for (size_t At : {Tables + 4, Tables + (Seed.size() - Tables) / 2, Seed.size() - 1})
      EXPECT_FALSE(run(std::vector<uint8_t>(Seed.begin(), Seed.begin() + At)));
    // Bytes and half-words overwritten: mostly in the tables, some in the
    // bitcode. Such an image may still read (a changed fact word, say).
    const uint16_t Halves[] = {0, 1, 16, 17, 31, 32, 0x7FFF, 0xFFFF};
    for (int M = 0; M < 40; ++M) {
      std::vector<uint8_t> Damaged = Seed;
      bool InBitcode = M % 5 == 4;
      size_t From = InBitcode ? Tables : 1;
      size_t Span = (InBitcode ? Seed.size() : Tables) - From;
      size_t At = From + Random() % Span;
      if (M % 2 || At + 1 >= Damaged.size()) {
        Damaged[At] = uint8_t(Random());
      } else {
        uint16_t Half = Halves[Random() % 8];
        Damaged[At] = uint8_t(Half);
        Damaged[At + 1] = uint8_t(Half >> 8);
      }
      run(Damaged);
    }
  }
}

TEST(GLSLIntermediateFuzzReplay, SavedFindingsAreHandled) {
  std::vector<std::string> Paths;
  std::error_code EC;
  for (llvm::sys::fs::directory_iterator It(GLSL_INTERMEDIATE_FINDINGS_DIR, EC), End;
       It != End && !EC; It.increment(EC))
    if (llvm::StringRef(It->path()).endswith(".bin"))
      Paths.push_back(It->path());
  std::sort(Paths.begin(), Paths.end());
  for (const std::string &Path : Paths) {
    SCOPED_TRACE(Path);
    std::ifstream In(Path, std::ios::binary);
    run(std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {}));
  }
}

} // namespace
