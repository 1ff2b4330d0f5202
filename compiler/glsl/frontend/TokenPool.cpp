//===- TokenPool.cpp - Pooled lists of preprocessing tokens ---------------===//
#include "glsl/frontend/TokenPool.h"

#include "glsl/frontend/InfoLog.h"

#include <cstdlib>
#include <cstring>

namespace pxc {

// Converts the preprocessing token to the scanner token that InfoLogAddDiagAtV expects and hands
// it the variable arguments. A null Token is passed on as a null position, not as an empty one.
void InfoLogAddDiagAt(GLSLInfoLog *Log, const PPToken *Token, DiagId Id, ...) {
  ScannerToken Position;
  if (Token)
    Position = ToScannerToken(*Token);
  va_list Args;
  va_start(Args, Id);
  InfoLogAddDiagAtV(Log, Token ? &Position : nullptr, Id, Args);
  va_end(Args);
}

TokenPool *TokenPoolCreate(uint32_t TokenCount) {
  auto *Pool = static_cast<TokenPool *>(calloc(1, sizeof(TokenPool)));
  if (!Pool)
    return nullptr;
  // A quarter more nodes than tokens, rounded down: 10 tokens give 12 nodes, 3 give 3, and 0 is
  // raised to 1 below. The sum is made in size_t so that a large TokenCount does not wrap on
  // 64-bit targets.
  size_t Nodes = static_cast<size_t>(TokenCount) + TokenCount / 4;
  if (Nodes == 0)
    Nodes = 1;
  size_t Bytes = Nodes * sizeof(PPToken);
  // chunkBytes holds 32 bits, so a larger chunk is refused rather than recorded with a truncated
  // size.
  if (Bytes > UINT32_MAX) {
    free(Pool);
    return nullptr;
  }
  Pool->chunkStart = static_cast<PPToken *>(malloc(Bytes));
  if (!Pool->chunkStart) {
    free(Pool);
    return nullptr;
  }
  Pool->nodeSize = sizeof(PPToken);
  Pool->chunkBytes = static_cast<uint32_t>(Bytes);
  Pool->chunkEnd = Pool->chunkStart + Nodes;
  Pool->bump = Pool->chunkStart;
  Pool->freeList = nullptr;
  return Pool;
}

static bool InChunk(const TokenPool *Pool, const PPToken *Node) {
  return Node >= Pool->chunkStart && Node < Pool->chunkEnd;
}

// Chunk nodes are freed with the chunk in one call; a free-list node outside it was allocated
// singly and needs its own free. The link is read before the node goes.
void TokenPoolDestroy(TokenPool *Pool) {
  if (!Pool)
    return;
  for (PPToken *Node = Pool->freeList; Node;) {
    PPToken *Next = Node->next;
    if (!InChunk(Pool, Node))
      free(Node);
    Node = Next;
  }
  free(Pool->chunkStart);
  free(Pool);
}

// Released nodes are reused first, then untouched chunk nodes, and only then is a single node
// allocated. A reused node still holds its old token, so callers must set the fields they need.
PPToken *TokenPoolAllocNode(TokenPool *Pool) {
  PPToken *Node;
  if (Pool->freeList) {
    Node = Pool->freeList;
    Pool->freeList = Node->next;
  } else if (Pool->bump < Pool->chunkEnd) {
    Node = Pool->bump++;
  } else {
    Node = static_cast<PPToken *>(malloc(sizeof(PPToken)));
    if (!Node)
      return nullptr;
  }
  Node->next = nullptr;
  Node->previous = nullptr;
  return Node;
}

// Does not touch the node's neighbours, so unlink it first or release the whole list. Its next
// link is overwritten here: a caller walking a list must read the successor beforehand.
void TokenPoolReleaseNode(TokenPool *Pool, PPToken *Node) {
  Node->previous = nullptr;
  Node->next = Pool->freeList;
  Pool->freeList = Node;
}

// Returns a chain linked through next (first..last) to the pool.
static void ReleaseChain(TokenPool *Pool, PPToken *First) {
  while (First) {
    PPToken *Next = First->next;
    TokenPoolReleaseNode(Pool, First);
    First = Next;
  }
}

// Fills a node whose contents are undefined. The template's position is written last and so
// replaces whatever the token brought, while the token keeps its code and text.
static void CopyTokenFields(PPToken *Node, const ScannerToken &Token, const PPToken *TemplateNode) {
  AssignScannerFields(*Node, Token);
  if (Token.textSize == 0)
    Node->text = nullptr;
  if (TemplateNode) {
    Node->lineStart = TemplateNode->lineStart;
    Node->sourceString = TemplateNode->sourceString;
    Node->line = TemplateNode->line;
    Node->column = TemplateNode->column;
    Node->removed = TemplateNode->removed;
  } else {
    // A reused node may still carry the flag of its former token.
    Node->removed = 0;
  }
}

PPToken *CopyTokensToList(TokenPool *Pool, const ScannerToken *Tokens, uint32_t Count,
                          const PPToken *TemplateNode) {
  PPToken *First = nullptr;
  PPToken *Last = nullptr;
  for (uint32_t I = 0; I < Count; ++I) {
    PPToken *Node = TokenPoolAllocNode(Pool);
    if (!Node) {
      // All or nothing: the copies made so far return to the pool, and the caller's list has not
      // been touched yet.
      ReleaseChain(Pool, First);
      return nullptr;
    }
    CopyTokenFields(Node, Tokens[I], TemplateNode);
    Node->previous = Last;
    if (Last)
      Last->next = Node;
    else
      First = Node;
    Last = Node;
  }
  return First;
}

// The successor is saved before Anchor's link is overwritten. Linking B..C after A in A, D gives
// A, B, C, D; with no successor, Last ends the list.
void LinkAfter(PPToken *Anchor, PPToken *First, PPToken *Last) {
  PPToken *Successor = Anchor->next;
  Anchor->next = First;
  First->previous = Anchor;
  Last->next = Successor;
  if (Successor)
    Successor->previous = Last;
}

PPToken *InsertTokenCopies(GLSLInfoLog *Log, TokenPool *Pool, PPToken *After,
                           const ScannerToken *Tokens, uint32_t Count, const PPToken *TemplateNode,
                           int Line) {
  // CopyTokensToList also returns null for a count of 0, which would be counted as out of memory
  // below.
  if (Count == 0)
    return After; // nothing to insert is not a failure
  PPToken *First = CopyTokensToList(Pool, Tokens, Count, TemplateNode);
  if (!First) {
    CountOutOfMemory(Log);
    return After;
  }
  PPToken *Last = First;
  while (Last->next)
    Last = Last->next;
  if (Line != -1)
    for (PPToken *Node = First; Node != Last; Node = Node->next)
      Node->line = static_cast<uint32_t>(Line);
  LinkAfter(After, First, Last);
  return Last;
}

// First is copied even if it is a layout token; later layout tokens are skipped. A null Stop
// copies to the end of the list, and a null First returns null without counting an error.
PPToken *CopyTokenRangeAfter(GLSLInfoLog *Log, TokenPool *Pool, PPToken *Anchor, PPToken *First,
                             PPToken *Stop) {
  PPToken *CopyFirst = nullptr;
  PPToken *CopyLast = nullptr;
  for (PPToken *Source = First; Source; Source = NextSignificantPPToken(Source, Stop)) {
    PPToken *Node = TokenPoolAllocNode(Pool);
    if (!Node) {
      ReleaseChain(Pool, CopyFirst);
      CountOutOfMemory(Log);
      return nullptr;
    }
    *Node = *Source;
    // The whole-node assignment also copied the source's links, which must not lead back into the
    // source list.
    Node->previous = CopyLast;
    Node->next = nullptr;
    if (CopyLast)
      CopyLast->next = Node;
    else
      CopyFirst = Node;
    CopyLast = Node;
    if (Source == Stop)
      break;
  }
  if (!CopyFirst)
    return nullptr;
  // Linked only after the walk, so an Anchor inside the range, or equal to Stop, does not make the
  // loop copy its own copies.
  LinkAfter(Anchor, CopyFirst, CopyLast);
  return CopyLast;
}

PPToken *NextSignificantPPToken(PPToken *Node, PPToken *Stop) {
  if (!Node || Node == Stop)
    return nullptr;
  for (PPToken *Next = Node->next; Next; Next = Next->next) {
    // Tested before Stop, so a significant Stop is itself returned.
    if (!IsLayoutTokenCode(Next->code))
      return Next;
    if (Next == Stop)
      return nullptr;
  }
  return nullptr;
}

void ReleaseTokenList(TokenPool *Pool, PPToken *Node) {
  if (!Node)
    return;
  // ReleaseChain follows next only, so it must start at the head; the caller may pass any node of
  // the list.
  while (Node->previous)
    Node = Node->previous;
  ReleaseChain(Pool, Node);
}

// Both neighbours are read before the release, which overwrites the node's links. Null means that
// the list is now empty.
PPToken *UnlinkToken(TokenPool *Pool, PPToken *Node) {
  PPToken *Previous = Node->previous;
  PPToken *Next = Node->next;
  if (Previous)
    Previous->next = Next;
  if (Next)
    Next->previous = Previous;
  TokenPoolReleaseNode(Pool, Node);
  return Previous ? Previous : Next;
}

} // namespace pxc
