//===- Keywords.h - Keyword and reserved-word classification --------------===//
//
// Keywords are recognised after preprocessing, on whole words, by language
// version, API and enabled extensions.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstddef>
#include <cstdint>

namespace pxc {

struct GLSLInfoLog;

constexpr unsigned NumGLSLKeywords = 171;
constexpr unsigned NumGLSLReservedWords = 178;

struct KeywordInfo {
  const char *Text;
  uint32_t Code;
  // First and last version per API; first 0 = never by version alone.
  uint16_t First[2];
  uint16_t Last[2];
  // Extensions per API that make the word a keyword; 0xff = none.
  uint8_t Extensions[2][2];
};

struct ReservedWordInfo {
  const char *Text;
  uint16_t First[2];
  uint16_t Last[2];
};

// Exact lookup of a word in the keyword table, or null.
const KeywordInfo *lookupKeyword(const char *Text, size_t Length);
// Exact lookup of a word in the reserved-word table, or null.
const ReservedWordInfo *lookupReservedWord(const char *Text, size_t Length);

// The keyword's token code at this version and API, testing (and marking
// used) its extensions when the version alone does not make it one; 0 when
// the word is not a keyword here.
uint32_t getKeywordCodeAt(const KeywordInfo &Keyword, uint32_t Api, uint32_t Version,
                          GLSLExtensionSets &Sets);

// Whether the reserved word is reserved at this version and API.
bool isReservedAt(const ReservedWordInfo &Word, uint32_t Api, uint32_t Version);

// Rewrites the code of every identifier token (440) that is a keyword at
// its use; reports every reserved word that is not a keyword there. Returns
// false when a reserved word was reported.
bool ClassifyKeywords(GLSLInfoLog *Log, ScannerToken *Tokens, uint32_t Count, uint32_t Api,
                      uint32_t Version, GLSLExtensionSets &Sets);

} // namespace pxc
