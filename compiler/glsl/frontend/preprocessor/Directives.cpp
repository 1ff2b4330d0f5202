//===- Directives.cpp - Preprocessing directives --------------------------===//
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/preprocessor/PPExpression.h"
#include "glsl/frontend/preprocessor/UnitPreprocessor.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/ShaderStages.h"
#include "glsl/frontend/support/StringArena.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pxc {

//===----------------------------------------------------------------------===//
// Conditionals
//===----------------------------------------------------------------------===//

bool UnitPreprocessor::pushConditional(PPToken *At, bool Value) {
  // Depth indexes the entry in use and entry 0 belongs to no conditional, so the deepest entry
  // written is States[MaxConditionalDepth].
  if (Depth >= MaxConditionalDepth) {
    InfoLogAddDiagAt(Log, At, DiagId::PPNestedIfLimit);
    return false;
  }
  // Read before Depth moves, because the question is whether the code around the new conditional
  // is live, not the new group itself.
  bool EnclosingActive = active();
  ++Depth;
  // State codes of one conditional: 0 is a taken #if group, 3 a false one, 2 a taken #elif, 5 a
  // false one, 6 an #elif after a taken group, 1 a live #else and 4 a dead one. Current follows
  // Depth only when the enclosing code is live, so Current != Depth marks a conditional opened
  // inside a skipped group.
  States[Depth] = Value ? 0 : 3;
  if (EnclosingActive)
    Current = Depth;
  return true;
}

// Expands and evaluates the tokens after Word up to End.
bool UnitPreprocessor::evaluateRange(PPToken *Word, PPToken *End, int64_t *Value, bool *Parsed) {
  *Parsed = false;
  // A condition with no tokens is an error of its own, reported at the directive word since there
  // is nothing later to point at.
  PPToken *First = NextSignificantPPToken(Word, End);
  if (!First || First == End) {
    InfoLogAddDiagAt(Log, Word, DiagId::PPInvalidIntegerExpression);
    return false;
  }
  // Taken before expansion, while End->previous is still the last token the source wrote.
  PPToken *Last = End->previous;
  // The directive's tokens are marked removed; expansion must see them.
  for (PPToken *T = Word->next; T && T != End; T = T->next)
    T->removed = 0;
  // Expansion may replace the first token of the condition, so the range is found again from Word,
  // which expansion is not given.
  PPToken *Before = Word;
  PPToken *NewLast = expand(Word->next, Last, false, true, 0);
  // Marks whatever now stands between Word and End, expanded tokens included, so that none of the
  // condition reaches the output. This runs before the check for a failed expansion, so the tokens
  // are hidden on that path too.
  for (PPToken *T = Before->next; T && T != End; T = T->next)
    T->removed = 1;
  if (!NewLast)
    return false;
  // A macro body's __LINE__ reaches the condition only now: it is the
  // directive's line, as in the text it is the line of the use. So does a
  // __LINE__ or __FILE__ that "##" left standing.
  for (PPToken *T = Before->next; T && T != NewLast->next; T = T->next)
    if (T->code == TK_Identifier && IsPositionMacro(T) &&
        !makeNumberToken(T, PositionMacroValue(T)))
      return false;
  PPExpression Expr;
  // Parsing and evaluation fail separately: Parsed tells the caller that the syntax was good even
  // if the evaluation then fails.
  bool Ok = ParsePPExpression(State, Before->next, NewLast, &Expr);
  PPValue V = {0, false};
  if (Ok) {
    *Parsed = true;
    Ok = EvaluatePPExpression(State, Api, Expr, &V);
  }
  // Reached on success and on failure, so the expression is freed on both. The value is then
  // widened by its type: the bits 0xffffffff become 4294967295 when unsigned and -1 when signed.
  FreePPExpression(&Expr);
  *Value = V.Unsigned ? int64_t(V.Bits) : int64_t(int32_t(V.Bits));
  return Ok;
}

// Handles #if and #elif. An #if pushes a new entry, an #elif moves the state of the top entry. For
// "#if 0", "#elif 1", "#elif 1", "#else" the state runs 3, 2, 6, 4, so just the first true group
// is live.
bool UnitPreprocessor::processIf(PPToken *Word, PPToken *End, bool IsElif) {
  if (!IsElif) {
    // Inside a skipped group the condition is not evaluated: all is skipped.
    if (!active())
      return pushConditional(Word, false);
    int64_t Value = 0;
    bool Parsed = false;
    // The condition is evaluated before the push, while the state still describes the enclosing
    // code.
    bool Ok = evaluateRange(Word, End, &Value, &Parsed);
    // A condition that failed is pushed as false, so the #endif that belongs to it still finds its
    // entry, and the failure is returned afterwards.
    if (!pushConditional(Word, Ok && Value != 0))
      return false;
    return Ok;
  }
  // The conditional was opened inside a skipped group, so none of its branches can become live and
  // its #elif is neither checked nor evaluated.
  if (Current != Depth && !active())
    return true;
  if (Depth == 0) {
    InfoLogAddDiagAt(Log, Word, DiagId::PPElifMismatch);
    return false;
  }
  uint8_t &S = States[Depth];
  // States 1 and 4 are the two an #else leaves behind, so an #elif may not follow.
  if (S == 1 || S == 4) {
    InfoLogAddDiagAt(Log, Word, DiagId::PPElifAfterElse);
    return false;
  }
  // Once a group has been taken, the conditions of later #elif lines are not evaluated, so an
  // expression that would be an error there goes unreported.
  if (S == 6)
    return true;
  if (S == 0 || S == 2) {
    S = 6;
    return true;
  }
  // Only states 3 and 5 get here: no group of this conditional has been taken yet.
  int64_t Value = 0;
  bool Parsed = false;
  bool Ok = evaluateRange(Word, End, &Value, &Parsed);
  // A failed condition counts as false, which leaves a later #elif or #else free to be taken.
  S = Ok && Value != 0 ? 2 : 5;
  return Ok;
}

