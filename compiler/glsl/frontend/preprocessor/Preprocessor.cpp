//===- Preprocessor.cpp - GLSL preprocessor -------------------------------===//
//
// The unit records and the scan loop that hands directive lines to
// Directives.cpp and runs of text to the macro expansion.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/preprocessor/Preprocessor.h"

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/lex/Scanner.h"
#include "glsl/frontend/preprocessor/UnitPreprocessor.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/StringArena.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pxc {

//===----------------------------------------------------------------------===//
// Unit records
//===----------------------------------------------------------------------===//

static void freeLines(char **Lines, uint32_t Count) {
  for (uint32_t I = 0; I < Count; ++I)
    std::free(Lines[I]);
  std::free(Lines);
}

void FreePreprocessedUnitDumpLines(PreprocessedUnit *Unit) {
  if (!Unit)
    return;
  freeLines(Unit->extensionLines, Unit->extensionLineCount);
  freeLines(Unit->pragmaLines, Unit->pragmaLineCount);
  std::free(Unit->pragmaLineNumbers);
  Unit->pragmaLineNumbers = nullptr;
  std::free(Unit->versionLine);
  Unit->extensionLines = nullptr;
  Unit->extensionLineCount = 0;
  Unit->pragmaLines = nullptr;
  Unit->pragmaLineCount = 0;
  Unit->versionLine = nullptr;
}

void FreePreprocessedUnit(PreprocessedUnit *Unit) {
  if (!Unit)
    return;
  for (uint32_t I = 0; I < Unit->snapshotCount; ++I)
    std::free(Unit->snapshots[I]);
  std::free(Unit->snapshots);
  FreePreprocessedUnitDumpLines(Unit);
  std::free(Unit);
}

void AppendDumpLine(PreprocessedUnit *Unit, char ***Lines, uint32_t *Count, const char *Text) {
  char *Copy = strdup(Text);
  auto **Grown = static_cast<char **>(FrontEndRealloc(*Lines, sizeof(char *) * (*Count + 1)));
  if (!Copy || !Grown) {
    std::free(Copy);
    if (Grown)
      *Lines = Grown;
    Unit->dumpBroken = 1;
    return;
  }
  *Lines = Grown;
  (*Lines)[(*Count)++] = Copy;
}

void AppendPragmaDumpLine(PreprocessedUnit *Unit, const char *Text, uint32_t Line) {
  // The numbers grow first, so that they cover every line stored.
  auto *Numbers = static_cast<uint32_t *>(
      FrontEndRealloc(Unit->pragmaLineNumbers, sizeof(uint32_t) * (Unit->pragmaLineCount + 1)));
  if (!Numbers) {
    Unit->dumpBroken = 1;
    return;
  }
  Unit->pragmaLineNumbers = Numbers;
  Numbers[Unit->pragmaLineCount] = Line;
  AppendDumpLine(Unit, &Unit->pragmaLines, &Unit->pragmaLineCount, Text);
}

//===----------------------------------------------------------------------===//
// Token helpers
//===----------------------------------------------------------------------===//

bool UnitPreprocessor::featureAvailable(GLSLFeature Feature) const {
  return isFeatureAvailable(Api, Unit->version, StateDeprecationVersion(State), Feature);
}

PPToken *UnitPreprocessor::newTokenAfter(PPToken *After, const ScannerToken &Src,
                                         const PPToken *Position) {
  PPToken *Node = TokenPoolAllocNode(Pool);
  if (!Node) {
    CountOutOfMemory(Log);
    return nullptr;
  }
  AssignScannerFields(*Node, Src);
  if (Position) {
    Node->lineStart = Position->lineStart;
    Node->sourceString = Position->sourceString;
    Node->line = Position->line;
    Node->nodeLine = Position->nodeLine;
    Node->column = Position->column;
  }
  Node->removed = 0;
  Node->numbered = 1;
  LinkAfter(After, Node, Node);
  return Node;
}

PPToken *UnitPreprocessor::newTokenAfter(PPToken *After, const PPToken &Src) {
  PPToken *Node = TokenPoolAllocNode(Pool);
  if (!Node) {
    CountOutOfMemory(Log);
    return nullptr;
  }
  *Node = Src;
  Node->removed = 0;
  Node->numbered = 1;
  Node->next = Node->previous = nullptr;
  LinkAfter(After, Node, Node);
  return Node;
}

