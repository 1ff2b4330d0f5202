/*
 * Turns the rows of the .def file into a map from a built-in to those it directly needs, built
 * once and then shared by both lookups; despite the names, the values are not capabilities.
 */
#include "spirv/transforms/SpvCapabilityDependencies.h"

#include <iterator>

using namespace llvm;

namespace pxc {
namespace {

struct DependencyRow {
  uint32_t Capability;
  uint32_t Dependency;
};

constexpr DependencyRow CapabilityDependencyRows[] = {
#define SPV_CAPABILITY_DEPENDENCY(Capability, Dependency) {Capability, Dependency},
#include "spirv/transforms/SpvCapabilityDependencies.def"
};
static_assert(std::size(CapabilityDependencyRows) == 18,
              "SPIR-V capability dependency rows out of step");

SpvCapabilityDependencyMap buildCapabilityDependencyMap() {
  SpvCapabilityDependencyMap Map;
  // Rows sharing a key append to one list, which keeps their table order.
  for (const DependencyRow &Row : CapabilityDependencyRows)
    Map[Row.Capability].push_back(Row.Dependency);
  return Map;
}

} // namespace

const SpvCapabilityDependencyMap &getSpvCapabilityDependencies() {
  static const SpvCapabilityDependencyMap Map = buildCapabilityDependencyMap();
  return Map;
}

ArrayRef<uint32_t> getSpvCapabilityDependencies(uint32_t BuiltIn) {
  const SpvCapabilityDependencyMap &Map = getSpvCapabilityDependencies();
  // The result refers to storage inside the static map, so callers may keep it.
  auto It = Map.find(BuiltIn);
  if (It == Map.end())
    return {};
  return It->second;
}

} // namespace pxc
