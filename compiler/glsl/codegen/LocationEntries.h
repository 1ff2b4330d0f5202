//===- LocationEntries.h - Location entries given to unlocated variables --===//
//
// The writer places a GLSL input or output at a location only where the
// layout entries of its metadata node name one. The code generator gives
// the variables declared without a location the one the interface table
// gives them, as a set location entry of their own.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/sema/AttributeLocations.h"

#include "llvm/ADT/STLFunctionalExtras.h"

#include <cstdint>
#include <string>
#include <vector>

namespace llvm {
class NamedMDNode;
} // namespace llvm

struct VupRedirectInfo;

namespace pxc {

struct FullySpecifiedType;
struct TranslatedSymbol;
struct TranslatedSymbolInfo;

// A top-level program variable placed by location: its record's key (the
// shortest of its records'), its shape and the location it takes.
struct PlacedVariable {
  uint32_t symbolId;
  const FullySpecifiedType *symbol;
  const std::string *key;
  AttributeShape shape;
  uint32_t location;
  bool redirected; // the location is the driver's redirection's
};

// The top-level variables Takes chooses, in declaration order (symbol ids
// follow the declarations), each at its declared location (or the one
// Redirect gives it, as vertex inputs take) or, unlocated, the lowest free
// one.
std::vector<PlacedVariable>
placeVariablesByLocation(const TranslatedSymbolInfo &Info,
                         llvm::function_ref<bool(const TranslatedSymbol &)> Takes,
                         const VupRedirectInfo *Redirect = nullptr);

// Adds a set location entry to the layout entries of the node's operand,
// before those there (First; it is the one read then) or after them;
// nothing for a null node or one without layout entries' place.
void addLocationEntry(llvm::NamedMDNode *Node, uint32_t Location, bool First = false);

} // namespace pxc
