//===- AttributeLocationRuns.cpp - Locations the vertex inputs take -------===//
#include "pxwriter/AttributeLocationRuns.h"

#include "target/Utils/MetadataUtils.h"

#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <algorithm>

using namespace llvm;

namespace pxc {

AttributeLocationRuns::AttributeLocationRuns(const Module &M) {
  const NamedMDNode *List = M.getNamedMetadata("GLSL.AttributeLocations");
  if (!List)
    return;
  // Set before any run is read, so a list whose runs are all malformed still counts as listed,
  // with no locations taken.
  present = true;
  for (const MDNode *Run : List->operands()) {
    const MDString *First = getStringOperand(Run, 0);
    const MDString *End = getStringOperand(Run, 1);
    unsigned From = 0, To = 0;
    if (!First || !End || !parseDecimalU32(First->getString(), From) ||
        !parseDecimalU32(End->getString(), To) || To < From)
      continue;
    taken += To - From;
    runs.emplace_back(From, To);
  }
}

// Sums the part of each run that lies below Location, so the runs need no sorting. With {0, 2} and
// {4, 6}, location 5 gets 2 + 1 = 3.
uint64_t AttributeLocationRuns::rankOf(uint32_t Location) const {
  uint64_t Rank = 0;
  for (const auto &[From, To] : runs)
    if (From < Location)
      Rank += std::min(To, Location) - From;
  return Rank;
}

} // namespace pxc