// Looks the name up without expanding it, unlike #if. In a skipped group it pushes an entry
// without looking at the rest of the line, because the matching #endif must still have something
// to pop.
bool UnitPreprocessor::processIfdef(PPToken *Word, PPToken *End, bool IsIfndef) {
  if (!active())
    return pushConditional(Word, false);
  PPToken *Name = NextSignificantPPToken(Word, End);
  if (!Name || Name == End || !isIdentifierLike(Name)) {
    InfoLogAddDiagAt(Log, Word, DiagId::PPIfdefExpectedIdentifier);
    return false;
  }
  // One name is the whole operand: "#ifdef A B" is refused, with the message placed at A.
  if (NextSignificantPPToken(Name, End)) {
    InfoLogAddDiagAt(Log, Name, DiagId::PPIfdefExpectedNewline);
    return false;
  }
  bool Defined = macroDefined(Name);
  return pushConditional(Word, IsIfndef ? !Defined : Defined);
}

// Turns the top entry into its #else form: after a taken group (0, 2 or 6) the #else is dead,
// after only false ones (3 or 5) it is live.
bool UnitPreprocessor::processElse(PPToken *Word, PPToken *End) {
  // Tested before the check for a skipped group, so extra text after #else is reported there as
  // well.
  if (PPToken *Extra = NextSignificantPPToken(Word, End)) {
    InfoLogAddDiagAt(Log, Extra, DiagId::PPTextAfterEndif);
    return false;
  }
  if (Current != Depth && !active())
    return true;
  if (Depth == 0) {
    InfoLogAddDiagAt(Log, Word, DiagId::PPElseMismatch);
    return false;
  }
  uint8_t &S = States[Depth];
  // A second #else would otherwise flip nothing and pass unnoticed, since neither 1 nor 4 has a
  // transition below.
  if (S == 1 || S == 4) {
    InfoLogAddDiagAt(Log, Word, DiagId::PPElseAfterElse);
    return false;
  }
  // State 6 is left as it is: a group was already taken, so the #else stays dead.
  if (S == 0 || S == 2)
    S = 4;
  else if (S == 3 || S == 5)
    S = 1;
  return true;
}

// Pops the top entry. The depth is tested first, so Depth, which is counted down below, cannot
// drop under zero.
bool UnitPreprocessor::processEndif(PPToken *Word, PPToken *End) {
  if (Depth == 0) {
    InfoLogAddDiagAt(Log, Word, DiagId::PPEndifMismatch);
    return false;
  }
  if (PPToken *Extra = NextSignificantPPToken(Word, End)) {
    InfoLogAddDiagAt(Log, Extra, DiagId::PPTextAfterEndif);
    return false;
  }
  // Current steps back only if it was at this level. With Depth 2 and Current 1 the inner
  // conditional sat in a skipped group, so Depth falls to 1 and Current stays, and the two agree
  // again for the outer #else or #endif.
  if (Current == Depth)
    Current = Depth - 1;
  --Depth;
  return true;
}

//===----------------------------------------------------------------------===//
// #define and #undef
//===----------------------------------------------------------------------===//

// The macro name after #define or #undef, or null after reporting why it
// cannot be one.
PPToken *UnitPreprocessor::checkMacroName(PPToken *Word, PPToken *End, bool IsUndef) {
  // Shared by #define and #undef, which differ here only in the messages. The caller gets the name
  // token itself, so it can go on reading the line from there.
  PPToken *Name = NextSignificantPPToken(Word, End);
  if (!Name || Name == End) {
    InfoLogAddDiagAt(Log, Word, IsUndef ? DiagId::PPUndefNoName : DiagId::PPDefineNoName);
    return nullptr;
  }
  if (!isIdentifierLike(Name)) {
    InfoLogAddDiagAt(Log, Name, IsUndef ? DiagId::PPUndefInvalidName : DiagId::PPDefineInvalidName);
    return nullptr;
  }
  // The prefix is compared with case, so "GL_FOO" is refused and "gl_foo" is not. Macros the
  // compiler defines itself, such as GL_ES, do not come through here.
  if (!std::strncmp(Name->text, "GL_", 3)) {
    InfoLogAddDiagAt(Log, Name,
                     IsUndef ? DiagId::PPUndefReservedName : DiagId::PPDefineReservedName,
                     Name->text);
    return nullptr;
  }
  return Name;
}

namespace {

// The parameter names of a #define, hashed: a duplicate and the parameter
// a body word names are found without comparing with every parameter.
class ParameterSet {
public:
  // Frees the two arrays but not the strings: the names are the text of the directive's tokens,
  // which the set only points to.
  ~ParameterSet() {
    std::free(Names);
    std::free(Slots);
  }
  uint32_t size() const { return Count; }
  const char *name(uint32_t I) const { return Names[I]; }
  // The index of the parameter of that name, or -1.
  int64_t find(const char *Name) const {
    // Before the first add there is no slot table, and probing would read through a null pointer.
    if (!Count)
      return -1;
    // Linear probing from the name's hash. The loop ends because add keeps at least half of the
    // slots empty.
    for (uint32_t S = SymbolNameHash(Name) & Mask;; S = (S + 1) & Mask) {
      if (Slots[S] == Empty)
        return -1;
      if (!std::strcmp(Names[Slots[S]], Name))
        return Slots[S];
    }
  }
  // Adds a name not in the set; false when out of memory.
  bool add(const char *Name) {
    // Grows before the table would be more than half full. The first add makes 16 slots; eight
    // names fit in them, and the ninth, with 18 > 16, doubles the table to 32.
    if (2 * (Count + 1) > Mask + 1 && !grow())
      return false;
    Names[Count] = Name;
    insertSlot(Count++);
    return true;
  }

private:
  // Marks a free slot. It cannot be mistaken for an index, as the parameter count is held far
  // below it by the table's size.
  static constexpr uint32_t Empty = ~0u;
  const char **Names = nullptr;
  uint32_t *Slots = nullptr; // open addressing over indices into Names
  uint32_t Count = 0;
  uint32_t Mask = 0; // slot count - 1; no slots while Mask + 1 is 1

