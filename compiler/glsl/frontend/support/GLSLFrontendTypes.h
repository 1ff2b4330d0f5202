//===- GLSLFrontendTypes.h - Small types shared by the GLSL front end -----===//
//
// Small types shared by every part of the GLSL front end: symbol ids,
// extension bit sets and the scanner's token record.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>

namespace pxc {

// A symbol id names an entry of a SymbolTable: the low 27 bits are the entry
// index, the high 5 bits the table's slot in its SymbolTableList plus one.
// 0 names nothing.
using SymbolId = uint32_t;
constexpr unsigned kSymbolIdBits = 32;
constexpr unsigned kSymbolIndexBits = 27;
constexpr uint32_t kSymbolIndexMask = (1u << kSymbolIndexBits) - 1;
constexpr uint32_t kSymbolMaxEntries = kSymbolIndexMask;
constexpr unsigned kSymbolMaxTables = 31;

inline uint32_t SymbolIdIndex(SymbolId Id) { return Id & kSymbolIndexMask; }
inline uint32_t SymbolIdTableBits(SymbolId Id) { return Id & ~kSymbolIndexMask; }
inline uint32_t SymbolTableBitsForSlot(unsigned Slot) {
  return static_cast<uint32_t>(Slot + 1) << kSymbolIndexBits;
}

// Extensions are numbered 0 to 97 and kept in 128-bit sets; extension n is
// bit n % 64 of word n / 64.
struct GLSLExtensionSet {
  uint64_t words[2];
};
static_assert(sizeof(GLSLExtensionSet) == 16, "extension sets are 128 bits");

inline bool ExtensionSetHas(const GLSLExtensionSet &Set, unsigned N) {
  return N < 128 && (Set.words[N / 64] >> (N % 64)) & 1;
}
inline void ExtensionSetAdd(GLSLExtensionSet &Set, unsigned N) {
  if (N < 128)
    Set.words[N / 64] |= uint64_t(1) << (N % 64);
}
inline void ExtensionSetRemove(GLSLExtensionSet &Set, unsigned N) {
  if (N < 128)
    Set.words[N / 64] &= ~(uint64_t(1) << (N % 64));
}
inline void ExtensionSetClear(GLSLExtensionSet &Set) { Set.words[0] = Set.words[1] = 0; }

// The extension that every known language version enables at start.
constexpr unsigned kAlwaysEnabledExtension = 84;

// One token of the scanner's array (the preprocessor's PPToken extends it).
struct ScannerToken {
  uint32_t code;         // token code, 258..546
  const char *lineStart; // start of the token's source line (markers reuse it for a value)
  uint32_t unitIndex;    // source unit, set when units are joined
  uint32_t sourceString; // source string within the unit, from 0
  uint32_t line;         // line number from 1 (shifted by #line)
  uint32_t nodeLine;     // line as scanned; #line leaves it alone
  uint32_t column;       // byte offset of the token from lineStart
  uint32_t textSize;     // length of text including its NUL
  const char *text;      // written form, or null
};
static_assert(sizeof(ScannerToken) == 48, "ScannerToken layout");
static_assert(offsetof(ScannerToken, text) == 40, "ScannerToken layout");

// Token codes the scanner and preprocessor leave in a stream for layout only
// (backslash, line breaks, blank runs, markers, the end marker).
inline bool IsLayoutTokenCode(uint32_t Code) {
  switch (Code) {
  case 380:
  case 382:
  case 409:
  case 443:
  case 444:
  case 445:
  case 446:
  case 450:
  case 451:
    return true;
  default:
    return false;
  }
}

// The first token after Current, up to and including Last, that is not a
// layout token; null when there is none.
inline const ScannerToken *FindNextSignificantToken(const ScannerToken *Current,
                                                    const ScannerToken *Last) {
  if (!Current || !Last)
    return nullptr;
  for (const ScannerToken *T = Current + 1; T <= Last; ++T)
    if (!IsLayoutTokenCode(T->code))
      return T;
  return nullptr;
}

} // namespace pxc
