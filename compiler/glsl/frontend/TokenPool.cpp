#include "glsl/frontend/TokenPool.h"

#include "glsl/frontend/InfoLog.h"

#include <cstdlib>
#include <cstring>

namespace pxc {

TokenPool *TokenPoolCreate(uint32_t tokenCount) {
  auto *pool = static_cast<TokenPool *>(calloc(1, sizeof(TokenPool)));
  if (!pool)
    return nullptr;
  size_t nodes = static_cast<size_t>(tokenCount) + tokenCount / 4;
  if (nodes == 0)
    nodes = 1;
  size_t bytes = nodes * sizeof(PPToken);
  if (bytes > UINT32_MAX) {
    free(pool);
    return nullptr;
  }
  pool->chunkStart = static_cast<PPToken *>(malloc(bytes));
  if (!pool->chunkStart) {
    free(pool);
    return nullptr;
  }
  pool->nodeSize = sizeof(PPToken);
  pool->chunkBytes = static_cast<uint32_t>(bytes);
  pool->chunkEnd = pool->chunkStart + nodes;
  pool->bump = pool->chunkStart;
  pool->freeList = nullptr;
  return pool;
}

static bool InChunk(const TokenPool *pool, const PPToken *node) {
  return node >= pool->chunkStart && node < pool->chunkEnd;
}

void TokenPoolDestroy(TokenPool *pool) {
  if (!pool)
    return;
  for (PPToken *node = pool->freeList; node;) {
    PPToken *next = node->next;
    if (!InChunk(pool, node))
      free(node);
    node = next;
  }
  free(pool->chunkStart);
  free(pool);
}

PPToken *TokenPoolAllocNode(TokenPool *pool) {
  PPToken *node;
  if (pool->freeList) {
    node = pool->freeList;
    pool->freeList = node->next;
  } else if (pool->bump < pool->chunkEnd) {
    node = pool->bump++;
  } else {
    node = static_cast<PPToken *>(malloc(sizeof(PPToken)));
    if (!node)
      return nullptr;
  }
  node->next = nullptr;
  node->previous = nullptr;
  return node;
}

void TokenPoolReleaseNode(TokenPool *pool, PPToken *node) {
  node->previous = nullptr;
  node->next = pool->freeList;
  pool->freeList = node;
}

// Returns a chain linked through next (first..last) to the pool.
static void ReleaseChain(TokenPool *pool, PPToken *first) {
  while (first) {
    PPToken *next = first->next;
    TokenPoolReleaseNode(pool, first);
    first = next;
  }
}

static void CopyTokenFields(PPToken *node, const ScannerToken &token,
                            const PPToken *templateNode) {
  static_cast<ScannerToken &>(*node) = token;
  if (token.textSize == 0)
    node->text = nullptr;
  if (templateNode) {
    node->lineStart = templateNode->lineStart;
    node->sourceString = templateNode->sourceString;
    node->line = templateNode->line;
    node->column = templateNode->column;
    node->removed = templateNode->removed;
  } else {
    node->removed = 0;
  }
}

PPToken *CopyTokensToList(TokenPool *pool, const ScannerToken *tokens, uint32_t count,
                          const PPToken *templateNode) {
  PPToken *first = nullptr;
  PPToken *last = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    PPToken *node = TokenPoolAllocNode(pool);
    if (!node) {
      ReleaseChain(pool, first);
      return nullptr;
    }
    CopyTokenFields(node, tokens[i], templateNode);
    node->previous = last;
    if (last)
      last->next = node;
    else
      first = node;
    last = node;
  }
  return first;
}

void LinkAfter(PPToken *anchor, PPToken *first, PPToken *last) {
  PPToken *successor = anchor->next;
  anchor->next = first;
  first->previous = anchor;
  last->next = successor;
  if (successor)
    successor->previous = last;
}

PPToken *InsertTokenCopies(GLSLInfoLog *log, TokenPool *pool, PPToken *after,
                           const ScannerToken *tokens, uint32_t count,
                           const PPToken *templateNode, int line) {
  if (count == 0)
    return after; // nothing to insert is not a failure
  PPToken *first = CopyTokensToList(pool, tokens, count, templateNode);
  if (!first) {
    CountInternalError(log);
    return after;
  }
  PPToken *last = first;
  while (last->next)
    last = last->next;
  if (line != -1)
    for (PPToken *node = first; node != last; node = node->next)
      node->line = static_cast<uint32_t>(line);
  LinkAfter(after, first, last);
  return last;
}

PPToken *CopyTokenRangeAfter(GLSLInfoLog *log, TokenPool *pool, PPToken *anchor,
                             PPToken *first, PPToken *stop) {
  PPToken *copyFirst = nullptr;
  PPToken *copyLast = nullptr;
  for (PPToken *source = first; source; source = NextSignificantPPToken(source, stop)) {
    PPToken *node = TokenPoolAllocNode(pool);
    if (!node) {
      ReleaseChain(pool, copyFirst);
      CountInternalError(log);
      return nullptr;
    }
    static_cast<ScannerToken &>(*node) = *source;
    node->removed = source->removed;
    node->previous = copyLast;
    node->next = nullptr;
    if (copyLast)
      copyLast->next = node;
    else
      copyFirst = node;
    copyLast = node;
    if (source == stop)
      break;
  }
  if (!copyFirst)
    return nullptr;
  LinkAfter(anchor, copyFirst, copyLast);
  return copyLast;
}

PPToken *NextSignificantPPToken(PPToken *node, PPToken *stop) {
  if (!node || node == stop)
    return nullptr;
  for (PPToken *next = node->next; next; next = next->next) {
    if (!IsLayoutTokenCode(next->code))
      return next;
    if (next == stop)
      return nullptr;
  }
  return nullptr;
}

void ReleaseTokenList(TokenPool *pool, PPToken *node) {
  if (!node)
    return;
  while (node->previous)
    node = node->previous;
  ReleaseChain(pool, node);
}

PPToken *UnlinkToken(TokenPool *pool, PPToken *node) {
  PPToken *previous = node->previous;
  PPToken *next = node->next;
  if (previous)
    previous->next = next;
  if (next)
    next->previous = previous;
  TokenPoolReleaseNode(pool, node);
  return previous ? previous : next;
}

} // namespace pxc