  void insertSlot(uint32_t I) {
    uint32_t S = SymbolNameHash(Names[I]) & Mask;
    while (Slots[S] != Empty)
      S = (S + 1) & Mask;
    Slots[S] = I;
  }
  bool grow() {
    // A power of two at every size, which lets Mask stand in for a modulo.
    uint32_t SlotCount = Slots ? 2 * (Mask + 1) : 16;
    // Stored at once on success, since the old block is gone after a reallocation. If the slot
    // allocation below then fails, the old slots and Mask still match the names, so the set
    // remains usable.
    auto *NewNames = static_cast<const char **>(FrontEndRealloc(Names, sizeof(char *) * SlotCount));
    if (!NewNames)
      return false;
    Names = NewNames;
    auto *NewSlots = static_cast<uint32_t *>(FrontEndMalloc(sizeof(uint32_t) * SlotCount));
    if (!NewSlots)
      return false;
    std::free(Slots);
    Slots = NewSlots;
    Mask = SlotCount - 1;
    for (uint32_t S = 0; S < SlotCount; ++S)
      Slots[S] = Empty;
    // A name's slot depends on Mask, so every index is placed afresh in the larger table.
    for (uint32_t I = 0; I < Count; ++I)
      insertSlot(I);
    return true;
  }
};

} // namespace

namespace {

// The macros every unit has whatever its version and extensions.
bool isLanguageMacro(const char *Name) {
  // These three cannot be redefined or undefined. Names that start with "GL_" need no test here,
  // because both callers have had them refused by checkMacroName.
  return !std::strcmp(Name, "__LINE__") || !std::strcmp(Name, "__FILE__") ||
         !std::strcmp(Name, "__VERSION__");
}

} // namespace

// Reads the header, then stores the body as a token array with a list of the places where
// parameters stand, so that an expansion need not compare names again. No macro record is
// allocated until the header has proved sound.
bool UnitPreprocessor::processDefine(PPToken *Word, PPToken *End) {
  PPToken *Name = checkMacroName(Word, End, false);
  if (!Name)
    return false;
  if (isLanguageMacro(Name->text)) {
    InfoLogAddDiagAt(Log, Name, DiagId::PPMacroRedefinition, Name->text);
    return false;
  }
  // textSize counts the terminating null, which is not part of the name's length.
  if (Name->textSize - 1 > MaxMacroNameLength) {
    InfoLogAddDiagAt(Log, Name, DiagId::PPMacroNameTooLong, Name->text);
    return false;
  }
  // Parameters, when "(" follows the name directly.
  ParameterSet Params;
  // Looks at the very next token, blanks included: "#define F(x) x" takes a parameter, while
  // "#define F (x)" is a plain macro whose body is "(x)".
  bool FunctionLike = Name->next && Name->next->code == TK_LeftParen;
  PPToken *BodyStart = Name;
  bool Ok = true;
  if (FunctionLike) {
    PPToken *T = NextSignificantPPToken(Name->next, End);
    // An empty list, as in "F()", is function-like with a parameter count of 0, which is why the
    // record keeps functionLike apart from paramCount.
    if (T && T->code == TK_RightParen) {
      BodyStart = T;
    } else {
      // Each round takes one name and the separator after it; ")" ends the list and a comma moves
      // to the next name. So "F(a,)" fails on the next round, where a name is expected and ")" is
      // found.
      for (;;) {
        if (!T || T == End || !isIdentifierLike(T)) {
          InfoLogAddDiagAt(Log, T && T != End ? T : Name, DiagId::PPExpectedMacroArgument,
                           Name->text);
          Ok = false;
          break;
        }
        if (Params.find(T->text) >= 0) {
          InfoLogAddDiagAt(Log, T, DiagId::PPDuplicateParameter, T->text);
          Ok = false;
          break;
        }
        // Tested before the add, so exactly MaxMacroParameters names are allowed.
        if (Params.size() == MaxMacroParameters) {
          InfoLogAddDiagAt(Log, T, DiagId::PPTooManyParameters, Name->text, MaxMacroParameters);
          Ok = false;
          break;
        }
        if (!Params.add(T->text)) {
          Ok = outOfMemory();
          break;
        }
        PPToken *Sep = NextSignificantPPToken(T, End);
        if (Sep && Sep->code == TK_RightParen) {
          BodyStart = Sep;
          break;
        }
        if (!Sep || Sep == End || Sep->code != TK_Comma) {
          InfoLogAddDiagAt(Log, Sep && Sep != End ? Sep : T, DiagId::PPExpectedCommaOrBracket,
                           Name->text);
          Ok = false;
          break;
        }
        T = NextSignificantPPToken(Sep, End);
      }
    }
  }
  if (!Ok)
    return false;

  // The body: significant tokens and single blanks, trimmed at both ends.
  PPToken *BodyFirst = BodyStart->next;
  while (BodyFirst && BodyFirst != End && IsLayoutTokenCode(BodyFirst->code))
    BodyFirst = BodyFirst->next;
  uint32_t Count = 0;
  // Counts layout tokens too, so it is an upper bound; the body that is kept may be shorter than
  // its arrays.
  for (PPToken *T = BodyFirst; T && T != End; T = T->next)
    ++Count;
  auto *M = static_cast<MacroRecord *>(FrontEndCalloc(1, sizeof(MacroRecord)));
  auto *Body =
      Count ? static_cast<ScannerToken *>(FrontEndCalloc(Count, sizeof(ScannerToken))) : nullptr;
  // UseParam and UsePos run in parallel, one entry for each parameter use. For "#define F(a,b)
  // b+a" they hold {1, 0} and {0, 2}: b, parameter 1, at body position 0 and a, parameter 0, at
  // position 2.
  auto *UseParam = Count ? static_cast<uint32_t *>(FrontEndCalloc(Count, 4)) : nullptr;
  auto *UsePos = Count ? static_cast<uint32_t *>(FrontEndCalloc(Count, 4)) : nullptr;
  // Any of the four may have failed, and freeing a null pointer does nothing. With an empty body
  // the three arrays are null by design, hence the test on Count.
  if (!M || (Count && (!Body || !UseParam || !UsePos))) {
    std::free(M);
    std::free(Body);
    std::free(UseParam);
    std::free(UsePos);
    return outOfMemory();
  }
  uint32_t N = 0, Uses = 0;
  bool PrevBlank = false;
  for (PPToken *T = BodyFirst; T && T != End; T = T->next) {
    // Other layout tokens are dropped without touching PrevBlank, so blanks on both sides of one
    // still merge into a single blank.
    if (IsLayoutTokenCode(T->code) && T->code != TK_Blank)
      continue;
    bool Blank = T->code == TK_Blank;
    if (Blank && PrevBlank)
      continue;
    PrevBlank = Blank;
    Body[N] = ToScannerToken(*T);
    // The spelling of a blank is cleared, so a tab and a run of spaces leave the same text in the
    // body.
    if (Blank) {
      Body[N].text = nullptr;
      Body[N].textSize = 0;
    }
    if (T->code == TK_Identifier && T->text) {
      int64_t Param = Params.find(T->text);
      if (Param >= 0) {
        UseParam[Uses] = uint32_t(Param);
        UsePos[Uses++] = N;
      }
    }
    ++N;
  }
  // Trailing blanks go after the uses are recorded; no use can point at one, because only
  // identifiers are entered there.
  while (N && Body[N - 1].code == TK_Blank)
    --N;
  M->functionLike = FunctionLike;
  M->paramCount = Params.size();
  M->useCount = Uses;
  M->useParam = UseParam;
  M->usePos = UsePos;
  M->body = Body;
  M->bodyCount = N;
  M->whitespaceOnly = 1;
  // An empty body also counts as white space only, as the loop then finds nothing to clear the
  // flag.
  for (uint32_t I = 0; I < N; ++I)
    if (Body[I].code != TK_Blank)
      M->whitespaceOnly = 0;
  // M and its arrays are handed over here and not touched again in this routine. Defining a macro
  // again with an equal definition is accepted; a different one is an error.
  switch (addMacro(Table, Name->text, M)) {
  case AddResult::Added:
  case AddResult::Identical:
    return true;
  case AddResult::Different:
    InfoLogAddDiagAt(Log, Name, DiagId::PPMacroRedefinition, Name->text);
    return false;
  case AddResult::Failed:
    return outOfMemory();
  }
  return false;
}

