//===- UnitPreprocessor.h - The preprocessor of one unit ------------------===//
//
// What the preprocessor's own files share: the macro records of the
// preprocessor's symbol table and the UnitPreprocessor, whose directives
// live in Directives.cpp, whose macro expansion lives in MacroExpansion.cpp
// and whose scan loop lives in Preprocessor.cpp.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/lex/TokenPool.h"
#include "glsl/frontend/preprocessor/Preprocessor.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/InfoLog.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace pxc {

struct ArenaBlock;
struct SymbolTable;

//===----------------------------------------------------------------------===//
// Macro records
//===----------------------------------------------------------------------===//

struct MacroRecord {
  uint32_t reserved;
  uint32_t functionLike;
  uint32_t paramCount;
  uint32_t useCount;
  uint32_t *useParam; // parameter index of each use
  uint32_t *usePos;   // body position of each use
  // Per use: bit 1 when "##" follows it in the body, bit 2 when "##" comes
  // before it (blanks between); set when the macro is added.
  uint8_t *useSides;
  // Per parameter: how the body uses it (ParamUseKind bits); set with
  // useSides.
  uint8_t *paramUses;
  ScannerToken *body;
  uint32_t bodyCount;
  uint8_t whitespaceOnly;
  char *ownedText;    // body text of macros defined from strings
  uint32_t expanding; // expansions of this macro in progress (it is not expanded again)
};

enum ParamUseKind : uint8_t {
  PU_Plain = 1,  // a use apart from "##"
  PU_Pasted = 2, // a use next to "##"
};

// The macro of that name in the table's current scope, or null; Id (when
// given) receives its symbol id.
MacroRecord *findMacro(SymbolTable *Table, const char *Name, SymbolId *Id);

// Adds the macro, or accepts an identical redefinition. Takes ownership of
// M in every case; fills its useSides.
enum class AddResult { Added, Identical, Different, Failed };
AddResult addMacro(SymbolTable *Table, const char *Name, MacroRecord *M);

void removeMacro(SymbolTable *Table, const char *Name);

//===----------------------------------------------------------------------===//
// Token tests
//===----------------------------------------------------------------------===//

inline bool isNewlineOrEnd(uint32_t Code) {
  return Code == TK_LineBreak || Code == TK_Layout444 || Code == TK_Layout450 ||
         Code == TK_EndOfTokens;
}

inline bool isIdentifierLike(const PPToken *T) {
  if (T->code == TK_Identifier)
    return true;
  char C = T->text ? T->text[0] : 0;
  return T->textSize > 1 && ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_');
}

inline bool textIs(const PPToken *T, const char *Text) {
  return T && T->text && !std::strcmp(T->text, Text);
}

// __LINE__ and __FILE__: predefined macros that the scan replaces where
// they are used rather than the table holds.
inline bool IsPositionMacro(const PPToken *T) {
  return textIs(T, "__LINE__") || textIs(T, "__FILE__");
}

// The number a __LINE__ or __FILE__ token stands for: its line or its
// source string number.
inline uint32_t PositionMacroValue(const PPToken *T) {
  return textIs(T, "__LINE__") ? T->line : T->sourceString;
}

//===----------------------------------------------------------------------===//
// The preprocessor of one unit
//===----------------------------------------------------------------------===//

// "#extension name : behaviour" over the unit's sets, with its messages; on
// success a snapshot of the enabled set is taken and an extension marker
// and a number token pointing at the snapshot follow the behaviour token.
bool ProcessExtensionDirective(GLSLCompilerState *State, PreprocessedUnit *Unit, uint32_t Api,
                               TokenPool *Pool, PPToken *DirectiveStart, PPToken *DirectiveEnd,
                               bool Dump);

// Expansions in progress whose replacements end at the same token. Ends
// nest: an expansion that starts inside another ends no later than it, so
// the group of the nearest end is always on top of the stack.
struct ProgressGroup {
  PPToken *End;        // last token of the replacements
  uint32_t FirstMacro; // its macros: Expanding[FirstMacro] up to the next group's
};

