//===- Keywords.cpp - Keyword and reserved-word classification ------------===//
#include "glsl/frontend/lex/Keywords.h"

#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/support/InfoLog.h"

#include <cstring>

namespace pxc {

namespace {

enum : uint8_t { EXT_None = 0xff };

const KeywordInfo KeywordRows[] = {
#define GLSL_KEYWORD(Text, Code, DF, DL, EF, EL, DE0, DE1, EE0, EE1)                               \
  {Text, Code, {DF, EF}, {DL, EL}, {{EXT_##DE0, EXT_##DE1}, {EXT_##EE0, EXT_##EE1}}},
#include "glsl/frontend/lex/Keywords.def"
};
static_assert(sizeof(KeywordRows) / sizeof(KeywordRows[0]) == NumGLSLKeywords,
              "keyword table size");

const ReservedWordInfo ReservedRows[] = {
#define GLSL_RESERVED_WORD(Text, DF, DL, EF, EL) {Text, {DF, EF}, {DL, EL}},
#include "glsl/frontend/lex/ReservedWords.def"
};
static_assert(sizeof(ReservedRows) / sizeof(ReservedRows[0]) == NumGLSLReservedWords,
              "reserved-word table size");

// Rows hashed by text, built once: most identifiers are no keyword, and a
// miss then costs a hash and, mostly, one probe of an empty slot.
template <typename Row, size_t N> struct WordIndex {
  static constexpr size_t Slots = 1024; // a power of two, over 4 N
  static_assert(N < Slots / 4, "keyword index too full");
  uint16_t Slot[Slots] = {}; // row index + 1; 0 for an empty slot
  explicit WordIndex(const Row (&Rows)[N]) {
    for (size_t I = 0; I < N; ++I) {
      size_t S = hash(Rows[I].Text, std::strlen(Rows[I].Text));
      while (Slot[S])
        S = (S + 1) & (Slots - 1);
      Slot[S] = static_cast<uint16_t>(I + 1);
    }
  }
  static size_t hash(const char *Text, size_t Length) {
    uint32_t Hash = 2166136261u;
    for (size_t I = 0; I < Length; ++I)
      Hash = (Hash ^ static_cast<unsigned char>(Text[I])) * 16777619u;
    return (Hash ^ (Hash >> 16)) & (Slots - 1);
  }
  const Row *find(const Row (&Rows)[N], const char *Text, size_t Length) const {
    for (size_t S = hash(Text, Length); Slot[S]; S = (S + 1) & (Slots - 1)) {
      const char *Word = Rows[Slot[S] - 1].Text;
      if (std::strncmp(Word, Text, Length) == 0 && !Word[Length])
        return &Rows[Slot[S] - 1];
    }
    return nullptr;
  }
};

bool inRange(uint32_t First, uint32_t Last, uint32_t Version) {
  return First != 0 && First <= Version && Version <= Last;
}

// "packed" and "row_major" name layout qualifiers on desktop from 140 on: the
// word is accepted when a "layout" precedes it in the same declaration and
// the declaration does not end right after the word.
bool isAcceptedLayoutWord(const ScannerToken *Tokens, uint32_t Count, uint32_t Index) {
  if (Index + 1 < Count && Tokens[Index + 1].code == TK_Semicolon)
    return false;
  for (uint32_t I = Index; I-- > 0;) {
    if (Tokens[I].code == TK_Semicolon)
      return false;
    if (Tokens[I].code == TK_KW_Layout)
      return true;
  }
  return false;
}

} // namespace

const KeywordInfo *lookupKeyword(const char *Text, size_t Length) {
  static const WordIndex<KeywordInfo, NumGLSLKeywords> Index(KeywordRows);
  return Index.find(KeywordRows, Text, Length);
}

const ReservedWordInfo *lookupReservedWord(const char *Text, size_t Length) {
  static const WordIndex<ReservedWordInfo, NumGLSLReservedWords> Index(ReservedRows);
  return Index.find(ReservedRows, Text, Length);
}

uint32_t getKeywordCodeAt(const KeywordInfo &Keyword, uint32_t Api, uint32_t Version,
                          GLSLExtensionSets &Sets) {
  if (Api > GLA_ES)
    return 0;
  if (inRange(Keyword.First[Api], Keyword.Last[Api], Version))
    return Keyword.Code;
  for (uint8_t Ext : Keyword.Extensions[Api])
    if (Ext != EXT_None && CheckAndMarkExtension(Ext, Sets))
      return Keyword.Code;
  return 0;
}

bool isReservedAt(const ReservedWordInfo &Word, uint32_t Api, uint32_t Version) {
  return Api <= GLA_ES && inRange(Word.First[Api], Word.Last[Api], Version);
}

bool ClassifyKeywords(GLSLInfoLog *Log, ScannerToken *Tokens, uint32_t Count, uint32_t Api,
                      uint32_t Version, GLSLExtensionSets &Sets) {
  bool Ok = true;
  // A word is a keyword by the extensions enabled where it stands: after an
  // #extension directive, by the snapshot its marker's number points at;
  // elsewhere, by the compile's final set.
  const GLSLExtensionSet Final = Sets.enabled;
  for (uint32_t I = 0; I < Count; ++I) {
    ScannerToken &Tok = Tokens[I];
    if (Tok.code == TK_VersionMarker)
      Sets.enabled = Final;
    if (I && Tokens[I - 1].code == TK_ExtensionMarker && Tok.code == TK_IntLiteral &&
        Tok.lineStart) {
      std::memcpy(&Sets.enabled, Tok.lineStart, sizeof(Sets.enabled));
      continue;
    }
    if (Tok.code != TK_Identifier || !Tok.text || Tok.textSize == 0)
      continue;
    size_t Length = Tok.textSize - 1;
    if (const KeywordInfo *Keyword = lookupKeyword(Tok.text, Length)) {
      if (uint32_t Code = getKeywordCodeAt(*Keyword, Api, Version, Sets)) {
        Tok.code = Code;
        continue;
      }
    }
    const ReservedWordInfo *Reserved = lookupReservedWord(Tok.text, Length);
    if (!Reserved || !isReservedAt(*Reserved, Api, Version))
      continue;
    if (Api == GLA_Desktop && Version > 139 &&
        (!std::strcmp(Tok.text, "packed") || !std::strcmp(Tok.text, "row_major")) &&
        isAcceptedLayoutWord(Tokens, Count, I))
      continue;
    InfoLogAddDiag(Log, DiagId::ReservedKeyword, Tok.sourceString, Tok.line, Tok.column, Tok.text);
    Ok = false;
  }
  Sets.enabled = Final;
  return Ok;
}

} // namespace pxc