// Checks the whole line before removing anything, so a refused #undef leaves the macro table as it
// was.
bool UnitPreprocessor::processUndef(PPToken *Word, PPToken *End) {
  PPToken *Name = checkMacroName(Word, End, true);
  if (!Name)
    return false;
  if (isLanguageMacro(Name->text)) {
    InfoLogAddDiagAt(Log, Name, DiagId::PPUndefPredefined, Name->text);
    return false;
  }
  if (PPToken *Extra = NextSignificantPPToken(Name, End)) {
    InfoLogAddDiagAt(Log, Extra, DiagId::PPUndefExtraTokens);
    return false;
  }
  // The result is not examined: undefining a name that is no macro is no error here.
  removeMacro(Table, Name->text);
  return true;
}

//===----------------------------------------------------------------------===//
// #error, #line, #pragma and #version
//===----------------------------------------------------------------------===//

bool UnitPreprocessor::processError(PPToken *Word, PPToken *End) {
  // Reports the rest of the line as the user wrote it. Nothing is macro-expanded, and the message
  // is taken from the source line, not rebuilt from tokens, so its spacing is kept.
  PPToken *First = NextSignificantPPToken(Word, End);
  if (!First || First == End || !First->lineStart) {
    InfoLogAddDiagAt(Log, First && First != End ? First : Word, DiagId::PPErrorDirectiveEmpty);
    return true;
  }
  const char *Start = First->lineStart + First->column;
  // Stops at a line end or at the terminating null, so the last line of a source needs no newline.
  size_t Length = std::strcspn(Start, "\r\n");
  InfoLogAddDiagAt(Log, First, DiagId::PPErrorDirective, static_cast<int>(Length), Start);
  // An #error is not a failed directive: its effect is the message in the log, and the empty form
  // above returns true as well.
  return true;
}

// The last line, as scanned, of the source string of the directive that
// ends at End. The tokens after End are not walked yet and still carry
// their scanned source string; the answer is kept for the string's later
// #line directives.
uint32_t UnitPreprocessor::lastLineOfString(PPToken *End) {
  // The walk over the rest of the string is done once for each run of directives in the same
  // string, so many #line directives do not each scan the remaining tokens.
  if (LastLineString != DirectiveString) {
    LastLineString = DirectiveString;
    LastLine = End->nodeLine;
    for (PPToken *T = End->next; T && T->sourceString == DirectiveString; T = T->next)
      if (T->nodeLine > LastLine)
        LastLine = T->nodeLine;
  }
  return LastLine;
}

