//===- ParserLexer.cpp - The parser's lexer and its syntax messages -------===//
//
// The lexer hands the parser one token at a time from the token stream and
// decides, from the lexer flags and the symbol table, whether an identifier
// names a type: a plain structure or a subroutine type.
//
//===----------------------------------------------------------------------===//
#include "glsl/frontend/lex/TokenCodes.h"
#include "glsl/frontend/parse/Parser.h"
#include "glsl/frontend/support/CompileRequest.h"
#include "glsl/frontend/support/CompilerState.h"
#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/InfoLog.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstdlib>
#include <cstring>

namespace pxc {

namespace {

// Bison's own terminal for a code it does not know.
constexpr int kLexerUndefinedToken = 257;
// Names up to this many bytes are formed on the stack.
constexpr size_t kLexerNameBufferBytes = 128;

// Whether the token code is a type keyword (it starts a declaration's type).
bool isLexerTypeKeyword(uint32_t Code) {
  return (Code >= 281 && Code <= 287) || Code == 292 || (Code >= 305 && Code <= 334) ||
         (Code >= 339 && Code <= 342) || Code == 363 || (Code >= 452 && Code <= 455) ||
         (Code >= 463 && Code <= 489) || Code == 491 || Code == 492 || (Code >= 496 && Code <= 539);
}

// A decorated symbol name, on the stack when short and on the heap else.
class LexerSymbolName {
public:
  // Formats Prefix Name Suffix; false when the heap buffer failed.
  // Joined with memcpy: the lexer asks this for nearly every identifier.
  bool format(const char *Prefix, const char *Name, const char *Suffix) {
    const size_t Lengths[] = {std::strlen(Prefix), std::strlen(Name), std::strlen(Suffix)};
    size_t Length = Lengths[0] + Lengths[1] + Lengths[2] + 1;
    if (Length > sizeof(Inline)) {
      Heap = static_cast<char *>(FrontEndMalloc(Length));
      if (!Heap)
        return false;
    }
    char *Out = text();
    std::memcpy(Out, Prefix, Lengths[0]);
    std::memcpy(Out + Lengths[0], Name, Lengths[1]);
    std::memcpy(Out + Lengths[0] + Lengths[1], Suffix, Lengths[2] + 1);
    return true;
  }
  char *text() { return Heap ? Heap : Inline; }
  ~LexerSymbolName() { std::free(Heap); }

private:
  char Inline[kLexerNameBufferBytes];
  char *Heap = nullptr;
};

// Whether the tokens after the identifier at Index make it start a
// constructor call: "(" or bracket groups that end in "(".
bool isFollowedByCall(const TokenStream *Stream, uint32_t Index) {
  uint32_t Next = Index + 1;
  while (Next < Stream->tokenCount) {
    uint32_t Code = Stream->tokens[Next].code;
    if (Code == TK_LeftParen)
      return true;
    if (Code != TK_LeftBracket)
      return false;
    // Skip the group up to its first "]".
    while (Next < Stream->tokenCount && Stream->tokens[Next].code != TK_RightBracket)
      ++Next;
    ++Next;
  }
  return false;
}

// Whether a variable named Name is visible in a deeper scope than the
// structure StructId, so that it hides the structure's name.
bool isStructHiddenByVariable(SymbolTable *Table, const char *Name, SymbolId StructId) {
  SymbolId VariableId = 0;
  void *Record = SymTabFindByName(Table, Name, &VariableId, false);
  if (!Record || !VariableId || *static_cast<uint32_t *>(Record) != SK_Variable)
    return false;
  uint32_t VariableLevel = 0, StructLevel = 0;
  if (!SymTabGetScopeLevel(Table, VariableId, &VariableLevel) ||
      !SymTabGetScopeLevel(Table, StructId, &StructLevel))
    return false;
  return VariableLevel > StructLevel;
}

// Whether Name names a subroutine type ("@sub_type@Name", a function).
bool isSubroutineTypeName(ParseContext *Context, const char *Name) {
  // Most identifiers name no subroutine type: the filter says so from the
  // decorated name's hash alone.
  static const uint32_t PrefixHash = SymbolNameHash("@sub_type@");
  if (!SymTabMayHoldName(Context->programTable, SymbolNameHashFrom(PrefixHash, Name), true))
    return false;
  LexerSymbolName Decorated;
  if (!Decorated.format("@sub_type@", Name, "")) {
    CountOutOfMemory(Context->log);
    return false;
  }
  SymbolId Id = 0;
  void *Record = SymTabFindByName(Context->programTable, Decorated.text(), &Id, false);
  return Record && *static_cast<uint32_t *>(Record) == SK_Function;
}

// Whether the identifier at Index is a type name here.
bool isIdentifierTypeName(ParseContext *Context, uint32_t Index) {
  TokenStream *Stream = Context->tokenStream;
  const ScannerToken &Token = Stream->tokens[Index];
  if (!Token.text || !Context->programTable)
    return false;
  SymbolId StructId = 0;
  if (Stream->flags[LF_AfterType]) {
    // After a type only a constructor call makes a type name; declarator
    // names stay identifiers.
    return isFollowedByCall(Stream, Index) &&
           FindStructDefinition(Context->compilerData, Context->programTable, Token.text,
                                &StructId);
  }
  if (Index + 1 < Stream->tokenCount && Stream->tokens[Index + 1].code == TK_Semicolon)
    return false;
  if (FindStructDefinition(Context->compilerData, Context->programTable, Token.text, &StructId))
    return !isStructHiddenByVariable(Context->programTable, Token.text, StructId);
  return isSubroutineTypeName(Context, Token.text);
}

// Whether the stream's codes came from a supplied intermediate without
// source information and are used as they stand.
bool usesCodesAsTheyStand(const ParseContext *Context) {
  const GLSLCompilerData *Data = Context->compilerData;
  const GLSLCompilerState *State = Data ? Data->state : nullptr;
  return State && State->intermediateSupplied && !State->sourceInfoAvailable;
}

void updateLexerFlags(TokenStream *Stream, uint32_t Code) {
  uint8_t *Flags = Stream->flags;
  if (isLexerTypeKeyword(Code))
    Flags[LF_AfterType] = 1;
  switch (Code) {
  case TK_LeftBrace:
  case TK_Semicolon:
    Flags[LF_AfterType] = 0;
    break;
  case TK_Comma:
    if (Flags[LF_InParentheses])
      Flags[LF_AfterType] = 0;
    break;
  case TK_LeftParen:
    Flags[LF_AfterType] = 0;
    Flags[LF_InParentheses] = 1;
    break;
  case TK_RightParen:
    Flags[LF_InParentheses] = 0;
    break;
  default:
    break;
  }
}

} // namespace

int GLSLParserNextToken(ParseContext *Context, ParserValue *Value) {
  TokenStream *Stream = Context->tokenStream;
  Value->token = nullptr;
  Value->value = nullptr;
  if (!Stream || !Stream->tokens || Stream->readIndex >= Stream->tokenCount)
    return 0;
  uint32_t Index = Stream->readIndex++;
  ScannerToken &Token = Stream->tokens[Index];
  Value->token = &Token;
  if (!usesCodesAsTheyStand(Context)) {
    updateLexerFlags(Stream, Token.code);
    bool AfterDot = Stream->flags[LF_AfterDot];
    Stream->flags[LF_AfterDot] = Token.code == TK_Dot;
    if (Token.code == TK_Identifier && !AfterDot && isIdentifierTypeName(Context, Index)) {
      Token.code = TK_TypeName;
      Stream->flags[LF_AfterType] = 1;
    }
  }
  if (Token.code == TK_EndOfTokens)
    return 0;
  if (Token.code < FirstTokenCode || Token.code > LastTokenCode)
    return kLexerUndefinedToken;
  return static_cast<int>(Token.code);
}

StructDefinition *FindStructDefinition(GLSLCompilerData *Data, SymbolTable *Table, const char *Name,
                                       SymbolId *IdOut) {
  if (IdOut)
    *IdOut = 0;
  if (!Table || !Name)
    return nullptr;
  static constexpr SymbolNameSuffix kStructSuffix("@@struct_def");
  if (!SymTabMayHoldName(Table, kStructSuffix.hashFrom(SymbolNameHash(Name)), true))
    return nullptr;
  LexerSymbolName Decorated;
  if (!Decorated.format(Name, "@@struct_def", "")) {
    CountOutOfMemory(Data && Data->state ? Data->state->infoLog : nullptr);
    return nullptr;
  }
  SymbolId Id = 0;
  auto *Definition =
      static_cast<StructDefinition *>(SymTabFindByName(Table, Decorated.text(), &Id, false));
  if (!Definition || Definition->kind != SK_StructDefinition ||
      Definition->blockQualifiers.blockFlags)
    return nullptr;
  if (IdOut)
    *IdOut = Id;
  return Definition;
}

bool ReportSyntaxError(GLSLInfoLog *Log, const ScannerToken *Tokens, uint32_t Count,
                       uint32_t ReadIndex) {
  if (!Log)
    return false;
  if (!Tokens || ReadIndex >= Count || ReadIndex == 0) {
    InfoLogAddDiag(Log, DiagId::UnexpectedEndOfSource);
    return true;
  }
  const ScannerToken &Token = Tokens[ReadIndex - 1];
  if (Token.code == TK_EndOfTokens)
    InfoLogAddDiag(Log, DiagId::UnexpectedEndOfSource);
  else if (Token.code == TK_Identifier)
    InfoLogAddDiagAt(Log, &Token, DiagId::IdentifierSyntaxError, Token.text ? Token.text : "");
  else if (Token.code == TK_ExtensionMarker)
    InfoLogAddDiagAt(Log, &Token, DiagId::UnexpectedExtensionDirective);
  else
    InfoLogAddDiagAt(Log, &Token, DiagId::UnexpectedSyntaxError);
  return true;
}

bool InitNameValuePair(NameValuePair *Pair, int32_t Value, const char *Text) {
  if (!Pair)
    return false;
  if (!Text)
    Text = "";
  size_t Size = std::strlen(Text) + 1;
  Pair->text = static_cast<char *>(FrontEndMalloc(Size));
  if (!Pair->text)
    return false;
  std::memcpy(Pair->text, Text, Size);
  Pair->value = Value;
  return true;
}

} // namespace pxc
