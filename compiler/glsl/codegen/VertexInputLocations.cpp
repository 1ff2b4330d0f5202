//===- VertexInputLocations.cpp - Locations of a program's vertex inputs --===//
#include "glsl/codegen/VertexInputLocations.h"

#include "glsl/codegen/LocationEntries.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/sema/AttributeLocations.h"
#include "glsl/frontend/support/GLSLTypes.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace llvm;

namespace pxc {
namespace {

struct Input {
  const FullySpecifiedType *symbol;
  const std::string *key;
};

} // namespace

void listAttributeLocations(Module &M, const TranslatedSymbolInfo &Info) {
  // The inputs the table describes: every program input translated, in
  // declaration order (symbol ids follow the declarations), each under
  // its top-level record's key, the shortest.
  std::map<uint32_t, Input> Inputs;
  for (const auto &[Key, Record] : Info.variableRecords) {
    const FullySpecifiedType *Symbol = Record ? Record->symbol : nullptr;
    if (!Symbol || Symbol->builtinId || Record->depth != 0 || (Record->flags & TSF_Internal) ||
        Symbol->type.storageQualifier != GSQ_VertexIn)
      continue;
    auto [It, Added] = Inputs.insert({Record->symbolId, Input{Symbol, &Key}});
    if (!Added && Key.size() < It->second.key->size())
      It->second.key = &Key;
  }
  if (Inputs.empty())
    return;
  std::vector<AttributeShape> Shapes;
  for (const auto &[Id, I] : Inputs)
    Shapes.push_back(AttributeShapeOf(Info.symbolTable, I.symbol->type));
  const std::vector<uint32_t> Locations = AssignAttributeLocations(Shapes);
  std::vector<std::pair<uint64_t, uint64_t>> Runs;
  size_t N = 0;
  for (const auto &[Id, I] : Inputs) {
    const AttributeShape &Shape = Shapes[N];
    const uint32_t Location = Locations[N++];
    // An input takes at least its first location, as the table reads it.
    Runs.push_back({Location, uint64_t(Location) + std::max<uint64_t>(Shape.locations, 1)});
    if (Shape.declared < 0)
      addLocationEntry(M.getNamedMetadata(*I.key), Location);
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

} // namespace pxc
