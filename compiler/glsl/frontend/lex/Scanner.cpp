//===- Scanner.cpp - GLSL source scanner ----------------------------------===//
#include "glsl/frontend/lex/Scanner.h"

#include "glsl/frontend/lex/Extensions.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/StringArena.h"

#include <cstdlib>
#include <cstring>

namespace pxc {

// Walks the source strings and appends tokens to one growing array, following the language version
// and extensions as it goes. ScanShaderSource checks its arguments and runs a Scanner on the
// stack; run passes each string to scanString, which reserves a slot, picks a scan method by the
// next byte and loops until the string ends or Failed is set. A #version or extension line takes
// effect once its line break is scanned, because the meaning of a later backslash depends on it.
// Comment state, line number and a pending directive carry over from string to string.
const char UnavailableContinuationText[] = "\\";

// Growing may move the array, so a returned slot pointer holds only until the next growth. Array,
// Capacity and Count are written only after the new block has been obtained.
ScannerToken *GrowTokenArray(ScannerToken **Array, uint32_t *Capacity, uint32_t *Count) {
  if (*Count >= *Capacity) {
    // Doubling: a large source would otherwise make many growths, each a
    // copy of the whole array.
    if (*Capacity == UINT32_MAX)
      return nullptr;
    // Above UINT32_MAX / 2 the capacity saturates: doubling from 32 reaches 2147483648, whose
    // double would wrap to 0, so the next capacity is 4294967295, and the growth after that
    // returns null.
    uint32_t NewCapacity = !*Capacity                   ? 32
                           : *Capacity > UINT32_MAX / 2 ? UINT32_MAX
                                                        : *Capacity * 2;
    void *Block = FrontEndRealloc(*Array, size_t(NewCapacity) * sizeof(ScannerToken));
    if (!Block)
      return nullptr;
    *Array = static_cast<ScannerToken *>(Block);
    *Capacity = NewCapacity;
  }
  // Only the slot handed out is cleared: the rest of a large array is not
  // touched (nor made resident) before it is used.
  ScannerToken *Slot = &(*Array)[(*Count)++];
  std::memset(Slot, 0, sizeof(*Slot));
  return Slot;
}

namespace {

// The text of each byte as a one-character string: an invalid character's
// token keeps its own byte, also when a macro body carries it elsewhere.
struct ScannerByteTexts {
  // Value-initialisation leaves the second byte of each row NUL, so a row is a C string with
  // static lifetime that a token can point to without an arena copy.
  char Texts[256][2];
  constexpr ScannerByteTexts() : Texts() {
    for (int B = 0; B < 256; ++B)
      Texts[B][0] = static_cast<char>(B);
  }
};
constexpr ScannerByteTexts kScannerByteTexts;

// The one-character operators' codes by their byte (their text is the
// byte's own). Starts marks the bytes that go to scanOperator; NUL is among
// them and makes no token there.
struct ScannerOperatorTable {
  // A code of 0 means that the byte is no one-character operator. The dot, '#' and the backslash
  // are left out because scanString handles them before it looks at Starts.
  uint32_t Singles[256];
  bool Starts[256];
  constexpr ScannerOperatorTable() : Singles(), Starts() {
    const struct {
      char C;
      uint32_t Code;
    } List[] = {
        {'~', TK_Tilde},      {'&', TK_Amp},          {'!', TK_Bang},        {'^', TK_Caret},
        {',', TK_Comma},      {':', TK_Colon},        {'-', TK_Dash},        {'=', TK_Equal},
        {'<', TK_LeftAngle},  {'{', TK_LeftBrace},    {'[', TK_LeftBracket}, {'(', TK_LeftParen},
        {'%', TK_Percent},    {'+', TK_Plus},         {'?', TK_Question},    {'>', TK_RightAngle},
        {'}', TK_RightBrace}, {']', TK_RightBracket}, {')', TK_RightParen},  {';', TK_Semicolon},
        {'/', TK_Slash},      {'*', TK_Star},         {'|', TK_VerticalBar},
    };
    for (const auto &Op : List) {
      const auto Byte = static_cast<unsigned char>(Op.C);
      Singles[Byte] = Op.Code;
      Starts[Byte] = true;
    }
    Starts[0] = true;
  }
};
constexpr ScannerOperatorTable kScannerOperators;

// These are plain range tests: the <cctype> functions depend on the locale and do not accept
// negative values, which bytes from 128 up are where char is signed. '\r' is not a blank because
// scanString takes it as part of a line break.
bool isBlank(char C) { return C == ' ' || C == '\t' || C == '\v'; }
bool isLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; }
bool isDigit(char C) { return C >= '0' && C <= '9'; }
bool isHexDigit(char C) { return isDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }
bool isWordChar(char C) { return isLetter(C) || isDigit(C); }

// Works on one slot at a time: reserveSlot appends it, a scan method fills it and completeSlot
// turns it into a token. Input that yields no token of its own, such as a comment, a line
// continuation or the '=' of "+=", leaves the slot pending, and the next round uses it again.
// While a slot is pending it is Tokens[Count - 1], and the token before it is Tokens[Count - 2].
class Scanner {
public:
  Scanner(GLSLCompilerState *State, ArenaBlock **Arena, uint32_t *Api, uint32_t *Version)
      : State(State), Log(StateInfoLog(State)), Arena(Arena), Api(Api), Version(Version) {}
  ~Scanner() {
    std::free(Tokens);
    std::free(Pieces);
  }

