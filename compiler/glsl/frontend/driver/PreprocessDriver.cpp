//===- PreprocessDriver.cpp - Scan, preprocess and join the source units --===//
#include "glsl/frontend/support/CompileRequest.h"

#include "glsl/frontend/lex/Scanner.h"
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/lex/TokenPool.h"
#include "glsl/frontend/preprocessor/Preprocessor.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/StringArena.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pxc {

void FreeTokenStream(TokenStream *Stream) {
  if (!Stream)
    return;
  // The arena before the token array it was made beside. (The parse-tree
  // node arena, freed before the stream, is the one that may serve from
  // the rest of the array.)
  ArenaFree(&Stream->arena);
  std::free(Stream->tokens);
  for (uint32_t U = 0; U < Stream->unitCount; ++U) {
    if (!Stream->unitStrings || !Stream->unitStrings[U])
      continue;
    for (uint32_t S = 0; S < Stream->unitStringCounts[U]; ++S)
      std::free(Stream->unitStrings[U][S]);
    std::free(Stream->unitStrings[U]);
  }
  std::free(Stream->unitStrings);
  std::free(Stream->unitStringCounts);
  for (uint32_t U = 0; U < Stream->unitRecordCount; ++U)
    FreePreprocessedUnit(Stream->unitRecords[U]);
  std::free(Stream->unitRecords);
  std::free(Stream);
}

namespace {

// Open braces beyond this many indent the dump no further, so that its size
// stays proportional to the source's.
constexpr uint32_t MaxDumpIndentation = 8;

// Prints the preprocessed source of one unit through the dump callback.
void dumpUnit(GLSLCompilerData *Data, PreprocessedUnit *Unit, const ScannerToken *Tokens,
              uint32_t Count) {
  GLSLDumpCallback Print = Data->dumpCallback;
  void *User = Data->dumpUserData;
  if (!Unit->versionLine)
    for (uint32_t I = 0; I < Unit->pragmaLineCount; ++I)
      Print(User, "%s%s\n", Unit->pragmaLines[I], I + 1 == Unit->pragmaLineCount ? "\n" : "");
  uint32_t ExtensionLine = 0;
  uint32_t Braces = 0;
  bool LineStart = true;
  const ScannerToken *PrevSignificant = nullptr;
  for (uint32_t I = 0; I < Count; ++I) {
    const ScannerToken &T = Tokens[I];
    switch (T.code) {
    case TK_VersionMarker:
      if (Unit->versionLine) {
        Print(User, "%s\n", Unit->versionLine);
        for (uint32_t P = 0; P < Unit->pragmaLineCount; ++P)
          Print(User, "%s\n", Unit->pragmaLines[P]);
      }
      continue;
    case TK_ExtensionMarker:
      if (ExtensionLine < Unit->extensionLineCount)
        Print(User, "%s\n", Unit->extensionLines[ExtensionLine++]);
      ++I; // the snapshot token
      continue;
    case TK_LineBreak:
      if (!LineStart)
        Print(User, "\n");
      LineStart = true;
      PrevSignificant = nullptr;
      continue;
    case TK_Blank:
      continue;
    case TK_EndOfTokens:
      Print(User, "\n");
      continue;
    default:
      break;
    }
    if (T.code == TK_RightBrace && Braces)
      --Braces;
    if (LineStart)
      for (uint32_t B = 0; B < Braces && B < MaxDumpIndentation; ++B)
        Print(User, "\t ");
    if (T.code == TK_Identifier && PrevSignificant && PrevSignificant->code == TK_Identifier)
      Print(User, " %s", T.text ? T.text : "");
    else if (T.code != TK_Invalid) // an invalid character prints nothing
      Print(User, "%s", T.text ? T.text : "");
    if (T.code == TK_LeftBrace)
      ++Braces;
    LineStart = false;
    PrevSignificant = &T;
  }
}

// Prints the preprocessed source of one unit line for line with the
// source, as a preprocessor that feeds a person or a diff does: every kept
// token on its source line with the line's indentation and single blanks
// where the source had blanks; directive lines and removed text leave blank
// lines, or a "#line" when more than MaxBlankLinesInDump lines in a row
// were removed or a #line directive renumbered the source. A macro use
// over several lines leaves its body's tokens at the use's first line and
// its arguments' at theirs: a token whose line lies behind the line being
// printed goes on that line, so the text never goes back.
constexpr uint32_t MaxBlankLinesInDump = 8;

class LineKeepingDump {
public:
  // OwnLine: the unit's version numbers a #line directive's own line (so
  // the next line is one more), as versions before 330 do.
  LineKeepingDump(GLSLCompilerData *Data, PreprocessedUnit *Unit, bool OwnLine)
      : Print(Data->dumpCallback), User(Data->dumpUserData), Unit(Unit), OwnLine(OwnLine) {}