// Accepts a line number and an optional source string number, each a literal or an integer
// expression. The helpers return 0 for success, -1 when a message has already been given, and
// otherwise the number for the syntax message; for the second operand that number is mostly the
// first one's plus 6. The offsets change only at the very end.
bool UnitPreprocessor::processLine(PPToken *Start, PPToken *Word, PPToken *End) {
  // The rest of the line is macro-expanded first.
  for (PPToken *T = Word->next; T && T != End; T = T->next)
    T->removed = 0;
  PPToken *Last = End->previous;
  // With nothing after the directive word there is no range to expand; the missing number is
  // reported further down.
  bool Expanded = Last == Word || expand(Word->next, Last, false, true, 0);
  for (PPToken *T = Word->next; T && T != End; T = T->next)
    T->removed = 1;
  if (!Expanded)
    return false;

  // Returns false in every case, so a caller can report and fail in one statement.
  auto Syntax = [&](PPToken *At, int Number) {
    InfoLogAddDiagAt(Log, At ? At : Word, DiagId::PPLineSyntax, Number);
    return false;
  };
  // The value of the expression First..Last, which may not be negative:
  // 0, or -1 after reporting why not.
  auto Evaluate = [&](PPToken *First, PPToken *Last, int64_t *Value) -> int {
    PPExpression Expr;
    bool Ok = ParsePPExpression(State, First, Last, &Expr);
    PPValue V = {0, false};
    if (Ok)
      Ok = EvaluatePPExpression(State, Api, Expr, &V);
    FreePPExpression(&Expr);
    if (!Ok)
      return -1;
    *Value = V.Unsigned ? int64_t(V.Bits) : int64_t(int32_t(V.Bits));
    if (*Value < 0) {
      InfoLogAddDiagAt(Log, First, DiagId::PPLineNegative);
      return -1;
    }
    return 0;
  };
  // A number, with an optional "+", or "(" expression ")".
  auto Primary = [&](PPToken *T, int64_t *Value, PPToken **LastUsed, bool First) -> int {
    if (T->code == TK_Plus || T->code == TK_Dash) {
      PPToken *Number = NextSignificantPPToken(T, End);
      bool IsNumber = Number && (Number->code == TK_IntLiteral || Number->code == TK_UintLiteral);
      // A minus before a number gets the message about negative lines; before anything else it is
      // a syntax error.
      if (T->code == TK_Dash) {
        if (IsNumber) {
          InfoLogAddDiagAt(Log, T, DiagId::PPLineNegative);
          return -1;
        }
        return 6;
      }
      if (!IsNumber)
        return First ? 2 : 8;
      T = Number;
    }
    if (T->code == TK_IntLiteral || T->code == TK_UintLiteral) {
      errno = 0;
      char *EndPtr = nullptr;
      // Base 0 follows the literal's prefix: "0x10" is 16 and "010" is 8. A "u" suffix just ends
      // the conversion.
      unsigned long long V = std::strtoull(T->text, &EndPtr, 0);
      if (errno || V > 0xffffffffull)
        return First ? 3 : 9;
      *Value = int64_t(V);
      *LastUsed = T;
      return 0;
    }
    if (T->code == TK_LeftParen) {
      // The matching ")" closes the operand.
      uint32_t Nesting = 0;
      PPToken *Close = nullptr;
      // T is itself "(", so Nesting is at least 1 before the first ")" is met. For "((1)+2)" it
      // runs 1, 2, 1, 0 and the last ")" is the match.
      for (PPToken *U = T; U && U != End; U = U->next) {
        if (U->code == TK_LeftParen)
          ++Nesting;
        else if (U->code == TK_RightParen && --Nesting == 0) {
          Close = U;
          break;
        }
      }
      if (!Close)
        return First ? 4 : 10;
      if (Evaluate(T, Close, Value))
        return -1;
      *LastUsed = Close;
      return 0;
    }
    return First ? 1 : 7;
  };
  // One operand: a primary, or the integer expression it starts when an
  // operator follows it.
  auto Operand = [&](PPToken *T, int64_t *Value, PPToken **LastUsed, bool First) -> int {
    int R = Primary(T, Value, LastUsed, First);
    if (R)
      return R;
    PPToken *Next = NextSignificantPPToken(*LastUsed, End);
    if (!Next || Next == End || !IsPPBinaryOperator(Next->code))
      return 0;
    *LastUsed = PPExpressionEnd(T, End->previous);
    return Evaluate(T, *LastUsed, Value);
  };

  PPToken *T = NextSignificantPPToken(Word, End);
  if (!T || T == End)
    return Syntax(Word, 0);
  int64_t LineNumber = 0;
  PPToken *LastUsed = nullptr;
  int R = Operand(T, &LineNumber, &LastUsed, true);
  if (R < 0)
    return false;
  if (R > 0)
    return Syntax(T, R);
  bool HasSource = false;
  int64_t SourceNumber = 0;
  // LastUsed is the last token of the first operand, so this finds whatever follows it, even when
  // the operand was a long expression.
  if (PPToken *Second = NextSignificantPPToken(LastUsed, End)) {
    R = Operand(Second, &SourceNumber, &LastUsed, false);
    if (R < 0)
      return false;
    if (R > 0)
      return Syntax(Second, R);
    HasSource = true;
    if (PPToken *Extra = NextSignificantPPToken(LastUsed, End))
      return Syntax(Extra, 11);
  }
  int64_t DirectiveLine = Start->nodeLine;
  bool OwnLine = featureAvailable(GLSLFeature::LineNumbersOwnLine);
  int64_t Offset = LineNumber - DirectiveLine - (OwnLine ? 0 : 1);
  // The lines after the directive, up to the end of its source string, are
  // numbered on from it: none of them may pass the largest line number.
  if (LineNumber >= int64_t(UINT32_MAX) ||
      int64_t(lastLineOfString(End)) + Offset > int64_t(UINT32_MAX))
    return Syntax(T, 3);
  // Set only after every check has passed, so a refused #line leaves the numbering unchanged.
  LineOffset = Offset;
  if (HasSource)
    SourceOffset = SourceNumber - (int64_t(Start->sourceString) - SourceOffset);
  return true;
}

