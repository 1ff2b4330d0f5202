//===- SymbolKeys.cpp - Keys of translated symbols and internal names -----===//
#include "glsl/codegen/SymbolKeys.h"

#include <cstdio>

namespace pxc {

// Builds fixed-length symbol keys and the global names made from them; internalVariableName chains
// makeSymbolKey and prefixI9, so symbol 42 gives _I9v0000002a.
std::string makeSymbolKey(uint32_t SymbolId, bool IsBlock, bool IsContainer) {
  char Letter = IsBlock ? 'b' : IsContainer ? 's' : 'v';
  // One letter, eight zero-padded digits and the terminator snprintf writes fill these ten bytes
  // exactly.
  char Key[SymbolKeyLength + 1];
  std::snprintf(Key, sizeof(Key), "%c%08x", Letter, static_cast<unsigned>(SymbolId));
  return std::string(Key, SymbolKeyLength);
}

std::string padToKeyLength(const std::string &Name) {
  if (Name.size() >= SymbolKeyLength)
    return Name.substr(0, SymbolKeyLength);
  return std::string(SymbolKeyLength - Name.size(), 'x') + Name;
}

std::string prefixI9(const std::string &Key) { return "_I9" + Key; }

std::string internalVariableName(uint32_t SymbolId) {
  return prefixI9(makeSymbolKey(SymbolId, false, false));
}

} // namespace pxc
