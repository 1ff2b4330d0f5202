//===- OCLCompileFuzzReplayTest.cpp - Replay the OpenCL fuzzer ------------===//
//
// Runs the OpenCL compile fuzz target over its seeds and over deterministic
// mutations of them, so that every build exercises it without libFuzzer.
// The mutations are split over several tests that ctest can run side by side.
//
//===----------------------------------------------------------------------===//
#include "OCLCompileFuzzSeeds.h"
#include "OCLCompileFuzzTarget.h"

#include <gtest/gtest.h>

#include <random>

using namespace pxc::oclfuzz;

namespace {

const std::vector<FuzzSeed> &replaySeeds() {
  static const std::vector<FuzzSeed> Seeds = makeFuzzSeeds(OCL_FUZZ_KERNEL_DIR);
  return Seeds;
}

std::string runInput(const std::string &Input, int *Status = nullptr) {
  return compileOneInput(reinterpret_cast<const uint8_t *>(Input.data()), Input.size(), Status);
}

// Byte changes, bit flips, cuts, option words, lines of other seeds and
// repeated stretches; the flag byte changes as any other byte.
std::string mutateInput(std::string Input, std::mt19937 &Random) {
  const std::vector<FuzzSeed> &Seeds = replaySeeds();
  const std::vector<std::string> &Words = fuzzOptionWords();
  unsigned Count = 1 + Random() % 4;
  for (unsigned M = 0; M < Count; ++M) {
    size_t Size = Input.size();
    size_t At = Size ? Random() % (Size + 1) : 0;
    switch (Random() % 8) {
    case 0:
      if (Size)
        Input[At % Size] = char(Random());
      break;
    case 1:
      if (Size)
        Input[At % Size] ^= char(1u << (Random() % 8));
      break;
    case 2: // cut a stretch
      Input.erase(At, Random() % 64);
      break;
    case 3: { // an option word into the option string
      size_t Nul = Input.find('\0');
      size_t End = Nul == std::string::npos ? std::min<size_t>(Size, 1) : Nul;
      size_t Pos = End > 1 ? 1 + Random() % End : std::min<size_t>(Size, 1);
      Input.insert(Pos, " " + Words[Random() % Words.size()] + " ");
      break;
    }
    case 4: { // a line of another seed
      const std::string &Other = Seeds[Random() % Seeds.size()].Input;
      size_t From = Random() % (Other.size() + 1);
      size_t Line = Other.find('\n', From);
      Input.insert(At, Other.substr(From, Line == std::string::npos ? 80 : Line - From + 1));
      break;
    }
    case 5: // repeat a stretch
      if (Size)
        Input.insert(At, Input.substr(Random() % Size, Random() % 32));
      break;
    case 6: { // a character that matters to clang's lexer
      static const char Specials[] = "{}()[];#\"'\\\n\0*/<>^:,?";
      Input.insert(Input.begin() + long(At), Specials[Random() % (sizeof(Specials) - 1)]);
      break;
    }
    default: // swap two bytes
      if (Size > 1)
        std::swap(Input[At % Size], Input[Random() % Size]);
      break;
    }
  }
  return Input;
}

TEST(OCLCompileFuzzReplay, SeedsGiveTheirStatus) {
  const std::vector<FuzzSeed> &Seeds = replaySeeds();
  ASSERT_GT(Seeds.size(), 20u) << "no kernels in " << OCL_FUZZ_KERNEL_DIR;
  for (const FuzzSeed &Seed : Seeds) {
    SCOPED_TRACE(Seed.Name);
    int Status = -1;
    EXPECT_EQ(runInput(Seed.Input, &Status), "");
    EXPECT_EQ(Status, Seed.Status);
  }
}

// The mutations of one share of the seeds, from a fixed generator.
void replayMutations(unsigned Share, unsigned Shares, unsigned PerSeed) {
  const std::vector<FuzzSeed> &Seeds = replaySeeds();
  std::mt19937 Random(20261217u + Share);
  unsigned Failures = 0;
  for (size_t I = Share; I < Seeds.size(); I += Shares) {
    for (unsigned Run = 0; Run < PerSeed; ++Run) {
      std::string Input = mutateInput(Seeds[I].Input, Random);
      std::string Problem = runInput(Input);
      if (!Problem.empty() && ++Failures <= 5)
        ADD_FAILURE() << Seeds[I].Name << " mutation " << Run << ": " << Problem
                      << "\ninput: " << ::testing::PrintToString(Input);
    }
  }
  EXPECT_EQ(Failures, 0u);
}

constexpr unsigned ReplayShares = 6;
constexpr unsigned ReplayPerSeed = 120;

TEST(OCLCompileFuzzReplay, Mutations0) { replayMutations(0, ReplayShares, ReplayPerSeed); }
TEST(OCLCompileFuzzReplay, Mutations1) { replayMutations(1, ReplayShares, ReplayPerSeed); }
TEST(OCLCompileFuzzReplay, Mutations2) { replayMutations(2, ReplayShares, ReplayPerSeed); }
TEST(OCLCompileFuzzReplay, Mutations3) { replayMutations(3, ReplayShares, ReplayPerSeed); }
TEST(OCLCompileFuzzReplay, Mutations4) { replayMutations(4, ReplayShares, ReplayPerSeed); }
TEST(OCLCompileFuzzReplay, Mutations5) { replayMutations(5, ReplayShares, ReplayPerSeed); }

} // namespace
