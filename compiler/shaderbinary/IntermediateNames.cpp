//===- IntermediateNames.cpp - Which names a cached shader keeps ----------===//
#include "shaderbinary/IntermediateNames.h"

#include "glsl/frontend/lex/TokenCodes.h"
#include "shaderbinary/LayoutNames.h"
#include "shaderbinary/NameIndex.h"

#include <cstdlib>
#include <cstring>

namespace pxc {
namespace qzmbs {

namespace {

constexpr uint32_t NoMatch = UINT32_MAX;

const char *textOf(const GLSLIntermediateToken &Token) { return Token.text ? Token.text : ""; }

// For every "(" the index of its ")", NoMatch when it has none; one pass
// with the open parentheses chained through the array itself, so that a
// function name costs a look-up instead of a scan.
void matchParentheses(const GLSLIntermediateToken *Tokens, uint32_t Count, uint32_t *Match) {
  uint32_t Open = NoMatch; // innermost unmatched "("
  for (uint32_t I = 0; I < Count; ++I) {
    Match[I] = NoMatch;
    if (Tokens[I].code == TK_LeftParen) {
      Match[I] = Open;
      Open = I;
    } else if (Tokens[I].code == TK_RightParen && Open != NoMatch) {
      uint32_t Outer = Match[Open];
      Match[Open] = I;
      Open = Outer;
    }
  }
  while (Open != NoMatch) {
    uint32_t Outer = Match[Open];
    Match[Open] = NoMatch;
    Open = Outer;
  }
}

bool hasPrefix(const char *Text, const char *Prefix) {
  return !std::strncmp(Text, Prefix, std::strlen(Prefix));
}

class Classifier {
public:
  Classifier(const GLSLIntermediateToken *Tokens, uint32_t Count, const InterfaceNames &Interface,
             NameClassification &Out)
      : Tokens(Tokens), Count(Count), Interface(Interface), Out(Out), LowestAnonymous(Count) {}
  ~Classifier() {
    std::free(Marks);
    std::free(Match);
  }

  uint32_t run();

private:
  uint32_t kindAt(uint32_t I) const { return I < Count ? Tokens[I].code : 0; }
  bool keep(const char *Name, uint32_t &Index);
  bool anonymise(const char *Name, uint32_t &Index);
  bool isMarked(uint32_t Index) const { return Marks[Index / 8] & (1u << (Index % 8)); }
  void mark(uint32_t Index) { Marks[Index / 8] |= uint8_t(1u << (Index % 8)); }
  bool functionName(uint32_t At, const char *Name, uint32_t &Index);
  bool nameReference(uint32_t At, uint32_t &Reference);

