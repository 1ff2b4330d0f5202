//===- BuiltinNamePattern.cpp - Patterns over built-in identifiers --------===//
#include "builtins/core/BuiltinNamePattern.h"

#include "llvm/ADT/StringExtras.h"

#include <climits>

using namespace llvm;

namespace pxc {

namespace {

constexpr size_t None = StringRef::npos;
constexpr unsigned Unbounded = UINT_MAX;
// The largest count of a bound, as POSIX's RE_DUP_MAX.
constexpr unsigned MaxBound = 255;

// The position after the bracket expression opened at Open, or None when it
// is not closed. A "]" right after "[" or "[^" belongs to the expression.
size_t bracketEnd(StringRef P, size_t Open) {
  size_t I = Open + 1;
  if (I < P.size() && P[I] == '^')
    ++I;
  if (I < P.size() && P[I] == ']')
    ++I;
  const size_t Close = P.find(']', I);
  return Close == None ? None : Close + 1;
}

// The position of the ")" that closes the group opened at Open, or None.
size_t groupClose(StringRef P, size_t Open) {
  unsigned Depth = 0;
  for (size_t I = Open; I < P.size();) {
    const char C = P[I];
    if (C == '\\') {
      I += 2;
      continue;
    }
    if (C == '[') {
      I = bracketEnd(P, I);
      if (I == None)
        return None;
      continue;
    }
    if (C == '(')
      ++Depth;
    else if (C == ')' && --Depth == 0)
      return I;
    ++I;
  }
  return None;
}

// The position after the element that starts at I: a group, a bracket
// expression, an escape or one character. None when a group or bracket is
// not closed.
size_t elementEnd(StringRef P, size_t I) {
  switch (P[I]) {
  case '(': {
    const size_t Close = groupClose(P, I);
    return Close == None ? None : Close + 1;
  }
  case '[':
    return bracketEnd(P, I);
  case '\\':
    return std::min(I + 2, P.size());
  default:
    return I + 1;
  }
}

struct Quantifier {
  unsigned Min = 1, Max = 1;
  // Characters taken by the quantifier; 0 when there is none.
  size_t Length = 0;
  // A "{" that is no valid bound.
  bool Malformed = false;
};

bool isQuantifierStart(char C) { return C == '?' || C == '*' || C == '+' || C == '{'; }

Quantifier quantifierAt(StringRef P, size_t I) {
  Quantifier Q;
  if (I >= P.size())
    return Q;
  switch (P[I]) {
  case '?':
    return {0, 1, 1, false};
  case '*':
    return {0, Unbounded, 1, false};
  case '+':
    return {1, Unbounded, 1, false};
  case '{': {
    StringRef Rest = P.drop_front(I + 1);
    const size_t Before = Rest.size();
    unsigned Min = 0, Max = 0;
    Q.Malformed = true;
    if (Rest.empty() || !isDigit(Rest.front()) || Rest.consumeInteger(10, Min) || Min > MaxBound)
      return Q;
    Max = Min;
    if (Rest.consume_front(",")) {
      Max = Unbounded;
      if (!Rest.empty() && isDigit(Rest.front()) &&
          (Rest.consumeInteger(10, Max) || Max > MaxBound || Max < Min))
        return Q;
    }
    if (!Rest.consume_front("}"))
      return Q;
    return {Min, Max, 1 + Before - Rest.size(), false};
  }
  default:
    return Q;
  }
}

// Calls Visit(Begin, End) for each alternative of P[Begin, End), split at
// the "|" outside groups and brackets, until Visit returns true. After an
// unclosed group or bracket the rest is one alternative.
template <typename Fn> bool anyAlternative(StringRef P, size_t Begin, size_t End, Fn Visit) {
  size_t Start = Begin;
  for (size_t I = Begin; I < End;) {
    if (P[I] == '|') {
      if (Visit(Start, I))
        return true;
      Start = ++I;
      continue;
    }
    I = elementEnd(P, I);
    if (I == None)
      break; // an unclosed group or bracket: the last alternative says so
  }
  return Visit(Start, End);
}

const char *checkBracket(StringRef Bracket) {
  StringRef Body = Bracket.drop_front().drop_back();
  Body.consume_front("^");
  for (StringRef Class : {"[:", "[=", "[."})
    if (Body.contains(Class))
      return "character classes are not supported";
  for (size_t I = 0; I < Body.size();) {
    if (I + 2 < Body.size() && Body[I + 1] == '-') {
      if (static_cast<unsigned char>(Body[I]) > static_cast<unsigned char>(Body[I + 2]))
        return "a range ends before it starts";
      I += 3;
      continue;
    }
    ++I;
  }
  return nullptr;
}

const char *checkAlternatives(StringRef P, size_t Begin, size_t End);

const char *checkSequence(StringRef P, size_t Begin, size_t End) {
  if (Begin == End)
    return "an empty alternative";
  for (size_t I = Begin; I < End;) {
    const char C = P[I];
    size_t Next = I + 1;
    bool GroupAtom = false;
    switch (C) {
    case '?':
    case '*':
    case '+':
    case '{':
      return "a quantifier without an atom";
    case ')':
      return "an unmatched ')'";
    case '^':
    case '$':
      if (Next < End && isQuantifierStart(P[Next]))
        return "a quantifier after an anchor";
      I = Next;
      continue;
    case '(': {
      const size_t Close = groupClose(P, I);
      if (Close == None || Close >= End)
        return "an unmatched '('";
      if (const char *Error = checkAlternatives(P, I + 1, Close))
        return Error;
      Next = Close + 1;
      GroupAtom = true;
      break;
    }
    case '[':
      Next = bracketEnd(P, I);
      if (Next == None || Next > End)
        return "an unclosed '['";
      if (const char *Error = checkBracket(P.slice(I, Next)))
        return Error;
      break;
    case '\\':
      if (Next >= End)
        return "a '\\' at the end";
      if (isAlnum(P[Next]))
        return "an escaped letter or digit";
      Next += 1;
      break;
    default:
      break;
    }
    const Quantifier Q = quantifierAt(P.take_front(End), Next);
    if (Q.Malformed)
      return "a malformed bound";
    if (GroupAtom && Q.Length && !(Q.Min == 0 && Q.Max == 1))
      return "a group quantified other than by '?'";
    Next += Q.Length;
    if (Q.Length && Next < End && isQuantifierStart(P[Next]))
      return "two quantifiers in a row";
    I = Next;
  }
  return nullptr;
}

const char *checkAlternatives(StringRef P, size_t Begin, size_t End) {
  const char *Error = nullptr;
  anyAlternative(P, Begin, End, [&](size_t From, size_t To) {
    Error = checkSequence(P, From, To);
    return Error != nullptr;
  });
  return Error;
}

bool atomMatches(StringRef Atom, char C) {
  switch (Atom.front()) {
  case '.':
    return true;
  case '\\':
    return C == Atom[1];
  case '[':
    break;
  default:
    return C == Atom.front();
  }
  StringRef Body = Atom.drop_front().drop_back();
  const bool Negated = Body.consume_front("^");
  const unsigned char U = static_cast<unsigned char>(C);
  bool In = false;
  for (size_t I = 0; I < Body.size() && !In;) {
    if (I + 2 < Body.size() && Body[I + 1] == '-') {
      In = static_cast<unsigned char>(Body[I]) <= U && U <= static_cast<unsigned char>(Body[I + 2]);
      I += 3;
      continue;
    }
    In = Body[I] == C;
    ++I;
  }
  return In != Negated;
}

// What is left to match after a group: the rest of the sequence that holds
// it, then what follows that sequence.
struct Continuation {
  size_t Begin, End;
  const Continuation *Next;
};

bool matchAlternatives(StringRef P, size_t Begin, size_t End, const Continuation *Next,
                       StringRef Text, size_t Pos);

// Whether P[I, End), then the continuations, match Text from Pos on.
bool matchSequence(StringRef P, size_t I, size_t End, const Continuation *Next, StringRef Text,
                   size_t Pos) {
  while (true) {
    if (I == End)
      return !Next || matchSequence(P, Next->Begin, Next->End, Next->Next, Text, Pos);
    const char C = P[I];
    if (C == '^' || C == '$') {
      if (Pos != (C == '^' ? 0 : Text.size()))
        return false;
      ++I;
      continue;
    }
    if (C == '(') {
      const size_t Close = groupClose(P, I);
      const Quantifier Q = quantifierAt(P, Close + 1);
      const Continuation After{Close + 1 + Q.Length, End, Next};
      if (matchAlternatives(P, I + 1, Close, &After, Text, Pos))
        return true;
      return Q.Min == 0 && matchSequence(P, After.Begin, End, Next, Text, Pos);
    }
    const size_t AtomEnd = elementEnd(P, I);
    const StringRef Atom = P.slice(I, AtomEnd);
    const Quantifier Q = quantifierAt(P, AtomEnd);
    I = AtomEnd + Q.Length;
    if (Q.Length == 0) {
      if (Pos >= Text.size() || !atomMatches(Atom, Text[Pos]))
        return false;
      ++Pos;
      continue;
    }
    size_t Count = 0;
    while (Count < Q.Max && Pos + Count < Text.size() && atomMatches(Atom, Text[Pos + Count]))
      ++Count;
    if (Count < Q.Min)
      return false;
    // Longest first; any count that lets the rest match will do.
    for (size_t K = Count + 1; K-- > Q.Min;)
      if (matchSequence(P, I, End, Next, Text, Pos + K))
        return true;
    return false;
  }
}

bool matchAlternatives(StringRef P, size_t Begin, size_t End, const Continuation *Next,
                       StringRef Text, size_t Pos) {
  return anyAlternative(P, Begin, End, [&](size_t From, size_t To) {
    return matchSequence(P, From, To, Next, Text, Pos);
  });
}

} // namespace

BuiltinNamePattern::BuiltinNamePattern(StringRef Text)
    : Text(Text), Error(checkAlternatives(Text, 0, Text.size())) {}

bool BuiltinNamePattern::isValid(std::string &Why) const {
  if (Error)
    Why = Error;
  return Error == nullptr;
}

bool BuiltinNamePattern::match(StringRef Identifier) const {
  if (Error)
    return false;
  for (size_t Start = 0; Start <= Identifier.size(); ++Start)
    if (matchAlternatives(Text, 0, Text.size(), nullptr, Identifier, Start))
      return true;
  return false;
}

} // namespace pxc