// One argument of a macro use, copied into a detached list.
struct ArgRange {
  PPToken *Head; // sentinel of the list
  PPToken *Last; // last token of the argument (Head when empty)
  // The argument as written, for the uses "##" pastes (null when none).
  PPToken *WrittenHead;
  PPToken *WrittenLast;
};

// The arguments of a function-like macro use.
struct MacroArguments {
  ArgRange *Args = nullptr;
  uint32_t Count = 0;    // arguments collected
  uint32_t Capacity = 0; // slots at Args
  uint32_t Given = 0;    // arguments passed ("()" passes none to a macro without parameters)
};

class UnitPreprocessor {
public:
  UnitPreprocessor(GLSLCompilerState *State, PreprocessedUnit *Unit, uint32_t Api, TokenPool *Pool,
                   ArenaBlock **Arena, SymbolTable *Table, bool Dump, uint32_t InputTokens)
      : State(State), Log(StateInfoLog(State)), Unit(Unit), Pool(Pool), Arena(Arena), Table(Table),
        Dump(Dump), Api(Api) {
    uint64_t Budget = uint64_t(InputTokens) * ExpansionTokensPerInputToken;
    if (Budget < MinExpansionTokens)
      Budget = MinExpansionTokens;
    if (Budget > MaxExpansionTokens)
      Budget = MaxExpansionTokens;
    ExpansionBudget = static_cast<uint32_t>(Budget);
  }
  ~UnitPreprocessor() {
    std::free(Groups);
    std::free(Expanding);
  }

  bool run(PPToken *Head);
  uint32_t openConditionals() const { return Depth; }
  // The unit's API: the caller's, or GLSL ES after "#version 100" on desktop.
  uint32_t api() const { return Api; }

private:
  GLSLCompilerState *State;
  GLSLInfoLog *Log;
  PreprocessedUnit *Unit;
  TokenPool *Pool;
  ArenaBlock **Arena;
  SymbolTable *Table;
  bool Dump;
  uint32_t Api;

  // Conditional stack.
  uint32_t Current = 0;
  uint32_t Depth = 0;
  uint8_t States[MaxConditionalDepth + 1] = {0};
  bool active() const { return States[Current] <= 2; }

  int64_t LineOffset = 0;
  int64_t SourceOffset = 0;
  uint32_t ScanSource = 0;      // the source string the scan loop is in, unnumbered
  uint32_t DirectiveString = 0; // source string of the directive, as scanned
  // What lastLineOfString() learnt: the last line of one source string.
  int64_t LastLineString = -1;
  uint32_t LastLine = 0;
  bool SeenSignificant = false;
  bool ExpansionFailed = false;
  bool BudgetReported = false;
  uint32_t ExpansionBudget;
  uint32_t ExpandedTokens = 0;
  // Set when the arguments of a use ran up to this directive or the end of
  // the unit without a closing bracket: the text before it is no longer
  // expanded, its other unclosed uses having been reported at once.
  PPToken *UnclosedStop = nullptr;

  // Expansions in progress (a stack shared by nested argument expansion):
  // groups by end token, and the macros whose expansion flag they hold.
  // Groups below LevelBase belong to an enclosing expand().
  ProgressGroup *Groups = nullptr;
  uint32_t GroupCount = 0;
  uint32_t GroupCapacity = 0;
  uint32_t LevelBase = 0;
  MacroRecord **Expanding = nullptr;
  uint32_t ExpandingCount = 0;
  uint32_t ExpandingCapacity = 0;
  // The texts of the numbers __LINE__ and __FILE__ became, each with the
  // name it was: an operand of "##" is pasted unexpanded, as written.
  std::unordered_map<const char *, const char *> PositionNames;

  bool outOfMemory() {
    CountOutOfMemory(Log);
    return false;
  }
  // Whether the feature is available at the unit's API and version.
  bool featureAvailable(GLSLFeature Feature) const;

