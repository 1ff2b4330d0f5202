//===- VertexInputLocations.cpp - Locations of a program's vertex inputs --===//
#include "glsl/codegen/VertexInputLocations.h"

#include "glsl/codegen/LocationEntries.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/sema/AttributeLocations.h"
#include "glsl/frontend/support/GLSLTypes.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace llvm;

namespace pxc {

std::vector<PlacedVariable> placeVertexInputs(const TranslatedSymbolInfo &Info,
                                              const VupRedirectInfo *Redirect) {
  // The inputs the table describes: every program input translated.
  return placeVariablesByLocation(
      Info,
      [](const TranslatedSymbol &Record) {
        return !(Record.flags & TSF_Internal) &&
               Record.symbol->type.storageQualifier == GSQ_VertexIn;
      },
      Redirect);
}

void listAttributeLocations(Module &M, const std::vector<PlacedVariable> &Inputs) {
  if (Inputs.empty())
    return;
  std::vector<std::pair<uint64_t, uint64_t>> Runs;
  for (const PlacedVariable &I : Inputs) {
    // An input takes at least its first location, as the table reads it.
    Runs.push_back({I.location, uint64_t(I.location) + std::max<uint64_t>(I.shape.locations, 1)});
    // A redirected input's entry goes first, before any it was declared
    // with: it is read at the driver's location.
    if (I.redirected)
      addLocationEntry(M.getNamedMetadata(*I.key), I.location, /*First=*/true);
    else if (I.shape.declared < 0)
      addLocationEntry(M.getNamedMetadata(*I.key), I.location);
  }
  // Inputs at the components of one location share it (and its rank).
  llvm::sort(Runs);
  std::vector<std::pair<uint64_t, uint64_t>> Merged;
  for (const auto &Run : Runs) {
    if (!Merged.empty() && Run.first <= Merged.back().second)
      Merged.back().second = std::max(Merged.back().second, Run.second);
    else
      Merged.push_back(Run);
  }
  LLVMContext &C = M.getContext();
  NamedMDNode *List = M.getOrInsertNamedMetadata("GLSL.AttributeLocations");
  for (const auto &Run : Merged) {
    Metadata *Bounds[] = {MDString::get(C, std::to_string(Run.first)),
                          MDString::get(C, std::to_string(Run.second))};
    List->addOperand(MDTuple::get(C, Bounds));
  }
}

const PlacedVariable *inputPastAttributeLimit(const std::vector<PlacedVariable> &Inputs,
                                              uint32_t Limit) {
  if (!Limit)
    return nullptr;
  for (const PlacedVariable &I : Inputs)
    if (!I.redirected &&
        uint64_t(I.location) + std::max<uint64_t>(I.shape.locations, 1) > uint64_t(Limit))
      return &I;
  return nullptr;
}

} // namespace pxc
