// Preprocessing tokens: nodes of doubly linked token lists taken from a
// per-unit pool, so macro expansion and directive removal splice lists
// instead of moving arrays.
#pragma once

#include "glsl/frontend/GLSLFrontendTypes.h"

#include <cstdint>

namespace pxc {

struct GLSLInfoLog;

struct PPToken : ScannerToken {
  PPToken *next;
  PPToken *previous;
  uint8_t removed; // dropped by the preprocessor, or not to be expanded again
};

struct TokenPool {
  uint32_t nodeSize;   // sizeof(PPToken)
  uint32_t chunkBytes; // size of the chunk
  PPToken *chunkStart;
  PPToken *chunkEnd;
  PPToken *bump;       // next never-used node of the chunk
  PPToken *freeList;   // released nodes, linked through next
};

// A pool whose chunk holds tokenCount plus a quarter nodes (at least one).
TokenPool *TokenPoolCreate(uint32_t tokenCount);
// Frees the pool, its chunk and the nodes allocated outside it.
void TokenPoolDestroy(TokenPool *pool);
// One node (contents undefined, links cleared), or null.
PPToken *TokenPoolAllocNode(TokenPool *pool);
// Puts one node on the free list.
void TokenPoolReleaseNode(TokenPool *pool, PPToken *node);

// Copies count tokens into a new list; with a template every copy takes its
// position (line start, source string, line, column) and removed flag.
// Returns the first node, or null (count 0 or allocation failure).
PPToken *CopyTokensToList(TokenPool *pool, const ScannerToken *tokens, uint32_t count,
                          const PPToken *templateNode);
// Copies the tokens and links them after `after`; when line is not -1 every
// copy but the last gets that line. Returns the last copy, or `after` when
// the copy failed (an internal error is counted).
PPToken *InsertTokenCopies(GLSLInfoLog *log, TokenPool *pool, PPToken *after,
                           const ScannerToken *tokens, uint32_t count,
                           const PPToken *templateNode, int line);
// Copies first and each following significant token up to stop after
// anchor, in order. Returns the last copy, or null after an internal error.
PPToken *CopyTokenRangeAfter(GLSLInfoLog *log, TokenPool *pool, PPToken *anchor,
                             PPToken *first, PPToken *stop);
// The first node after node, up to and including stop, that is not a layout
// token; null when node is stop, when stop is passed as a layout token or
// when the list ends.
PPToken *NextSignificantPPToken(PPToken *node, PPToken *stop);
// Returns every node of node's list to the pool.
void ReleaseTokenList(TokenPool *pool, PPToken *node);
// Links the chain first..last between anchor and its successor.
void LinkAfter(PPToken *anchor, PPToken *first, PPToken *last);
// Removes one node; returns its predecessor, or its successor when it had
// none.
PPToken *UnlinkToken(TokenPool *pool, PPToken *node);

} // namespace pxc