bool UnitPreprocessor::processPragma(PPToken *Word, PPToken *End) {
  char Line[512];
  size_t Used = std::snprintf(Line, sizeof(Line), "#pragma");
  auto Note = [&](const PPToken *T) {
    // snprintf returns the length it wanted, so Used can pass the buffer size after a cut; the
    // test then stops further notes and keeps the size subtraction from wrapping.
    if (T && T->text && Used < sizeof(Line))
      Used += std::snprintf(Line + Used, sizeof(Line) - Used, " %s", T->text);
  };
  auto Warn = [&](const PPToken *At, int Number) {
    InfoLogAddDiagAt(Log, At, DiagId::PPPragmaSyntax, Number);
  };
  // The token after Prev when its code is Code, noted; otherwise null after
  // warning Number at it (at Prev when the line ends there).
  auto Expect = [&](PPToken *Prev, TokenCode Code, int Number) -> PPToken * {
    PPToken *T = NextSignificantPPToken(Prev, End);
    if (!T || T->code != Code) {
      Warn(T ? T : Prev, Number);
      return nullptr;
    }
    Note(T);
    return T;
  };
  PPToken *Name = NextSignificantPPToken(Word, End);
  // Runs once. A break leaves the checks but still reaches the dump below.
  do {
    if (!Name || Name == End || Name->code != TK_Identifier) {
      Warn(Name && Name != End ? Name : Word, 1);
      break;
    }
    Note(Name);
    bool OnOff = textIs(Name, "optimize") || textIs(Name, "debug");
    if (OnOff || textIs(Name, "moduleName")) {
      PPToken *Open = Expect(Name, TK_LeftParen, 2);
      if (!Open)
        break;
      PPToken *Arg = Expect(Open, TK_Identifier, 3);
      if (!Arg)
        break;
      // The setting is checked and noted for the dump, but nothing else is changed by it.
      if (OnOff && !textIs(Arg, "on") && !textIs(Arg, "off")) {
        Warn(Arg, 4);
        break;
      }
      if (!Expect(Arg, TK_RightParen, 5))
        break;
      if (!OnOff && State) {
        // Copied before the old text is freed, so when memory runs out the earlier module name
        // stays in place.
        char *Copy = strdup(Arg->text);
        if (!Copy) {
          CountOutOfMemory(Log);
          break;
        }
        std::free(State->moduleText);
        State->moduleText = Copy;
      }
      break;
    }
    if (textIs(Name, "STDGL")) {
      if (!featureAvailable(GLSLFeature::InvariantAllPragma))
        break;
      PPToken *Invariant = NextSignificantPPToken(Name, End);
      if (!Invariant || !textIs(Invariant, "invariant")) {
        Warn(Invariant ? Invariant : Name, 3);
        break;
      }
      Note(Invariant);
      PPToken *Open = Expect(Invariant, TK_LeftParen, 2);
      if (!Open)
        break;
      PPToken *All = Expect(Open, TK_Identifier, 3);
      if (!All)
        break;
      if (!textIs(All, "all")) {
        Warn(All, 4);
        break;
      }
      // GLSL ES 3.00 and later forbid it in fragment shaders, whose
      // outputs have no invariance; GLSL ES 1.00 and desktop GLSL allow it.
      if (Api == GLA_ES && Unit->version >= 300 && State &&
          State->preprocessedShaderKind == BIS_Fragment) {
        InfoLogAddDiagAt(Log, Name, DiagId::InvariantAllPragmaInFragmentShader);
        break;
      }
      ExtensionSetAdd(Unit->extensions.enabled, EXT_InvariantAllPragma);
      if (PPToken *Close = NextSignificantPPToken(All, End))
        Note(Close);
    }
  } while (false);
  if (Dump)
    AppendPragmaDumpLine(Unit, Line, Word->line);
  return true;
}

// Settles the unit's API, version and profile, then resets the extension state and defines the
// macros that depend on them. The order matters: an accepted version 100 can change Api, and
// everything after it reads the new value.
bool UnitPreprocessor::processVersion(PPToken *Word, PPToken *End, bool SeenBefore) {
  if (SeenBefore) {
    InfoLogAddDiagAt(Log, Word, DiagId::PPVersionNotFirst);
    return false;
  }
  PPToken *Number = NextSignificantPPToken(Word, End);
  if (!Number || Number == End) {
    InfoLogAddDiagAt(Log, Word, DiagId::PPVersionNoNumber);
    return false;
  }
  if (Number->code != TK_IntLiteral) {
    InfoLogAddDiagAt(Log, Number, DiagId::PPVersionInvalidNumber);
    return false;
  }
  long Parsed = std::strtol(Number->text, nullptr, 0);
  // Clamped before the narrowing cast. Otherwise 4294967396, which is 2^32 + 100, could become 100
  // and pass as a supported version.
  uint32_t Version = Parsed < 0 || Parsed > 0xffff ? 0xffff : uint32_t(Parsed);
  GLSLCompilerData *Data = State->owner;
  const uint32_t NoRange[2] = {0, 0};
  if (!IsLanguageVersionSupported(Api, Data ? Data->desktopVersionRange : NoRange, Version)) {
    // Version 100 in a desktop compile is the one unsupported number let through: the unit is then
    // treated as GLSL ES.
    if (!(Version == 100 && Api == GLA_Desktop)) {
      InfoLogAddDiagAt(Log, Number, DiagId::PPVersionUnsupported, Version);
      return false;
    }
    Api = GLA_ES; // the driver writes the unit's API to the compiler data
    State->switchedToESByVersion100 = 1;
    if (!DefineMacroFromStrings(State, "GL_ES", "1", Table) ||
        !DefineMacroFromStrings(State, "GL_FRAGMENT_PRECISION_HIGH", "1", Table))
      return false;
  }
  // Asked only now because the API may just have switched to ES.
  bool ProfileAllowed = isFeatureAvailable(Api, Version, StateDeprecationVersion(State),
                                           GLSLFeature::ProfileInVersion);
  PPToken *Profile = NextSignificantPPToken(Number, End);
  if (Profile == End)
    Profile = nullptr;
  if (Profile && !ProfileAllowed) {
    InfoLogAddDiagAt(Log, Profile, DiagId::PPProfileUnsupported);
    return false;
  }
  if (Profile) {
    if (PPToken *Extra = NextSignificantPPToken(Profile, End)) {
      InfoLogAddDiagAt(Log, Extra, DiagId::PPVersionExtraParameter);
      return false;
    }
  }
  if (Api == GLA_Desktop) {
    if (Profile) {
      if (Profile->code != TK_Identifier) {
        InfoLogAddDiagAt(Log, Profile, DiagId::PPVersionBadParameter);
        return false;
      }
      if (textIs(Profile, "compatibility")) {
        InfoLogAddDiagAt(Log, Profile, DiagId::PPCompatibilityProfile);
        if (Data)
          Data->compatibility = 1;
        if (!DefineMacroFromStrings(State, "GL_compatibility_profile", "1", Table))
          return false;
      } else if (!textIs(Profile, "core")) {
        InfoLogAddDiagAt(Log, Profile, DiagId::PPVersionUnknownProfile, Profile->text);
        return false;
      }
    }
    // Defined for the compatibility profile too, and when no profile is written, wherever the
    // version allows one.
    if (ProfileAllowed && !DefineMacroFromStrings(State, "GL_core_profile", "1", Table))
      return false;
  } else if (ProfileAllowed && !textIs(Profile, "es")) {
    // Where a profile can be given, ES requires "es". A missing one is reported at the number, as
    // there is no profile token to point at.
    InfoLogAddDiagAt(Log, Profile ? Profile : Number, DiagId::PPVersionMissingEs);
    return false;
  }
  Unit->version = Version;
  // Starts the enabled and used sets afresh for this version; together with the clearing of the
  // warn set below, this drops what was set before the directive.
  if (!InitExtensionState(Api, Version, &Unit->extensions.enabled, &Unit->extensions.used))
    return CountInternalError(Log);
  ExtensionSetClear(Unit->extensions.warn);
  if (!DefinePredefinedMacros(State, Table, Api, Version))
    return false;
  // The version marker follows the directive.
  ScannerToken Marker = {};
  Marker.code = TK_VersionMarker;
  // Placed after End, outside the directive's own tokens, but given the position of the directive
  // word. End->next is therefore the marker when its version is set below.
  if (!newTokenAfter(End, Marker, Word))
    return false;
  SetVersionMarkerVersion(*End->next, Version);
  if (Dump) {
    char Line[64];
    std::snprintf(Line, sizeof(Line), "#version %u%s%s", Version, Profile ? " " : "",
                  Profile && Profile->text ? Profile->text : "");
    std::free(Unit->versionLine);
    // A failed copy marks only the dump as broken; the directive still succeeds.
    Unit->versionLine = strdup(Line);
    if (!Unit->versionLine)
      Unit->dumpBroken = 1;
  }
  return true;
}

