//===- FragmentOutputLocations.cpp - Places of unlocated fragment outputs -===//
#include "glsl/codegen/FragmentOutputLocations.h"

#include "glsl/codegen/LocationEntries.h"
#include "glsl/codegen/TranslatedSymbolInfo.h"
#include "glsl/frontend/sema/AttributeLocations.h"
#include "glsl/frontend/support/GLSLTypes.h"

#include "llvm/IR/Module.h"

#include <string>

using namespace llvm;

namespace pxc {

// Places the fragment outputs, in-out ones included, by location and records the result in the
// module's named metadata for those that declare none.
void locateFragmentOutputs(Module &M, const TranslatedSymbolInfo &Info) {
  const std::vector<PlacedVariable> Outputs =
      placeVariablesByLocation(Info, [](const TranslatedSymbol &Record) {
        const uint32_t Storage = Record.symbol->type.storageQualifier;
        return Storage == GSQ_FragmentOut || Storage == GSQ_FragmentInOut;
      });
  for (const PlacedVariable &O : Outputs) {
    // Declared outputs are dropped only after placement, since the others are placed around them.
    if (O.shape.declared >= 0)
      continue;
    // getNamedMetadata creates nothing and yields null for a name the module lacks.
    addLocationEntry(M.getNamedMetadata(*O.key), O.location);
    addLocationEntry(M.getNamedMetadata(*O.key + ".X.0"), O.location);
  }
}

} // namespace pxc