void UnitPreprocessor::unlink(PPToken *T) {
  if (T->previous)
    T->previous->next = T->next;
  if (T->next)
    T->next->previous = T->previous;
  T->next = T->previous = nullptr;
  TokenPoolReleaseNode(Pool, T);
}

void UnitPreprocessor::numberToken(PPToken *T) const {
  if (T->numbered)
    return;
  // The offsets of the last #line hold up to the next source string.
  const int64_t Lines = T->sourceString == ScanSource ? LineOffset : 0;
  T->line = uint32_t(int64_t(T->line) + Lines);
  T->sourceString = uint32_t(int64_t(T->sourceString) + SourceOffset);
  T->numbered = 1;
}

bool UnitPreprocessor::makeNumberToken(PPToken *T, uint32_t Value) {
  char Text[16];
  int Length = std::snprintf(Text, sizeof(Text), "%u", Value);
  char *Copy = ArenaCopyText(Arena, Text, size_t(Length));
  if (!Copy)
    return outOfMemory();
  T->code = TK_IntLiteral;
  T->text = Copy;
  T->textSize = uint32_t(Length + 1);
  return true;
}

bool UnitPreprocessor::numberPositionMacro(PPToken *T) {
  const char *Name = textIs(T, "__LINE__") ? "__LINE__" : "__FILE__";
  if (!makeNumberToken(T, PositionMacroValue(T)))
    return false;
  PositionNames[T->text] = Name;
  return true;
}

bool UnitPreprocessor::detachPositionNumber(PPToken *T) {
  if (T->code != TK_IntLiteral || !PositionNames.count(T->text))
    return true;
  // A number substituted as a value is that number from here on: a "##"
  // of a later macro pastes it, not the name it was written as.
  char *Copy = ArenaCopyText(Arena, T->text, T->textSize ? T->textSize - 1 : 0);
  if (!Copy)
    return outOfMemory();
  T->text = Copy;
  return true;
}

void UnitPreprocessor::unnumberPositionMacro(PPToken *T) const {
  auto Found = T->code == TK_IntLiteral ? PositionNames.find(T->text) : PositionNames.end();
  if (Found == PositionNames.end())
    return;
  T->code = TK_Identifier;
  T->text = Found->second;
  T->textSize = uint32_t(std::strlen(Found->second) + 1);
}

bool UnitPreprocessor::chargeBudget(const PPToken *At, uint32_t Tokens) {
  if (ExpandedTokens <= ExpansionBudget - Tokens && Tokens <= ExpansionBudget) {
    ExpandedTokens += Tokens;
    return true;
  }
  if (!BudgetReported)
    InfoLogAddDiagAt(Log, At, DiagId::PPExpansionLimit, At->text ? At->text : "", ExpansionBudget);
  BudgetReported = true;
  ExpansionFailed = true;
  return false;
}

//===----------------------------------------------------------------------===//
// The scan loop
//===----------------------------------------------------------------------===//

// Whether T is the name that "defined" or "defined (" asks about.
static bool followsDefined(const PPToken *T) {
  auto Previous = [](const PPToken *U) {
    do
      U = U->previous;
    while (U && IsLayoutTokenCode(U->code));
    return U;
  };
  const PPToken *P = Previous(T);
  if (P && P->code == TK_LeftParen)
    P = Previous(P);
  return P && P->code == TK_Identifier && textIs(P, "defined");
}

// A backslash of a language without line continuation, in a taken group
// or directive, at the place the scanner saw it.
void UnitPreprocessor::reportUnavailableContinuation(const PPToken *T, uint32_t RawSource) {
  if (T->code == TK_Backslash && IsUnavailableContinuation(T->text))
    InfoLogAddDiag(Log, DiagId::LineContinuationUnsupported, RawSource, T->nodeLine,
                   static_cast<int>(T->column));
}