//===----------------------------------------------------------------------===//
// The directive line
//===----------------------------------------------------------------------===//

bool UnitPreprocessor::processDirective(PPToken *Start, PPToken *End, bool SeenBefore) {
  // Conditional directives are dispatched before the test of active(), because nesting has to be
  // followed through skipped groups. All others come after it, so inside a skipped group even an
  // unknown directive name is passed over.
  PPToken *Word = NextSignificantPPToken(Start, End);
  if (!Word || Word == End)
    return true; // a lone "#"
  if (Word->code != TK_Identifier) {
    if (Word->text && *Word->text)
      InfoLogAddDiagAt(Log, Word, DiagId::PPInvalidDirective, Word->text);
    else
      InfoLogAddDiagAt(Log, Word, DiagId::PPInvalidDirectiveNoText);
    return false;
  }
  const char *Name = Word->text;
  if (!std::strcmp(Name, "if"))
    return processIf(Word, End, false);
  if (!std::strcmp(Name, "ifdef"))
    return processIfdef(Word, End, false);
  if (!std::strcmp(Name, "ifndef"))
    return processIfdef(Word, End, true);
  if (!std::strcmp(Name, "elif"))
    return processIf(Word, End, true);
  if (!std::strcmp(Name, "else"))
    return processElse(Word, End);
  if (!std::strcmp(Name, "endif"))
    return processEndif(Word, End);
  if (!active())
    return true;
  if (!std::strcmp(Name, "define"))
    return processDefine(Word, End);
  if (!std::strcmp(Name, "undef"))
    return processUndef(Word, End);
  if (!std::strcmp(Name, "error"))
    return processError(Word, End);
  if (!std::strcmp(Name, "line"))
    return processLine(Start, Word, End);
  if (!std::strcmp(Name, "pragma"))
    return processPragma(Word, End);
  if (!std::strcmp(Name, "extension"))
    return ProcessExtensionDirective(State, Unit, Api, Pool, Start, End, Dump);
  if (!std::strcmp(Name, "version"))
    return processVersion(Word, End, SeenBefore);
  InfoLogAddDiagAt(Log, Word, DiagId::PPInvalidDirective, Name);
  return false;
}

//===----------------------------------------------------------------------===//
// #extension
//===----------------------------------------------------------------------===//

// A marker token after After whose line start carries Value.
static PPToken *insertMarker(TokenPool *Pool, PPToken *After, uint32_t Code, uintptr_t Value) {
  PPToken *Node = TokenPoolAllocNode(Pool);
  if (!Node)
    return nullptr;
  *Node = PPToken();
  Node->code = static_cast<uint16_t>(Code);
  // The pointer field is used as plain storage for the value; it does not point at source text in
  // a marker.
  Node->lineStart = reinterpret_cast<const char *>(Value);
  Node->sourceString = After->sourceString;
  Node->line = After->line;
  Node->nodeLine = After->nodeLine;
  Node->column = After->column;
  // The directive's own tokens are marked removed, while a marker has to stay visible to whatever
  // reads the tokens next.
  Node->removed = 0;
  LinkAfter(After, Node, Node);
  return Node;
}