  bool run(const char *const *Strings, uint32_t StringCount, ScannerToken **TokensOut,
           uint32_t *CountOut);

private:
  GLSLCompilerState *State;
  GLSLInfoLog *Log;
  ArenaBlock **Arena;
  uint32_t *Api;
  uint32_t *Version;

  ScannerToken *Tokens = nullptr;
  uint32_t Capacity = 0;
  uint32_t Count = 0;
  bool SlotPending = false;
  // The scan methods return nothing, so an error reaches the loops in scanString and run only
  // through this flag.
  bool Failed = false;

  enum CommentState { NotInComment, InComment, InCommentAfterStar };
  CommentState Comment = NotInComment;
  bool DirectiveLine = false;
  // Index of the first '#' since the last line break token, or -1. An index survives a move of
  // Tokens, and 64 bits keep -1 apart from every uint32_t index.
  int64_t PendingDirective = -1;

  uint32_t StringIndex = 0;
  uint32_t Line = 1;
  // Columns are distances from here and start at 0, so whatever advances Line must move this as
  // well.
  const char *LineStart = nullptr;
  const char *P = nullptr;

  // Identifier text assembled around cut-out line continuations.
  char *Pieces = nullptr;
  size_t PiecesCapacity = 0;

  ScannerToken &slot() { return Tokens[Count - 1]; }
  bool reserveSlot() { return SlotPending || reserveNewSlot(); }
  bool reserveNewSlot();
  void completeSlot() { SlotPending = false; }
  void writePosition(const char *Start);
  bool setText(const char *Text, size_t Length);
  void setConstantText(uint32_t Code, const char *Text);
  bool continuationAvailable();
  bool commentContinuationAvailable();
  const char *continuedLineBreak(const char *Backslash, const char *End, uint32_t WarnLine,
                                 int WarnColumn, const char **After);
  bool internalError() {
    CountInternalError(Log);
    Failed = true;
    return false;
  }
  bool outOfMemory() {
    CountOutOfMemory(Log);
    Failed = true;
    return false;
  }