bool UnitPreprocessor::run(PPToken *Head) {
  bool Ok = true;
  PPToken *RunStart = Head->next;
  PPToken *DirectiveStart = nullptr;
  PPToken *DirectiveWord = nullptr;
  bool InDirective = false;
  bool InDefine = false;
  bool SeenBeforeDirective = false;
  // Whether the directive began in a taken group, and whether the current
  // line of text has a token before: only a '#' first on its line begins a
  // directive (a line continuation joins lines before this).
  bool DirectiveTaken = false;
  bool LineHasText = false;

  for (PPToken *T = Head->next; T;) {
    uint32_t RawSource = T->sourceString;
    ScanSource = RawSource;
    numberToken(T);
    bool Significant = !IsLayoutTokenCode(T->code);

    if (InDirective) {
      // The end of the unit ends a directive that has no final newline; it
      // stays, as the end of every unit does.
      T->removed = T->code == TK_EndOfTokens ? 0 : 1;
      if (Significant && !DirectiveWord) {
        DirectiveWord = T;
        // These directives name __LINE__ and __FILE__ rather than use them.
        InDefine =
            textIs(T, "define") || textIs(T, "undef") || textIs(T, "ifdef") || textIs(T, "ifndef");
      }
      if (!InDefine && T->code == TK_Identifier && IsPositionMacro(T) && !followsDefined(T))
        Ok &= numberPositionMacro(T);
      if (DirectiveTaken)
        reportUnavailableContinuation(T, RawSource);
      // A skipped group's lines are not continued where the language has no
      // continuation; a taken one's were reported and go on as before.
      bool Continued = DirectiveTaken && T->previous && T->previous->code == TK_Backslash;
      if (isNewlineOrEnd(T->code) && !Continued) {
        InDirective = false;
        if (!processDirective(DirectiveStart, T, SeenBeforeDirective))
          Ok = false;
        if (ExpansionFailed)
          return false;
        RunStart = T->next;
      }
    } else if (T->code == TK_Hash && !LineHasText) {
      if (T == UnclosedStop)
        UnclosedStop = nullptr;
      T->removed = 1;
      InDirective = true;
      DirectiveTaken = active();
      DirectiveStart = T;
      DirectiveString = RawSource;
      DirectiveWord = nullptr;
      InDefine = false;
      SeenBeforeDirective = SeenSignificant;
    } else {
      T->removed = active() ? 0 : 1;
      if (active()) {
        reportUnavailableContinuation(T, RawSource);
        if (T->code == TK_Hash) {
          InfoLogAddDiagAt(Log, T, DiagId::PPHashAfterText);
          T->removed = 1;
        }
      }
      // The version marker that follows a #version line is no text.
      LineHasText =
          !isNewlineOrEnd(T->code) && (LineHasText || (Significant && T->code != TK_VersionMarker));
      if (active() && T->code == TK_Identifier && IsPositionMacro(T))
        Ok &= numberPositionMacro(T);
      if (isNewlineOrEnd(T->code)) {
        if (UnclosedStop) {
          // Reported already; the text up to the stop stays as it is.
          if (T == UnclosedStop)
            UnclosedStop = nullptr;
        } else if (active() && RunStart && RunStart != T) {
          PPToken *Last = expand(RunStart, T, true, false, 0);
          if (!Last) {
            Ok = false;
            if (ExpansionFailed)
              return false;
          } else {
            T = Last;
          }
        }
        RunStart = T->next;
      }
    }
    if (Significant)
      SeenSignificant = true;
    PPToken *Next = T->next;
    // A source string begins a line for its directives, though it follows
    // the previous string's text.
    if (Next && Next->sourceString != RawSource) {
      LineOffset = 0;
      LineHasText = false;
    }
    T = Next;
  }
  return Ok;
}

bool PreprocessUnit(GLSLCompilerState *State, PreprocessedUnit *Unit, uint32_t *Api,
                    TokenPool *Pool, ArenaBlock **Arena, PPToken *Head, SymbolTable *Table,
                    bool Dump, uint32_t InputTokenCount, uint32_t *OpenConditionals) {
  if (!State || !Unit || !Api || !Pool || !Arena || !Head || !Table) {
    if (State)
      CountInternalError(StateInfoLog(State));
    return false;
  }
  UnitPreprocessor P(State, Unit, *Api, Pool, Arena, Table, Dump, InputTokenCount);
  bool Ok = P.run(Head);
  *Api = P.api();
  if (OpenConditionals)
    *OpenConditionals = P.openConditionals();
  return Ok;
}

} // namespace pxc
