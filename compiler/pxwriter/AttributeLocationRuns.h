//===- AttributeLocationRuns.h - Locations the vertex inputs take -*- C++ -*-===//
//
// The GLSL code generator lists the runs of locations a program's vertex
// inputs take ("GLSL.AttributeLocations", one {first, end} node each),
// those of inputs the code no longer reads among them: the driver fetches
// each location's attribute into the input register of its rank among
// them. The writer asks for a rank once per placed input, so the list is
// read once into a table.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace llvm {
class Module;
} // namespace llvm

namespace pxc {

class AttributeLocationRuns {
public:
  explicit AttributeLocationRuns(const llvm::Module &M);

  // Whether the module has the list (one made before it was kept has not).
  bool listed() const { return present; }
  // How many locations the runs take.
  uint64_t locations() const { return taken; }
  // Location's rank: how many listed locations lie below it.
  uint64_t rankOf(uint32_t Location) const;

private:
  bool present = false;
  uint64_t taken = 0;
  // The well-formed runs, {first, end}, in the list's order.
  std::vector<std::pair<uint32_t, uint32_t>> runs;
};

} // namespace pxc