  void scanString(const char *Str, const char *End);
  void scanBlockComment(const char *End);
  void scanLineComment(const char *End);
  void scanIdentifier(const char *End);
  void scanNumber(const char *End);
  void scanBackslash(const char *End);
  void scanOperator(char C);
  void lineBreakCompleted();
  void examineDirective(uint32_t First, uint32_t Last);
  bool recogniseVersion(uint32_t First, uint32_t Last);
  bool switchTo(uint32_t NewApi, uint32_t NewVersion);
};

bool Scanner::reserveNewSlot() {
  ScannerToken *T;
  if (Count < Capacity) {
    // The common case, without the call.
    T = &Tokens[Count++];
    *T = ScannerToken();
  } else if (!(T = GrowTokenArray(&Tokens, &Capacity, &Count))) {
    return outOfMemory();
  }
  T->code = TK_Invalid;
  // Blank tokens, and the line break that ends a line comment, are completed without a call to
  // writePosition, so their string index has to be set here.
  T->sourceString = StringIndex;
  SlotPending = true;
  return true;
}

void Scanner::writePosition(const char *Start) {
  ScannerToken &T = slot();
  T.lineStart = LineStart;
  T.sourceString = StringIndex;
  T.line = Line;
  T.nodeLine = Line;
  T.column = static_cast<uint32_t>(Start - LineStart);
}

bool Scanner::setText(const char *Text, size_t Length) {
  // textSize counts the closing NUL, so "abc" has size 4, and Length + 1 must still fit in 32
  // bits.
  if (Length >= UINT32_MAX)
    return internalError();
  char *Copy = ArenaCopyText(Arena, Text, Length);
  if (!Copy)
    return outOfMemory();
  slot().text = Copy;
  slot().textSize = static_cast<uint32_t>(Length + 1);
  return true;
}

// Stores the pointer itself, so Text must outlive the tokens; the callers pass string literals or
// UnavailableContinuationText.
void Scanner::setConstantText(uint32_t Code, const char *Text) {
  ScannerToken &T = slot();
  T.code = Code;
  T.text = Text;
  T.textSize = static_cast<uint32_t>(std::strlen(Text) + 1);
}

// Reads the API and version through the pointers, so a #version line changes the answer for the
// text after it. The extension is asked only when the version alone does not allow continuation,
// because asking can also mark it used.
bool Scanner::continuationAvailable() {
  if (isFeatureAvailable(*Api, *Version, StateDeprecationVersion(State),
                         GLSLFeature::LineContinuation))
    return true;
  return CheckAndMarkExtension(EXT_ARB_shading_language_420pack, State->enabledExtensions,
                               State->usedExtensions);
}

// Desktop GLSL has no line continuation before 4.20; this compiler takes
// one in code from 3.30 on, where a backslash would otherwise be a stray
// character, but a backslash ending a line comment is ordinary comment text
// there, so the comment must not swallow the next line of a valid shader.
bool Scanner::commentContinuationAvailable() {
  if (isFeatureAvailable(*Api, *Version, StateDeprecationVersion(State),
                         GLSLFeature::LineCommentContinuation))
    return true;
  return CheckAndMarkExtension(EXT_ARB_shading_language_420pack, State->enabledExtensions,
                               State->usedExtensions);
}

// The line break that the backslash at Backslash continues: only blanks and
// carriage returns may stand between them, and blanks draw a warning at
// WarnLine:WarnColumn. Returns the '\n', or null; *After is the first byte
// after the blanks either way.
const char *Scanner::continuedLineBreak(const char *Backslash, const char *End, uint32_t WarnLine,
                                        int WarnColumn, const char **After) {
  const char *R = Backslash + 1;
  bool SawBlank = false;
  while (R < End && (isBlank(*R) || *R == '\r')) {
    // Only real blanks lead to the warning; the '\r' of a CRLF line end does not.
    SawBlank |= isBlank(*R);
    ++R;
  }
  *After = R;
  if (R >= End || *R != '\n')
    return nullptr;
  if (SawBlank)
    InfoLogAddDiag(Log, DiagId::BackslashNewlineSpace, StringIndex, WarnLine, WarnColumn, '\\');
  return R;
}

void Scanner::scanBlockComment(const char *End) {
  while (P < End) {
    char C = *P;
    if (C == '\n' || C == '\r') {
      while (P < End && (*P == '\n' || *P == '\r')) {
        if (*P == '\n') {
          ++Line;
          LineStart = P + 1;
        }
        ++P;
      }
      // A line break between a star and a slash separates them, so the comment stays open.
      Comment = InComment;
      continue;
    }
    ++P;
    if (C == '*')
      Comment = InCommentAfterStar;
    else if (C == '/' && Comment == InCommentAfterStar) {
      Comment = NotInComment;
      return;
    } else
      Comment = InComment;
  }
}

void Scanner::scanLineComment(const char *End) {
  const char *Q = P + 2;
  for (;;) {
    const char *NL = static_cast<const char *>(std::memchr(Q, '\n', End - Q));
    if (!NL) {
      // The comment ends with the string; the next string starts afresh.
      ++Line;
      P = End;
      LineStart = End;
      return;
    }
    const char *Before = NL - 1;
    // The comparisons with Q keep the look back inside the comment text: when '\n' directly
    // follows "//", Before lies below Q and is not read.
    if (Before >= Q && *Before == '\r')
      --Before;
    // Availability is tested last because the test can mark the extension used; a comment without
    // a backslash at its line end leaves the used set alone.
    if (Before >= Q && *Before == '\\' && commentContinuationAvailable()) {
      ++Line;
      LineStart = NL + 1;
      Q = NL + 1;
      continue;
    }
    slot().code = TK_LineBreak;
    slot().text = nullptr;
    slot().textSize = 0;
    // The slot must be completed first: lineBreakCompleted takes the last token as the end of the
    // directive.
    completeSlot();
    ++Line;
    P = NL + 1;
    LineStart = P;
    DirectiveLine = false;
    lineBreakCompleted();
    return;
  }
}

// Takes the longest run of word characters. Without a continuation the text is copied straight
// from the source. With one, the parts are joined in Pieces: "ab", a backslash, a line break and
// "cd" append "ab" and then "cd", giving one token "abcd" at the position of the 'a'. Where
// continuation is not available, the word ends before the backslash, which scanBackslash then
// handles.
void Scanner::scanIdentifier(const char *End) {
  const char *Start = P;
  const char *Q = P;
  size_t Assembled = 0; // bytes in Pieces when a continuation was cut out
  bool Cut = false;
  auto AppendPiece = [&](const char *From, const char *To) {
    size_t Need = Assembled + size_t(To - From) + 1;
    if (Need > PiecesCapacity) {
      // The buffer is kept for later identifiers, and Assembled restarts at 0 for each one. A need
      // of 300 bytes with a capacity of 256 gives 512.
      size_t NewCapacity = PiecesCapacity ? PiecesCapacity * 2 : 256;
      while (NewCapacity < Need)
        NewCapacity *= 2;
      char *Grown = static_cast<char *>(FrontEndRealloc(Pieces, NewCapacity));
      if (!Grown)
        return outOfMemory();
      Pieces = Grown;
      PiecesCapacity = NewCapacity;
    }
    std::memcpy(Pieces + Assembled, From, size_t(To - From));
    Assembled += size_t(To - From);
    return true;
  };
  const char *PieceStart = Start;
  // Kept for the blank warning, which is placed at the start of the identifier even after Line has
  // moved on over several continuations.
  uint32_t TokLine = slot().line, TokColumn = slot().column;
  for (;;) {
    while (Q < End && isWordChar(*Q))
      ++Q;
    if (Q < End && *Q == '\\' && continuationAvailable()) {
      const char *R = nullptr;
      if (const char *Break =
              continuedLineBreak(Q, End, TokLine, static_cast<int>(TokColumn), &R)) {
        if (!AppendPiece(PieceStart, Q))
          return;
        Cut = true;
        ++Line;
        LineStart = Break + 1;
        Q = Break + 1;
        PieceStart = Q;
        continue;
      }
      // No line break follows, so the word ends before the backslash. P then moves to R, which
      // drops the backslash and the blanks after it without a token.
      InfoLogAddDiag(Log, DiagId::StrayBackslash);
      if (Cut ? !AppendPiece(PieceStart, Q) : false)
        return;
      if (Cut ? !setText(Pieces, Assembled) : !setText(Start, size_t(Q - Start)))
        return;
      slot().code = TK_Identifier;
      completeSlot();
      P = R;
      return;
    }
    break;
  }
  if (Cut) {
    if (!AppendPiece(PieceStart, Q) || !setText(Pieces, Assembled))
      return;
  } else if (!setText(Start, size_t(Q - Start))) {
    return;
  }
  slot().code = TK_Identifier;
  completeSlot();
  P = Q;
}

// Needs a digit at P, or a dot with a digit after it. Rejected text is reported and skipped while
// the slot stays pending, so no token stands for it.
void Scanner::scanNumber(const char *End) {
  const char *Start = P;
  const char *Digits = P; // end of the integer digits
  bool AnyDigit = false;
  bool Octal = false;
  if (P[0] == '0' && P + 1 < End && (P[1] == 'x' || P[1] == 'X')) {
    const char *Q = P + 2;
    while (Q < End && isHexDigit(*Q))
      ++Q;
    // Like strtol: "0x" without hex digits consumes only the "0".
    Digits = Q > P + 2 ? Q : P + 1;
    // For "0x" alone Digits stops at the 'x', which the word character test below rejects: the
    // report spans "0x" and scanning resumes after it.
    AnyDigit = true;
  } else {
    Octal = P[0] == '0';
    const char *Q = P;
    while (Q < End && (Octal ? (*Q >= '0' && *Q <= '7') : isDigit(*Q)))
      ++Q;
    Digits = Q;
    AnyDigit = Q > P;

    // The floating-point form, measured independently.
    const char *F = P;
    // This must come before the integer checks: Digits stops at the dot, so "1.5" would otherwise
    // split into "1" and ".5". The measure takes decimal digits even after a leading 0, so "089.5"
    // is a float although its octal digits end before the 8.
    uint32_t FloatCode = MeasureFloatLiteral(P, End, &F);
    bool FloatShape = FloatCode != 0;
    if (Octal && !FloatShape && Digits < End && (*Digits == '8' || *Digits == '9')) {
      // For "089" the octal digits are just the 0, so the report covers the two bytes "08", and
      // the 9 is scanned as a number of its own.
      InfoLogAddDiag(Log, DiagId::InvalidNumberLiteral, StringIndex, Line,
                     static_cast<int>(Start - LineStart), static_cast<int>(Digits - Start + 1),
                     Start);
      P = Digits + 1;
      return;
    }
    if (FloatShape) {
      if (!setText(Start, size_t(F - Start)))
        return;
      slot().code = FloatCode;
      completeSlot();
      P = F;
      return;
    }
  }
  // Integer suffix check.
  if (Digits < End && (*Digits == 'u' || *Digits == 'U')) {
    // The suffix stays in the text, so "12u" is stored whole.
    if (!setText(Start, size_t(Digits + 1 - Start)))
      return;
    slot().code = TK_UintLiteral;
    completeSlot();
    P = Digits + 1;
    return;
  }
  if (!AnyDigit || (Digits < End && isWordChar(*Digits))) {
    // The report includes the offending character: "12ab" reports the three bytes "12a", and
    // scanning resumes at the 'b', which becomes an identifier.
    InfoLogAddDiag(Log, DiagId::InvalidNumberLiteral, StringIndex, Line,
                   static_cast<int>(Start - LineStart),
                   static_cast<int>(Digits - Start + (Digits < End ? 1 : 0)), Start);
    P = Digits < End ? Digits + 1 : End;
    return;
  }
  if (!setText(Start, size_t(Digits - Start)))
    return;
  slot().code = TK_IntLiteral;
  completeSlot();
  P = Digits;
}

void Scanner::scanBackslash(const char *End) {
  const char *Backslash = P;
  if (!continuationAvailable()) {
    // The token must point to this very array, since IsUnavailableContinuation compares addresses,
    // not characters.
    setConstantText(TK_Backslash, UnavailableContinuationText);
    completeSlot();
    ++P;
    return;
  }
  const char *R = nullptr;
  if (continuedLineBreak(Backslash, End, Line, static_cast<int>(Backslash - LineStart), &R)) {
    while (R < End && (*R == '\n' || *R == '\r')) {
      if (*R == '\n') {
        ++Line;
        LineStart = R + 1;
      }
      ++R;
    }
    P = R; // no token: the slot stays reserved
    return;
  }
  // Continuation is available here but no line break follows, so the backslash becomes an ordinary
  // token, and the blanks behind it are skipped with it.
  setConstantText(TK_Backslash, "\\");
  completeSlot();
  P = R;
}

// Longer operators are built by rewriting the previous token. For ">>=" the first '>' becomes a
// token, the second turns it into TK_RightOp and the '=' turns that into TK_RightAssign. In "+++"
// the third '+' finds TK_IncOp, which it does not match, and starts a new token. A blank between
// two operators is a token itself and so keeps them apart.
void Scanner::scanOperator(char C) {
  ++P;
  // Combine with the previous token when it is the matching operator.
  if (Count >= 2) {
    ScannerToken &Prev = Tokens[Count - 2];
    uint32_t Combined = 0;
    const char *Text = nullptr;
    switch (C) {
    case '&':
      if (Prev.code == TK_Amp)
        Combined = TK_AndOp, Text = "&&";
      break;
    case '+':
      if (Prev.code == TK_Plus)
        Combined = TK_IncOp, Text = "++";
      break;
    case '-':
      if (Prev.code == TK_Dash)
        Combined = TK_DecOp, Text = "--";
      break;
    case '<':
      if (Prev.code == TK_LeftAngle)
        Combined = TK_LeftOp, Text = "<<";
      break;
    case '>':
      if (Prev.code == TK_RightAngle)
        Combined = TK_RightOp, Text = ">>";
      break;
    case '^':
      if (Prev.code == TK_Caret)
        Combined = TK_XorOp, Text = "^^";
      break;
    case '|':
      if (Prev.code == TK_VerticalBar)
        Combined = TK_OrOp, Text = "||";
      break;
    case '=':
      switch (Prev.code) {
      case TK_Amp:
        Combined = TK_AndAssign, Text = "&=";
        break;
      case TK_Bang:
        Combined = TK_NeOp, Text = "!=";
        break;
      case TK_Caret:
        Combined = TK_XorAssign, Text = "^=";
        break;
      case TK_Dash:
        Combined = TK_SubAssign, Text = "-=";
        break;
      case TK_Equal:
        Combined = TK_EqOp, Text = "==";
        break;
      case TK_LeftAngle:
        Combined = TK_LeOp, Text = "<=";
        break;
      case TK_Percent:
        Combined = TK_ModAssign, Text = "%=";
        break;
      case TK_Plus:
        Combined = TK_AddAssign, Text = "+=";
        break;
      case TK_RightAngle:
        Combined = TK_GeOp, Text = ">=";
        break;
      case TK_Slash:
        Combined = TK_DivAssign, Text = "/=";
        break;
      case TK_Star:
        Combined = TK_MulAssign, Text = "*=";
        break;
      case TK_VerticalBar:
        Combined = TK_OrAssign, Text = "|=";
        break;
      case TK_LeftOp:
        Combined = TK_LeftAssign, Text = "<<=";
        break;
      case TK_RightOp:
        Combined = TK_RightAssign, Text = ">>=";
        break;
      default:
        break;
      }
      break;
    default:
      break;
    }
    if (Combined) {
      // Only code and text change, so the combined operator keeps the position of its first
      // character.
      Prev.code = Combined;
      Prev.text = Text;
      Prev.textSize = static_cast<uint32_t>(std::strlen(Text) + 1);
      return; // the current slot stays reserved
    }
  }
  const auto Byte = static_cast<unsigned char>(C);
  if (uint32_t Code = kScannerOperators.Singles[Byte]) {
    ScannerToken &T = slot();
    T.code = Code;
    T.text = kScannerByteTexts.Texts[Byte];
    T.textSize = 2;
    completeSlot();
  }
}

// The scanner only reports the switch; the driver writes the unit's API
// and version to the compiler data.
bool Scanner::switchTo(uint32_t NewApi, uint32_t NewVersion) {
  *Api = NewApi;
  *Version = NewVersion;
  if (!InitExtensionState(NewApi, NewVersion, &State->enabledExtensions, &State->usedExtensions))
    return internalError();
  return true;
}

static bool isESVersion(uint32_t V) { return V == 100 || V == 300 || V == 310 || V == 320; }

// A "#version N [profile]" line the scanner understands switches the unit's
// API and version at once; returns whether the line was recognised.
bool Scanner::recogniseVersion(uint32_t First, uint32_t Last) {
  // First is the '#' and Last the line break or end marker. The checks up to the profile tests
  // change nothing, so a line that is turned down leaves the API and version as they were.
  const ScannerToken *Begin = &Tokens[First], *End = &Tokens[Last];
  const ScannerToken *Word = FindNextSignificantToken(Begin, End);
  if (!Word || Word->code != TK_Identifier || !Word->text ||
      std::strcmp(Word->text, "version") != 0)
    return false;
  const ScannerToken *Number = FindNextSignificantToken(Word, End);
  if (!Number || Number->code != TK_IntLiteral)
    return false;
  const ScannerToken *Profile = FindNextSignificantToken(Number, End);
  if (Profile && FindNextSignificantToken(Profile, End))
    return false;
  // Base 0 follows the literal's own prefix, so 0x12C reads as 300. A number too large for long
  // comes back as LONG_MAX and fails the range check below.
  long N = std::strtol(Number->text, nullptr, 0);
  if (N < 0 || N > 0xffff)
    return false;
  uint32_t V = static_cast<uint32_t>(N);
  uint32_t Deprecation = StateDeprecationVersion(State);
  // Tested with the number on this line, not with the version in force so far. A profile word
  // needs a result of at least 4, and an ES unit with such a result must have one.
  uint32_t R = GLSLCheckFeatureVersion(V, Deprecation,
                                       getFeatureVersionWord(*Api, GLSLFeature::ProfileInVersion));
  const uint32_t NoRange[2] = {0, 0};
  const uint32_t *Range = State->owner ? State->owner->desktopVersionRange : NoRange;
  if (Profile && R < 4)
    return false;
  if (Profile && Profile->code != TK_Identifier)
    return false;
  bool ProfileIsEs = Profile && Profile->text && !std::strcmp(Profile->text, "es");
  // An ES unit stays ES: each path in this block either switches to GLA_ES or returns false.
  if (*Api == GLA_ES) {
    if (!Profile) {
      if (R >= 4 || !IsLanguageVersionSupported(GLA_ES, Range, V))
        return false;
      // The line counts as recognised even when switchTo fails; the failure is kept in Failed,
      // which stops the scan.
      return switchTo(GLA_ES, V) || true;
    }
    if (!ProfileIsEs || !isESVersion(V))
      return false;
    return switchTo(GLA_ES, V) || true;
  }
  if (!ProfileIsEs) {
    // A desktop unit moves to ES for 100 without "es", once desktop has turned that number down,
    // or for an ES version written with "es". Other profile words are not told apart here.
    if (IsLanguageVersionSupported(GLA_Desktop, Range, V))
      return switchTo(GLA_Desktop, V) || true;
    if (V == 100)
      return switchTo(GLA_ES, 100) || true;
    return false;
  }
  if (isESVersion(V) && GLSLCheckFeatureVersion(V, Deprecation, 300) >= 4)
    return switchTo(GLA_ES, V) || true;
  return false;
}

// Whatever is not recognised as a version line goes on to the extension check, including a
// #version line that was turned down.
void Scanner::examineDirective(uint32_t First, uint32_t Last) {
  if (recogniseVersion(First, Last))
    return;
  ApplyExtensionLineEarly(State, &Tokens[First], &Tokens[Last], *Api, *Version);
}

// Runs after each line break token and after the end marker. Continuations and breaks inside block
// comments do not come here, so a directive spread over several lines is examined as a whole.
void Scanner::lineBreakCompleted() {
  if (PendingDirective < 0)
    return;
  uint32_t First = static_cast<uint32_t>(PendingDirective);
  PendingDirective = -1;
  examineDirective(First, Count - 1);
}

void Scanner::scanString(const char *Str, const char *End) {
  P = Str;
  LineStart = Str;
  while (P < End && !Failed) {
    if (!reserveSlot())
      return;
    if (Comment != NotInComment) {
      scanBlockComment(End);
      continue;
    }
    char C = *P;
    if (isBlank(C)) {
      // A run of blanks becomes a single token.
      while (P < End && isBlank(*P))
        ++P;
      slot().code = TK_Blank;
      completeSlot();
      continue;
    }
    if (C == '/' && P + 1 < End && P[1] == '*') {
      Comment = InComment;
      P += 2;
      continue;
    }
    if (C == '/' && P + 1 < End && P[1] == '/') {
      scanLineComment(End);
      continue;
    }
    // Written only after the comment tests, so a pending slot gets the position of the text that
    // finally fills it.
    writePosition(P);
    if (isLetter(C)) {
      scanIdentifier(End);
    } else if (isDigit(C) || (C == '.' && P + 1 < End && isDigit(P[1]))) {
      scanNumber(End);
    } else if (C == '.') {
      setConstantText(TK_Dot, ".");
      completeSlot();
      ++P;
    } else if (C == '\n' || C == '\r') {
      while (P < End && (*P == '\n' || *P == '\r')) {
        if (*P == '\n') {
          ++Line;
          LineStart = P + 1;
        }
        ++P;
      }
      slot().code = TK_LineBreak;
      completeSlot();
      DirectiveLine = false;
      lineBreakCompleted();
    } else if (C == '#') {
      ++P;
      // A second '#' directly after the first rewrites that token to "##" and leaves the slot
      // pending; the index in PendingDirective stays valid.
      if (Count >= 2 && Tokens[Count - 2].code == TK_Hash) {
        ScannerToken &Prev = Tokens[Count - 2];
        Prev.code = TK_HashHash;
        Prev.text = "##";
        Prev.textSize = 3;
      } else {
        setConstantText(TK_Hash, "#");
        completeSlot();
        if (PendingDirective < 0)
          PendingDirective = Count - 1;
      }
      DirectiveLine = true;
    } else if (C == '\\') {
      scanBackslash(End);
    } else if (kScannerOperators.Starts[static_cast<unsigned char>(C)]) {
      scanOperator(C);
    } else {
      unsigned char Byte = static_cast<unsigned char>(C);
      slot().code = TK_Invalid;
      slot().text = kScannerByteTexts.Texts[Byte];
      slot().textSize = 2;
      // Bytes from 128 up draw no warning on a line with a '#', while a character such as '@' does
      // so there too. The token is made in both cases.
      if (!(DirectiveLine && Byte >= 128)) {
        char ByteText[5];
        InfoLogAddDiag(Log, DiagId::InvalidCharacterWarning, StringIndex, Line,
                       static_cast<int>(P - LineStart), MessageByteText(Byte, ByteText));
      }
      completeSlot();
      ++P;
    }
  }
}

bool Scanner::run(const char *const *Strings, uint32_t StringCount, ScannerToken **TokensOut,
                  uint32_t *CountOut) {
  if (!InitExtensionState(*Api, *Version, &State->enabledExtensions, &State->usedExtensions)) {
    CountInternalError(Log);
    return false;
  }
  for (uint32_t I = 0; I < StringCount && !Failed; ++I) {
    // A null string is skipped but keeps its number, so StringIndex matches the caller's array.
    if (!Strings || !Strings[I])
      continue;
    StringIndex = I;
    const char *Str = Strings[I];
    scanString(Str, Str + std::strlen(Str));
    // A slot reserved at the very end of a string is given back; the next
    // string reserves its own.
    if (SlotPending) {
      // The slot already holds this string's index, which a blank at the start of the next string
      // would otherwise keep.
      --Count;
      SlotPending = false;
    }
  }
  if (Failed)
    return false;
  // An unclosed comment is reported, but the scan goes on and the tokens are still handed over.
  if (Comment != NotInComment)
    InfoLogAddDiag(Log, DiagId::CommentAtEnd);
  if (!reserveSlot())
    return false;
  slot().code = TK_EndOfTokens;
  slot().line = Line;
  slot().nodeLine = Line;
  completeSlot();
  // A directive on the last line, without a line break after it, is
  // examined at the end of the unit as at a line break.
  lineBreakCompleted();
  *TokensOut = Tokens;
  *CountOut = Count;
  // The caller owns the array now; without this the destructor would free it. On failure the
  // pointer stays set and the destructor does free it.
  Tokens = nullptr;
  return true;
}

} // namespace

