//===- TokenCodes.cpp - GLSL token numbering ------------------------------===//
#include "glsl/frontend/lex/TokenCodes.h"

#include <cstring>

namespace pxc {

namespace {
// Maps token codes to their names and written forms and finds an operator's code from its text.
// TokenInfos is generated from the same list as the TokenCode enum, and the lookups index it by
// Code - FirstTokenCode, so the rows must stand in ascending code order without gaps; the
// assertion checks only their number.
struct TokenInfo {
  const char *Name;
  const char *Spelling;
};

const TokenInfo TokenInfos[] = {
#define GLSL_TOKEN(Name, Code, Spelling) {#Name, Spelling},
#include "glsl/frontend/lex/TokenCodes.def"
};

static_assert(sizeof(TokenInfos) / sizeof(TokenInfos[0]) == LastTokenCode - FirstTokenCode + 1,
              "one row per token code");
} // namespace

const char *getTokenCodeName(uint32_t Code) {
  if (Code < FirstTokenCode || Code > LastTokenCode)
    return nullptr;
  return TokenInfos[Code - FirstTokenCode].Name;
}

const char *getTokenSpelling(uint32_t Code) {
  if (Code < FirstTokenCode || Code > LastTokenCode)
    return nullptr;
  return TokenInfos[Code - FirstTokenCode].Spelling;
}

uint32_t getOperatorTokenCode(const char *Text) {
  if (!Text)
    return 0;
  // A linear search over the table; rows with a null spelling are skipped.
  for (uint32_t Code = FirstTokenCode; Code <= LastTokenCode; ++Code) {
    if (Code == TK_Hash || Code == TK_HashHash || Code == TK_Backslash)
      continue;
    const char *Spelling = TokenInfos[Code - FirstTokenCode].Spelling;
    if (Spelling && !std::strcmp(Spelling, Text))
      return Code;
  }
  return 0;
}

} // namespace pxc
