//===- MacroExpansion.cpp - Macro records and macro expansion -------------===//
#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/lex/Scanner.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/preprocessor/UnitPreprocessor.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/StringArena.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pxc {

//===----------------------------------------------------------------------===//
// Macro records
//===----------------------------------------------------------------------===//

static void releaseMacro(void *Record) {
  auto *M = static_cast<MacroRecord *>(Record);
  if (!M)
    return;
  std::free(M->useParam);
  std::free(M->usePos);
  std::free(M->useSides);
  std::free(M->paramUses);
  std::free(M->body);
  std::free(M->ownedText);
  std::free(M);
}

MacroRecord *findMacro(SymbolTable *Table, const char *Name, SymbolId *Id) {
  SymbolId Dummy = 0;
  return static_cast<MacroRecord *>(SymTabFindByName(Table, Name, Id ? Id : &Dummy, true));
}

static bool sameMacro(const MacroRecord &A, const MacroRecord &B) {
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

// Whether the body token at Position is pasted: bit 1 when "##" follows
// it, bit 2 when "##" comes before it (blanks between).
static uint8_t pastedSides(const MacroRecord *M, uint32_t Position) {
  uint8_t Sides = 0;
  for (uint32_t I = Position + 1; I < M->bodyCount; ++I)
    if (M->body[I].code != TK_Blank) {
      Sides |= M->body[I].code == TK_HashHash ? 1 : 0;
      break;
    }
  for (uint32_t I = Position; I-- > 0;)
    if (M->body[I].code != TK_Blank) {
      Sides |= M->body[I].code == TK_HashHash ? 2 : 0;
      break;
    }
  return Sides;
}

AddResult addMacro(SymbolTable *Table, const char *Name, MacroRecord *M) {
  if (MacroRecord *Old = findMacro(Table, Name, nullptr)) {
    bool Same = sameMacro(*Old, *M);
    releaseMacro(M);
    return Same ? AddResult::Identical : AddResult::Different;
  }
  if (M->useCount) {
    M->useSides = static_cast<uint8_t *>(FrontEndCalloc(M->useCount, 1));
    M->paramUses = static_cast<uint8_t *>(FrontEndCalloc(M->paramCount, 1));
    if (!M->useSides || !M->paramUses) {
      releaseMacro(M);
      return AddResult::Failed;
    }
    for (uint32_t Use = 0; Use < M->useCount; ++Use) {
      M->useSides[Use] = pastedSides(M, M->usePos[Use]);
      M->paramUses[M->useParam[Use]] |= M->useSides[Use] ? PU_Pasted : PU_Plain;
    }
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

bool IsMacroDefined(SymbolTable *Table, const char *Name) {
  return findMacro(Table, Name, nullptr) != nullptr;
}

bool DefineMacroFromStrings(GLSLCompilerState *State, const char *Name, const char *Value,
                            SymbolTable *Table) {
  auto *M = static_cast<MacroRecord *>(FrontEndCalloc(1, sizeof(MacroRecord)));
  auto *Body = static_cast<ScannerToken *>(FrontEndCalloc(1, sizeof(ScannerToken)));
  char *Text = strdup(Value ? Value : "");
  if (!M || !Body || !Text) {
    std::free(M);
    std::free(Body);
    std::free(Text);
    CountOutOfMemory(StateInfoLog(State));
    return false;
  }
  Body->code = TK_IntLiteral;
  Body->text = Text;
  Body->textSize = static_cast<uint32_t>(std::strlen(Text) + 1);
  M->body = Body;
  M->bodyCount = 1;
  M->ownedText = Text;
  AddResult R = addMacro(Table, Name, M);
  if (R == AddResult::Failed) {
    CountOutOfMemory(StateInfoLog(State));
    return false;
  }
  return true;
}

bool DefinePredefinedMacros(GLSLCompilerState *State, SymbolTable *Table, uint32_t Api,
                            uint32_t Version) {
  GLSLExtensionSet Off = StateSwitchedOffExtensions(State);
  bool Ok = true;
  for (uint32_t N = 0; N < NumGLSLExtensions; ++N) {
    const char *Name = getExtensionName(N);
    if (Name[0] == '?')
      continue;
    uint32_t Found = 0;
    if (FindSupportedExtension(Api, Version, StateDeprecationVersion(State), Off, Name, &Found)) {
      if (!IsMacroDefined(Table, Name))
        Ok &= DefineMacroFromStrings(State, Name, "1", Table);
    } else {
      removeMacro(Table, Name);
    }
  }
  // GLSL 1.30 section 4.5.4: desktop fragment shaders have high precision
  // from 1.30 on, and the macro says so.
  if (Api == GLA_Desktop) {
    if (Version >= 130 && !IsMacroDefined(Table, "GL_FRAGMENT_PRECISION_HIGH"))
      Ok &= DefineMacroFromStrings(State, "GL_FRAGMENT_PRECISION_HIGH", "1", Table);
    else if (Version < 130)
      removeMacro(Table, "GL_FRAGMENT_PRECISION_HIGH");
  }
  char Text[16];
  std::snprintf(Text, sizeof(Text), "%u", Version);
  removeMacro(Table, "__VERSION__");
  Ok &= DefineMacroFromStrings(State, "__VERSION__", Text, Table);
  return Ok;
}

//===----------------------------------------------------------------------===//
// Macro expansion
//===----------------------------------------------------------------------===//

bool UnitPreprocessor::pushProgress(MacroRecord *M, PPToken *End) {
  if (GroupCount == LevelBase || Groups[GroupCount - 1].End != End) {
    if (GroupCount == GroupCapacity) {
      uint32_t NewCapacity = GroupCapacity ? GroupCapacity * 2 : 16;
      auto *Grown = static_cast<ProgressGroup *>(
          FrontEndRealloc(Groups, sizeof(ProgressGroup) * NewCapacity));
      if (!Grown)
        return outOfMemory();
      Groups = Grown;
      GroupCapacity = NewCapacity;
    }
    Groups[GroupCount++] = {End, ExpandingCount};
  }
  if (ExpandingCount == ExpandingCapacity) {
    uint32_t NewCapacity = ExpandingCapacity ? ExpandingCapacity * 2 : 16;
    auto *Grown = static_cast<MacroRecord **>(
        FrontEndRealloc(Expanding, sizeof(MacroRecord *) * NewCapacity));
    if (!Grown) {
      // The group may be empty now; it ends like any other.
      return outOfMemory();
    }
    Expanding = Grown;
    ExpandingCapacity = NewCapacity;
  }
  Expanding[ExpandingCount++] = M;
  ++M->expanding;
  return true;
}

void UnitPreprocessor::popProgressGroup() {
  uint32_t First = Groups[--GroupCount].FirstMacro;
  while (ExpandingCount > First)
    --Expanding[--ExpandingCount]->expanding;
}

void UnitPreprocessor::popProgressTo(uint32_t Base) {
  while (GroupCount > Base)
    popProgressGroup();
}

// An expansion whose last token is replaced now ends where the replacement
// ends; with no replacement it is over. Tokens go in list order, so the
// group ending at Removed is the top one, or the one below when the top
// one was moved to Replacement already (the two then merge).
void UnitPreprocessor::retargetProgress(PPToken *Removed, PPToken *Replacement) {
  if (GroupCount == LevelBase)
    return;
  ProgressGroup &Top = Groups[GroupCount - 1];
  if (Top.End == Removed) {
    if (!Replacement) {
      popProgressGroup();
      return;
    }
    Top.End = Replacement;
  } else if (!Replacement || Top.End != Replacement || GroupCount - 1 == LevelBase ||
             Groups[GroupCount - 2].End != Removed) {
    return;
  } else {
    Groups[GroupCount - 2].End = Replacement;
  }
  // Two groups ending at Replacement merge: the lower one takes the
  // macros of both.
  if (GroupCount - 1 > LevelBase && Groups[GroupCount - 2].End == Replacement)
    --GroupCount;
}

// "defined NAME" or "defined ( NAME )" becomes one number token.
bool UnitPreprocessor::macroDefined(const PPToken *Name) const {
  return IsPositionMacro(Name) || IsMacroDefined(Table, Name->text);
}

bool UnitPreprocessor::resolveDefined(PPToken *T, PPToken **Last) {
  PPToken *Name = NextSignificantPPToken(T, *Last);
  bool Paren = Name && Name->code == TK_LeftParen;
  if (Paren)
    Name = NextSignificantPPToken(Name, *Last);
  if (!Name || !isIdentifierLike(Name)) {
    InfoLogAddDiagAt(Log, T, DiagId::PPDefinedExpectedName);
    return false;
  }
  PPToken *End = Name;
  if (Paren) {
    End = NextSignificantPPToken(Name, *Last);
    if (!End || End->code != TK_RightParen) {
      InfoLogAddDiagAt(Log, T, DiagId::PPDefinedExpectedParen);
      return false;
    }
  }
  bool Defined = macroDefined(Name);
  if (!makeNumberToken(T, Defined ? 1 : 0))
    return false;
  // Remove the rest of the form.
  bool LastRemoved = false;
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

// The "(" that opens the arguments of a use of a function-like macro, which
// may sit on a following line; null when the name is not followed by one.
static PPToken *findArgumentsOpen(PPToken *Name, PPToken *Last, bool MayExtend) {
  for (PPToken *T = Name->next; T; T = T->next) {
    if (!MayExtend && T == Last->next)
      break;
    if (IsLayoutTokenCode(T->code) && T->code != TK_EndOfTokens)
      continue;
    return T->code == TK_LeftParen ? T : nullptr;
  }
  return nullptr;
}

// A "##" and an identifier or integer literal after it join the identifier
// before it when the literal is written only with letters and digits ("4",
// "2u", "0x1F"): "vec" ## 4 is "vec4".
static bool continuesIdentifier(const PPToken *T) {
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

// The code of the one integer literal Text spells (decimal, octal or
// hexadecimal digits, "u" or "U" last for an unsigned one), else 0.
static uint32_t integerLiteralCode(const char *Text) {
  const char *C = Text;
  bool Hex = C[0] == '0' && (C[1] == 'x' || C[1] == 'X');
  if (Hex)
    C += 2;
  const char *Digits = C;
  while (Hex ? std::isxdigit(static_cast<unsigned char>(*C))
             : std::isdigit(static_cast<unsigned char>(*C)))
    ++C;
  if (C == Digits)
    return 0;
  if (!Hex && Digits[0] == '0')
    for (const char *D = Digits; D != C; ++D)
      if (*D > '7')
        return 0;
  if (*C == 'u' || *C == 'U')
    return C[1] ? 0 : uint32_t(TK_UintLiteral);
  return *C ? 0 : uint32_t(TK_IntLiteral);
}

// The code of the one floating-point literal Text spells, as the scanner
// reads one, else 0.
static uint32_t floatLiteralCode(const char *Text) {
  const char *End = Text + std::strlen(Text);
  const char *LiteralEnd = nullptr;
  uint32_t Code = MeasureFloatLiteral(Text, End, &LiteralEnd);
  return Code && LiteralEnd == End ? Code : 0;
}

static bool isNumberLiteral(const PPToken *T) {
  return T->code == TK_IntLiteral || T->code == TK_UintLiteral || T->code == TK_FloatLiteral ||
         T->code == TK_DoubleLiteral;
}

// Whether Before ## After may make a floating-point literal: a number or
// "." continued by a number, a "." or a suffix or exponent ("1" ## ".5",
// "." ## "5e3"); the joined text decides.
static bool mayPasteFloat(const PPToken *Before, const PPToken *After) {
  bool BeforeDot = Before->code == TK_Dot;
  if (!isNumberLiteral(Before) && !BeforeDot)
    return false;
  if (BeforeDot)
    return isNumberLiteral(After);
  return isNumberLiteral(After) || After->code == TK_Dot || continuesIdentifier(After);
}

// The token "##" makes of Before and After, as C++ pastes them: an
// identifier continued by letters and digits, an integer literal continued
// by digits or a suffix, a floating-point literal written in two pieces,
// or an operator written in two pieces ("+" ## "="). Null when the two
// make no one token; Joined is then left alone.
static const char *pastedText(ArenaBlock **Arena, const PPToken *Before, const PPToken *After,
                              uint32_t *Code, bool *OutOfMemory) {
  bool Identifier = Before->code == TK_Identifier;
  bool Integer = Before->code == TK_IntLiteral || Before->code == TK_UintLiteral;
  bool Float = mayPasteFloat(Before, After);
  const char *Spelling = getTokenSpelling(Before->code);
  const char *AfterSpelling = getTokenSpelling(After->code);
  bool Operators = !Float && Spelling && AfterSpelling && getOperatorTokenCode(Spelling) &&
                   getOperatorTokenCode(AfterSpelling);
  if (!((Identifier || Integer) && continuesIdentifier(After)) && !Operators && !Float)
    return nullptr;
  const char *A = Operators || Before->code == TK_Dot ? Spelling : Before->text;
  const char *B = Operators || After->code == TK_Dot ? AfterSpelling : After->text;
  size_t LA = std::strlen(A), LB = std::strlen(B);
  char *Joined = ArenaAlloc(Arena, LA + LB + 1);
  if (!Joined) {
    *OutOfMemory = true;
    return nullptr;
  }
  std::memcpy(Joined, A, LA);
  std::memcpy(Joined + LA, B, LB);
  Joined[LA + LB] = 0;
  *Code = Identifier  ? uint32_t(TK_Identifier)
          : Operators ? getOperatorTokenCode(Joined)
                      : (Integer ? integerLiteralCode(Joined) : 0);
  if (!*Code && Float)
    *Code = floatLiteralCode(Joined);
  if (!*Code)
    return nullptr;
  // Operators keep their constant written form.
  return Operators ? getTokenSpelling(*Code) : Joined;
}

void UnitPreprocessor::freeArguments(MacroArguments *Args) {
  // A sentinel per argument; the detached lists go back to the pool.
  for (uint32_t I = 0; I < Args->Count; ++I)
    for (PPToken *T : {Args->Args[I].Head, Args->Args[I].WrittenHead})
      while (T) {
        PPToken *Next = T->next;
        TokenPoolReleaseNode(Pool, T);
        T = Next;
      }
  std::free(Args->Args);
  *Args = MacroArguments();
}

// Copies the significant tokens of each argument after Open into a detached
// list, up to the ")" that closes the use (returned in Close).
bool UnitPreprocessor::collectArguments(PPToken *Name, PPToken *Open, PPToken *Last, bool MayExtend,
                                        MacroArguments *Args, PPToken **Close) {
  uint32_t Nesting = 0;
  PPToken *ArgStart = Open->next;
  *Close = nullptr;
  bool PassedLast = Open == Last;
  PPToken *Stop = nullptr; // the directive or the end the search ran up to
  for (PPToken *T = Open->next; T; T = T->next) {
    if (T->code == TK_EndOfTokens || T->code == TK_Hash) {
      Stop = T;
      break;
    }
    if (!MayExtend && PassedLast)
      break;
    if (T == Last)
      PassedLast = true;
    bool Split = false;
    if (T->code == TK_LeftParen)
      ++Nesting;
    else if (T->code == TK_RightParen) {
      if (Nesting == 0) {
        *Close = T;
        Split = true;
      } else
        --Nesting;
    } else if (T->code == TK_Comma && Nesting == 0)
      Split = true;
    if (!Split)
      continue;
    if (Args->Count == Args->Capacity) {
      uint32_t Capacity = Args->Capacity ? Args->Capacity * 2 : 4;
      auto *Grown =
          static_cast<ArgRange *>(FrontEndRealloc(Args->Args, sizeof(ArgRange) * Capacity));
      if (!Grown)
        return outOfMemory();
      Args->Args = Grown;
      Args->Capacity = Capacity;
    }
    ArgRange &A = Args->Args[Args->Count++];
    A.WrittenHead = A.WrittenLast = nullptr;
    A.Head = TokenPoolAllocNode(Pool);
    if (!A.Head) {
      A.Last = nullptr;
      return outOfMemory();
    }
    std::memset(A.Head, 0, sizeof(PPToken));
    A.Head->code = TK_Layout380;
    A.Head->removed = 1;
    A.Last = A.Head;
    for (PPToken *U = ArgStart; U != T; U = U->next) {
      if (IsLayoutTokenCode(U->code))
        continue;
      if (!chargeBudget(Name, 1))
        return false;
      PPToken *Copy = newTokenAfter(A.Last, *U);
      if (!Copy)
        return false;
      // Arguments on the lines after the use have not been through the
      // scan loop yet.
      if (!U->numbered) {
        Copy->numbered = 0;
        numberToken(Copy);
        if (Copy->code == TK_Identifier && IsPositionMacro(Copy) && !numberPositionMacro(Copy))
          return false;
      }
      A.Last = Copy;
    }
    ArgStart = T->next;
    if (*Close)
      break;
  }
  if (!*Close) {
    InfoLogAddDiagAt(Log, Name, DiagId::PPExpectedCommaOrBracket, Name->text);
    // Every later use up to the same stop would search the same text again.
    if (Stop && MayExtend) {
      UnclosedStop = Stop;
      reportUnclosedUses(Open, Stop);
    }
    return false;
  }
  return true;
}

// Reports every use of a function-like macro between Open and Stop whose
// arguments are not closed before Stop, in one pass: a stack of the open
// brackets, each marked with the macro name it follows, if any.
void UnitPreprocessor::reportUnclosedUses(PPToken *Open, PPToken *Stop) {
  PPToken **Opened = nullptr; // the name before each open bracket, or null
  uint32_t Count = 0, Capacity = 0;
  PPToken *Candidate = nullptr; // a function-like macro name just passed
  for (PPToken *T = Open->next; T && T != Stop; T = T->next) {
    if (IsLayoutTokenCode(T->code))
      continue;
    if (T->code == TK_LeftParen) {
      if (Count == Capacity) {
        uint32_t NewCapacity = Capacity ? Capacity * 2 : 64;
        auto *Grown =
            static_cast<PPToken **>(FrontEndRealloc(Opened, sizeof(PPToken *) * NewCapacity));
        if (!Grown) {
          outOfMemory();
          break;
        }
        Opened = Grown;
        Capacity = NewCapacity;
      }
      Opened[Count++] = Candidate;
    } else if (T->code == TK_RightParen && Count) {
      --Count;
    }
    Candidate = nullptr;
    if (T->code == TK_Identifier && T->text)
      if (const MacroRecord *M = findMacro(Table, T->text, nullptr))
        if (M->functionLike && !M->expanding)
          Candidate = T;
  }
  for (uint32_t I = 0; I < Count; ++I)
    if (Opened[I])
      InfoLogAddDiagAt(Log, Opened[I], DiagId::PPExpectedCommaOrBracket, Opened[I]->text);
  std::free(Opened);
}

// The number of arguments against the macro's parameters.
bool UnitPreprocessor::checkArguments(PPToken *Name, const MacroRecord *M, MacroArguments *Args) {
  const ArgRange *A = Args->Args;
  // "()" passes no argument to a macro without parameters.
  Args->Given =
      (M->paramCount == 0 && Args->Count == 1 && A[0].Last == A[0].Head) ? 0 : Args->Count;
  if (Args->Given > M->paramCount) {
    InfoLogAddDiagAt(Log, Name, DiagId::PPTooManyArgs, Name->text);
    return false;
  }
  if (Args->Given < M->paramCount) {
    InfoLogAddDiagAt(Log, Name, DiagId::PPTooFewArgs, Name->text);
    return false;
  }
  // An argument may be empty, as in C++: "Q(, y)" passes two.
  return true;
}

// Copies an argument as written, for its uses next to "##", before its
// other uses have it expanded.
bool UnitPreprocessor::keepWrittenArgument(PPToken *Name, ArgRange *A) {
  A->WrittenHead = TokenPoolAllocNode(Pool);
  if (!A->WrittenHead)
    return outOfMemory();
  *A->WrittenHead = *A->Head;
  A->WrittenHead->next = A->WrittenHead->previous = nullptr;
  A->WrittenLast = A->WrittenHead;
  for (PPToken *U = A->Head->next; U && A->Last != A->Head; U = U->next) {
    if (!chargeBudget(Name, 1) || !(A->WrittenLast = newTokenAfter(A->WrittenLast, *U)))
      return false;
    if (U == A->Last)
      break;
  }
  return true;
}

// A use next to "##" takes its argument as written, any other use takes it
// fully expanded. As in C++, an argument is expanded only when such a use
// needs it: a macro call in an argument that is only pasted, or not used
// at all, is never expanded and never reported.
bool UnitPreprocessor::prepareArguments(PPToken *Name, const MacroRecord *M, MacroArguments *Args,
                                        uint32_t NestDepth) {
  bool Pasting = featureAvailable(GLSLFeature::TokenPasting);
  for (uint32_t I = 0; I < Args->Given; ++I) {
    ArgRange &A = Args->Args[I];
    uint8_t Uses = M->paramUses ? M->paramUses[I] : 0;
    bool Pasted = Pasting && (Uses & PU_Pasted);
    bool Plain = (Uses & PU_Plain) || (!Pasting && (Uses & PU_Pasted));
    if (!Plain || A.Last == A.Head)
      continue;
    if (Pasted && !keepWrittenArgument(Name, &A))
      return false;
    if (NestDepth + 1 >= MaxMacroNestingDepth) {
      InfoLogAddDiagAt(Log, Name, DiagId::PPArgumentsTooDeep, Name->text);
      ExpansionFailed = true;
      return false;
    }
    PPToken *NewLast = expand(A.Head->next, A.Last, false, false, NestDepth + 1);
    if (!NewLast)
      return false;
    A.Last = NewLast;
  }
  return true;
}

// What an empty argument next to "##" leaves in the copy until the pasting
// is done: the other operand is then pasted with nothing, as in C++.
constexpr uint16_t PlacemarkerCode = TK_Layout381;

// Copies the body after *Anchor, every parameter use replaced by its
// argument; the body's own tokens take the position of the use. *Anchor
// ends at the last copy and *FirstCopy at the first (null for none). An
// argument that "##" pastes is as written, and so is its pasted token: a
// __LINE__ or __FILE__ the scan made a number is its name again; an empty
// one is a placemarker (*Placemarkers then set).
bool UnitPreprocessor::copyBody(PPToken *Name, const MacroRecord *M, const MacroArguments &Args,
                                PPToken **Anchor, PPToken **FirstCopy, bool *Placemarkers) {
  bool Pasting = featureAvailable(GLSLFeature::TokenPasting);
  uint32_t Use = 0;
  for (uint32_t I = 0; I < M->bodyCount; ++I) {
    if (Use < M->useCount && M->usePos[Use] == I) {
      const ArgRange &A = Args.Args[M->useParam[Use]];
      uint32_t Sides = Pasting ? M->useSides[Use] : 0;
      ++Use;
      // The argument as written: its own copy when other uses expanded it.
      PPToken *Head = Sides && A.WrittenHead ? A.WrittenHead : A.Head;
      PPToken *Last = Sides && A.WrittenHead ? A.WrittenLast : A.Last;
      if (Sides && Last == Head) {
        if (!chargeBudget(Name, 1) || !(*Anchor = newTokenAfter(*Anchor, *Name)))
          return false;
        (*Anchor)->code = PlacemarkerCode;
        *Placemarkers = true;
        (*Anchor)->text = nullptr;
        (*Anchor)->textSize = 0;
        if (!*FirstCopy)
          *FirstCopy = *Anchor;
        continue;
      }
      for (PPToken *U = Head->next; U && Last != Head; U = U->next) {
        if (!chargeBudget(Name, 1) || !(*Anchor = newTokenAfter(*Anchor, *U)))
          return false;
        if ((Sides & 2 && U == Head->next) || (Sides & 1 && U == Last))
          unnumberPositionMacro(*Anchor);
        else if (!detachPositionNumber(*Anchor))
          return false;
        if (!*FirstCopy)
          *FirstCopy = *Anchor;
        if (U == Last)
          break;
      }
      continue;
    }
    if (!chargeBudget(Name, 1) || !(*Anchor = newTokenAfter(*Anchor, M->body[I], Name)))
      return false;
    // Texts owned by the macro die with the table; the copy needs its own.
    if (M->ownedText && (*Anchor)->text == M->ownedText) {
      (*Anchor)->text = ArenaCopyText(Arena, M->ownedText, (*Anchor)->textSize - 1);
      if (!(*Anchor)->text)
        return outOfMemory();
    }
    if (!*FirstCopy)
      *FirstCopy = *Anchor;
  }
  return true;
}

// Whether a "##" follows T before Stop, past blanks.
static bool pastedFurther(const PPToken *T, const PPToken *Stop) {
  for (T = T->next; T && T != Stop; T = T->next)
    if (T->code != TK_Blank)
      return T->code == TK_HashHash;
  return false;
}

// Token pasting over the copies FirstCopy..*Anchor: "##" and the blanks
// around it go, and the tokens on either side are joined where they make
// one token (see pastedText); else they stay apart. Placemarkers says
// whether the copies hold any, to be removed after the pasting.
bool UnitPreprocessor::pasteTokens(PPToken *InvocationEnd, PPToken *FirstCopy, PPToken **Anchor,
                                   bool Placemarkers) {
  PPToken *Stop = (*Anchor)->next;
  for (PPToken *T = FirstCopy; T && T != Stop;) {
    if (T->code != TK_HashHash) {
      T = T->next;
      continue;
    }
    PPToken *Before = T->previous;
    while (Before != InvocationEnd && Before->code == TK_Blank) {
      PPToken *P = Before->previous;
      if (Before == FirstCopy)
        FirstCopy = Before->next;
      unlink(Before);
      Before = P;
    }
    PPToken *After = T->next;
    while (After != Stop && After && After->code == TK_Blank) {
      PPToken *N = After->next;
      if (After == *Anchor)
        *Anchor = After->previous;
      unlink(After);
      After = N;
    }
    if (T == FirstCopy)
      FirstCopy = T->next;
    if (T == *Anchor)
      *Anchor = T->previous;
    unlink(T);
    bool HasBefore = Before != InvocationEnd, HasAfter = After && After != Stop;
    if (HasBefore && HasAfter &&
        (Before->code == PlacemarkerCode || After->code == PlacemarkerCode)) {
      // Pasting with nothing leaves the other operand (a placemarker when
      // both are).
      bool KeepAfter = Before->code == PlacemarkerCode && After->code != PlacemarkerCode;
      PPToken *Gone = KeepAfter ? Before : After;
      PPToken *Kept = KeepAfter ? After : Before;
      PPToken *N = After->next;
      if (Gone == FirstCopy)
        FirstCopy = Gone->next;
      if (Gone == *Anchor)
        *Anchor = Gone->previous;
      unlink(Gone);
      // The rescan makes a __LINE__ or __FILE__ left on its own its number,
      // unless a further "##" takes it as a name.
      if (Kept->code == TK_Identifier && IsPositionMacro(Kept) && !pastedFurther(Kept, Stop) &&
          !makeNumberToken(Kept, PositionMacroValue(Kept)))
        return false;
      T = KeepAfter ? After : N;
      continue;
    }
    uint32_t Code = 0;
    bool OutOfMemory = false;
    const char *Joined =
        HasBefore && HasAfter ? pastedText(Arena, Before, After, &Code, &OutOfMemory) : nullptr;
    if (OutOfMemory)
      return outOfMemory();
    if (Joined) {
      Before->code = Code;
      Before->text = Joined;
      Before->textSize = uint32_t(std::strlen(Joined) + 1);
      if (After == *Anchor)
        *Anchor = After->previous;
      PPToken *N = After->next;
      unlink(After);
      After = N;
    }
    T = After;
  }
  for (PPToken *T = Placemarkers ? FirstCopy : nullptr; T && T != Stop;) {
    PPToken *N = T->next;
    if (T->code == PlacemarkerCode) {
      if (T == *Anchor)
        *Anchor = T->previous;
      unlink(T);
    }
    T = N;
  }
  return true;
}

// Removes the use, Name up to InvocationEnd, in front of its replacement,
// which ends at Anchor (Anchor is InvocationEnd when the replacement is
// empty); the walk resumes at the token before the use.
bool UnitPreprocessor::removeInvocation(PPToken *Name, PPToken *InvocationEnd, PPToken *Anchor,
                                        MacroRecord *M, PPToken **Last, PPToken **Resume) {
  bool Empty = Anchor == InvocationEnd;
  PPToken *Before = Name->previous;
  PPToken *T = Name;
  bool LastRemoved = false;
  for (;;) {
    PPToken *Next = T->next;
    bool IsEnd = T == InvocationEnd;
    LastRemoved |= T == *Last;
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
  if (!pushProgress(M, Anchor))
    return false;
  *Resume = Before;
  return true;
}

// Replaces one use of a macro. *Resume is Name when the use stays as it is;
// otherwise the token before the replacement, where the walk goes on.
bool UnitPreprocessor::expandMacro(PPToken *Name, MacroRecord *M, PPToken **Last, bool MayExtend,
                                   uint32_t NestDepth, PPToken **Resume) {
  PPToken *InvocationEnd = Name;
  MacroArguments Args;
  if (M->functionLike) {
    PPToken *Open = findArgumentsOpen(Name, *Last, MayExtend);
    if (!Open) {
      *Resume = Name;
      return true; // stays unexpanded
    }
    PPToken *Close = nullptr;
    if (!collectArguments(Name, Open, *Last, MayExtend, &Args, &Close) ||
        !checkArguments(Name, M, &Args) || !prepareArguments(Name, M, &Args, NestDepth)) {
      freeArguments(&Args);
      return false;
    }
    InvocationEnd = Close;
  }
  PPToken *Anchor = InvocationEnd;
  PPToken *FirstCopy = nullptr;
  bool Placemarkers = false;
  bool Copied = copyBody(Name, M, Args, &Anchor, &FirstCopy, &Placemarkers);
  freeArguments(&Args);
  if (!Copied)
    return false;
  if (FirstCopy && featureAvailable(GLSLFeature::TokenPasting) &&
      !pasteTokens(InvocationEnd, FirstCopy, &Anchor, Placemarkers))
    return false;
  return removeInvocation(Name, InvocationEnd, Anchor, M, Last, Resume);
}

PPToken *UnitPreprocessor::expand(PPToken *First, PPToken *Last, bool MayExtend, bool Defined,
                                  uint32_t NestDepth) {
  // Expansions of enclosing levels stay in progress (their macros are not
  // expanded here either) but cannot end here.
  uint32_t SavedBase = LevelBase;
  LevelBase = GroupCount;
  auto Leave = [&](PPToken *Result) {
    popProgressTo(LevelBase);
    LevelBase = SavedBase;
    return Result;
  };
  PPToken *T = First;
  while (T) {
    if (T->code == TK_Identifier && T->text && !T->removed) {
      if (Defined && !std::strcmp(T->text, "defined")) {
        if (!resolveDefined(T, &Last))
          return Leave(nullptr);
      } else if (MacroRecord *M = findMacro(Table, T->text, nullptr)) {
        if (!M->expanding) {
          PPToken *Resume = T;
          if (!expandMacro(T, M, &Last, MayExtend, NestDepth, &Resume))
            return Leave(nullptr);
          if (Resume != T) {
            // Go on with the first token of the replacement.
            T = Resume;
            if (T == Last)
              break;
            T = T->next;
            continue;
          }
        }
      }
    }
    // The expansions that end here are over.
    while (GroupCount > LevelBase && Groups[GroupCount - 1].End == T)
      popProgressGroup();
    if (T == Last)
      break;
    T = T->next;
  }
  return Leave(Last);
}

} // namespace pxc
