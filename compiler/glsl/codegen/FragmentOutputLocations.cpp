//===- FragmentOutputLocations.cpp - Places of unlocated fragment outputs -===//
#include "glsl/codegen/FragmentOutputLocations.h"

#include "glsl/codegen/LocationEntries.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/sema/AttributeLocations.h"
#include "glsl/frontend/support/GLSLTypes.h"

#include "llvm/IR/Module.h"

#include <map>
#include <string>

using namespace llvm;

namespace pxc {
namespace {

struct Output {
  const FullySpecifiedType *symbol;
  const std::string *key;
};

} // namespace

void locateFragmentOutputs(Module &M, const TranslatedSymbolInfo &Info) {
  // Symbol ids follow the declarations; the top-level record of each
  // output has the shortest key.
  std::map<uint32_t, Output> Outputs;
  for (const auto &[Key, Record] : Info.variableRecords) {
    const FullySpecifiedType *Symbol = Record ? Record->symbol : nullptr;
    if (!Symbol || Symbol->builtinId || Record->depth != 0 ||
        (Symbol->type.storageQualifier != GSQ_FragmentOut &&
         Symbol->type.storageQualifier != GSQ_FragmentInOut))
      continue;
    auto [It, Added] = Outputs.insert({Record->symbolId, Output{Symbol, &Key}});
    if (!Added && Key.size() < It->second.key->size())
      It->second.key = &Key;
  }
  std::vector<AttributeShape> Shapes;
  for (const auto &[Id, O] : Outputs)
    Shapes.push_back(AttributeShapeOf(Info.symbolTable, O.symbol->type));
  const std::vector<uint32_t> Locations = AssignAttributeLocations(Shapes);
  size_t I = 0;
  for (const auto &[Id, O] : Outputs) {
    const uint32_t Location = Locations[I++];
    if (Shapes[I - 1].declared >= 0)
      continue;
    addLocationEntry(M.getNamedMetadata(*O.key), Location);
    addLocationEntry(M.getNamedMetadata(*O.key + ".X.0"), Location);
  }
}

} // namespace pxc
