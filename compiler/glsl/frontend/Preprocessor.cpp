//===- Preprocessor.cpp - GLSL preprocessor -------------------------------===//
#include "glsl/frontend/Preprocessor.h"

#include "glsl/frontend/CompilerState.h"
#include "glsl/frontend/ExtensionDirective.h"
#include "glsl/frontend/InfoLog.h"
#include "glsl/frontend/PPExpression.h"
#include "glsl/frontend/StringArena.h"
#include "glsl/frontend/SymbolTable.h"
#include "glsl/frontend/TokenCodes.h"
#include "glsl/frontend/TokenPool.h"

#include <cerrno>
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

// Resets each pointer and count after freeing, so a second call, such as the one from
// FreePreprocessedUnit, finds nothing left to free.
void FreePreprocessedUnitDumpLines(PreprocessedUnit *Unit) {
  if (!Unit)
    return;
  freeLines(Unit->extensionLines, Unit->extensionLineCount);
  freeLines(Unit->pragmaLines, Unit->pragmaLineCount);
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

// Copies Text and adds it to an array that grows by one pointer per line. Failure is not returned;
// it sets dumpBroken and the line is left out.
void AppendDumpLine(PreprocessedUnit *Unit, char ***Lines, uint32_t *Count, const char *Text) {
  char *Copy = strdup(Text);
  auto **Grown = static_cast<char **>(std::realloc(*Lines, sizeof(char *) * (*Count + 1)));
  if (!Copy || !Grown) {
    std::free(Copy);
    // realloc may have released the old block even though the text copy failed, so the caller's
    // pointer must follow the new one.
    if (Grown)
      *Lines = Grown;
    Unit->dumpBroken = 1;
    return;
  }
  *Lines = Grown;
  (*Lines)[(*Count)++] = Copy;
}

//===----------------------------------------------------------------------===//
// Macro records
//===----------------------------------------------------------------------===//

namespace {

// One macro as the symbol table stores it. useParam and usePos run in parallel over useCount
// entries, ordered by rising body position, which expandMacro relies on. functionLike is kept
// apart from paramCount because a macro defined with empty parentheses has no parameters but still
// needs them when used.
struct MacroRecord {
  uint32_t reserved;
  uint32_t functionLike;
  uint32_t paramCount;
  uint32_t useCount;
  uint32_t *useParam; // parameter index of each use
  uint32_t *usePos;   // body position of each use
  // The array belongs to the record, but the token texts do not, apart from the one that ownedText
  // holds.
  ScannerToken *body;
  uint32_t bodyCount;
  uint8_t whitespaceOnly;
  char *ownedText; // body text of macros defined from strings
};

// Handed to SymTabAdd as the release callback, hence the untyped parameter; it also accepts null.
void releaseMacro(void *Record) {
  auto *M = static_cast<MacroRecord *>(Record);
  if (!M)
    return;
  std::free(M->useParam);
  std::free(M->usePos);
  std::free(M->body);
  std::free(M->ownedText);
  std::free(M);
}

MacroRecord *findMacro(SymbolTable *Table, const char *Name, SymbolId *Id) {
  SymbolId Dummy = 0;
  return static_cast<MacroRecord *>(SymTabFindByName(Table, Name, Id ? Id : &Dummy, true));
}

// Two definitions match when their parameter uses and body texts agree. Since texts are compared,
// renaming a parameter that the body uses makes a different macro. Blanks match blanks whatever
// their width, because processDefine has already folded each run into one.
bool sameMacro(const MacroRecord &A, const MacroRecord &B) {
  if (A.functionLike != B.functionLike || A.paramCount != B.paramCount ||
      A.useCount != B.useCount || A.bodyCount != B.bodyCount)
    return false;
  for (uint32_t I = 0; I < A.useCount; ++I)
    if (A.useParam[I] != B.useParam[I] || A.usePos[I] != B.usePos[I])
      return false;
  for (uint32_t I = 0; I < A.bodyCount; ++I) {
    bool BlankA = A.body[I].code == TK_Blank, BlankB = B.body[I].code == TK_Blank;
    if (BlankA != BlankB)
      return false;
    if (BlankA)
      continue;
    const char *TA = A.body[I].text ? A.body[I].text : "";
    const char *TB = B.body[I].text ? B.body[I].text : "";
    if (std::strcmp(TA, TB) != 0)
      return false;
  }
  return true;
}

// Adds the macro, or accepts an identical redefinition. Takes ownership of
// M in every case.
enum class AddResult { Added, Identical, Different, Failed };
// A differing redefinition leaves the old macro in force.
AddResult addMacro(SymbolTable *Table, const char *Name, MacroRecord *M) {
  if (MacroRecord *Old = findMacro(Table, Name, nullptr)) {
    bool Same = sameMacro(*Old, *M);
    releaseMacro(M);
    return Same ? AddResult::Identical : AddResult::Different;
  }
  SymbolId Id = 0;
  if (!SymTabAdd(Table, Name, M, sizeof(MacroRecord), false, &Id, releaseMacro)) {
    releaseMacro(M);
    return AddResult::Failed;
  }
  return AddResult::Added;
}

void removeMacro(SymbolTable *Table, const char *Name) {
  SymbolId Id = 0;
  if (findMacro(Table, Name, &Id) && Id)
    SymTabRemove(Table, Id);
}

uint32_t stateApi(const GLSLCompilerState *State) {
  return State && State->owner ? State->owner->languageProfile : 0;
}
uint32_t deprecationVersion(const GLSLCompilerState *State) {
  return State && State->owner ? State->owner->deprecationVersion : 0;
}

bool isNewlineOrEnd(uint32_t Code) {
  return Code == TK_LineBreak || Code == TK_Layout444 || Code == TK_Layout450 ||
         Code == TK_EndOfTokens;
}

// A word that the scanner gave some other code than TK_Identifier passes by its first character.
// textSize includes the NUL, so a value above 1 means the text is not empty.
bool isIdentifierLike(const PPToken *T) {
  if (T->code == TK_Identifier)
    return true;
  char C = T->text ? T->text[0] : 0;
  return T->textSize > 1 && ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_');
}

// An integer literal written only with letters and digits ("4", "2u",
// "0x1F") extends an identifier it is pasted to: "vec" ## 4 is "vec4".
bool continuesIdentifier(const PPToken *T) {
  if (T->code != TK_Identifier && T->code != TK_IntLiteral && T->code != TK_UintLiteral)
    return false;
  if (!T->text || T->textSize < 2)
    return false;
  for (const char *C = T->text; *C; ++C)
    if (!((*C >= 'a' && *C <= 'z') || (*C >= 'A' && *C <= 'Z') || (*C >= '0' && *C <= '9') ||
          *C == '_'))
      return false;
  return true;
}

bool textIs(const PPToken *T, const char *Text) {
  return T && T->text && !std::strcmp(T->text, Text);
}

// The significance test comes before the Stop test, so a significant Stop is itself returned,
// while a layout Stop gives null. Callers therefore often check the result against both null and
// End.
PPToken *nextSignificant(PPToken *Node, PPToken *Stop) {
  if (!Node || Node == Stop)
    return nullptr;
  for (PPToken *T = Node->next; T; T = T->next) {
    if (!IsLayoutTokenCode(T->code))
      return T;
    if (T == Stop)
      return nullptr;
  }
  return nullptr;
}

} // namespace

bool IsMacroDefined(SymbolTable *Table, const char *Name) {
  return findMacro(Table, Name, nullptr) != nullptr;
}

// Builds a macro whose body is one token, coded as an integer literal whatever Value holds. A name
// that is already defined with another body keeps it, and the call still returns true; a caller
// that wants a new value must remove the macro first.
bool DefineMacroFromStrings(GLSLCompilerState *State, const char *Name, const char *Value,
                            SymbolTable *Table) {
  auto *M = static_cast<MacroRecord *>(std::calloc(1, sizeof(MacroRecord)));
  auto *Body = static_cast<ScannerToken *>(std::calloc(1, sizeof(ScannerToken)));
  char *Text = strdup(Value ? Value : "");
  if (!M || !Body || !Text) {
    std::free(M);
    std::free(Body);
    std::free(Text);
    CountInternalError(StateInfoLog(State));
    return false;
  }
  Body->code = TK_IntLiteral;
  Body->text = Text;
  Body->textSize = static_cast<uint32_t>(std::strlen(Text) + 1);
  M->body = Body;
  M->bodyCount = 1;
  M->ownedText = Text;
  // From here on addMacro owns M with its body and text, so the failure path below frees nothing.
  AddResult R = addMacro(Table, Name, M);
  if (R == AddResult::Failed) {
    CountInternalError(StateInfoLog(State));
    return false;
  }
  return true;
}

// Brings the predefined macros in line with Version. It runs again after a #version directive, so
// extension names that are no longer supported must be removed as well as new ones added.
bool DefinePredefinedMacros(GLSLCompilerState *State, SymbolTable *Table, uint32_t Version) {
  GLSLExtensionSet Off = {{0, 0}};
  if (State && State->owner) {
    Off.words[0] = State->owner->disabledExtensions[0];
    Off.words[1] = State->owner->disabledExtensions[1];
  }
  uint32_t Api = stateApi(State);
  bool Ok = true;
  for (uint32_t N = 0; N < NumGLSLExtensions; ++N) {
    const char *Name = getExtensionName(N);
    if (Name[0] == '?')
      continue;
    uint32_t Found = 0;
    if (FindSupportedExtension(Api, Version, deprecationVersion(State), Off, Name, &Found)) {
      if (!IsMacroDefined(Table, Name))
        Ok &= DefineMacroFromStrings(State, Name, "1", Table);
    } else {
      removeMacro(Table, Name);
    }
  }
  char Text[16];
  std::snprintf(Text, sizeof(Text), "%u", Version);
  // Without this removal the define below would find the old number, keep it and still report
  // success.
  removeMacro(Table, "__VERSION__");
  Ok &= DefineMacroFromStrings(State, "__VERSION__", Text, Table);
  return Ok;
}

//===----------------------------------------------------------------------===//
// The preprocessor of one unit
//===----------------------------------------------------------------------===//

namespace {

// A macro whose replacement is still being walked. While its entry exists, the same name is not
// expanded again, which is what stops recursive macros.
struct InProgress {
  const char *Name;
  PPToken *End; // last token of the expansion
};

// Preprocesses one token list in place. run() walks it once, adjusts positions, sets the removed
// flag on directives and skipped text, hands each complete directive to processDirective and
// passes live text line by line to expand(). Tokens flagged as removed stay in the list, whereas
// tokens consumed by an expansion are unlinked and go back to the pool.
class UnitPreprocessor {
public:
  UnitPreprocessor(GLSLCompilerState *State, PreprocessedUnit *Unit, TokenPool *Pool,
                   ArenaBlock **Arena, SymbolTable *Table, bool Dump, uint32_t InputTokens)
      : State(State), Log(StateInfoLog(State)), Unit(Unit), Pool(Pool), Arena(Arena), Table(Table),
        Dump(Dump) {
    // The product is taken in 64 bits, so a large input cannot wrap before the limits below are
    // applied.
    uint64_t Budget = uint64_t(InputTokens) * ExpansionTokensPerInputToken;
    if (Budget < MinExpansionTokens)
      Budget = MinExpansionTokens;
    if (Budget > MaxExpansionTokens)
      Budget = MaxExpansionTokens;
    ExpansionBudget = static_cast<uint32_t>(Budget);
  }
  ~UnitPreprocessor() { std::free(Progress); }

  bool run(PPToken *Head);
  uint32_t openConditionals() const { return Depth; }

private:
  GLSLCompilerState *State;
  GLSLInfoLog *Log;
  PreprocessedUnit *Unit;
  TokenPool *Pool;
  ArenaBlock **Arena;
  SymbolTable *Table;
  bool Dump;

  // Conditional stack.
  uint32_t Current = 0;
  // Depth counts all open conditionals. Current stops at the outermost skipped one, because blocks
  // opened inside skipped text raise Depth alone; the two are equal again once those inner blocks
  // are closed.
  uint32_t Depth = 0;
  // One state per open block: 0 is a taken #if, 1 a live #else, 2 a taken #elif, 3 an #if not
  // taken, 4 a skipped #else, 5 an #elif that tested false, and 6 an #elif after a taken branch.
  // Entry 0 stands for the text outside all blocks and stays 0, so that text is live.
  uint8_t States[MaxConditionalDepth + 1] = {0};
  bool active() const { return States[Current] <= 2; }

  // Added to the line of each token that run() visits. #line sets it, and run() clears it when the
  // next token comes from another source string.
  int64_t LineOffset = 0;
  int64_t SourceOffset = 0;
  bool SeenSignificant = false;
  // Set when the token budget or the argument nesting limit is exceeded. run() then stops at once,
  // whereas after other errors it goes on to find more.
  bool ExpansionFailed = false;
  bool BudgetReported = false;
  uint32_t ExpansionBudget;
  uint32_t ExpandedTokens = 0;

  // Expansions in progress (a stack shared by nested argument expansion).
  InProgress *Progress = nullptr;
  uint32_t ProgressCount = 0;
  uint32_t ProgressCapacity = 0;

  bool internalError() {
    CountInternalError(Log);
    return false;
  }

  // Token helpers.
  PPToken *newTokenAfter(PPToken *After, const ScannerToken &Src, const PPToken *Position);
  void unlink(PPToken *T);
  bool makeNumberToken(PPToken *T, uint32_t Value);
  bool chargeBudget(const PPToken *At, uint32_t Tokens);

  // Directives.
  bool processDirective(PPToken *Start, PPToken *End, bool SeenBefore);
  bool processIf(PPToken *Word, PPToken *End, bool IsElif);
  bool processIfdef(PPToken *Word, PPToken *End, bool IsIfndef);
  bool processElse(PPToken *Word, PPToken *End);
  bool processEndif(PPToken *Word, PPToken *End);
  bool processDefine(PPToken *Word, PPToken *End);
  bool processUndef(PPToken *Word, PPToken *End);
  bool processError(PPToken *Word, PPToken *End);
  bool processLine(PPToken *Start, PPToken *Word, PPToken *End);
  bool processPragma(PPToken *Word, PPToken *End);
  bool processVersion(PPToken *Word, PPToken *End, bool SeenBefore);
  bool pushConditional(PPToken *At, bool Value);
  bool evaluateRange(PPToken *Word, PPToken *End, int64_t *Value, bool *Ok);

  // Expansion.
  bool isInProgress(const char *Name) const;
  bool pushProgress(const char *Name, PPToken *End);
  void retargetProgress(PPToken *Removed, PPToken *Replacement);
  bool resolveDefined(PPToken *T, PPToken **Last);
  PPToken *expand(PPToken *First, PPToken *Last, bool MayExtend, bool Defined, uint32_t Depth);
  bool expandMacro(PPToken *Name, MacroRecord *M, const char *MacroName, PPToken **Last,
                   bool MayExtend, uint32_t Depth, PPToken **Resume);
};

// Copies Src into a pool node and links it after After. With a Position the copy takes that
// token's place in the source; without one it keeps the place recorded in Src, as macro arguments
// do.
PPToken *UnitPreprocessor::newTokenAfter(PPToken *After, const ScannerToken &Src,
                                         const PPToken *Position) {
  PPToken *Node = TokenPoolAllocNode(Pool);
  if (!Node) {
    CountInternalError(Log);
    return nullptr;
  }
  static_cast<ScannerToken &>(*Node) = Src;
  if (Position) {
    Node->lineStart = Position->lineStart;
    Node->unitIndex = Position->unitIndex;
    Node->sourceString = Position->sourceString;
    Node->line = Position->line;
    Node->nodeLine = Position->nodeLine;
    Node->column = Position->column;
  }
  Node->removed = 0;
  LinkAfter(After, Node, Node);
  return Node;
}

// The node returns to the pool here, so callers must read its links and move any pointer to it
// beforehand.
void UnitPreprocessor::unlink(PPToken *T) {
  if (T->previous)
    T->previous->next = T->next;
  if (T->next)
    T->next->previous = T->previous;
  T->next = T->previous = nullptr;
  TokenPoolReleaseNode(Pool, T);
}

// Turns T into an integer literal in place, which keeps its links and position. The text goes into
// the arena because the local buffer ends with the call.
bool UnitPreprocessor::makeNumberToken(PPToken *T, uint32_t Value) {
  char Text[16];
  int Length = std::snprintf(Text, sizeof(Text), "%u", Value);
  char *Copy = ArenaCopyText(Arena, Text, size_t(Length));
  if (!Copy)
    return internalError();
  T->code = TK_IntLiteral;
  T->text = Copy;
  T->textSize = uint32_t(Length + 1);
  return true;
}

bool UnitPreprocessor::chargeBudget(const PPToken *At, uint32_t Tokens) {
  // Both halves are needed. With a budget of 100 and 101 tokens the subtraction wraps to a huge
  // number and the first test passes, but the second fails.
  if (ExpandedTokens <= ExpansionBudget - Tokens && Tokens <= ExpansionBudget) {
    ExpandedTokens += Tokens;
    return true;
  }
  if (!BudgetReported)
    InfoLogAddErrorAt(Log, At, "'%s' : macro expansion exceeds the limit of %u tokens\n",
                      At->text ? At->text : "", ExpansionBudget);
  BudgetReported = true;
  ExpansionFailed = true;
  return false;
}

//===----------------------------------------------------------------------===//
// Macro expansion
//===----------------------------------------------------------------------===//

bool UnitPreprocessor::isInProgress(const char *Name) const {
  for (uint32_t I = 0; I < ProgressCount; ++I)
    if (!std::strcmp(Progress[I].Name, Name))
      return true;
  return false;
}

bool UnitPreprocessor::pushProgress(const char *Name, PPToken *End) {
  if (ProgressCount == ProgressCapacity) {
    uint32_t NewCapacity = ProgressCapacity ? ProgressCapacity * 2 : 16;
    auto *Grown =
        static_cast<InProgress *>(std::realloc(Progress, sizeof(InProgress) * NewCapacity));
    if (!Grown)
      return internalError();
    Progress = Grown;
    ProgressCapacity = NewCapacity;
  }
  Progress[ProgressCount++] = {Name, End};
  return true;
}

// An expansion whose last token is replaced now ends where the replacement
// ends; with no replacement it is over.
void UnitPreprocessor::retargetProgress(PPToken *Removed, PPToken *Replacement) {
  // Given macros A defined as B and B defined as A, replacing B moves the end of A's entry onto
  // the new A token. A is therefore still in progress when the walk reaches it, and it stays as
  // written.
  for (uint32_t I = 0; I < ProgressCount;) {
    if (Progress[I].End == Removed) {
      if (Replacement) {
        Progress[I].End = Replacement;
      } else {
        // The last entry fills the gap, and the same index is looked at again because that entry
        // has not been checked yet.
        Progress[I] = Progress[--ProgressCount];
        continue;
      }
    }
    ++I;
  }
}

// "defined NAME" or "defined ( NAME )" becomes one number token.
bool UnitPreprocessor::resolveDefined(PPToken *T, PPToken **Last) {
  // Looks no further than *Last, so the form cannot take in tokens beyond the range being
  // expanded.
  PPToken *Name = nextSignificant(T, *Last);
  bool Paren = Name && Name->code == TK_LeftParen;
  if (Paren)
    Name = nextSignificant(Name, *Last);
  if (!Name || !isIdentifierLike(Name)) {
    InfoLogAddErrorAt(Log, T, "'defined' : expected define name\n");
    return false;
  }
  PPToken *End = Name;
  if (Paren) {
    End = nextSignificant(Name, *Last);
    if (!End || End->code != TK_RightParen) {
      InfoLogAddErrorAt(Log, T, "'defined' : expected right bracket\n");
      return false;
    }
  }
  bool Defined = IsMacroDefined(Table, Name->text);
  if (!makeNumberToken(T, Defined ? 1 : 0))
    return false;
  // Remove the rest of the form.
  bool LastRemoved = false;
  // T now holds the number, and the tokens up to End go one by one. If *Last is among them it must
  // move to T, or the walk in expand() would miss its end.
  while (T->next != End) {
    LastRemoved |= T->next == *Last;
    retargetProgress(T->next, T);
    unlink(T->next);
  }
  LastRemoved |= End == *Last;
  retargetProgress(End, T);
  unlink(End);
  if (LastRemoved)
    *Last = T;
  return true;
}

struct ArgRange {
  PPToken *Head; // sentinel of a detached list holding the argument
  PPToken *Last; // last token of the argument (Head when empty)
};

// Replaces one use of a macro. *Resume is Name when the use stays as it is;
// otherwise the token before the replacement, where the walk goes on.
bool UnitPreprocessor::expandMacro(PPToken *Name, MacroRecord *M, const char *MacroName,
                                   PPToken **Last, bool MayExtend, uint32_t NestDepth,
                                   PPToken **Resume) {
  // The last token of the use: the name itself, or the closing bracket once arguments are found.
  // The replacement is built after this token and the use is unlinked only at the end, so the name
  // stays available for positions and messages until then.
  PPToken *InvocationEnd = Name;
  ArgRange *Args = nullptr;
  uint32_t ArgCount = 0;
  bool Ok = true;
  // A sentinel per argument; the detached lists go back to the pool below.
  auto FreeArgs = [&]() {
    // Covers lists that are only partly built: an argument whose sentinel could not be allocated
    // has a null Head and is passed over.
    for (uint32_t I = 0; I < ArgCount; ++I) {
      PPToken *T = Args[I].Head;
      while (T) {
        PPToken *Next = T->next;
        TokenPoolReleaseNode(Pool, T);
        T = Next;
      }
    }
    std::free(Args);
  };

  if (M->functionLike) {
    // The invocation's "(" may sit on a following line.
    PPToken *Open = nullptr;
    // Looks past layout tokens for the bracket. When MayExtend is false the search ends with the
    // range; otherwise it may run on into following lines.
    for (PPToken *T = Name->next; T; T = T->next) {
      if (!MayExtend && T == (*Last)->next)
        break;
      if (IsLayoutTokenCode(T->code) && T->code != TK_EndOfTokens)
        continue;
      if (T->code == TK_LeftParen)
        Open = T;
      break;
    }
    if (!Open) {
      *Resume = Name;
      return true; // stays unexpanded
    }
    // Collect the arguments.
    uint32_t Capacity = 0;
    uint32_t Nesting = 0;
    PPToken *ArgStart = Open->next;
    PPToken *Close = nullptr;
    bool PassedLast = Open == *Last;
    for (PPToken *T = Open->next; T; T = T->next) {
      // A "#" ends the collection too, so a directive inside an argument list leads to the missing
      // bracket error below.
      bool Stop = T->code == TK_EndOfTokens || T->code == TK_Hash || (!MayExtend && PassedLast);
      if (Stop)
        break;
      if (T == *Last)
        PassedLast = true;
      // Only commas outside inner brackets separate arguments: in F(a,(b,c)) the first is a and
      // the second is (b,c).
      bool Split = false;
      if (T->code == TK_LeftParen)
        ++Nesting;
      else if (T->code == TK_RightParen) {
        if (Nesting == 0) {
          Close = T;
          Split = true;
        } else
          --Nesting;
      } else if (T->code == TK_Comma && Nesting == 0)
        Split = true;
      if (!Split)
        continue;
      if (ArgCount == Capacity) {
        Capacity = Capacity ? Capacity * 2 : 4;
        auto *Grown = static_cast<ArgRange *>(std::realloc(Args, sizeof(ArgRange) * Capacity));
        if (!Grown) {
          FreeArgs();
          return internalError();
        }
        Args = Grown;
      }
      // Copy the argument's significant tokens into a detached list.
      ArgRange &A = Args[ArgCount++];
      A.Head = TokenPoolAllocNode(Pool);
      if (!A.Head) {
        A.Last = nullptr;
        FreeArgs();
        return internalError();
      }
      // Zeroing gives the sentinel null links, so the detached list has a defined end. Having a
      // sentinel also means the first argument token has a predecessor, which expandMacro needs
      // when that token is itself replaced.
      std::memset(A.Head, 0, sizeof(PPToken));
      A.Head->code = TK_Layout380;
      A.Head->removed = 1;
      A.Last = A.Head;
      for (PPToken *U = ArgStart; U != T; U = U->next) {
        if (IsLayoutTokenCode(U->code))
          continue;
        // Argument copies count against the budget as well, since nested calls copy the same
        // tokens again at each level.
        if (!chargeBudget(Name, 1)) {
          FreeArgs();
          return false;
        }
        PPToken *Copy = newTokenAfter(A.Last, *U, nullptr);
        if (!Copy) {
          FreeArgs();
          return false;
        }
        A.Last = Copy;
      }
      ArgStart = T->next;
      if (Close)
        break;
    }
    if (!Close) {
      InfoLogAddErrorAt(Log, Name, "'%s' : Expected comma or bracket\n", Name->text);
      FreeArgs();
      return false;
    }
    // "()" passes no argument to a macro without parameters.
    uint32_t Given =
        (M->paramCount == 0 && ArgCount == 1 && Args[0].Last == Args[0].Head) ? 0 : ArgCount;
    // A single empty argument is accepted for a macro with one parameter. With two or more
    // parameters each argument must hold at least one token.
    if (Given > M->paramCount) {
      InfoLogAddErrorAt(Log, Name, "'%s' : Too many args for macro\n", Name->text);
      Ok = false;
    } else if (Given < M->paramCount) {
      InfoLogAddErrorAt(Log, Name, "'%s' : Too few args for macro\n", Name->text);
      Ok = false;
    } else if (Given > 1) {
      for (uint32_t I = 0; I < Given; ++I)
        if (Args[I].Last == Args[I].Head) {
          InfoLogAddErrorAt(Log, Name, "'%s' : Expected macro parameter\n", Name->text);
          Ok = false;
          break;
        }
    }
    if (!Ok) {
      FreeArgs();
      return false;
    }
    // Every argument is fully expanded before substitution.
    if (NestDepth + 1 >= MaxMacroNestingDepth && Given) {
      InfoLogAddErrorAt(Log, Name, "'%s' : macro arguments nested too deeply\n", Name->text);
      ExpansionFailed = true;
      FreeArgs();
      return false;
    }
    // The macro itself is not yet on the progress stack here, so in F(F(1)) the inner call is
    // expanded too. Macros already in progress further out stay blocked. An argument that expands
    // to nothing ends with Last back at its sentinel.
    for (uint32_t I = 0; I < Given; ++I) {
      if (Args[I].Last == Args[I].Head)
        continue;
      PPToken *NewLast = expand(Args[I].Head->next, Args[I].Last, false, false, NestDepth + 1);
      if (!NewLast) {
        FreeArgs();
        return false;
      }
      Args[I].Last = NewLast;
    }
    InvocationEnd = Close;
  }

  // Copy the body after the invocation, taking the position of the use.
  const bool Pasting = isFeatureAvailable(stateApi(State), Unit->version, deprecationVersion(State),
                                          FeatureTokenPasting);
  PPToken *Anchor = InvocationEnd;
  PPToken *FirstCopy = nullptr;
  uint32_t Use = 0;
  // usePos rises, so one cursor is enough to match uses with body positions. Each use inserts a
  // copy of the expanded argument, and other body tokens are copied with the position of the macro
  // name.
  for (uint32_t I = 0; I < M->bodyCount && Ok; ++I) {
    if (Use < M->useCount && M->usePos[Use] == I) {
      const ArgRange &A = Args[M->useParam[Use++]];
      for (PPToken *U = A.Head->next; U && Ok; U = U->next) {
        if (!chargeBudget(Name, 1) || !(Anchor = newTokenAfter(Anchor, *U, nullptr))) {
          Ok = false;
          break;
        }
        if (!FirstCopy)
          FirstCopy = Anchor;
        if (U == A.Last)
          break;
      }
      continue;
    }
    if (!chargeBudget(Name, 1) || !(Anchor = newTokenAfter(Anchor, M->body[I], Name))) {
      Ok = false;
      break;
    }
    // Texts owned by the macro die with the table; the copy needs its own.
    if (M->ownedText && Anchor->text == M->ownedText) {
      Anchor->text = ArenaCopyText(Arena, M->ownedText, Anchor->textSize - 1);
      if (!Anchor->text) {
        Ok = internalError();
        break;
      }
    }
    if (!FirstCopy)
      FirstCopy = Anchor;
  }
  // The body now holds its own copies, so the argument lists can go before pasting starts.
  FreeArgs();
  if (!Ok)
    return false;

  // Token pasting: "##" and the blanks around it go; an identifier and the
  // identifier or integer literal after it are joined into an identifier.
  if (Pasting && FirstCopy) {
    // The first token after the copy. It is outside the edited stretch and so stays a fixed limit
    // while FirstCopy and Anchor move.
    PPToken *Stop = Anchor->next;
    for (PPToken *T = FirstCopy; T && T != Stop;) {
      if (T->code != TK_HashHash) {
        T = T->next;
        continue;
      }
      PPToken *Before = T->previous;
      while (Before != InvocationEnd && Before->code == TK_Blank) {
        PPToken *P = Before->previous;
        // FirstCopy and Anchor must step off a node before it is unlinked; the same care is
        // repeated at each removal below.
        if (Before == FirstCopy)
          FirstCopy = Before->next;
        unlink(Before);
        Before = P;
      }
      PPToken *After = T->next;
      while (After != Stop && After && After->code == TK_Blank) {
        PPToken *N = After->next;
        if (After == Anchor)
          Anchor = After->previous;
        unlink(After);
        After = N;
      }
      if (T == FirstCopy)
        FirstCopy = T->next;
      if (T == Anchor)
        Anchor = T->previous;
      unlink(T);
      // Tokens that cannot be joined simply remain next to each other once the "##" is gone.
      if (Before != InvocationEnd && After && After != Stop && Before->code == TK_Identifier &&
          continuesIdentifier(After)) {
        // textSize counts the NUL: "vec" gives 3 and "4" gives 1, so five bytes hold "vec4" and
        // its end.
        size_t LA = Before->textSize - 1, LB = After->textSize - 1;
        char *Joined = ArenaAlloc(Arena, LA + LB + 1);
        if (!Joined)
          return internalError();
        std::memcpy(Joined, Before->text, LA);
        std::memcpy(Joined + LA, After->text, LB);
        Joined[LA + LB] = 0;
        // Only this copy's text pointer changes; the macro body keeps its own token. The joined
        // identifier can serve as the left side of a further "##" in the same body.
        Before->text = Joined;
        Before->textSize = uint32_t(LA + LB + 1);
        if (After == Anchor)
          Anchor = After->previous;
        PPToken *N = After->next;
        unlink(After);
        After = N;
      }
      T = After;
    }
    if (FirstCopy == Stop)
      FirstCopy = nullptr;
  }
  // Anchor falls back to InvocationEnd when the body is empty or pasting removed all of it.
  bool Empty = Anchor == InvocationEnd;

  // Remove the use itself.
  PPToken *Before = Name->previous;
  PPToken *T = Name;
  bool LastRemoved = false;
  for (;;) {
    PPToken *Next = T->next;
    bool IsEnd = T == InvocationEnd;
    LastRemoved |= T == *Last;
    // Expansions that ended inside this use now end with its replacement, or are dropped when
    // there is none.
    retargetProgress(T, Empty ? nullptr : Anchor);
    unlink(T);
    if (IsEnd)
      break;
    T = Next;
  }
  if (Empty) {
    if (LastRemoved)
      *Last = Before;
    *Resume = Before;
    return true;
  }
  if (LastRemoved)
    *Last = Anchor;
  // Pushed only now, after the arguments were expanded and the use removed, so that the entry
  // covers just the replacement. The name comes from the symbol table, as the name token has been
  // unlinked.
  if (!pushProgress(MacroName, Anchor))
    return false;
  *Resume = Before;
  return true;
}

// Expands the macros from First to Last in place and returns the last token of the result, or null
// after an error. Each replacement is walked again from its first token, so macros inside it
// expand too. MayExtend lets a call reach beyond Last for its arguments; Defined turns on the
// "defined" operator. If nothing is left, the result is the token before First.
PPToken *UnitPreprocessor::expand(PPToken *First, PPToken *Last, bool MayExtend, bool Defined,
                                  uint32_t NestDepth) {
  // Entries from this level are dropped on each way out, so a nested argument expansion does not
  // leave its macros blocked for the caller.
  uint32_t BaseProgress = ProgressCount;
  PPToken *T = First;
  while (T) {
    if (T->code == TK_Identifier && T->text && !T->removed) {
      // Has to come before the macro lookup, as the name after "defined" must be tested and not
      // replaced.
      if (Defined && !std::strcmp(T->text, "defined")) {
        if (!resolveDefined(T, &Last)) {
          ProgressCount = BaseProgress;
          return nullptr;
        }
      } else if (!isInProgress(T->text)) {
        SymbolId Id = 0;
        if (MacroRecord *M = findMacro(Table, T->text, &Id)) {
          const char *MacroName = SymTabGetSymbolName(Table, Id);
          PPToken *Resume = T;
          if (!expandMacro(T, M, MacroName ? MacroName : "", &Last, MayExtend, NestDepth,
                           &Resume)) {
            ProgressCount = BaseProgress;
            return nullptr;
          }
          if (Resume != T) {
            // Go on with the first token of the replacement.
            T = Resume;
            // The last token was part of a use that vanished, so there is no replacement left to
            // walk.
            if (T == Last)
              break;
            T = T->next;
            continue;
          }
        }
      }
    }
    // Expansions whose end the walk passes are over.
    for (uint32_t I = ProgressCount; I-- > BaseProgress;)
      if (Progress[I].End == T)
        Progress[I] = Progress[--ProgressCount];
    if (T == Last)
      break;
    T = T->next;
  }
  ProgressCount = BaseProgress;
  return Last;
}

//===----------------------------------------------------------------------===//
// Directives
//===----------------------------------------------------------------------===//

bool UnitPreprocessor::pushConditional(PPToken *At, bool Value) {
  if (Depth >= MaxConditionalDepth) {
    InfoLogAddErrorAt(Log, At, "Max number of nested #if's is 255\n");
    return false;
  }
  bool EnclosingActive = active();
  ++Depth;
  States[Depth] = Value ? 0 : 3;
  // Current follows even when the condition is false, and active() then reads state 3 and reports
  // skipped text.
  if (EnclosingActive)
    Current = Depth;
  return true;
}

// Expands and evaluates the tokens after Word up to End.
bool UnitPreprocessor::evaluateRange(PPToken *Word, PPToken *End, int64_t *Value, bool *Parsed) {
  *Parsed = false;
  PPToken *First = nextSignificant(Word, End);
  if (!First || First == End) {
    InfoLogAddErrorAt(Log, Word, "invalid integer constant expression\n");
    return false;
  }
  // End is the line end and must stay out of the expression and of the list edits.
  PPToken *Last = End->previous;
  // The directive's tokens are marked removed; expansion must see them.
  for (PPToken *T = Word->next; T && T != End; T = T->next)
    T->removed = 0;
  // Word itself is not replaced, so Word->next finds the start of the expression even when
  // expansion has exchanged its first token.
  PPToken *Before = Word;
  PPToken *NewLast = expand(Word->next, Last, false, true, 0);
  // Tokens made by the expansion start out as not removed, so the whole line is marked again, even
  // after a failure. Otherwise the condition would be left in the output.
  for (PPToken *T = Before->next; T && T != End; T = T->next)
    T->removed = 1;
  if (!NewLast)
    return false;
  PPExpression Expr;
  bool Ok = ParsePPExpression(State, Before->next, NewLast, &Expr);
  // Starts as a signed zero, so a failed parse yields 0. A signed result is widened through
  // int32_t and can be negative.
  PPValue V = {0, false};
  if (Ok) {
    *Parsed = true;
    Ok = EvaluatePPExpression(State, Expr, &V);
  }
  FreePPExpression(&Expr);
  *Value = V.Unsigned ? int64_t(V.Bits) : int64_t(int32_t(V.Bits));
  return Ok;
}

bool UnitPreprocessor::processIf(PPToken *Word, PPToken *End, bool IsElif) {
  if (!IsElif) {
    // A skipped #if is not evaluated, so errors in its condition go unreported. It is still
    // pushed, because its #endif has to find a block to close.
    if (!active()) {
      if (Depth >= MaxConditionalDepth) {
        InfoLogAddErrorAt(Log, Word, "Max number of nested #if's is 255\n");
        return false;
      }
      States[++Depth] = 3;
      return true;
    }
    int64_t Value = 0;
    bool Parsed = false;
    bool Ok = evaluateRange(Word, End, &Value, &Parsed);
    // The block is opened as false even when the condition failed, which keeps the later #endif
    // matched.
    if (!pushConditional(Word, Ok && Value != 0))
      return false;
    return Ok;
  }
  // This #elif belongs to a block inside skipped text, which stays skipped whatever the condition
  // says.
  if (Current != Depth && !active())
    return true;
  if (Depth == 0) {
    InfoLogAddErrorAt(Log, Word, "'' : syntax error #elif mismatch\n");
    return false;
  }
  uint8_t &S = States[Depth];
  if (S == 1 || S == 4) {
    InfoLogAddErrorAt(Log, Word, "'' : syntax error #elif after a #else\n");
    return false;
  }
  if (S == 6)
    return true;
  // An earlier branch was taken, so this one is skipped without evaluating its condition, and
  // state 6 does the same for those that follow. The sequence #if 0, #elif 1, #elif 1 goes through
  // states 3, 2 and 6.
  if (S == 0 || S == 2) {
    S = 6;
    return true;
  }
  int64_t Value = 0;
  bool Parsed = false;
  bool Ok = evaluateRange(Word, End, &Value, &Parsed);
  S = Ok && Value != 0 ? 2 : 5;
  return Ok;
}

bool UnitPreprocessor::processIfdef(PPToken *Word, PPToken *End, bool IsIfndef) {
  // As with #if, a block inside skipped text is counted but its operand is not looked at.
  if (!active()) {
    if (Depth >= MaxConditionalDepth) {
      InfoLogAddErrorAt(Log, Word, "Max number of nested #if's is 255\n");
      return false;
    }
    States[++Depth] = 3;
    return true;
  }
  PPToken *Name = nextSignificant(Word, End);
  if (!Name || Name == End || !isIdentifierLike(Name)) {
    InfoLogAddErrorAt(Log, Word, "Syntax error, #if[n]def expected an identifier\n");
    return false;
  }
  // A non-null result means another token stands between the name and the line end.
  if (nextSignificant(Name, End)) {
    InfoLogAddErrorAt(Log, Name, "Syntax error, #if[n]def expected newline after identifier\n");
    return false;
  }
  bool Defined = IsMacroDefined(Table, Name->text);
  return pushConditional(Word, IsIfndef ? !Defined : Defined);
}

bool UnitPreprocessor::processElse(PPToken *Word, PPToken *End) {
  if (PPToken *Extra = nextSignificant(Word, End)) {
    InfoLogAddErrorAt(Log, Extra, "Syntax error, invalid text after #endif\n");
    return false;
  }
  if (Current != Depth && !active())
    return true;
  if (Depth == 0) {
    InfoLogAddErrorAt(Log, Word, "'' : syntax error #else mismatch\n");
    return false;
  }
  uint8_t &S = States[Depth];
  if (S == 1 || S == 4) {
    InfoLogAddErrorAt(Log, Word, "'' : syntax error #else after a #else\n");
    return false;
  }
  // A block whose earlier branches all failed becomes live, and one that was live becomes skipped.
  // State 6 needs no change, since it is skipped already.
  if (S == 0 || S == 2)
    S = 4;
  else if (S == 3 || S == 5)
    S = 1;
  return true;
}

bool UnitPreprocessor::processEndif(PPToken *Word, PPToken *End) {
  // Must come first: Depth is unsigned and would wrap if lowered from zero.
  if (Depth == 0) {
    InfoLogAddErrorAt(Log, Word, "Syntax error, #endif mismatch\n");
    return false;
  }
  if (PPToken *Extra = nextSignificant(Word, End)) {
    InfoLogAddErrorAt(Log, Extra, "Syntax error, invalid text after #endif\n");
    return false;
  }
  // With Depth 3 and Current 2, only Depth drops, as the block closed was inside skipped text.
  // With both at 2, both go back to 1.
  if (Current == Depth)
    Current = Depth - 1;
  --Depth;
  return true;
}

// Checks the name, reads the parameters, then stores the body as a token array with the positions
// of parameter uses. The running text is not changed, and addMacro decides whether a second
// definition is acceptable.
bool UnitPreprocessor::processDefine(PPToken *Word, PPToken *End) {
  PPToken *Name = nextSignificant(Word, End);
  if (!Name || Name == End) {
    InfoLogAddErrorAt(Log, Word, "Syntax error, no parameter specified for #define\n");
    return false;
  }
  if (!isIdentifierLike(Name)) {
    InfoLogAddErrorAt(Log, Name, "Syntax error, invalid name for #define\n");
    return false;
  }
  if (!std::strncmp(Name->text, "GL_", 3)) {
    InfoLogAddErrorAt(Log, Name,
                      "Syntax error, cannot #define %s, as GL_ is reserved for "
                      "predefined macros\n",
                      Name->text);
    return false;
  }
  if (Name->textSize - 1 > MaxMacroNameLength) {
    InfoLogAddErrorAt(Log, Name,
                      "'%s': macro names cannot be greater than 1024 "
                      "characters\n",
                      Name->text);
    return false;
  }
  // Parameters, when "(" follows the name directly.
  const char **Params = nullptr;
  uint32_t ParamCount = 0;
  // The raw next token is used here because a blank matters: "#define F(x)" takes a parameter,
  // while "#define F (x)" defines a plain macro with the body (x).
  bool FunctionLike = Name->next && Name->next->code == TK_LeftParen;
  PPToken *BodyStart = Name;
  bool Ok = true;
  if (FunctionLike) {
    PPToken *T = nextSignificant(Name->next, End);
    if (T && T->code == TK_RightParen) {
      BodyStart = T;
    } else {
      for (;;) {
        if (!T || T == End || !isIdentifierLike(T)) {
          InfoLogAddErrorAt(Log, T && T != End ? T : Name, "'%s' : Expected macro argument\n",
                            Name->text);
          Ok = false;
          break;
        }
        for (uint32_t I = 0; I < ParamCount; ++I)
          if (!std::strcmp(Params[I], T->text)) {
            InfoLogAddErrorAt(Log, T, "'%s' : not unique parameter name\n", T->text);
            Ok = false;
          }
        if (!Ok)
          break;
        auto **Grown =
            static_cast<const char **>(std::realloc(Params, sizeof(char *) * (ParamCount + 1)));
        if (!Grown) {
          Ok = internalError();
          break;
        }
        Params = Grown;
        // The names are borrowed from the tokens of this line; only the pointer array is
        // allocated, and it is freed before the macro is added.
        Params[ParamCount++] = T->text;
        PPToken *Sep = nextSignificant(T, End);
        if (Sep && Sep->code == TK_RightParen) {
          BodyStart = Sep;
          break;
        }
        if (!Sep || Sep == End || Sep->code != TK_Comma) {
          InfoLogAddErrorAt(Log, Sep && Sep != End ? Sep : T, "'%s' : Expected comma or bracket\n",
                            Name->text);
          Ok = false;
          break;
        }
        T = nextSignificant(Sep, End);
      }
    }
  }
  if (!Ok) {
    std::free(Params);
    return false;
  }
  bool FileIsParam = false;
  for (uint32_t I = 0; I < ParamCount; ++I)
    FileIsParam |= !std::strcmp(Params[I], "__FILE__");

  // The body: significant tokens and single blanks, trimmed at both ends.
  PPToken *BodyFirst = BodyStart->next;
  while (BodyFirst && BodyFirst != End && IsLayoutTokenCode(BodyFirst->code))
    BodyFirst = BodyFirst->next;
  uint32_t Count = 0;
  // An upper limit, since some layout tokens are dropped later. It is large enough for the use
  // arrays too, as a token is at most one use.
  for (PPToken *T = BodyFirst; T && T != End; T = T->next)
    ++Count;
  auto *M = static_cast<MacroRecord *>(std::calloc(1, sizeof(MacroRecord)));
  auto *Body =
      Count ? static_cast<ScannerToken *>(std::calloc(Count, sizeof(ScannerToken))) : nullptr;
  auto *UseParam = Count ? static_cast<uint32_t *>(std::calloc(Count, 4)) : nullptr;
  auto *UsePos = Count ? static_cast<uint32_t *>(std::calloc(Count, 4)) : nullptr;
  if (!M || (Count && (!Body || !UseParam || !UsePos))) {
    std::free(M);
    std::free(Body);
    std::free(UseParam);
    std::free(UsePos);
    std::free(Params);
    return internalError();
  }
  uint32_t N = 0, Uses = 0;
  bool PrevBlank = false;
  // For "#define ADD(a, b) a + b" the body becomes a, blank, +, blank, b, with UseParam {0, 1} and
  // UsePos {0, 4}.
  for (PPToken *T = BodyFirst; T && T != End; T = T->next) {
    if (IsLayoutTokenCode(T->code) && T->code != TK_Blank)
      continue;
    bool Blank = T->code == TK_Blank;
    if (Blank && PrevBlank)
      continue;
    PrevBlank = Blank;
    // Copies just the scanner's part of the token, without its list links.
    Body[N] = *T;
    if (Blank) {
      Body[N].text = nullptr;
      Body[N].textSize = 0;
    }
    if (T->code == TK_Identifier && T->text) {
      for (uint32_t I = 0; I < ParamCount; ++I)
        if (!std::strcmp(Params[I], T->text)) {
          UseParam[Uses] = I;
          UsePos[Uses++] = N;
          break;
        }
      // __FILE__ in a body means the source string of the definition.
      if (!FileIsParam && !std::strcmp(T->text, "__FILE__")) {
        char Text[16];
        int Length = std::snprintf(Text, sizeof(Text), "%u", T->sourceString);
        char *Copy = ArenaCopyText(Arena, Text, size_t(Length));
        if (Copy) {
          Body[N].code = TK_IntLiteral;
          Body[N].text = Copy;
          Body[N].textSize = uint32_t(Length + 1);
        }
      }
    }
    ++N;
  }
  // Uses point at identifiers, so trimming trailing blanks cannot cut one off.
  while (N && Body[N - 1].code == TK_Blank)
    --N;
  std::free(Params);
  M->functionLike = FunctionLike;
  M->paramCount = ParamCount;
  M->useCount = Uses;
  M->useParam = UseParam;
  M->usePos = UsePos;
  M->body = Body;
  M->bodyCount = N;
  M->whitespaceOnly = 1;
  for (uint32_t I = 0; I < N; ++I)
    if (Body[I].code != TK_Blank)
      M->whitespaceOnly = 0;
  switch (addMacro(Table, Name->text, M)) {
  case AddResult::Added:
  case AddResult::Identical:
    return true;
  case AddResult::Different:
    InfoLogAddErrorAt(Log, Name, "Syntax error, '%s' macro redefinition\n", Name->text);
    return false;
  case AddResult::Failed:
    return internalError();
  }
  return false;
}

bool UnitPreprocessor::processUndef(PPToken *Word, PPToken *End) {
  PPToken *Name = nextSignificant(Word, End);
  if (!Name || Name == End) {
    InfoLogAddErrorAt(Log, Word, "Syntax error, no parameter specified for #undef\n");
    return false;
  }
  if (!isIdentifierLike(Name)) {
    InfoLogAddErrorAt(Log, Name, "Syntax error, invalid name for #undef\n");
    return false;
  }
  if (!std::strncmp(Name->text, "GL_", 3)) {
    InfoLogAddErrorAt(Log, Name, "Syntax error, cannot #undef the predefined macro, %s\n",
                      Name->text);
    return false;
  }
  if (!std::strcmp(Name->text, "__LINE__") || !std::strcmp(Name->text, "__FILE__")) {
    InfoLogAddWarningAt(Log, Name, "Cannot undefine the predefined macro '%s'\n", Name->text);
    return false;
  }
  if (PPToken *Extra = nextSignificant(Name, End)) {
    InfoLogAddErrorAt(Log, Extra, "Syntax error, extra tokens at end of #undef\n");
    return false;
  }
  // Removing a name that is not defined is accepted and does nothing.
  removeMacro(Table, Name->text);
  return true;
}

bool UnitPreprocessor::processError(PPToken *Word, PPToken *End) {
  PPToken *First = nextSignificant(Word, End);
  // Without a source line to quote, an empty message is logged.
  if (!First || First == End || !First->lineStart) {
    InfoLogAddErrorAt(Log, First && First != End ? First : Word, "%s", "\n");
    return true;
  }
  // Quotes the source line itself and not the tokens, so the author's spacing is kept and macros
  // in the message are not expanded.
  const char *Start = First->lineStart + First->column;
  size_t Length = std::strcspn(Start, "\r\n");
  // The text goes through a format argument, so a percent sign in the shader is printed as it
  // stands.
  InfoLogAddErrorAt(Log, First, "%.*s\n", static_cast<int>(Length), Start);
  // Processing goes on as after a good directive; the failure shows in the log's error count.
  return true;
}

bool UnitPreprocessor::processLine(PPToken *Start, PPToken *Word, PPToken *End) {
  // The rest of the line is macro-expanded first.
  for (PPToken *T = Word->next; T && T != End; T = T->next)
    T->removed = 0;
  // If this is Word itself, the line has no operands, and expanding from Word->next would start
  // beyond the range.
  PPToken *Last = End->previous;
  bool Expanded = Last == Word || expand(Word->next, Last, false, true, 0);
  for (PPToken *T = Word->next; T && T != End; T = T->next)
    T->removed = 1;
  if (!Expanded)
    return false;

  // Logs the numbered error and returns false, so callers can return its result directly.
  auto Syntax = [&](PPToken *At, int Number) {
    InfoLogAddErrorAt(Log, At ? At : Word, "'' : syntax error (%d) #line\n", Number);
    return false;
  };
  // One operand: [+]number or "(" expression ")".
  auto Operand = [&](PPToken *T, int64_t *Value, PPToken **LastUsed, bool First) -> int {
    // The lambda returns 0 on success, a positive error number that the caller still has to
    // report, or -1 when the error was already logged. First picks the number: a value out of
    // range is 3 for the line and 9 for the source string.
    if (T->code == TK_Plus || T->code == TK_Dash) {
      PPToken *Number = nextSignificant(T, End);
      bool IsNumber = Number && (Number->code == TK_IntLiteral || Number->code == TK_UintLiteral);
      if (T->code == TK_Dash) {
        if (IsNumber) {
          InfoLogAddErrorAt(Log, T,
                            "'' : syntax error (5) #line does not accept "
                            "negative line number\n");
          return -1;
        }
        return 6;
      }
      if (!IsNumber)
        return First ? 2 : 8;
      T = Number;
    }
    if (T->code == TK_IntLiteral || T->code == TK_UintLiteral) {
      // strtoull signals overflow through errno and does not clear it on success, so an old value
      // would look like a failure.
      errno = 0;
      char *EndPtr = nullptr;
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
      // The loop starts on the opening bracket itself, so Nesting is at least 1 before the first
      // closing one lowers it.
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
      PPExpression Expr;
      bool Ok = ParsePPExpression(State, T, Close, &Expr);
      PPValue V = {0, false};
      if (Ok)
        Ok = EvaluatePPExpression(State, Expr, &V);
      FreePPExpression(&Expr);
      if (!Ok)
        return -1;
      *Value = V.Unsigned ? int64_t(V.Bits) : int64_t(int32_t(V.Bits));
      *LastUsed = Close;
      return 0;
    }
    return First ? 1 : 7;
  };

  PPToken *T = nextSignificant(Word, End);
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
  // LastUsed is the final token of the first operand, so the search resumes behind a whole
  // bracketed expression.
  if (PPToken *Second = nextSignificant(LastUsed, End)) {
    R = Operand(Second, &SourceNumber, &LastUsed, false);
    if (R < 0)
      return false;
    if (R > 0)
      return Syntax(Second, R);
    HasSource = true;
    if (PPToken *Extra = nextSignificant(LastUsed, End))
      return Syntax(Extra, 11);
  }
  int64_t DirectiveLine = Start->nodeLine;
  bool OwnLine = isFeatureAvailable(stateApi(State), Unit->version, deprecationVersion(State),
                                    FeatureLineNumbersOwnLine);
  LineOffset = LineNumber - DirectiveLine - (OwnLine ? 0 : 1);
  if (HasSource)
    SourceOffset = SourceNumber - (int64_t(Start->sourceString) - SourceOffset);
  // run() has already added the old offset to Start->sourceString, so it is taken off first to get
  // the raw number. With raw string 0, an old offset of 5 and a requested 7, this gives 7 - (5 -
  // 5) = 7.
  return true;
}

bool UnitPreprocessor::processPragma(PPToken *Word, PPToken *End) {
  char Line[512];
  size_t Used = std::snprintf(Line, sizeof(Line), "#pragma");
  auto Note = [&](const PPToken *T) {
    // snprintf returns the length it wanted to write, so after a cut Used can exceed the buffer;
    // the test keeps the next call from writing past the end.
    if (T && T->text && Used < sizeof(Line))
      Used += std::snprintf(Line + Used, sizeof(Line) - Used, " %s", T->text);
  };
  auto Warn = [&](const PPToken *At, int Number) {
    InfoLogAddWarningAt(Log, At, "'' : syntax error #pragma (%d)\n", Number);
  };
  PPToken *Name = nextSignificant(Word, End);
  // A loop that runs once, so that each break leads to the dump step at the end.
  do {
    if (!Name || Name == End || Name->code != TK_Identifier) {
      Warn(Name && Name != End ? Name : Word, 1);
      break;
    }
    Note(Name);
    bool OnOff = textIs(Name, "optimize") || textIs(Name, "debug");
    if (OnOff || textIs(Name, "moduleName")) {
      PPToken *Open = nextSignificant(Name, End);
      if (!Open || Open->code != TK_LeftParen) {
        Warn(Open ? Open : Name, 2);
        break;
      }
      Note(Open);
      PPToken *Arg = nextSignificant(Open, End);
      if (!Arg || Arg->code != TK_Identifier) {
        Warn(Arg ? Arg : Open, 3);
        break;
      }
      Note(Arg);
      if (OnOff && !textIs(Arg, "on") && !textIs(Arg, "off")) {
        Warn(Arg, 4);
        break;
      }
      PPToken *Close = nextSignificant(Arg, End);
      if (!Close || Close->code != TK_RightParen) {
        Warn(Close ? Close : Arg, 5);
        break;
      }
      Note(Close);
      if (!OnOff && State) {
        char *Copy = strdup(Arg->text);
        if (!Copy) {
          CountInternalError(Log);
          break;
        }
        std::free(State->moduleText);
        State->moduleText = Copy;
      }
      break;
    }
    if (textIs(Name, "STDGL")) {
      if (!isFeatureAvailable(stateApi(State), Unit->version, deprecationVersion(State),
                              FeatureInvariantAllPragma))
        break;
      PPToken *Invariant = nextSignificant(Name, End);
      if (!Invariant || !textIs(Invariant, "invariant")) {
        Warn(Invariant ? Invariant : Name, 3);
        break;
      }
      Note(Invariant);
      PPToken *Open = nextSignificant(Invariant, End);
      if (!Open || Open->code != TK_LeftParen) {
        Warn(Open ? Open : Invariant, 2);
        break;
      }
      Note(Open);
      PPToken *All = nextSignificant(Open, End);
      if (!All || All->code != TK_Identifier) {
        Warn(All ? All : Open, 3);
        break;
      }
      Note(All);
      if (!textIs(All, "all")) {
        Warn(All, 4);
        break;
      }
      ExtensionSetAdd(Unit->extensions.enabled, EXT_InvariantAllPragma);
      if (PPToken *Close = nextSignificant(All, End))
        Note(Close);
    }
  } while (false);
  // After a break, the dumped line holds the tokens accepted up to that point.
  if (Dump)
    AppendDumpLine(Unit, &Unit->pragmaLines, &Unit->pragmaLineCount, Line);
  return true;
}

// Checks the number and profile, then resets everything that depends on the version: the extension
// state, the predefined macros and the version fields. Finally a marker token is put into the list
// to pass the number on.
bool UnitPreprocessor::processVersion(PPToken *Word, PPToken *End, bool SeenBefore) {
  if (SeenBefore) {
    InfoLogAddErrorAt(Log, Word,
                      "#version must occur before any other statement in the "
                      "program\n");
    return false;
  }
  PPToken *Number = nextSignificant(Word, End);
  if (!Number || Number == End) {
    InfoLogAddErrorAt(Log, Word, "Syntax error, no version number specified for #version\n");
    return false;
  }
  if (Number->code != TK_IntLiteral) {
    InfoLogAddErrorAt(Log, Number,
                      "Syntax error, invalid version number supplied for "
                      "#version\n");
    return false;
  }
  long Parsed = std::strtol(Number->text, nullptr, 0);
  // Clamping before the conversion matters: 4294967396 would wrap to 100 in 32 bits and pass as a
  // real version.
  uint32_t Version = Parsed < 0 || Parsed > 0xffff ? 0xffff : uint32_t(Parsed);
  GLSLCompilerData *Data = State->owner;
  uint32_t Api = stateApi(State);
  const uint32_t NoRange[2] = {0, 0};
  if (!IsLanguageVersionSupported(Api, Data ? Data->desktopVersionRange : NoRange, Version)) {
    // Version 100 on the desktop API is the one unsupported number that is accepted. It switches
    // the owner's profile to ES, so later feature checks through stateApi follow ES, and Api is
    // updated for the rest of this function.
    if (!(Version == 100 && Api == GLSLApiDesktop)) {
      InfoLogAddErrorAt(Log, Number, "Syntax error, version %u not supported\n", Version);
      return false;
    }
    if (Data)
      Data->languageProfile = GLSLApiES;
    Api = GLSLApiES;
    State->switchedToESByVersion100 = 1;
    if (!DefineMacroFromStrings(State, "GL_ES", "1", Table) ||
        !DefineMacroFromStrings(State, "GL_FRAGMENT_PRECISION_HIGH", "1", Table))
      return false;
  }
  bool ProfileAllowed =
      isFeatureAvailable(Api, Version, deprecationVersion(State), FeatureProfileInVersion);
  PPToken *Profile = nextSignificant(Number, End);
  if (Profile == End)
    Profile = nullptr;
  if (Profile && !ProfileAllowed) {
    InfoLogAddErrorAt(Log, Profile, "Syntax error, profile is not supported\n");
    return false;
  }
  if (Profile) {
    if (PPToken *Extra = nextSignificant(Profile, End)) {
      InfoLogAddErrorAt(Log, Extra, "Unexpected extra #version parameter\n");
      return false;
    }
  }
  if (Api == GLSLApiDesktop) {
    if (Profile) {
      if (Profile->code != TK_Identifier) {
        InfoLogAddErrorAt(Log, Profile, "Unexpected #version parameter\n");
        return false;
      }
      if (textIs(Profile, "compatibility")) {
        InfoLogAddWarningAt(Log, Profile, "Enabling compatibility-profile for tess testing\n");
        if (Data)
          Data->compatibility = 1;
        if (!DefineMacroFromStrings(State, "GL_compatibility_profile", "1", Table))
          return false;
      } else if (!textIs(Profile, "core")) {
        InfoLogAddErrorAt(Log, Profile, "Unexpected #version parameter: %s\n", Profile->text);
        return false;
      }
    }
    // This applies with no profile named and with the compatibility profile as well, wherever the
    // version allows a profile.
    if (ProfileAllowed && !DefineMacroFromStrings(State, "GL_core_profile", "1", Table))
      return false;
  } else if (ProfileAllowed && !textIs(Profile, "es")) {
    // textIs is false for a null token, so a missing profile is reported here too, at the version
    // number.
    InfoLogAddErrorAt(Log, Profile ? Profile : Number,
                      "Syntax error, es must be presented after version "
                      "number\n");
    return false;
  }
  Unit->version = Version;
  State->languageVersion = Version;
  if (!InitExtensionState(Api, Version, &Unit->extensions.enabled, &Unit->extensions.used))
    return internalError();
  ExtensionSetClear(Unit->extensions.warn);
  // The new version has to be in place in the table before the next line is expanded, as
  // __VERSION__ and the extension macros depend on it.
  if (!DefinePredefinedMacros(State, Table, Version))
    return false;
  // The version marker follows the directive.
  ScannerToken Marker = {};
  Marker.code = TK_VersionMarker;
  if (!newTokenAfter(End, Marker, Word))
    return false;
  // In this token lineStart carries the version number and not an address, so it must not be
  // dereferenced. It is set after the insertion, which copied lineStart from Word.
  End->next->lineStart = reinterpret_cast<const char *>(uintptr_t(Version));
  if (Dump) {
    char Line[64];
    std::snprintf(Line, sizeof(Line), "#version %u%s%s", Version, Profile ? " " : "",
                  Profile && Profile->text ? Profile->text : "");
    std::free(Unit->versionLine);
    Unit->versionLine = strdup(Line);
    if (!Unit->versionLine)
      Unit->dumpBroken = 1;
  }
  return true;
}

// Conditional directives are dispatched first, since they must be tracked in skipped text as well.
// The remaining ones run only in live text, where an unknown name is an error.
bool UnitPreprocessor::processDirective(PPToken *Start, PPToken *End, bool SeenBefore) {
  PPToken *Word = nextSignificant(Start, End);
  if (!Word || Word == End)
    return true; // a lone "#"
  if (Word->code != TK_Identifier) {
    if (Word->text && *Word->text)
      InfoLogAddErrorAt(Log, Word, "'' : Invalid directive %s\n", Word->text);
    else
      InfoLogAddErrorAt(Log, Word, "'' : Invalid directive\n");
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
    return ProcessExtensionDirective(State, Unit, Pool, Start, End, Dump);
  if (!std::strcmp(Name, "version"))
    return processVersion(Word, End, SeenBefore);
  InfoLogAddErrorAt(Log, Word, "'' : Invalid directive %s\n", Name);
  return false;
}

//===----------------------------------------------------------------------===//
// The scan loop
//===----------------------------------------------------------------------===//

bool UnitPreprocessor::run(PPToken *Head) {
  bool Ok = true;
  // The first token of live text that has not been expanded yet; it moves on after each directive
  // and each expanded line.
  PPToken *RunStart = Head->next;
  PPToken *DirectiveStart = nullptr;
  PPToken *DirectiveWord = nullptr;
  bool InDirective = false;
  bool InDefine = false;
  bool SeenBeforeDirective = false;

  for (PPToken *T = Head->next; T;) {
    // Kept before the offset is added, because the next token still has its raw number when the
    // two are compared at the end of the loop.
    uint32_t RawSource = T->sourceString;
    // The offset can be negative, so the sum is taken in signed 64 bits.
    T->line = uint32_t(int64_t(T->line) + LineOffset);
    T->sourceString = uint32_t(int64_t(T->sourceString) + SourceOffset);
    bool Significant = !IsLayoutTokenCode(T->code);

    if (InDirective) {
      T->removed = 1;
      if (Significant && !DirectiveWord) {
        DirectiveWord = T;
        // These directives name __LINE__ and __FILE__ rather than use them.
        InDefine =
            textIs(T, "define") || textIs(T, "undef") || textIs(T, "ifdef") || textIs(T, "ifndef");
      }
      // Replaced as the tokens pass by, so the value is already a number when the directive is
      // processed at the line end.
      if (!InDefine && T->code == TK_Identifier && (textIs(T, "__LINE__") || textIs(T, "__FILE__")))
        Ok &= makeNumberToken(T, textIs(T, "__LINE__") ? T->line : T->sourceString);
      // A backslash right before the line break carries the directive on to the next line.
      bool Continued = T->previous && T->previous->code == TK_Backslash;
      if (isNewlineOrEnd(T->code) && !Continued) {
        InDirective = false;
        if (!processDirective(DirectiveStart, T, SeenBeforeDirective))
          Ok = false;
        if (ExpansionFailed)
          return false;
        // Read after the directive has run, because #version links its marker right behind T, and
        // the marker must be visited as well.
        RunStart = T->next;
      }
    } else if (T->code == TK_Hash) {
      T->removed = 1;
      InDirective = true;
      DirectiveStart = T;
      DirectiveWord = nullptr;
      InDefine = false;
      // Taken before this "#" is itself counted as significant below; otherwise #version could not
      // see that it comes first.
      SeenBeforeDirective = SeenSignificant;
    } else {
      T->removed = active() ? 0 : 1;
      if (active() && T->code == TK_Identifier && (textIs(T, "__LINE__") || textIs(T, "__FILE__")))
        Ok &= makeNumberToken(T, textIs(T, "__LINE__") ? T->line : T->sourceString);
      if (isNewlineOrEnd(T->code)) {
        if (active() && RunStart && RunStart != T) {
          // Live text is expanded up to and including its line break, and a call whose arguments
          // continue on later lines may take those in.
          PPToken *Last = expand(RunStart, T, true, false, 0);
          if (!Last) {
            Ok = false;
            if (ExpansionFailed)
              return false;
          } else {
            // The line break may have been consumed by such a call, so the walk continues from the
            // token that now ends the range.
            T = Last;
          }
        }
        RunStart = T->next;
      }
    }
    if (Significant)
      SeenSignificant = true;
    PPToken *Next = T->next;
    // Line numbering starts afresh in each source string, so an offset from #line does not carry
    // over; SourceOffset does.
    if (Next && Next->sourceString != RawSource)
      LineOffset = 0;
    T = Next;
  }
  return Ok;
}

} // namespace

bool PreprocessUnit(GLSLCompilerState *State, PreprocessedUnit *Unit, TokenPool *Pool,
                    ArenaBlock **Arena, PPToken *Head, SymbolTable *Table, bool Dump,
                    uint32_t InputTokenCount, uint32_t *OpenConditionals) {
  // A missing argument counts as an internal error when there is a state to log in, and
  // OpenConditionals is then left unwritten.
  if (!State || !Unit || !Pool || !Arena || !Head || !Table) {
    if (State)
      CountInternalError(StateInfoLog(State));
    return false;
  }
  UnitPreprocessor P(State, Unit, Pool, Arena, Table, Dump, InputTokenCount);
  bool Ok = P.run(Head);
  // Set even when the run failed. A value above zero means that many #if blocks were left open,
  // which is not reported here.
  if (OpenConditionals)
    *OpenConditionals = P.openConditionals();
  return Ok;
}

} // namespace pxc