  void run(const ScannerToken *Tokens, uint32_t Count) {
    for (uint32_t I = 0; I < Count; ++I) {
      const ScannerToken &T = Tokens[I];
      switch (T.code) {
      case TK_VersionMarker:
        if (Unit->versionLine)
          directiveLine(T, Unit->versionLine);
        continue;
      case TK_ExtensionMarker:
        if (ExtensionLine < Unit->extensionLineCount)
          directiveLine(T, Unit->extensionLines[ExtensionLine++]);
        ++I; // the snapshot token
        continue;
      case TK_Blank:
        BlankPending = !LineStart;
        continue;
      case TK_LineBreak:
      case TK_EndOfTokens:
        continue;
      case TK_Invalid: // an invalid character prints nothing
        continue;
      default:
        break;
      }
      pragmasBefore(T.sourceString, T.line);
      const int64_t Offset = int64_t(T.line) - int64_t(T.nodeLine);
      if (T.sourceString != String || T.line >= Line || Offset != LineOffset)
        moveTo(T.sourceString, T.line);
      LineOffset = Offset;
      if (LineStart)
        indentAs(T);
      else if (BlankPending ||
               (T.code == TK_Identifier && Previous && Previous->code == TK_Identifier))
        Print(User, " ");
      Print(User, "%s", T.text ? T.text : "");
      LineStart = false;
      BlankPending = false;
      Previous = &T;
    }
    pragmasBefore(~0u, ~0u);
    if (!LineStart)
      Print(User, "\n");
  }

private:
  GLSLDumpCallback Print;
  void *User;
  PreprocessedUnit *Unit;
  bool OwnLine;
  uint32_t String = 0, Line = 1; // where the next character goes
  int64_t LineOffset = 0;        // the #line shift of the last token printed
  uint32_t ExtensionLine = 0, PragmaLine = 0;
  bool LineStart = true, BlankPending = false;
  const ScannerToken *Previous = nullptr;

  void endLine() {
    if (!LineStart) {
      Print(User, "\n");
      ++Line;
    }
    LineStart = true;
    BlankPending = false;
    Previous = nullptr;
  }

  void moveTo(uint32_t ToString, uint32_t ToLine) {
    if (ToString == String && ToLine == Line)
      return;
    endLine();
    if (ToString == String && ToLine >= Line && ToLine - Line <= MaxBlankLinesInDump) {
      for (; Line < ToLine; ++Line)
        Print(User, "\n");
      return;
    }
    const uint32_t Number = OwnLine ? ToLine - 1 : ToLine;
    if (ToString == String)
      Print(User, "#line %u\n", Number);
    else
      Print(User, "#line %u %u\n", Number, ToString);
    String = ToString;
    Line = ToLine;
  }

  void directiveLine(const ScannerToken &At, const char *Text) {
    pragmasBefore(At.sourceString, At.line);
    moveTo(At.sourceString, At.line);
    endLine();
    Print(User, "%s\n", Text);
    ++Line;
  }

  // The pragma lines that stand before line ToLine.
  void pragmasBefore(uint32_t ToString, uint32_t ToLine) {
    while (PragmaLine < Unit->pragmaLineCount && Unit->pragmaLineNumbers &&
           (ToString != String || Unit->pragmaLineNumbers[PragmaLine] < ToLine)) {
      const uint32_t At = Unit->pragmaLineNumbers[PragmaLine];
      const char *Text = Unit->pragmaLines[PragmaLine++];
      moveTo(String, At);
      endLine();
      Print(User, "%s\n", Text);
      ++Line;
    }
  }

