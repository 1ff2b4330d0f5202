//===- ShaderBinaryFuzzReplayTest.cpp - Replay the shader-binary fuzzer ---===//
//
// Runs the shader-binary fuzz target over the writer's seeds and
// deterministic mutations of them, so that every build exercises it.
//
//===----------------------------------------------------------------------===//
#include "ShaderBinaryFuzzTarget.h"
#include "shader_binary.h"

#include <gtest/gtest.h>

#include <random>

using namespace pxc::sbfuzz;

namespace {

// Byte changes, bit flips, cuts, copies of stretches and big words (the
// lying counts and offsets).
std::vector<uint8_t> mutate(std::vector<uint8_t> Input, std::mt19937 &Random) {
  unsigned Count = 1 + Random() % 4;
  for (unsigned M = 0; M < Count; ++M) {
    size_t Size = Input.size();
    size_t At = Size ? Random() % Size : 0;
    switch (Random() % 5) {
    case 0:
      if (Size)
        Input[At] = uint8_t(Random());
      break;
    case 1:
      if (Size)
        Input[At] ^= uint8_t(1u << (Random() % 8));
      break;
    case 2:
      Input.erase(Input.begin() + At, Input.begin() + std::min(Size, At + Random() % 16));
      break;
    case 3:
      for (int I = 0; I < 4 && At + I < Size; ++I)
        Input[At + I] = 0xFF;
      break;
    default: {
      size_t Length = Size ? 1 + Random() % std::min<size_t>(Size - At, 16) : 0;
      std::vector<uint8_t> Stretch(Input.begin() + At, Input.begin() + At + Length);
      Input.insert(Input.begin() + At, Stretch.begin(), Stretch.end());
      break;
    }
    }
  }
  return Input;
}

TEST(ShaderBinaryFuzzReplay, SeedsValidateAndRead) {
  std::vector<std::vector<uint8_t>> Seeds = shaderBinarySeeds();
  // Six hand-framed binaries, then two written ones with a linked entry and
  // a variant each.
  ASSERT_EQ(Seeds.size(), 12u);
  for (size_t I = 6; I < Seeds.size(); ++I) {
    EXPECT_EQ(QZMBS_ValidateBinary(0, 0, 0, 1, Seeds[I].data(), uint32_t(Seeds[I].size())), 0u)
        << I;
    // Every shader's intermediate decodes with its program's interface
    // table; against the hand-framed seeds' names its constant references
    // fall into the interface range and are refused.
    uint32_t Shaders = Seeds[I][48];
    EXPECT_EQ(readOneBinary(Seeds[I].data(), Seeds[I].size()), Shaders) << I;
    EXPECT_GT(updateOneBinary(Seeds[I].data(), Seeds[I].size()), 0u) << I;
  }
  for (size_t I = 0; I < 6; ++I) {
    uint32_t Type = uint32_t(I / 3), Shaders = uint32_t(I % 3);
    EXPECT_EQ(
        QZMBS_ValidateBinary(Type, Shaders == 1, 1, 1, Seeds[I].data(), uint32_t(Seeds[I].size())),
        0u)
        << I;
    EXPECT_EQ(readOneBinary(Seeds[I].data(), Seeds[I].size()), Shaders) << I;
  }
}

TEST(ShaderBinaryFuzzReplay, Mutations) {
  std::mt19937 Random(47);
  std::vector<std::vector<uint8_t>> Seeds = shaderBinarySeeds();
  for (int Round = 0; Round < 3000; ++Round) {
    std::vector<uint8_t> Input = mutate(Seeds[Round % Seeds.size()], Random);
    readOneBinary(Input.data(), Input.size());
  }
  for (const std::vector<uint8_t> &Seed : Seeds)
    for (size_t Size = 0; Size < Seed.size(); ++Size)
      readOneBinary(Seed.data(), Size);
}

TEST(ShaderBinaryFuzzReplay, UpdatesOfMutatedBinaries) {
  std::mt19937 Random(4747);
  std::vector<std::vector<uint8_t>> Seeds = shaderBinarySeeds();
  for (int Round = 0; Round < 1500; ++Round) {
    std::vector<uint8_t> Input = mutate(Seeds[6 + Round % (Seeds.size() - 6)], Random);
    updateOneBinary(Input.data(), Input.size());
  }
  for (size_t I = 6; I < Seeds.size(); ++I)
    for (size_t Size = 0; Size < Seeds[I].size(); Size += 7)
      updateOneBinary(Seeds[I].data(), Size);
}

} // namespace