  // Token helpers (Preprocessor.cpp).
  PPToken *newTokenAfter(PPToken *After, const ScannerToken &Src, const PPToken *Position);
  PPToken *newTokenAfter(PPToken *After, const PPToken &Src);
  void unlink(PPToken *T);
  bool makeNumberToken(PPToken *T, uint32_t Value);
  // Makes a __LINE__ or __FILE__ token its line or source string number.
  bool numberPositionMacro(PPToken *T);
  // Gives a copy of a number a position macro made its name back.
  void unnumberPositionMacro(PPToken *T) const;
  // Gives a copy of a __LINE__ or __FILE__ number text of its own, so that
  // it no longer stands for the name; false when out of memory.
  bool detachPositionNumber(PPToken *T);
  // Gives a token the scan loop has not seen the offsets of the last #line.
  void numberToken(PPToken *T) const;
  bool chargeBudget(const PPToken *At, uint32_t Tokens);
  void reportUnavailableContinuation(const PPToken *T, uint32_t RawSource);

  // Directives (Directives.cpp).
  bool processDirective(PPToken *Start, PPToken *End, bool SeenBefore);
  bool processIf(PPToken *Word, PPToken *End, bool IsElif);
  bool processIfdef(PPToken *Word, PPToken *End, bool IsIfndef);
  bool processElse(PPToken *Word, PPToken *End);
  bool processEndif(PPToken *Word, PPToken *End);
  PPToken *checkMacroName(PPToken *Word, PPToken *End, bool IsUndef);
  bool processDefine(PPToken *Word, PPToken *End);
  bool processUndef(PPToken *Word, PPToken *End);
  bool processError(PPToken *Word, PPToken *End);
  uint32_t lastLineOfString(PPToken *End);
  bool processLine(PPToken *Start, PPToken *Word, PPToken *End);
  bool processPragma(PPToken *Word, PPToken *End);
  bool processVersion(PPToken *Word, PPToken *End, bool SeenBefore);
  bool pushConditional(PPToken *At, bool Value);
  bool evaluateRange(PPToken *Word, PPToken *End, int64_t *Value, bool *Ok);

  // Macro expansion (MacroExpansion.cpp).
  bool pushProgress(MacroRecord *M, PPToken *End);
  void popProgressGroup();
  void popProgressTo(uint32_t Base);
  void retargetProgress(PPToken *Removed, PPToken *Replacement);
  bool resolveDefined(PPToken *T, PPToken **Last);
  // Whether defined and #ifdef see Name as a macro.
  bool macroDefined(const PPToken *Name) const;
  PPToken *expand(PPToken *First, PPToken *Last, bool MayExtend, bool Defined, uint32_t Depth);
  bool expandMacro(PPToken *Name, MacroRecord *M, PPToken **Last, bool MayExtend, uint32_t Depth,
                   PPToken **Resume);
  // The steps of expandMacro.
  bool collectArguments(PPToken *Name, PPToken *Open, PPToken *Last, bool MayExtend,
                        MacroArguments *Args, PPToken **Close);
  void reportUnclosedUses(PPToken *Open, PPToken *Stop);
  bool checkArguments(PPToken *Name, const MacroRecord *M, MacroArguments *Args);
  bool keepWrittenArgument(PPToken *Name, ArgRange *A);
  bool prepareArguments(PPToken *Name, const MacroRecord *M, MacroArguments *Args,
                        uint32_t NestDepth);
  void freeArguments(MacroArguments *Args);
  bool copyBody(PPToken *Name, const MacroRecord *M, const MacroArguments &Args, PPToken **Anchor,
                PPToken **FirstCopy, bool *Placemarkers);
  bool pasteTokens(PPToken *InvocationEnd, PPToken *FirstCopy, PPToken **Anchor, bool Placemarkers);
  bool removeInvocation(PPToken *Name, PPToken *InvocationEnd, PPToken *Anchor, MacroRecord *M,
                        PPToken **Last, PPToken **Resume);
};

} // namespace pxc