uint32_t MeasureFloatLiteral(const char *P, const char *End, const char **LiteralEnd) {
  const char *F = P;
  bool Digits = false, Fraction = false, Exponent = false;
  for (; F < End && isDigit(*F); ++F)
    Digits = true;
  if (F < End && *F == '.') {
    Fraction = true;
    for (++F; F < End && isDigit(*F); ++F)
      Digits = true;
  }
  if (F < End && (*F == 'e' || *F == 'E')) {
    // The exponent is taken only when a digit follows: "1.e+" ends after "1.", and "1e+" gives 0
    // because neither a fraction nor an exponent was found.
    const char *G = F + 1;
    if (G < End && (*G == '+' || *G == '-'))
      ++G;
    if (G < End && isDigit(*G)) {
      while (G < End && isDigit(*G))
        ++G;
      F = G;
      Exponent = true;
    }
  }
  if (!Digits || (!Fraction && !Exponent))
    return 0;
  uint32_t Code = TK_FloatLiteral;
  // The suffix is looked at only after the shape test, so "1f" is no float literal. LiteralEnd is
  // not written when the result is 0.
  if (F < End && (*F == 'f' || *F == 'F')) {
    ++F;
  } else if (F + 1 < End && ((F[0] == 'l' && F[1] == 'f') || (F[0] == 'L' && F[1] == 'F'))) {
    F += 2;
    Code = TK_DoubleLiteral;
  }
  *LiteralEnd = F;
  return Code;
}

bool ScanShaderSource(GLSLCompilerState *State, const char *const *Strings, uint32_t StringCount,
                      ScannerToken **TokensOut, uint32_t *CountOut, ArenaBlock **Arena,
                      uint32_t *Api, uint32_t *Version) {
  // Must precede the Scanner, whose constructor already uses State. Without a State there is no
  // log to count the error in.
  if (!State || !TokensOut || !CountOut || !Arena || !Api || !Version) {
    if (State)
      CountInternalError(StateInfoLog(State));
    return false;
  }
  *TokensOut = nullptr;
  *CountOut = 0;
  Scanner S(State, Arena, Api, Version);
  return S.run(Strings, StringCount, TokensOut, CountOut);
}

} // namespace pxc