  const GLSLIntermediateToken *Tokens;
  uint32_t Count;
  const InterfaceNames &Interface;
  NameClassification &Out;
  NameIndex InterfaceIndex, Kept, Anonymous;
  uint8_t *Marks = nullptr;
  uint32_t *Match = nullptr;
  uint32_t LowestAnonymous; // numbered from Count - 1 downwards
  // A name that the serialised form cannot carry: the tokens are refused
  // rather than cached with another meaning.
  bool Unstorable = false;
  bool InLayout = false, InBody = false, InBrackets = false;
};

// The string-table index of Name, added when it is new.
bool Classifier::keep(const char *Name, uint32_t &Index) {
  if (Kept.find(Name, Index))
    return true;
  // Only a function name adds two names, and it takes two tokens: the
  // table and the anonymous numbers cannot meet. Checked all the same.
  if (Out.keptCount >= LowestAnonymous) {
    Unstorable = true;
    return false;
  }
  Index = Out.keptCount;
  Out.kept[Out.keptCount++] = Name;
  return Kept.insert(Name, Index);
}

bool Classifier::anonymise(const char *Name, uint32_t &Index) {
  if (Anonymous.find(Name, Index))
    return true;
  if (LowestAnonymous <= Out.keptCount) {
    Unstorable = true;
    return false;
  }
  Index = --LowestAnonymous;
  return Anonymous.insert(Name, Index);
}

// An identifier followed by "(": defined when its ")" is followed by "{".
// A defined function stays kept when a prototype kept it, else it becomes
// anonymous; a prototype or call of a name not yet defined keeps the name.
// The mark tells that the index belongs to a definition.
bool Classifier::functionName(uint32_t At, const char *Name, uint32_t &Index) {
  uint32_t Close = Match[At + 1];
  if (Close != NoMatch && kindAt(Close + 1) == TK_LeftBrace) {
    if (!Kept.find(Name, Index) && !anonymise(Name, Index))
      return false;
    mark(Index);
    return true;
  }
  if (!anonymise(Name, Index))
    return false;
  if (isMarked(Index))
    return true;
  if (!keep(Name, Index))
    return false;
  mark(Index);
  return true;
}

bool Classifier::nameReference(uint32_t At, uint32_t &Reference) {
  const char *Name = textOf(Tokens[At]);
  bool IsIdentifier = Tokens[At].code == TK_Identifier;
  uint32_t Next = kindAt(At + 1);
  bool AfterDot = At > 0 && Tokens[At - 1].code == TK_Dot;
  if (InLayout) {
    // A name outside the table would come back as another name.
    Reference = layoutNameId(Name);
    Unstorable = Reference == LayoutNameUnknown;
    return !Unstorable;
  }
  if (InterfaceIndex.find(Name, Reference)) {
    if (IsIdentifier && Next == TK_LeftBrace)
      InBody = true;
    return true;
  }
  uint32_t Index = 0;
  bool Ok;
  if (!std::strcmp(Name, "main") || hasPrefix(Name, "gl_") || hasPrefix(Name, "QZM")) {
    Ok = keep(Name, Index);
  } else if (InBody) {
    if (!(InBrackets && IsIdentifier && !AfterDot && Anonymous.find(Name, Index)))
      Ok = keep(Name, Index);
    else
      Ok = true;
  } else if (IsIdentifier && Next == TK_LeftParen) {
    Ok = functionName(At, Name, Index);
  } else if (IsIdentifier && Next == TK_LeftBrace) {
    Ok = keep(Name, Index);
    InBody = true;
  } else if (IsIdentifier) {
    if (AfterDot)
      Ok = keep(Name, Index);
    else if (Anonymous.find(Name, Index))
      Ok = true;
    else if (Kept.find(Name, Index))
      Ok = true;
    else
      Ok = anonymise(Name, Index);
  } else {
    Ok = Kept.find(Name, Index) || anonymise(Name, Index);
  }
  Reference = Interface.count + Index;
  return Ok;
}

uint32_t Classifier::run() {
  size_t Room = Count ? Count : 1;
  Out.references = static_cast<uint32_t *>(std::calloc(Room, sizeof(uint32_t)));
  Out.kept = static_cast<const char **>(std::calloc(Room, sizeof(const char *)));
  Marks = static_cast<uint8_t *>(std::calloc((Room + 7) / 8, 1));
  Match = static_cast<uint32_t *>(std::calloc(Room, sizeof(uint32_t)));
  if (!Out.references || !Out.kept || !Marks || !Match)
    return QZMBS_SHORT_OR_NO_MEMORY;
  // The first entry of a name is the one it refers to.
  for (uint32_t I = 0; I < Interface.count; ++I)
    if (Interface.names[I] && !InterfaceIndex.insert(Interface.names[I], I))
      return QZMBS_SHORT_OR_NO_MEMORY;
  matchParentheses(Tokens, Count, Match);

  for (uint32_t I = 0; I < Count; ++I) {
    uint32_t Kind = Tokens[I].code;
    switch (Kind) {
    case TK_LeftBracket:
      InBrackets = InBrackets || InBody;
      continue;
    case TK_RightBracket:
      InBrackets = false;
      continue;
    case TK_RightParen:
      InLayout = false;
      continue;
    case TK_RightBrace:
      InBody = false;
      continue;
    case TK_KW_Layout:
      InLayout = true;
      continue;
    case TK_LeftBrace:
      InBody = InBody || (I > 0 && Tokens[I - 1].code == TK_KW_Struct);
      continue;
    case TK_FloatLiteral:
    case TK_DoubleLiteral: {
      uint32_t Index = 0;
      if (!keep(textOf(Tokens[I]), Index))
        return Unstorable ? QZMBS_BAD_VALUE : QZMBS_SHORT_OR_NO_MEMORY;
      Out.references[I] = Interface.count + Index;
      continue;
    }
    case TK_Identifier:
    case TK_TypeName:
      if (!nameReference(I, Out.references[I]))
        return Unstorable ? QZMBS_BAD_VALUE : QZMBS_SHORT_OR_NO_MEMORY;
      continue;
    default:
      continue;
    }
  }
  return QZMBS_OK;
}

} // namespace

uint32_t classifyNames(const GLSLIntermediateToken *Tokens, uint32_t Count,
                       const InterfaceNames &Interface, NameClassification &Out) {
  Out = NameClassification();
  uint32_t Status = Classifier(Tokens, Count, Interface, Out).run();
  if (Status != QZMBS_OK)
    freeClassification(Out);
  return Status;
}

void freeClassification(NameClassification &Classification) {
  std::free(Classification.references);
  std::free(Classification.kept);
  Classification = NameClassification();
}

} // namespace qzmbs
} // namespace pxc
