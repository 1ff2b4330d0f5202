//===- TokenPool.cpp - Pooled lists of preprocessing tokens ---------------===//
#include "glsl/frontend/lex/TokenPool.h"

#include "glsl/frontend/support/FrontEndAlloc.h"
#include "glsl/frontend/support/InfoLog.h"

#include <cstdlib>
#include <cstring>

namespace pxc {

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
  auto *Pool = static_cast<TokenPool *>(FrontEndCalloc(1, sizeof(TokenPool)));
  if (!Pool)
    return nullptr;
  size_t Nodes = static_cast<size_t>(TokenCount) + TokenCount / 4;
  if (Nodes == 0)
    Nodes = 1;
  size_t Bytes = Nodes * sizeof(PPToken);
  if (Bytes > UINT32_MAX) {
    free(Pool);
    return nullptr;
  }
  Pool->chunkStart = static_cast<PPToken *>(FrontEndMalloc(Bytes));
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

TokenPool *TokenPoolCreateFromTokens(ScannerToken *Tokens, uint32_t Count, PPToken **Head) {
  *Head = nullptr;
  auto *Pool = static_cast<TokenPool *>(FrontEndCalloc(1, sizeof(TokenPool)));
  size_t Nodes = static_cast<size_t>(Count) + 1;
  Nodes += Nodes / 4;
  size_t Bytes = Nodes * sizeof(PPToken);
  void *Chunk = Pool && Bytes <= UINT32_MAX ? FrontEndRealloc(Tokens, Bytes) : nullptr;
  if (!Chunk) {
    free(Tokens);
    free(Pool);
    return nullptr;
  }
  // Token I moves from its ScannerToken slot to node I + 1, last first: a
  // node lies above the slots of the tokens not moved yet.
  static_assert(sizeof(PPToken) >= sizeof(ScannerToken), "nodes move up");
  auto *Nodes0 = static_cast<PPToken *>(Chunk);
  for (uint32_t I = Count; I-- > 0;) {
    ScannerToken Token;
    memcpy(&Token, static_cast<char *>(Chunk) + sizeof(ScannerToken) * I, sizeof(Token));
    PPToken &Node = Nodes0[I + 1];
    AssignScannerFields(Node, Token);
    Node.removed = 0;
    Node.numbered = 0;
    Node.previous = &Nodes0[I];
    Node.next = I + 1 < Count ? &Nodes0[I + 2] : nullptr;
  }
  PPToken &Sentinel = Nodes0[0];
  Sentinel = PPToken();
  Sentinel.code = 380; // a layout code the scanner never produces
  Sentinel.removed = 1;
  Sentinel.next = Count ? &Nodes0[1] : nullptr;
  Pool->nodeSize = sizeof(PPToken);
  Pool->chunkBytes = static_cast<uint32_t>(Bytes);
  Pool->chunkStart = Nodes0;
  Pool->chunkEnd = Nodes0 + Nodes;
  Pool->bump = Nodes0 + Count + 1;
  Pool->freeList = nullptr;
  *Head = &Sentinel;
  return Pool;
}

// States of the nodes while the list is compacted over the chunk.
constexpr uint8_t kNodeUnread = 0; // in the list, not copied yet
constexpr uint8_t kNodeDone = 2;   // copied, released or the sentinel

ScannerToken *TokenPoolCompactList(TokenPool *Pool, PPToken *Head, uint32_t *Count, bool *Failed,
                                   size_t *BytesOut) {
  *Count = 0;
  *Failed = false;
  if (BytesOut)
    *BytesOut = 0;
  // The list keeps only the tokens to copy, each unread.
  size_t Kept = 0;
  for (PPToken *T = Head->next; T;) {
    PPToken *Next = T->next;
    if (T->removed)
      UnlinkToken(Pool, T);
    else
      ++Kept;
    T = Next;
  }
  if (!Kept) {
    ReleaseTokenList(Pool, Head);
    return nullptr;
  }
  size_t ChunkNodes = static_cast<size_t>(Pool->chunkEnd - Pool->chunkStart);
  if (sizeof(ScannerToken) * Kept > sizeof(PPToken) * ChunkNodes || Kept > UINT32_MAX) {
    // Expansion made more tokens than the chunk holds: a new array.
    auto *Tokens = Kept <= UINT32_MAX
                       ? static_cast<ScannerToken *>(FrontEndMalloc(sizeof(ScannerToken) * Kept))
                       : nullptr;
    uint32_t N = 0;
    for (PPToken *T = Head->next; T && Tokens; T = T->next)
      Tokens[N++] = ToScannerToken(*T);
    ReleaseTokenList(Pool, Head);
    *Failed = !Tokens;
    *Count = N;
    if (BytesOut && Tokens)
      *BytesOut = sizeof(ScannerToken) * Kept;
    return Tokens;
  }
  // Released nodes are done with; those outside the chunk go now.
  for (PPToken *T = Pool->freeList; T;) {
    PPToken *Next = T->next;
    if (InChunk(Pool, T))
      T->removed = kNodeDone;
    else
      free(T);
    T = Next;
  }
  Pool->freeList = nullptr;
  PPToken *T = Head->next;
  Head->removed = kNodeDone;

  // Token W is written at its ScannerToken slot of the chunk. An unread
  // node that the slot covers moves out of the chunk first; in a list that
  // the preprocessor left mostly in chunk order few do, since a slot is
  // smaller than a node.
  char *Base = reinterpret_cast<char *>(Pool->chunkStart);
  size_t Allocated = static_cast<size_t>(Pool->bump - Pool->chunkStart);
  uint32_t W = 0;
  size_t NextNode = 0; // the first node not yet met by a slot
  while (T) {
    ScannerToken Token = ToScannerToken(*T);
    PPToken *Next = T->next;
    if (InChunk(Pool, T))
      T->removed = kNodeDone;
    else
      free(T);
    // The nodes that begin inside the slot: a node that begins before it
    // met an earlier slot first, and was moved then if still unread.
    const size_t SlotEnd = sizeof(ScannerToken) * (W + 1);
    for (; NextNode < Allocated && sizeof(PPToken) * NextNode < SlotEnd; ++NextNode) {
      PPToken *Covered = &Pool->chunkStart[NextNode];
      if (Covered->removed != kNodeUnread)
        continue;
      auto *Moved = static_cast<PPToken *>(FrontEndMalloc(sizeof(PPToken)));
      if (!Moved) {
        // The unread rest is intact: free what lies outside the chunk.
        for (PPToken *U = Next; U;) {
          PPToken *After = U->next;
          if (!InChunk(Pool, U))
            free(U);
          U = After;
        }
        free(Pool->chunkStart);
        Pool->chunkStart = Pool->chunkEnd = Pool->bump = nullptr;
        *Failed = true;
        return nullptr;
      }
      *Moved = *Covered;
      Covered->removed = kNodeDone;
      if (Covered == Next)
        Next = Moved;
      else
        Moved->previous->next = Moved;
      if (Moved->next)
        Moved->next->previous = Moved;
    }
    memcpy(Base + sizeof(ScannerToken) * W, &Token, sizeof(Token));
    ++W;
    T = Next;
  }
  void *Chunk = Pool->chunkStart;
  size_t ChunkBytes = Pool->chunkBytes;
  Pool->chunkStart = Pool->chunkEnd = Pool->bump = nullptr;
  if (!W) {
    free(Chunk);
    return nullptr;
  }
  *Count = W;
  if (BytesOut) {
    *BytesOut = ChunkBytes;
    return static_cast<ScannerToken *>(Chunk);
  }
  // Give back the rest of the chunk; should that fail the chunk stays whole.
  void *Shrunk = FrontEndRealloc(Chunk, sizeof(ScannerToken) * W);
  return static_cast<ScannerToken *>(Shrunk ? Shrunk : Chunk);
}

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

PPToken *TokenPoolAllocNode(TokenPool *Pool) {
  PPToken *Node;
  if (Pool->freeList) {
    Node = Pool->freeList;
    Pool->freeList = Node->next;
  } else if (Pool->bump < Pool->chunkEnd) {
    Node = Pool->bump++;
  } else {
    Node = static_cast<PPToken *>(FrontEndMalloc(sizeof(PPToken)));
    if (!Node)
      return nullptr;
  }
  Node->next = nullptr;
  Node->previous = nullptr;
  return Node;
}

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
  LinkAfter(Anchor, CopyFirst, CopyLast);
  return CopyLast;
}

PPToken *NextSignificantPPToken(PPToken *Node, PPToken *Stop) {
  if (!Node || Node == Stop)
    return nullptr;
  for (PPToken *Next = Node->next; Next; Next = Next->next) {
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
  while (Node->previous)
    Node = Node->previous;
  ReleaseChain(Pool, Node);
}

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
