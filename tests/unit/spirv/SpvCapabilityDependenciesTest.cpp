/*
 * Pins the table of capabilities that bring in others, by number: first the size of the whole
 * table, then the dependencies of each expected row in their order. Rows are direct, not
 * transitive: 40 lists 29 but not the 27 that 29 brings in.
 */
#include "spirv/transforms/SpvCapabilityDependencies.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pxc;

namespace {

TEST(SpvCapabilityDependencies, Content) {
  const struct {
    uint32_t Capability;
    std::vector<uint32_t> Dependencies;
  } Expected[] = {
      {19, {18}},        {40, {29}},        {28, {27, 26}}, {29, {27}},     {41, {5598}},
      {4416, {5598}},    {4417, {5598}},    {4418, {5598}}, {4419, {5598}}, {4420, {5598}},
      {5324, {5322, 6}}, {5323, {5321, 6}}, {5330, {6}},    {5331, {6}},    {5327, {6}},
  };
  // The loop below looks at the expected rows alone, so this count is what catches an extra row.
  EXPECT_EQ(getSpvCapabilityDependencies().size(), 15u);
  for (const auto &E : Expected) {
    llvm::ArrayRef<uint32_t> Got = getSpvCapabilityDependencies(E.Capability);
    EXPECT_EQ(std::vector<uint32_t>(Got.begin(), Got.end()), E.Dependencies) << E.Capability;
  }
}

TEST(SpvCapabilityDependencies, MostCapabilitiesBringNothing) {
  // Shader, Kernel, and the capabilities that are only ever brought in.
  for (uint32_t Capability : {1u, 6u, 18u, 27u, 5598u})
    EXPECT_TRUE(getSpvCapabilityDependencies(Capability).empty()) << Capability;
}

} // namespace