// Checks the form of the line, changes the unit's extension sets, then leaves a snapshot of the
// enabled set in the token stream, so that a later reader can tell which extensions hold from that
// point on.
bool ProcessExtensionDirective(GLSLCompilerState *State, PreprocessedUnit *Unit, uint32_t Api,
                               TokenPool *Pool, PPToken *DirectiveStart, PPToken *DirectiveEnd,
                               bool Dump) {
  GLSLInfoLog *Log = StateInfoLog(State);
  PPToken *Word = NextSignificantPPToken(DirectiveStart, DirectiveEnd);
  PPToken *Name = NextSignificantPPToken(Word, DirectiveEnd);
  if (!Name) {
    InfoLogAddDiagAt(Log, Word, DiagId::PPExtensionNoName);
    return false;
  }
  PPToken *Colon = NextSignificantPPToken(Name, DirectiveEnd);
  if (!Colon || Colon->code != TK_Colon) {
    InfoLogAddDiagAt(Log, Colon ? Colon : Name, DiagId::PPExtensionNoColon);
    return false;
  }
  PPToken *How = NextSignificantPPToken(Colon, DirectiveEnd);
  if (!How) {
    InfoLogAddDiagAt(Log, Colon, DiagId::PPExtensionNoBehaviour);
    return false;
  }
  // GLSL 1.10 section 3.3: "#extension extension_name : behavior" is the
  // whole directive.
  if (PPToken *Extra = NextSignificantPPToken(How, DirectiveEnd)) {
    InfoLogAddDiagAt(Log, Extra, DiagId::PPExtensionExtraTokens);
    return false;
  }

  const char *NameText = Name->text ? Name->text : "";
  const char *HowText = How->text ? How->text : "";
  GLSLExtensionSets &Sets = Unit->extensions;
  bool IsAll = !std::strcmp(NameText, "all");
  uint32_t Number = 0;
  // Looked up for "all" as well, but the result is used only after the branches for "all" have
  // been left.
  bool Supported = FindSupportedExtension(Api, Unit->version, StateDeprecationVersion(State),
                                          StateSwitchedOffExtensions(State), NameText, &Number);

  ExtensionBehaviour B = parseExtensionBehaviour(How->text);
  switch (B) {
  case ExtensionBehaviour::Require:
  case ExtensionBehaviour::Enable:
  case ExtensionBehaviour::Warn: {
    if (IsAll) {
      // "all : warn" changes none of the sets but still records a snapshot; "require" and "enable"
      // are not allowed with "all".
      if (B == ExtensionBehaviour::Warn)
        break;
      InfoLogAddDiagAt(Log, Name, DiagId::PPExtensionAllEnabled);
      return false;
    }
    // Only "require" makes an unknown extension an error. "enable" and "warn" log a warning and
    // return early, with no snapshot or marker, since the state has not changed.
    if (!Supported) {
      if (B == ExtensionBehaviour::Require) {
        InfoLogAddDiagAt(Log, Name, DiagId::PPExtensionUnsupported, NameText);
        return false;
      }
      InfoLogAddDiagAt(Log, Name, DiagId::PPExtensionUnsupportedWarning, NameText);
      return true;
    }
    char Text[256];
    StrBuf Message;
    StrBufInitFixed(&Message, Text, sizeof(Text));
    // Tested before the sets are touched, so an extension whose dependencies are missing leaves
    // them as they were.
    if (!checkExtensionDependencies(Number, Sets, &Message)) {
      InfoLogAddDiagAt(Log, Name, DiagId::PPExtensionDependency, Text);
      return false;
    }
    enableExtensionWithImplied(Sets.enabled, Number);
    if (B == ExtensionBehaviour::Warn)
      enableExtensionWithImplied(Sets.warn, Number);
    break;
  }
  case ExtensionBehaviour::Disable:
    if (IsAll) {
      ExtensionSetClear(Sets.enabled);
      ExtensionSetClear(Sets.used);
      break;
    }
    if (!Supported) {
      InfoLogAddDiagAt(Log, Name, DiagId::PPExtensionUnsupportedWarning, NameText);
      return true;
    }
    // Extensions that depend on this one are switched off with it, as they could not have been
    // enabled without it.
    disableExtensionWithDependents(Sets.enabled, Number);
    break;
  case ExtensionBehaviour::Unknown:
    InfoLogAddDiagAt(Log, How, DiagId::PPExtensionBadBehaviour, HowText);
    return false;
  }

  // The directive ended without a message: record the state it leaves.
  State->warnExtensions = Sets.warn;
  // Each directive gets its own copy, because later directives go on changing Sets.enabled. The
  // unit's array holds pointers, so growing it moves no snapshot that a marker already refers to.
  auto *Snapshot = static_cast<GLSLExtensionSet *>(FrontEndMalloc(sizeof(GLSLExtensionSet)));
  auto **Grown = static_cast<GLSLExtensionSet **>(
      FrontEndRealloc(Unit->snapshots, sizeof(GLSLExtensionSet *) * (Unit->snapshotCount + 1)));
  // If only the snapshot failed, the array has still been reallocated and the old block is gone,
  // so the unit must take the new pointer.
  if (!Snapshot || !Grown) {
    std::free(Snapshot);
    if (Grown)
      Unit->snapshots = Grown;
    CountOutOfMemory(Log);
    return false;
  }
  *Snapshot = Sets.enabled;
  Unit->snapshots = Grown;
  // The unit holds the snapshot before the markers are made, so it is not lost if a marker cannot
  // be allocated.
  Unit->snapshots[Unit->snapshotCount++] = Snapshot;
  // Two tokens go in after the behaviour word: the marker, then an integer literal whose lineStart
  // carries the snapshot's address. A reader must take them as a pair.
  PPToken *Marker = insertMarker(Pool, How, TK_ExtensionMarker, 0);
  if (!Marker ||
      !insertMarker(Pool, Marker, TK_IntLiteral, reinterpret_cast<uintptr_t>(Snapshot))) {
    CountOutOfMemory(Log);
    return false;
  }
  if (Dump) {
    // The fixed text "#extension " and " : " takes 14 characters and the terminating null one
    // more, so 16 is enough.
    size_t Size = std::strlen(NameText) + std::strlen(HowText) + 16;
    char *Line = static_cast<char *>(FrontEndMalloc(Size));
    if (Line) {
      std::snprintf(Line, Size, "#extension %s : %s", NameText, HowText);
      AppendDumpLine(Unit, &Unit->extensionLines, &Unit->extensionLineCount, Line);
      std::free(Line);
    } else {
      Unit->dumpBroken = 1;
    }
  }
  return true;
}

} // namespace pxc