  // The blanks before T on its source line, when only blanks precede it.
  void indentAs(const ScannerToken &T) {
    if (!T.lineStart)
      return;
    for (uint32_t C = 0; C < T.column; ++C)
      if (T.lineStart[C] != ' ' && T.lineStart[C] != '\t')
        return;
    Print(User, "%.*s", int(T.column), T.lineStart);
  }
};

void dumpUnitLines(GLSLCompilerState *State, uint32_t Api, PreprocessedUnit *Unit,
                   const ScannerToken *Tokens, uint32_t Count) {
  const bool OwnLine = isFeatureAvailable(Api, Unit->version, StateDeprecationVersion(State),
                                          GLSLFeature::LineNumbersOwnLine);
  LineKeepingDump(State->owner, Unit, OwnLine).run(Tokens, Count);
}

struct UnitResult {
  ScannerToken *Tokens;
  uint32_t Count;
  size_t Bytes; // allocated at Tokens
};

bool preprocessOneUnit(GLSLCompilerState *State, TokenStream *Stream, uint32_t UnitIndex,
                       uint32_t DefaultVersion, bool Dump, UnitResult *Out) {
  GLSLInfoLog *Log = StateInfoLog(State);
  GLSLCompilerData *Data = State->owner;
  // The unit's API and version: the scanner decides them from a #version
  // line it understands and the preprocessor's #version may still switch
  // the API; only this driver writes them to the compiler data and state.
  uint32_t Api = Data->languageProfile;
  uint32_t Version = DefaultVersion;
  ScannerToken *Scanned = nullptr;
  uint32_t ScannedCount = 0;
  bool Ok =
      ScanShaderSource(State, Stream->unitStrings[UnitIndex], Stream->unitStringCounts[UnitIndex],
                       &Scanned, &ScannedCount, &Stream->arena, &Api, &Version);
  Data->languageProfile = Api;
  if (!Ok)
    return false;

  auto *Unit = static_cast<PreprocessedUnit *>(FrontEndCalloc(1, sizeof(PreprocessedUnit)));
  if (!Unit) {
    std::free(Scanned);
    return CountOutOfMemory(Log);
  }
  Stream->unitRecords[Stream->unitRecordCount++] = Unit;
  Unit->version = Version;
  if (!InitExtensionState(Api, Unit->version, &Unit->extensions.enabled, &Unit->extensions.used)) {
    std::free(Scanned);
    return CountInternalError(Log);
  }

  SymbolTableList *Tables = SymTabListCreate();
  SymbolTable *Table = Tables ? SymTabCreate(Tables, "Preprocessor state", 100, nullptr) : nullptr;
  // The unit's tokens as a list behind a sentinel node, made over the
  // scanner's array.
  PPToken *Head = nullptr;
  TokenPool *Pool = TokenPoolCreateFromTokens(Scanned, ScannedCount, &Head);
  Scanned = nullptr;
  Ok = Table && Pool;
  if (!Ok)
    CountOutOfMemory(Log);
  if (Ok) {
    Ok = DefinePredefinedMacros(State, Table, Api, Unit->version);
    if (Ok && Api == GLA_ES)
      Ok = DefineMacroFromStrings(State, "GL_ES", "1", Table) &&
           DefineMacroFromStrings(State, "GL_FRAGMENT_PRECISION_HIGH", "1", Table);
    if (Ok)
      Ok = ApplyCommandLineMacros(State, Table, Api, Unit->version, &Stream->arena);
  }

  // A compatibility profile is the #version line's own: a compile that
  // follows one on the same compiler data starts without it.
  if (UnitIndex == 0)
    Data->compatibility = 0;
  uint32_t Open = 0;
  if (Ok)
    Ok = PreprocessUnit(State, Unit, &Api, Pool, &Stream->arena, Head, Table, Dump, ScannedCount,
                        &Open);
  Data->languageProfile = Api;

  // Collect what was kept, over the pool's chunk.
  uint32_t Kept = 0;
  ScannerToken *Tokens = nullptr;
  if (Head) {
    for (PPToken *T = Head->next; T; T = T->next) {
      if (T->removed)
        continue;
      // __LINE__ left by macro bodies is the line of the use; a __FILE__ or
      // __LINE__ that "##" left standing is its token's source string or line.
      bool IsLine = false;
      if (T->code == TK_Identifier && T->text && T->text[0] == '_' &&
          ((IsLine = !std::strcmp(T->text, "__LINE__")) || !std::strcmp(T->text, "__FILE__"))) {
        char Text[16];
        int Length = std::snprintf(Text, sizeof(Text), "%u", IsLine ? T->line : T->sourceString);
        char *Copy = ArenaCopyText(&Stream->arena, Text, size_t(Length));
        if (!Copy) {
          Ok = CountOutOfMemory(Log);
        } else {
          T->code = TK_IntLiteral;
          T->text = Copy;
          T->textSize = uint32_t(Length + 1);
        }
      }
    }
    bool Failed = false;
    Tokens = TokenPoolCompactList(Pool, Head, &Kept, &Failed, &Out->Bytes);
    if (Failed)
      Ok = CountOutOfMemory(Log);
  }
  if (Open)
    InfoLogAddDiag(Log, DiagId::MissingEndif);
  const uint32_t NoRange[2] = {0, 0};
  // An error that does not stop the compile's phases.
  if (!IsLanguageVersionSupported(Api, Data ? Data->desktopVersionRange : NoRange, Unit->version))
    InfoLogAddDiag(Log, DiagId::DefaultVersionUnsupported, Unit->version);
  if (Pool)
    TokenPoolDestroy(Pool);
  if (Table) {
    SymTabListRemove(Tables, Table);
    SymTabDestroy(Table);
  }
  if (Tables)
    SymTabListFree(Tables);
  if (!Kept)
    Ok = false;

  State->languageVersion = Unit->version;
  State->enabledExtensions = Unit->extensions.enabled;
  State->warnExtensions = Unit->extensions.warn;

  if (Dump && Tokens && !Unit->dumpBroken && Log && !Log->errors && !Log->internalErrors) {
    if (State->dumpKeepsLines)
      dumpUnitLines(State, Api, Unit, Tokens, Kept);
    else
      dumpUnit(Data, Unit, Tokens, Kept);
  }
  FreePreprocessedUnitDumpLines(Unit);

  // Drop layout tokens and invalid characters (which are errors now).
  uint32_t N = 0;
  for (uint32_t I = 0; I < Kept; ++I) {
    ScannerToken &T = Tokens[I];
    if (T.code == TK_Invalid) {
      // The token's own byte: a macro's expansion moves it to the use.
      unsigned char Byte = T.text && T.textSize == 2 ? static_cast<unsigned char>(T.text[0])
                           : T.lineStart ? static_cast<unsigned char>(T.lineStart[T.column])
                                         : 0;
      char ByteText[5];
      InfoLogAddDiag(Log, DiagId::InvalidCharacter, T.sourceString, T.line, T.column,
                     MessageByteText(Byte, ByteText));
      continue;
    }
    if (T.code == TK_LineBreak || T.code == TK_Blank)
      continue;
    T.unitIndex = UnitIndex;
    Tokens[N++] = T;
  }
  Out->Tokens = Tokens;
  Out->Count = N;
  return Ok;
}

} // namespace

