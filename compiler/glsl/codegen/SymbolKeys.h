//===- SymbolKeys.h - Keys of translated symbols and internal names -------===//
//
// A translated variable is known by a 9-character key: 'b' for an interface
// block, 's' for the companion container of a variable whose struct holds
// samplers or images, 'v' otherwise, then the symbol id as 8 lower-case
// hexadecimal digits (symbol 42 is v0000002a). The LLVM global of a symbol,
// and every compiler-made global, is named "_I9" and a key, so that later
// stages can take the key back out of the name.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <string>

namespace pxc {

constexpr size_t SymbolKeyLength = 9;

// With both flags set the letter is 'b'.
std::string makeSymbolKey(uint32_t SymbolId, bool IsBlock, bool IsContainer);

// Exactly SymbolKeyLength characters: a longer name is cut, a shorter one is
// preceded by 'x' characters (TessBase becomes xTessBase).
std::string padToKeyLength(const std::string &Name);

// "_I9" + Key.
std::string prefixI9(const std::string &Key);

// The global name of a variable: "_I9" + its 'v' key.
std::string internalVariableName(uint32_t SymbolId);

} // namespace pxc
