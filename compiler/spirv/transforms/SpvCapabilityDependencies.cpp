#include "spirv/transforms/SpvCapabilityDependencies.h"

#include <iterator>

using namespace llvm;

namespace pxc {
namespace {

struct DependencyRow {
  uint32_t Capability;
  uint32_t Dependency;
};

constexpr DependencyRow Rows[] = {
#define SPV_CAPABILITY_DEPENDENCY(Capability, Dependency) {Capability, Dependency},
#include "spirv/transforms/SpvCapabilityDependencies.def"
};
static_assert(std::size(Rows) == 18, "SPIR-V capability dependency rows out of step");

SpvCapabilityDependencyMap buildMap() {
  SpvCapabilityDependencyMap Map;
  for (const DependencyRow &Row : Rows)
    Map[Row.Capability].push_back(Row.Dependency);
  return Map;
}

} // namespace

const SpvCapabilityDependencyMap &getSpvCapabilityDependencies() {
  static const SpvCapabilityDependencyMap Map = buildMap();
  return Map;
}

ArrayRef<uint32_t> getSpvCapabilityDependencies(uint32_t Capability) {
  const SpvCapabilityDependencyMap &Map = getSpvCapabilityDependencies();
  auto It = Map.find(Capability);
  if (It == Map.end())
    return {};
  return It->second;
}

} // namespace pxc