bool PreprocessCompileRequest(const GLSLShaderRequest *Request, TokenStream **StreamOut,
                              bool *PhasesOk) {
  *StreamOut = nullptr;
  bool Unused = false;
  if (!PhasesOk)
    PhasesOk = &Unused;
  *PhasesOk = false;
  if (!Request || !Request->compilerData || !Request->compilerData->state)
    return false;
  GLSLCompilerData *Data = Request->compilerData;
  GLSLCompilerState *State = Data->state;
  GLSLInfoLog *Log = StateInfoLog(State);
  State->preprocessedShaderKind = Request->shaderKind; // some pragmas belong to some stages
  if (Request->unitCount == 0 || !Request->stringCounts || !Request->strings) {
    InfoLogAddDiag(Log, DiagId::NoSource);
    return false;
  }
  unsigned long long SourceBytes = 0;
  for (uint32_t U = 0; U < Request->unitCount; ++U)
    for (uint32_t S = 0; Request->strings[U] && S < Request->stringCounts[U]; ++S)
      if (const char *Src = Request->strings[U][S])
        SourceBytes += std::strlen(Src);
  if (SourceBytes > GLSL_MAX_SOURCE_BYTES) {
    InfoLogAddDiag(Log, DiagId::SourceTooLarge, SourceBytes, GLSL_MAX_SOURCE_BYTES);
    return false;
  }
  auto *Stream = static_cast<TokenStream *>(FrontEndCalloc(1, sizeof(TokenStream)));
  if (!Stream)
    return CountOutOfMemory(Log);
  Stream->state = State;
  uint32_t Units = Request->unitCount;
  Stream->unitStringCounts = static_cast<uint32_t *>(FrontEndCalloc(Units, 4));
  Stream->unitStrings = static_cast<char ***>(FrontEndCalloc(Units, sizeof(char **)));
  Stream->unitRecords =
      static_cast<PreprocessedUnit **>(FrontEndCalloc(Units, sizeof(PreprocessedUnit *)));
  auto *Results = static_cast<UnitResult *>(FrontEndCalloc(Units, sizeof(UnitResult)));
  bool Ok = Stream->unitStringCounts && Stream->unitStrings && Stream->unitRecords && Results;
  if (Ok) {
    Stream->unitCount = Units;
    for (uint32_t U = 0; U < Units && Ok; ++U) {
      uint32_t Count = Request->stringCounts[U];
      Stream->unitStrings[U] =
          static_cast<char **>(FrontEndCalloc(Count ? Count : 1, sizeof(char *)));
      if (!Stream->unitStrings[U]) {
        Ok = false;
        break;
      }
      Stream->unitStringCounts[U] = Count;
      for (uint32_t S = 0; S < Count; ++S) {
        const char *Src = Request->strings[U] ? Request->strings[U][S] : nullptr;
        if (!Src)
          continue;
        if (!(Stream->unitStrings[U][S] = strdup(Src)))
          Ok = false;
      }
    }
  }
  if (!Ok) {
    CountOutOfMemory(Log);
    std::free(Results);
    FreeTokenStream(Stream);
    return false;
  }

  uint32_t DefaultVersion = 0;
  if (!GetDefaultLanguageVersion(Data->languageProfile, &DefaultVersion)) {
    CountInternalError(Log);
    std::free(Results);
    FreeTokenStream(Stream);
    return false;
  }
  bool Dump = Data->dumpCallback && Data->dumpUserData;
  for (uint32_t U = 0; U < Units; ++U)
    if (!preprocessOneUnit(State, Stream, U, DefaultVersion, Dump, &Results[U]))
      Ok = false;
  // Units are joined at their end tokens.
  for (uint32_t U = 0; Units > 1 && U < Units; ++U)
    if (!Results[U].Count || Results[U].Tokens[Results[U].Count - 1].code != TK_EndOfTokens)
      Ok = false;

  // Join: each unit headed by a version marker, one end token at the end.
  // The first unit's array grows into the joined one, so that its tokens
  // are not held twice.
  uint64_t Total = 1;
  for (uint32_t U = 0; U < Units; ++U)
    Total += Results[U].Count + 1;
  // An array with room keeps the rest of its chunk, already touched: the
  // parse's records reuse it.
  size_t JoinedBytes = Total * sizeof(ScannerToken);
  ScannerToken *Joined = nullptr;
  if (JoinedBytes <= SIZE_MAX / 2) {
    if (Results[0].Tokens && JoinedBytes <= Results[0].Bytes) {
      Joined = Results[0].Tokens;
      JoinedBytes = Results[0].Bytes;
    } else {
      Joined = static_cast<ScannerToken *>(FrontEndRealloc(Results[0].Tokens, JoinedBytes));
    }
  }
  if (!Joined) {
    Ok = CountOutOfMemory(Log);
  } else {
    Results[0].Tokens = nullptr;
    uint32_t N = 0;
    uint32_t Highest = State->languageVersion;
    for (uint32_t U = 0; U < Units; ++U) {
      UnitResult &R = Results[U];
      const ScannerToken *Source = U ? R.Tokens : Joined;
      bool HasMarker = R.Count && Source[0].code == TK_VersionMarker;
      if (!U && !HasMarker && R.Count) {
        // Room for the marker in front of the first unit.
        std::memmove(Joined + 1, Joined, sizeof(ScannerToken) * R.Count);
        Source = Joined + 1;
      }
      uint32_t I = 0;
      if (HasMarker) {
        Joined[N++] = Source[I++];
        uint32_t V = VersionMarkerVersion(Joined[N - 1]);
        if (V > Highest)
          Highest = V;
      } else {
        ScannerToken Marker{};
        Marker.code = TK_VersionMarker;
        SetVersionMarkerVersion(Marker, DefaultVersion);
        Marker.unitIndex = U;
        Joined[N++] = Marker;
      }
      // In the first unit the copy never overtakes the reading; a first
      // unit headed by its marker stays where it is up to its end token.
      if (Source + I == Joined + N)
        for (; I < R.Count && Source[I].code != TK_EndOfTokens; ++I)
          ++N;
      for (; I < R.Count; ++I)
        if (Source[I].code != TK_EndOfTokens)
          Joined[N++] = Source[I];
    }
    Joined[N] = ScannerToken{};
    Joined[N].code = TK_EndOfTokens;
    Joined[N].unitIndex = Units - 1;
    ++N;
    State->languageVersion = Highest;
    Stream->tokens = Joined;
    Stream->tokenCount = N;
    Stream->tokenBytes = JoinedBytes;
  }
  for (uint32_t U = 0; U < Units; ++U)
    std::free(Results[U].Tokens);
  std::free(Results);
  *StreamOut = Stream;
  *PhasesOk = Ok;
  return Ok && Log && !Log->errors && !Log->internalErrors;
}

} // namespace pxc
