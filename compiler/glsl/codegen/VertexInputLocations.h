//===- VertexInputLocations.h - Locations of a program's vertex inputs ----===//
//
// The interface table gives every vertex input the program declares and
// uses a location, and the driver fetches the attribute of each location
// they take into the input register of that location's rank among them.
// The optimiser may drop an input the code never reads, which keeps its
// location (and rank) in the table all the same, so the writer cannot
// count the inputs it meets: the module lists the runs of locations the
// inputs take ("GLSL.AttributeLocations", one {first, end} node each, in
// order), and each input declared without a location is given the one the
// table gives it as a location entry of its own.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/codegen/LocationEntries.h"

#include <vector>

namespace llvm {
class Module;
} // namespace llvm

struct VupRedirectInfo;

namespace pxc {

class TranslatedSymbolInfo;

// The program's vertex inputs at the locations the table gives them: an
// input the driver's redirection (Redirect, or none) names at its slot.
std::vector<PlacedVariable> placeVertexInputs(const TranslatedSymbolInfo &Info,
                                              const VupRedirectInfo *Redirect);

void listAttributeLocations(llvm::Module &M, const std::vector<PlacedVariable> &Inputs);

// The first input, not placed by the driver's redirection, that takes a
// location at or past Limit, the attributes the driver can fetch; null when
// none does, or when Limit is 0 (no limit given).
const PlacedVariable *inputPastAttributeLimit(const std::vector<PlacedVariable> &Inputs,
                                              uint32_t Limit);

} // namespace pxc
