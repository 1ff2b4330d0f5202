//===- Parser.h - The GLSL parser, its lexer and its parse context --------===//
//
// The parser turns the preprocessed, keyword-classified token stream of a
// compile into the parse tree. It is an LALR(1) parser generated from
// GLSLGrammar.y; the lexer that feeds it decides, when a token is needed,
// whether an identifier names a type. There is no error recovery: the first
// syntax error ends the parse with one message.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLFrontendTypes.h"
#include "glsl/frontend/support/GLSLTypes.h"
#include "glsl/frontend/support/SymbolTable.h"

#include <cstdint>

struct GLSLCompilerData;

namespace pxc {

struct ArenaBlock;
struct GLSLInfoLog;
struct ParseTreeNode;
struct StructDefinition;
struct SymbolTable;
struct TokenStream;

// The parser's stack depths: the first entries live in the parser's own
// frame; deeper nesting doubles them on the heap up to the limit, past
// which the parse ends with the syntax message and PR_StackExhausted.
constexpr unsigned kParserInitialDepth = 200;
constexpr unsigned kParserMaxDepth = 10000;

// Results of ASTParseTokens.
enum ParseResult : int {
  PR_Accepted = 0,
  PR_Aborted = 1,       // a syntax error, or an action that gave up
  PR_StackExhausted = 2 // nesting deeper than kParserMaxDepth
};

// The lexer flags of TokenStream::flags.
enum LexerFlag : unsigned {
  LF_AfterType = 0,     // a type was read in the current declaration context
  LF_InParentheses = 1, // a "(" was read and its ")" not yet
  LF_AfterDot = 2,      // the previous token was "."
};

// The semantic value of one parser stack entry: the token the symbol starts
// with (or the shifted token) and the record the symbol's action made.
struct ParserValue {
  ScannerToken *token;
  void *value;
};

// An id list that its holder owns: released with it, never copied.
struct OwnedSymbolIdList : SymbolIdList {
  OwnedSymbolIdList() : SymbolIdList{nullptr, 0, 0} {}
  OwnedSymbolIdList(const OwnedSymbolIdList &) = delete;
  OwnedSymbolIdList &operator=(const OwnedSymbolIdList &) = delete;
  ~OwnedSymbolIdList() { SymbolIdListFree(this); }
};

struct UsedLocationRange;
struct FragmentOutputNote;
struct ImplicitBlockNote;
struct AtomicCounterRange;
struct DeclaredTypeName;
struct DeclaredFunctionName;

// Parse-wide state that every action and check receives. The compile
// driver allocates it zero-filled and fills it before the parse.
struct ParseContext {
  SymbolId currentFunction;
  uint32_t valueReturned;
  uint32_t loopDepth;
  uint32_t conditionalDepth;
  uint32_t stage; // 0 vertex, 1 fragment, 2 compute, 3 geometry, 4/5 tessellation
  GLSLCompilerData *compilerData;
  GLSLInfoLog *log;
  TokenStream *tokenStream;
  SymbolTable *programTable;
  void *root;            // the translation-unit node once made
  void *nodeChain;       // head of the allocation chain of every parse-tree node
  ArenaBlock *nodeArena; // the nodes themselves, freed in one piece
  GLSLExtensionSet enabledExtensions;
  GLSLExtensionSet usedExtensions;
  uint32_t versionMarkerSeen;
  uint32_t languageVersion;
  void *switchStack; // the open switches, innermost first (ParserActions.h)
  // Default precisions in force (SemanticSupport.h): float, int and uint,
  // atomic_uint, and the opaque types 40 to 118 by type - 40.
  uint32_t floatPrecision;
  uint32_t intPrecision;
  uint32_t atomicPrecision;
  uint32_t opaquePrecisions[79];
  uint8_t defaultPrecisionDeclared;
  // One more than the highest scope number (SymbolTable::currentScope)
  // that declared a default precision; 0 before any.
  uint32_t precisionScopeMark;
  uint32_t resultCounter; // running number of "@result_" names
  // The built-in functions called anywhere, in call order, repeated as
  // often as they are called.
  OwnedSymbolIdList calledBuiltIns;
  // The variables that took UF_UsedInShader since the last
  // ForgetShaderUses, each once (VariableSupport.h): the ones it clears.
  // Incomplete when an append ran out of memory; every variable is then
  // cleared.
  OwnedSymbolIdList shaderUses;
  uint8_t shaderUsesIncomplete;
  // The functions called by global initialisers, which run at the start of
  // main: the call walk takes them as main's callees.
  OwnedSymbolIdList globalScopeCallees;
  // The length of globalScopeCallees when the external declaration being
  // parsed began: the calls after it in a definition's header are the
  // defined function's.
  uint32_t globalCalleesBeforeDeclaration;
  // The length of globalScopeCallees when the last struct definition at
  // global scope ended.
  uint32_t globalCalleesAfterStruct;
  // The member size effects of a struct defined in a function's return
  // type (a holder leaf): they run once where the struct is declared, as
  // a declaration before the function's.
  ParseTreeNode *returnStructEffects;
  // Set once the parse's one syntax message was reported.
  uint8_t syntaxErrorReported;
  uint32_t parseFlags; // from the request; bit 1: warn on uninitialised use
  // The transform written to gl_Position (RecordPositionPattern).
  uint8_t positionPatternDecided;
  PositionPattern positionPattern;
  // Facts of the whole-program checks (CompileDriver.h). The checks that
  // read a fact run once the declarations record it: tracksBuiltInWrites
  // once writes of the built-ins set their bits, declaresFunctions once
  // function definitions are symbols.
  uint32_t builtInWrites; // BuiltInWriteBit
  uint8_t tracksBuiltInWrites;
  uint8_t declaresFunctions;
  uint8_t perSampleInput; // a fragment input declared "sample"
  // Pixel-local-storage qualifiers seen: 1 an input, 2 an output.
  uint8_t pixelLocalStorageSeen;
  // A uniform or buffer block has a member array sized by its indices.
  uint8_t implicitBlockArrays;
  // Those blocks, newest first, checked again once the arrays are sized
  // (ImplicitBlockArraySizes.h); from the stream's arena.
  ImplicitBlockNote *implicitBlockNotes;
  // The next free atomic-counter offset of each binding (driver-owned
  // array of atomicBindingCount words; null without atomic counters).
  int32_t *atomicOffsets;
  uint32_t atomicBindingCount;
  // The atomic counters placed so far (LayoutRanges.cpp), from the
  // stream's arena.
  AtomicCounterRange *atomicRanges;
  // The explicit locations taken so far (LocationOverlaps.cpp), from the
  // stream's arena.
  UsedLocationRange *usedLocations;
  // The shader's own fragment outputs so far, whether one of them has no
  // location, and whether that was reported (FragmentOutputLocations.cpp).
  uint32_t fragmentOutputCount;
  uint8_t fragmentOutputUnlocated;
  uint8_t fragmentOutputsReported;
  // Those outputs, the latest first, with the locations each takes, from
  // the stream's arena.
  FragmentOutputNote *fragmentOutputNotes;
  // The struct and block names the shader declared, with their scopes
  // (StructsAndBlocks.h), from the stream's arena.
  DeclaredTypeName *declaredTypeNames;
  // The function names each shader declared that built-ins have too
  // (FunctionDeclarations.h), from the stream's arena.
  DeclaredFunctionName *declaredFunctionNames;
  uint32_t largestPrecision; // of every variable an expression named
  // Layout defaults in force (layout ids): packing and matrix order of
  // uniform and of buffer blocks, the pixel-local-storage format, the
  // geometry output stream. Interface-wide layout lines change them.
  uint32_t uniformPacking;
  uint32_t uniformMatrixOrder;
  uint32_t bufferPacking;
  uint32_t bufferMatrixOrder;
  uint32_t pixelLocalFormat;
  int32_t defaultStream;
  // The outer size the first geometry input array declared with a size gave
  // (0: none yet); every other size and the input primitive must agree.
  int32_t geometryInputDeclaredSize;
  // The size gl_out was redeclared with (0: none), which a later vertices
  // layout must equal.
  int32_t tessControlOutputBlockSize;
  // Fragment outputs: one seen; the outputs have explicit formats. Pixel
  // local storage declared in a block.
  uint8_t fragmentOutputSeen;
  uint8_t fragmentOutputsExplicit;
  uint8_t pixelLocalStorageDeclared;
  uint32_t unnamedStructCounter; // "UnnamedStruct%u"
  // The first declarations of values that may only be repeated unchanged.
  const ScannerToken *firstInvocations;
  const ScannerToken *firstMaxVertices;
  const ScannerToken *firstNumViews;
  // Statement facts: a fragment shader discards; the newest node when the
  // current function's header was declared (the nodes made since are its
  // body).
  uint8_t discardUsed;
  void *functionHeaderNode;
  // The definition node of the entry point (main), once parsed.
  void *entryDefinition;
};

// Bits of ParseContext::builtInWrites.
enum BuiltInWriteBit : uint32_t {
  BIWB_Position = 1u << 0,
  BIWB_FragDepth = 1u << 1,
  BIWB_PointSize = 1u << 2,
};

// Parses the stream from its read index: PR_Accepted, PR_Aborted or
// PR_StackExhausted. The lexer flags are cleared first.
int ASTParseTokens(TokenStream *Stream, ParseContext *Context);

// The lexer: the terminal code of the next token (0 at the end of input),
// advancing the stream's read index and classifying identifiers as type
// names where the flags say so. Value receives the token.
int GLSLParserNextToken(ParseContext *Context, ParserValue *Value);

// The message for a syntax error at the parser's position in the tokens.
// Returns true when the message reached the log.
bool ReportSyntaxError(GLSLInfoLog *Log, const ScannerToken *Tokens, uint32_t Count,
                       uint32_t ReadIndex);

// The definition of the plain structure Name ("Name@@struct_def") in Table,
// or null (also for an interface block's definition). IdOut, when given,
// receives its id (0 when not found).
StructDefinition *FindStructDefinition(GLSLCompilerData *Data, SymbolTable *Table, const char *Name,
                                       SymbolId *IdOut);

// A name and a value with a private copy of the name (InitNameValuePair).
struct NameValuePair {
  char *text;
  int32_t value;
};

// Stores a private copy of Text and Value; false (text null, value
// untouched) when the copy cannot be allocated.
bool InitNameValuePair(NameValuePair *Pair, int32_t Value, const char *Text);

} // namespace pxc
