//===- TokenPool.h - Pooled lists of preprocessing tokens -----------------===//
//
// Preprocessing tokens: nodes of doubly linked token lists taken from a
// per-unit pool, so macro expansion and directive removal splice lists
// instead of moving arrays.
//
//===----------------------------------------------------------------------===//
#pragma once

#include "glsl/frontend/support/GLSLDiagnostics.h"
#include "glsl/frontend/support/GLSLFrontendTypes.h"

#include <cstdint>

namespace pxc {

struct GLSLInfoLog;

// A preprocessing token: the fields of a ScannerToken that preprocessing
// needs (not the unit index, which the driver sets afterwards), packed, and
// the links of its list; 56 bytes where a ScannerToken with links takes 72.
struct PPToken {
  uint16_t code;         // token code, 258..546
  uint8_t removed;       // dropped by the preprocessor, or not to be expanded again
  uint8_t numbered;      // its line and source string carry the last #line's offsets
  uint32_t textSize;     // length of text including its NUL
  const char *text;      // written form, or null
  const char *lineStart; // start of the token's source line (markers keep a value here)
  uint32_t sourceString;
  uint32_t line;
  uint32_t nodeLine;
  uint32_t column;
  PPToken *next;
  PPToken *previous;
};
static_assert(sizeof(PPToken) == 56, "PPToken stays small: a source holds millions");

// The scanner fields of a token into a node; its links and removed flag
// are left alone.
inline void AssignScannerFields(PPToken &Node, const ScannerToken &Token) {
  Node.code = static_cast<uint16_t>(Token.code);
  Node.textSize = Token.textSize;
  Node.text = Token.text;
  Node.lineStart = Token.lineStart;
  Node.sourceString = Token.sourceString;
  Node.line = Token.line;
  Node.nodeLine = Token.nodeLine;
  Node.column = Token.column;
}

// The node as a ScannerToken of unit 0.
inline ScannerToken ToScannerToken(const PPToken &Node) {
  ScannerToken Token{};
  Token.code = Node.code;
  Token.lineStart = Node.lineStart;
  Token.sourceString = Node.sourceString;
  Token.line = Node.line;
  Token.nodeLine = Node.nodeLine;
  Token.column = Node.column;
  Token.textSize = Node.textSize;
  Token.text = Node.text;
  return Token;
}

// InfoLogAddDiagAt at a preprocessing token.
void InfoLogAddDiagAt(GLSLInfoLog *Log, const PPToken *Token, DiagId Id, ...);

struct TokenPool {
  uint32_t nodeSize;   // sizeof(PPToken)
  uint32_t chunkBytes; // size of the chunk
  PPToken *chunkStart;
  PPToken *chunkEnd;
  PPToken *bump;     // next never-used node of the chunk
  PPToken *freeList; // released nodes, linked through next
};

// A version marker carries its version where other tokens keep their line
// start.
inline uint32_t VersionMarkerVersion(const ScannerToken &Marker) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Marker.lineStart));
}
inline void SetVersionMarkerVersion(ScannerToken &Marker, uint32_t Version) {
  Marker.lineStart = reinterpret_cast<const char *>(static_cast<uintptr_t>(Version));
}
inline void SetVersionMarkerVersion(PPToken &Marker, uint32_t Version) {
  Marker.lineStart = reinterpret_cast<const char *>(static_cast<uintptr_t>(Version));
}

// A pool whose chunk holds tokenCount plus a quarter nodes (at least one).
TokenPool *TokenPoolCreate(uint32_t TokenCount);
// A pool whose chunk is the scanner's array Tokens itself, grown in place
// to count + 1 nodes plus a quarter: the tokens become the list behind the
// sentinel *Head (the chunk's first node, removed and of a layout code)
// without a second copy of them. Takes Tokens in every case; null when out
// of memory.
TokenPool *TokenPoolCreateFromTokens(ScannerToken *Tokens, uint32_t Count, PPToken **Head);
// Turns the list behind the sentinel Head into the array of its tokens
// whose removed flag is clear, written over the pool's chunk, which the
// array then takes over (free it with std::free); the pool is left empty.
// Returns the array (null for none) and its count in *Count; when out of
// memory null with *Failed set, the list gone either way. With BytesOut
// the chunk is handed over whole, its size in *BytesOut (the rest after
// the array is the caller's to reuse); without, the rest is given back.
ScannerToken *TokenPoolCompactList(TokenPool *Pool, PPToken *Head, uint32_t *Count, bool *Failed,
                                   size_t *BytesOut = nullptr);
// Frees the pool, its chunk and the nodes allocated outside it.
void TokenPoolDestroy(TokenPool *Pool);
// One node (contents undefined, links cleared), or null.
PPToken *TokenPoolAllocNode(TokenPool *Pool);
// Puts one node on the free list.
void TokenPoolReleaseNode(TokenPool *Pool, PPToken *Node);

// Copies count tokens into a new list; with a template every copy takes its
// position (line start, source string, line, column) and removed flag.
// Returns the first node, or null (count 0 or allocation failure).
PPToken *CopyTokensToList(TokenPool *Pool, const ScannerToken *Tokens, uint32_t Count,
                          const PPToken *TemplateNode);
// Copies the tokens and links them after `after`; when line is not -1 every
// copy but the last gets that line. Returns the last copy, or `after` when
// the copy failed (an internal error is counted).
PPToken *InsertTokenCopies(GLSLInfoLog *Log, TokenPool *Pool, PPToken *After,
                           const ScannerToken *Tokens, uint32_t Count, const PPToken *TemplateNode,
                           int Line);
// Copies first and each following significant token up to stop after
// anchor, in order. Returns the last copy, or null after an internal error.
PPToken *CopyTokenRangeAfter(GLSLInfoLog *Log, TokenPool *Pool, PPToken *Anchor, PPToken *First,
                             PPToken *Stop);
// The first node after node, up to and including stop, that is not a layout
// token; null when node is stop, when stop is passed as a layout token or
// when the list ends.
PPToken *NextSignificantPPToken(PPToken *Node, PPToken *Stop);
// Returns every node of node's list to the pool.
void ReleaseTokenList(TokenPool *Pool, PPToken *Node);
// Links the chain first..last between anchor and its successor.
void LinkAfter(PPToken *Anchor, PPToken *First, PPToken *Last);
// Removes one node; returns its predecessor, or its successor when it had
// none.
PPToken *UnlinkToken(TokenPool *Pool, PPToken *Node);

} // namespace pxc
